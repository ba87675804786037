#pragma once
// The render thread's debug display: frame statistics, the trace surface, the
// screen tabs and the assertion boxes.
//
// Stand-in: the least the application shell needs (the one instance, the
// interpolation offset, focus reclaim, the packet hook and the tab setters,
// which show nothing yet). The debug overlay's issue replaces the body.
class Projector2D;
class Projector3D;
class RiffDataBuffer;

class ScreenManager {
public:
    ScreenManager(Projector2D* projector2D, Projector3D* projector3D);
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Average frame time in ms over the last 60 frames.
    int GetInterpolationOffset() const { return int(averageFrameTime); }
    void ReclaimFocus();
    void RestoreState(RiffDataBuffer& data);

    // Any thread; nothing happens while no screen manager exists.
    static void SetTabInt(int x, int y, const char* label, int value);
    static void SetTabFloat(int x, int y, const char* label, float value);

    static ScreenManager* screenManager;

private:
    Projector2D* projector2D;
    Projector3D* projector3D;
    unsigned averageFrameTime = 0;
};

ScreenManager* TheScreenManager();
