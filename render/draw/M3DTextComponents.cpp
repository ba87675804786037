/*
 * Draws bitmap-font text as a list of textured triangles, one cell for each glyph. Both draw
 * methods fetch the font by style and pitch, bind its texture, open a batch and let LayOutGlyphs
 * walk the text. LayOutGlyphs calls back with a position, width and glyph, and the callback turns
 * these into corner vertices through kCellCorners. The first class emits the caller's coordinates
 * unchanged, while the second scales screen fractions to pixels.
 */
#include "render/draw/M3DTextComponents.h"

#include "foundation/Assert.h"
#include "render/draw/GlyphLayout.h"
#include "render/draw/LinesDevice.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DRenderState.h"

using plat::Primitive;
using plat::VertexLayout;

M3DTextInterfaceComponent::M3DTextInterfaceComponent(double lines_, int style, int pitch_)
    : lineHeight(1.0 / lines_), lines(lines_), fontStyle(style), pitch(pitch_), text("ABC\n123\ndef") {}

// The height set here is for a rectangle of height 1, so 4 lines give 0.25; the next Draw replaces
// it. n must not be zero.
void M3DTextInterfaceComponent::SetLines(int n) {
    lines = n;
    lineHeight = 1.0 / n;
}

void M3DTextInterfaceComponent::Draw(double x0, double y0, double x1, double y1) {
    (void)x1;
    // The height follows the rectangle at each call: from 0.2 to 0.8 with 3 lines it is 0.2. x1 is
    // ignored, so a long line can run past the right edge.
    lineHeight = (y1 - y0) / lines;
    FontInfo* font = TheRendererServices().GetFontInfo(fontStyle, pitch);
    M3DTexture* font_texture = font ? font->texture : nullptr;
    ASSERT(font_texture);
    font_texture->ApplyExact(0);
    const double h = lineHeight;
    M3DRenderState state(RS_EN_POINT_FILTER);
    plat::Device3D* d3dDevice = linesdx::Device();
    // One vertex serves the whole text: the callback rewrites only x, y, tu and tv, and the other
    // fields keep these values.
    plat::NormalVertex vertex{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    linesdx::Begin(d3dDevice, Primitive::TriangleList, VertexLayout::Normal);
    LayOutGlyphs(text, *font->desc, x0, y0, h, font->desc->GetAspect() * h,
                 [&](double x, double y, double w, const CharInfo& glyph) {
                     for (const auto& c : kCellCorners) {
                         vertex.x = float(c[0] ? x + w : x);
                         vertex.y = float(c[1] ? y + h : y);
                         vertex.tu = float(c[0] ? glyph.u1 : glyph.u0);
                         vertex.tv = float(c[1] ? glyph.v1 : glyph.v0);
                         linesdx::Send(d3dDevice, &vertex);
                     }
                 });
    linesdx::End(d3dDevice);
}

// The line height is a fraction of the screen height, so a box of 0.2 with 4 lines gives 0.05. The
// pitch only takes part in choosing the font; it does not set the drawn size.
M3DScreenTextComponent::M3DScreenTextComponent(double left_, double top_, double width_, double height_,
                                               double lines_)
    : left(left_), top(top_), width(width_), height(height_), lineHeight(height_ / lines_), lines(lines_),
      fontStyle(FONTSTYLE_INVALID), pitch(16), text("Smart Ass\nMessage") {}

bool M3DScreenTextComponent::Apply(M3DCamera*) { return true; }

void M3DScreenTextComponent::DrawModel() {
    FontInfo* font = TheRendererServices().GetFontInfo(fontStyle, pitch);
    M3DTexture* t = font ? font->texture : nullptr;
    ASSERT(t);
    t->Apply(0);
    int screenWidth = 0, screenHeight = 0;
    TheProjector2D()->GetScreenSize(&screenWidth, &screenHeight);
    const double W = screenWidth, H = screenHeight;
    plat::Device3D* d3dDevice = linesdx::Device();
    D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::Modulate)),
              "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND,D3DTBLEND_MODULATE)");
    M3DRenderState state(RS_EN_POINT_FILTER | RS_EN_ALPHA_BLENDING);
    plat::TransformedVertex vertex = linesdx::ScreenVertex(0xFFFFFFFF);
    const double h = lineHeight;
    linesdx::Begin(d3dDevice, Primitive::TriangleList, VertexLayout::Transformed, true);
    // This component's spaces are half a line wide, whatever the font.
    LayOutGlyphs(text, *font->desc, left, top, h, 0.5 * h, [&](double x, double y, double w, const CharInfo& glyph) {
        for (const auto& c : kCellCorners) {
            vertex.tu = float(c[0] ? glyph.u1 : glyph.u0);
            vertex.tv = float(c[1] ? glyph.v1 : glyph.v0);
            // The centring shift comes after the scaling because it is in pixels, not in fractions
            // of the screen.
            linesdx::SendAt(d3dDevice, vertex, float(W * (c[0] ? x + w : x) - kTexelCentring),
                            float(H * (c[1] ? y + h : y) - kTexelCentring));
        }
    });
    linesdx::End(d3dDevice);
}
