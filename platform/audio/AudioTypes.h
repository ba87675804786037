#pragma once
// What the sound buffers, the listener and the mixer share: the PCM format of
// a buffer, the output format of the device and a small float vector for the
// positions of 3D sound (left-handed: x right, y up, z ahead).
#include <cstdint>

namespace plat {

struct PcmFormat {
    uint16_t formatTag = 1; // 1: integer PCM, the only kind the mixer plays
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;

    // A format the mixer can play: PCM, 1 or 2 channels of 8 or 16 bits, a
    // block alignment and byte rate that agree with them.
    bool IsPlayable() const;
};

// The device always mixes into this: 44.1 kHz, 16-bit, stereo.
inline constexpr uint32_t OUTPUT_RATE = 44100;
inline constexpr int OUTPUT_CHANNELS = 2;
PcmFormat OutputFormat();

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// Volumes are hundredths of a decibel of attenuation (-10000 silent .. 0 as
// recorded); pan is the attenuation of the far channel with its sign
// (-10000 only the left channel .. 10000 only the right one).
inline constexpr int VOLUME_SILENT = -10000;
inline constexpr int VOLUME_FULL = 0;
inline constexpr int PAN_FULL_LEFT = -10000;
inline constexpr int PAN_FULL_RIGHT = 10000;

// When a 3D setting takes effect: at once, or with the listener's commit.
enum class Apply { Now, Deferred };

// How a 3D buffer is placed: relative to the listener's position and
// orientation, relative to the listener's head, or not at all (plain stereo).
enum class Mode3D { Normal, HeadRelative, Disabled };

} // namespace plat
