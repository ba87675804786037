/*
 * Builds meshes from simple solids and serialises them, with their skins and textures, into the
 * byte layouts that go into a resource pack. The MeshData methods append triangles to a vertex and
 * an index list, ModelBytes and its neighbours turn finished descriptions into bytes, and the Add
 * functions name the results and put them in the pack. AddDetailedModel ties a model together: the
 * detail file names the shapes, and each shape has a model, a skin list and skin records whose
 * names must agree. Nothing is shared between calls except the mesh or pack being added to.
 */
#include "tools/sampledata/ModelData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ResourceTypes.h"

namespace sampledata {

namespace {
class Bytes {
public:
    // Writes the value's bytes as they lie in memory. Callers name T outright, because the type
    // decides how many bytes are written and a plain literal could pick the wrong width.
    template <class T>
    void Put(T v) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    // The closing zero is the only mark of where the text ends, so a string must not contain one
    // itself.
    void Text(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    std::vector<uint8_t> out;
};

// Takes 0xRRGGBB and keeps the top 5, 6 and 5 bits of the channels: 0xFF8040 becomes 0xFC08.
uint16_t To565(uint32_t rgb) {
    return uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}
} // namespace

// The facet's normal is (b - a) x (c - a); the corners are stored a, c, b.
// The device keeps the side whose corners run clockwise on screen, which is
// the side the normal points away from when they run a, b, c: stored
// turned round, the side kept is the one the normal points to, the outside
// of every closed shape made here.
void MeshData::Triangle(const float a[3], const float b[3], const float c[3]) {
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area keeps a zero normal; dividing would give NaN.
    if (len > 0) nx /= len, ny /= len, nz /= len;
    const float* p[3] = {a, c, b};
    const float uv[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    for (int k = 0; k < 3; ++k) {
        // Each triangle adds three vertices of its own, since its flat normal cannot be shared
        // with a neighbour. The 16-bit indices limit one mesh to 65536 vertices.
        indices.push_back(uint16_t(vertices.size()));
        vertices.push_back({p[k][0], p[k][1], p[k][2], nx, ny, nz, uv[k][0], uv[k][1]});
    }
}

// Builds a square in the plane across `axis`, or the strip of it between u0 and u1. The strip
// keeps its place as well as its part of the picture: 0 to 0.5 covers -half to 0 and not a square
// of full width.
void MeshData::Card(int axis, float half, float u0, float u1) {
    // The card's corners in its own u, v (the texture's), then in space.
    const float uv[4][2] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
    float p[4][3];
    for (int k = 0; k < 4; ++k) {
        // v runs downwards in the texture while space runs upwards, hence the opposite signs: v =
        // 0 lies at +half and v = 1 at -half.
        const float a = (uv[k][0] * 2 - 1) * half, b = (1 - uv[k][1] * 2) * half;
        p[k][axis] = 0;
        // The other two axes are taken in cyclic order, so the card has the same handedness for
        // each choice of axis.
        p[k][(axis + 1) % 3] = a;
        p[k][(axis + 2) % 3] = b;
    }
    // Stored as Triangle stores its corners: turned round against the
    // normal, once each way round for the two sides.
    auto face = [&](int a, int b, int c) {
        const float ux = p[b][0] - p[a][0], uy = p[b][1] - p[a][1], uz = p[b][2] - p[a][2];
        const float vx = p[c][0] - p[a][0], vy = p[c][1] - p[a][1], vz = p[c][2] - p[a][2];
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0) nx /= len, ny /= len, nz /= len;
        for (int k : {a, c, b}) {
            indices.push_back(uint16_t(vertices.size()));
            vertices.push_back({p[k][0], p[k][1], p[k][2], nx, ny, nz, uv[k][0], uv[k][1]});
        }
    };
    // With u0 below u1, the first pair faces towards negative `axis` and the second pair towards
    // positive. Each side has its own vertices, as their normals are opposite.
    face(0, 1, 2), face(0, 2, 3);
    face(0, 2, 1), face(0, 3, 2);
}

// The bits of a corner's number choose its side: 1 for x, 2 for y and 4 for z, so corner 5 is at
// +x, -y, +z. The half sizes should be positive, as a single negative one mirrors the box and
// turns its normals inwards.
void MeshData::Box(float cx, float cy, float cz, float hx, float hy, float hz) {
    float c[8][3];
    for (int i = 0; i < 8; ++i) {
        c[i][0] = cx + ((i & 1) ? hx : -hx);
        c[i][1] = cy + ((i & 2) ? hy : -hy);
        c[i][2] = cz + ((i & 4) ? hz : -hz);
    }
    // Each face's corners in the order that makes its normal point out.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // The quad is cut along its first and third corners. For {0, 2, 3, 1} the edges run +y and
        // then +x +y, whose cross product points to -z, out of that face.
        Triangle(c[f[0]], c[f[1]], c[f[2]]);
        Triangle(c[f[0]], c[f[2]], c[f[3]]);
    }
}

// A pyramid with its tip at +z and its rectangular base at -z; the origin lies halfway along the
// length. Four sides and two base triangles make 18 vertices.
void MeshData::Wedge(float length, float hw, float hh) {
    const float nose[3] = {0, 0, length / 2};
    const float tl[3] = {-hw, hh, -length / 2}, tr[3] = {hw, hh, -length / 2};
    const float bl[3] = {-hw, -hh, -length / 2}, br[3] = {hw, -hh, -length / 2};
    Triangle(nose, tr, tl);
    Triangle(nose, bl, br);
    Triangle(nose, tl, bl);
    Triangle(nose, br, tr);
    Triangle(tl, tr, br);
    Triangle(tl, br, bl);
}

// The poles lie on the y axis. Needs at least two rings, because with one ring both triangles of
// each cell are left out.
void MeshData::Sphere(float radius, int rings, int segments) {
    const float pi = 3.14159265f;
    auto at = [&](int r, int s, float out[3]) {
        const float th = pi * float(r) / float(rings), ph = 2 * pi * float(s) / float(segments);
        out[0] = radius * std::sin(th) * std::cos(ph);
        out[1] = radius * std::cos(th);
        out[2] = radius * std::sin(th) * std::sin(ph);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            float a[3], b[3], c[3], d[3];
            at(r, s, a), at(r, s + 1, b), at(r + 1, s + 1, c), at(r + 1, s, d);
            // In the first ring a and b meet at the pole, and in the last ring c and d do, so the
            // triangle that would have no area is skipped. Eight rings of twelve segments give 2 *
            // 12 * 7 = 168 triangles.
            if (r > 0) Triangle(a, b, d);
            if (r < rings - 1) Triangle(b, c, d);
        }
}

// Measured from the origin and not from the mesh's own middle, so a shape placed off centre gets a
// larger radius. An empty mesh gives 0.
float MeshData::Radius() const {
    float r = 0;
    for (const MeshVertex& v : vertices) r = std::max(r, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    return r;
}

std::vector<uint8_t> ModelBytes(const std::vector<FragmentData>& fragments) {
    Bytes b;
    // The largest radius stands near the front of the output, so all blocks are measured before
    // anything is written.
    float radius = 0;
    for (const auto& f : fragments)
        for (const auto& k : f.blocks) radius = std::max(radius, k.mesh.Radius());
    // Fields follow one another without padding, and each count stands before the items it counts.
    // A block takes 94 bytes up to its vertex count, then 4 + 32 per vertex and 4 + 2 per index;
    // one triangle makes 204 bytes.
    b.Put<uint32_t>(1);
    b.Put<float>(radius);
    b.Put<uint32_t>(uint32_t(fragments.size()));
    for (const auto& f : fragments) {
        b.Put<uint32_t>(2);
        b.Put<uint8_t>(0);
        b.Text(f.texture);
        b.Put<uint32_t>(uint32_t(f.blocks.size()));
        for (const auto& k : f.blocks) {
            b.Put<uint32_t>(4);
            b.Put<uint32_t>(k.materialId);
            b.Put<uint8_t>(k.wrap);
            b.Put<float>(k.mesh.Radius());
            b.Put<float>(0), b.Put<float>(0), b.Put<float>(0);
            b.Put<uint8_t>(k.wrap);
            for (int c = 0; c < 4; ++c) // diffuse, ambient, specular, emissive
                for (int i = 0; i < 4; ++i)
                    b.Put<float>(c == 0 ? k.rgba[i] : c == 1 ? k.rgba[i] * 0.5f : c == 2 ? 0.0f : k.emissive[i]);
            b.Put<float>(1);
            b.Put<uint32_t>(uint32_t(k.mesh.vertices.size()));
            for (const MeshVertex& v : k.mesh.vertices) {
                const float f8[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
                for (float x : f8) b.Put<float>(x);
            }
            b.Put<uint32_t>(uint32_t(k.mesh.indices.size()));
            for (uint16_t i : k.mesh.indices) b.Put<uint16_t>(i);
        }
    }
    return b.out;
}

// Only the number of names is written, and it serves for the vertex counts too, so both vectors
// must have the same length.
std::vector<uint8_t> DetailModelBytes(const std::vector<std::string>& modelNames,
                                      const std::vector<uint32_t>& vertexCounts) {
    Bytes b;
    b.Put<uint32_t>(3);
    b.Put<uint32_t>(uint32_t(modelNames.size()));
    for (uint32_t v : vertexCounts) b.Put<uint32_t>(v);
    for (const auto& n : modelNames) {
        b.Put<uint32_t>(1);
        b.Put<uint8_t>(0);
        b.Text(n);
    }
    return b.out;
}

std::vector<uint8_t> SkinListBytes(const std::vector<std::string>& names) {
    Bytes b;
    b.Put<uint32_t>(uint32_t(names.size()));
    for (const auto& n : names) b.Text(n);
    return b.out;
}

// The outer vector has one entry per textured part and the inner one that part's frame names. The
// time is repeated for each part.
std::vector<uint8_t> SkinRecordBytes(const std::vector<std::vector<std::string>>& frames, uint32_t timePerFrame) {
    Bytes b;
    b.Put<uint32_t>(uint32_t(frames.size()));
    for (const auto& f : frames) {
        b.Put<uint32_t>(uint32_t(f.size()));
        b.Put<uint32_t>(timePerFrame);
        for (const auto& n : f) b.Text(n);
    }
    return b.out;
}

std::vector<uint8_t> SolidLevel(uint32_t sizeClass, uint32_t level, uint32_t rgb, bool dxt1) {
    const uint32_t edge = 256u >> (sizeClass + level);
    Bytes b;
    b.Put<uint32_t>(0xEEEEEEEE);
    b.Put<uint32_t>(sizeClass);
    b.Put<uint32_t>(edge);
    b.Put<uint32_t>(edge);
    const uint16_t c = To565(rgb);
    if (dxt1) {
        // A DXT1 block covers 4 x 4 texels, and an edge below 4 still needs a whole block: edge 2
        // gives one block of 8 bytes, edge 32 gives 64 blocks.
        const uint32_t blocks = std::max(1u, edge / 4) * std::max(1u, edge / 4);
        for (uint32_t i = 0; i < blocks; ++i) {
            // Both end colours are the same and the index bits are zero, so all sixteen texels
            // take the first colour.
            b.Put<uint16_t>(c);
            b.Put<uint16_t>(c);
            b.Put<uint32_t>(0);
        }
    } else {
        for (uint32_t i = 0; i < edge * edge; ++i) b.Put<uint16_t>(c);
    }
    return b.out;
}

int AddSolidTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass, uint32_t rgb,
                    bool compressed) {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t l = 0; l < 4; ++l) levels.push_back(SolidLevel(sizeClass, l, rgb, compressed));
    // The flag must match the layout SolidLevel was asked for, since the level's own header does
    // not tell the two apart.
    return pack.AddTexture(stream, name, levels, compressed ? 0 : TEXTURE_FLAG_UNCOMPRESSED);
}

namespace {
// An uncompressed 16-bit texture of four levels; `texel` gives the colour of
// texel (x, y) of level `level`, whose edge is `edge`.
int AddLevelledTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass,
                       const std::function<uint32_t(uint32_t x, uint32_t y, uint32_t level, uint32_t edge)>& texel) {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t l = 0; l < 4; ++l) {
        const uint32_t edge = 256u >> (sizeClass + l);
        Bytes b;
        b.Put<uint32_t>(0xEEEEEEEE);
        b.Put<uint32_t>(sizeClass);
        b.Put<uint32_t>(edge);
        b.Put<uint32_t>(edge);
        for (uint32_t y = 0; y < edge; ++y)
            for (uint32_t x = 0; x < edge; ++x) b.Put<uint16_t>(To565(texel(x, y, l, edge)));
        levels.push_back(std::move(b.out));
    }
    return pack.AddTexture(stream, name, levels, TEXTURE_FLAG_UNCOMPRESSED);
}
} // namespace

int AddLightTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass,
                    const std::function<uint32_t(float dx, float dy)>& light) {
    // Each level from the texel centres of its own size, so that a far,
    // small light keeps its shape; outside the inscribed circle every level
    // is black whatever the picture, so that no square edge can show.
    return AddLevelledTexture(pack, stream, name, sizeClass, [&light](uint32_t x, uint32_t y, uint32_t, uint32_t edge) {
        // Maps texel centres to -1..1 around the middle. At edge 4 the first column gives (0.5 -
        // 2) / 2 = -0.75, and a corner's squared distance of 1.125 exceeds 0.9025, so it is black.
        const float middle = float(edge) / 2;
        const float dx = (float(x) + 0.5f - middle) / middle, dy = (float(y) + 0.5f - middle) / middle;
        return dx * dx + dy * dy < 0.95f * 0.95f ? light(dx, dy) & 0xFFFFFFu : 0u;
    });
}

int AddGlowTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass, uint32_t rgb) {
    return AddLightTexture(pack, stream, name, sizeClass, [rgb](float dx, float dy) {
        // Full colour over the inner third, then a smooth fall to nothing
        // just inside the rim, whiter towards the heart.
        const float r = std::sqrt(dx * dx + dy * dy) / 0.95f;
        // Reaches 1 at r = 0.35 and 0 at r = 1. The next line eases both ends: halfway, at r =
        // 0.675, glow is 0.5.
        const float t = std::clamp((1 - r) / 0.65f, 0.0f, 1.0f);
        const float glow = t * t * (3 - 2 * t);
        const float heart = r < 0.35f ? (1 - r / 0.35f) : 0;
        auto channel = [&](int shift) {
            const float c = float((rgb >> shift) & 0xFF);
            // The heart pulls each channel towards 255. A channel of 64 is 255 in the centre,
            // about 159 at r = 0.175 and unmixed from r = 0.35 outwards.
            return uint32_t(std::min(255.0f, c * glow + (255 - c) * heart * glow)) << shift;
        };
        return channel(16) | channel(8) | channel(0);
    });
}

