#pragma once
// What the space around the player draws with: the camera's viewport in
// pixels, a row vector through a 4x4 matrix, and the tested immediate
// Begin/Vertex/End calls with the texts their failures are reported by.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "platform/raster/Device3D.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DCamera.h"

namespace spacedraw {

// Passed with every Begin: the device need not track the drawn extents.
constexpr uint32_t kDoNotUpdateExtents = 8;

struct PixelViewport {
    float x = 0, y = 0, width = 0, height = 0;
};
// The camera's viewport (fractions of the screen) in pixels of the 2D
// projector's screen.
PixelViewport ViewportOf(const M3DCamera& camera);

struct Clip {
    double x, y, z, w;
};
template <typename T>
inline Clip Transform(const M3DMatrix4& m, const Vector3d<T>& p) {
    Clip c;
    double* out[4] = {&c.x, &c.y, &c.z, &c.w};
    for (int k = 0; k < 4; ++k)
        *out[k] = double(p.x) * m.m[0][k] + double(p.y) * m.m[1][k] + double(p.z) * m.m[2][k] + m.m[3][k];
    return c;
}

const char* BeginText(plat::Primitive primitive, plat::VertexLayout layout);

inline void Begin(plat::Device3D* d3dDevice, plat::Primitive primitive, plat::VertexLayout layout) {
    D3D_CHECK(d3dDevice->Begin(primitive, layout, kDoNotUpdateExtents), BeginText(primitive, layout));
}
inline void Send(plat::Device3D* d3dDevice, const void* vertex) {
    D3D_CHECK(d3dDevice->Vertex(vertex), "d3dDevice->Vertex(&vertex)");
}
inline void End(plat::Device3D* d3dDevice) { D3D_CHECK(d3dDevice->End(0), "d3dDevice->End(0)"); }

} // namespace spacedraw
