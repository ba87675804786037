#pragma once
// What the drawing functions share: the device, the packed colour, the one
// vertex record each call fills once and resends, and the tested
// Begin/Vertex/End calls with the texts their failures are reported by.
#include <cstdint>

#include "platform/raster/Device3D.h"
#include "render/scene/D3DCheck.h"

namespace linesdx {

// Passed with every Begin: the device need not track the drawn extents.
constexpr uint32_t kDoNotUpdateExtents = 8;

// The 3D projector's device, fetched anew on every call.
plat::Device3D* Device();

// Only the low 8 bits of each channel count.
inline uint32_t Pack(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    return (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) |
           uint32_t(blue & 0xFF);
}

// The text a failed Begin is reported with. `tightComma` leaves out the blank
// before the comma after the vertex format, as the text functions write it.
const char* BeginText(plat::Primitive primitive, plat::VertexLayout layout, bool tightComma = false);

inline void Begin(plat::Device3D* d3dDevice, plat::Primitive primitive, plat::VertexLayout layout,
                  bool tightComma = false) {
    D3D_CHECK(d3dDevice->Begin(primitive, layout, kDoNotUpdateExtents), BeginText(primitive, layout, tightComma));
}
inline void Send(plat::Device3D* d3dDevice, const void* vertex) {
    D3D_CHECK(d3dDevice->Vertex(vertex), "d3dDevice->Vertex(&vertex)");
}
inline void End(plat::Device3D* d3dDevice) { D3D_CHECK(d3dDevice->End(0), "d3dDevice->End(0)"); }

// A screen vertex: depth 0, reciprocal w 0.5, no specular, no texture.
inline plat::TransformedVertex ScreenVertex(uint32_t color) {
    return plat::TransformedVertex{0.0f, 0.0f, 0.0f, 0.5f, color, 0, 0.0f, 0.0f};
}

inline void SendAt(plat::Device3D* d3dDevice, plat::TransformedVertex& vertex, float x, float y) {
    vertex.sx = x;
    vertex.sy = y;
    Send(d3dDevice, &vertex);
}

// Angles of the curves, computed once at start: the degree, then 30, 15 and
// 90 degrees in radians.
extern const double kDegree;
extern const double k30Degrees;
extern const double k15Degrees;
extern const double k90Degrees;

// The seven points of a quarter arc of a rectangle's corner (x, y): the
// circle's centre lies `radius` inside the corner, `sx` and `sy` (+1 or -1)
// say on which side of the centre the arc lies. `descending` runs the
// angle from 90 down to 0 degrees.
struct QuarterArc {
    double cx, cy, r;
    int sx, sy;
    QuarterArc(float x, float y, float radius, int sx_, int sy_)
        : cx(double(x) - sx_ * double(radius)), cy(double(y) - sy_ * double(radius)), r(radius), sx(sx_), sy(sy_) {}
    // Point i of 7 (0 is at 0 degrees unless descending).
    void Point(int i, bool descending, float* x, float* y) const;
};

} // namespace linesdx
