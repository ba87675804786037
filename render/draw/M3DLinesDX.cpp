/*
 * Draws straight-edged shapes in screen pixels and supplies the device access and failure texts
 * that the rounded shapes use as well. A public function packs its colour and hands its corner
 * points to a shared helper, which fetches the device, fills one vertex record and sends it once
 * per point between Begin and End. The order of the points carries meaning: it makes strips join
 * up and fills wind clockwise. No state is kept between calls, so the result depends on the
 * arguments and on the render state and textures the caller has set.
 */
#include "render/draw/M3DLinesDX.h"

#include <cfloat>
#include <initializer_list>
#include <utility>

#include "foundation/Assert.h"
#include "render/draw/LinesDevice.h"
#include "render/projectors/Projector3DDX.h"

using plat::Primitive;
using plat::VertexLayout;

namespace linesdx {

// Callers use the result without testing it, so the assertion here is the one check that the
// projector has a device.
plat::Device3D* Device() {
    plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
    ASSERT(d3dDevice);
    return d3dDevice;
}

// Returns string literals, so the pointer stays valid for the whole run. `tightComma` counts only
// for screen vertices, because the other two layouts return before it is looked at.
const char* BeginText(Primitive primitive, VertexLayout layout, bool tightComma) {
    // Indexed by primitive; the screen forms, the screen forms of the text
    // functions (no blank before the comma), and the world forms.
    static const char* const screen[] = {
        "d3dDevice->Begin(D3DPT_POINTLIST,D3DFVF_TLVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_LINELIST,D3DFVF_TLVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_LINESTRIP,D3DFVF_TLVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_TRIANGLELIST,D3DFVF_TLVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_TRIANGLESTRIP,D3DFVF_TLVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_TRIANGLEFAN,D3DFVF_TLVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
    };
    // The rows of both tables must follow the numeric order of plat::Primitive, or a failure would
    // be reported under another primitive's name.
    static const char* const world[] = {
        "d3dDevice->Begin(D3DPT_POINTLIST,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_LINELIST,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_LINESTRIP,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_TRIANGLELIST,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_TRIANGLESTRIP,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
        "d3dDevice->Begin(D3DPT_TRIANGLEFAN,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)",
    };
    // A value outside the tables falls back to the first row rather than reading past the end.
    const size_t i = size_t(primitive) < 6 ? size_t(primitive) : 0;
    if (layout == VertexLayout::Lit) return world[i];
    if (layout == VertexLayout::Normal) return "d3dDevice->Begin(D3DPT_TRIANGLELIST,D3DFVF_VERTEX,D3DDP_DONOTUPDATEEXTENTS)";
    if (tightComma) return "d3dDevice->Begin(D3DPT_TRIANGLELIST,D3DFVF_TLVERTEX,D3DDP_DONOTUPDATEEXTENTS)";
    return screen[i];
}

} // namespace linesdx

