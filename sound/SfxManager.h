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
    // Installs a manager of another kind (taking it over), replacing the one
    // there is.
    static void Adopt(Sfx2DManager* manager);

    // A non-positional sound by its id; volume 0 keeps the configured one.
    virtual void Play(int /*sound*/, int /*volume*/) {}
    virtual void Stop(int /*sound*/) {}
};

// Null while none exists.
Sfx2DManager* GetSfx2DManager();
