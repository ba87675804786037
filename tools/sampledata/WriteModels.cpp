#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <utility>

#include "tools/sampledata/ModelData.h"
#include "world/GeneratedContent.h"
#include "world/ObjectTypes.h"

namespace sampledata {

namespace {
const char* const kJets[25] = {"WFX04OC", "WFX04OB", "WFX04OA", "WFX05OC", "WFX05OB", "WFX05OA", "WFX07OC",
                               "WFX07OB", "WFX07OA", "WFX06OC", "WFX06OB", "WFX06OA", "WFX08OC", "WFX08OB",
                               "WFX08OA", "WFX01O",  "WFX12O",  "JPG05O",  "WFX12O",  "WFX12O",  "WFX13O",
                               "WFX13O",  "WFX02O",  "WFX30O",  "WFX19O"};

// The attachments that are effects rather than engine jets: the plasma balls,
// the sprite lights, the vortex flash and the gate's flashes. Each glows in
// its own colour, round and fading to nothing at its edges, added to what is
// behind it (an 'a' ends the texture's name): black adds nothing.
struct EffectLook {
    const char* model;
    const char* texture;
    uint32_t rgb;
};
const EffectLook kEffects[] = {
    {"WFX01O", "fxviolta.bmp", 0xC060FF}, // heavy plasma
    {"WFX02O", "fxbluea.bmp", 0x60A0FF},  // plasma
    {"WFX30O", "fxgreena.bmp", 0x60FF80}, // quelvar plasma
    {"WFX19O", "fxorngea.bmp", 0xFF9040}, // drovan plasma
    {"WFX12O", "fxwhitea.bmp", 0xE8F0FF}, // white sprite lights and the gate's flashes
    {"WFX13O", "fxreda.bmp", 0xFF3020},   // red sprite lights
    {"JPG05O", "fxflasha.bmp", 0xFFFFFF}, // the vortex flash
};
// A bolt glows in the colour of its shot's plasma balls (the plasma shots'
// types 1, 2, 3 and 5 carry them), the others white or red.
std::string BoltTexture(const std::string& code) {
    static const std::pair<const char*, const char*> looks[] = {{"blt01", "fxbluea.bmp"},  {"blt02", "fxgreena.bmp"},
                                                                {"blt03", "fxorngea.bmp"}, {"blt05", "fxviolta.bmp"},
                                                                {"blt06", "fxreda.bmp"},   {"blt07", "fxreda.bmp"}};
    for (const auto& [bolt, texture] : looks)
        if (code == bolt) return texture;
    return "fxwhitea.bmp";
}
// The energy beams' glow.
constexpr uint32_t kBeamGlow = 0x80C0FF;
// What a fire's particles show: the flames' fireball, the smoke's haze, the
// sparks' glints and the debris' glowing shards.
constexpr const char* kFireLight = "fxfirea.bmp";
constexpr const char* kSmokeLight = "fxsmokea.bmp";
constexpr const char* kSparkLight = "fxsparka.bmp";
constexpr const char* kDebrisLight = "fxdebrisa.bmp";
// A station's beacon and a gate's throat: a glow in the engines' colour.
constexpr const char* kBeaconLight = "fxbeacona.bmp";
// The hyperspace vortex's three layers of swirling light, outermost first.
constexpr const char* kVortexLights[3] = {"fxswirla.bmp", "fxswirlina.bmp", "fxswirlcorea.bmp"};

FragmentData Part(const char* texture, MeshData mesh, uint32_t material, float r, float g, float b) {
    BlockData block;
    block.materialId = material;
    block.rgba[0] = r, block.rgba[1] = g, block.rgba[2] = b;
    block.mesh = std::move(mesh);
    return {texture, {block}};
}

// Convex pieces of a hull: each triangle is turned so that its face looks
// away from the piece's centre, as the device and the collision models
// expect of every face.
class Piece {
public:
    void Tri(const float a[3], const float b[3], const float c[3]) {
        tris.push_back({{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}}});
    }
    void Quad(const float a[3], const float b[3], const float c[3], const float d[3]) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    void AddTo(MeshData& mesh) const {
        float centre[3] = {0, 0, 0};
        for (const auto& t : tris)
            for (const auto& p : t)
                for (int k = 0; k < 3; ++k) centre[k] += p[k] / float(tris.size() * 3);
        for (const auto& t : tris) {
            const float ux = t[1][0] - t[0][0], uy = t[1][1] - t[0][1], uz = t[1][2] - t[0][2];
            const float vx = t[2][0] - t[0][0], vy = t[2][1] - t[0][1], vz = t[2][2] - t[0][2];
            const float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
            float out = 0;
            for (int k = 0; k < 3; ++k) out += n[k] * ((t[0][k] + t[1][k] + t[2][k]) / 3 - centre[k]);
            if (out >= 0)
                mesh.Triangle(t[0].data(), t[1].data(), t[2].data());
            else
                mesh.Triangle(t[0].data(), t[2].data(), t[1].data());
        }
    }

private:
    std::vector<std::array<std::array<float, 3>, 3>> tris;
};

// A body lofted along z through sections of N sides (eight at full
// detail): (z, centre y, half width, half height) each; both ends closed.
struct Section {
    float z, y, hw, hh;
};
void Loft(MeshData& mesh, const std::vector<Section>& sections, float cx = 0, int N = 8) {
    // Fewer sides reach further out, so that the flats of the coarser body
    // lie where the octagon's do and its outline keeps its width.
    const float reach = N == 8 ? 1.0f : std::cos(0.392699f) / std::cos(3.141593f / float(N));
    auto ring = [&](const Section& s, int k, float out[3]) {
        const float a = N == 8 ? 0.785398f * float(k) + 0.392699f : 6.283185f / float(N) * (float(k) + 0.5f);
        out[0] = cx + reach * s.hw * std::cos(a);
        out[1] = s.y + reach * s.hh * std::sin(a);
        out[2] = s.z;
    };
    Piece piece;
    for (size_t i = 0; i + 1 < sections.size(); ++i)
        for (int k = 0; k < N; ++k) {
            float a[3], b[3], c[3], d[3];
            ring(sections[i], k, a), ring(sections[i], k + 1, b), ring(sections[i + 1], k + 1, c),
                ring(sections[i + 1], k, d);
            piece.Quad(a, b, c, d);
        }
    for (const Section* s : {&sections.front(), &sections.back()}) {
        const float centre[3] = {cx, s->y, s->z};
        for (int k = 0; k < N; ++k) {
            float a[3], b[3];
            ring(*s, k, a), ring(*s, k + 1, b);
            piece.Tri(centre, a, b);
        }
    }
    piece.AddTo(mesh);
}

// A flat convex plate: the outline (u, v) pairs on two axes, `thickness`
// across the third. Axis 1 is y (a wing lies in x-z), axis 0 is x (a fin in y-z).
void Plate(MeshData& mesh, const std::vector<std::array<float, 2>>& outline, int across, float at, float thickness) {
    auto point = [&](const std::array<float, 2>& p, float side, float out[3]) {
        if (across == 1)
            out[0] = p[0], out[1] = at + side, out[2] = p[1];
        else
            out[0] = at + side, out[1] = p[0], out[2] = p[1];
    };
    Piece piece;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        float a[3], b[3], c[3], d[3];
        point(outline[i], -thickness / 2, a), point(outline[(i + 1) % n], -thickness / 2, b);
        point(outline[(i + 1) % n], thickness / 2, c), point(outline[i], thickness / 2, d);
        piece.Quad(a, b, c, d);
    }
    for (float side : {-thickness / 2, thickness / 2})
        for (size_t i = 1; i + 1 < n; ++i) {
            float a[3], b[3], c[3];
            point(outline[0], side, a), point(outline[i], side, b), point(outline[i + 1], side, c);
            piece.Tri(a, b, c);
        }
    piece.AddTo(mesh);
}

