#pragma once
// The effect managers: the 2D one for interface and cockpit sounds, and one 3D
// manager per player universe for the sounds placed in space (Sfx3DManager.h).
//
// Stand-in: the least the simulation thread needs, silent managers that only
// know whether they are paused. The sound issue replaces the bodies.
class SfxManager {
public:
    virtual ~SfxManager() = default;
    virtual void Pause() { paused = true; }
    virtual void Resume() { paused = false; }
    bool IsPaused() const { return paused; }

private:
    bool paused = false;
};

class Sfx2DManager : public SfxManager {
public:
    static void Create();
    static void Destroy();
};

// Null while none exists.
Sfx2DManager* GetSfx2DManager();
