#pragma once
// The multiverse: the simulation's whole world for one game. It holds one
// player universe per player and runs them side by side in lock-step: universe
// u is the world as player u sees it, player u's actions take effect there at
// once and every other player's actions the messenger's cycle delay later.
// One universe is this program's local one (the player at this machine); while
// a phase runs, the universe it works on is the current one, so that actions,
// things and controllers reach "their" universe through TheCurrentUniverse.
// Between phases no universe is current.
//
// The simulation thread owns the multiverse of the running game and installs
// it here (InstallMultiverse) for the accessors.
#include <cstdint>
#include <memory>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Table.h"
#include "foundation/Vector3d.h"
#include "world/ObjectArray.h"

class DataBuffer;
class PlayerUniverse;
class MeridanePlayer;
class RiffDataBuffer;
class LocationThing;
struct CockpitInfo;

// Which models the application thread must have loaded: a byte per exact
// object type and physical tag, 1 when such a thing is present.
struct HeadsUpTable {
    static constexpr int EXACT_TYPES = 142;
    static constexpr int PHYSICAL_TAGS = 200;
    unsigned char present[EXACT_TYPES * PHYSICAL_TAGS];

    // False for a pair outside the table.
    bool IsMarked(int exactType, uint32_t physicalTag) const;
};
static_assert(sizeof(HeadsUpTable) == 28400);

class Multiverse {
public:
    // A game has 1 .. 15 players: the universe and player tables have 16
    // entries, and a player count must lie below it.
    static constexpr int MAX_PLAYERS = 16;
    static constexpr int INVALID_UNIVERSE = -1;
    static constexpr int START_POSITIONS = 50;

    Multiverse();
    virtual ~Multiverse();
    Multiverse(const Multiverse&) = delete;
    Multiverse& operator=(const Multiverse&) = delete;

    // The virtual operations in their slot order.
    virtual bool IsPlayerShip(const ObjId& /*id*/) { return true; }
    virtual void Update() = 0;
    virtual void Generate() = 0;
    virtual void Finish() = 0;
    virtual void Process() = 0;
    virtual int UniverseCount() const = 0;
    virtual int LocalPlayerNum() const = 0;
    virtual bool IsNetworked() const = 0;
    virtual void DestroyUniverses() = 0;
    virtual bool MustWait() = 0;
    virtual int GetPlayerScore(int i) = 0;
    virtual void WriteRegionObjects(DataBuffer* data, int id) = 0;
    virtual void WriteRegionSummaries(RiffDataBuffer* data) = 0;
    virtual void WriteRegionHeader(DataBuffer* /*data*/, int /*id*/) {}
    virtual void WriteExtraData(DataBuffer* /*data*/) {}
    virtual void Start(int /*regionId*/) {}
    virtual void Write(DataBuffer* data) = 0;
    virtual void SelectLocalUniverse() = 0;
    virtual void ClearCurrentUniverse() = 0;
    virtual void ProcessHeadsUp();
    virtual void HeadsUpRequest(HeadsUpTable* table);
    virtual bool HasHeadsUpRequests() const { return forcedHeadsUp || !headsUpList.IsEmpty(); }
    virtual const PlayerUniverse& CurrentUniverseConst() const = 0;
    virtual PlayerUniverse& CurrentUniverse() = 0;
    virtual PlayerUniverse* CurrentUniversePtr() = 0;
    virtual const PlayerUniverse& LocalUniverseConst() const = 0;
    virtual PlayerUniverse& LocalUniverse() = 0;
    virtual PlayerUniverse* LocalUniversePtr() = 0;
    virtual PlayerUniverse& GetUniverse(int i) = 0;
    virtual void ForceHeadsUp() { forcedHeadsUp = true; }
    virtual void AddHeadsUpRequester(const ObjId& requester);
    virtual void ResortAllRegions() = 0;

    // Whether a universe is current, and whether the local one is built; the
    // getters assert them.
    virtual bool HasCurrentUniverse() const = 0;
    virtual bool HasLocalUniverse() const = 0;

    // The world checksum of universe i at the end of a cycle.
    virtual uint32_t UniverseChecksum(int i) = 0;

    Vector3d<double> GetStartPosition(int index, int ordinal) const;