// A cylinder of `segments` sides round an axis (0 x, 1 y, 2 z) through
// (cx, cy, cz), from -half to +half along it.
void Cylinder(MeshData& mesh, int axis, float cx, float cy, float cz, float radius, float half, int segments = 10) {
    auto point = [&](int k, float along, float out[3]) {
        const float a = 6.283185f * float(k) / float(segments);
        const float p = radius * std::cos(a), q = radius * std::sin(a);
        const float local[3] = {axis == 0 ? along : p, axis == 1 ? along : (axis == 0 ? p : q), axis == 2 ? along : q};
        out[0] = cx + local[0], out[1] = cy + local[1], out[2] = cz + local[2];
    };
    Piece piece;
    for (int k = 0; k < segments; ++k) {
        float a[3], b[3], c[3], d[3];
        point(k, -half, a), point(k + 1, -half, b), point(k + 1, half, c), point(k, half, d);
        piece.Quad(a, b, c, d);
        const float lo[3] = {axis == 0 ? cx - half : cx, axis == 1 ? cy - half : cy, axis == 2 ? cz - half : cz};
        const float hi[3] = {axis == 0 ? cx + half : cx, axis == 1 ? cy + half : cy, axis == 2 ? cz + half : cz};
        piece.Tri(lo, b, a);
        piece.Tri(hi, d, c);
    }
    piece.AddTo(mesh);
}

// A ring round the `axis` through the origin: `segments` straight tubes of
// square section `tube` wide, centred on a circle of `radius`.
void Ring(MeshData& mesh, int axis, float radius, float tube, int segments) {
    for (int k = 0; k < segments; ++k) {
        const float a0 = 6.283185f * float(k) / float(segments), a1 = 6.283185f * float(k + 1) / float(segments);
        auto at = [&](float a, float r, float side, float out[3]) {
            const float p = r * std::cos(a), q = r * std::sin(a);
            if (axis == 2) out[0] = p, out[1] = q, out[2] = side;
            else out[0] = p, out[1] = side, out[2] = q;
        };
        Piece piece;
        float c[8][3];
        for (int i = 0; i < 8; ++i)
            at((i & 1) ? a1 : a0, radius + ((i & 2) ? tube : -tube) / 2, ((i & 4) ? tube : -tube) / 2, c[i]);
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces) piece.Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
        piece.AddTo(mesh);
    }
}

// Texture coordinates projected along each face's main axis, `tile`
// repeats per model unit, so that panels keep their size on every face.
void ProjectTexture(MeshData& mesh, float tile) {
    for (MeshVertex& v : mesh.vertices) {
        const float ax = std::fabs(v.nx), ay = std::fabs(v.ny), az = std::fabs(v.nz);
        if (ax >= ay && ax >= az)
            v.u = v.z * tile, v.v = -v.y * tile;
        else if (ay >= az)
            v.u = v.x * tile, v.v = v.z * tile;
        else
            v.u = v.x * tile, v.v = -v.y * tile;
    }
}

// Texture coordinates that spread the whole texture once over each face of
// a box (the mesh's bounds), along the face's main axis.
void SpreadOverFaces(MeshData& mesh) {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : mesh.vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    auto at = [&](float p, int k) { return hi[k] > lo[k] ? (p - lo[k]) / (hi[k] - lo[k]) : 0.5f; };
    for (MeshVertex& v : mesh.vertices) {
        const float ax = std::fabs(v.nx), ay = std::fabs(v.ny), az = std::fabs(v.nz);
        if (ax >= ay && ax >= az)
            v.u = at(v.z, 2), v.v = 1 - at(v.y, 1);
        else if (ay >= az)
            v.u = at(v.x, 0), v.v = at(v.z, 2);
        else
            v.u = at(v.x, 0), v.v = 1 - at(v.y, 1);
    }
}

// A sphere with smooth shading: normals from the centre, texture wrapped
// once round it.
void SmoothSphere(MeshData& mesh, float radius, int rings, int segments) {
    const size_t first = mesh.vertices.size();
    mesh.Sphere(radius, rings, segments);
    for (size_t i = first; i < mesh.vertices.size(); ++i) {
        MeshVertex& v = mesh.vertices[i];
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v.nx = v.x / l, v.ny = v.y / l, v.nz = v.z / l;
        v.u = 0.5f + std::atan2(v.z, v.x) / 6.283185f;
        v.v = std::acos(std::clamp(v.y / l, -1.0f, 1.0f)) / 3.141593f;
    }
}

