// The look of space in the sample game: the star image, the lens flare's
// circles, the hyperspace tunnel's image, and a nebula model for every
// region background the region tables name (an inside-out sphere with a
// cloud image of its family, turned its own way per region), so that every
// region looks different.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "foundation/ResourceTypes.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"
#include "world/GeneratedContent.h"
#include "world/SpaceRegionTables.h"

namespace sampledata {

namespace {

constexpr uint32_t kSurfaceMagic = 0xEEEEEEEE;
constexpr float kPi = 3.14159265f;

struct Rgba {
    float r, g, b, a;
};
// A picture as a function of the texture coordinates (0..1 each).
using Picture = std::function<Rgba(float u, float v)>;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
unsigned Byte(float x) { return unsigned(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

// One level: each pixel the picture at its centre, averaged over four
// samples so that the small levels do not shimmer.
std::vector<Rgba> Sample(const Picture& picture, int edge) {
    std::vector<Rgba> out(size_t(edge) * edge);
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const Rgba c = picture((x + 0.25f + 0.5f * (k & 1)) / edge, (y + 0.25f + 0.5f * (k >> 1)) / edge);
                sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4, sum.a + c.a / 4};
            }
            out[size_t(y) * edge + x] = sum;
        }
    return out;
}

std::vector<uint8_t> Header(uint32_t sizeClass, int edge) {
    std::vector<uint8_t> out;
    PutU32(out, kSurfaceMagic);
    PutU32(out, sizeClass);
    PutU32(out, uint32_t(edge));
    PutU32(out, uint32_t(edge));
    return out;
}

// An opaque texture of four 5-6-5 levels.
void AddPictureTexture(ResourcePack& pack, const std::string& name, uint32_t sizeClass, const Picture& picture) {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t l = 0; l < 4; ++l) {
        const int edge = int(256u >> (sizeClass + l));
        std::vector<uint8_t> level = Header(sizeClass, edge);
        for (const Rgba& c : Sample(picture, edge))
            PutU16(level, uint16_t((Byte(c.r) >> 3) << 11 | (Byte(c.g) >> 2) << 5 | Byte(c.b) >> 3));
        levels.push_back(std::move(level));
    }
    pack.AddTexture(0, name, levels, TEXTURE_FLAG_UNCOMPRESSED);
}