namespace M3DLinesDX {

using namespace linesdx;

namespace {

// One batch of screen points in one colour.
void Points(Primitive primitive, uint32_t color, std::initializer_list<std::pair<float, float>> points) {
    // The points go out in list order and their number is not checked, so each caller has to pass
    // as many as its primitive needs. One record is refilled per point; only its position changes.
    plat::Device3D* d3dDevice = Device();
    plat::TransformedVertex vertex = ScreenVertex(color);
    Begin(d3dDevice, primitive, VertexLayout::Transformed);
    for (const auto& [x, y] : points) SendAt(d3dDevice, vertex, x, y);
    End(d3dDevice);
}

void TexturedRect(float x1, float y1, float x2, float y2, uint32_t color) {
    plat::Device3D* d3dDevice = Device();
    plat::TransformedVertex vertex = ScreenVertex(color);
    Begin(d3dDevice, Primitive::TriangleStrip, VertexLayout::Transformed);
    // Each row is x, y, tu, tv. The zigzag order, upper left, upper right, lower left, lower
    // right, is what a strip needs to cover the rectangle with two triangles.
    const float corners[4][4] = {{x1, y1, 0, 0}, {x2, y1, 1, 0}, {x1, y2, 0, 1}, {x2, y2, 1, 1}};
    for (const auto& c : corners) {
        // The texture coordinates must be in place before SendAt, which sends the vertex at once.
        vertex.tu = c[2];
        vertex.tv = c[3];
        SendAt(d3dDevice, vertex, c[0], c[1]);
    }
    End(d3dDevice);
}

// The head of an arrow from (x1, y1) to (x2, y2): its right and left corners.
void ArrowCorners(float x1, float y1, float x2, float y2, float size, float* rx, float* ry, float* lx, float* ly) {
    // The base of the head lies `size` of the way back from the tip, and its corners stand off by
    // half of `size` at right angles. For (0, 0) to (100, 0) with size 0.2 the base is (80, 0) and
    // the corners are (80, -10) and (80, 10). A line of no length collapses all of them onto the
    // tip.
    const float dx = x2 - x1, dy = y2 - y1;
    const float bx = x2 - dx * size, by = y2 - dy * size;
    const float hx = dy * size * 0.5f, hy = -dx * size * 0.5f;
    *rx = bx + hx;
    *ry = by + hy;
    *lx = bx - hx;
    *ly = by - hy;
}

} // namespace

void DrawLine(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Points(Primitive::LineList, Pack(red, green, blue, alpha), {{x1, y1}, {x2, y2}});
}

void DrawRect(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    // The first corner is repeated as a fifth point, because a line strip does not close itself.
    Points(Primitive::LineStrip, Pack(red, green, blue, alpha), {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
}

void FillRect(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    FillRectColor(x1, y1, x2, y2, Pack(red, green, blue, alpha));
}

// The first three points wind clockwise only while x1 < x2 and y1 < y2; swapping one pair turns
// the rectangle over and culling can drop it.
void FillRectColor(float x1, float y1, float x2, float y2, uint32_t color) {
    Points(Primitive::TriangleStrip, color, {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}});
}

void DrawTexturedRect(float x1, float y1, float x2, float y2) { TexturedRect(x1, y1, x2, y2, 0xFFFFFFFF); }

void DrawTintedTexturedRect(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue,
                            unsigned alpha) {
    TexturedRect(x1, y1, x2, y2, Pack(red, green, blue, alpha));
}

// The corners are sent as given, so the caller is responsible for passing them clockwise on
// screen.
void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3, unsigned red, unsigned green,
                  unsigned blue, unsigned alpha) {
    Points(Primitive::TriangleList, Pack(red, green, blue, alpha), {{x1, y1}, {x2, y2}, {x3, y3}});
}

// The corner is the middle point of the strip, so one batch draws both strokes, and they run
// inwards from it. The bottom-right form at (100, 50) with length 8 goes (100, 42), (100, 50),
// (92, 50).
void DrawCornerTopLeft(float x, float y, float length, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Points(Primitive::LineStrip, Pack(red, green, blue, alpha), {{x, y + length}, {x, y}, {x + length, y}});
}

void DrawCornerTopRight(float x, float y, float length, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    Points(Primitive::LineStrip, Pack(red, green, blue, alpha), {{x - length, y}, {x, y}, {x, y + length}});
}

void DrawCornerBottomLeft(float x, float y, float length, unsigned red, unsigned green, unsigned blue,
                          unsigned alpha) {
    Points(Primitive::LineStrip, Pack(red, green, blue, alpha), {{x, y - length}, {x, y}, {x + length, y}});
}

void DrawCornerBottomRight(float x, float y, float length, unsigned red, unsigned green, unsigned blue,
                           unsigned alpha) {
    Points(Primitive::LineStrip, Pack(red, green, blue, alpha), {{x, y - length}, {x, y}, {x - length, y}});
}

void DrawArrow(float x1, float y1, float x2, float y2, float size, unsigned red, unsigned green, unsigned blue,
               unsigned alpha) {
    float rx, ry, lx, ly;
    ArrowCorners(x1, y1, x2, y2, size, &rx, &ry, &lx, &ly);
    // Three separate pairs: the shaft, then the two strokes of the head, each ending at the tip.
    Points(Primitive::LineList, Pack(red, green, blue, alpha),
           {{x1, y1}, {x2, y2}, {rx, ry}, {x2, y2}, {lx, ly}, {x2, y2}});
}

void FillArrowHead(float x1, float y1, float x2, float y2, float size, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha) {
    float rx, ry, lx, ly;
    ArrowCorners(x1, y1, x2, y2, size, &rx, &ry, &lx, &ly);
    // Tip, then left, then right corner is clockwise on screen: (100, 0), (80, 10), (80, -10) in
    // the example of ArrowCorners.
    FillTriangle(x2, y2, lx, ly, rx, ry, red, green, blue, alpha);
}

void DrawDashedLine(float x1, float y1, float x2, float y2, float solid, float blank, unsigned red, unsigned green,
                    unsigned blue, unsigned alpha) {
    ASSERT(solid > 0.0f);
    ASSERT(solid < 1.0f);
    ASSERT(blank > 0.0f);
    ASSERT(blank < 1.0f);
    // A step below the float's resolution near 1 would stop adding to t
    // before the end of the line and the loop would never end; such dashes
    // are far below a pixel on any screen, so the line is not drawn.
    if (!(solid + blank >= FLT_EPSILON)) return;
    const uint32_t color = Pack(red, green, blue, alpha);
    const float dx = x2 - x1, dy = y2 - y1;
    // t is the dash's start as a fraction of the line. With solid 0.2 and blank 0.1 dashes start
    // at 0, 0.3 and 0.6; the next would end at 1.1 and stops the loop. Every dash is a batch of
    // its own, so very short dashes cost many device calls.
    for (float t = 0.0f; t + solid <= 1.0f; t = t + solid + blank)
        Points(Primitive::LineList, color, {{x1 + dx * t, y1 + dy * t}, {x1 + dx * (t + solid), y1 + dy * (t + solid)}});
}

// The stages stay empty until something binds a texture again, so textured drawing afterwards has
// to set its own.
void DisableTextures() {
    plat::Device3D* d3dDevice = Device();
    D3D_CHECK(d3dDevice->SetTexture(0, nullptr), "d3dDevice->SetTexture(0,NULL)");
    D3D_CHECK(d3dDevice->SetTexture(1, nullptr), "d3dDevice->SetTexture(1,NULL)");
}

} // namespace M3DLinesDX
