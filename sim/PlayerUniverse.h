#pragma once
// One player's complete copy of the simulated world. In a game of N players
// every program runs all N universes side by side in lock-step, and every
// action runs once on each. A universe owns its 172 space regions, the list
// of its non-location things, every player's record, its game-cycle counter
// and its positional sound manager; it uses, but does not own, the object
// array that maps ids to objects. Everything else refers to objects by id and
// resolves them through the current or the local universe.
#include <memory>
#include <stdexcept>
#include <vector>

#include "world/InitialState.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectArray.h"

class AbstractThing;
class DataBuffer;
class LocationThing;
class NonLocationList;
class NonLocationThing;
class RiffDataBuffer;
class Sfx3DManager;
class SpaceRegion;

// NUMBER_OF_SPACE_REGIONS (172, region 0 is hyperspace) and
// INVALID_SPACE_REGION (-1) come with the located things.

// A saved universe that cannot be what a universe writes.
class UniverseRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a universe's checksum took in, thing by thing: the hash of the
// universe's counters and players, and of each thing's record and its
// computer pilot's, so that two programs whose checksums differ can tell
// which things differ.
struct ChecksumParts {
    struct Thing {
        AbstractThing* thing = nullptr;
        bool located = false;
        uint32_t record = 0;
        uint32_t pilot = 0; // 0: no computer pilot counted
    };
    uint32_t head = 0;
    std::vector<Thing> things;
};

class PlayerUniverse {
public:
    static constexpr int MAX_PLAYERS = 16;
    // Bytes of one player's record in the game-over block.
    static constexpr int SCORE_RECORD_SIZE = MeridanePlayer::SCORE_RECORD_WORDS * 4;

    PlayerUniverse(ObjectArray* objectArray, bool local, int playerNum, int playerCount);
    // An empty universe to Read a saved one into.
    explicit PlayerUniverse(ObjectArray* objectArray);
    // Restores the universe from its saved form. The buffer is outside input:
    // counts outside the universe's tables, or a record that does not hold
    // what it says, throw UniverseRecordError (or DataBufferError) before
    // anything of the bad part is built. What was read stays, for the
    // universe's deletion: the caller makes the universe current first, so
    // that its things leave it as any thing goes, and discards the object
    // array the half-made universe entered ids into.
    void Read(DataBuffer* buffer);
    // A copy for another object array (the copy's things enter it).
    PlayerUniverse(const PlayerUniverse& other, ObjectArray* objectArray);
    ~PlayerUniverse();
    PlayerUniverse(const PlayerUniverse&) = delete;
    PlayerUniverse& operator=(const PlayerUniverse&) = delete;

    PlayerUniverse* Duplicate(ObjectArray* newObjectArray) const;

    // The non-location list and the 172 regions of a new game.
    void CreateRegions();
    void Write(DataBuffer* buffer) const;
    void ResortRegions();

    int GameCycle() const { return gameCycle; }
    void IncrementGameCycle() { gameCycle += 1; }
    int GetPlayerNum() const { return playerNum; }
    int GetPlayerCount() const { return playerCount; }
    bool IsLocal() const { return local; }
    int GetSpaceRegionCount() const { return spaceRegionCount; }

    // The per-cycle passes.
    void Update();
    void Generate();
    void UpdateSound();

    // Things.
    void AddObject(LocationThing* object);
    void AddObjectNear(LocationThing* object, LocationThing* nearObject);
    void AddNonLocationObject(NonLocationThing* obj);
    // Unlinks the thing from its region; it stays alive and in the array.
    void RemoveObject(LocationThing* object);
    void DestroyObject(const ObjId& theId);
    void DestroyNonLocationObject(const ObjId& theId);
    int GetObjectCount() const { return objectCount; }

    // The object array.
    void AddPointer(const ObjId& id, AbstractThing* obj) { objectArray->AddPointer(id, obj); }
    void AddLocationPointer(const ObjId& id, AbstractThing* obj) { objectArray->Add(id, obj); }
    void RemoveFromObjectArray(const ObjId& id) { objectArray->Remove(id); }
    ObjId GetExternalId() { return objectArray->GetExternalId(); }
    ObjId GetInternalId() { return objectArray->GetInternalId(); }
    void ReleaseId(const ObjId& id) { objectArray->ReleaseId(id); }
    ObjectArray* GetObjectArray() const { return objectArray; }

    // Lookups: false when the id names nothing here.
    bool GetPointer(const ObjId& id, AbstractThing** objPtr) const { return objectArray->GetPointer(id, objPtr); }
    bool GetConstPointer(const ObjId& id, const AbstractThing** objPtr) const;
    bool GetPointer(const ObjId& id, LocationThing** objPtr) const {
        return objectArray->GetLocationPointer(id, objPtr);
    }
    template <class T>
    bool GetTypedPointer(const ObjId& id, T** objPtr) const {
        return objectArray->GetTypedPointer(id, objPtr);
    }
    // True when the id names a live located thing (or a component of one).
    bool IsValid(const ObjId& id) const;
    bool Contains(const ObjId& id) const { return IsValid(id); }
    // The part of a physical thing that an owner id names.
    bool FindComponent(const ObjId& objectId, const ObjId& ownerId, LocationThing** thing) const;

    NonLocationList* GetNonLocationList() const { return nonLocationList.get(); }

    // Regions. Until the space regions' issue builds every universe's
    // regions with it, a region asked for before CreateRegions is made then.
    SpaceRegion& GetSpaceRegion(int id);
    void WriteRegionObjects(DataBuffer* data, int id);
    void WriteRegionHeader(DataBuffer* data, int id);
    void WriteRegionSummaries(RiffDataBuffer* data);

    Sfx3DManager& SoundManager();

    // The world checksum at the end of a cycle: the universe's counters and
    // players, then every thing's saved record (id, class, position,
    // orientation, velocity, damage; not its controllers), non-location
    // things first, then each region's members in region and membership
    // order. With `parts`, also what each thing added.
    uint32_t Checksum(ChecksumParts* parts = nullptr);

    // Players.
    MeridanePlayer& GetPlayer(int i) const;
    MeridanePlayer& GetOwnerPlayer() const;
    MeridanePlayer& GetLocalPlayer() const { return *playerArray[localPlayerNum]; }
    const MeridanePlayer* GetLocalPlayerConst() const { return playerArray[localPlayerNum].get(); }
    // Binds a ship to the player its id names; the local player's ship
    // becomes the listener of positional sound.
    void SetPlayerShip(LocationThing* playerShip);
    void RemovePlayerShip(const ObjId& id);
    // Every player's 72-byte score record in one block, posted to the
    // application thread as the game-over message.
    void PostPlayerRecords() const;
    // The block that PostPlayerRecords posts.
    std::vector<int32_t> MakeScoreBlock() const;

private:
    void CheckRegionId(int id) const;

    std::unique_ptr<NonLocationList> nonLocationList;
    std::unique_ptr<SpaceRegion> spaceRegionList[NUMBER_OF_SPACE_REGIONS];
    ObjectArray* objectArray;
    std::unique_ptr<Sfx3DManager> pSfx3D;
    std::unique_ptr<MeridanePlayer> playerArray[MAX_PLAYERS];
    int spaceRegionCount = 0;
    bool local = false;
    // Read refused part way: its players are blank stand-ins.
    bool refused = false;
    // The size of the last checksum's records.
    unsigned checksumBytes = 0;
    int gameCycle = -1;
    int playerNum = 0;
    int playerCount = 0;
    int localPlayerNum = 0;
    int objectCount = 0;
};

// The region of an id in the current universe.
SpaceRegion& TheSpaceRegion(int id);
