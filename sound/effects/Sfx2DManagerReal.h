#pragma once
// The 2D effect manager that plays: ten cached waves, one per Sound2DEnum,
// described by "soundinfo.txt" in the wave directory and shared by every
// instance (the first loads them, the last unloads them).
#include <cstdint>
#include <string>

#include "sound/SfxManager.h"
#include "sound/WavManager.h"

// One sound as "soundinfo.txt" describes it.
struct Sound2DData {
    std::string _sWavName;
    bool _bLoop = true;
    int _pan = 0;
    int _vol = 100;
    int _msLength = 0;
};

class Sfx2DManagerReal : public Sfx2DManager {
public:
    // The bytes of a saved state: master volume, two flags, the pause time
    // and the ten start times.
    static constexpr unsigned SAVED_BYTES = 4 + 1 + 1 + 4 + NUMBER_OF_SOUND_2D_ENUMS * 4;

    Sfx2DManagerReal();
    ~Sfx2DManagerReal() override;

    void StopAll() override;
    void Pause() override;
    void Resume() override;
    void Mute() override;
    void Unmute() override;
    void Play(int sd2, int nVolume) override;
    void Stop(int sd2) override;
    void SetSoundVolume(int sd2, int volume) override;
    Sfx2DManager* Duplicate() const override;
    void Save(DataBuffer* buffer) const override;
    void Restore(DataBuffer* buffer) override;
    void Resync() override;
    void SetVolume(int nNewVolume) override;
    int GetVolume() const override { return _vol; }

    // What tests look at.
    bool IsPaused() const { return _bPause; }
    bool IsMuted() const { return _bMute; }
    int StartTime(int sd2) const { return msWavStartTimes[sd2]; }
    static const Sound2DData& SoundData(int sd2) { return dataForSounds[sd2]; }
    static WavID SoundWav(int sd2) { return idWavs[sd2]; }
    static int Instances() { return s_nInstances; }

    // Reads the description file into the ten entries (entries it does not
    // describe keep their initial values); faults are traced.
    static void ReadSoundInfo(const std::string& path, Sound2DData (&data)[NUMBER_OF_SOUND_2D_ENUMS]);

private:
    Sfx2DManagerReal(const Sfx2DManagerReal& other);
    static void LoadSounds();
    static void UnloadSounds();
    static bool InRange(int sd2);

    static Sound2DData dataForSounds[NUMBER_OF_SOUND_2D_ENUMS];
    static WavID idWavs[NUMBER_OF_SOUND_2D_ENUMS];
    static int s_nInstances;

    int _vol = 100;
    bool _bMute = false;
    bool _bPause = false;
    int _msPauseStart = 0;
    int msWavStartTimes[NUMBER_OF_SOUND_2D_ENUMS] = {};
};
