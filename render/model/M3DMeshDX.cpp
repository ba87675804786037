/*
 * Moves mesh vertices from memory into a device vertex buffer and draws from there, while the
 * indices stay in memory. Load checks the vertex count and then calls Upload, on which Draw and
 * DrawWireframe depend. Copies share one buffer by reference count, and two static counters add up
 * what all meshes submit.
 */
#include "render/model/M3DMeshDX.h"

#include <algorithm>
#include <cstring>

#include "foundation/Trace.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"

// Load checks a mesh against this class's limit, but Draw fills the projector's buffers, so the
// two sizes have to agree.
static_assert(M3DMeshDX::VERTEX_BUFFER_SIZE == Projector3DDX::VERTEX_BUFFER_SIZE);

uint32_t M3DMeshDX::verticesSubmitted = 0;
uint32_t M3DMeshDX::trianglesSubmitted = 0;

M3DAbstractMesh* RendererAbstractFactory::CreateMesh() {
    M3DAbstractMesh* m = SelectedRenderer() == 1 ? new M3DMeshDX : nullptr;
    ASSERT(m);
    return m;
}

M3DMeshDX::~M3DMeshDX() {
    if (vb) vb->Release();
    vb = nullptr;
    ulVertexCount = 0;
}

bool M3DMeshDX::Load(ifpstream& is) {
    if (!M3DAbstractMesh::Load(is)) return false;
    // A mesh of 1600 vertices passes; one of 1601 is freed and refused before any device buffer is
    // made.
    if (ulVertexCount == NO_VERTICES || ulVertexCount > VERTEX_BUFFER_SIZE) {
        Trace(TRACE_RENDERER, "Mesh not loaded: %u vertices, at most %u can be drawn\n",
              ulVertexCount, VERTEX_BUFFER_SIZE);
        Free();
        return false;
    }
    return Upload();
}

bool M3DMeshDX::Upload() {
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Engine3D* d3d = p3ddx->GetDirect3D();
    ASSERT(d3d);
    if (vb) vb->Release();
    vb = nullptr;
    // With no vertices vb stays null, which both drawing methods take as nothing to draw.
    if (ulVertexCount > 0) {
        D3D_CHECK(d3d->CreateVertexBuffer(plat::VertexLayout::Normal, ulVertexCount, &vb),
                  "d3d->CreateVertexBuffer(&vbdesc,&vb,0,NULL)");
        void* vbp = nullptr;
        uint32_t size = 0;
        D3D_CHECK(vb->Lock(&vbp, &size), "vb->Lock(DDLOCK_WRITEONLY,reinterpret_cast<void**>(&vbp),&size)");
        std::memcpy(vbp, pVertices, size_t(ulVertexCount) * sizeof(M3DVertex));
        D3D_CHECK(vb->Unlock(), "vb->Unlock()");
    }
    delete[] pVertices;
    pVertices = nullptr;
    return true;
}

void M3DMeshDX::Count() const {
    verticesSubmitted += ulVertexCount;
    trianglesSubmitted += ulIndexCount / 3;
}

bool M3DMeshDX::Draw() {
    Count();
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Device3D* pD3DDevice = p3ddx->GetD3DDevice();
    ASSERT(pD3DDevice);
    plat::VertexBuffer3D* pb = p3ddx->GetProcessedBuffer();
    ASSERT(ulVertexCount <= VERTEX_BUFFER_SIZE);
    if (!vb || ulIndexCount == 0) return true;
    // Lighting happens in this call, so the material must be current before Draw. The vertices
    // land at index 0 of pb, so the mesh's indices fit unchanged.
    D3D_CHECK(pb->ProcessVertices(plat::kProcessLight | plat::kProcessTransform | plat::kProcessClip, 0,
                                  ulVertexCount, vb, 0, pD3DDevice, 0),
              "pb->ProcessVertices(D3DVOP_LIGHT | D3DVOP_TRANSFORM | D3DVOP_CLIP,0,ulVertexCount,vb,0,pD3DDevice,0)");
    // pb was fetched before this step, so the draw below still uses the buffer just filled.
    p3ddx->NextProcessedBuffer();
    D3D_CHECK(pD3DDevice->DrawIndexedPrimitiveVB(plat::Primitive::TriangleList, pb, pusIndexes, ulIndexCount, 0),
              "pD3DDevice->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST,pb,pusIndexes,ulIndexCount, "
              "D3DDP_DONOTUPDATEEXTENTS)");
    return true;
}

bool M3DMeshDX::DrawWireframe() {
    Count();
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Device3D* pD3DDevice = p3ddx->GetD3DDevice();
    ASSERT(pD3DDevice);
    if (!vb) return true;
    void* vbp = nullptr;
    uint32_t size = 0;
    D3D_CHECK(vb->Lock(&vbp, &size), "vb->Lock(DDLOCK_READONLY,reinterpret_cast<void**>(&vbp),&size)");
    const auto* v = static_cast<const M3DVertex*>(vbp);
    D3D_CHECK(pD3DDevice->Begin(plat::Primitive::LineList, plat::VertexLayout::Lit, 0),
              "d3dDevice->Begin(D3DPT_LINELIST,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)");
    // Testing t + 2 keeps the unsigned arithmetic from wrapping on an empty mesh and skips a
    // trailing partial triangle: 7 indices give triangles at 0 and 3. Each triangle goes out as
    // three edges, six vertices.
    for (uint32_t t = 0; t + 2 < ulIndexCount; t += 3) {
        const uint16_t a = pusIndexes[t], b = pusIndexes[t + 1], c = pusIndexes[t + 2];
        for (uint16_t i : {a, b, b, c, c, a}) {
            const plat::LitVertex vertex{v[i].x, v[i].y, v[i].z, 0, 0xFFFFFFFF, 0, 0, 0};
            D3D_CHECK(pD3DDevice->Vertex(&vertex), "d3dDevice->Vertex(&vertex)");
        }
    }
    D3D_CHECK(pD3DDevice->End(0), "pD3DDevice->End(0)");
    D3D_CHECK(vb->Unlock(), "vb->Unlock()");
    return true;
}

void M3DMeshDX::CopyFrom(const M3DMeshDX& src) {
    // Only fresh meshes are copied into, but what they hold is freed all the same.
    delete[] pusIndexes;
    ulIndexCount = src.ulIndexCount;
    pusIndexes = new uint16_t[ulIndexCount];
    std::copy(src.pusIndexes, src.pusIndexes + ulIndexCount, pusIndexes);
    ulVertexCount = src.ulVertexCount;
    if (vb) vb->Release();
    // The copy takes its own reference, so either mesh can go first. Vertices still in the
    // source's memory are not copied: upload the source before copying it.
    vb = src.vb;
    if (vb) vb->AddRef();
}
