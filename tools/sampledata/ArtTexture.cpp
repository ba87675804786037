/*
 * Turns a drawing function into a texture by sampling it at every size and packing the result in
 * three pixel formats. AddArtTexture builds the twelve levels in memory and hands them to the pack
 * in one call. Band, Inside and Over are helpers with which a drawing function can shape soft
 * edges and stack layers.
 */
#include "tools/sampledata/ArtTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ResourceTypes.h"

namespace sampledata {

// Shifting fixes the byte order whatever the host: 0x01020304 gives 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutF64(std::vector<uint8_t>& out, double v) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

namespace {

constexpr uint32_t kSurfaceMagic = 0xEEEEEEEE;

// Rounds to nearest, so 0.5 gives 128.
unsigned Byte(float x) { return unsigned(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

} // namespace

void AddArtTexture(ResourcePack& pack, const std::string& name, uint32_t sizeClass, const Art& art) {
    // All four sizes of one format come before the next format.
    std::vector<std::vector<uint8_t>> levels;
    for (int format = 0; format < 3; ++format)
        for (uint32_t l = 0; l < 4; ++l) {
            // sizeClass can be at most 5, where the last edge is 1.
            const int edge = int(256u >> (sizeClass + l));
            std::vector<uint8_t> level;
            PutU32(level, kSurfaceMagic);
            PutU32(level, sizeClass);
            PutU32(level, uint32_t(edge));
            PutU32(level, uint32_t(edge));
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x) {
                    Rgba c{0, 0, 0, 0};
                    for (int k = 0; k < 4; ++k) {
                        const Rgba s = art((x + 0.25f + 0.5f * (k & 1)) / edge, (y + 0.25f + 0.5f * (k >> 1)) / edge);
                        // Colour weighted by coverage, so edges do not darken.
                        c = {c.r + s.r * s.a, c.g + s.g * s.a, c.b + s.b * s.a, c.a + s.a / 4};
                    }
                    // Divides by the summed alpha. Two opaque white samples and two clear ones
                    // give colour 255 and alpha 128, stored as 0x80FFFFFF, 0x8FFF or 0xFFFF.
                    const float w = c.a > 0 ? 1.0f / (c.a * 4) : 0.0f;
                    const unsigned r = Byte(c.r * w), g = Byte(c.g * w), b = Byte(c.b * w), a = Byte(c.a);
                    if (format == 0)
                        PutU32(level, a << 24 | r << 16 | g << 8 | b);
                    else if (format == 1)
                        PutU16(level, uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4));
                    else
                        PutU16(level, uint16_t((a >= 128) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
                }
            levels.push_back(std::move(level));
        }
    pack.AddTexture(0, name, levels, TEXTURE_FLAG_TWELVE_LEVELS | TEXTURE_FLAG_UNCOMPRESSED);
}

// Zero at the border, full from 1/160 inside it.
float Band(float d, float w) { return std::clamp((w - std::fabs(d)) * 160.0f, 0.0f, 1.0f); }
float Inside(float d) { return std::clamp(-d * 160.0f, 0.0f, 1.0f); }
// Coverages combine without passing 1: 0.5 over 0.5 gives 0.75.
Rgba Over(const Rgba& under, const Rgba& top, float a) {
    a *= top.a;
    return {under.r + (top.r - under.r) * a, under.g + (top.g - under.g) * a, under.b + (top.b - under.b) * a,
            under.a + (1 - under.a) * a};
}

} // namespace sampledata