// A transparent texture: four levels in each of the three alpha formats
// (A8R8G8B8, A4R4G4B4, A1R5G5B5).
void AddAlphaPictureTexture(ResourcePack& pack, const std::string& name, uint32_t sizeClass, const Picture& picture) {
    std::vector<std::vector<uint8_t>> levels;
    for (int format = 0; format < 3; ++format)
        for (uint32_t l = 0; l < 4; ++l) {
            const int edge = int(256u >> (sizeClass + l));
            std::vector<uint8_t> level = Header(sizeClass, edge);
            for (const Rgba& c : Sample(picture, edge)) {
                const unsigned r = Byte(c.r), g = Byte(c.g), b = Byte(c.b), a = Byte(c.a);
                if (format == 0) PutU32(level, a << 24 | r << 16 | g << 8 | b);
                else if (format == 1) PutU16(level, uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4));
                else PutU16(level, uint16_t((a >= 128) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
            }
            levels.push_back(std::move(level));
        }
    pack.AddTexture(0, name, levels, TEXTURE_FLAG_TWELVE_LEVELS | TEXTURE_FLAG_UNCOMPRESSED);
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise on a lattice of `cells` x `cells`, repeating across u so that
// the seam of a sphere's texture does not show.
float Noise(float u, float v, int cells, uint32_t seed) {
    auto at = [&](int x, int y) {
        x = ((x % cells) + cells) % cells;
        y = std::clamp(y, 0, cells);
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    const float x = u * cells, y = v * cells;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = Smooth(x - x0), fy = Smooth(y - y0);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

float Clouds(float u, float v, uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0, cells = 4; octave < 5; ++octave, cells *= 2, amplitude *= 0.5f) {
        sum += Noise(u, v, cells, seed + uint32_t(octave)) * amplitude;
        weight += amplitude;
    }
    return sum / weight;
}

struct NebulaLook {
    const char* texture;
    Rgba deep, bright;
    float density; // how much of the sky the clouds cover
    uint32_t seed;
};

// The region tables' background families and the default background.
const NebulaLook kLooks[] = {
    {"skyneb0.bmp", {0.10f, 0.02f, 0.22f, 1}, {0.55f, 0.35f, 0.95f, 1}, 0.7f, 11},
    {"skydust0.bmp", {0.20f, 0.08f, 0.02f, 1}, {0.95f, 0.60f, 0.25f, 1}, 0.65f, 23},
    {"skyvoid0.bmp", {0.02f, 0.03f, 0.08f, 1}, {0.20f, 0.25f, 0.45f, 1}, 0.45f, 37},
    {"skystar0.bmp", {0.05f, 0.10f, 0.25f, 1}, {0.70f, 0.85f, 1.00f, 1}, 0.6f, 41},
    {"skycloud0.bmp", {0.02f, 0.14f, 0.12f, 1}, {0.35f, 0.90f, 0.70f, 1}, 0.7f, 53},
    {"skyred0.bmp", {0.22f, 0.03f, 0.06f, 1}, {1.00f, 0.45f, 0.55f, 1}, 0.7f, 67},
};

Picture NebulaPicture(const NebulaLook& look) {
    return [look](float u, float v) {
        // Clouds thin out towards the poles, where the sphere pinches.
        const float band = 0.4f + 0.6f * std::sin(v * kPi);
        // The octaves average out: stretch the contrast back.
        const float c = std::clamp((Clouds(u, v, look.seed) - 0.5f) * 3.5f + 0.5f, 0.0f, 1.0f);
        const float lanes = std::clamp((Clouds(u, v, look.seed + 100) - 0.5f) * 4.0f + 0.5f, 0.0f, 1.0f);
        const float cover = std::clamp((c - (1 - look.density)) / look.density, 0.0f, 1.0f) * band;
        const float deep = 0.15f * lanes * band + cover * (0.8f + 1.2f * lanes);
        const float bright = std::pow(cover, 2.0f) * lanes;
        return Rgba{0.01f + look.deep.r * deep + look.bright.r * bright * 0.8f,
                    0.01f + look.deep.g * deep + look.bright.g * bright * 0.8f,
                    0.02f + look.deep.b * deep + look.bright.b * bright * 0.8f, 1};
    };
}

// Which look a background name has: its family prefix, the default otherwise.
const NebulaLook& LookOf(const std::string& background) {
    const char* families[] = {"#neb", "#dust", "#void", "#star", "#cloud"};
    for (int i = 0; i < 5; ++i)
        if (background.rfind(families[i], 0) == 0) return kLooks[i];
    return kLooks[5];
}

// An inside-out sphere of radius 0.5 (its inside faces the viewer at its
// centre), turned by `yaw` and `tilt` degrees, with the texture wrapped
// round it once from pole to pole.
MeshData NebulaSphere(float yaw, float tilt, float uShift) {
    constexpr int rings = 16, segments = 32;
    constexpr float radius = 0.5f;
    MeshData mesh;
    const float cy = std::cos(yaw * kPi / 180), sy = std::sin(yaw * kPi / 180);
    const float ct = std::cos(tilt * kPi / 180), st = std::sin(tilt * kPi / 180);
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float th = kPi * float(r) / rings, ph = 2 * kPi * float(s) / segments;
            float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            // Tilt about x, then turn about y.
            const float y1 = y * ct - z * st, z1 = y * st + z * ct;
            const float x2 = x * cy + z1 * sy, z2 = -x * sy + z1 * cy;
            mesh.vertices.push_back({x2 * radius, y1 * radius, z2 * radius, -x2, -y1, -z2,
                                     float(s) / segments + uShift, float(r) / rings});
        }
    auto index = [](int r, int s) { return uint16_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint16_t a = index(r, s), b = index(r, s + 1), c = index(r + 1, s + 1), d = index(r + 1, s);
            // Wound to face the centre.
            if (r > 0) mesh.indices.insert(mesh.indices.end(), {a, d, b});
            if (r < rings - 1) mesh.indices.insert(mesh.indices.end(), {b, d, c});
        }
    return mesh;
}

// A soft round spot: `core` of the radius solid, fading to nothing at the rim.
float Spot(float u, float v, float core) {
    const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
    if (d >= 1) return 0;
    return d <= core ? 1 : Smooth(1 - (d - core) / (1 - core));
}

// A thin ring at `at` of the radius.
float Ring(float u, float v, float at, float width) {
    const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
    const float x = std::fabs(d - at) / width;
    return x >= 1 ? 0 : Smooth(1 - x);
}

} // namespace

void WriteSpaceArt(ResourcePack& pack) {
    // The star: a white point with a soft rim; it is drawn additively (the
    // 'a' of its name), so its black corners add nothing.
    AddPictureTexture(pack, "WFX1801A.bmp", 3, [](float u, float v) {
        const float s = Spot(u, v, 0.35f);
        return Rgba{s, s, s, 1};
    });

    // The lens flare's circles, tinted glows and rings.
    struct Circle {
        const char* name;
        Rgba tint;
        int shape; // 0 soft spot, 1 ring, 2 disc with a bright rim
    };
    const Circle circles[] = {
        {"wfx0901.bmp", {1.0f, 0.95f, 0.85f, 1}, 0}, {"wfx0902.bmp", {0.6f, 0.8f, 1.0f, 1}, 2},
        {"wfx0903.bmp", {1.0f, 0.7f, 0.4f, 1}, 1},   {"wfx0904.bmp", {0.5f, 1.0f, 0.6f, 1}, 2},
        {"wfx0905.bmp", {0.8f, 0.5f, 1.0f, 1}, 0},   {"wfx0906.bmp", {1.0f, 1.0f, 1.0f, 1}, 0},
        {"wfx0907.bmp", {0.4f, 0.7f, 1.0f, 1}, 2},   {"wfx0908.bmp", {1.0f, 0.6f, 0.3f, 1}, 0},
        {"wfx0909.bmp", {0.6f, 1.0f, 0.9f, 1}, 1},   {"wfx0910.bmp", {1.0f, 0.9f, 0.5f, 1}, 2},
        {"wfx0911.bmp", {0.7f, 0.6f, 1.0f, 1}, 0},   {"wfx0912.bmp", {0.5f, 0.8f, 1.0f, 1}, 1},
        {"wfx0913.bmp", {1.0f, 0.5f, 0.5f, 1}, 2},   {"wfx0915.bmp", {1.0f, 0.9f, 0.7f, 1}, 1},
        {"wfx0916.bmp", {1.0f, 1.0f, 0.9f, 1}, 0},
    };
    for (const Circle& c : circles)
        AddAlphaPictureTexture(pack, c.name, 2, [c](float u, float v) {
            float a = 0;
            if (c.shape == 0) a = Spot(u, v, 0.1f);
            else if (c.shape == 1) a = Ring(u, v, 0.8f, 0.15f);
            else a = std::max(Spot(u, v, 0.7f) * 0.45f, Ring(u, v, 0.85f, 0.12f));
            return Rgba{c.tint.r, c.tint.g, c.tint.b, a};
        });

    // Hyperspace: red and orange streaks running from pole to pole.
    AddPictureTexture(pack, "wfx1001.bmp", 1, [](float u, float v) {
        const float streak = std::pow(Noise(u, v * 0.125f, 32, 97), 3.0f);
        const float wave = 0.5f + 0.5f * std::sin(v * 24 * kPi + Noise(u, v, 8, 5) * 6);
        const float t = std::clamp(streak * 1.6f * (0.6f + 0.4f * wave), 0.0f, 1.0f);
        return Rgba{0.25f + 0.75f * t, 0.05f + 0.55f * t * t, 0.03f + 0.3f * t * t * t, 1};
    });

    // The unit sphere the world-space art's spheres are drawn with (their
    // own material colours it; its texture is not used).
    {
        FragmentData sphere;
        sphere.texture = "ASS0101.bmp";
        BlockData block;
        block.mesh.Sphere(1.0f, 12, 24);
        sphere.blocks.push_back(std::move(block));
        pack.Add(0, MODEL_RES, "unitsphere.mod", ModelBytes({sphere}));
    }

    // The nebulae: one image per family, one model per background name.
    for (const NebulaLook& look : kLooks) AddPictureTexture(pack, look.texture, 0, NebulaPicture(look));
    std::vector<std::string> done;
    for (int region = 1; region < NUMBER_OF_SPACE_REGIONS; ++region) {
        const std::string name = SpaceRegionBackgroundName(region);
        if (std::find(done.begin(), done.end(), name) != done.end()) continue;
        done.push_back(name);
        FragmentData sky;
        sky.texture = LookOf(name).texture;
        BlockData block;
        block.materialId = 1;
        block.mesh = NebulaSphere(float((region * 53) % 360), float((region * 29) % 70) - 35.0f,
                                  float(region % 8) / 8.0f);
        sky.blocks.push_back(std::move(block));
        pack.Add(0, MODEL_RES, name + ".mod", ModelBytes({sky}));
    }
}

} // namespace sampledata
