#pragma once
// What the interface asks of the shell around its frame: the debug overlay
// (its frame counters, trace surface and screen tabs, and their modes) and
// the display (screenshots, presenting the frame). The shell's screen
// manager stands behind it; without one (tests, tools) nothing is done.
class QevDoubleMatrix;
class RiffDataBuffer;

class AppOverlay {
public:
    virtual ~AppOverlay() = default;
    virtual void StartFrame() {}
    virtual void UpdateRenderCounters() {}
    virtual void UpdateFrameStats() {}
    virtual void DrawTraceSurf() {}
    virtual void DrawScreenTabs() {}
    // The overlay's own chunk of a frame packet.
    virtual void RestoreState(RiffDataBuffer*) {}
    virtual void SetObserverTransform(const QevDoubleMatrix&) {}
    virtual int GetTraceMode() { return 0; }
    virtual void SetTraceMode(int) {}
    virtual int GetTabsMode() { return 0; }
    virtual void SetTabsMode(int) {}
    virtual void CycleWindowPosition() {}
    virtual void SaveScreenShot() {}
    virtual void Flip() {}
    virtual bool IsFullScreen() { return true; }
};
