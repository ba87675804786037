#pragma once
// The 2D effect manager: the cockpit ambience, jet and target-warning sounds
// of the player's fighter, at a fixed volume and pan whatever happens in
// space. One exists at a time; the real one (sound/effects/Sfx2DManagerReal)
// plays through the wave manager, the null one accepts every call.
// Positional sounds are the 3D manager's (Sfx3DManager.h).
class DataBuffer;

// The ten non-positional sounds, as ship definitions carry them.
enum Sound2DEnum : int {
    INVALID_SOUND_2D_ENUM = -1,
    SD2_DROVAN_COCKPIT = 0,
    SD2_QUELVAR_COCKPIT = 1,
    SD2_VANE_COCKPIT = 2,
    SD2_STORMVANE_COCKPIT = 3,
    SD2_SKYVANE_JET = 4,
    SD2_VANE_JETS_INITIALIZE = 5,
    SD2_VANE_TARGET_WARNING = 6,
    SD2_DROVAN_TARGET_WARNING = 7,
    SD2_QUELVAR_TARGET_WARNING = 8,
    SD2_STORMVANE_TARGET_WARNING = 9,
    NUMBER_OF_SOUND_2D_ENUMS = 10,
};

class Sfx2DManager {
public:
    // Makes the manager the Sfx2DManager setting asks for (replacing the one
    // there is): the real one when the setting is on, its file is part of the
    // program and a wave manager exists, else the null one.
    static void Create();
    static void Destroy();
    // Installs a manager of another kind (taking it over), replacing the one
    // there is.
    static void Adopt(Sfx2DManager* manager);
    // The real manager's file registers its maker here; a program without it
    // (a fuzz target) gets null managers. The maker answers null when there
    // is nothing to play through.
    using Maker = Sfx2DManager* (*)();
    static void SetRealMaker(Maker maker);

    virtual ~Sfx2DManager() = default;
    virtual void StopAll() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Mute() = 0;
    virtual void Unmute() = 0;
    // A sound by its Sound2DEnum value; a non-zero volume becomes the sound's
    // own for this and every later play, 0 keeps it.
    virtual void Play(int sd2, int nVolume) = 0;
    virtual void Stop(int sd2) = 0;
    virtual void SetSoundVolume(int sd2, int volume) = 0;
    virtual Sfx2DManager* Duplicate() const = 0;
    virtual void Save(DataBuffer* buffer) const = 0;
    virtual void Restore(DataBuffer* buffer) = 0;
    // Brings the waves into line with the start times (after a Restore).
    virtual void Resync() = 0;
    virtual void SetVolume(int nNewVolume) = 0;
    virtual int GetVolume() const = 0;
};

class Sfx2DManagerNull : public Sfx2DManager {
public:
    void StopAll() override {}
    void Pause() override {}
    void Resume() override {}
    void Mute() override {}
    void Unmute() override {}
    void Play(int, int) override {}
    void Stop(int) override {}
    void SetSoundVolume(int, int) override {}
    Sfx2DManager* Duplicate() const override { return new Sfx2DManagerNull; }
    void Save(DataBuffer*) const override {}
    void Restore(DataBuffer*) override {}
    void Resync() override {}
    void SetVolume(int) override {}
    int GetVolume() const override { return 100; }
};

// Null while none exists.
Sfx2DManager* GetSfx2DManager();
Sfx2DManager& TheSfx2DManager();
