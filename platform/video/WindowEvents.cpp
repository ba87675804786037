#include "platform/video/WindowEvents.h"

#include <SDL.h>

#include "platform/input/InputDevice.h"
#include "platform/input/SdlInput.h"
#include "platform/sys/MessageBox.h"
#include "platform/video/Window.h"

namespace plat {

void PumpWindowEvents(Window* window, const std::function<void(WindowEvent)>& handle) {
    if (IsHeadless())
        return;
    PumpInputEvents();
    SDL_Window* sdl = window ? window->SdlWindow() : nullptr;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            handle(WindowEvent::CloseRequested);
        } else if (e.type == SDL_WINDOWEVENT) {
            if (!sdl || e.window.windowID != SDL_GetWindowID(sdl))
                continue;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                handle(WindowEvent::CloseRequested);
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                handle(WindowEvent::Exposed);
            else if (e.window.event == SDL_WINDOWEVENT_TAKE_FOCUS)
                // The window manager offers the focus (its policy: the
                // pointer came in, or a click): the window takes it, or the
                // keys would reach it while it never hears that it has the
                // focus, and it would stay inactive.
                SDL_SetWindowInputFocus(sdl);
        } else {
            HandleSdlInputEvent(e);
        }
    }
}

void EraseWindow(Window* window) {
    // The window is drawn through its renderer; the window's own surface is
    // never used, as the two cannot be mixed.
    if (SDL_Renderer* renderer = window ? window->SdlRenderer() : nullptr) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
}

void RepaintWindow(Window* window) {
    if (window && !window->Repaint())
        EraseWindow(window);
}

void ShowCursor(bool show) {
    if (!IsHeadless())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace plat
