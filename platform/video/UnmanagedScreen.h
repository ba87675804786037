#pragma once
// Full screen where the window manager does not make a window full screen.
// A window manager that keeps no full-screen state (twm, for one) ignores
// SDL's request: the window keeps its title bar and its frame, and sits that
// much lower, with the picture's foot off the screen. On such an X server
// the window is taken from the window manager instead (an override-redirect
// window, which no manager frames or moves) and laid over the display's
// bounds, with the keyboard's focus given to it.

#include <chrono>

struct SDL_Window;
struct _XDisplay;

namespace plat {

// Whether the window manager of the X display says it makes windows full
// screen: its check window (_NET_SUPPORTING_WM_CHECK on the root window,
// naming itself) is there, and the root's _NET_SUPPORTED lists
// _NET_WM_STATE_FULLSCREEN. False without a window manager.
bool XWindowManagerDoesFullScreen(_XDisplay* display);

// True when the SDL window is on an X display whose window manager does
// not make windows full screen; false elsewhere (a Wayland compositor
// does, and SDL asks it).
bool NeedsUnmanagedFullScreen(SDL_Window* window);

// How long a switch waits at the most for a manager to let the withdrawn
// window go, should it never do so.
inline constexpr std::chrono::milliseconds kFrameReleaseBound{5000};

// Takes the window from the window manager and lays it over the rectangle
// of the desktop; false, with the window as it was, where it is no X window.
// The wait for the manager to let the window go (AwaitReleaseFromFrame) is
// held to `bound`; one that runs out is traced (plat::Log).
bool CoverUnmanaged(SDL_Window* window, int x, int y, int width, int height,
                    std::chrono::milliseconds bound = kFrameReleaseBound);
// Gives a covering window back to the window manager at its windowed size,
// as CoverUnmanaged waits and traces.
void ReturnToWindowManager(SDL_Window* window, int width, int height,
                           std::chrono::milliseconds bound = kFrameReleaseBound);

// The frame a window manager keeps the X window in: its parent, when that
// is neither the root window nor a virtual root the manager marks as one
// (_NET_VIRTUAL_ROOTS, __SWM_VROOT); 0 for a window on either, for an
// unmanaged (override-redirect) one wherever it stands, or for one gone.
unsigned long FrameOf(_XDisplay* display, unsigned long window);

// How the wait for a manager to let a withdrawn window go ended.
enum class FrameRelease {
    NotFramed, // there was no frame to leave
    LeftFrame, // the window stands out of its frame, wherever it was put
    GaveUp,    // still in its frame at the bound
};

// Waits, up to `bound`, until the withdrawn window has left `frame` (as
// FrameOf told it while the window was still shown). A manager puts a
// window it lets go on the root window, or on a virtual root of its own,
// in its own time; placed before that, the window would be carried there.
FrameRelease AwaitReleaseFromFrame(_XDisplay* display, unsigned long window, unsigned long frame,
                                   std::chrono::milliseconds bound);

} // namespace plat
