/*
 * Owns a triangle mesh as two plain arrays with their counts, filled from a stream, by assignment
 * or triangle by triangle. Load, Reset and assignment first empty the mesh through Free. Load
 * builds in local buffers and hands them over once everything has been checked, while Save writes
 * the same layout back. Building by hand takes Reset first, then AddTriangle.
 */
#include "render/model/M3DAbstractMesh.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"

M3DAbstractMesh::~M3DAbstractMesh() { Free(); }

// Leaves null pointers and zero counts, so a second call does nothing.
void M3DAbstractMesh::Free() {
    delete[] pVertices;
    pVertices = nullptr;
    ulVertexCount = 0;
    delete[] pusIndexes;
    pusIndexes = nullptr;
    ulIndexCount = 0;
    capacity = 0;
}

M3DAbstractMesh& M3DAbstractMesh::operator=(const M3DAbstractMesh& o) {
    // Without this test, Free would erase the source before it is copied.
    if (this == &o) return *this;
    Free();
    ulIndexCount = o.ulIndexCount;
    if (o.pusIndexes) {
        pusIndexes = new uint16_t[ulIndexCount];
        std::copy(o.pusIndexes, o.pusIndexes + ulIndexCount, pusIndexes);
    }
    ulVertexCount = o.ulVertexCount;
    if (o.pVertices) {
        pVertices = new M3DVertex[ulVertexCount];
        std::copy(o.pVertices, o.pVertices + ulVertexCount, pVertices);
    }
    return *this;
}

bool M3DAbstractMesh::Load(ifpstream& is) {
    Free();
    auto refuse = [this](const char* why, uint32_t value) {
        Trace(TRACE_RENDERER, "Mesh not loaded: %s (%u)\n", why, value);
        Free();
        return false;
    };
    uint32_t v = 0;
    is >> v;
    if (!is) return refuse("no vertex count", 0);
    std::unique_ptr<M3DVertex[]> vertices;
    // The marker count means no vertex records follow. It is kept as ulVertexCount, with pVertices
    // null, so Save writes the marker again.
    if (v != NO_VERTICES) {
        // Checked before allocating, so a wild count in the stream cannot demand a huge buffer.
        if (v > MAX_VERTICES) return refuse("too many vertices", v);
        vertices.reset(new M3DVertex[v]);
        is.read(reinterpret_cast<char*>(vertices.get()), std::streamsize(v) * std::streamsize(sizeof(M3DVertex)));
        if (!is) return refuse("short vertex records", v);
    }
    uint32_t n = 0;
    is >> n;
    if (!is) return refuse("no index count", 0);
    if (n > MAX_INDICES) return refuse("too many indices", n);
    std::unique_ptr<uint16_t[]> indices(new uint16_t[n]);
    // With no vertices this is 0, so the first index read is refused. With 4 vertices, indices 0
    // to 3 pass.
    const uint32_t addressable = v == NO_VERTICES ? 0 : v;
    for (uint32_t i = 0; i < n; ++i) {
        is >> indices[i];
        if (!is) return refuse("short indices", n);
        if (indices[i] >= addressable) return refuse("index past the vertices", indices[i]);
    }
    // Nothing can fail from here on, so the mesh takes both buffers together with their counts.
    ulVertexCount = v;
    pVertices = vertices.release();
    ulIndexCount = n;
    pusIndexes = indices.release();
    return true;
}

bool M3DAbstractMesh::Save(ofpstream& os) {
    os << ulVertexCount;
    if (ulVertexCount != NO_VERTICES && pVertices)
        os.write(reinterpret_cast<const char*>(pVertices), std::streamsize(ulVertexCount) * 32);
    os << ulIndexCount;
    for (uint32_t i = 0; i < ulIndexCount; ++i) os << pusIndexes[i];
    return bool(os);
}

void M3DAbstractMesh::Reset(uint32_t n) {
    Free();
    pusIndexes = new uint16_t[size_t(n) * 3]();
    pVertices = new M3DVertex[n]();
    capacity = n;
}

bool M3DAbstractMesh::AddTriangle(const M3DTriangle& t) {
    const uint32_t k = ulIndexCount;
    // Room comes from Reset alone; after Load or assignment capacity is 0 and this refuses. With
    // room for 7 vertices, two triangles fit and the third fails, as 6 + 3 > 7. The MAX_VERTICES
    // test keeps the 16-bit indices below from wrapping.
    if (!pVertices || uint64_t(k) + 3 > capacity || k + 3 > MAX_VERTICES) return false;
    for (uint32_t i = 0; i < 3; ++i) {
        pVertices[k + i] = t.v[i];
        pusIndexes[k + i] = uint16_t(k + i);
    }
    ulIndexCount += 3;
    ulVertexCount += 3;
    return true;
}

M3DTriangle M3DAbstractMesh::GetTriangle(uint32_t i) const {
    ASSERT(uint64_t(i) * 3 + 2 < ulIndexCount);
    M3DTriangle t;
    for (int k = 0; k < 3; ++k) t.v[k] = pVertices[pusIndexes[3 * i + k]];
    return t;
}

const M3DVertex& M3DAbstractMesh::GetTriangleVertex(const M3DTriangle& t, int k) {
    ASSERT(k >= 0 && k <= 2);
    return t.v[k];
}

bool M3DAbstractMesh::VerticesEqual(const M3DVertex& a, const M3DVertex& b) {
    constexpr float bound = 0.0001f;
    const float d[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
    // Compares positions only, not the other vertex data. Written as a negated range test so that
    // a NaN difference counts as unequal.
    for (float e : d)
        if (!(e >= -bound && e <= bound)) return false;
    return true;
}

bool M3DAbstractMesh::TrianglesEqual(const M3DTriangle& a, const M3DTriangle& b) {
    // Corners are compared in order, so the same triangle starting at another corner does not
    // match.
    return VerticesEqual(a.v[0], b.v[0]) && VerticesEqual(a.v[1], b.v[1]) && VerticesEqual(a.v[2], b.v[2]);
}

bool M3DAbstractMesh::FindTriangle(const M3DTriangle& t) const {
    for (uint32_t i = 0; i < GetTriangleCount(); ++i)
        if (TrianglesEqual(GetTriangle(i), t)) return true;
    return false;
}

ofpstream& operator<<(ofpstream& os, M3DAbstractMesh* mesh) {
    mesh->Save(os);
    return os;
}

// Drops Load's result; call Load directly where a refusal matters.
ifpstream& operator>>(ifpstream& is, M3DAbstractMesh* mesh) {
    mesh->Load(is);
    return is;
}