// Things that fly and stand are drawn as large as their definitions make
// them: the shape is scaled so that its largest coordinate is one half, as
// its collision model is.
void FitToUnit(std::vector<FragmentData>& parts) {
    float largest = 0;
    for (const FragmentData& f : parts)
        for (const BlockData& b : f.blocks)
            for (const MeshVertex& v : b.mesh.vertices)
                largest = std::max({largest, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (largest <= 0) return;
    const float k = 0.5f / largest;
    for (FragmentData& f : parts)
        for (BlockData& b : f.blocks)
            for (MeshVertex& v : b.mesh.vertices) v.x *= k, v.y *= k, v.z *= k;
}

// A funnel of light opening towards +z: a surface of revolution of radius
// `radius` whose rim lies at `rimZ` and whose middle sinks `depth` behind it,
// steepest at the middle; kept from both sides. Its texture lies across it
// as seen along z (the whole texture once over its rim's square), turned by
// `turn` radians, so that from the mouth it shows the texture's picture and
// from aside a curved bowl, never a flat edge.
MeshData Funnel(float radius, float rimZ, float depth, float turn, int rings, int segments) {
    MeshData mesh;
    const float c = std::cos(turn), s = std::sin(turn);
    auto vertex = [&](float x, float y) {
        const float t = 1 - std::sqrt(x * x + y * y) / radius;
        const float u = (x * c - y * s) / radius, v = (x * s + y * c) / radius;
        mesh.vertices.push_back({x, y, rimZ - depth * t * t, 0, 0, 1, 0.5f + 0.5f * u, 0.5f - 0.5f * v});
    };
    vertex(0, 0);
    for (int ring = 1; ring <= rings; ++ring)
        for (int k = 0; k < segments; ++k) {
            const float a = 6.283185f * float(k) / float(segments), r = radius * float(ring) / float(rings);
            vertex(r * std::cos(a), r * std::sin(a));
        }
    auto at = [&](int ring, int k) {
        return ring == 0 ? uint16_t(0) : uint16_t(1 + (ring - 1) * segments + (k % segments));
    };
    auto both = [&](uint16_t a, uint16_t b, uint16_t c) {
        mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, b});
    };
    for (int k = 0; k < segments; ++k) both(at(0, 0), at(1, k), at(1, k + 1));
    for (int ring = 1; ring < rings; ++ring)
        for (int k = 0; k < segments; ++k) {
            both(at(ring, k), at(ring + 1, k), at(ring + 1, k + 1));
            both(at(ring, k), at(ring + 1, k + 1), at(ring, k + 1));
        }
    return mesh;
}

// The hyperspace vortex: three funnels of swirling light one inside the
// other, each glowing by itself and added to what is behind it; their
// pictures fade to nothing before their rims. The mouth faces +z, where the
// vortex takes ships in.
std::vector<FragmentData> VortexSwirl(int level) {
    const int segments = std::max(12, 48 >> level), rings = std::max(4, 8 >> level);
    const MeshData layers[3] = {Funnel(0.5f, 0.0f, 0.12f, 0.0f, rings, segments),
                                Funnel(0.3f, -0.02f, 0.08f, 1.1f, rings, segments),
                                Funnel(0.14f, -0.1f, 0.02f, 2.3f, rings, segments)};
    std::vector<FragmentData> fragments;
    for (int k = 0; k < 3; ++k) {
        fragments.push_back(Part(kVortexLights[k], layers[k], 3, 1, 1, 1));
        std::fill(std::begin(fragments.back().blocks[0].emissive), std::end(fragments.back().blocks[0].emissive),
                  1.0f);
    }
    return fragments;
}

// A hyperspace beacon is a light marking a way: three boxes of its light one
// inside the other, as big as the beacon (one unit each way from its
// middle), each face showing a whole round glow, so that from any side it
// reads as a light brightest at its heart.
std::vector<FragmentData> BeaconLight() {
    std::vector<FragmentData> layers;
    for (float half : {1.0f, 0.6f, 0.3f}) {
        MeshData box;
        box.Box(0, 0, 0, half, half, half);
        SpreadOverFaces(box);
        layers.push_back(Part(kBeaconLight, box, 3, 1, 1, 1));
        std::fill(std::begin(layers.back().blocks[0].emissive), std::end(layers.back().blocks[0].emissive), 1.0f);
    }
    return layers;
}

// What has no look of its own (a ship's explosion, which is seen as the fires
// it spreads; a dummy component; a point): the three fragments every model
// has, with nothing in them.
std::vector<FragmentData> Unseen() {
    return {{"hullgrey.bmp", {}}, {"hullred.bmp", {}}, {"enginea.bmp", {}}};
}

} // namespace

