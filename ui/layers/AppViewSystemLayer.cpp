#include "ui/layers/AppViewSystemLayer.h"

#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"

namespace {

// Off, see-through, opaque, off, ...
int NextOverlayMode(int mode) { return (mode + 1) % 3; }
constexpr int OVERLAY_TRANSPARENT = 1;

const bool registered =
    (AppRootView::SetLayerMaker(APPVIEWLAYER_SYSTEM, []() -> AppViewLayer* { return new AppViewSystemLayer; }),
     true);

} // namespace

AppViewSystemLayer::AppViewSystemLayer()
    : AppViewLayer(APPVIEWLAYER_SYSTEM, "SystemLayer", "system.cfg", AppNormalizedRect(0, 0, 1, 1),
                   ColorRGBA(0, 0, 0, 0)) {
    (void)registered;
    for (int gie : {GIE_ESCAPE, GIE_EMERGENCYEXIT, GIE_SCREENSHOT, GIE_TRACETOGGLE, GIE_TABSTOGGLE}) TakeInput(gie);
    if (AppOverlay* overlay = GetScreenManager()) {
        overlay->SetTraceMode(OVERLAY_TRANSPARENT);
        overlay->SetTabsMode(OVERLAY_TRANSPARENT);
    }
}

void AppViewSystemLayer::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput())
        return;
    DebugTrace("APP: input %s %s\n", GieToString(event->type), event->IsPress() ? "pressed" : "released");
    if (!event->IsPress())
        return;
    AppOverlay* overlay = GetScreenManager();
    switch (event->type) {
    case GIE_ESCAPE:
    case GIE_EMERGENCYEXIT:
        Trace(TRACE_APP, "%s: leaving the game\n", GieToString(event->type));
        Quit();
        break;
    case GIE_SCREENSHOT: GetAppManager()->RequestScreenshot(); break;
    case GIE_TRACETOGGLE:
        if (overlay)
            overlay->SetTraceMode(NextOverlayMode(overlay->GetTraceMode()));
        break;
    case GIE_TABSTOGGLE:
        if (overlay)
            overlay->SetTabsMode(NextOverlayMode(overlay->GetTabsMode()));
        break;
    default: Trace(TRACE_APP, "SystemLayer: unexpected %s\n", GieToString(event->type)); return;
    }
    event->MarkConsumed();
}
