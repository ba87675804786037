// The cockpits of the sample game: for each of the four species sets its
// layer models ("CPI01AO.mod" ...) and the element files of the layers that
// have screens ("CPI01BO.coc" ...), and the pictures of the heads-up
// instruments by the names the renderer asks for: the radar dishes, the
// damage outlines and lock symbols of the ship types, and the strip gauges'
// picture "CPI0414.bmp".
//
// Every cabin is laid out in fractions of the view of its set's camera, so
// that the four look alike on screen whatever their field of view, offset
// and scale: a canopy frame around the view and a console below it whose
// screens carry the instruments.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "foundation/ResourceTypes.h"
#include "tools/sampledata/ArtTexture.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"

namespace sampledata {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAspect = 0.75; // the view's height over its width

struct V3 {
    double x, y, z;
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    V3 Unit() const { return *this * (1.0 / Length()); }
};
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// ---- the instruments' pictures ----

// The radar dish seen at a slant: an ellipse of range rings and bearings.
Art RadarDish(Rgba line) {
    return [line](float u, float v) {
        const float x = (u - 0.5f) / 0.47f, y = (v - 0.5f) / 0.47f;
        const float r = std::sqrt(x * x + y * y);
        Rgba c{0.02f, 0.06f, 0.05f, 0.55f * Inside(r - 1)};
        for (float ring : {1.0f / 3, 2.0f / 3, 0.985f}) c = Over(c, line, Band(r - ring, 0.012f));
        if (r < 1) c = Over(c, line, 0.6f * std::max(Band(x, 0.006f), Band(y, 0.006f)));
        return c;
    };
}

// A ship's outline from above, white so that the indicator's tint colours it:
// a hull of `hullWidth`, wings of `span` swept by `sweep`.
Art Outline(float hullWidth, float span, float sweep, float tail) {
    return [=](float u, float v) {
        const float x = std::fabs(u - 0.5f), y = v;
        // Hull: a long diamond from the nose (y 0.08) to the tail.
        const float hull = y < 0.08f || y > 0.92f ? 1.0f
                                                  : x - hullWidth * std::min((y - 0.08f) / 0.3f, 1.0f);
        // Wings: a swept band from the hull to the tips.
        const float wingFront = 0.45f + sweep * x, wingBack = wingFront + 0.16f;
        const float wing = x > span ? 1.0f : std::max(wingFront - y, y - wingBack);
        // Tail fins.
        const float fin = x > tail ? 1.0f : std::max(0.80f - y, y - 0.92f);
        const float d = std::min({hull, wing, fin});
        const Rgba white{1, 1, 1, 1};
        Rgba c{1, 1, 1, 0.25f * Inside(d)};
        return Over(c, white, Band(d, 0.018f));
    };
}

// A lock warning: a reticle of four corner brackets and a centre diamond.
Art LockSymbol(Rgba colour) {
    return [colour](float u, float v) {
        const float x = std::fabs(u - 0.5f), y = std::fabs(v - 0.5f);
        float a = 0;
        const bool corner = (x > 0.3f && y > 0.3f);
        if (corner) a = std::max(Band(x - 0.42f, 0.03f) * (y < 0.46f ? 1.0f : 0.0f),
                                 Band(y - 0.42f, 0.03f) * (x < 0.46f ? 1.0f : 0.0f));
        a = std::max(a, Band(x + y - 0.16f, 0.03f));
        return Rgba{colour.r, colour.g, colour.b, a};
    };
}

// The strip gauges' picture: the charge band (red to yellow), the speed band
// (cyan to green), each in ten segments, and the frame both draw first.
Rgba StripPicture(float u, float v) {
    auto segments = [&](Rgba from, Rgba to, float top, float bottom) {
        const float t = (v - top) / (bottom - top);
        const float cell = u * 10 - std::floor(u * 10);
        const float gap = cell < 0.12f || cell > 0.88f ? 0.35f : 1.0f;
        const float edge = t < 0.12f || t > 0.88f ? 0.0f : 1.0f;
        return Rgba{(from.r + (to.r - from.r) * u) * gap, (from.g + (to.g - from.g) * u) * gap,
                    (from.b + (to.b - from.b) * u) * gap, edge};
    };
    if (v < 0.0859375f) return {0, 0, 0, 0};
    if (v < 0.3828125f) return segments({1, 0.1f, 0.05f, 1}, {1, 0.9f, 0.1f, 1}, 0.0859375f, 0.3828125f);
    if (v < 0.390625f) return {0, 0, 0, 0};
    if (v < 0.6875f) return segments({0.1f, 0.8f, 1, 1}, {0.2f, 1, 0.3f, 1}, 0.390625f, 0.6875f);
    if (v < 0.6953125f) return {0, 0, 0, 0};
    // The frame: dark glass with a light rim and a tick every tenth.
    const float t = (v - 0.6953125f) / (1 - 0.6953125f);
    const bool rim = t < 0.08f || t > 0.92f || u < 0.015f || u > 0.985f;
    const float cell = u * 10 - std::floor(u * 10);
    const bool tick = (cell < 0.03f || cell > 0.97f) && (t < 0.25f || t > 0.75f);
    if (rim || tick) return {0.75f, 0.8f, 0.85f, 0.9f};
    return {0.04f, 0.06f, 0.09f, 0.7f};
}

// A crosshair: a ring with four inner ticks, or (`diamond`) a diamond with a
// centre dot, in the species' colour.
Art Crosshair(Rgba colour, bool diamond) {
    return [=](float u, float v) {
        const float x = u - 0.5f, y = v - 0.5f;
        const float r = std::sqrt(x * x + y * y);
        float a;
        if (diamond)
            a = std::max(Band(std::fabs(x) + std::fabs(y) - 0.3f, 0.012f), Inside(r - 0.03f));
        else
            a = std::max(Band(r - 0.3f, 0.012f), (std::fabs(x) < 0.01f || std::fabs(y) < 0.01f) && r > 0.12f &&
                                                         r < 0.42f ? 1.0f : 0.0f);
        return Rgba{colour.r, colour.g, colour.b, a};
    };
}

// The mouse pointer: a white arrow with a dark rim, its tip at the top left.
Rgba CursorPicture(float u, float v) {
    const float d = std::max({-u, -v, u + v * 0.45f - 0.6f, v - 0.9f - 0.0f * u, u - v});
    Rgba c{0.05f, 0.05f, 0.05f, Inside(d - 0.03f)};
    return Over(c, {1, 1, 1, 1}, Inside(d + 0.01f));
}

// The corner badge of the heads-up display.
Rgba BadgePicture(float u, float v) {
    const float x = u - 0.5f, y = v - 0.5f;
    const float d = std::fabs(x) + std::fabs(y) - 0.4f;
    Rgba c{0.1f, 0.35f, 0.15f, 0.6f * Inside(d)};
    return Over(c, {0.3f, 1, 0.5f, 1}, Band(d, 0.02f));
}

void AddInstrumentPictures(ResourcePack& pack) {
    AddArtTexture(pack, "cpi0415.bmp", 1, Crosshair({0.3f, 1.0f, 0.4f, 1}, false)); // Skyvane and others
    AddArtTexture(pack, "cpi0107.bmp", 1, Crosshair({1.0f, 0.6f, 0.2f, 1}, false)); // Drovan
    AddArtTexture(pack, "cpi0310.bmp", 1, Crosshair({0.5f, 0.8f, 1.0f, 1}, true));  // Quelvar
    AddArtTexture(pack, "dem0101.bmp", 2, BadgePicture);
    AddArtTexture(pack, "cursor.bmp", 3, CursorPicture);
    AddArtTexture(pack, "cpi0412.bmp", 1, RadarDish({0.3f, 1.0f, 0.5f, 1}));  // Kordan and Skyvane
    AddArtTexture(pack, "cpi0108.bmp", 1, RadarDish({1.0f, 0.55f, 0.3f, 1})); // Drovan
    AddArtTexture(pack, "cpi0311.bmp", 1, RadarDish({0.45f, 0.7f, 1.0f, 1})); // Quelvar
    AddArtTexture(pack, "cpi0411.bmp", 1, Outline(0.07f, 0.42f, 0.35f, 0.18f)); // Skyvane
    AddArtTexture(pack, "cpi0701.bmp", 1, Outline(0.09f, 0.36f, 0.6f, 0.22f));  // Stormvane
    AddArtTexture(pack, "cpi0106.bmp", 1, Outline(0.10f, 0.46f, 0.1f, 0.12f));  // Drovan
    AddArtTexture(pack, "cpi0309.bmp", 1, Outline(0.06f, 0.30f, 0.9f, 0.26f));  // Quelvar
    AddArtTexture(pack, "cpi0416.bmp", 2, LockSymbol({1, 0.2f, 0.1f, 1}));
    AddArtTexture(pack, "cpi0110.bmp", 2, LockSymbol({1, 0.5f, 0.1f, 1}));
    AddArtTexture(pack, "cpi0313.bmp", 2, LockSymbol({1, 0.1f, 0.5f, 1}));
    AddArtTexture(pack, "CPI0414.bmp", 1, StripPicture);
}

// ---- the cabins ----

// A set as the cabin builder needs it (the renderer's own table holds the
// same numbers; the sample data does not link the renderer).
struct SetLayout {
    const char* code;          // texture name stem
    double fieldOfView;        // degrees, across the view
    double offsetY, offsetZ;   // of every layer
    struct Layer {
        const char* name;
        double scale;
        bool screens;
    } layers[4];
    int layerCount;
    uint32_t hull, trim;       // 0xRRGGBB of the panels and of the frame
    std::vector<uint32_t> ids; // element ids of the screens, across the console
};

const std::vector<SetLayout>& Sets() {
    static const std::vector<SetLayout> sets = {
        {"cpi01", 55.02, 0, 0.8, {{"CPI01AO", 1.496, false}, {"CPI01BO", 1.126, true}}, 2, 0x5a4438, 0x8a5a3a,
         {6, 9, 1, 5}},
        {"cpi02", 59.35, -0.04, 0.3, {{"CPI02O", 1.4098, true}}, 1, 0x3e4a5a, 0x9aa6b8, {0, 1, 2}},
        {"cpi03",
         66.41,
         -4.5,
         6.0,
         {{"CPI03AO", 12.647, false}, {"CPI03BO", 8.048, true}, {"CPI03CO", 6.4511, true}, {"CPI03DO", 8.6229, true}},
         4,
         0x38504a,
         0x6a9a8a,
         {4, 0, 1, 5}},
        {"cpi04", 40.0, 3.0, -3.0, {{"CPI04O", 32.583, true}}, 1, 0x4a4a52, 0x8a8a96, {1, 0, 2}},
    };
    return sets;
}

struct Cabin {
    const SetLayout& set;
    double tanHalf;
    // A point of the cockpit's space from fractions of the view at depth z:
    // fx -1..1 from left to right, fy -1..1 up. Looking along +z with y up,
    // +x is on the left.
    V3 At(double fx, double fy, double z) const { return {-fx * z * tanHalf, fy * z * tanHalf * kAspect, z}; }
    // The same point in a layer model's own coordinates.
    V3 ToLayer(const V3& p, double scale) const {
        return {p.x / scale, (p.y - set.offsetY) / scale, (p.z - set.offsetZ) / scale};
    }
};

void Put(MeshData& mesh, const V3& p, const V3& n, float u, float v) {
    mesh.indices.push_back(uint16_t(mesh.vertices.size()));
    mesh.vertices.push_back({float(p.x), float(p.y), float(p.z), float(n.x), float(n.y), float(n.z), u, v});
}

// A quad seen from both sides, its texture spread over it once. The side
// the device keeps is the one whose corners run clockwise on screen; its
// normal points to the viewer, against the corners' cross product.
void Quad(MeshData& mesh, const V3& a, const V3& b, const V3& c, const V3& d) {
    const V3 m = Cross(b - a, d - a).Unit();
    const V3 n = m * -1;
    Put(mesh, a, n, 0, 0), Put(mesh, b, n, 1, 0), Put(mesh, c, n, 1, 1);
    Put(mesh, a, n, 0, 0), Put(mesh, c, n, 1, 1), Put(mesh, d, n, 0, 1);
    Put(mesh, a, m, 0, 0), Put(mesh, c, m, 1, 1), Put(mesh, b, m, 1, 0);
    Put(mesh, a, m, 0, 0), Put(mesh, d, m, 0, 1), Put(mesh, c, m, 1, 1);
}

// A bar between two points of the cockpit, `w` thick across and `d` deep.
void Bar(MeshData& mesh, const V3& from, const V3& to, const V3& across, double d) {
    const V3 depth{0, 0, d};
    Quad(mesh, from, to, to + across, from + across);
    Quad(mesh, from + across, to + across, to + across + depth, from + across + depth);
    Quad(mesh, from, to, to + depth, from + depth);
}

MeshData InLayer(const Cabin& cabin, const MeshData& cockpitSpace, double scale) {
    MeshData out = cockpitSpace;
    for (MeshVertex& v : out.vertices) {
        const V3 p = cabin.ToLayer({v.x, v.y, v.z}, scale);
        v.x = float(p.x), v.y = float(p.y), v.z = float(p.z);
    }
    return out;
}

BlockData Block(MeshData mesh, uint32_t materialId) {
    BlockData b;
    b.materialId = materialId;
    b.mesh = std::move(mesh);
    return b;
}

// The console's plane: its top edge across the view a little below the
// middle, sloping down towards the pilot.
struct Console {
    V3 topLeft, right, down; // corner, full width, full height
};
Console ConsoleOf(const Cabin& cabin) {
    const V3 tl = cabin.At(-1.25, -0.18, 0.80), tr = cabin.At(1.25, -0.18, 0.80);
    const V3 bottomLeft{tl.x, cabin.At(0, -1.35, 0.62).y, 0.62};
    return {tl, tr - tl, bottomLeft - tl};
}

// Screen k of n across the console (fractions of its width and height).
void ScreenRect(int k, int n, double& s0, double& s1, double& t0, double& t1) {
    const double margin = 0.12, gap = 0.03;
    const double w = (1 - 2 * margin - gap * (n - 1)) / n;
    s0 = margin + k * (w + gap);
    s1 = s0 + w;
    t0 = 0.05;
    t1 = 0.40;
}

// The frame layer: two pillars and a brow across the top.
MeshData FrameMesh(const Cabin& cabin) {
    MeshData m;
    const double z = 0.9, t = 0.06 * z * cabin.tanHalf;
    const V3 across{t, 0, 0};
    Bar(m, cabin.At(-0.98, -1.1, z), cabin.At(-0.80, 1.1, z), across, 0.05);
    Bar(m, cabin.At(0.98, -1.1, z) - across, cabin.At(0.80, 1.1, z) - across, across, 0.05);
    const V3 down{0, -t, 0};
    Bar(m, cabin.At(-1.1, 0.93, z), cabin.At(1.1, 0.93, z), down, 0.05);
    return m;
}

// A console (or, for a set of several screen layers, the part of it that
// layer holds: screens `first` to `last`), with screens set slightly in front.
MeshData ConsoleMesh(const Cabin& cabin, int first, int last, int n, MeshData& screens) {
    const Console c = ConsoleOf(cabin);
    MeshData m;
    const double a = double(first) / n, b = double(last + 1) / n;
    Quad(m, c.topLeft + c.right * a, c.topLeft + c.right * b, c.topLeft + c.right * b + c.down,
         c.topLeft + c.right * a + c.down);
    const V3 toward = Cross(c.down, c.right).Unit() * 0.004 * cabin.tanHalf;
    for (int k = first; k <= last; ++k) {
        double s0, s1, t0, t1;
        ScreenRect(k, n, s0, s1, t0, t1);
        const V3 p = c.topLeft + toward;
        Quad(screens, p + c.right * s0 + c.down * t0, p + c.right * s1 + c.down * t0, p + c.right * s1 + c.down * t1,
             p + c.right * s0 + c.down * t1);
    }
    return m;
}

// One 120-byte record: the screen's corner and axes as the cockpit places
// them. The cockpit mirrors a screen's axes in x when it places it, so the
// file holds them mirrored.
void PutRecord(std::vector<uint8_t>& out, uint32_t id, const V3& corner, const V3& across, const V3& down) {
    PutU32(out, 0);
    PutU32(out, id);
    PutF64(out, across.Length());
    PutF64(out, down.Length());
    const V3 u = across.Unit(), v = down.Unit(), n = Cross(u, v).Unit();
    for (const V3& row : {u, v, n}) PutF64(out, -row.x), PutF64(out, row.y), PutF64(out, row.z);
    PutF64(out, corner.x), PutF64(out, corner.y), PutF64(out, corner.z);
}

std::vector<uint8_t> ElementFile(const Cabin& cabin, int first, int last, double scale) {
    const Console c = ConsoleOf(cabin);
    const int n = int(cabin.set.ids.size());
    std::vector<uint8_t> out;
    PutU32(out, uint32_t(last - first + 1));
    const V3 toward = Cross(c.down, c.right).Unit() * 0.008 * cabin.tanHalf;
    for (int k = first; k <= last; ++k) {
        double s0, s1, t0, t1;
        ScreenRect(k, n, s0, s1, t0, t1);
        // Inset a little, so the screen's glass shows round the instrument.
        const double ds = (s1 - s0) * 0.04, dt = (t1 - t0) * 0.06;
        const V3 corner = c.topLeft + toward + c.right * (s0 + ds) + c.down * (t0 + dt);
        const V3 across = c.right * (s1 - s0 - 2 * ds), down = c.down * (t1 - t0 - 2 * dt);
        // In the layer's coordinates: the layer's scale is applied again when placed.
        PutRecord(out, cabin.set.ids[size_t(k)], cabin.ToLayer(corner, scale), across * (1 / scale),
                  down * (1 / scale));
    }
    return out;
}

uint32_t Shade(uint32_t rgb, float k) {
    auto ch = [&](int s) { return uint32_t(std::clamp(float((rgb >> s) & 0xFF) * k, 0.0f, 255.0f)) << s; };
    return ch(16) | ch(8) | ch(0);
}

void AddCabinTextures(ResourcePack& pack, const SetLayout& set) {
    const std::string stem = set.code;
    // Brushed plates with a seam every quarter.
    AddPatternTexture(pack, 0, stem + "hull.bmp", 2, [&](uint32_t x, uint32_t y) {
        const bool seam = (x % 16) == 0 || (y % 32) == 0;
        const float grain = 0.9f + 0.1f * float((x * 7 + y * 13) % 5) / 4.0f;
        return Shade(set.hull, seam ? 0.6f : grain);
    });
    AddPatternTexture(pack, 0, stem + "trim.bmp", 3, [&](uint32_t x, uint32_t y) {
        return Shade(set.trim, ((x + y) / 4) % 2 ? 1.0f : 0.85f);
    });
    // Dark glass with a bright bezel.
    AddPatternTexture(pack, 0, stem + "glass.bmp", 3, [&](uint32_t x, uint32_t y) {
        const bool bezel = x < 2 || y < 2 || x > 29 || y > 29;
        return bezel ? Shade(set.trim, 1.2f) : 0x0a1014u;
    });
}

void AddCabin(ResourcePack& pack, const SetLayout& set) {
    const Cabin cabin{set, std::tan(set.fieldOfView * 0.5 * kPi / 180.0)};
    AddCabinTextures(pack, set);
    const std::string stem = set.code;
    const int n = int(set.ids.size());
    // The screen layers share the screens out in order.
    int screenLayers = 0;
    for (int i = 0; i < set.layerCount; ++i) screenLayers += set.layers[i].screens;
    int next = 0, seen = 0;
    for (int i = 0; i < set.layerCount; ++i) {
        const SetLayout::Layer& layer = set.layers[i];
        std::vector<FragmentData> fragments;
        if (!layer.screens) {
            fragments.push_back({stem + "trim.bmp", {Block(InLayer(cabin, FrameMesh(cabin), layer.scale), 1)}});
        } else {
            const int first = next, last = next + (n - next) / (screenLayers - seen) - 1;
            MeshData screens;
            const MeshData console = ConsoleMesh(cabin, first, last, n, screens);
            fragments.push_back({stem + "hull.bmp", {Block(InLayer(cabin, console, layer.scale), 1)}});
            fragments.push_back({stem + "glass.bmp", {Block(InLayer(cabin, screens, layer.scale), 2)}});
            // A set of one layer has its frame in it.
            if (set.layerCount == 1)
                fragments.push_back({stem + "trim.bmp", {Block(InLayer(cabin, FrameMesh(cabin), layer.scale), 3)}});
            pack.Add(0, COCKPIT_RES, std::string(layer.name) + ".coc", ElementFile(cabin, first, last, layer.scale));
            next = last + 1;
            ++seen;
        }
        pack.Add(0, MODEL_RES, std::string(layer.name) + ".mod", ModelBytes(fragments));
    }
}

} // namespace

void WriteCockpits(ResourcePack& pack) {
    AddInstrumentPictures(pack);
    for (const SetLayout& set : Sets()) AddCabin(pack, set);
}

} // namespace sampledata