// The solid kinds, in model units where the largest coordinate is one half:
// what the definitions' sizes scale, what the collision models hold, and
// where the engine flames and the blinking lights are placed.
std::vector<FragmentData> SampleShape(const std::string& kind, int coarseness) {
    // A coarser shape keeps the outline and halves the sides of every round
    // piece, down to a few; its small details stay, being boxes.
    const int level = std::clamp(coarseness, 0, SAMPLE_DETAILS - 1);
    const auto sides = [level](int full, int fewest) { return std::max(fewest, full >> level); };
    const int loft = level == 0 ? 8 : (level == 1 ? 6 : 4);
    if (kind == "bolt") return BoltGlow("fxwhitea.bmp");
    if (kind == "vortex") return VortexSwirl(level);
    if (kind == "beacon") return BeaconLight();
    if (kind == "unseen") return Unseen();
    MeshData hull, detail, glow, glass;
    float tile = 4;
    const char* hullTexture = "hullgrey.bmp";
    if (kind == "fighter") {
        // Fuselage tapering to the nose, a canopy over the cockpit, swept
        // wings, a tail fin and two engine nozzles that glow at the back.
        Loft(hull, {{0.50f, 0, 0.004f, 0.004f}, {0.30f, 0, 0.055f, 0.045f}, {0.05f, 0, 0.085f, 0.065f},
                    {-0.30f, 0, 0.095f, 0.065f}, {-0.42f, 0, 0.08f, 0.055f}}, 0, loft);
        Cylinder(hull, 2, 0.045f, 0, -0.455f, 0.038f, 0.04f, sides(8, 4));
        Cylinder(hull, 2, -0.045f, 0, -0.455f, 0.038f, 0.04f, sides(8, 4));
        Loft(glass, {{0.24f, 0.045f, 0.004f, 0.004f}, {0.14f, 0.065f, 0.035f, 0.035f},
                     {0.0f, 0.075f, 0.042f, 0.042f}, {-0.12f, 0.058f, 0.028f, 0.02f}}, 0, loft);
        Plate(detail, {{0.08f, 0.06f}, {0.42f, -0.20f}, {0.42f, -0.30f}, {0.08f, -0.32f}}, 1, -0.01f, 0.014f);
        Plate(detail, {{-0.08f, 0.06f}, {-0.08f, -0.32f}, {-0.42f, -0.30f}, {-0.42f, -0.20f}}, 1, -0.01f, 0.014f);
        Plate(detail, {{0.06f, -0.20f}, {0.20f, -0.40f}, {0.20f, -0.44f}, {0.05f, -0.42f}}, 0, 0, 0.012f);
        Cylinder(glow, 2, 0.045f, 0, -0.497f, 0.03f, 0.003f, sides(8, 4));
        Cylinder(glow, 2, -0.045f, 0, -0.497f, 0.03f, 0.003f, sides(8, 4));
        tile = 6;
    } else if (kind == "capital") {
        // A long hull, a bridge tower aft, a row of turrets on the spine, a
        // hangar keel and three engine blocks with glowing nozzles.
        hullTexture = "hullwin.bmp";
        Loft(hull, {{0.50f, -0.01f, 0.012f, 0.02f}, {0.40f, 0, 0.055f, 0.045f}, {0.15f, 0, 0.09f, 0.06f},
                    {-0.30f, 0, 0.095f, 0.07f}, {-0.42f, 0, 0.085f, 0.062f}}, 0, loft);
        hull.Box(-0.055f, 0, -0.45f, 0.025f, 0.03f, 0.04f);
        hull.Box(0, 0, -0.45f, 0.025f, 0.03f, 0.04f);
        hull.Box(0.055f, 0, -0.45f, 0.025f, 0.03f, 0.04f);
        detail.Box(0, 0.10f, -0.28f, 0.035f, 0.04f, 0.05f);   // bridge tower
        detail.Box(0, 0.15f, -0.30f, 0.055f, 0.014f, 0.03f);  // and its deck
        for (float z : {0.26f, 0.12f, -0.04f}) {
            detail.Box(0, 0.075f, z, 0.022f, 0.012f, 0.022f); // a turret
            detail.Box(-0.008f, 0.08f, z + 0.04f, 0.004f, 0.004f, 0.03f);
            detail.Box(0.008f, 0.08f, z + 0.04f, 0.004f, 0.004f, 0.03f);
        }
        detail.Box(0, -0.075f, 0.10f, 0.05f, 0.02f, 0.16f); // hangar keel
        for (float x : {-0.055f, 0.0f, 0.055f}) glow.Box(x, 0, -0.4945f, 0.018f, 0.022f, 0.0045f);
        tile = 10;
    } else if (kind == "station") {
        // A hub with docking bays, a ring on four spokes, beacons on top.
        hullTexture = "hullwin.bmp";
        Cylinder(hull, 1, 0, 0, 0, 0.10f, 0.18f, sides(12, 4));
        Loft(hull, {{0.02f, 0.2f, 0.002f, 0.002f}, {0.02f, 0.19f, 0.06f, 0.01f}}, 0, loft);
        Ring(hull, 1, 0.45f, 0.1f, sides(20, 8));
        for (float side : {-1.0f, 1.0f}) { // the spokes
            detail.Box(side * 0.25f, 0, 0, 0.15f, 0.012f, 0.012f);
            detail.Box(0, 0, side * 0.25f, 0.012f, 0.012f, 0.15f);
        }
        for (int i = 0; i < 4; ++i) { // docking bays in the hub's sides
            const float a = 1.570796f * float(i);
            detail.Box(0.1f * std::cos(a), -0.06f, 0.1f * std::sin(a), 0.03f, 0.03f, 0.03f);
        }
        glow.Box(0, 0.205f, 0, 0.01f, 0.005f, 0.01f);
        tile = 12;
    } else if (kind == "ring") {
        hullTexture = "hullwin.bmp";
        Ring(hull, 1, 0.45f, 0.1f, sides(20, 8));
        for (int i = 0; i < 3; ++i) {
            const float a = 2.094395f * float(i);
            detail.Box(0.44f * std::cos(a), 0, 0.44f * std::sin(a), 0.04f, 0.06f, 0.04f);
        }
        glow.Box(0, 0.06f, 0.44f, 0.01f, 0.01f, 0.01f);
        tile = 12;
    } else if (kind == "cylinder") {
        hullTexture = "hullwin.bmp";
        Cylinder(hull, 2, 0, 0, 0, 0.16f, 0.42f, sides(12, 4));
        detail.Box(0, 0, 0.45f, 0.1f, 0.1f, 0.03f);
        detail.Box(0, 0, -0.45f, 0.1f, 0.1f, 0.03f);
        glow.Box(0, 0, 0.485f, 0.05f, 0.05f, 0.005f);
        tile = 10;
    } else if (kind == "gate") {
        // A ring facing along z on four pylons, a glowing throat.
        Ring(hull, 2, 0.45f, 0.1f, sides(24, 8));
        for (int i = 0; i < 4; ++i) {
            const float a = 1.570796f * float(i) + 0.785398f;
            detail.Box(0.45f * std::cos(a), 0.45f * std::sin(a), 0, 0.04f, 0.04f, 0.08f);
        }
        glow.Box(0, 0, 0, 0.01f, 0.01f, 0.01f);
        tile = 10;
    } else if (kind == "planet") {
        // A globe, and a thin band of cloud round its equator in the
        // sub-type's colour.
        hullTexture = "planet.bmp";
        SmoothSphere(hull, 0.5f, sides(12, 4), sides(20, 6));
        Cylinder(detail, 1, 0, 0, 0, 0.502f, 0.012f, sides(20, 4));
        glow.Box(0, 0, 0, 0.01f, 0.01f, 0.01f);
    } else if (kind == "transport") {
        // A cockpit forward, a spine of cargo pods, an engine block aft.
        Loft(hull, {{0.50f, 0.02f, 0.01f, 0.01f}, {0.42f, 0.02f, 0.06f, 0.05f}, {0.30f, 0.02f, 0.07f, 0.06f}}, 0, loft);
        hull.Box(0, 0, -0.05f, 0.05f, 0.05f, 0.36f);
        hull.Box(0, 0, -0.44f, 0.09f, 0.07f, 0.05f);
        for (float z : {0.18f, 0.02f, -0.14f, -0.30f}) {
            detail.Box(-0.09f, 0, z, 0.04f, 0.06f, 0.07f);
            detail.Box(0.09f, 0, z, 0.04f, 0.06f, 0.07f);
        }
        glow.Box(-0.04f, 0, -0.495f, 0.03f, 0.03f, 0.005f);
        glow.Box(0.04f, 0, -0.495f, 0.03f, 0.03f, 0.005f);
        tile = 8;
    } else if (kind == "missile") {
        hull.Wedge(3, 0.2f, 0.2f);
        detail.Box(0, 0, -1.2f, 0.5f, 0.05f, 0.3f); // fins
        glow.Box(0, 0, -1.6f, 0.15f, 0.15f, 0.1f);
    } else if (kind == "turret") {
        hull.Box(0, 0, 0, 1.2f, 0.6f, 1.2f);
        detail.Box(-0.4f, 0.3f, 1.8f, 0.15f, 0.15f, 1.4f); // two barrels
        detail.Box(0.4f, 0.3f, 1.8f, 0.15f, 0.15f, 1.4f);
        glow.Box(0, 0.7f, 0, 0.3f, 0.1f, 0.3f);
    } else if (kind == "door") {
        hull.Box(-1.5f, 0, 0, 1.4f, 3, 0.3f); // two leaves
        hull.Box(1.5f, 0, 0, 1.4f, 3, 0.3f);
        detail.Box(0, 3.2f, 0, 3, 0.2f, 0.4f);
        glow.Box(0, 0, 0.35f, 0.1f, 2.8f, 0.05f);
    } else if (kind == "pod") {
        hull.Sphere(0.8f, sides(4, 3), sides(6, 4));
        detail.Box(0, -0.6f, 0, 0.5f, 0.1f, 0.5f);
        glow.Box(0, 0, -0.9f, 0.2f, 0.2f, 0.1f);
    } else if (kind == "container") {
        hull.Box(0, 0, 0, 1, 1, 1.6f);
        detail.Box(0, 1.05f, 0, 0.8f, 0.05f, 1.4f);
        glow.Box(0, 0, 1.65f, 0.2f, 0.2f, 0.05f);
    } else if (kind == "flame") {
        // A fire's particle: one card facing the viewer (the fires' layers
        // turn their particles to the viewer), showing its layer's light
        // (the skin's texture) added to what is behind it. It is cut in
        // three strips, a fragment each as every sample shape has; crossed
        // cards would show edge on as bright lines across a near fire.
        std::vector<FragmentData> strips;
        for (int k = 0; k < 3; ++k) {
            MeshData card;
            card.Card(2, 0.5f, float(k) / 3, float(k + 1) / 3);
            strips.push_back(Part(kFireLight, card, 3, 1, 1, 1));
            std::fill(std::begin(strips.back().blocks[0].emissive), std::end(strips.back().blocks[0].emissive),
                      1.0f);
        }
        return strips;
    } else if (kind == "debris") { // a fire's debris: the chunk's shape, seen by its own light like every particle
        std::vector<FragmentData> pieces = SampleShape("chunk", level);
        for (FragmentData& f : pieces) std::fill(std::begin(f.blocks[0].emissive), std::end(f.blocks[0].emissive), 1.0f);
        return pieces;
    } else if (kind == "beam") {
        // The beam behaviour stretches the model along the beam (z, from the
        // emitter to its scale) and turns its flat side (x, z) to the viewer:
        // a wide glow and a bright core, both glowing, and the emitter's nozzle.
        glow.Box(0, 0, 0.25f, 1.0f, 0.01f, 0.25f);
        detail.Box(0, 0, 0, 0.2f, 0.2f, 0.002f);
        hull.Box(0, 0, 0.25f, 0.3f, 0.012f, 0.25f);
        std::vector<FragmentData> beam = {Part("fxbeama.bmp", glow, 3, 1, 1, 1), Part("hullgrey.bmp", detail, 1, 1, 1, 1),
                                          Part("fxwhitea.bmp", hull, 3, 1, 1, 1)};
        for (size_t i : {size_t(0), size_t(2)})
            std::fill(std::begin(beam[i].blocks[0].emissive), std::end(beam[i].blocks[0].emissive), 1.0f);
        return beam;
    } else { // chunk
        hull.Wedge(2, 0.8f, 0.5f);
        detail.Box(0.3f, 0.2f, 0, 0.4f, 0.3f, 0.5f);
        glow.Box(0, 0, -1.1f, 0.1f, 0.1f, 0.1f);
    }
    const bool solid = kind != "chunk";
    // The textures carry the colours: plating, and the side's paint.
    const float tint = solid ? 1.0f : 0.8f;
    std::vector<FragmentData> parts = {Part(hullTexture, hull, 1, tint, tint, solid ? 1.0f : 0.85f),
                                       Part("hullred.bmp", detail, 2, 1, solid ? 1.0f : 0.6f, solid ? 1.0f : 0.5f),
                                       Part("enginea.bmp", glow, 3, 1, 1, 1)};
    if (!glass.vertices.empty()) { // the canopy: the hull's panels under dark blue glass
        BlockData canopy;
        canopy.materialId = 4;
        canopy.rgba[0] = 0.25f, canopy.rgba[1] = 0.35f, canopy.rgba[2] = 0.6f;
        canopy.mesh = std::move(glass);
        parts[0].blocks.push_back(std::move(canopy));
    }
    // A station's beacon on top of its hub and the glow in a gate's throat
    // are lights: each face of their box shows a whole round glow, so that
    // from far off they read as a light, not as a block of colour.
    const bool beacon = kind == "station" || kind == "gate";
    if (beacon) parts[2].texture = kBeaconLight;
    if (solid) {
        FitToUnit(parts);
        for (size_t f = 0; f < parts.size(); ++f)
            for (BlockData& b : parts[f].blocks)
                if (beacon && f == 2)
                    SpreadOverFaces(b.mesh);
                else if (!(kind == "planet" && f == 0))
                    ProjectTexture(b.mesh, tile);
        // Nozzles and beacons glow by themselves.
        std::fill(std::begin(parts[2].blocks[0].emissive), std::end(parts[2].blocks[0].emissive), 1.0f);
    }
    return parts;
}

