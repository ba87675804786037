#pragma once
// The music manager plays the songs; the music AI chooses and raises them
// from what happens in the game.
//
// Stand-in: the least the simulation thread needs, silent managers that only
// know whether they are paused. The music issue replaces the bodies.
class MusicManager {
public:
    static void Create();
    static void Destroy();

    virtual ~MusicManager() = default;
    virtual void Pause() { paused = true; }
    virtual void Resume() { paused = false; }
    // Once per simulation cycle.
    virtual void Update() {}
    bool IsPaused() const { return paused; }

private:
    bool paused = false;
};

class MusicAI {
public:
    static void Create();
    static void Destroy();

    virtual ~MusicAI() = default;
    // Once per simulation cycle: schedules and raises the music.
    virtual void Update() {}
};

// Null while none exists.
MusicManager* TheMusicManager();
MusicAI* TheMusicAI();
