#pragma once
// The mesh on the 3D device: after loading, its vertices live only in a
// system-memory vertex buffer; drawing transforms, lights and clips them into
// the projector's processed buffers, which alternate from mesh to mesh.
#include "platform/raster/Device3D.h"
#include "render/model/M3DAbstractMesh.h"

class M3DMeshDX : public M3DAbstractMesh {
public:
    // Vertices of each processed buffer: no mesh drawn can have more.
    static constexpr uint32_t VERTEX_BUFFER_SIZE = 1600;

    M3DMeshDX() = default;
    ~M3DMeshDX() override;

    // Also false, with a trace line, for a mesh of more vertices than a
    // processed buffer holds: such a model could never be drawn.
    bool Load(ifpstream& is) override;
    bool Draw() override;
    bool DrawWireframe() override;
    // Shares the source's vertex buffer; takes a copy of its indices.
    void CopyFrom(const M3DMeshDX& src);
    // The device side of a mesh whose vertices are in memory (Reset and
    // AddTriangle, or Load): uploads them and frees the memory copy.
    bool Upload();

    plat::VertexBuffer3D* GetVertexBuffer() const { return vb; }

    // Vertices and triangles submitted since the counters were last set.
    static uint32_t GetVertexCounter() { return verticesSubmitted; }
    static uint32_t GetTriangleCounter() { return trianglesSubmitted; }
    static void SetVertexCounter(uint32_t v) { verticesSubmitted = v; }
    static void SetTriangleCounter(uint32_t v) { trianglesSubmitted = v; }

private:
    void Count() const;

    plat::VertexBuffer3D* vb = nullptr;
    static uint32_t verticesSubmitted;
    static uint32_t trianglesSubmitted;
};
