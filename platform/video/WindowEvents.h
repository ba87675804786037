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
// Draws the window's contents again after the window system lost them (a
// window manager framing it, another window uncovering it): the last frame
// shown, or black before the first. The game may draw no new frame for a
// while (it draws none without the focus), so the picture must stay.
void RepaintWindow(Window* window);

// Shows or hides the mouse pointer over the program's windows.
void ShowCursor(bool show);

} // namespace plat
