// The rounded screen primitives and the world-space lines, which share the
// quarter arcs' points.
#include <array>
#include <cmath>
#include <initializer_list>

#include "foundation/Assert.h"
#include "render/draw/LinesDevice.h"
#include "render/draw/M3DLinesDX.h"

using plat::Primitive;
using plat::VertexLayout;

namespace linesdx {

// The angles below are products of this value, so it has to stay first: definitions in one file
// are initialised from top to bottom. The header's extern declarations give these const values
// external linkage.
const double kDegree = 3.141592653589793 / 180.0;
const double k30Degrees = 30.0 * kDegree;
const double k15Degrees = 15.0 * kDegree;
const double k90Degrees = 90.0 * kDegree;

// The angles are counted in steps rather than summed, so that every quarter
// has its seven points with 0 and 90 degrees exactly at its ends.
void QuarterArc::Point(int i, bool descending, float* x, float* y) const {
    // Seven points cut the quarter into six steps of 15 degrees. For the corner (10, 10) with
    // radius 4 and both signs -1 the centre is (14, 14): step 0 gives (10, 14), step 2 about
    // (10.54, 12) and step 6 gives (14, 10). Descending swaps the ends, so i = 0 becomes step 6.
    const int step = descending ? 6 - i : i;
    // Six times 15 degrees need not round to the same double as 90 degrees, so the last step takes
    // the constant itself.
    const double a = step == 6 ? k90Degrees : step * k15Degrees;
    *x = float(cx + sx * r * std::cos(a));
    *y = float(cy + sy * r * std::sin(a));
}

} // namespace linesdx

namespace M3DLinesDX {

using namespace linesdx;

namespace {

// The sides of the centre on which each corner's arc lies.
constexpr int kLeft = -1, kRight = 1, kTop = -1, kBottom = 1;

// Strings six segments from the quarter's 0-degree end to its 90-degree end. Point writes straight
// into the vertex's screen position, so the colour and depth set by ScreenVertex stay as they are
// between sends.
void Arc(float x, float y, float radius, int sx, int sy, uint32_t color) {
    plat::Device3D* d3dDevice = Device();
    const QuarterArc arc(x, y, radius, sx, sy);
    plat::TransformedVertex vertex = ScreenVertex(color);
    Begin(d3dDevice, Primitive::LineStrip, VertexLayout::Transformed);
    for (int i = 0; i < 7; ++i) {
        arc.Point(i, false, &vertex.sx, &vertex.sy);
        Send(d3dDevice, &vertex);
    }
    End(d3dDevice);
}

// The centre, then the arc's points in the order that winds the fan
// clockwise on screen.
void Pie(float x, float y, float radius, int sx, int sy, bool descending, uint32_t color) {
    // The arc has to run clockwise on screen or culling drops the slice. With y downwards,
    // ascending angles do so where sx and sy are equal and need reversing where they differ; the
    // callers choose `descending` by that rule.
    plat::Device3D* d3dDevice = Device();
    const QuarterArc arc(x, y, radius, sx, sy);
    plat::TransformedVertex vertex = ScreenVertex(color);
    Begin(d3dDevice, Primitive::TriangleFan, VertexLayout::Transformed);
    // A fan takes its first vertex as the hub of all its triangles, so the centre goes before the
    // arc; the seven points after it make six triangles.
    SendAt(d3dDevice, vertex, float(arc.cx), float(arc.cy));
    for (int i = 0; i < 7; ++i) {
        arc.Point(i, descending, &vertex.sx, &vertex.sy);
        Send(d3dDevice, &vertex);
    }
    End(d3dDevice);
}

// The quarters of an ellipse by the signs of their x and y offsets, in the
// order drawn: lower right, upper left, lower left, upper right.
constexpr int kQuarters[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// The four points of a quarter at 0, 30, 60 and 90 degrees.
void EllipsePoint(double cx, double cy, double rx, double ry, const int* signs, int i, float* x, float* y) {
    // The last point takes the 90-degree constant, as in QuarterArc::Point. With signs {1, 1},
    // point 0 is (cx + rx, cy) and point 3 is (cx, cy + ry), so neighbouring quarters meet on the
    // axes.
    const double a = i == 3 ? k90Degrees : i * k30Degrees;
    *x = float(cx + signs[0] * rx * std::cos(a));
    *y = float(cy + signs[1] * ry * std::sin(a));
}

// Sends world points as one batch of whatever primitive is given, a line list as well as a strip.
// The caller's vertex supplies the colour; its position is overwritten, so the same record can
// serve several batches.
void LitStrip(plat::Device3D* d3dDevice, Primitive primitive, plat::LitVertex& vertex,
              std::initializer_list<std::array<float, 3>> points) {
    Begin(d3dDevice, primitive, VertexLayout::Lit);
    for (const auto& p : points) {
        vertex.x = p[0];
        vertex.y = p[1];
        vertex.z = p[2];
        Send(d3dDevice, &vertex);
    }
    End(d3dDevice);
}

// The position stays zero until the caller fills it in. Arc3D relies on that: its points set x and
// y alone, and the untouched z keeps the arc in its plane.
plat::LitVertex WorldVertex(uint32_t color) { return plat::LitVertex{0.0f, 0.0f, 0.0f, 0, color, 0, 0.0f, 0.0f}; }

// Same points as Arc, but as lit vertices that pass through the device's transforms. The signs
// apply to the world axes, so a "top" corner lies towards smaller y however the camera shows it.
void Arc3D(float x, float y, float radius, int sx, int sy, uint32_t color) {
    plat::Device3D* d3dDevice = Device();
    const QuarterArc arc(x, y, radius, sx, sy);
    plat::LitVertex vertex = WorldVertex(color);
    Begin(d3dDevice, Primitive::LineStrip, VertexLayout::Lit);
    for (int i = 0; i < 7; ++i) {
        arc.Point(i, false, &vertex.x, &vertex.y);
        Send(d3dDevice, &vertex);
    }
    End(d3dDevice);
}

} // namespace

// The corner functions only pick the side signs. This arc runs from (x, y + radius) to (x +
// radius, y), the very points where DrawRoundRect's straight edges take over.
void DrawArcTopLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Arc(x, y, radius, kLeft, kTop, Pack(red, green, blue, alpha));
}

void DrawArcTopRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Arc(x, y, radius, kRight, kTop, Pack(red, green, blue, alpha));
}

void DrawArcBottomLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Arc(x, y, radius, kLeft, kBottom, Pack(red, green, blue, alpha));
}

void DrawArcBottomRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Arc(x, y, radius, kRight, kBottom, Pack(red, green, blue, alpha));
}

void FillPieTopLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Pie(x, y, radius, kLeft, kTop, false, Pack(red, green, blue, alpha));
}

// The signs differ here, so ascending angles would go from the right end up to the top,
// anticlockwise; descending starts at the top instead.
void FillPieTopRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Pie(x, y, radius, kRight, kTop, true, Pack(red, green, blue, alpha));
}

void FillPieBottomLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Pie(x, y, radius, kLeft, kBottom, true, Pack(red, green, blue, alpha));
}

void FillPieBottomRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Pie(x, y, radius, kRight, kBottom, false, Pack(red, green, blue, alpha));
}

// Joins four arcs with four edges, each in its own Begin and End. For (0, 0) to (100, 60) with r =
// 10 the top edge runs from (10, 0) to (90, 0), exactly between the upper arcs. Nothing limits r:
// beyond half the shorter side, edges run backwards.
void DrawRoundRect(float x1, float y1, float x2, float y2, float r, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha) {
    DrawArcTopLeft(x1, y1, r, red, green, blue, alpha);
    DrawLine(x1 + r, y1, x2 - r, y1, red, green, blue, alpha);
    DrawArcTopRight(x2, y1, r, red, green, blue, alpha);
    DrawLine(x2, y1 + r, x2, y2 - r, red, green, blue, alpha);
    DrawArcBottomRight(x2, y2, r, red, green, blue, alpha);
    DrawLine(x2 - r, y2, x1 + r, y2, red, green, blue, alpha);
    DrawArcBottomLeft(x1, y2, r, red, green, blue, alpha);
    DrawLine(x1, y1 + r, x1, y2 - r, red, green, blue, alpha);
}

// The pieces share borders but do not overlap, so a translucent colour is not blended twice. For
// (0, 0) to (100, 60) with r = 10 the middle column covers x 10 to 90 at full height, and the side
// strips cover y 10 to 50 between the pies. This holds only while r is at most half the shorter
// side.
void FillRoundRect(float x1, float y1, float x2, float y2, float r, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha) {
    FillPieTopLeft(x1, y1, r, red, green, blue, alpha);
    FillRect(x1 + r, y1, x2 - r, y2, red, green, blue, alpha);
    FillPieTopRight(x2, y1, r, red, green, blue, alpha);
    FillRect(x1, y1 + r, x1 + r, y2 - r, red, green, blue, alpha);
    FillRect(x2 - r, y1 + r, x2, y2 - r, red, green, blue, alpha);
    FillPieBottomRight(x2, y2, r, red, green, blue, alpha);
    FillPieBottomLeft(x1, y2, r, red, green, blue, alpha);
}

