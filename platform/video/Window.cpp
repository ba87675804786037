#include "platform/video/Window.h"

#include <SDL.h>

#include <cstdio>

#include "platform/heap/Heap.h"
#include "platform/video/Machine.h"

namespace plat {

std::unique_ptr<Window> Window::Create(const std::string& title, int x, int y, int width, int height) {
    std::unique_ptr<Window> w(new Window);
    w->frame_ = {x, y, x + width, y + height};
    // The display's driver loads here and keeps what it allocated to the end.
    heap::SystemLibraryScope driver;
    if (!IsHeadless() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const Rect client = w->ClientRect();
        // A normal window: the window manager decorates it, the player moves
        // it and closes it by its close button; it stays among the others
        // rather than on top of them.
        w->sdl_ = SDL_CreateWindow(title.c_str(), client.left, client.top, client.Width(), client.Height(),
                                   SDL_WINDOW_HIDDEN);
        if (w->sdl_) {
            w->renderer_ = SDL_CreateRenderer(w->sdl_, -1, 0);
            if (!w->renderer_)
                w->renderer_ = SDL_CreateRenderer(w->sdl_, -1, SDL_RENDERER_SOFTWARE);
            SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&Window::EventWatch), w.get());
        } else {
            // Shown nowhere: it stays a headless window, and the player is told.
            std::fprintf(stderr, "the game's window cannot be opened (%s): running without one\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    return w;
}

Window::~Window() {
    if (sdl_) {
        SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&Window::EventWatch), this);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(sdl_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool Window::SetPosition(int x, int y, int width, int height) {
    if (width <= 4 || height <= 4)
        return false;
    frame_ = {x, y, x + width, y + height};
    if (sdl_) {
        const Rect client = ClientRect();
        SDL_SetWindowPosition(sdl_, client.left, client.top);
        SDL_SetWindowSize(sdl_, client.Width(), client.Height());
    }
    return true;
}

void Window::Show() {
    shown_ = true;
    if (!sdl_)
        return;
    // Shown and activated, so that the keys go to it: without a window
    // manager SDL gives a window it shows the focus itself; with one, raising
    // asks the manager to activate it.
    SDL_ShowWindow(sdl_);
    SDL_RaiseWindow(sdl_);
}

void Window::NotifyActivation(bool active) {
    if (active == active_)
        return;
    active_ = active;
    if (onActivation_)
        onActivation_(active);
}

// Focus changes of our SDL window, whoever pumps the events.
int Window::EventWatch(void* self, void* event) {
    auto* window = static_cast<Window*>(self);
    const SDL_Event* e = static_cast<const SDL_Event*>(event);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == SDL_GetWindowID(window->sdl_)) {
        if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            window->NotifyActivation(true);
        else if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            window->NotifyActivation(false);
    }
    return 1;
}

} // namespace plat
