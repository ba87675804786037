#pragma once
// Clips one convex polygon, in homogeneous clip coordinates, against the six
// planes of the view volume, one plane after the other, interpolating the
// colours and texture coordinates of the vertices it makes.
#include <cstdint>

// Largest polygon accepted (the vertex count must stay below it).
constexpr int VB_SIZE = 76;
// Each plane adds at most two vertices to a convex polygon: room for them all.
constexpr int CLIP_SLOTS = VB_SIZE + 12;

struct ClipVertexBuffer {
    float position[CLIP_SLOTS][4]; // x, y, z, w
    float colour[CLIP_SLOTS][4];
    float texture[CLIP_SLOTS][2];
};

// `indices` holds the polygon's `n` vertex indices (its vertices are slots 0
// to n - 1) and receives the clipped polygon's, whose number is returned: 0
// when fewer than 3 remain after any plane. `indices` must have room for
// CLIP_SLOTS entries. A polygon that is not convex may need more room than
// that; it is refused (0) rather than written past the buffer.
int ClipPolygon(ClipVertexBuffer* vb, int* indices, int n);
