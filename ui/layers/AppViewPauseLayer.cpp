/*
 * Ties the pause to the lifetime of one layer object. The constructor posts the pause message to
 * the simulation, turns interpolation off and stops the region view; the destructor reverses all
 * three. Key handling never resumes the game itself: a press only requests the pop, and the resume
 * follows when the layer is deleted.
 */
#include "ui/layers/AppViewPauseLayer.h"

#include "foundation/InputReceivers.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppOverlay.h"
#include "ui/layers/AppViewCombatLayer.h"
#include "ui/views/AppSpaceRegionView.h"
#include "ui/views/AppTextViews.h"

namespace {

// The box holds the game: it never comes without the combat layer and
// leaves with it, so that no pause is left over a menu or the scores.
const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_PAUSE, []() -> AppViewLayer* { return new AppViewPauseLayer; }),
     AppRootView::SetLayerGround(APPVIEW_PAUSE, APPVIEW_COMBAT), true);

const ColorRGBA kOrange(244, 157, 0, 255);

// Without a poster the message is dropped, so the layer can be made and deleted when no simulation
// is attached.
void PostToSim(int type) {
    if (InputReceivers::HasSimPoster())
        InputReceivers::PostToSim(type, 0, 0, 1);
}

// The nebula of the region on screen turns with the game's clock.
void PauseBackground(bool paused) {
    if (!AppView::HasRootView())
        return;
    // A null result or a layer of another type makes the cast null, and the call then does
    // nothing.
    if (auto* combat = dynamic_cast<AppViewCombatLayer*>(AppView::GetRootView()->FindLayer(APPVIEW_COMBAT)))
        combat->GetSpaceRegionView()->SetPaused(paused);
}

} // namespace

AppViewPauseLayer::AppViewPauseLayer()
    : AppViewLayer(APPVIEW_PAUSE, "PauseLayer", "pause.cfg", AppNormalizedRect(0, 0, 1, 1), ColorRGBA(0, 0, 0, 255)) {
    (void)registered;
    SetRect(AppNormalizedRect(0.35, 0.35, 0.65, 0.45));
    AddChild(new AppFrame(AppNormalizedRect(0.01, 0.01, 0.99, 0.99), kOrange));
    AddChild(new AppStringView("PAUSE", 0.2, 0.1, 2, kOrange, 0.8));
    TakeInput(GIE_ESCAPE);
    TakeInput(GIE_PAUSE);
    if (AppOverlay* overlay = GetScreenManager())
        overlay->SetInterpolation(false);
    PostToSim(SIM_MSG_PAUSE);
    PauseBackground(true);
    DebugTrace("APP: game paused\n");
}

AppViewPauseLayer::~AppViewPauseLayer() {
    PostToSim(SIM_MSG_RESUME);
    if (AppOverlay* overlay = GetScreenManager())
        overlay->SetInterpolation(true);
    PauseBackground(false);
    DebugTrace("APP: game resumed\n");
}

void AppViewPauseLayer::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput())
        return;
    if (event->type == GIE_ESCAPE || event->type == GIE_PAUSE) {
        // The release of the same key also arrives here; it is absorbed by the return below, so
        // one keystroke gives one pop request and no "unknown" trace.
        if (event->IsPress())
            RequestPopLayer(APPVIEW_PAUSE);
        return;
    }
    Trace(TRACE_ALWAYS, "PauseLayer: unknown GIE\n");
}

void AppViewPauseLayer::Draw() {
    if (!HasProjector3D())
        return;
    // Blending is needed for the box colour's alpha of 127 to let the picture behind show through.
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    M3DLinesDX::FillRoundRectColor(x1, y1, x2, y2, CORNER_RADIUS, BOX_COLOUR);
}
