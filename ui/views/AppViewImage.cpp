/*
 * Draws a bitmap by projecting the unit square onto the view's pixels and laying the texture over
 * it; the cursor is the same view with a rectangle that moves.
 */
#include "ui/views/AppViewImage.h"

#include <algorithm>

#include "foundation/Trace.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DRenderState.h"

AppViewImage::AppViewImage(const char* imageName, const AppNormalizedRect& rect)
    : AppView(rect), name(imageName ? imageName : "") {
    // The texture is borrowed and not deleted here; without a resource the pointer stays null and
    // Draw returns early.
    if (M3DModelResource* store = ModelResource())
        texture = store->GetTexture(name.c_str());
    if (!texture)
        Trace(TRACE_APP, "image '%s' not found\n", name.c_str());
}

void AppViewImage::Draw() {
    if (!texture || !HasProjector3D())
        return;
    double l, t, r, b;
    rect.GetScreenRectD(&l, &t, &r, &b);
    TheProjector3DDX()->SetScreenProjection(l, t, r, b);
    M3DRenderState state(RS_EN_ALPHA_BLENDING);
    texture->Apply(0);
    TheProjector3D()->DrawTexturedQuad3D(Vector3d<double>(0, 0, 0), Vector3d<double>(1, 0, 0),
                                         Vector3d<double>(1, 1, 0), Vector3d<double>(0, 1, 0), 255, 255, 255, 255);
}

AppMouseCursor::AppMouseCursor(double x, double y)
    : AppViewImage("cursor.bmp", AppNormalizedRect(x, y, x + WIDTH, y + HEIGHT, true)) {}

void AppMouseCursor::SetPosition(double x, double y) { rect = AppNormalizedRect(x, y, x + WIDTH, y + HEIGHT, true); }

void AppMouseCursor::MoveBy(int dx, int dy) {
    if (dx != 0) {
        // With dx = 64 the cursor moves 0.1 of the screen width; from 0.95 that would be 1.05,
        // which is held to 0.9875.
        const double x = std::clamp(rect.left + dx / MOUSE_STEP, -HALF_WIDTH, 1 - HALF_WIDTH);
        rect.left = x;
        // The right edge is worked out anew from the left, so rounding cannot change the width
        // over many moves.
        rect.right = x + WIDTH;
    }
    if (dy != 0) {
        const double y = std::clamp(rect.top + dy / MOUSE_STEP, -HALF_HEIGHT, 1 - HALF_HEIGHT);
        rect.top = y;
        rect.bottom = y + HEIGHT;
    }
}

void AppMouseCursor::GetPosition(double* x, double* y) const {
    *x = rect.left;
    *y = rect.top;
}

void AppMouseCursor::Render() {
    M3DRenderState blended(RS_EN_ALPHA_BLENDING);
    AppViewImage::Render();
}
