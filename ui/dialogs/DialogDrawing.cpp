/*
 * Draws frames for controls through M3DLinesDX and narrows the 3D projector's viewport for as long
 * as a ClipViewport lives. Justify turns a text's extent into a start position, while HasFont and
 * CheckFontStyle test a style before it is used. The projector's viewport is the one state touched
 * here, so nested ClipViewport objects must end in reverse order.
 */
#include "ui/dialogs/DialogDrawing.h"

#include "render/draw/FontDescriptor.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererServices.h"

namespace dialogdraw {

void DrawFrame(float x0, float y0, float x1, float y1, bool solid, float corner, const ColorRGBA& c) {
    const float radius = (y1 - y0) * corner;
    if (!solid) {
        if (corner == 0)
            M3DLinesDX::DrawRect(x0, y0, x1, y1, c.r, c.g, c.b, c.a);
        else
            M3DLinesDX::DrawRoundRect(x0, y0, x1, y1, radius, c.r, c.g, c.b, c.a);
    } else {
        if (corner == 0)
            M3DLinesDX::FillRect(x0, y0, x1, y1, c.r, c.g, c.b, c.a);
        else
            M3DLinesDX::FillRoundRect(x0, y0, x1, y1, radius, c.r, c.g, c.b, c.a);
    }
}

// Each early return leaves saved false, which makes IsEmpty() true and the destructor do nothing.
ClipViewport::ClipViewport(int left, int top, int w, int h) : width(w), height(h) {
    // The device takes no empty viewport: nothing can show in one anyway.
    if (width <= 0 || height <= 0 || !HasProjector3D())
        return;
    Projector3DDX* projector = TheProjector3DDX();
    if (!projector->GetViewport())
        return;
    const plat::ViewportRect old = projector->GetViewport()->Rect();
    oldX = old.x, oldY = old.y, oldWidth = old.width, oldHeight = old.height;
    saved = true;
    // A negative left or top would wrap to a huge unsigned number, so it becomes 0.
    projector->SetViewport(unsigned(left > 0 ? left : 0), unsigned(top > 0 ? top : 0), unsigned(width),
                           unsigned(height));
}

ClipViewport::~ClipViewport() {
    if (saved)
        TheProjector3DDX()->SetViewport(oldX, oldY, oldWidth, oldHeight);
}

float Justify(uint32_t justification, float lo, float hi, double extent) {
    const double inset = double(int(hi - lo) - 2);
    // From 10 to 110 the inset is 98, so an extent of 40 starts at 39 centred, 69 far and 11 near.
    if (extent <= inset) {
        switch (justification) {
        case 1: return float(lo + (inset - extent) / 2);
        case 2: return float(hi - extent - 1);
        default: break;
        }
    }
    return lo + 1;
}

bool HasFont(uint32_t style, uint32_t pixels) {
    if (pixels == 0 || style >= uint32_t(FONTSTYLE_MAX))
        return false;
    // An entry counts only with both its description and its texture.
    const FontInfo* font = TheRendererServices().GetFontInfo(int(style), int(pixels));
    return font && font->desc && font->texture;
}

bool CheckFontStyle(uint32_t style, std::string* error) {
    if (style < uint32_t(FONTSTYLE_MAX))
        return true;
    if (error)
        *error = "a FONT_STYLE that names no style";
    return false;
}

} // namespace dialogdraw
