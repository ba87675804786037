#pragma once
// twm, a window manager that keeps no full-screen state, on a test's own X
// server, and what a test asks the server about it: whether it has taken the
// root window, and whether a window stands in one of its frames.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <X11/Xlib.h>

#include "tests/fakes/ChildProcess.h"

// A window manager on the display, whose focus follows the pointer as
// twm's does by default; it places new windows itself (no outline for the
// player to drop) and is ended with the test. With `titles`, it puts its
// title bar over the game's window as twm's own configuration does (it
// counts the window among the transient ones, which are bare without it).
class PointerFocusWindowManager {
public:
    PointerFocusWindowManager(const std::string& display, const std::filesystem::path& directory,
                              bool titles = false) {
        const std::filesystem::path rc = directory / "twmrc";
        std::FILE* f = std::fopen(rc.c_str(), "w");
        if (!f)
            return;
        // The server's own font only: a virtual server may have no others.
        std::fputs("RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nTitleFont \"fixed\"\n"
                   "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n",
                   f);
        if (titles)
            std::fputs("DecorateTransients\n", f);
        std::fclose(f);
        pid_ = ForkEndingWithTestProgram();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("twm", "twm", "-display", display.c_str(), "-f", rc.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PointerFocusWindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            kill(pid_, SIGCONT); // a stopped manager takes its ending once it goes on
            waitpid(pid_, nullptr, 0);
        }
    }
    // Holds the manager still, as a busy machine may, until it is let go on.
    void Stop() const {
        if (pid_ > 0)
            kill(pid_, SIGSTOP);
    }
    void Continue() const {
        if (pid_ > 0)
            kill(pid_, SIGCONT);
    }
    PointerFocusWindowManager(const PointerFocusWindowManager&) = delete;
    PointerFocusWindowManager& operator=(const PointerFocusWindowManager&) = delete;

private:
    pid_t pid_ = -1;
};

// A window manager is up once it has taken the root window's events.
inline bool WindowManagerRunning(::Display* x) {
    XWindowAttributes a;
    return XGetWindowAttributes(x, DefaultRootWindow(x), &a) && (a.all_event_masks & SubstructureRedirectMask);
}

// The window's parent, or 0 when the window is gone.
inline ::Window ParentOf(::Display* x, ::Window window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

// The window sits in a frame of a window manager's, not on the root.
inline bool Framed(::Display* x, ::Window window) {
    const ::Window parent = ParentOf(x, window);
    return parent != 0 && parent != DefaultRootWindow(x);
}
