// The look of space in the sample game: the star image, the lens flare's
// circles, the hyperspace tunnel's image, and a nebula model for every
// region background the region tables name (a cube round the viewer with
// the six cloud images of its family, turned its own way per region), so
// that every region looks different.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// Smooth value noise in space on a lattice of unit cells: the sky's clouds
// are read from it at points of the sphere round the viewer, so that they
// run on across every edge of the sky's faces and gather nowhere.
float SpaceNoise(float x, float y, float z, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int x0 = int(fx), y0 = int(fy), z0 = int(fz);
    auto at = [&](int i, int j, int k) {
        uint32_t h = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u + uint32_t(k) * 3266489917u +
                     seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    const float tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
    float plane[2];
    for (int k = 0; k < 2; ++k) {
        const float top = at(x0, y0, z0 + k) + (at(x0 + 1, y0, z0 + k) - at(x0, y0, z0 + k)) * tx;
        const float bottom = at(x0, y0 + 1, z0 + k) + (at(x0 + 1, y0 + 1, z0 + k) - at(x0, y0 + 1, z0 + k)) * tx;
        plane[k] = top + (bottom - top) * ty;
    }
    return plane[0] + (plane[1] - plane[0]) * tz;
}

// Five octaves of it on the unit sphere, the coarsest about eight cells
// round the sky.
float Clouds(const float d[3], uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1, reach = 1.25f;
    for (int octave = 0; octave < 5; ++octave, reach *= 2, amplitude *= 0.5f) {
        sum += SpaceNoise(d[0] * reach, d[1] * reach, d[2] * reach, seed + uint32_t(octave)) * amplitude;
        weight += amplitude;
    }
    return sum / weight;
}

struct NebulaLook {
    const char* name; // the family's six images are "<name><face>0.bmp"
    Rgba deep, bright;
    float density; // how much of the sky the clouds cover
    uint32_t seed;
};

// The region tables' background families and the default background.
const NebulaLook kLooks[] = {
    {"skyneb", {0.10f, 0.02f, 0.22f, 1}, {0.55f, 0.35f, 0.95f, 1}, 0.7f, 11},
    {"skydust", {0.20f, 0.08f, 0.02f, 1}, {0.95f, 0.60f, 0.25f, 1}, 0.65f, 23},
    {"skyvoid", {0.02f, 0.03f, 0.08f, 1}, {0.20f, 0.25f, 0.45f, 1}, 0.45f, 37},
    {"skystar", {0.05f, 0.10f, 0.25f, 1}, {0.70f, 0.85f, 1.00f, 1}, 0.6f, 41},
    {"skycloud", {0.02f, 0.14f, 0.12f, 1}, {0.35f, 0.90f, 0.70f, 1}, 0.7f, 53},
    {"skyred", {0.22f, 0.03f, 0.06f, 1}, {1.00f, 0.45f, 0.55f, 1}, 0.7f, 67},
};

// The sky's colour in the direction `d` (unit length, the nebula's own
// axes): clouds crossed by dark lanes, thickest in a broad band round the
// sky's equator and thinning smoothly away from it.
Rgba NebulaColour(const NebulaLook& look, const float d[3]) {
    const float band = 0.4f + 0.6f * (1 - d[1] * d[1]);
    // The octaves average out: stretch the contrast back.
    const float c = std::clamp((Clouds(d, look.seed) - 0.5f) * 3.5f + 0.5f, 0.0f, 1.0f);
    const float lanes = std::clamp((Clouds(d, look.seed + 100) - 0.5f) * 4.0f + 0.5f, 0.0f, 1.0f);
    const float cover = std::clamp((c - (1 - look.density)) / look.density, 0.0f, 1.0f) * band;
    const float deep = 0.15f * lanes * band + cover * (0.8f + 1.2f * lanes);
    const float bright = std::pow(cover, 2.0f) * lanes;
    return Rgba{0.01f + look.deep.r * deep + look.bright.r * bright * 0.8f,
                0.01f + look.deep.g * deep + look.bright.g * bright * 0.8f,
                0.02f + look.deep.b * deep + look.bright.b * bright * 0.8f, 1};
}

// The sky is a cube round the viewer, an image on each face: its axis out
// of the cube, and the axes along which the image's u and v run.
struct SkyFace {
    char letter;
    float out[3], across[3], down[3];
};
const SkyFace kSkyFaces[6] = {
    {'r', {1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {'l', {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {'u', {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {'d', {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {'f', {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {'b', {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};
// The faces' images are 128 texels across. The face itself spans the image
// short of a border of 1/32 of it, which shows the sky just beyond the
// face's edge: the filter that blends neighbouring texels, at every level
// of detail down to 16 texels across, then finds the sky on both sides of
// an edge and never the other side of the image, which the texture wraps to.
constexpr uint32_t kSkySizeClass = 1;
constexpr float kSkyBorder = 1.0f / 32;

std::string SkyTextureName(const NebulaLook& look, const SkyFace& face) {
    return std::string(look.name) + face.letter + "0.bmp";
}

// The point of the cube's face (a, b each -1 .. 1 across it) at distance one
// along its axis, and the face's texture coordinate there.
void FacePoint(const SkyFace& face, float a, float b, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = face.out[k] + a * face.across[k] + b * face.down[k];
}
float FaceTexture(float a) { return kSkyBorder + (1 - 2 * kSkyBorder) * (a + 1) / 2; }

// A face's image: the finest level from the sky at each texel's middle, the
// coarser ones the average of four texels of the level above.
void AddSkyFaceTexture(ResourcePack& pack, const NebulaLook& look, const SkyFace& face) {
    int edge = int(256u >> kSkySizeClass);
    std::vector<Rgba> texels(size_t(edge) * edge);
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            const float u = (float(x) + 0.5f) / float(edge), v = (float(y) + 0.5f) / float(edge);
            float d[3];
            FacePoint(face, ((u - kSkyBorder) / (1 - 2 * kSkyBorder)) * 2 - 1,
                      ((v - kSkyBorder) / (1 - 2 * kSkyBorder)) * 2 - 1, d);
            const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (float& c : d) c /= l;
            texels[size_t(y) * edge + x] = NebulaColour(look, d);
        }
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t l = 0; l < 4; ++l) {
        if (l > 0) {
            const int half = edge / 2;
            std::vector<Rgba> coarser(size_t(half) * half);
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x) {
                    Rgba sum{0, 0, 0, 0};
                    for (int k = 0; k < 4; ++k) {
                        const Rgba& c = texels[size_t(2 * y + (k >> 1)) * edge + size_t(2 * x + (k & 1))];
                        sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4, sum.a + c.a / 4};
                    }
                    coarser[size_t(y) * half + x] = sum;
                }
            texels = std::move(coarser);
            edge = half;
        }
        std::vector<uint8_t> level = Header(kSkySizeClass, edge);
        for (const Rgba& c : texels)
            PutU16(level, uint16_t((Byte(c.r) >> 3) << 11 | (Byte(c.g) >> 2) << 5 | Byte(c.b) >> 3));
        levels.push_back(std::move(level));
    }
    pack.AddTexture(0, SkyTextureName(look, face), levels, TEXTURE_FLAG_UNCOMPRESSED);
}

// Which look a background name has: its family prefix, the default otherwise.
const NebulaLook& LookOf(const std::string& background) {
    const char* families[] = {"#neb", "#dust", "#void", "#star", "#cloud"};
    for (int i = 0; i < 5; ++i)
        if (background.rfind(families[i], 0) == 0) return kLooks[i];
    return kLooks[5];
}

// The cube of the sky, seen from inside: a fragment per face with the face's
// image, each face a grid of quads (so that the device clips small
// triangles at the edges of the view), the corners at radius 0.5, the whole
// turned by `yaw` and `tilt` degrees.
std::vector<FragmentData> NebulaCube(const NebulaLook& look, float yaw, float tilt) {
    constexpr int cells = 8;
    const float half = 0.5f / std::sqrt(3.0f);
    const float cy = std::cos(yaw * kPi / 180), sy = std::sin(yaw * kPi / 180);
    const float ct = std::cos(tilt * kPi / 180), st = std::sin(tilt * kPi / 180);
    std::vector<FragmentData> faces;
    for (const SkyFace& face : kSkyFaces) {
        MeshData mesh;
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) {
                const float a = float(i) / cells * 2 - 1, b = float(j) / cells * 2 - 1;
                float p[3];
                FacePoint(face, a, b, p);
                // Tilt about x, then turn about y.
                const float x = p[0] * half, y = p[1] * half, z = p[2] * half;
                const float y1 = y * ct - z * st, z1 = y * st + z * ct;
                const float x2 = x * cy + z1 * sy, z2 = -x * sy + z1 * cy;
                const float l = std::sqrt(x2 * x2 + y1 * y1 + z2 * z2);
                mesh.vertices.push_back({x2, y1, z2, -x2 / l, -y1 / l, -z2 / l, FaceTexture(a), FaceTexture(b)});
            }
        auto index = [](int i, int j) { return uint16_t(j * (cells + 1) + i); };
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const uint16_t corners[4] = {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)};
                for (const std::array<int, 3>& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                    // Wound as the device keeps the side towards the centre
                    // once the nebula's mirrored world matrix has turned it.
                    const MeshVertex& p = mesh.vertices[corners[t[0]]];
                    const MeshVertex& q = mesh.vertices[corners[t[1]]];
                    const MeshVertex& r = mesh.vertices[corners[t[2]]];
                    const float ux = r.x - p.x, uy = r.y - p.y, uz = r.z - p.z;
                    const float vx = q.x - p.x, vy = q.y - p.y, vz = q.z - p.z;
                    const float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
                    const bool outward = n[0] * p.x + n[1] * p.y + n[2] * p.z > 0;
                    mesh.indices.insert(mesh.indices.end(),
                                        {corners[t[0]], corners[t[outward ? 1 : 2]], corners[t[outward ? 2 : 1]]});
                }
            }
        FragmentData fragment;
        fragment.texture = SkyTextureName(look, face);
        BlockData block;
        block.materialId = 1;
        block.mesh = std::move(mesh);
        fragment.blocks.push_back(std::move(block));
        faces.push_back(std::move(fragment));
    }
    return faces;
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
    for (const NebulaLook& look : kLooks)
        for (const SkyFace& face : kSkyFaces) AddSkyFaceTexture(pack, look, face);
    std::vector<std::string> done;
    for (int region = 1; region < NUMBER_OF_SPACE_REGIONS; ++region) {
        const std::string name = SpaceRegionBackgroundName(region);
        if (std::find(done.begin(), done.end(), name) != done.end()) continue;
        done.push_back(name);
        pack.Add(0, MODEL_RES, name + ".mod",
                 ModelBytes(NebulaCube(LookOf(name), float((region * 53) % 360), float((region * 29) % 70) - 35.0f)));
    }
}

} // namespace sampledata
