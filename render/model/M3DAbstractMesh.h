#pragma once
// The device-independent triangle mesh of a material block: 32-byte vertices
// and a list of 16-bit indices, three a triangle, with its stream form:
// vertex count, the vertex records (none when the count is 0xFFFFFFFF),
// index count, the indices.
#include <cstdint>

#include "platform/raster/RasterTypes.h"

class ifpstream;
class ofpstream;

using M3DVertex = plat::NormalVertex;
struct M3DTriangle {
    M3DVertex v[3];
};

class M3DAbstractMesh {
public:
    static constexpr uint32_t NO_VERTICES = 0xFFFFFFFF;
    // Indices are 16 bits: no more vertices can be addressed.
    static constexpr uint32_t MAX_VERTICES = 65536;
    static constexpr uint32_t MAX_INDICES = 3 * 1024 * 1024;

    M3DAbstractMesh() = default;
    virtual ~M3DAbstractMesh();
    M3DAbstractMesh(const M3DAbstractMesh&) = delete;
    M3DAbstractMesh& operator=(const M3DAbstractMesh& o);

    // False, with a trace line and the mesh left empty, when the stream is
    // short or its counts or indices are out of range.
    virtual bool Load(ifpstream& is);
    virtual bool Save(ofpstream& os);
    virtual bool Draw() { return true; }
    virtual bool DrawWireframe() { return true; }

    // Room for n vertices (n / 3 triangles), both counts 0.
    void Reset(uint32_t n);
    // False (nothing added) when the room Reset made is used up.
    bool AddTriangle(const M3DTriangle& t);
    M3DTriangle GetTriangle(uint32_t i) const;
    uint32_t GetTriangleCount() const { return ulIndexCount / 3; }
    static const M3DVertex& GetTriangleVertex(const M3DTriangle& t, int k);
    static bool VerticesEqual(const M3DVertex& a, const M3DVertex& b);
    static bool TrianglesEqual(const M3DTriangle& a, const M3DTriangle& b);
    bool FindTriangle(const M3DTriangle& t) const;

    M3DVertex* GetVertices() const { return pVertices; }
    uint32_t GetVertexCount() const { return ulVertexCount; }
    const uint16_t* GetIndices() const { return pusIndexes; }
    uint32_t GetIndexCount() const { return ulIndexCount; }

protected:
    void Free();

    uint32_t ulVertexCount = 0;
    M3DVertex* pVertices = nullptr;
    uint32_t ulIndexCount = 0;
    uint16_t* pusIndexes = nullptr;
    uint32_t capacity = 0; // vertices Reset made room for
};

ofpstream& operator<<(ofpstream& os, M3DAbstractMesh* mesh);
ifpstream& operator>>(ifpstream& is, M3DAbstractMesh* mesh);
