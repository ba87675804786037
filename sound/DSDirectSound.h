#pragma once
// The program's one sound device. It opens the platform's audio device
// (SDL's output, or the capture mixer headless), makes the buffers of the
// waves, and turns the game's pan (degrees) and volume (percent) into the
// device's hundredths of a decibel through two tables built once.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "sound/WaveFormat.h"

namespace plat {
class Window;
}

// Buffer creation flags, as the waves ask for them.
inline constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr uint32_t DSBCAPS_STATIC = 0x00000002;
inline constexpr uint32_t DSBCAPS_CTRL3D = 0x00000010;
inline constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
inline constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;

inline constexpr int DSBPAN_LEFT = -10000;
inline constexpr int DSBPAN_RIGHT = 10000;
inline constexpr int DSBVOLUME_MIN = -10000;
inline constexpr int DSBVOLUME_MAX = 0;

class DSDirectSound {
public:
    // Makes the device; false (after one trace line) when there is none, so
    // that the caller falls back to the silent manager.
    static bool Create(plat::Window* window);
    static void Destroy();

    ~DSDirectSound();

    // A secondary buffer of the format; null when the device refuses it.
    std::unique_ptr<plat::SoundBuffer> CreateBuffer(uint32_t dwFlags, uint32_t dwBufferSize, const WaveFormat& wfx);
    int GetDSPan(int nPan) const;
    int GetDSVolume(int nVolume) const;

    plat::AudioDevice* Device() { return m_pDirectSound.get(); }

    // The platform buffer controls for the creation flags.
    static uint32_t BufferCaps(uint32_t dwFlags);

private:
    DSDirectSound();
    bool Init(plat::Window* window);
    void SetPrimaryFormat();
    void BuildPanTable();
    void BuildVolumeTable();

    std::unique_ptr<plat::AudioDevice> m_pDirectSound;
    int m_tablePan[181];
    int m_tableVol[101];
};

// The device; null while none exists.
DSDirectSound* DirectSound();

// For tests: the next device is the capture mixer whatever the display, or
// no device at all (as on a machine without sound output).
enum class SoundDeviceChoice { Automatic, Capture, None };
void SetSoundDeviceChoice(SoundDeviceChoice choice);
SoundDeviceChoice GetSoundDeviceChoice();
// For tests: the run has not yet said that it plays silently.
void ForgetSilenceSaid();
