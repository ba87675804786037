#include "platform/video/UnmanagedScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "platform/sys/Log.h"

namespace plat {

namespace {

// Whether the last request went wrong: a check window that is gone answers
// with an error, which must not end the program.
bool& RequestFailed() {
    static bool failed = false;
    return failed;
}

int NoteError(::Display*, XErrorEvent*) {
    RequestFailed() = true;
    return 0;
}

// The window a WINDOW property names, or 0 (also when the window is gone).
::Window WindowProperty(::Display* d, ::Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    RequestFailed() = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    const int result = XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (result == Success && !RequestFailed() && data && type == XA_WINDOW && format == 32 && count == 1)
        named = ::Window(reinterpret_cast<unsigned long*>(data)[0]);
    if (data)
        XFree(data);
    return named;
}

// Whether the property (a list of 32-bit values of `type`) holds `wanted`.
bool Lists(::Display* d, ::Window w, Atom property, Atom type, unsigned long wanted) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && actual == type && format == 32) {
        const unsigned long* values = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = values[i] == wanted;
    }
    if (data)
        XFree(data);
    return found;
}

// The X display and window of an SDL window, when it is one.
bool XWindowOf(SDL_Window* window, ::Display** display, ::Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display && *xwindow;
}

void SetOverrideRedirect(::Display* d, ::Window w, bool on) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = on ? True : False;
    XChangeWindowAttributes(d, w, CWOverrideRedirect, &attributes);
    XFlush(d);
}

// The window's parent, or 0 when the server cannot say.
::Window ParentOf(::Display* d, ::Window w) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

// Whether the window is a virtual root its manager marks as one: listed in
// the root window's _NET_VIRTUAL_ROOTS, or named by __SWM_VROOT on the
// root's child it is or stands in (as programs that draw on the desktop
// look for it).
bool MarkedVirtualRoot(::Display* d, ::Window w) {
    const ::Window root = DefaultRootWindow(d);
    if (Lists(d, root, XInternAtom(d, "_NET_VIRTUAL_ROOTS", False), XA_WINDOW, w))
        return true;
    ::Window top = w;
    for (::Window up = ParentOf(d, top); up && up != root; up = ParentOf(d, top))
        top = up;
    return WindowProperty(d, top, XInternAtom(d, "__SWM_VROOT", False)) == w;
}

// A window manager decides about a window when it is mapped: withdrawn
// first, the window is let go (unframed) or taken up again as it is mapped
// anew, unmanaged or not, where it is to stand.
bool Remap(SDL_Window* window, bool unmanaged, int x, int y, int width, int height, std::chrono::milliseconds bound) {
    ::Display* d = nullptr;
    ::Window w = 0;
    if (!XWindowOf(window, &d, &w))
        return false;
    // The frame is told while the window is shown: a quick manager may have
    // let the withdrawn window go before it is looked at again.
    const ::Window frame = FrameOf(d, w);
    SDL_HideWindow(window);
    // The manager may yet carry the window back into its frame, out of the
    // place it is laid in: the trace tells why it would stand there.
    if (AwaitReleaseFromFrame(d, w, frame, bound) == FrameRelease::GaveUp)
        Log("the window manager still held the game's window in its frame after %lld ms; "
            "the window is %s regardless",
            static_cast<long long>(bound.count()), unmanaged ? "laid over the screen" : "given back");
    SetOverrideRedirect(d, w, unmanaged);
    // Sized first: a centred place is worked out from the size.
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, x, y);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // No manager gives an unmanaged window the focus: it takes it.
    if (unmanaged)
        SDL_SetWindowInputFocus(window);
    return true;
}

} // namespace

bool XWindowManagerDoesFullScreen(_XDisplay* display) {
    ::Display* d = display;
    if (!d)
        return false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const ::Window root = DefaultRootWindow(d);
    const ::Window manager = WindowProperty(d, root, check);
    // A manager that has gone leaves the root's property behind it.
    if (!manager || WindowProperty(d, manager, check) != manager)
        return false;
    return Lists(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM,
                 XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
}

bool NeedsUnmanagedFullScreen(SDL_Window* window) {
    ::Display* d = nullptr;
    ::Window w = 0;
    return XWindowOf(window, &d, &w) && !XWindowManagerDoesFullScreen(d);
}

unsigned long FrameOf(_XDisplay* display, unsigned long window) {
    // The window an override-redirect one stands in is none of a manager's
    // frames, whatever it is: the covering window stays where it was let
    // go, a virtual root perhaps, and nothing would take it out of there.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.override_redirect)
        return 0;
    // A manager that frames no window may keep it straight in its virtual
    // root, which a withdrawn window never leaves.
    const ::Window parent = ParentOf(display, window);
    return !parent || parent == DefaultRootWindow(display) || MarkedVirtualRoot(display, parent) ? 0 : parent;
}

FrameRelease AwaitReleaseFromFrame(_XDisplay* display, unsigned long window, unsigned long frame,
                                   std::chrono::milliseconds bound) {
    if (!frame)
        return FrameRelease::NotFramed;
    // Not the root window alone: a manager with a virtual root lets a window
    // go into that, and would hold the game up to the bound at every switch.
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (ParentOf(display, window) == frame) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return FrameRelease::GaveUp;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return FrameRelease::LeftFrame;
}

bool CoverUnmanaged(SDL_Window* window, int x, int y, int width, int height, std::chrono::milliseconds bound) {
    return Remap(window, true, x, y, width, height, bound);
}

void ReturnToWindowManager(SDL_Window* window, int width, int height, std::chrono::milliseconds bound) {
    Remap(window, false, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, bound);
}

} // namespace plat