int AddPatternTexture(ResourcePack& pack, unsigned stream, const std::string& name, uint32_t sizeClass,
                      const std::function<uint32_t(uint32_t, uint32_t)>& texel) {
    return AddLevelledTexture(pack, stream, name, sizeClass,
                              [&texel](uint32_t x, uint32_t y, uint32_t level, uint32_t) {
                                  // Converts to the coordinates of the largest level, so the
                                  // callback sees one picture at all sizes. The smaller levels
                                  // pick single texels and do not average: at level 1 only even
                                  // columns are asked for, and a line one texel wide at x = 3
                                  // disappears.
                                  return texel(x << level, y << level);
                              });
}

void AddSimpleModel(ResourcePack& pack, unsigned stream, const std::string& code,
                    const std::vector<FragmentData>& fragments, const std::vector<std::vector<std::string>>& skins) {
    AddDetailedModel(pack, stream, code, {fragments}, skins);
}

// `shapes` must not be empty when a level map is given. Skins apply to all shapes alike, so each
// skin should list a texture for every fragment of every shape.
void AddDetailedModel(ResourcePack& pack, unsigned stream, const std::string& code,
                      const std::vector<std::vector<FragmentData>>& shapes,
                      const std::vector<std::vector<std::string>>& skins, const std::vector<int>& shapeOfLevel) {
    std::vector<std::string> names;
    std::vector<uint32_t> vertices;
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
        names.push_back(shape == 0 ? code + ".mod" : code + "_" + std::to_string(shape) + ".mod");
        uint32_t count = 0;
        for (const auto& f : shapes[shape])
            for (const auto& k : f.blocks) count += uint32_t(k.mesh.vertices.size());
        vertices.push_back(count);
    }
    // Without a map, a level per shape.
    std::vector<std::string> levelNames = shapeOfLevel.empty() ? names : std::vector<std::string>{};
    std::vector<uint32_t> levelVertices = shapeOfLevel.empty() ? vertices : std::vector<uint32_t>{};
    for (int shape : shapeOfLevel) {
        // A level number outside the range falls back to the nearest shape. With two shapes, the
        // map {0, 1, 5} gives the first shape once and then the second twice, and its names and
        // vertex counts stay paired.
        const size_t k = std::min(size_t(std::max(shape, 0)), shapes.size() - 1);
        levelNames.push_back(names[k]);
        levelVertices.push_back(vertices[k]);
    }
    pack.Add(stream, DM_FILE_RES, code + ".dm", DetailModelBytes(levelNames, levelVertices));
    // Runs over shapes and not levels, so a shape used by several levels is stored once.
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
        const std::string& mod = names[shape];
        std::vector<std::string> textures;
        for (const auto& f : shapes[shape]) textures.push_back(f.texture);
        pack.Add(stream, MODEL_RES, mod, ModelBytes(shapes[shape]));
        // Without skins, the fragments' own textures form the single look. The reference keeps the
        // temporary vector alive until the end of this pass.
        const std::vector<std::vector<std::string>>& looks =
            skins.empty() ? std::vector<std::vector<std::string>>{textures} : skins;
        // The first skin keeps the plain name; the others are numbered.
        std::vector<std::string> skinNames;
        for (size_t k = 0; k < looks.size(); ++k)
            skinNames.push_back(k == 0 ? mod + ".skb" : mod + "." + std::to_string(k) + ".skb");
        pack.Add(stream, SKIN_LIST_RES, mod + ".skl", SkinListBytes(skinNames));
        for (size_t k = 0; k < looks.size(); ++k) {
            std::vector<std::vector<std::string>> frames;
            // Each texture becomes a list of one frame, so the record has one entry per fragment
            // and not one entry with many frames.
            for (const auto& t : looks[k]) frames.push_back({t});
            pack.Add(stream, BIN_SKIN_RES, skinNames[k], SkinRecordBytes(frames, 100));
        }
    }
}

} // namespace sampledata
