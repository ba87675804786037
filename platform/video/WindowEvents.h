#pragma once
// The window system's messages for the program's main window: the main thread
// takes every waiting event once per pass of its loop. Input events go to the
// input devices; focus changes reach the window's activation handler; what is
// left for the window itself is handed to the caller. Headless there are no
// events.
#include <functional>

namespace plat {

class Window;

enum class WindowEvent {
    CloseRequested, // the window's close button, or the session asks the program to quit
    Exposed,        // the window's contents must be drawn again
};

void PumpWindowEvents(Window* window, const std::function<void(WindowEvent)>& handle);

// Fills the window's client area with black.
void EraseWindow(Window* window);

// Shows or hides the mouse pointer over the program's windows.
void ShowCursor(bool show);

} // namespace plat
