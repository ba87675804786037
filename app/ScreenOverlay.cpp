/*
 * Adapts the screen manager to the interface's overlay, so that the interface code need not know
 * the manager or the projector. Most calls go straight through to one or the other; interpolation
 * goes to the application and the bindings to the input thread. The screen manager is borrowed and
 * must outlive this object.
 */
#include "app/ScreenOverlay.h"

#include "app/MeridaneApp.h"
#include "app/ScreenManager.h"
#include "app/input/InputBindingTable.h"
#include "app/input/User.h"
#include "foundation/Assert.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "render/projectors/Projector2D.h"
#include "ui/core/AppEvent.h"
#include "ui/core/AppRootView.h"

ScreenOverlay::ScreenOverlay(ScreenManager* screen) : screen(screen) { ASSERT(screen); }

void ScreenOverlay::StartFrame() {
    screen->StartFrame();
    Projector2D* projector = screen->GetProjector2D();
    // The clock starts before the clearing, so the measured frame time includes it.
    ASSERT(projector->ClearSurf( projector->GetBackSurf(), 0, 0, 0 ));
}

void ScreenOverlay::UpdateRenderCounters() { screen->UpdateRenderCounters(); }
void ScreenOverlay::UpdateFrameStats() { screen->UpdateFrameStats(); }
void ScreenOverlay::DrawTraceSurf() { screen->DrawTraceSurf(); }
void ScreenOverlay::DrawScreenTabs() { screen->DrawScreenTabs(); }
void ScreenOverlay::RestoreState(RiffDataBuffer* buffer) { screen->RestoreState(*buffer); }
void ScreenOverlay::SetObserverTransform(const QevDoubleMatrix& m) { screen->SetObserverTransform(m); }
int ScreenOverlay::GetTraceMode() { return screen->GetTraceMode(); }
void ScreenOverlay::SetTraceMode(int mode) { screen->SetTraceMode(mode); }
int ScreenOverlay::GetTabsMode() { return screen->GetTabsMode(); }
void ScreenOverlay::SetTabsMode(int mode) { screen->SetTabsMode(mode); }
void ScreenOverlay::CycleWindowPosition() { screen->CycleWindowPosition(); }
void ScreenOverlay::SaveScreenShot() { screen->GetProjector2D()->SaveScreenShot(); }
void ScreenOverlay::Flip() { screen->GetProjector2D()->Flip(); }
bool ScreenOverlay::IsFullScreen() { return screen->GetProjector2D()->IsFullScreen(); }
void ScreenOverlay::SetInterpolation(bool on) { MeridaneApp::SetInterpolation(on); }

// The thresholds are static in the manager, so they outlast any one instance. None may be
// negative, as the conversion to unsigned would turn it into a huge count.
void ScreenOverlay::SetRenderThresholds(int upper, int middle, int lower) {
    ScreenManager::SetUpperPolygonThreshold(unsigned(upper));
    ScreenManager::SetMiddlePolygonThreshold(unsigned(middle));
    ScreenManager::SetLowerPolygonThreshold(unsigned(lower));
}

void ScreenOverlay::ResetSurfaces(int mode) {
    screen->ResetSurfaces(mode);
    // Without a root view there are no layers to tell. The event is sent only after the reset has
    // returned, so a layer that redraws in response finds the new surfaces.
    if (AppView::HasRootView()) {
        AppEvent restored(APPEVENT_SURFACES_RESTORED, APPEVENT_TO_OWNER, 0);
        AppRootView::SendToLayer(&restored, APPVIEW_MAX);
    }
}

void ScreenOverlay::PostBindings(const InputBindingTable& table) {
    // The input thread gets its own block, so the caller may change or drop the table as soon as
    // this returns.
    if (User::IsRunning())
        User::PostMessage(USER_MSG_SET_BINDINGS, NewMessageBlock(&table), sizeof table, 1);
}
