#include "ui/layers/AppViewDeathLayer.h"

#include "foundation/input/InputCodes.h"
#include "platform/sys/Clock.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"

namespace {

// The tint is the game's: it never comes without the combat layer and
// leaves with it (at the end of the game or on the way back to the menu).
const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_DEATH, []() -> AppViewLayer* { return new AppViewDeathLayer; }),
     AppRootView::SetLayerGround(APPVIEW_DEATH, APPVIEW_COMBAT), true);

} // namespace

AppViewDeathLayer::AppViewDeathLayer()
    : AppViewLayer(APPVIEW_DEATH, "DeathLayer", "basic.cfg", AppNormalizedRect(0, 0, 1, 1), ColorRGBA(0, 0, 0, 255)),
      lastStep(plat::TimeGetTime()) {
    (void)registered;
    TakeInput(GIE_ENTER);
    TakeInput(GIE_ESCAPE);
}

void AppViewDeathLayer::Draw() {
    const uint32_t now = plat::TimeGetTime();
    if (now - lastStep > STEP_MS) {
        lastStep = now;
        if (fade < MAX_FADE)
            fade += 1;
    }
    if (!HasProjector3D())
        return;
    // The tint's alpha blends it over the frame; no texture takes part.
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    M3DLinesDX::FillRect(x1, y1, x2, y2, 255, 0, 0, fade);
}
