#pragma once
// A universe's manager of positional sounds: weapon fire, hits, explosions,
// the hyperspace vortex, the jump gate and hyperspace flashes. Game code names
// a sound type and a place or a carrying thing and may keep the sound's
// handle; the manager decides what is heard, on which voice, how loud and
// from which side. Every universe has one; only the local universe's can be
// the real one (sound/effects/Sfx3DManagerDS), the others are null managers.
//
// The sounds are shown and played, never part of the world: nothing a
// manager answers changes what the simulation computes.
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"
#include "sound/SoundId.h"
#include "world/ObjId.h"

class DataBuffer;
class LocationThing;

// The handle of one positional sound inside one manager.
class SndID : public SoundId {
public:
    SndID() = default;
    // Game objects initialise their handle members with 0; the argument is
    // not a handle value.
    SndID(int) {}
    static SndID FromValue(uint16_t value) {
        SndID id;
        id.value_ = value;
        return id;
    }
    // The next value of the counter every manager of the program shares
    // (65535 + 1 gives 0; the manager skips 0 and values it uses).
    void Next();
    static uint16_t Counter();
    static void SetCounter(uint16_t value);
};

// The positional sound types, as weapon, emitter and collision records carry them.
enum SoundEnum : int {
    INVALID_SOUND_ENUM = -1,
    SDE_SKYVANE_CANNONS = 0,
    SDE_DROVAN_CANNONS = 1,
    SDE_STORMVANE_CANNONS = 2,
    SDE_QUELVAR_CANNONS = 3,
    SDE_EXPLOSION1 = 4,
    SDE_EXPLOSION2 = 5,
    SDE_EXPLOSION3 = 6,
    SDE_EXPLOSION4 = 7,
    SDE_EXPLOSION5 = 8,
    SDE_CRASH = 9,
    SDE_VORTEX_OPEN = 10,
    SDE_VORTEX_CLOSE = 11,
    SDE_VORTEX_RUN = 12,
    SDE_GATE_FLASH = 13,
    SDE_HYPER_FLASH = 14,
    SDE_BEAM_START_SOUND = 15,
    SDE_BEAM_LOOP_SOUND = 16,
    SDE_BASTIDE_CANNON_FIRE = 17,
    SDE_VANE_MISSILE_LAUNCH = 18,
    NUMBER_OF_SOUND_ENUMS = 19,
};

class Sfx3DManager {
public:
    // The manager of a new universe: the real one for the local universe
    // when the Sfx3DManager setting is on and a wave manager exists to play
    // through, else the null one. Owned by the caller.
    static Sfx3DManager* Create(bool bLocal);
    // The real manager's file registers its maker here; a program without it
    // (a fuzz target) gets null managers. The maker answers null when there
    // is nothing to play through.
    using Maker = Sfx3DManager* (*)();
    static void SetRealMaker(Maker maker);

    // A real manager's saved state begins with this 4-byte item, so a saved
    // universe is read back whichever kind of manager reads it: the null one
    // reads the section and drops it, the real one finds none in a record
    // written without sound.
    static constexpr uint32_t SAVED_SECTION_MARKER = 0x33444E53u; // "SND3"
    static bool HasSavedSection(DataBuffer* buffer);
    // Reads and drops a real manager's saved state if one is next; true when
    // there was one.
    static bool SkipSavedSection(DataBuffer* buffer);

    virtual ~Sfx3DManager() = default;
    virtual void StopAll() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Mute() = 0;
    virtual void Unmute() = 0;
    virtual bool PlayAndForget(int idSoundType, const ObjId& idObject, bool bLoop) = 0;
    virtual bool PlayHereAndForget(int idSoundType, int sri, const Vector3d<double>& position) = 0;
    virtual SndID CreateSoundHere(int idSoundType, int sri, const Vector3d<double>& position) = 0;
    virtual SndID CreateSound(int idSoundType, const ObjId& idObject) = 0;
    virtual bool DestroySound(const SndID& sndID) = 0;
    virtual bool Play(const SndID& sndID, bool bLoop = false) = 0;
    virtual bool Stop(const SndID& sndID) = 0;
    virtual int GetPitch(const SndID& sndID) = 0;
    virtual bool SetPitch(const SndID& sndID, int nFreq) = 0;
    virtual bool SetPlayerObject(LocationThing* playerObj) = 0;
    // The null id clears the listener.
    virtual bool SetPlayerObject(const ObjId& idPlayerObject) = 0;
    virtual bool UpdateObjIdRegion(const ObjId& idObject) = 0;
    virtual bool DestroyObjIdSounds(const ObjId& idObject) = 0;
    virtual void Update() = 0;
    virtual void SetUse3D(bool use3D) = 0;
    virtual Sfx3DManager* Duplicate() const = 0;
    virtual void Save(DataBuffer* buffer) const = 0;
    virtual void Restore(DataBuffer* buffer) = 0;
    virtual void SetVolume(int nNewVolume) = 0;
    virtual int GetVolume() const = 0;
};

