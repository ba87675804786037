#pragma once
// The messenger: every action that changes the simulation passes through it.
// It files each action under the game cycle at which it runs, keeps the
// actions of the cycles in flight, owns them until the slot that holds them
// is recycled, and in a network game trades each cycle's outgoing actions
// with the other players so that every program runs the same actions at the
// same cycles (lock-step). The multiverse reads a cycle's lists through
// ActionIterators.
#include "net/ActionIterator.h"

class DataBuffer;

class Messenger {
public:
    // A game has 1 .. 15 universes, one per player.
    static constexpr int MAX_PLAYERS = 16;
    // The cycles by which the other players' actions run later than their own
    // player's: half a second, time for a packet to arrive.
    static constexpr int CYCLE_DELAY = 8;

    // Builds the one messenger, the lock-step one, for a universe count.
    static Messenger* Create(int universeCount1);
    // Deletes the messenger with every action it holds; harmless without one.
    static void Destroy();
    static Messenger& Instance();
    // Null when no game exists.
    static Messenger* InstancePtr() { return messenger; }

    explicit Messenger(int universeCount);
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // The virtual operations in their slot order.
    virtual ~Messenger() = 0;
    // Files an action of the simulation for the current universe's next cycle.
    virtual void SendAction(Action* action) = 0;
    // Files an action for the current universe's current cycle: it runs in
    // that cycle's immediate pass.
    virtual void SendImmediateAction(Action* action) = 0;
    // Files the local player's decision for the next cycle; only from the
    // local universe during the local cycle. It travels to the other players.
    virtual void SendExternalAction(Action* action) = 0;
    // End of every cycle: serialises the local player's external actions of
    // the next cycle, submits them in a network game, advances the local cycle.
    virtual void CollectOutgoingActions() = 0;
    virtual int GetLocalGameCycle() const = 0;
    virtual int GetCycleDelay() const = 0;
    virtual void CloseInternalList() = 0;
    // Start of every cycle: in a network game, files the other players'
    // actions that the cycle delay makes due.
    virtual void ExchangeCycle() = 0;
    // Throws SavedGameError, naming the type, when an action waiting for the
    // next cycle cannot be saved; the game can be saved at a later cycle.
    virtual void CheckSaveable() = 0;
    // The cycles and the internal actions waiting for the next cycle.
    virtual void SaveState(DataBuffer* buffer) = 0;
    virtual void RestoreState(DataBuffer* buffer) = 0;
    virtual ActionIterator GetExternalActions(int universeNum, int cycle) = 0;
    virtual ActionIterator GetInternalActions(int universeNum, int cycle) = 0;
    virtual ActionIterator GetImmediateActions(int universeNum, int cycle) = 0;

    int UniverseCount() const { return universeCount; }

private:
    static Messenger* messenger;
    int universeCount;
};

inline Messenger& TheMessenger() { return Messenger::Instance(); }
