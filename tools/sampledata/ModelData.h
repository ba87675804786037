#pragma once
// The byte forms of models, detail models, skins and texture levels, built
// without the renderer, for the sample game and for tests: simple meshes
// (boxes, wedges, discs), one texture per part.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/sampledata/ResourcePack.h"

namespace sampledata {

struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // Appends a flat-shaded triangle whose normal is (b - a) x (c - a), kept
    // by the device when seen from the side that normal points to.
    void Triangle(const float a[3], const float b[3], const float c[3]);
    // Appends an axis-aligned box of half-sizes (hx, hy, hz) around (cx, cy, cz).
    void Box(float cx, float cy, float cz, float hx, float hy, float hz);
    // Appends a wedge: a nose at +z, a flat tail of half-width hw and height hh at -z.
    void Wedge(float length, float hw, float hh);
    // Appends a square card of half-size `half` round the origin, across the
    // plane normal to axis `axis` (0 x, 1 y, 2 z), kept from both sides, the
    // whole texture spread once over each side (a glow's texture, centred).
    // With `u0`, `u1`: only the strip of the card (and of its texture)
    // between those u.
    void Card(int axis, float half, float u0 = 0, float u1 = 1);
    // Appends a sphere of `rings` x `segments` flat facets.
    void Sphere(float radius, int rings, int segments);
    float Radius() const;
};

struct BlockData {
    uint32_t materialId = 1;
    uint8_t wrap = 0;
    float rgba[4] = {1, 1, 1, 1};
    float emissive[4] = {0, 0, 0, 0};
    MeshData mesh;
};

struct FragmentData {
    std::string texture; // file name of a texture of the pack
    std::vector<BlockData> blocks;
};

// ".mod" bytes (version 1, fragments 2, blocks 4).
std::vector<uint8_t> ModelBytes(const std::vector<FragmentData>& fragments);
// ".dm" bytes (version 3): one level per model name with its vertex count.
std::vector<uint8_t> DetailModelBytes(const std::vector<std::string>& modelNames,
                                      const std::vector<uint32_t>& vertexCounts);
// ".skl" bytes: the count and the names.
std::vector<uint8_t> SkinListBytes(const std::vector<std::string>& names);
// ".skb" bytes: per fragment its frames' texture names and a time per frame.
std::vector<uint8_t> SkinRecordBytes(const std::vector<std::vector<std::string>>& frames, uint32_t timePerFrame);
// One level of a texture (edge 256 >> (sizeClass + level)) in one colour:
// 16-bit 5-6-5 rows, or DXT1 blocks.
std::vector<uint8_t> SolidLevel(uint32_t sizeClass, uint32_t level, uint32_t rgb, bool dxt1);
// Adds an opaque 16-bit texture of four levels drawn by `texel` (x, y of
// the finest level, 0xRRGGBB); coarser levels take every second texel.
int AddPatternTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass,
                      const std::function<uint32_t(uint32_t, uint32_t)>& texel);
// Adds a light of four levels drawn by `light` at (dx, dy), the texel's
// place from the middle (-1 .. 1 across, y down), 0xRRGGBB: drawn
// additively (its name ending in 'a'), black adds nothing. Texels outside
// the circle just inside the edges are black whatever `light` gives.
int AddLightTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass,
                    const std::function<uint32_t(float dx, float dy)>& light);
// Adds a glow of four levels: `rgb` at the middle, white-hot at its heart,
// fading to black before the edges, so that drawn additively (its name
// ending in 'a') it shows as a round light with nothing round it.
int AddGlowTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass, uint32_t rgb);
// Adds an opaque texture of four solid levels to the pack.
int AddSolidTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass, uint32_t rgb,
                    bool compressed);

// Adds a model of one level: "<code>.dm", "<code>.mod", its skin list and
// its skins. Without `skins` there is one skin naming the fragments' own
// textures; otherwise one skin per entry, each naming a texture per fragment.
void AddSimpleModel(ResourcePack& pack, unsigned stream, const std::string& code,
                    const std::vector<FragmentData>& fragments,
                    const std::vector<std::vector<std::string>>& skins = {});
// The same with several shapes, finest first ("<code>.mod", then
// "<code>_1.mod" and on, each with its skin list and skins), and for each
// level of detail of the ".dm" the shape it draws (all levels the first
// shape when `shapeOfLevel` is empty).
void AddDetailedModel(ResourcePack& pack, unsigned stream, const std::string& code,
                      const std::vector<std::vector<FragmentData>>& shapes,
                      const std::vector<std::vector<std::string>>& skins = {},
                      const std::vector<int>& shapeOfLevel = {});

// The sample game's models (WriteModels.cpp): the textures they are drawn
// with (among them the fallback "ASS0101.bmp"), the 25 attachments (engine
// jets and the effects' glows) and one model per model code of the game's
// physical types, shaped after the kind of thing it is, with a skin per
// sub-type.
struct SampleModel {
    std::string code;
    // "fighter", "capital", "station", "gate", "planet", "chunk", "debris",
    // "transport", "missile", "bolt", "beam", "turret", "door", "pod",
    // "container", "flame", "vortex", "beacon" or "unseen" (nothing drawn).
    const char* kind;
    int subTypes = 1;
};
std::vector<SampleModel> SampleModels();
void WriteModels(ResourcePack& pack);
// The looks the sample fires give their particles ("flame", "smoke", "spark"
// and "debris", skins of the "fire01" model): lights drawn additively, each
// falling to nothing before the edges of its card; WriteModels adds them.
void WriteParticleSkins(ResourcePack& pack);
// The fragments of a sample model of a kind; of a model code (what the
// renderer draws and the collision models are cut from). Coarser detail
// is the same shape with fewer sides to its round pieces.
constexpr int SAMPLE_DETAILS = 3;
std::vector<FragmentData> SampleShape(const std::string& kind, int detail = 0);
// The detail each of the renderer's five levels draws: the switch points
// give the first three to things that fill more than a twentieth of the
// view (the player's own fighter from behind among them), which keep every
// facet; the coarser ones go to things far away.
constexpr int SAMPLE_DETAIL_OF_LEVEL[5] = {0, 0, 0, 1, 2};
std::vector<FragmentData> SampleShapeOfCode(const std::string& code);
const char* SampleKindOfCode(const std::string& code);
// The one fragment of an effect's attachment (a plasma ball, a sprite light,
// a flash): three crossed cards that show the texture's glow, so that it is
// round from every side; drawn facing the camera, the first is seen whole
// and the other two edge on, not at all.
FragmentData EffectGlow(const std::string& texture);
// A bolt: the same three cards, a fragment each, glowing in `texture`.
std::vector<FragmentData> BoltGlow(const std::string& texture);
// The chunk models that the chunk lists ("<code>U.chl", "<code>H.chl") of the
// model directory name: chunk k of a code is the model "<code><k>". Runs after
// every writer of that directory.
void WriteChunkModels(ResourcePack& pack, const std::filesystem::path& modelDirectory);

} // namespace sampledata
