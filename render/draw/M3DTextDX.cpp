// Text in the bitmap fonts of the font manager, one textured quad a character.
#include <algorithm>

#include "foundation/Assert.h"
#include "render/draw/GlyphLayout.h"
#include "render/draw/LinesDevice.h"
#include "render/draw/M3DLinesDX.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DRenderState.h"

using plat::Primitive;
using plat::VertexLayout;

namespace M3DLinesDX {

using namespace linesdx;

namespace {

// The font of the style that fits the size; asserts that it has a texture.
FontInfo* TexturedFont(int style, uint32_t size) {
    FontInfo* font = TheRendererServices().GetFontInfo(style, int(size));
    M3DTexture* t = font ? font->texture : nullptr;
    ASSERT(t);
    return font;
}

void Text(const char* text, float x, float y, uint32_t color, int style, uint32_t size, bool leadingTriangle) {
    FontInfo* font = TexturedFont(style, size);
    font->texture->ApplyExact(0);
    plat::TransformedVertex vertex = ScreenVertex(color);
    vertex.sz = 0.1f;
    plat::Device3D* d3dDevice = Device();
    // Point-sampled and blended whatever the caller had set; the font's
    // texture stays, since the state does not switch textures off.
    M3DRenderState state(RS_EN_POINT_FILTER | RS_EN_ALPHA_BLENDING);
    Begin(d3dDevice, Primitive::TriangleList, VertexLayout::Transformed, true);
    if (leadingTriangle) {
        // Covers no pixel: the batch holds a triangle even without characters.
        for (int i = 0; i < 3; ++i) SendAt(d3dDevice, vertex, x, y);
    }
    const double h = size;
    LayOutGlyphs(text, *font->desc, x - kTexelCentring, y - kTexelCentring, h, font->desc->GetAspect() * h,
                 [&](double px, double py, double w, const CharInfo& glyph) {
                     for (const auto& c : kCellCorners) {
                         vertex.tu = float(c[0] ? glyph.u1 : glyph.u0);
                         vertex.tv = float(c[1] ? glyph.v1 : glyph.v0);
                         SendAt(d3dDevice, vertex, float(c[0] ? px + w : px), float(c[1] ? py + h : py));
                     }
                 });
    End(d3dDevice);
}

} // namespace

void DrawText(const char* text, float x, float y, unsigned red, unsigned green, unsigned blue, unsigned alpha,
              int style, uint32_t size) {
    Text(text, x, y, Pack(red, green, blue, alpha), style, size, true);
}

void DrawTextWhite(const char* text, float x, float y, int style, uint32_t size) {
    Text(text, x, y, 0xFFFFFFFF, style, size, false);
}

void MeasureText(double* width, double* height, double* lines, const char* text, int style, uint32_t size) {
    FontInfo* font = TheRendererServices().GetFontInfo(style, int(size));
    ASSERT(font && font->desc);
    const double h = size;
    double lineWidth = 0, maxWidth = 0, y = 0, count = 1;
    const double space = font->desc->GetAspect() * h;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            y += h;
            maxWidth = std::max(maxWidth, lineWidth);
            lineWidth = 0;
            count += 1;
            continue;
        }
        const CharInfo* glyph = *p == ' ' ? nullptr : font->desc->FindChar(*p);
        lineWidth += glyph ? h * glyph->aspect : space;
    }
    *width = std::max(maxWidth, lineWidth);
    *height = h + y;
    *lines = count;
}

} // namespace M3DLinesDX
