/*
 * Builds RIFF WAVE images in memory, sound or deliberately spoiled, and writes them to disk for
 * the sound tests. A test sets the fields of a WaveImage, often with samples from PatternData, and
 * Bytes() lays out the chunks in order. WriteFile then stores the result, and AsSamples turns the
 * same data into 16-bit values to compare with captured output.
 */
#include "tests/sound/WaveFiles.h"

#include <cstdio>
#include <cstring>

namespace {
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void PutId(std::vector<uint8_t>& v, const char* id) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(id[i]));
}
} // namespace

std::vector<uint8_t> WaveImage::Bytes() const {
    std::vector<uint8_t> fmt;
    PutId(fmt, "fmt ");
    const uint16_t align = uint16_t(channels * bits / 8);
    std::vector<uint8_t> body;
    Put16(body, formatTag);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * align);
    Put16(body, align);
    Put16(body, bits);
    if (formatTag != 1) {
        Put16(body, uint16_t(extra.size()));
        body.insert(body.end(), extra.begin(), extra.end());
    }
    // For PCM, fmtSize cuts or zero-pads the 16-byte body: 14 drops the bit depth, 18 adds two
    // zeros. Other formats are never cut, so their extra bytes survive.
    body.resize(std::max<size_t>(fmtSize, formatTag != 1 ? body.size() : 0));
    Put32(fmt, formatTag != 1 ? uint32_t(body.size()) : fmtSize);
    fmt.insert(fmt.end(), body.begin(), body.end());
    if (body.size() & 1) fmt.push_back(0); // chunks are padded to an even size

    std::vector<uint8_t> dat;
    PutId(dat, "data");
    // Only the stated size moves by the delta; the bytes written stay the same.
    Put32(dat, uint32_t(int64_t(data.size()) + dataSizeDelta));
    dat.insert(dat.end(), data.begin(), data.end());
    if (data.size() & 1) dat.push_back(0);

    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // Counts the WAVE id (4), both chunks with their padding, and the 12-byte LIST chunk.
    Put32(out, uint32_t(4 + fmt.size() + dat.size() + 12));
    PutId(out, "WAVE");
    // A chunk the reader must step over.
    PutId(out, "LIST");
    Put32(out, 4);
    PutId(out, "INFO");
    const auto& a = dataFirst ? dat : fmt;
    const auto& b = dataFirst ? fmt : dat;
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Left repeats after 20000 frames and right after 16000, so a pair recurs after 80000.
std::vector<uint8_t> PatternData(int frames) {
    std::vector<uint8_t> d(size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const int16_t l = int16_t((i * 37) % 20000 - 10000);
        const int16_t r = int16_t(8000 - (i * 53) % 16000);
        std::memcpy(&d[4 * size_t(i)], &l, 2);
        std::memcpy(&d[4 * size_t(i) + 2], &r, 2);
    }
    return d;
}

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& data) {
    std::vector<int16_t> s(data.size() / 2);
    if (!s.empty())
        std::memcpy(s.data(), data.data(), s.size() * 2);
    return s;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    // An empty vector's data may be null, which fwrite must not be given.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