    // The local player's ship (MultiversePlayerShip.cpp): the ship the local
    // player's record names, looked up in the local universe. The region and
    // the transform of the last ship found are kept for the whole program
    // (every game starts from the last one's): without a ship these two
    // answer them (54 and the identity before any ship) and false; the
    // others answer false and leave their output as it was.
    bool GetPlayerSpaceRegion(int* region);
    bool GetPlayerTransform(QevDoubleMatrix* mat);
    // The ship definition's offset vector and model scale.
    bool GetPlayerOffset(Vector3d<double>* offset);
    bool GetPlayerScale(double* scale);
    bool GetPlayerVelocity(Vector3d<double>* v);
    bool GetPlayerAcceleration(Vector3d<double>* a);
    bool GetPlayerAngularVelocity(Vector3d<double>* v);
    bool GetPlayerAngularAcceleration(Vector3d<double>* a);
    // The cockpit record of the local player's ship, as the frame packet
    // carries it: false (and the record untouched) unless the ship is a Ship.
    bool WritePlayerShipData(CockpitInfo* info);
    bool GetCockpitInfo(CockpitInfo* info) { return WritePlayerShipData(info); }
    // Puts the program-wide last region and transform back to their first
    // values (54, the identity): for tests.
    static void ResetLastPlayerShipValues();

protected:
    // The heads-up table asked for, to be filled by HeadsUpRequest.
    std::unique_ptr<HeadsUpTable> MakeHeadsUpTable();
    // The thing the local player's record names in the local universe; null
    // without one.
    LocationThing* FindLocalPlayerShip();

private:
    void InitStartPositions();

    Table<ObjId> headsUpList;
    bool forcedHeadsUp = false;
    Vector3d<double> startPositions[START_POSITIONS];
};

// The multiverse of every game: one universe per player.
class MultiverseMelee : public Multiverse {
public:
    MultiverseMelee(int numPlayers, int localPlayerNum);
    ~MultiverseMelee() override;

    bool IsPlayerShip(const ObjId& id) override;
    void Update() override;
    void Generate() override;
    void Finish() override;
    void Process() override;
    int UniverseCount() const override { return universeCount; }
    int LocalPlayerNum() const override { return localPlayerNum; }
    bool IsNetworked() const override { return networked; }
    void DestroyUniverses() override;
    bool MustWait() override;
    int GetPlayerScore(int i) override;
    void WriteRegionObjects(DataBuffer* data, int id) override;
    void WriteRegionSummaries(RiffDataBuffer* data) override;
    void WriteRegionHeader(DataBuffer* data, int id) override;
    // Builds the universes and their regions. The melee layout, saved games
    // and restarts come with the game-start issue.
    void Start(int regionId) override;
    void Write(DataBuffer* data) override;
    void SelectLocalUniverse() override { curUniverse = localUniverse; }
    void ClearCurrentUniverse() override { curUniverse = INVALID_UNIVERSE; }
    const PlayerUniverse& CurrentUniverseConst() const override;
    PlayerUniverse& CurrentUniverse() override;
    PlayerUniverse* CurrentUniversePtr() override { return &CurrentUniverse(); }
    const PlayerUniverse& LocalUniverseConst() const override;
    PlayerUniverse& LocalUniverse() override;
    PlayerUniverse* LocalUniversePtr() override { return &LocalUniverse(); }
    PlayerUniverse& GetUniverse(int i) override;
    void ResortAllRegions() override;
    bool HasCurrentUniverse() const override { return curUniverse != INVALID_UNIVERSE; }
    bool HasLocalUniverse() const override {
        return localUniverse != INVALID_UNIVERSE && universes[localUniverse] != nullptr;
    }

    // Builds the object arrays and empty universes of a new game (Start then
    // adds their regions); the multiverse must be installed, since the first
    // array sets up the shared id tables.
    void BuildUniverses();
    // Makes a universe current outside the phases (tests, set-up code).
    void SetCurrentUniverse(int universe);
    // The time limit of the game in minutes; 0 for none.
    void SetTimeLimit(int minutes);
    bool IsTimeLimitActive() const { return timeLimitActive; }

    // The world checksum of one universe at the end of a cycle: every thing's
    // id, class, position, orientation, velocity and damage, over the
    // canonical bytes of its saved record.
    uint32_t UniverseChecksum(int i) override;

protected:
    ObjectArray* GetObjectArray(int playerUniverse);

private:
    // The messenger's lists of a player and cycle, run on the current universe.
    void RunActions(class ActionIterator list);
    void RunPendingActions(class ActionIterator list);
    void RunLists(int u, bool immediate);
    // Whether the universes other than the local one have started to run.
    bool AllUniversesRun();

    std::unique_ptr<ObjectArray> objectArrays[MAX_PLAYERS];
    std::unique_ptr<PlayerUniverse> universes[MAX_PLAYERS];
    int curUniverse = INVALID_UNIVERSE;
    int localUniverse = INVALID_UNIVERSE;
    int universeCount;
    int localPlayerNum;
    bool networked = false;
    int timeLimitCycles = 0;
    bool timeLimitActive = false;
};

void InstallMultiverse(Multiverse* multiverse);

Multiverse& TheMultiverse();
// Null when no game has been built.
Multiverse* TheMultiversePtr();
PlayerUniverse& TheCurrentUniverse();
// Null when there is no multiverse or no universe is current.
PlayerUniverse* TheCurrentUniversePtr();
PlayerUniverse& TheLocalUniverse();
// Null when there is no multiverse or its local universe is not built.
PlayerUniverse* TheLocalUniversePtr();
MeridanePlayer& TheLocalPlayer();
MeridanePlayer* TheLocalPlayerPtr();
// The record of the current universe's own player.
MeridanePlayer& TheCurrentPlayer();