// Undoes Pack: 0x80FF4020 gives red 0xFF, green 0x40, blue 0x20 and alpha 0x80. The alpha needs no
// mask because the shift leaves just its 8 bits.
void FillRoundRectColor(float x1, float y1, float x2, float y2, float radius, uint32_t color) {
    FillRoundRect(x1, y1, x2, y2, radius, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, color >> 24);
}

void DrawEllipse(float cx, float cy, float rx, float ry, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    plat::Device3D* d3dDevice = Device();
    plat::TransformedVertex vertex = ScreenVertex(Pack(red, green, blue, alpha));
    // Each quarter needs its own strip: the first ends at (cx, cy + ry) and the second starts at
    // (cx - rx, cy), so a single strip would draw a chord across the ellipse.
    for (const auto& signs : kQuarters) {
        Begin(d3dDevice, Primitive::LineStrip, VertexLayout::Transformed);
        for (int i = 0; i < 4; ++i) {
            EllipsePoint(cx, cy, rx, ry, signs, i, &vertex.sx, &vertex.sy);
            Send(d3dDevice, &vertex);
        }
        End(d3dDevice);
    }
}

void DrawLine3D(const Vector3d<double>& from, const Vector3d<double>& to, unsigned red, unsigned green,
                unsigned blue, unsigned alpha) {
    // Both vertices carry texture coordinates (0, 0), so a texture left bound could tint the whole
    // line with one texel; both stages are therefore emptied before Begin.
    plat::Device3D* d3dDevice = Device();
    // Reported without the device's error name: the texture unbinding is
    // checked as a plain condition.
    if (plat::Failed(d3dDevice->SetTexture(0, nullptr)))
        Assert(__FILE__, __LINE__, "d3dDevice->SetTexture(0,0) == 0", nullptr, true);
    if (plat::Failed(d3dDevice->SetTexture(1, nullptr)))
        Assert(__FILE__, __LINE__, "d3dDevice->SetTexture(1,0) == 0", nullptr, true);
    plat::LitVertex vertex = WorldVertex(Pack(red, green, blue, alpha));
    LitStrip(d3dDevice, Primitive::LineList, vertex,
             {{float(from.x), float(from.y), float(from.z)}, {float(to.x), float(to.y), float(to.z)}});
}

void DrawEllipse3D(float cx, float cy, float cz, float rx, float ry, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha) {
    plat::Device3D* d3dDevice = Device();
    plat::LitVertex vertex = WorldVertex(Pack(red, green, blue, alpha));
    // EllipsePoint writes only x and y, so the depth set here once holds for all four quarters.
    vertex.z = cz;
    for (const auto& signs : kQuarters) {
        Begin(d3dDevice, Primitive::LineStrip, VertexLayout::Lit);
        for (int i = 0; i < 4; ++i) {
            EllipsePoint(cx, cy, rx, ry, signs, i, &vertex.x, &vertex.y);
            Send(d3dDevice, &vertex);
        }
        End(d3dDevice);
    }
}

void DrawArc3DTopLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Arc3D(x, y, radius, kLeft, kTop, Pack(red, green, blue, alpha));
}

void DrawArc3DTopRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Arc3D(x, y, radius, kRight, kTop, Pack(red, green, blue, alpha));
}

void DrawArc3DBottomLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue,
                         unsigned alpha) {
    Arc3D(x, y, radius, kLeft, kBottom, Pack(red, green, blue, alpha));
}

void DrawArc3DBottomRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue,
                          unsigned alpha) {
    Arc3D(x, y, radius, kRight, kBottom, Pack(red, green, blue, alpha));
}

void DrawUnitCube3D(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    plat::Device3D* d3dDevice = Device();
    plat::LitVertex vertex = WorldVertex(Pack(red, green, blue, alpha));
    constexpr float h = 0.5f;
    // The four edges of the face x = -0.5 and three of the top, three of the
    // bottom, and the two uprights at x = 0.5 that neither strip reaches.
    LitStrip(d3dDevice, Primitive::LineStrip, vertex,
             {{-h, h, -h}, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}});
    // The fourth bottom edge, at x = -0.5, was already drawn by the first strip. Leaving it out
    // keeps each edge drawn once, which matters for translucent colours.
    LitStrip(d3dDevice, Primitive::LineStrip, vertex, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}});
    // A list, not a strip, because the two uprights share no corner: 7 + 3 + 2 edges make the
    // twelve.
    LitStrip(d3dDevice, Primitive::LineList, vertex, {{h, h, -h}, {h, -h, -h}, {h, h, h}, {h, -h, h}});
}

} // namespace M3DLinesDX
