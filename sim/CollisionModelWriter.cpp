/*
 * Turns a mesh held in memory into the bytes of a collision model file, in the layout
 * CollisionModel::Read accepts. WriteCollisionModel validates the mesh, computes a plane for each
 * face, lists the faces near each grid cube, has TreeBuilder halve the non-empty cubes into a
 * binary tree, and then emits header and tables. Vertexes must already lie in the normalised cube:
 * Normalize brings them there, and the writer throws instead of rescaling. Normalize should run
 * after the last AddBox, since it fits the whole mesh at once.
 */
#include "sim/CollisionModelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "sim/CollisionModel.h"

namespace {

using CM = CollisionModel;

// Appends the value's bytes as they lie in memory; the reader copies them back the same way, so
// both rely on the same byte order.
template <class T>
void Put(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Grid indexes along x, y and z, each 0 to 15.
struct Cube {
    uint8_t i, j, k;
};

// Whether the triangle may touch the cube: their bounding boxes overlap and
// the triangle's plane passes through the cube. Conservative, so a cube may
// list a triangle that only comes near it, never miss one that touches it.
bool TriangleTouchesCube(const Vector3d<float> p[3], const Vector3d<double>& normal, double d, unsigned i,
                         unsigned j, unsigned k) {
    const double lo[3] = {i / 16.0 - 0.5, j / 16.0 - 0.5, k / 16.0 - 0.5};
    const double size = 1.0 / 16;
    const double eps = 1e-6;
    const double px[3] = {p[0].x, p[1].x, p[2].x}, py[3] = {p[0].y, p[1].y, p[2].y}, pz[3] = {p[0].z, p[1].z, p[2].z};
    const double* axes[3] = {px, py, pz};
    for (unsigned a = 0; a < 3; ++a) {
        const double mn = std::min({axes[a][0], axes[a][1], axes[a][2]});
        const double mx = std::max({axes[a][0], axes[a][1], axes[a][2]});
        // The tolerance makes cubes on both sides of a shared face list a triangle lying in it:
        // one flat at x = 0 goes to cubes 7 and 8 along x.
        if (mx < lo[a] - eps || mn > lo[a] + size + eps) return false;
    }
    const double c[3] = {lo[0] + size / 2, lo[1] + size / 2, lo[2] + size / 2};
    // The farthest a cube's corner reaches from its centre along the normal: 0.03125 for an
    // axis-aligned normal, more for a slanted one. A face without area has a zero normal and d of
    // 0, so it passes here and its bounding box alone decides.
    const double r = size / 2 * (std::fabs(normal.x) + std::fabs(normal.y) + std::fabs(normal.z));
    const double s = normal.x * c[0] + normal.y * c[1] + normal.z * c[2] - d;
    return std::fabs(s) <= r + eps;
}

// Builds the tree by recursive halving. Its nodes must already contain the index passed to Build,
// and the range of cubes must not be empty. With at most 4096 cubes it makes at most 8191 nodes,
// which fit 16-bit links, and goes 12 levels deep, well inside the reader's limit of 64.
struct TreeBuilder {
    std::vector<CM::Node> nodes;

    void Build(unsigned index, std::vector<Cube>::iterator first, std::vector<Cube>::iterator last) {
        CM::Node& n = nodes[index];
        uint8_t lo[3] = {15, 15, 15}, hi[3] = {0, 0, 0};
        for (auto c = first; c != last; ++c) {
            const uint8_t v[3] = {c->i, c->j, c->k};
            for (unsigned a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        }
        std::copy(lo, lo + 3, n.low);
        std::copy(hi, hi + 3, n.high);
        if (last - first == 1) return;
        unsigned axis = 0;
        for (unsigned a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
        // Equal positions along the axis are ordered by the whole cube index, since std::sort is
        // not stable and the output would otherwise depend on the library.
        std::sort(first, last, [axis](const Cube& x, const Cube& y) {
            const uint8_t vx[3] = {x.i, x.j, x.k}, vy[3] = {y.i, y.j, y.k};
            return vx[axis] != vy[axis] ? vx[axis] < vy[axis]
                                        : (x.i * 256 + x.j * 16 + x.k) < (y.i * 256 + y.j * 16 + y.k);
        });
        // Five cubes split into two and three; with at least two cubes neither half is empty.
        const auto middle = first + (last - first) / 2;
        const unsigned child = unsigned(nodes.size());
        // The resize may move the array, so n must not be used from here on; the links are set
        // through fresh indexing. Children come in adjacent pairs after the root, so a firstChild
        // of 0 can only mean a leaf.
        nodes.resize(nodes.size() + 2);
        nodes[index].firstChild = uint16_t(child);
        nodes[child].sibling = uint16_t(child + 1);
        Build(child, first, middle);
        Build(child + 1, middle, last);
    }
};

} // namespace

// Centres the mesh and divides all axes by the longest side, which keeps its proportions: a 4 x 2
// x 1 box becomes 1 x 0.5 x 0.25. A mesh whose vertexes all coincide has no span to divide by and
// is left as it is.
void CollisionMesh::Normalize() {
    if (vertexes.empty()) return;
    Vector3d<float> lo = vertexes[0], hi = vertexes[0];
    for (const auto& v : vertexes) {
        lo = Vector3d<float>(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = Vector3d<float>(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    const float span = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    if (span <= 0) return;
    const Vector3d<float> centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // Rounding could carry a coordinate just past 0.5, which WriteCollisionModel refuses, hence
    // the clamp.
    for (auto& v : vertexes)
        v = Vector3d<float>(std::clamp((v.x - centre.x) / span, -0.5f, 0.5f),
                            std::clamp((v.y - centre.y) / span, -0.5f, 0.5f),
                            std::clamp((v.z - centre.z) / span, -0.5f, 0.5f));
}

void CollisionMesh::AddBox(const Vector3d<float>& centre, const Vector3d<float>& half, int section) {
    const uint16_t base = uint16_t(vertexes.size());
    // The bits of the corner number choose the sides: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5 is thus at +x, -y, +z.
    for (unsigned v = 0; v < 8; ++v)
        vertexes.emplace_back(centre.x + (v & 1 ? half.x : -half.x), centre.y + (v & 2 ? half.y : -half.y),
                              centre.z + (v & 4 ? half.z : -half.z));
    // Each face as two triangles; the corners below run clockwise seen from
    // outside, so each triangle takes them in reverse.
    static const uint16_t quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& q : quads) {
        // The quad 0, 2, 6, 4 on the -x side gives triangles 0, 6, 2 and 0, 4, 6, whose normals
        // point outward to -x.
        faces.push_back({{uint16_t(base + q[0]), uint16_t(base + q[2]), uint16_t(base + q[1])}, section, false});
        faces.push_back({{uint16_t(base + q[0]), uint16_t(base + q[3]), uint16_t(base + q[2])}, section, false});
    }
}

std::vector<uint8_t> WriteCollisionModel(const CollisionMesh& mesh) {
    if (mesh.vertexes.size() > CM::MAX_VERTEXES) throw std::runtime_error("collision model: too many vertexes");
    if (mesh.faces.size() > CM::MAX_TRIANGLES) throw std::runtime_error("collision model: too many triangles");
    Vector3d<float> extents(0, 0, 0);
    for (const auto& v : mesh.vertexes) {
        if (std::fabs(v.x) > 0.5f || std::fabs(v.y) > 0.5f || std::fabs(v.z) > 0.5f)
            throw std::runtime_error("collision model: a vertex lies outside the cube [-0.5, 0.5]");
        // The largest distance from the origin along each axis, so x values from -0.1 to 0.4 give
        // 0.4 and the box stays centred on the origin.
        extents = Vector3d<float>(std::max(extents.x, std::fabs(v.x)), std::max(extents.y, std::fabs(v.y)),
                                  std::max(extents.z, std::fabs(v.z)));
    }

    struct Plane {
        Vector3d<double> normal;
        double d;
    };
    std::vector<Plane> planes;
    uint32_t sectionBits[4] = {0, 0, 0, 0};
    for (const auto& f : mesh.faces) {
        for (uint16_t v : f.vertex)
            if (v >= mesh.vertexes.size()) throw std::runtime_error("collision model: a face names no vertex");
        if (f.section < 0 || f.section >= CM::NUMBER_OF_DAMAGEABLE_SECTION_TYPES)
            throw std::runtime_error("collision model: a section type outside 0..121");
        sectionBits[f.section / 32] |= 1u << (f.section % 32);
        const Vector3d<double> p0(mesh.vertexes[f.vertex[0]]), p1(mesh.vertexes[f.vertex[1]]),
            p2(mesh.vertexes[f.vertex[2]]);
        Vector3d<double> n = (p1 - p0) ^ (p2 - p0);
        // A face without area keeps a zero normal, which avoids a division by zero.
        if (n.LengthSquared() > 0) n.Normalize();
        // The normal is rounded to a float before d is derived from it, so the cube test uses
        // exactly the plane that the file will hold.
        const Vector3d<float> nf(n);
        planes.push_back({Vector3d<double>(nf), float(Vector3d<double>(nf).Dot(p0))});
    }
    unsigned numSections = 0;
    // Counts distinct section types, not faces: twelve faces of one type count as 1.
    for (uint32_t w : sectionBits) numSections += unsigned(__builtin_popcount(w));

    std::vector<uint16_t> cubes(CM::NUMBER_OF_CUBES, 0);
    // Entry 0 is the empty list shared by all cubes that no triangle touches, whose table entries
    // stay 0.
    std::vector<uint16_t> hits{0};
    std::vector<Cube> nonEmpty;
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned j = 0; j < 16; ++j)
            for (unsigned k = 0; k < 16; ++k) {
                std::vector<uint16_t> list;
                for (size_t t = 0; t < mesh.faces.size(); ++t) {
                    const auto& f = mesh.faces[t];
                    const Vector3d<float> p[3] = {mesh.vertexes[f.vertex[0]], mesh.vertexes[f.vertex[1]],
                                                  mesh.vertexes[f.vertex[2]]};
                    if (TriangleTouchesCube(p, planes[t].normal, planes[t].d, i, j, k)) list.push_back(uint16_t(t));
                }
                if (list.empty()) continue;
                if (list.size() > CM::MAX_CUBE_TRIANGLES)
                    throw std::runtime_error("collision model: a cube touched by more than 255 triangles");
                // Bounds the total as well as the offsets, because the header stores the number of
                // entries in 16 bits too.
                if (hits.size() + list.size() + 1 > 0xFFFF)
                    throw std::runtime_error("collision model: the hit lists outgrow 16-bit offsets");
                // The offset is taken before the list is appended and so points at its count. If
                // the first non-empty cube lists 3 triangles, it gets offset 1 and the next one
                // offset 5.
                cubes[(i * 16 + j) * 16 + k] = uint16_t(hits.size());
                hits.push_back(uint16_t(list.size()));
                hits.insert(hits.end(), list.begin(), list.end());
                nonEmpty.push_back({uint8_t(i), uint8_t(j), uint8_t(k)});
            }

    TreeBuilder tree;
    // Build needs a root and at least one cube. Without any, the tree stays empty, which the
    // reader accepts because no cube then needs a leaf.
    if (!nonEmpty.empty()) {
        tree.nodes.resize(1);
        tree.Build(0, nonEmpty.begin(), nonEmpty.end());
    }

    std::vector<uint8_t> out;
    // Has to equal the bytes written after the header, since the reader refuses any other size.
    const uint32_t dataSize = uint32_t(CM::CUBES_SIZE + mesh.vertexes.size() * CM::VERTEX_SIZE +
                                       mesh.faces.size() * CM::TRIANGLE_SIZE + hits.size() * 2 +
                                       tree.nodes.size() * CM::OBB_SIZE);
    out.reserve(CM::HEADER_SIZE + dataSize);
    Put<uint16_t>(out, uint16_t(mesh.vertexes.size()));
    Put<uint16_t>(out, uint16_t(mesh.faces.size()));
    Put<uint16_t>(out, uint16_t(hits.size()));
    Put<uint16_t>(out, uint16_t(tree.nodes.size()));
    Put<uint32_t>(out, dataSize);
    Put<float>(out, extents.x);
    Put<float>(out, extents.y);
    Put<float>(out, extents.z);
    Put<uint32_t>(out, numSections);
    for (uint32_t w : sectionBits) Put<uint32_t>(out, w);
    for (uint16_t c : cubes) Put<uint16_t>(out, c);
    for (const auto& v : mesh.vertexes) {
        Put<float>(out, v.x);
        Put<float>(out, v.y);
        Put<float>(out, v.z);
    }
    for (size_t t = 0; t < mesh.faces.size(); ++t) {
        const auto& f = mesh.faces[t];
        Put<float>(out, float(planes[t].normal.x));
        Put<float>(out, float(planes[t].normal.y));
        Put<float>(out, float(planes[t].normal.z));
        Put<float>(out, float(planes[t].d));
        for (uint16_t v : f.vertex) Put<uint16_t>(out, v);
        // Section 61 on a two-sided face, for example, is stored as 122 + 1 = 123.
        Put<uint16_t>(out, uint16_t((f.twoSided ? 1 : 0) | (f.section << 1)));
    }
    for (uint16_t h : hits) Put<uint16_t>(out, h);
    for (const auto& n : tree.nodes) {
        out.push_back(uint8_t(n.low[0] | (n.high[0] << 4)));
        out.push_back(uint8_t(n.low[1] | (n.high[1] << 4)));
        // Along z the high index takes the lower four bits, as the reader expects: a range of 2 to
        // 5 is stored as 0x25. The zero byte after it fills the gap before the links at offset 4.
        out.push_back(uint8_t(n.high[2] | (n.low[2] << 4)));
        out.push_back(0);
        Put<uint16_t>(out, n.firstChild);
        Put<uint16_t>(out, n.sibling);
    }
    return out;
}
