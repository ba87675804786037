#pragma once
// A universe's manager of positional sounds. Every universe has one; only the
// local universe's can be a real one, the others are the null manager.
//
// Stand-in: the null manager, which accepts every call (the move of a thing's
// sounds to its new space region, the listener object, the destruction of a
// thing's sounds, saving, copying), and pause and resume for the simulation
// thread. The sound issue replaces it.
#include "foundation/Vector3d.h"
#include "sound/SfxManager.h"
#include "world/ObjId.h"

class DataBuffer;

class Sfx3DManager : public SfxManager {
public:
    // The manager of a new universe: the null one until sound exists.
    static Sfx3DManager* Create(bool /*local*/) { return new Sfx3DManager; }
    Sfx3DManager* Duplicate() const { return new Sfx3DManager(*this); }
    // The null manager's saved state is nothing.
    void Save(DataBuffer* /*buffer*/) const {}
    void Restore(DataBuffer* /*buffer*/) {}
    void Update() {}

    // True when the thing's sounds now belong to its new region.
    bool UpdateObjIdRegion(const ObjId& /*id*/) { return acceptsRegionChanges; }
    bool DestroyObjIdSounds(const ObjId& /*id*/) { return true; }
    // The thing the listener follows; the null id for none.
    bool SetPlayerObject(const ObjId& id) {
        playerObject = id;
        return true;
    }
    const ObjId& GetPlayerObject() const { return playerObject; }
    // Plays a positional sound once at a point of a region; true when taken.
    bool PlayHereAndForget(int /*sound*/, int /*region*/, const Vector3d<double>& /*position*/) {
        ++soundsPlayed;
        return true;
    }

    // Lets tests see a refusal.
    bool acceptsRegionChanges = true;
    // What tests can see of the sounds played.
    int soundsPlayed = 0;

private:
    ObjId playerObject;
};
