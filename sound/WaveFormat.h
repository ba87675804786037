#pragma once
// The format record of a wave's data as the RIFF `fmt ` chunk stores it: the
// 16 bytes of PCM fields, and for other format tags a count of extra bytes
// that follow.
#include <cstdint>
#include <vector>

#include "platform/audio/AudioTypes.h"

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_MPEG = 0x50;
inline constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x55;

struct WaveFormat {
    uint16_t wFormatTag = WAVE_FORMAT_PCM;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
    std::vector<uint8_t> extra; // cbSize bytes

    plat::PcmFormat Pcm() const {
        plat::PcmFormat f;
        f.formatTag = wFormatTag;
        f.channels = nChannels;
        f.samplesPerSec = nSamplesPerSec;
        f.avgBytesPerSec = nAvgBytesPerSec;
        f.blockAlign = nBlockAlign;
        f.bitsPerSample = wBitsPerSample;
        return f;
    }
};
