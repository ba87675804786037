// The loader's sample resources: what the loader and the buffered reads are
// shown working on, in archive streams and as loose files.
#include "foundation/ResourceTypes.h"
#include "tools/sampledata/SampleData.h"

namespace sampledata {

std::vector<std::string> SampleStreamNames() { return {"data/meridane0.rsc", "data/meridane1.rsc"}; }

std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

namespace {

// A square texture level of `side` × `side` 16-bit pixels in bands of two colours.
std::vector<uint8_t> StripedLevel(unsigned side, uint16_t a, uint16_t b, unsigned band) {
    std::vector<uint8_t> level;
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x) {
            uint16_t c = ((x + y) / band) % 2 ? a : b;
            level.push_back(uint8_t(c));
            level.push_back(uint8_t(c >> 8));
        }
    return level;
}

std::vector<std::vector<uint8_t>> StripedTexture(unsigned side, uint16_t a, uint16_t b) {
    std::vector<std::vector<uint8_t>> levels;
    for (unsigned level = 0; level < 4; ++level, side /= 2)
        levels.push_back(StripedLevel(side, a, b, side / 4 ? side / 4 : 1));
    return levels;
}

} // namespace

void AddLoaderSamples(ResourcePack& pack, const std::filesystem::path& patchDirectory) {
    pack.Add(0, AVI_RES, "pattern.avi", PatternBytes(200000, 1));
    pack.Add(1, AVI_RES, "short.avi", PatternBytes(40000, 2));
    pack.Add(1, AVI_RES, "patched.avi", PatternBytes(1000, 3));
    WriteFile(patchDirectory / "patched.avi", PatternBytes(1000, 4));
    // Red and white in the archive; the loose copy is blue and black, with a
    // smaller top level.
    pack.AddTexture(1, "stripes.bmp", StripedTexture(32, 0xF800, 0xFFFF));
    std::vector<std::vector<uint8_t>> loose = StripedTexture(32, 0x001F, 0x0000);
    loose[0].resize(loose[0].size() - 64);
    WriteLooseTexture(patchDirectory, pack, "stripes.bmp", loose, TEXTURE_FLAG_UNCOMPRESSED);
}

} // namespace sampledata
