/*
 * Draws flat screen elements through the 3D device: one string, a clipped block of lines, and a
 * rounded frame. Each view turns its rectangle into pixels at draw time and draws nothing without
 * a 3D projector. Texts are held by pointer, so the caller has to keep them alive as long as the
 * view draws them. The blend mode and the viewport, where a draw changes them, are put back before
 * it ends.
 */
#include "ui/views/AppTextViews.h"

#include "foundation/Assert.h"
#include "platform/raster/Device3D.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DRenderState.h"

namespace {

uint32_t PitchOf(double size) {
    // Cut down to whole pixels, so 14.4 becomes 14. Sizes at or below zero give 0, as a negative
    // value can't be converted to unsigned.
    const double pixels = AppNormalizedRect::NormalizedToScreenHeight(size);
    return pixels > 0 ? uint32_t(pixels) : 0u;
}

} // namespace

AppStringView::AppStringView(const char* text, double x, double y, int fontStyle, const ColorRGBA& colour,
                             double size)
    : AppView(AppNormalizedRect(x, y, x + 1, y + 1, true)), text(text), fontStyle(fontStyle), colour(colour),
      size(size) {}

void AppStringView::Draw() {
    if (!text || !HasProjector3D())
        return;
    float l, t, r, b;
    rect.GetScreenRect(&l, &t, &r, &b);
    // The glyphs are the font texture's alpha. Left to itself the texture's
    // alpha would stand for the colour's too, and a faint label (the
    // cockpit's title) would draw as solid as any other: a colour that is
    // not opaque multiplies the texture's alpha instead.
    plat::Device3D* device = TheProjector3DDX()->GetD3DDevice();
    uint32_t previous = 0;
    // The blend is changed only if the old value could be read, since it could not be put back
    // otherwise.
    const bool faint = colour.a < 255 && device &&
                       device->GetRenderState(plat::RenderState::TextureMapBlend, previous) == plat::Result::Ok;
    if (faint)
        device->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::ModulateAlpha));
    M3DLinesDX::DrawText(text, l, t, colour.r, colour.g, colour.b, colour.a, fontStyle, PitchOf(size));
    if (faint)
        device->SetRenderState(plat::RenderState::TextureMapBlend, previous);
}

AppTextView::AppTextView(const AppNormalizedRect& r, const char* const* lines, int numberOfLines, int fontStyle,
                         const ColorRGBA& colour, double lineHeight)
    : AppView(r), _text_lines(lines), _number_of_lines(numberOfLines), _font_style(fontStyle), _color(colour),
      _last_line(numberOfLines - 1), _line_height(lineHeight) {
    ASSERT(_text_lines);
}

void AppTextView::SetText(const char* const* lines, int numberOfLines) {
    _text_lines = lines;
    ASSERT(_text_lines);
    _number_of_lines = numberOfLines;
    _last_line = numberOfLines - 1;
}

void AppTextView::SetNumberOfLines(int n, bool updateLast) {
    ASSERT(n >= 0);
    _number_of_lines = n;
    // Without this the last line may lie past the new count; Draw limits it.
    if (updateLast)
        _last_line = n - 1;
}

// The lines are clipped to the view by a viewport of its pixels.
void AppTextView::Draw() {
    if (!HasProjector3D())
        return;
    Projector3DDX* projector = TheProjector3DDX();
    ASSERT(projector->GetViewport());
    const plat::ViewportRect old = projector->GetViewport()->Rect();
    float l, t, r, b;
    rect.GetScreenRect(&l, &t, &r, &b);
    // Edges left of or above the screen become 0 and an inverted rectangle gets no size, because
    // the values are converted to unsigned.
    projector->SetViewport(unsigned(l > 0 ? l : 0), unsigned(t > 0 ? t : 0), unsigned(r > l ? r - l : 0),
                           unsigned(b > t ? b - t : 0));
    {
        M3DRenderState state(0);
        // Lines past the last one given are never read.
        const int last = _last_line < _number_of_lines ? _last_line : _number_of_lines - 1;
        for (int i = _first_line < 0 ? 0 : _first_line; i <= last; ++i) {
            const char* line = _text_lines[i];
            // A null or empty line ends the whole text; a blank row in between needs at least a
            // space.
            if (!line || !*line)
                break;
            const double x = l + AppNormalizedRect::NormalizedToScreenWidth(_x_offset);
            const double y = t + AppNormalizedRect::NormalizedToScreenHeight(i * _line_height + _y_offset);
            M3DLinesDX::DrawText(line, float(x), float(y), _color.r, _color.g, _color.b, _color.a, _font_style,
                                 PitchOf(_line_height));
        }
    }
    projector->SetViewport(old.x, old.y, old.width, old.height);
}

void AppFrame::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    float l, t, r, b;
    rect.GetScreenRect(&l, &t, &r, &b);
    M3DLinesDX::DrawRoundRect(l, t, r, b, CORNER_RADIUS, colour.r, colour.g, colour.b, colour.a);
}
