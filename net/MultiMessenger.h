#pragma once
// The lock-step messenger of every game. For a sliding window of game cycles
// it keeps three action lists per universe and cycle: the internal list (what
// the simulation makes), the external list (the player's own decisions, which
// travel between the programs) and the immediate list (what must run within
// the cycle that made it). It files each action under the cycle at which it
// must run; at the end of every cycle it serialises the local player's
// outgoing actions into a packet and, in a network game, trades it with the
// other players through the installed ActionExchange.
//
// The window holds the cycles from the oldest a trailing universe still runs
// (the local cycle - 2 x delay) to the newest an action is filed for (the
// local cycle + 1): 2 x delay + 2 slots, rotated as the local cycle advances.
#include <memory>
#include <string>
#include <vector>

#include "net/Messenger.h"

class RiffDataBuffer;
class SendableAction;

// The actions of one universe's player for one cycle.
class UniverseActionArray {
public:
    // At most this many actions a list; a further one is refused.
    static constexpr int MAX_INTERNAL_ACTIONS = 10000;
    static constexpr int MAX_EXTERNAL_ACTIONS = 10000;
    static constexpr int MAX_IMMEDIATE_ACTIONS = 10000;

    UniverseActionArray() = default;
    ~UniverseActionArray() { Clear(); }
    UniverseActionArray(const UniverseActionArray&) = delete;
    UniverseActionArray& operator=(const UniverseActionArray&) = delete;

    void AddInternal(Action* action);
    void AddExternal(Action* action);
    void AddImmediate(Action* action);
    void SetExternalStateReceived();
    bool IsExternalStateReceived() const { return externalStateReceived; }
    void CloseInternalList() { internalListDone = true; }
    bool IsInternalListDone() const { return internalListDone; }

    ActionIterator GetInternalIterator() const;
    ActionIterator GetExternalIterator() const;
    ActionIterator GetImmediateIterator() const;

    // Deletes every action and opens the lists again.
    void Clear();

private:
    struct List {
        std::vector<Action*> actions;
        int version = 0;
    };
    static void Add(List& list, Action* action, int limit, const char* fullText);
    static ActionIterator IteratorOf(const List& list);

    List internal, external, immediate;
    bool externalStateReceived = false;
    bool internalListDone = false;
};

// One cycle slot: a UniverseActionArray per universe.
class CycleActions {
public:
    explicit CycleActions(int universeCount);

    UniverseActionArray& GetUniverseActions(int i);
    void Clear();

private:
    int arrayCount;
    std::unique_ptr<UniverseActionArray> universeActionArray[Messenger::MAX_PLAYERS];
};

class MultiMessenger : public Messenger {
public:
    static constexpr int MAX_CYCLE_SLOTS = 45;

    MultiMessenger(int universeCount, int cycleDelay);
    ~MultiMessenger() override;

    void SendAction(Action* action) override;
    void SendImmediateAction(Action* action) override;
    void SendExternalAction(Action* action) override;
    void CollectOutgoingActions() override;
    int GetLocalGameCycle() const override { return localGameCycle; }
    int GetCycleDelay() const override { return cycleDelay; }
    void CloseInternalList() override;
    void ExchangeCycle() override;
    void CheckSaveable() override;
    void SaveState(DataBuffer* buffer) override;
    void RestoreState(DataBuffer* buffer) override;
    ActionIterator GetExternalActions(int universeNum, int cycle) override;
    ActionIterator GetInternalActions(int universeNum, int cycle) override;
    ActionIterator GetImmediateActions(int universeNum, int cycle) override;

    // The recorder: while the simulation's record switch is on, every cycle
    // appends the local player's outgoing actions (but checksum checks) and
    // its ship's target to a recording, written to the first free
    // "record%02d.vcr" when the switch goes off, the game ends or is reset,
    // a saved game is restored, or the recording nears the largest buffer
    // (the game then goes on into the next file).
    virtual void RecorderOn();
    virtual void RecorderOff();
    virtual bool IsRecording() const { return recording; }
    virtual void WriteRecord();
    const std::string& GetRecordFileName() const { return recordFileName; }

    // Drops every queued action; a running recording is written first.
    void Reset();
    int GetStartOffset() const { return startOffset; }
    // The packet of the last cycle collected (the local player's external
    // actions, serialised).
    const DataBuffer& GetLastPacket() const { return *lastPacket; }

    // Files a peer's packet of a cycle as the player's external actions of the
    // cycle after it. The packet is outside input: a record of an unknown or
    // non-sendable type, or one that does not fit its framing, ends the packet
    // with a trace line; the records before it stay filed. Answers the number
    // of actions filed.
    int FileRemotePacket(int player, int packetCycle, DataBuffer* packet);

private:
    UniverseActionArray& Slot(int player, int cycle);
    UniverseActionArray& WindowSlot(int universeNum, int cycle);
    void RecordCycle(ActionIterator& outgoing, unsigned packetSize);

    // Room kept free in a recording's buffer.
    static constexpr unsigned RECORD_HEADROOM = 64 * 1024;
    // A recording goes on into the next file at this size (what one file held before saved games needed larger buffers).
    static constexpr unsigned RECORD_FILE_LIMIT = 4 * 1024 * 1024;

    int cycleDelay;
    int localGameCycle = 0;
    int cycleCount;
    int startOffset = 0;
    std::unique_ptr<CycleActions> universeArray[MAX_CYCLE_SLOTS];
    std::unique_ptr<DataBuffer> lastPacket;
    std::unique_ptr<RiffDataBuffer> recordBuffer;
    bool recording = false;
    std::string recordFileName;
};
