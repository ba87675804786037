/*
 * Connects the interface's application manager to the screen manager, the input thread and the
 * world view. Overlay calls are passed straight to the screen manager or its 2D projector. Each
 * packet goes through the base class and then to the world view, which is later drawn on a cleared
 * back surface beneath the layers.
 */
#include "app/ShellAppManager.h"

#include "app/ScreenManager.h"
#include "app/WorldView.h"
#include "app/input/InputBindingTable.h"
#include "app/input/User.h"
#include "foundation/Assert.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "ui/core/AppOverlay.h"

namespace shell_detail {

// The screen manager and its 2D projector as the interface's overlay.
class ScreenOverlay : public AppOverlay {
public:
    // The screen manager is borrowed, not owned, and must outlive the overlay.
    explicit ScreenOverlay(ScreenManager* screen) : screen(screen) {}
    void StartFrame() override { screen->StartFrame(); }
    void UpdateRenderCounters() override { screen->UpdateRenderCounters(); }
    void UpdateFrameStats() override { screen->UpdateFrameStats(); }
    void DrawTraceSurf() override { screen->DrawTraceSurf(); }
    void DrawScreenTabs() override { screen->DrawScreenTabs(); }
    void RestoreState(RiffDataBuffer* buffer) override { screen->RestoreState(*buffer); }
    void SetObserverTransform(const QevDoubleMatrix& m) override { screen->SetObserverTransform(m); }
    int GetTraceMode() override { return screen->GetTraceMode(); }
    void SetTraceMode(int mode) override { screen->SetTraceMode(mode); }
    int GetTabsMode() override { return screen->GetTabsMode(); }
    void SetTabsMode(int mode) override { screen->SetTabsMode(mode); }
    void CycleWindowPosition() override { screen->CycleWindowPosition(); }
    void SaveScreenShot() override { screen->GetProjector2D()->SaveScreenShot(); }
    void Flip() override { screen->GetProjector2D()->Flip(); }
    bool IsFullScreen() override { return screen->GetProjector2D()->IsFullScreen(); }

private:
    ScreenManager* screen;
};

// Without a screen manager there is no overlay, and the application manager is handed null.
OverlayHolder::OverlayHolder(ScreenManager* screenManager)
    : screenOverlay(screenManager ? std::make_unique<ScreenOverlay>(screenManager) : nullptr) {}

OverlayHolder::~OverlayHolder() = default;

} // namespace shell_detail

// C++ builds base classes in the order they are declared, so the overlay exists before AppManager
// receives it and is destroyed after AppManager.
ShellAppManager::ShellAppManager(ScreenManager* screenManager)
    : OverlayHolder(screenManager), AppManager(screenOverlay.get()), screenManager(screenManager) {}

ShellAppManager::~ShellAppManager() = default;

void ShellAppManager::ProcessPacket(RiffDataBuffer* os) {
    AppManager::ProcessPacket(os);
    if (!worldView)
        worldView = std::make_unique<WorldView>();
    worldView->ReadPacket(os);
}

void ShellAppManager::PostBindings(const InputBindingTable& table) {
    // The test comes first so that no message block is made when nobody would receive it.
    if (User::IsRunning())
        User::PostMessage(USER_MSG_SET_BINDINGS, NewMessageBlock(&table), sizeof table, 1);
}

// The world on black under the layers.
void ShellAppManager::DrawBeneathLayers(double interpolation) {
    if (!screenManager)
        return;
    Projector2D* projector = screenManager->GetProjector2D();
    ASSERT(projector->ClearSurf( projector->GetBackSurf(), 0, 0, 0 ));
    // Before the first packet there is no world view, and the frame stays black under the layers.
    if (worldView && screenManager->GetProjector3D())
        worldView->Draw(screenManager->GetProjector3D(), interpolation);
}
