#pragma once
// Writes ".col" collision models: from a triangle mesh it lists the
// triangles touching each cube of the 16 x 16 x 16 grid, builds the tree of
// boxes over the non-empty cubes and lays everything out as the reader
// expects. The sample data tool writes its models with it.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vector3d.h"

struct CollisionMesh {
    struct Face {
        uint16_t vertex[3];
        int section = 0;       // 0..121
        bool twoSided = false; // hit from either side
    };
    std::vector<Vector3d<float>> vertexes; // within [-0.5, 0.5]^3
    std::vector<Face> faces;

    // Scales and centres the mesh so that its largest extent spans the cube
    // [-0.5, 0.5] (the form the models are kept in).
    void Normalize();
    // Adds the 12 triangles of the box of the given half-extents around
    // centre, facing outwards, all of one section.
    void AddBox(const Vector3d<float>& centre, const Vector3d<float>& half, int section);
};

// The bytes of the ".col" file of the mesh. Throws std::runtime_error when
// the mesh cannot be stored (too many vertexes or triangles, a vertex outside
// the cube, a cube touched by more than 255 triangles).
std::vector<uint8_t> WriteCollisionModel(const CollisionMesh& mesh);
