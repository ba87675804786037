#pragma once
// The wave manager: plays and streams the game's sounds.
//
// Stand-in: the least the simulation thread needs, the silent manager only.
// The sound issue adds the real one behind the same operations.
namespace plat {
class Window;
}

class WavManager {
public:
    // Deletes an existing manager and makes a new one (silent when forceNull
    // is set or the WavManager setting is off; always silent here).
    static void Create(bool forceNull);
    static void Destroy();

    virtual ~WavManager() = default;
    // False when the sound device cannot be set up.
    virtual bool Init(plat::Window* window);
    // Once per simulation cycle: refills the streaming waves.
    virtual void UpdateStreams();
};

// Null while none exists.
WavManager* TheWavManager();
