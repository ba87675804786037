// The program itself under a virtual X server without a window manager, as a
// player starts it on a bare X session: its window shows live frames, and a
// key pressed through the XTest extension reaches the interface as the
// generic input event it is bound to. Skipped where Xvfb is missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/TempDirectory.h"

#if MERIDANE_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// An Xvfb of its own: the server picks a free display number itself
// (-displayfd), so parallel runs never meet on one display.
class VirtualXServer {
public:
    VirtualXServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        char c = 0;
        while (Clock::now() < deadline && poll(&p, 1, 200) >= 0) {
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

#if MERIDANE_HAVE_XTEST

// The top-level window titled "Meridane", or 0.
Window FindMainWindow(::Display* x) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x, children[i], &name) && name) {
            if (std::string(name) == "Meridane")
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Of the window's pixels, the share that are black.
double BlackShare(::Display* x, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable)
        return -1;
    XImage* image = XGetImage(x, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return -1;
    long black = 0;
    for (int y = 0; y < a.height; ++y)
        for (int px = 0; px < a.width; ++px)
            black += (XGetPixel(image, px, y) & 0xFFFFFF) == 0;
    XDestroyImage(image);
    return double(black) / (double(a.width) * a.height);
}

#endif

TEST(XvfbInput, AKeyPressedOnABareXServerReachesTheGameAndEscapeEndsIt) {
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it): "
                        "the game's window and input under a virtual X server are not tested";
#if !MERIDANE_HAVE_XTEST
    GTEST_SKIP() << "built without libXtst (scripts/install-deps installs libxtst-dev): "
                    "the game's window and input under a virtual X server are not tested";
#else
    VirtualXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, x);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor));

    TempDir dir(true);
    CopyGameDirectory(dir.Path().string());
    dir.Write("Meridane.ini", "[Application]\nShowSettingsDialog=0\n");
    // In a sanitized build: the X and D-Bus libraries keep their memory to
    // the end of the process, which is theirs to keep.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("out.txt", "w", stdout);
        dup2(fileno(stdout), STDERR_FILENO);
        unsetenv("MERIDANE_HEADLESS");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("MERIDANE_DEBUG_TRACE", "1", 1);
        // Frames drawn in software: a virtual server's GL would compile its
        // shaders for seconds on a busy machine, and is not what is tested.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
        execl(MERIDANE_BINARY_DIR "/meridane", "meridane", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    const auto waitFor = [&](const std::string& line, int seconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            if (ReadWholeFile(dir / "out.txt").find(line) != std::string::npos)
                return true;
            if (!ended && waitpid(pid, &status, WNOHANG) == pid)
                ended = true;
            if (ended)
                return ReadWholeFile(dir / "out.txt").find(line) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };

    // The interface has its keys once the input thread took its bindings.
    const bool ready = waitFor("APP: input bindings in force", 60);
    EXPECT_TRUE(ready) << ReadWholeFile(dir / "out.txt");
    if (ready) {
        // No stale picture: the frames drawn so far are black under the overlay.
        const Window window = FindMainWindow(x);
        ASSERT_NE(0u, window);
        EXPECT_GT(BlackShare(x, window), 0.5);

        // Away from the window, so that no focus that follows the pointer
        // can stand in for the focus the window must take itself.
        XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 1023, 767);
        // The start layer of the Combat mode (the default) takes its camera
        // key from its own file, through the merged table.
        const KeyCode front = XKeysymToKeycode(x, XK_F5);
        XTestFakeKeyEvent(x, front, True, CurrentTime);
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeKeyEvent(x, front, False, CurrentTime);
        XSync(x, False);
        EXPECT_TRUE(waitFor("Combat GIE_CAMERAFRONT", 30)) << ReadWholeFile(dir / "out.txt");
        const KeyCode escape = XKeysymToKeycode(x, XK_Escape);
        XTestFakeKeyEvent(x, escape, True, CurrentTime);
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeKeyEvent(x, escape, False, CurrentTime);
        XSync(x, False);
        EXPECT_TRUE(waitFor("ExitInstance()", 30)) << ReadWholeFile(dir / "out.txt");
    }
    bool killed = false;
    if (!ended && waitpid(pid, &status, WNOHANG) != pid) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!ended && Clock::now() < deadline) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            killed = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    XCloseDisplay(x);
    const std::string out = ReadWholeFile(dir / "out.txt");
    EXPECT_FALSE(killed) << "the program did not end within 30 s of its shutdown\n" << out;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << out;
    EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << out;
    EXPECT_NE(std::string::npos, out.find("APP: input GIE_ESCAPE pressed")) << out;
#endif
}

} // namespace