std::vector<FragmentData> BoltGlow(const std::string& texture) {
    // The effects' crossed cards, one a fragment (every sample shape has
    // three); the bolt is turned as it flies, so that from behind, where its
    // gunner sees it, the first shows whole and the others not at all.
    std::vector<FragmentData> fragments;
    for (int axis : {2, 0, 1}) {
        MeshData card;
        card.Card(axis, 0.5f);
        fragments.push_back(Part(texture.c_str(), card, 3, 1, 1, 1));
        std::fill(std::begin(fragments.back().blocks[0].emissive), std::end(fragments.back().blocks[0].emissive),
                  1.0f);
    }
    return fragments;
}

FragmentData EffectGlow(const std::string& texture) {
    // Three crossed cards, so that it shows whichever way it is turned; a
    // camera-facing one shows the first whole and the others not at all.
    MeshData glow;
    glow.Card(2, 0.5f);
    glow.Card(0, 0.5f);
    glow.Card(1, 0.5f);
    FragmentData part = Part(texture.c_str(), glow, 3, 1, 1, 1);
    std::fill(std::begin(part.blocks[0].emissive), std::end(part.blocks[0].emissive), 1.0f);
    return part;
}

const char* SampleKindOfCode(const std::string& code) {
    // The code's letters say what the thing is.
    static const std::pair<const char*, const char*> kinds[] = {
        {"ftr", "fighter"},   {"vft", "fighter"},     {"pce", "pod"},        {"cap", "capital"},
        {"trn", "transport"}, {"mer", "station"},     {"mcyl", "cylinder"},  {"orb", "station"},
        {"rng", "ring"},   {"cmp", "station"},     {"utl", "station"},    {"def", "station"},
        {"jpg", "gate"},      {"pln", "planet"},      {"chunk", "debris"},    {"cont", "container"},
        {"msl", "missile"},   {"blt", "bolt"},        {"bem", "beam"},    {"tur", "turret"},
        {"gun", "turret"},    {"rack", "turret"},     {"door", "door"},      {"ddoor", "door"},
        {"bay", "door"},      {"fire", "flame"},      {"vtx", "vortex"},     {"hsb", "beacon"},
        {"exp", "unseen"},    {"dummy", "unseen"},    {"point", "unseen"}};
    std::string letters;
    for (char c : code)
        if (std::isalpha(static_cast<unsigned char>(c))) letters += char(std::tolower(static_cast<unsigned char>(c)));
        else break;
    for (const auto& [prefix, kind] : kinds)
        if (letters == prefix) return kind;
    // A code of no known kind has nothing drawn rather than a made-up shape.
    return "unseen";
}

