/*
 * Maps the program-wide inputs to actions on the overlay, the application manager, the thread
 * library and the layer stack. The two display modes are kept here as well as in the overlay: the
 * constructor sends the starting values, and a toggle changes the member first and then forwards
 * it.
 */
#include "ui/layers/AppViewSystemLayer.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"

namespace {

// Off, see-through, opaque, off, ...
int NextOverlayMode(int mode) { return (mode + 1) % 3; }

// The comma expression registers the maker during static initialisation and then yields true; the
// constant exists only to make that call happen.
const bool registered =
    (AppRootView::SetLayerMaker(APPVIEWLAYER_SYSTEM, []() -> AppViewLayer* { return new AppViewSystemLayer; }),
     true);

} // namespace

AppViewSystemLayer::AppViewSystemLayer()
    : AppViewLayer(APPVIEWLAYER_SYSTEM, "SystemLayer", "system.cfg", AppNormalizedRect(0, 0, 1, 1),
                   ColorRGBA(0, 0, 0, 255)) {
    (void)registered;
    // A player's game may start clean: the overlay then waits for its keys.
    if (!TheApplicationSettings().GetDebugOverlay())
        traceMode = tabsMode = 0;
    for (int gie : {GIE_ESCAPE, GIE_WIREFRAME, GIE_GOURAUD, GIE_TRACETOGGLE, GIE_TABSTOGGLE, GIE_SCREENSHOT,
                    GIE_ENUMTHREADS, GIE_VIDEOMODES, GIE_MOUSEXAXIS, GIE_MOUSEYAXIS})
        TakeInput(gie);
    // Scroll Lock leaves the game even where a layer above takes Escape.
    TakeInput(GIE_EMERGENCYEXIT);
    // Sends the starting modes so that the overlay agrees with the members from the first frame.
    if (AppOverlay* overlay = GetScreenManager()) {
        overlay->SetTraceMode(traceMode);
        overlay->SetTabsMode(tabsMode);
    }
}

void AppViewSystemLayer::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput())
        return;
    const bool press = event->IsPress();
    // Mouse motion is left out of the trace, or every movement would add lines and bury the keys.
    if (event->type != GIE_MOUSEXAXIS && event->type != GIE_MOUSEYAXIS)
        DebugTrace("APP: input %s %s\n", GieToString(event->type), press ? "pressed" : "released");
    AppOverlay* overlay = GetScreenManager();
    switch (event->type) {
    case GIE_WIREFRAME:
        if (press)
            Trace(TRACE_SYSTEM, "SYSTEM: GIE_WIREFRAME\n");
        break;
    case GIE_GOURAUD:
        if (press)
            Trace(TRACE_SYSTEM, "SYSTEM: GIE_GOURAUD\n");
        break;
    case GIE_ENUMTHREADS:
        if (press)
            TheThreadLibrary().DumpThreads();
        break;
    case GIE_TRACETOGGLE:
        if (press) {
            // From the starting mode 1, presses give 2, 0, then 1 again. The member advances even
            // without an overlay.
            traceMode = NextOverlayMode(traceMode);
            if (overlay)
                overlay->SetTraceMode(traceMode);
        }
        break;
    case GIE_TABSTOGGLE:
        if (press) {
            tabsMode = NextOverlayMode(tabsMode);
            if (overlay)
                overlay->SetTabsMode(tabsMode);
        }
        break;
    case GIE_TOGGLEWINDOWPOS:
        if (press && overlay)
            overlay->CycleWindowPosition();
        break;
    case GIE_SCREENSHOT:
        if (press) {
            if (event->modifiers.leftShift || event->modifiers.rightShift)
                GetAppManager()->RequestScreenshotWithOverlay();
            else
                GetAppManager()->RequestScreenshot();
        }
        break;
    case GIE_ESCAPE:
    case GIE_EMERGENCYEXIT:
        Trace(TRACE_APP, "%s: leaving the game\n", GieToString(event->type));
        Quit();
        break;
    // Each axis comes as its own event, so the other motion is passed as 0.
    case GIE_MOUSEXAXIS: GetAppManager()->UpdateMouseCursor(event->data.asInt, 0); break;
    case GIE_MOUSEYAXIS: GetAppManager()->UpdateMouseCursor(0, event->data.asInt); break;
    case GIE_VIDEOMODES:
        // The presence test keeps a repeated press from requesting a second list while one is
        // already on the stack.
        if (press && TheApplicationSettings().GetFullScreen() && !IsLayerPresent(APPVIEW_VIDEO_MODES))
            RequestPushLayer(APPVIEW_VIDEO_MODES);
        break;
    default: Trace(TRACE_ALWAYS, "AppViewSystemLayer: unknown GIE recieved\n"); break;
    }
}
