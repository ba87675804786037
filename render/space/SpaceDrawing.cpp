/*
 * Converts a camera's fractional viewport to pixels and picks the text that reports a failed
 * Begin.
 */
#include "render/space/SpaceDrawing.h"

#include "render/projectors/Projector2D.h"

namespace spacedraw {

PixelViewport ViewportOf(const M3DCamera& camera) {
    int w = 0, h = 0;
    // Without a 2D projector the size stays 0 by 0 and so does the whole result. On a 640 wide
    // screen, x = 0.5 becomes 320.
    if (Projector2D* p = TheProjector2D()) p->GetScreenSize(&w, &h);
    float x, y, width, height;
    camera.GetViewport(x, y, width, height);
    return {x * float(w), y * float(h), width * float(w), height * float(h)};
}

const char* BeginText(plat::Primitive primitive, plat::VertexLayout layout) {
    if (primitive == plat::Primitive::PointList)
        return "d3dDevice->Begin(D3DPT_POINTLIST,D3DFVF_TLVERTEX,D3DDP_DONOTUPDATEEXTENTS)";
    if (layout == plat::VertexLayout::Lit)
        return "d3dDevice->Begin(D3DPT_TRIANGLELIST,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)";
    return "d3dDevice->Begin(D3DPT_TRIANGLELIST,D3DFVF_TLVERTEX,D3DDP_DONOTUPDATEEXTENTS)";
}

} // namespace spacedraw
