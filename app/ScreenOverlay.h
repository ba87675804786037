#pragma once
// The screen manager as the interface sees it (its overlay): the debug
// overlay and the display around the interface's frame, the frame loop's
// interpolation, and the input thread, which takes the layers' merged
// binding tables. Each frame starts on a black back surface, so that modes
// whose layers draw nothing yet show the overlay alone.
#include "ui/core/AppOverlay.h"

class ScreenManager;

class ScreenOverlay : public AppOverlay {
public:
    explicit ScreenOverlay(ScreenManager* screen);

    void StartFrame() override;
    void UpdateRenderCounters() override;
    void UpdateFrameStats() override;
    void DrawTraceSurf() override;
    void DrawScreenTabs() override;
    void RestoreState(RiffDataBuffer* buffer) override;
    void SetObserverTransform(const QevDoubleMatrix& m) override;
    int GetTraceMode() override;
    void SetTraceMode(int mode) override;
    int GetTabsMode() override;
    void SetTabsMode(int mode) override;
    void CycleWindowPosition() override;
    void SaveScreenShot() override;
    void Flip() override;
    bool IsFullScreen() override;
    void SetInterpolation(bool on) override;
    void SetRenderThresholds(int upper, int middle, int lower) override;
    // The layers are told (application event 16) once the surfaces are back.
    void ResetSurfaces(int mode) override;
    // A copy goes to the input thread (nothing while it does not run).
    void PostBindings(const InputBindingTable& table) override;

private:
    ScreenManager* screen;
};
