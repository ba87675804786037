#pragma once
// Wave files written for the sound tests: RIFF WAVE images with a known
// sample pattern, and the pieces to spoil them with.
#include <cstdint>
#include <string>
#include <vector>

struct WaveImage {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::vector<uint8_t> data;
    bool dataFirst = false;     // the data chunk before the fmt chunk
    uint32_t fmtSize = 16;      // as the chunk header says
    int64_t dataSizeDelta = 0;  // added to the data chunk's stated size
    std::vector<uint8_t> extra; // extra format bytes of a non-PCM format

    std::vector<uint8_t> Bytes() const;
};

// `frames` frames of 16-bit stereo whose samples tell their frame apart.
std::vector<uint8_t> PatternData(int frames);
// The data of a PatternData stream as samples.
std::vector<int16_t> AsSamples(const std::vector<uint8_t>& data);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
