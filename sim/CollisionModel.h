#pragma once
// The shape against which the exact collision and hit tests run: a triangle
// mesh normalised into the cube [-0.5, 0.5]^3, a 16 x 16 x 16 grid of cubes
// over that space with the triangles that touch each cube, and a binary tree
// of grid-aligned boxes over the non-empty cubes. A thing's definition uses
// the model at a scale: world units per normalised unit.
//
// Models come from ".col" files: a 44-byte header and one data block (the
// cube grid, vertexes, triangles, hit lists and tree, in that order). Every
// count, offset and index of a file is checked when it loads; a model that
// fails a check is refused whole, so the queries never meet a bad one.
//
// A model made from half-extents alone has no triangles: its queries answer
// for the box, with the box hit code. Tests and benchmarks of the located
// things use it where the shape does not matter.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vector3d.h"
#include "world/ModelMatrix.h"

class CollisionInfo;
class RandomNumberGenerator;

class CollisionModel {
public:
    static constexpr unsigned HEADER_SIZE = 44;
    static constexpr unsigned GRID = 16;
    static constexpr unsigned NUMBER_OF_CUBES = GRID * GRID * GRID;
    static constexpr unsigned CUBES_SIZE = NUMBER_OF_CUBES * 2;
    static constexpr unsigned VERTEX_SIZE = 12;
    static constexpr unsigned TRIANGLE_SIZE = 24;
    static constexpr unsigned OBB_SIZE = 8;
    static constexpr unsigned MAX_VERTEXES = 15300;
    static constexpr unsigned MAX_TRIANGLES = 5100;
    static constexpr unsigned MAX_CUBE_TRIANGLES = 255;
    static constexpr unsigned MAX_TREE_DEPTH = 64;
    static constexpr int NUMBER_OF_DAMAGEABLE_SECTION_TYPES = 122;
    // The section reported for a side represented by its box alone.
    static constexpr int32_t BOX_SECTION = 61;

    struct Triangle {
        Vector3d<float> normal;
        float d = 0; // the plane: normal . p = d
        uint16_t vertex[3] = {0, 0, 0};
        uint16_t flags = 0; // bit 0 two-sided, bits 1..7 the section type

        bool IsTwoSided() const { return (flags & 1) != 0; }
        int Section() const { return (flags >> 1) & 0x7F; }
    };

    struct Node {
        uint8_t low[3] = {0, 0, 0};  // lowest cube index along x, y, z
        uint8_t high[3] = {0, 0, 0}; // highest cube index along x, y, z (inclusive)
        uint16_t firstChild = 0;     // 0 for a leaf
        uint16_t sibling = 0;

        bool IsLeaf() const { return firstChild == 0; }
    };

    // An empty model: no triangles, extents 0.
    CollisionModel();
    // A box-shaped model of the given normalised half-extents, without
    // triangles.
    explicit CollisionModel(const Vector3d<double>& halfExtents);

    // Loads "<path>.col" (path without its extension, found ignoring case).
    // False when the file cannot be read; a file that can be read but is not
    // a sound model ends the program with a message naming the file and the
    // check it failed.
    bool Load(const std::string& path);
    // Reads a model from the bytes of a ".col" file. On refusal the model is
    // left empty, false is returned and `error` names the failed check.
    bool Read(const uint8_t* bytes, size_t size, std::string& error);

    void SetScale(double newScale);
    float GetScale() const { return scale; }
    float GetInverseScale() const { return inverseScale; }
    Vector3d<double> GetExtents() const { return Vector3d<double>(extents); }
    Vector3d<double> GetScaledExtents() const { return Vector3d<double>(scaledExtents); }
    Vector3d<double> GetMarginExtents() const { return Vector3d<double>(marginExtents); }

    bool HasTriangles() const { return loaded; }
    unsigned GetVertexCount() const { return unsigned(vertexes.size()); }
    unsigned GetTriangleCount() const { return unsigned(triangles.size()); }
    unsigned GetNodeCount() const { return unsigned(nodes.size()); }
    int GetDamageableSectionCount() const { return int(numDamageableSections); }
    bool HasSectionType(int sectionType) const;

    // A point of the surface (normalised units) and the normal there, drawn
    // from the given generator (the simulation's own). False, with both left
    // alone, when the model has no triangles.
    bool GetRandomSurfacePoint(RandomNumberGenerator& random, Vector3d<float>& point, Vector3d<float>& normal) const;

    // The section most listed in cube (i, j, k), the one met first from the
    // list's end among equals; an empty cube gives the box section.
    int MostCommonSection(unsigned i, unsigned j, unsigned k) const;

    // The other model, its axes turned into this model's by the first three
    // rows of placement and its centre at position (this model's axes, world
    // units), against this one. Both models' scales are set by the caller.
    // On contact the record holds the hit point and normal in this model's
    // axes and world units and this model's section as side 0's.
    bool ModelHit(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                  CollisionInfo& record, bool boxesOnly);
    // This model stands for a thing represented by its oriented box; the
    // other model's triangles facing against relativeVelocity are tested
    // against that box.
    bool ModelHitSampled(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                         CollisionInfo& record, const Vector3d<float>& relativeVelocity, bool boxesOnly);
    // The segment from start to end (this model's axes, world units, relative
    // to its centre) against the model; on a hit the record holds the hit
    // point, the normal and the section as side 1's. Coarse: the first
    // non-empty cube along the segment counts as the hit.
    bool SegmentHit(const Vector3d<float>& start, const Vector3d<float>& end, CollisionInfo& record, bool coarse);

private:
    friend struct CollisionQuery;

    uint16_t HitOffset(unsigned i, unsigned j, unsigned k) const { return cubes[(i * GRID + j) * GRID + k]; }
    void Clear();

    bool BoxModelHit(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                     CollisionInfo& record, bool boxesOnly);
    bool BoxSegmentHit(const Vector3d<float>& start, const Vector3d<float>& end, CollisionInfo& record);

    bool loaded = false;
    Vector3d<float> extents;
    uint32_t numDamageableSections = 0;
    uint32_t sectionTypes[4] = {0, 0, 0, 0};
    std::vector<uint16_t> cubes;
    std::vector<Vector3d<float>> vertexes;
    std::vector<Triangle> triangles;
    std::vector<uint16_t> hits;
    std::vector<Node> nodes;
    std::vector<uint32_t> trianglesTested;
    unsigned highestTestedTriangle = 0;

    float scale = 0;
    float inverseScale = 0;
    Vector3d<float> scaledExtents;
    Vector3d<float> marginExtents;
};
