#pragma once
// One player's complete copy of the simulated world. Everything refers to
// objects by id and resolves them through a universe's object array.
//
// Stand-in: the least the object model needs (the object array's forwarding
// operations, the lookups, the game cycle, the player records and the
// non-location list), and the least the simulation thread needs (the 3D
// sound manager, the object count and the player records for the
// application). The simulation world's issue adds the space regions, real
// sound, saving and the per-cycle passes.
#include <memory>

#include "world/MeridanePlayer.h"
#include "world/ObjectArray.h"

class AbstractThing;
class LocationThing;
class NonLocationList;
class NonLocationThing;
class Sfx3DManager;
class SpaceRegion;

class PlayerUniverse {
public:
    static constexpr int MAX_PLAYERS = 16;

    PlayerUniverse(ObjectArray* objectArray, bool local, int playerNum, int playerCount);
    ~PlayerUniverse();
    PlayerUniverse(const PlayerUniverse&) = delete;
    PlayerUniverse& operator=(const PlayerUniverse&) = delete;

    // Builds the universe's (empty) non-location list for a new game.
    void CreateRegions();

    int GameCycle() const { return gameCycle; }
    void IncrementGameCycle() { gameCycle += 1; }
    int GetPlayerNum() const { return playerNum; }
    bool IsLocal() const { return local; }

    ObjId GetExternalId() { return objectArray->GetExternalId(); }
    ObjId GetInternalId() { return objectArray->GetInternalId(); }
    void ReleaseId(const ObjId& id) { objectArray->ReleaseId(id); }
    void AddLocationPointer(const ObjId& id, AbstractThing* obj) {
        objectArray->Add(id, obj);
        objectCount += 1;
    }
    void AddPointer(const ObjId& id, AbstractThing* obj) {
        objectArray->AddPointer(id, obj);
        objectCount += 1;
    }
    void RemoveFromObjectArray(const ObjId& id) {
        objectArray->Remove(id);
        objectCount -= 1;
    }
    int GetObjectCount() const { return objectCount; }
    void AddNonLocationObject(NonLocationThing* obj);
    void DestroyNonLocationObject(const ObjId& id);

    bool GetPointer(const ObjId& id, AbstractThing** objPtr) const { return objectArray->GetPointer(id, objPtr); }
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

    NonLocationList* GetNonLocationList() const { return nonLocationList.get(); }

    // The space region of an id 0 .. 171, made on first use (the space
    // regions' issue builds all of them with the universe).
    SpaceRegion& GetSpaceRegion(int id);
    Sfx3DManager& SoundManager();

    MeridanePlayer& GetPlayer(int i) const;
    MeridanePlayer& GetOwnerPlayer() const;
    MeridanePlayer& GetLocalPlayer() const { return *playerArray[localPlayerNum]; }
    // Every player's 72-byte record in one block, posted to the application.
    void PostPlayerRecords() const;

private:
    std::unique_ptr<NonLocationList> nonLocationList;
    std::unique_ptr<SpaceRegion> spaceRegionList[172];
    std::unique_ptr<Sfx3DManager> soundManager;
    ObjectArray* objectArray;
    std::unique_ptr<MeridanePlayer> playerArray[MAX_PLAYERS];
    bool local;
    int gameCycle = -1;
    int playerNum;
    int playerCount;
    int localPlayerNum;
    int objectCount = 0;
};
