#pragma once
// What the interface asks of the shell around its frame: the debug overlay
// (its frame counters, trace surface and screen tabs, and their modes), the
// display (screenshots, presenting the frame, display modes), the frame
// loop's interpolation and the input thread's binding table. The shell's
// screen manager stands behind it; without one (tests, tools) nothing is done.
class QevDoubleMatrix;
class RiffDataBuffer;
struct InputBindingTable;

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
    // Frames drawn at the last packet's state (off) or between two (on).
    virtual void SetInterpolation(bool) {}
    // The polygon counts the frame counters mark as high, middle and low.
    virtual void SetRenderThresholds(int, int, int) {}
    // Switches the display to the 2D projector's display mode `mode`,
    // re-creating the surfaces, the 3D device and the textures.
    virtual void ResetSurfaces(int) {}
    // The layers' merged bindings, for whatever reads the devices.
    virtual void PostBindings(const InputBindingTable&) {}
};
