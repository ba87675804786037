#pragma once
// The program's main window. With a display it is an SDL window; headless it
// is a rectangle on an imaginary desktop. Activation changes (the window
// gaining or losing the focus) reach the handler the main window installs.
#include <functional>
#include <memory>
#include <string>

#include "platform/surface/Geometry.h"

struct SDL_Renderer;
struct SDL_Window;

namespace plat {

class Window {
public:
    using ActivationHandler = std::function<void(bool active)>;

    // A window of the given outer size at (x, y) on the desktop (the game's
    // own measure: a 2-pixel border around the picture), created hidden: it
    // appears when Show is called. With a display it is a normal window that
    // the window manager decorates and the player may move.
    static std::unique_ptr<Window> Create(const std::string& title, int x, int y, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves and resizes the window (outer frame, desktop pixels).
    bool SetPosition(int x, int y, int width, int height);
    Rect Frame() const { return frame_; }
    // The drawable area inside the 2-pixel border, in desktop pixels.
    Rect ClientRect() const { return {frame_.left + 2, frame_.top + 2, frame_.right - 2, frame_.bottom - 2}; }

    void SetActivationHandler(ActivationHandler handler) { onActivation_ = std::move(handler); }
    // Called by the backend (and by tests) when the window gains or loses the focus.
    void NotifyActivation(bool active);
    bool IsActive() const { return active_; }

    // Shows the window and activates it: the keyboard's input goes to it.
    void Show();
    bool IsShown() const { return shown_; }

    // What puts the last frame shown back on the screen (the presenter that
    // shows the frames sets it); false when there is no frame to show.
    using Repainter = std::function<bool()>;
    void SetRepainter(Repainter repainter) { repainter_ = std::move(repainter); }
    bool Repaint() const { return repainter_ && repainter_(); }

    SDL_Window* SdlWindow() const { return sdl_; }
    // What draws into the SDL window: made with it, so that the window can be
    // painted black before the first frame is presented.
    SDL_Renderer* SdlRenderer() const { return renderer_; }

private:
    Window() = default;
    static int EventWatch(void* self, void* event);

    Rect frame_;
    bool active_ = true;
    bool shown_ = false;
    ActivationHandler onActivation_;
    Repainter repainter_;
    SDL_Window* sdl_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

} // namespace plat
