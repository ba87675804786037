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
#include <stdexcept>
#include <string>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Table.h"
#include "foundation/Vector3d.h"
#include "world/ObjectArray.h"

class DataBuffer;
class PlayerUniverse;
struct ChecksumParts;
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

// A saved game or a layout file that cannot be what the game writes. The
// text names the file (when there is one) and what is wrong with it.
class SavedGameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The header of a saved game: the global random seed and the game mode.
struct GameHeader {
    static constexpr uint32_t DEBUG_GAME = 0;
    // The header's mode word carries the mode in its low half and the
    // layout of the save in its high half. Format 0 (the mode word alone)
    // had no sensing record after each universe; format 1 had no ships
    // watched in a vortex's record; format 2 had not the internal actions
    // waiting for the next cycle after the messenger's cycles; format 3 has
    // all three.
    static constexpr uint32_t MODE_MASK = 0xFFFF;
    static constexpr unsigned FORMAT_SHIFT = 16;
    static constexpr uint32_t SAVE_FORMAT = 3;
    uint16_t randomSeed = 0;
    uint32_t gameMode = DEBUG_GAME;
};

class Multiverse {
public:
    // A game has 1 .. 15 players: the universe and player tables have 16
    // entries, and a player count must lie below it.
    static constexpr int MAX_PLAYERS = 16;
    static constexpr int INVALID_UNIVERSE = -1;
    static constexpr int START_POSITIONS = 50;
    // The generator seed of every game.
    static constexpr uint16_t GAME_SEED = 18781;

    // Seeds the game's generator for a new game. It comes before the
    // multiverse is made: the start positions and the regions' generators
    // are drawn as they are built, and every program, on its first game or
    // a later one, must draw them alike.
    static void SeedNewGame();

    Multiverse();
    virtual ~Multiverse();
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
    // A copy of the whole game: every universe with its things, under object
    // arrays of its own. Its regions link their members when it has been
    // installed as the game's (ResortAllRegions); a snapshot does that.
    virtual Multiverse* Duplicate();
    // Throws SavedGameError, before writing anything, when an action waiting
    // for the next cycle cannot be saved (a later cycle can be).
    virtual void Write(DataBuffer* data) = 0;
    // Replaces the game with a saved one. A save is outside input: one that
    // cannot be what Write wrote throws SavedGameError and leaves the game as
    // it was. The base has no saved form and refuses every save.
    virtual void Read(DataBuffer* data);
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

    // The world checksum of universe i at the end of a cycle; with `parts`,
    // also what each thing added to it.
    virtual uint32_t UniverseChecksum(int i, ChecksumParts* parts = nullptr) = 0;

    Vector3d<double> GetStartPosition(int index, int ordinal) const;

    // The header every saved game begins with: the global random seed (2
    // bytes) and the mode word (4 bytes: DEBUG_GAME and the save format).
    static void WriteGameHeader(DataBuffer* data);
    // Reads the header without applying it; SavedGameError for another mode
    // or another save format.
    static GameHeader ReadGameHeader(DataBuffer* data);
    // One hyperspace beacon for every normal space region, each marking its
    // region's way in from hyperspace; sent from the current universe.
    void InitializeBeaconSystem();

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
    // The behaviour database's universe copies go with the multiverse that
    // made them (a new game's), or with the copy a snapshot installs in its
    // place; never with a copy that is only looked at.
    void AdoptBehaviorLists() { ownsBehaviorLists = true; }

protected:
    // The heads-up table asked for, to be filled by HeadsUpRequest.
    std::unique_ptr<HeadsUpTable> MakeHeadsUpTable();
    // The thing the local player's record names in the local universe; null
    // without one.
    LocationThing* FindLocalPlayerShip();

    // A copy starts with no heads-up requests; the start positions are only
    // read by a game's start and its resurrections, so a copy keeps them.
    Multiverse(const Multiverse& other);

private:
    void InitStartPositions();

    Table<ObjId> headsUpList;
    bool forcedHeadsUp = false;
    bool ownsBehaviorLists = false;
    Vector3d<double> startPositions[START_POSITIONS];
};

// The multiverse of every game: one universe per player.
class MultiverseMelee : public Multiverse {
public:
    // Where the player's fighter starts in the full and combat modes: slot
    // n of a game started after n resets (slot 0 after 8 or more).
    struct StartSlot {
        Vector3d<double> position;
        Vector3d<double> angles; // degrees about the own X, Y and Z axes
        int region;
    };
    static constexpr int START_SLOTS = 8;
    static const StartSlot startSlots[START_SLOTS];
    // The region of the players' fighters when the game gives none.
    static constexpr int DEFAULT_PLAYER_REGION = 54;
    static constexpr const char* LAYOUT_FILE = "#regions.lyt";

    MultiverseMelee(int numPlayers, int localPlayerNum);
    // The copy of a running game (Duplicate); the source's current universe
    // is left unset.
    MultiverseMelee(MultiverseMelee& source);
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
    // Starts the game: in playback mode from the recording's saved state
    // when there is one, otherwise a new game: the universes, the players'
    // fighters, the melee layout written and read back, the jump gates,
    // planets and beacons, all as create actions of cycle 0. regionId is the
    // region of the fighters when the mode gives no start slot (-1: none).
    void Start(int regionId) override;
    // Only the universes and their empty regions, at cycle 0: for tests of
    // the lock-step machinery that bring their own things.
    void StartWithoutWorld();
    Multiverse* Duplicate() override;
    void Write(DataBuffer* data) override;
    // Only into a one-player game; a saved game of another player count is
    // refused (the messenger is built for the running count).
    void Read(DataBuffer* data) override;
    // Writes the melee layout file into the RegionFiles directory.
    void BuildMeleeScenario();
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
    bool HasCurrentUniverse() const override {
        return curUniverse != INVALID_UNIVERSE && universes[curUniverse] != nullptr;
    }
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
    int TimeLimitCycles() const { return timeLimitCycles; }

    // The world checksum of one universe at the end of a cycle: every thing's
    // id, class, position, orientation, velocity and damage, over the
    // canonical bytes of its saved record.
    uint32_t UniverseChecksum(int i, ChecksumParts* parts = nullptr) override;

protected:
    ObjectArray* GetObjectArray(int playerUniverse);

private:
    struct Universes;

    // Restores the saved state of file `path`; false (game untouched, the
    // reason traced) when it cannot be opened or is refused.
    bool RestoreFromFile(const std::string& path);
    // Deletes every universe and object array (each universe current while
    // its things go); the fields stay.
    void DropUniverses();
    void StartNewGame(int regionId);
    void SendPlayerFighters(int regionId, HeadsUpTable* table, int* playerRegion);
    void CreateLayout(int playerRegion, HeadsUpTable* table);
    void SendGatesAndPlanets(int playerRegion, HeadsUpTable* table);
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
