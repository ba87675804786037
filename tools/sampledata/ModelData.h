#pragma once
// The byte forms of models, detail models, skins and texture levels, built
// without the renderer, for the sample game and for tests: simple meshes
// (boxes, wedges, discs), one texture per part.
#include <cstdint>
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
    // Appends a flat-shaded triangle.
    void Triangle(const float a[3], const float b[3], const float c[3]);
    // Appends an axis-aligned box of half-sizes (hx, hy, hz) around (cx, cy, cz).
    void Box(float cx, float cy, float cz, float hx, float hy, float hz);
    // Appends a wedge: a nose at +z, a flat tail of half-width hw and height hh at -z.
    void Wedge(float length, float hw, float hh);
    // Appends a sphere of `rings` x `segments` flat facets.
    void Sphere(float radius, int rings, int segments);
    float Radius() const;
};

struct BlockData {
    uint32_t materialId = 1;
    uint8_t wrap = 0;
    float rgba[4] = {1, 1, 1, 1};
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
// Adds an opaque texture of four solid levels to the pack.
int AddSolidTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass, uint32_t rgb,
                    bool compressed);

// Adds a model of one level: "<code>.dm", "<code>.mod", its skin list and one
// skin naming the fragments' textures.
void AddSimpleModel(ResourcePack& pack, unsigned stream, const std::string& code,
                    const std::vector<FragmentData>& fragments);

// The sample game's models (WriteModels.cpp): the textures they are drawn
// with (among them the fallback "ASS0101.bmp"), the 25 engine jets and one
// model per code of SampleModelCodes, each shaped after its kind.
struct SampleModel {
    std::string code;
    const char* kind; // "fighter", "capital", "station", "gate", "planet", "chunk"
};
std::vector<SampleModel> SampleModels();
void WriteModels(ResourcePack& pack);
// The fragments of a sample model of a kind.
std::vector<FragmentData> SampleShape(const std::string& kind);

} // namespace sampledata