class Sfx3DManagerNull : public Sfx3DManager {
public:
    void StopAll() override {}
    void Pause() override {}
    void Resume() override {}
    void Mute() override {}
    void Unmute() override {}
    bool PlayAndForget(int, const ObjId&, bool) override {
        ++soundsPlayed;
        return true;
    }
    bool PlayHereAndForget(int, int, const Vector3d<double>&) override {
        ++soundsPlayed;
        return true;
    }
    SndID CreateSoundHere(int, int, const Vector3d<double>&) override { return SndID(); }
    SndID CreateSound(int, const ObjId&) override { return SndID(); }
    bool DestroySound(const SndID&) override { return true; }
    bool Play(const SndID&, bool = false) override { return true; }
    bool Stop(const SndID&) override { return true; }
    int GetPitch(const SndID&) override { return 100; }
    bool SetPitch(const SndID&, int) override { return true; }
    bool SetPlayerObject(LocationThing*) override { return true; }
    bool SetPlayerObject(const ObjId& id) override {
        playerObject = id;
        return true;
    }
    const ObjId& GetPlayerObject() const { return playerObject; }
    bool UpdateObjIdRegion(const ObjId&) override { return acceptsRegionChanges; }
    bool DestroyObjIdSounds(const ObjId&) override { return true; }
    void Update() override {}
    void SetUse3D(bool) override {}
    Sfx3DManager* Duplicate() const override { return new Sfx3DManagerNull; }
    // Writes nothing, so a record written without sound is as it always was.
    void Save(DataBuffer*) const override {}
    void Restore(DataBuffer* buffer) override { SkipSavedSection(buffer); }
    void SetVolume(int) override {}
    int GetVolume() const override { return 100; }

    // What tests see of the calls: the sounds asked for, the listener, and a
    // refusal of region changes.
    int soundsPlayed = 0;
    bool acceptsRegionChanges = true;

private:
    ObjId playerObject;
};

// A real manager's saved state as plain values: what Save writes and what
// Restore and SkipSavedSection read, with every count and number that
// indexes a table checked as it is read.
struct Sfx3DSavedState {
    static constexpr int SOUND_IMAGE_SIZE = 96;
    static constexpr int MATRIX_IMAGE_SIZE = 104;
    static constexpr int VOICES_PER_TYPE = 100;
    static constexpr int REGIONS = 172;

    struct Sound {
        uint16_t idSound = 0;
        int32_t idSoundType = 0;
        uint16_t idWav = 0;
        int32_t idSpaceRegion = 0;
        uint32_t idAttachedObject = 0;
        Vector3d<double> vecPosition{0, 0, 0};
        Vector3d<double> vecVelocity{0, 0, 0};
        int32_t mRelativeDist = 0;
        int32_t tmStart = 0;
        int32_t pctEst3dVolume = 0;
        int32_t nFreq = 100;
        bool bLoop = false;
    };
    struct Bucket {
        uint32_t key = 0;
        std::vector<uint16_t> handles;
    };
    struct Slot {
        uint16_t idWav = 0;
        uint16_t idSound = 0;
    };
    struct Matrix {
        uint16_t flags = 0;
        double rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    };

    int32_t clock = 0;
    std::vector<Sound> sounds;
    std::vector<Bucket> buckets;
    std::vector<uint16_t> forgotten;
    Slot slots[NUMBER_OF_SOUND_ENUMS][VOICES_PER_TYPE] = {};
    bool muted = false;
    bool paused = false;
    int32_t tmPause = 0;
    uint32_t listenerObject = 0;
    int32_t listenerRegion = -1;
    Vector3d<double> listenerPosition{0, 0, 0};
    Matrix listener;
    Matrix listenerInverse;
    int32_t volume = 100;
    bool use3D = false;
    int32_t maxAudible = VOICES_PER_TYPE;

    // The marker, then the items in their order.
    void Write(DataBuffer* buffer) const;
    // Reads the marker and the items; a damaged state is a DataBufferError
    // naming what is wrong.
    void Read(DataBuffer* buffer);
};