std::vector<FragmentData> SampleShapeOfCode(const std::string& code) { return SampleShape(SampleKindOfCode(code)); }

std::vector<SampleModel> SampleModels() {
    std::vector<SampleModel> models;
    std::set<std::string> seen;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type)
        if (const PhysicalContent* content = PhysicalTypeContent(type))
            if (seen.insert(content->modelCode).second)
                models.push_back({content->modelCode, SampleKindOfCode(content->modelCode), content->numSubTypes});
    return models;
}

namespace {
// A look per sub-type: the second fragment's texture changes colour. Each
// model starts from a colour of its own code, so that the sides' ships
// differ at a glance.
std::vector<std::vector<std::string>> SubTypeSkins(const std::string& code, const std::vector<FragmentData>& shape,
                                                   int subTypes) {
    // A bolt's three cards all glow in its own colour; a vortex and a
    // beacon show their own layers, and what is not seen has no paint.
    const std::string kind = SampleKindOfCode(code);
    if (kind == "bolt")
        return {std::vector<std::string>(shape.size(), BoltTexture(code))};
    if (kind == "vortex" || kind == "beacon" || kind == "unseen") {
        std::vector<std::string> layers;
        for (const FragmentData& f : shape) layers.push_back(f.texture);
        return std::vector<std::vector<std::string>>(size_t(subTypes), layers);
    }
    static const char* const paints[] = {"hullred.bmp", "hullblue.bmp", "hullgreen.bmp", "hullgold.bmp"};
    unsigned first = 0;
    for (char c : code) first = first * 31u + static_cast<unsigned char>(c);
    std::vector<std::vector<std::string>> skins;
    for (int k = 0; k < subTypes; ++k) {
        std::vector<std::string> look;
        for (const FragmentData& f : shape) look.push_back(f.texture);
        look[1] = paints[(first + unsigned(k)) % 4];
        skins.push_back(look);
    }
    return skins;
}

// The vortex's pictures (defined with the other lights below).
void AddVortexLights(ResourcePack& pack);

uint32_t Shade(uint32_t rgb, float k) {
    auto channel = [&](int shift) {
        return uint32_t(std::clamp(float((rgb >> shift) & 0xFF) * k, 0.0f, 255.0f)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// A small hash of a texel position: the same on every run.
uint32_t Noise(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Hull plating: panels of slightly different shades between dark seams,
// hatches, and (with `windows`) rows of lit windows.
uint32_t Plating(uint32_t base, bool windows, uint32_t x, uint32_t y) {
    const uint32_t px = x / 32, py = y / 16;
    if (x % 32 == 0 || y % 16 == 0) return Shade(base, 0.55f);
    float k = 0.88f + float(Noise(px, py) % 24) / 100.0f;
    if ((Noise(px + 7, py) % 5) == 0 && x % 32 > 6 && x % 32 < 14 && y % 16 > 4 && y % 16 < 10) k *= 0.7f;
    if (windows && py % 2 == 1 && y % 16 >= 6 && y % 16 <= 8 && x % 4 < 2 && Noise(x / 4, py) % 4 != 0)
        return 0xFFE8A8;
    return Shade(base, k);
}

// A side's paint: plating in its colour with a light stripe across it.
uint32_t Paint(uint32_t base, uint32_t x, uint32_t y) {
    if (y % 64 >= 40 && y % 64 < 46) return 0xE8E8E0;
    return Plating(base, false, x, y);
}

// A world of seas, land and cloud in bands, lighter at the poles.
uint32_t Globe(uint32_t x, uint32_t y) {
    const uint32_t n = (Noise(x / 8, y / 8) + Noise(x / 4, y / 4) / 2) % 100;
    const bool pole = y < 12 || y > 115;
    if (pole) return 0xE8F0F8;
    if (n < 45) return Shade(0x2858A0, 0.8f + float(n % 10) / 40.0f);
    if (n < 80) return Shade(0x5A8040, 0.8f + float(n % 10) / 40.0f);
    if (n < 92) return 0xA08860;
    return 0xF0F0F0;
}
} // namespace

void WriteModels(ResourcePack& pack) {
    AddSolidTexture(pack, 0, "ASS0101.bmp", 2, 0x909090, true);
    AddPatternTexture(pack, 0, "hullgrey.bmp", 1, [](uint32_t x, uint32_t y) { return Plating(0xB8C0C8, false, x, y); });
    AddPatternTexture(pack, 0, "hullwin.bmp", 1, [](uint32_t x, uint32_t y) { return Plating(0xA8B0B8, true, x, y); });
    AddPatternTexture(pack, 0, "hullred.bmp", 1, [](uint32_t x, uint32_t y) { return Paint(0xB03020, x, y); });
    AddSolidTexture(pack, 0, "enginea.bmp", 3, 0x60A0FF, true);
    AddPatternTexture(pack, 0, "hullblue.bmp", 1, [](uint32_t x, uint32_t y) { return Paint(0x2850B0, x, y); });
    AddPatternTexture(pack, 0, "hullgreen.bmp", 1, [](uint32_t x, uint32_t y) { return Paint(0x308838, x, y); });
    AddPatternTexture(pack, 0, "hullgold.bmp", 1, [](uint32_t x, uint32_t y) { return Paint(0xC8A030, x, y); });
    AddPatternTexture(pack, 0, "planet.bmp", 1, Globe);
    for (const SampleModel& m : SampleModels()) {
        std::vector<std::vector<FragmentData>> shapes;
        for (int detail = 0; detail < SAMPLE_DETAILS; ++detail) shapes.push_back(SampleShape(m.kind, detail));
        AddDetailedModel(pack, 0, m.code, shapes, SubTypeSkins(m.code, shapes[0], m.subTypes),
                         {std::begin(SAMPLE_DETAIL_OF_LEVEL), std::end(SAMPLE_DETAIL_OF_LEVEL)});
    }
    std::set<std::string> written;
    AddSolidTexture(pack, 0, "fxbeama.bmp", 3, kBeamGlow, true);
    AddGlowTexture(pack, 0, kBeaconLight, 2, 0x60A0FF);
    AddVortexLights(pack);
    for (const EffectLook& effect : kEffects) {
        AddGlowTexture(pack, 0, effect.texture, 2, effect.rgb);
        AddSimpleModel(pack, 0, effect.model, {EffectGlow(effect.texture)});
        written.insert(effect.model);
    }
    for (const char* jet : kJets) {
        if (!written.insert(jet).second) continue;
        // An engine's flame glows by itself, added to what is behind it.
        MeshData flame;
        flame.Wedge(2, 0.3f, 0.3f);
        FragmentData part = Part("enginea.bmp", flame, 3, 1, 1, 1);
        std::fill(std::begin(part.blocks[0].emissive), std::end(part.blocks[0].emissive), 1.0f);
        AddSimpleModel(pack, 0, jet, {part});
    }
    WriteParticleSkins(pack);
}

namespace {
float Smooth(float from, float to, float x) {
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// How far a ragged edge reaches out at angle `a` (radians), -1 .. 1, a few
// waves round the circle; `seed` makes each picture's edge its own.
float Ragged(float a, float seed) {
    return 0.5f * std::sin(5 * a + seed) + 0.3f * std::sin(8 * a + 2.3f * seed + 1) +
           0.2f * std::sin(13 * a + 0.7f * seed + 2);
}

// Smooth value noise, 0 .. 1, from the texel hash on a lattice of unit cells.
float Turbulence(float x, float y) {
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    const auto at = [](float px, float py) {
        return float(Noise(uint32_t(int32_t(px) + 4096), uint32_t(int32_t(py) + 4096)) % 1024) / 1023.0f;
    };
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float top = at(fx, fy) + (at(fx + 1, fy) - at(fx, fy)) * sx;
    const float bottom = at(fx, fy + 1) + (at(fx + 1, fy + 1) - at(fx, fy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Fire's colour at a heat of 0 (black: nothing added) to 1 (white-yellow):
// through dark red, orange and yellow.
uint32_t Heat(float heat) {
    static const float stops[][4] = {{0.0f, 0, 0, 0},
                                     {0.3f, 0x90, 0x18, 0x00},
                                     {0.6f, 0xFF, 0x68, 0x10},
                                     {0.85f, 0xFF, 0xC0, 0x40},
                                     {1.0f, 0xFF, 0xF0, 0xB8}};
    heat = std::clamp(heat, 0.0f, 1.0f);
    size_t k = 1;
    while (k + 1 < std::size(stops) && heat > stops[k][0]) ++k;
    const float* lo = stops[k - 1];
    const float* hi = stops[k];
    const float t = (heat - lo[0]) / (hi[0] - lo[0]);
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) rgb = rgb << 8 | uint32_t(std::lround(lo[c + 1] + (hi[c + 1] - lo[c + 1]) * t));
    return rgb;
}

uint32_t Scaled(uint32_t rgb, float k) { return Shade(rgb, std::clamp(k, 0.0f, 1.0f)); }

// A fireball with a ragged rim: yellow at its heart, through orange to dark
// red, mottled, and nothing outside it. A fire's flames lie over one
// another: at a little more than half strength each, a few together burn
// yellow-white in the middle and stay orange round it.
uint32_t FireLight(float dx, float dy) {
    const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    const float edge = 0.68f + 0.14f * Ragged(a, 0.0f);
    const float body = 1 - Smooth(0.2f, 1.0f, r / edge);
    const float mottle = 0.7f + 0.45f * Turbulence(dx * 4 + 9, dy * 4 + 3);
    return Scaled(Heat(std::pow(body, 0.8f) * mottle), 0.6f);
}

// A dim, soft, uneven haze of smoke lit by the fire: added to what is
// behind it, it greys it a little and never hides it.
uint32_t SmokeLight(float dx, float dy) {
    const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    const float edge = 0.74f + 0.12f * Ragged(a, 1.7f);
    const float density = (1 - Smooth(0.05f, 1.0f, r / edge)) * (0.45f + 0.55f * Turbulence(dx * 3 + 2, dy * 3 + 7));
    return Scaled(0x4C4640, density);
}

// A glint: a small white-hot point with four thin rays and a faint halo.
uint32_t SparkLight(float dx, float dy) {
    const float r = std::sqrt(dx * dx + dy * dy);
    const float core = 1 - Smooth(0.0f, 0.3f, r);
    const float across = (1 - Smooth(0.0f, 0.07f, std::fabs(dy))) * (1 - Smooth(0.1f, 0.85f, std::fabs(dx)));
    const float down = (1 - Smooth(0.0f, 0.07f, std::fabs(dx))) * (1 - Smooth(0.1f, 0.85f, std::fabs(dy)));
    const float halo = 0.3f * (1 - Smooth(0.0f, 0.7f, r));
    const float light = std::min(1.0f, core + 0.8f * std::max(across, down) + halo);
    constexpr uint32_t colour = 0xFFE890;
    auto channel = [&](int shift) {
        const float c = float((colour >> shift) & 0xFF);
        return uint32_t(std::min(255.0f, (c + (255 - c) * core) * light)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// A shard of hot metal: three jagged points glowing orange, brighter
// inside, in a faint red halo.
uint32_t DebrisLight(float dx, float dy) {
    const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    const float edge = 0.2f + 0.32f * std::pow(std::fabs(std::cos(1.5f * a + 0.4f)), 3.0f);
    const float body = 1 - Smooth(0.6f, 1.0f, r / edge);
    const float halo = 0.3f * std::pow(1 - Smooth(0.0f, 0.85f, r), 2.0f);
    return Heat(0.85f * body * (0.8f + 0.2f * Turbulence(dx * 6 + 5, dy * 6 + 1)) + halo);
}

// A swirl: `arms` arms of light winding in towards the middle (`twist`
// turns them; they wind no tighter than a smooth picture can show), ragged
// with turbulence, in `colour` whitening along the arms' crests, lit from
// `rise` (the hole in the middle, where the next layer shows) out to where
// it falls to nothing, from `fall` of the radius to just inside the rim.
uint32_t Swirl(float dx, float dy, int arms, float twist, float rise, float fall, uint32_t colour, float seed) {
    const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    const float wind = float(arms) * (a + twist * std::log((r + 0.3f) / 1.3f));
    const float crest = 0.5f + 0.5f * std::cos(wind + 1.6f * Turbulence(dx * 3 + seed, dy * 3 + 2 * seed));
    const float arm = crest * crest;
    const float body = Smooth(0.0f, rise, r) * (1 - Smooth(fall, 0.9f, r));
    const float light = body * (0.15f + 0.6f * arm) * (0.7f + 0.4f * Turbulence(dx * 6 + 3 * seed, dy * 6 + 1));
    auto channel = [&](int shift) {
        const float c = float((colour >> shift) & 0xFF);
        return uint32_t(std::min(255.0f, (c + (255 - c) * 0.5f * arm * body) * light)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}
uint32_t VortexOuterLight(float dx, float dy) { return Swirl(dx, dy, 3, 2.5f, 0.35f, 0.45f, 0x2858E0, 1.0f); }
uint32_t VortexInnerLight(float dx, float dy) { return Swirl(dx, dy, 3, 1.8f, 0.25f, 0.35f, 0x7050D0, 5.0f); }
// The throat: a soft white-blue glow with a faint swirl in it.
uint32_t VortexCoreLight(float dx, float dy) {
    const uint32_t swirl = Swirl(dx, dy, 2, 1.2f, 0.1f, 0.25f, 0x90B0F0, 9.0f);
    const float r = std::sqrt(dx * dx + dy * dy);
    const float glow = 0.6f * std::pow(1 - Smooth(0.0f, 0.85f, r), 2.0f);
    auto channel = [&](int shift) {
        const float c = float((0xB0D0FFu >> shift) & 0xFF);
        return uint32_t(std::min(255.0f, c * glow + 0.4f * float((swirl >> shift) & 0xFF))) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

void AddVortexLights(ResourcePack& pack) {
    AddLightTexture(pack, 0, kVortexLights[0], 1, VortexOuterLight);
    AddLightTexture(pack, 0, kVortexLights[1], 2, VortexInnerLight);
    AddLightTexture(pack, 0, kVortexLights[2], 3, VortexCoreLight);
}
} // namespace

void WriteParticleSkins(ResourcePack& pack) {
    AddLightTexture(pack, 0, kFireLight, 2, FireLight);
    AddLightTexture(pack, 0, kSmokeLight, 2, SmokeLight);
    AddLightTexture(pack, 0, kSparkLight, 2, SparkLight);
    AddLightTexture(pack, 0, kDebrisLight, 2, DebrisLight);
    // A texture for each of the three cards of a particle.
    const std::pair<const char*, const char*> looks[] = {{"flame.skb", kFireLight},
                                                         {"smoke.skb", kSmokeLight},
                                                         {"spark.skb", kSparkLight},
                                                         {"debris.skb", kDebrisLight}};
    for (const auto& [name, texture] : looks)
        pack.Add(0, BIN_SKIN_RES, name, SkinRecordBytes({{texture}, {texture}, {texture}}, 100));
}

void WriteChunkModels(ResourcePack& pack, const std::filesystem::path& modelDirectory) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(modelDirectory, error)) return;
    std::set<std::string> written;
    std::vector<fs::path> lists;
    for (const fs::directory_entry& entry : fs::directory_iterator(modelDirectory, error))
        lists.push_back(entry.path());
    std::sort(lists.begin(), lists.end());
    for (const fs::path& path : lists) {
        // "<code>U.chl" (full detail) or "<code>H.chl": a header word, the
        // chunk count, then a file per chunk.
        const std::string file = path.filename().string();
        if (file.size() < 6 || path.extension() != ".chl") continue;
        const std::string code = file.substr(0, file.size() - 5);
        std::ifstream in(path);
        std::string header;
        unsigned count = 0;
        if (!(in >> header >> count)) continue;
        for (unsigned k = 0; k < count; ++k) {
            const std::string name = code + std::to_string(k);
            if (written.insert(name).second) AddSimpleModel(pack, 0, name, SampleShape("chunk"));
        }
    }
}

} // namespace sampledata
