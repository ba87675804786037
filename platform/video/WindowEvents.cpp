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

void ShowCursor(bool show) {
    if (!IsHeadless())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace plat
