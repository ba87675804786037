#pragma once
// The multiverse: one player universe per player, all run side by side in
// lock-step; one of them is this program's local universe, and while the
// simulation runs one of them is the current universe.
//
// Stand-in: the least the object model needs (universes with their object
// arrays, the current and local universe, and the accessors). The simulation
// world's issue replaces it with the melee multiverse; until the simulation
// thread owns it, the multiverse in use is installed with InstallMultiverse.
// The phases and the frame-packet writers are the least the simulation thread
// needs: the universes' game cycles advance, and nothing else happens yet.
#include "world/ObjectArray.h"

class DataBuffer;
class PlayerUniverse;
class MeridanePlayer;
class RiffDataBuffer;

class Multiverse {
public:
    static constexpr int MAX_PLAYERS = 16;
    static constexpr int INVALID_UNIVERSE = -1;

    Multiverse(int numPlayers, int localPlayerNum);
    virtual ~Multiverse();
    Multiverse(const Multiverse&) = delete;
    Multiverse& operator=(const Multiverse&) = delete;

    // Builds the object arrays and universes of a new game (the multiverse
    // must be installed: the first array sets up the shared id tables).
    void BuildUniverses();

    int UniverseCount() const { return universeCount; }
    int LocalPlayerNum() const { return localPlayerNum; }
    ObjectArray* GetObjectArray(int playerUniverse);
    PlayerUniverse* GetUniverse(int i) const;

    PlayerUniverse* GetCurrentUniversePtr() const;
    PlayerUniverse& GetLocalUniverse() const;
    void SetCurrentUniverse(int universe);
    void SelectLocalUniverse() { SetCurrentUniverse(localPlayerNum); }
    void ClearCurrentUniverse() { curUniverse = INVALID_UNIVERSE; }

    // What the simulation thread calls, in the order of a cycle: Process;
    // unless MustWait, Update, Generate, the frame packet's writers, the
    // region summaries and Finish; then ProcessHeadsUp.
    virtual void Update() {}
    virtual void Generate() {}
    // Ends the cycle: each universe's game cycle advances.
    virtual void Finish();
    virtual void Process() {}
    // A network object existed when the multiverse was built.
    virtual bool IsNetworked() { return false; }
    virtual bool MustWait() { return false; }
    virtual void WriteRegionObjects(RiffDataBuffer* data, int region);
    virtual void WriteRegionHeader(RiffDataBuffer* data, int region);
    virtual void WriteExtraData(RiffDataBuffer*) {}
    virtual void WriteRegionSummaries(RiffDataBuffer*) {}
    // Starts the game: builds the universes.
    virtual void Start(int config);
    // The whole saved state.
    virtual void Write(DataBuffer* data);
    virtual void ProcessHeadsUp() {}
    virtual void ForceHeadsUp() {}

    // The space region of the local player's ship; without a ship the last
    // one found (54 before any) and false.
    bool GetPlayerSpaceRegion(int* region);

private:
    int universeCount;
    int localPlayerNum;
    int curUniverse = INVALID_UNIVERSE;
    PlayerUniverse* universes[MAX_PLAYERS] = {};
    ObjectArray* objectArrays[MAX_PLAYERS] = {};
    int lastPlayerSpaceRegion = 54;
};

// The multiverse of every game: one universe per player.
class MultiverseMelee : public Multiverse {
public:
    MultiverseMelee(int numPlayers, int localPlayerNum) : Multiverse(numPlayers, localPlayerNum) {}
};

void InstallMultiverse(Multiverse* multiverse);

Multiverse& TheMultiverse();
Multiverse* TheMultiversePtr();
PlayerUniverse& TheCurrentUniverse();
// Null when there is no multiverse or no universe is being simulated.
PlayerUniverse* TheCurrentUniversePtr();
PlayerUniverse& TheLocalUniverse();
MeridanePlayer& TheLocalPlayer();
MeridanePlayer* TheLocalPlayerPtr();
// The record of the current universe's own player.
MeridanePlayer& TheCurrentPlayer();
