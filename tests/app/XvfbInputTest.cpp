// The program itself under a virtual X server without a window manager, as a
// player starts it on a bare X session: its window shows live frames, and a
// key pressed or a click made through the XTest extension reaches the
// interface as the generic input event it is bound to. Skipped where Xvfb
// or libXtst is missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/DesktopKeys.h"
#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/ProcessThreads.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/VirtualXServer.h"

#if MERIDANE_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/fakes/TwmWindowManager.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Starts the game in the working directory under the display, its output
// (with the debug trace) in out.txt.
pid_t StartGame(const std::string& display) {
    // In a sanitized build: the X and D-Bus libraries keep their memory to
    // the end of the process, which is theirs to keep.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    const pid_t pid = ForkEndingWithTestProgram();
    if (pid == 0) {
        freopen("out.txt", "w", stdout);
        dup2(fileno(stdout), STDERR_FILENO);
        unsetenv("MERIDANE_HEADLESS");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", display.c_str(), 1);
        setenv("MERIDANE_DEBUG_TRACE", "1", 1);
        // Frames drawn in software: a virtual server's GL would compile its
        // shaders for seconds on a busy machine, and is not what is tested.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
        execl(MERIDANE_BINARY_DIR "/meridane", "meridane", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

#if MERIDANE_HAVE_XTEST

// The window of that title, or 0: a top-level one, or one a window
// manager's frame holds.
Window FindWindow(::Display* x, const std::string& title, Window under = 0, int depth = 0) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(x, under ? under : DefaultRootWindow(x), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x, children[i], &name) && name) {
            if (std::string(name) == title)
                found = children[i];
            XFree(name);
        }
    }
    for (unsigned i = 0; i < count && !found && depth < 1; ++i)
        found = FindWindow(x, title, children[i], depth + 1);
    if (children)
        XFree(children);
    return found;
}

// The pointer to a point of the window in its own 0..1 units, as a player
// moves it there.
void PointerTo(::Display* x, Window window, double fx, double fy) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a))
        return;
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), int(fx * a.width), int(fy * a.height), &rx, &ry, &child);
    XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
    XSync(x, False);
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

// The window's pixels left of the overlay's counters (which change every
// frame), or empty when the window cannot be read.
std::vector<unsigned long> PictureLeftOfTheCounters(::Display* x, Window window) {
    std::vector<unsigned long> pixels;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable)
        return pixels;
    const int width = a.width * 3 / 4;
    XImage* image = XGetImage(x, window, 0, 0, unsigned(width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < a.height; ++y)
        for (int px = 0; px < width; ++px) pixels.push_back(XGetPixel(image, px, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// The window's whole picture, or empty when it cannot be read.
std::vector<unsigned long> Picture(::Display* x, Window window) {
    std::vector<unsigned long> pixels;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable)
        return pixels;
    XImage* image = XGetImage(x, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < a.height; ++y)
        for (int px = 0; px < a.width; ++px) pixels.push_back(XGetPixel(image, px, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// The pixels of the pause box's orange frame and word in the middle of the
// window: the box is drawn with the first frame after the pause, so its
// showing says the frames drawn since hold the paused game.
int PauseBoxPixels(::Display* x, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable)
        return 0;
    const int left = a.width * 33 / 100, top = a.height * 33 / 100;
    const int width = a.width * 34 / 100, height = a.height * 14 / 100;
    XImage* image = XGetImage(x, window, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const auto near = [](unsigned long value, int want) { return std::abs(int(value & 0xFF) - want) <= 12; };
    int orange = 0;
    for (int y = 0; y < height; ++y)
        for (int px = 0; px < width; ++px) {
            const unsigned long p = XGetPixel(image, px, y);
            orange += near(p >> 16, 244) && near(p >> 8, 157) && near(p, 0);
        }
    XDestroyImage(image);
    return orange;
}

// The share of pixels that differ between two pictures of the same size (1 when they cannot be compared).
double ChangedShare(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.empty() || a.size() != b.size())
        return 1;
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i];
    return double(changed) / double(a.size());
}

// Lit segments of the heads-up velocity gauge: its pure red pixels (the
// cockpit's texts carry some blue) in the bar's part of the window.
long LitVelocityPixels(::Display* x, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable)
        return -1;
    const int left = a.width * 27 / 100, right = a.width * 45 / 100, top = a.height * 93 / 100;
    XImage* image = XGetImage(x, window, left, top, unsigned(right - left), unsigned(a.height - top), AllPlanes,
                              ZPixmap);
    if (!image)
        return -1;
    long lit = 0;
    for (int y = 0; y < a.height - top; ++y)
        for (int px = 0; px < right - left; ++px) {
            const unsigned long p = XGetPixel(image, px, y);
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            lit += r > 200 && g < 60 && b < 30;
        }
    XDestroyImage(image);
    return lit;
}

void Tap(::Display* x, KeySym key, int heldMs = 100) {
    const KeyCode code = XKeysymToKeycode(x, key);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
}

// A left click at a point of the window given in its own 0..1 units: the
// pointer comes in from beside the point, as a player's does.
void ClickAt(::Display* x, Window window, double fx, double fy) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a))
        return;
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), int(fx * a.width), int(fy * a.height), &rx, &ry, &child);
    XTestFakeMotionEvent(x, -1, rx - 20, ry - 10, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
}

// The display opened for one look and closed again, so that between looks
// the server has no client but the game; one that is starting afresh is
// asked again until it answers.
struct BriefDisplay {
    explicit BriefDisplay(const std::string& name) {
        // A window may go between listing it and asking its name (the
        // dialog closing): such an error is no failure of the test.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!(x = XOpenDisplay(name.c_str())) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~BriefDisplay() {
        if (x)
            XCloseDisplay(x);
    }
    ::Display* x = nullptr;
};

bool Viewable(const std::string& display, const std::string& title) {
    BriefDisplay d(display);
    if (!d.x)
        return false;
    const Window window = FindWindow(d.x, title);
    XWindowAttributes a;
    return window && XGetWindowAttributes(d.x, window, &a) && a.map_state == IsViewable;
}

void PressKey(const std::string& display, KeySym key) {
    BriefDisplay d(display);
    if (!d.x)
        return;
    const KeyCode code = XKeysymToKeycode(d.x, key);
    XTestFakeKeyEvent(d.x, code, True, CurrentTime);
    XSync(d.x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(d.x, code, False, CurrentTime);
    XSync(d.x, False);
}

#endif

#if !MERIDANE_HAVE_XTEST

TEST(XvfbInput, NeedsLibXtst) {
    GTEST_SKIP() << "built without libXtst (scripts/install-deps installs libxtst-dev): "
                    "the game's window and input under a virtual X server are not tested";
}

#else

// One game under its own X server: the server, a copy of the game directory
// as the working directory, the program with its output in out.txt, and
// polling with deadlines for what it prints or shows (a loaded or sanitized
// build is slow to start and to draw).
class XvfbInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it): "
                            "the game's window and input under a virtual X server are not tested";
    }
    void TearDown() override {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        if (x)
            XCloseDisplay(x);
    }

    // `resets`: the server starts afresh whenever its last client leaves, as
    // a bare X server does; the test then keeps no display of its own open.
    void StartServer(bool resets = false) {
        server = std::make_unique<VirtualXServer>(resets);
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
        if (!resets) {
            x = XOpenDisplay(server->Display().c_str());
            ASSERT_NE(nullptr, x);
        }
    }
    // Starts the program, with that settings file when one is given; the
    // last start's output is gone.
    void Launch(const char* settingsFile) {
        if (!dir) {
            dir = std::make_unique<TempDir>(true);
            CopyGameDirectory(dir->Path().string());
        }
        if (settingsFile)
            dir->Write("Meridane.ini", settingsFile);
        unlink((*dir / "out.txt").c_str());
        pid = StartGame(server->Display());
        status = 0;
        ended = false;
    }
    std::string Out() const { return ReadWholeFile(*dir / "out.txt"); }
    bool Printed(const std::string& line, size_t times = 1) const {
        const std::string out = Out();
        size_t found = 0;
        for (size_t at = out.find(line); at != std::string::npos && found < times; at = out.find(line, at + 1))
            ++found;
        return found >= times;
    }
    // Polls up to `seconds`; once the program has ended, one last look.
    bool Until(const std::function<bool()>& reached, int seconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            if (reached())
                return true;
            if (!ended && waitpid(pid, &status, WNOHANG) == pid)
                ended = true;
            if (ended)
                return reached();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool UntilPrinted(const std::string& line, int seconds) {
        return Until([&] { return Printed(line); }, seconds);
    }
    // Does it again until the line is printed: a key or click that comes
    // while the interface still takes up a new table is thrown out.
    bool RepeatUntilPrinted(const std::function<void()>& act, const std::string& line, int seconds = 60) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            act();
            if (UntilPrinted(line, 2))
                return true;
            if (ended)
                return false;
        }
        return false;
    }
    bool TapUntilPrinted(KeySym key, const std::string& line) {
        return RepeatUntilPrinted([&] { Tap(x, key); }, line);
    }
    // The game's window, once it is there; the pointer is then put away
    // from it, so that no focus that follows the pointer can stand in for
    // the focus the window must take itself.
    Window GameWindow() {
        Window window = 0;
        Until([&] { return (window = FindWindow(x, "Meridane")) != 0; }, 30);
        XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 1023, 767);
        return window;
    }
    // Waits up to `seconds` for the program to end by itself, and kills it
    // when it does not; true when it ended by itself.
    bool AwaitEnd(int seconds = 30) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (!ended && Clock::now() < deadline) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (ended)
            return true;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ended = true;
        return false;
    }
    bool ExitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string OneStartThroughTheDialog();

    // What the program says of its frames: the first frame drawn that shows
    // each new count of the player's input events the simulation took, with
    // the last of them ("GIE_YAW_LEFT pressed"), and the packet (of those
    // the interface took from the simulation) that first carried that count.
    struct InputFrame {
        unsigned input = 0;
        std::string last;
        int packet = 0;
    };
    std::vector<InputFrame> InputFrames() const {
        std::vector<InputFrame> frames;
        const std::string out = Out();
        const std::string mark = "APP: frame ";
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
            const std::string line = out.substr(at, out.find('\n', at) - at);
            int frame = 0;
            char gie[64] = {}, what[16] = {};
            InputFrame f;
            if (std::sscanf(line.c_str(), "APP: frame %d shows input %u (%63s %15[a-z]), taken in packet %d", &frame,
                            &f.input, gie, what, &f.packet) == 5) {
                f.last = std::string(gie) + " " + what;
                frames.push_back(f);
            }
        }
        return frames;
    }
    // The first frame reported after `after` whose last input is `last`.
    bool FrameShowing(const InputFrame& after, const std::string& last, InputFrame* found) const {
        for (const InputFrame& f : InputFrames())
            if (f.input > after.input && f.last == last) {
                *found = f;
                return true;
            }
        return false;
    }
    InputFrame LatestInputFrame() const {
        const std::vector<InputFrame> frames = InputFrames();
        return frames.empty() ? InputFrame{} : frames.back();
    }

    // One try at turning the ship: the yaw key goes down, stays down until
    // a frame shows that the simulation took the press and a while after,
    // and comes up. The pictures before the press and once the frame that
    // shows the simulation took the release is on screen. `held` when the
    // simulation made enough packets between the two (in each of which a
    // game that goes on turns the ship); a busy machine may take press and
    // release a packet or two apart, and the next try then holds longer.
    struct Turn {
        std::vector<unsigned long> before, after;
        bool held = false;
    };
    Turn TurnOnce(Window window) {
        constexpr int kHeldPackets = 5;
        Turn turn;
        const InputFrame start = LatestInputFrame();
        turn.before = PictureLeftOfTheCounters(x, window);
        const KeyCode code = XKeysymToKeycode(x, XK_Left); // yaw
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XSync(x, False);
        InputFrame pressed;
        const bool pressShown = Until([&] { return FrameShowing(start, "GIE_YAW_LEFT pressed", &pressed); }, 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        XSync(x, False);
        InputFrame released;
        if (!pressShown || !Until([&] { return FrameShowing(pressed, "GIE_YAW_LEFT released", &released); }, 60)) {
            turns.push_back("a try's frames never came");
            return turn;
        }
        turn.after = PictureLeftOfTheCounters(x, window);
        const int packets = released.packet - pressed.packet;
        turn.held = packets >= kHeldPackets;
        turns.push_back("held " + std::to_string(holdMs) + " ms: " + std::to_string(packets) + " packets, " +
                        std::to_string(ChangedShare(turn.before, turn.after)) + " of the picture changed");
        if (!turn.held)
            holdMs = std::min(2 * holdMs, 6400);
        return turn;
    }
    // The last few tries, for a failure's message.
    std::string TurnsSeen() const {
        constexpr size_t kShown = 8;
        std::string seen = std::to_string(turns.size()) + " tries";
        for (size_t i = turns.size() > kShown ? turns.size() - kShown : 0; i < turns.size(); ++i)
            seen += "\n  " + turns[i];
        return seen;
    }

    std::unique_ptr<VirtualXServer> server;
    ::Display* x = nullptr;
    std::unique_ptr<TempDir> dir;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
    int holdMs = 400; // how long TurnOnce holds the key after the press shows
    std::vector<std::string> turns; // what each TurnOnce saw
};

constexpr const char* kCombat = "[Application]\nShowSettingsDialog=0\n";

TEST_F(XvfbInput, AKeyPressedOnABareXServerReachesTheGameAndEscapeEndsIt) {
    StartServer();
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor));
    Launch(kCombat);
    // The interface has its keys once the input thread took its bindings.
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    const Window window = GameWindow();
    ASSERT_NE(0u, window);
    // No stale picture: the frames drawn before the world's are black under
    // the overlay. The bindings and the world come on threads of their own,
    // in either order, so the picture is taken first and held black only
    // where the world had not been drawn when it was taken.
    const double black = BlackShare(x, window);
    if (!Printed("APP: first world frame drawn"))
        EXPECT_GT(black, 0.5);
    // The start layer of the Combat mode (the default) takes its camera
    // key from its own file, through the merged table.
    Tap(x, XK_F5);
    EXPECT_TRUE(UntilPrinted("Combat GIE_CAMERAFRONT", 30)) << Out();
    Tap(x, XK_Escape);
    EXPECT_TRUE(UntilPrinted("ExitInstance()", 30)) << Out();
    EXPECT_TRUE(AwaitEnd()) << "the program did not end within 30 s of its shutdown\n" << Out();
    EXPECT_TRUE(ExitedCleanly()) << "status " << status << "\n" << Out();
    EXPECT_TRUE(Printed("APP: input GIE_ESCAPE pressed")) << Out();
}

// In a Combat game the pause key stops the picture: turning the ship changes
// nothing while the pause box shows (only what the models animate by the
// clock, the station's lights and the dust, may change), and the same key
// lets the game go on. The picture is the game's alone, as a player starts
// it: a trace line written at any time scrolls the whole full trace.
TEST_F(XvfbInput, ThePauseKeyStopsThePictureAndResumesIt) {
    StartServer();
    // A held key is one press and one release: the tries count the events.
    XAutoRepeatOff(x);
    Launch("[Application]\nShowSettingsDialog=0\nDebugOverlay=0\n");
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    const Window window = GameWindow();
    ASSERT_NE(0u, window);
    // A pause pressed while the game still loads lets it start and show its
    // first frame: the picture changes once under the pause box. On a busy
    // machine the interface is up long before the world.
    ASSERT_TRUE(UntilPrinted("Called StartGame", 120)) << Out();
    // The region is drawn once the game's first frames arrive.
    EXPECT_TRUE(Until([&] { return BlackShare(x, window) >= 0 && BlackShare(x, window) < 0.5; }, 60));

    Tap(x, XK_p);
    EXPECT_TRUE(UntilPrinted("APP: game paused", 30)) << Out();
    // Drawn frames hold the paused game once the box shows: on a busy
    // machine the frames of a backlog can be skipped for seconds, and a
    // picture that stands then says nothing.
    EXPECT_TRUE(Until([&] { return PauseBoxPixels(x, window) > 300; }, 60)) << "the pause box does not show";
    // The packets already on their way are drawn first (slowly on a busy
    // machine): then the picture stands, over several frames.
    EXPECT_TRUE(Until([&] {
        const std::vector<unsigned long> first = PictureLeftOfTheCounters(x, window);
        for (int look = 0; look < 3; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            if (ChangedShare(first, PictureLeftOfTheCounters(x, window)) >= 0.03)
                return false;
        }
        return true;
    }, 60)) << "the picture does not come to a stop";
    // A texture the loader brings in while paused changes one try (slowly
    // on a busy machine); a game that goes on turns the picture at every try
    // in which the key was held.
    double changedWhilePaused = 1;
    int pausedTries = 0;
    EXPECT_TRUE(Until([&] {
        const Turn paused = TurnOnce(window);
        if (!paused.held)
            return false;
        pausedTries += 1;
        changedWhilePaused = ChangedShare(paused.before, paused.after);
        return changedWhilePaused < 0.03;
    }, 90)) << "the picture changed while paused: " << changedWhilePaused << " of it, in each of " << pausedTries
            << " tries\n" << TurnsSeen();
    EXPECT_FALSE(Printed("APP: game resumed")) << "one press paused and resumed";

    Tap(x, XK_p);
    EXPECT_TRUE(UntilPrinted("APP: game resumed", 30)) << Out();
    EXPECT_TRUE(Until([&] {
        const Turn going = TurnOnce(window);
        return going.held && ChangedShare(going.before, going.after) > 0.2;
    }, 60)) << "the picture does not change after the pause\n" << TurnsSeen();

    Tap(x, XK_Escape);
    EXPECT_TRUE(UntilPrinted("ExitInstance()", 30)) << Out();
}

// Under a window manager whose focus follows the pointer (twm), started
// while the game runs: the window keeps its picture when the manager takes
// it into a frame, and each time the pointer comes back into it after
// leaving, the game draws again and takes keys again.
TEST_F(XvfbInput, UnderAWindowManagerThePictureAndTheKeysComeBackWithTheFocus) {
    if (!OnPath("twm"))
        GTEST_SKIP() << "twm is not installed (scripts/install-deps installs it): "
                        "the game under a window manager is not tested";
    StartServer();
    Launch(kCombat);
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    const Window window = GameWindow();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(Until([&] { return BlackShare(x, window) >= 0 && BlackShare(x, window) < 0.5; }, 60));
    // The whole window, counters and all: it changes with every frame drawn.
    const auto drawing = [&] {
        const std::vector<unsigned long> first = Picture(x, window);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return !first.empty() && ChangedShare(first, Picture(x, window)) > 0;
    };

    PointerFocusWindowManager manager(server->Display(), dir->Path());
    EXPECT_TRUE(Until([&] { return Framed(x, window); }, 30)) << "the window manager did not take the window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(BlackShare(x, window), 0.5) << "the picture went black when the window manager came";

    for (int round = 1; round <= 2; ++round) {
        PointerTo(x, window, 0.5, 0.5);
        EXPECT_TRUE(Until(drawing, 30)) << "no frames with the pointer back in, round " << round << "\n" << Out();
        XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 1023, 767);
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    PointerTo(x, window, 0.5, 0.5);
    EXPECT_TRUE(TapUntilPrinted(XK_F5, "Combat GIE_CAMERAFRONT")) << Out();
    EXPECT_TRUE(TapUntilPrinted(XK_Escape, "ExitInstance()")) << Out();
    EXPECT_TRUE(AwaitEnd()) << Out();
}

// Full screen at the screen's own size on a bare X server (no window manager
// acts on the request): the window covers the whole screen, and the frame
// shows beyond the windowed size's corner.
TEST_F(XvfbInput, FullScreenCoversTheScreenWithoutAWindowManager) {
    StartServer();
    Launch("[Video]\nFullScreen=1\nResolution=1024x768\n[Application]\nShowSettingsDialog=0\n");
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    // The first frames can take long on a slow or instrumented build:
    // look again until the picture is there or the deadline passes.
    int width = 0, height = 0;
    long lit = 0;
    Until([&] {
        if (const Window window = FindWindow(x, "Meridane")) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x, window, &a)) {
                width = a.width;
                height = a.height;
            }
        }
        // The overlay's panels sit at the frame's right edge, beyond 640.
        lit = 0;
        if (XImage* image = XGetImage(x, DefaultRootWindow(x), 640, 0, 384, 768, AllPlanes, ZPixmap)) {
            for (int py = 0; py < 768; ++py)
                for (int px = 0; px < 384; ++px) lit += (XGetPixel(image, px, py) & 0xFFFFFF) != 0;
            XDestroyImage(image);
        }
        return width == 1024 && height == 768 && lit > 1000;
    }, 60);
    EXPECT_EQ(1024, width);
    EXPECT_EQ(768, height);
    EXPECT_GT(lit, 1000) << "nothing of the frame shows right of the windowed size\n" << Out();
    // Asked to end by the system, it ends in order.
    kill(pid, SIGTERM);
    EXPECT_TRUE(AwaitEnd()) << Out();
    EXPECT_TRUE(WIFEXITED(status)) << Out();
}

// Full screen under a window manager that keeps no full-screen state (twm,
// framing the window with its title bar): the game's window is taken from
// it and covers the whole screen from its top-left corner, the foot of the
// frame (the gauges) shows at the screen's foot, and the keys still reach
// the game.
TEST_F(XvfbInput, FullScreenCoversTheScreenUnderAWindowManagerThatKeepsNoFullScreenState) {
    if (!OnPath("twm"))
        GTEST_SKIP() << "twm is not installed (scripts/install-deps installs it): "
                        "full screen under a window manager is not tested";
    StartServer();
    dir = std::make_unique<TempDir>(true);
    CopyGameDirectory(dir->Path().string());
    PointerFocusWindowManager manager(server->Display(), dir->Path(), true);
    ASSERT_TRUE(Until([&] { return WindowManagerRunning(x); }, 30)) << "twm did not start";
    Launch("[Video]\nFullScreen=1\nResolution=1024x768\n[Application]\nShowSettingsDialog=0\nDebugOverlay=0\n");
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    struct Place {
        int x = -1, y = -1, width = 0, height = 0;
        bool framed = true;
        long footLit = 0;
    } seen;
    const bool covered = Until([&] {
        const Window window = FindWindow(x, "Meridane");
        XWindowAttributes a;
        Window child = 0;
        if (!window || !XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable ||
            !XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &seen.x, &seen.y, &child))
            return false;
        seen.width = a.width;
        seen.height = a.height;
        seen.framed = Framed(x, window);
        // The screen's last 40 rows: the gauges and the panels' feet.
        seen.footLit = 0;
        if (XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 728, 1024, 40, AllPlanes, ZPixmap)) {
            for (int py = 0; py < 40; ++py)
                for (int px = 0; px < 1024; ++px) seen.footLit += (XGetPixel(image, px, py) & 0xFFFFFF) != 0;
            XDestroyImage(image);
        }
        return seen.x == 0 && seen.y == 0 && seen.width == 1024 && seen.height == 768 && !seen.framed &&
               seen.footLit > 1000;
    }, 60);
    EXPECT_TRUE(covered) << "the window stands at " << seen.x << "," << seen.y << ", " << seen.width << "x"
                         << seen.height << (seen.framed ? ", in the manager's frame" : "") << "; " << seen.footLit
                         << " lit pixels along the screen's foot\n" << Out();
    XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 512, 384);
    XSync(x, False);
    EXPECT_TRUE(TapUntilPrinted(XK_F5, "Combat GIE_CAMERAFRONT")) << Out();
    kill(pid, SIGTERM);
    EXPECT_TRUE(AwaitEnd()) << Out();
    EXPECT_TRUE(WIFEXITED(status)) << Out();
}

// What one start came to: empty when it reached the game's window and ended
// in order by Escape.
std::string XvfbInput::OneStartThroughTheDialog() {
    Launch(nullptr);
    const std::string& display = server->Display();
    // Pressed again now and then: a key that comes before the window has
    // the focus goes nowhere, as it would for a player.
    auto pressEvery2s = [&display](KeySym key, std::function<bool()> reached) {
        auto next = Clock::now();
        return [&display, key, next, reached]() mutable {
            if (reached())
                return true;
            if (Clock::now() >= next) {
                PressKey(display, key);
                next = Clock::now() + std::chrono::seconds(2);
            }
            return false;
        };
    };
    std::string failure;
    if (!Until([&] { return Viewable(display, "Meridane Application Settings"); }, 60))
        failure = "the settings dialog did not show";
    else if (!Until(pressEvery2s(XK_Return, [&] { return Printed("APP: input bindings in force"); }), 60))
        failure = "the game did not start after OK";
    else if (!Viewable(display, "Meridane"))
        failure = "the game's window is not shown";
    else if (!Until(pressEvery2s(XK_Escape, [&] { return Printed("ExitInstance()"); }), 30))
        failure = "Escape did not end the game";
    const bool endedByItself = AwaitEnd();
    if (failure.empty() && !endedByItself)
        failure = "the game did not end after its shutdown";
    else if (failure.empty() && !ExitedCleanly())
        failure = "the game did not end in order (status " + std::to_string(status) + ")";
    return failure.empty() ? failure : failure + "\n" + Out();
}

// A player's start shows the splash screen before the game's window, and SDL
// draws even that plain window through GL where it can: on a machine without
// a graphics card Mesa's software rasterizer, whose threads, once started,
// would stay for the whole run and be woken every frame. They never start.
TEST_F(XvfbInput, APlayersStartWithItsSplashRunsNoSoftwareGlThreadsAndLeavesNoLeakToReport) {
    StartServer();
    Launch(kCombat); // the splash screen as it comes: shown
    ASSERT_TRUE(UntilPrinted("APP: starting render loop", 60)) << Out();
    ASSERT_NE(0u, GameWindow());
    EXPECT_TRUE(Printed("SplashWnd: 512x384 shown")) << Out();
    EXPECT_EQ(0, ThreadsNamed(pid, "llvmpipe"));
    // What the driver keeps to the end is the driver's, even where its calls
    // went through our modules' copies of the standard templates: the player
    // is told of no leak. Escape once the interface has its keys (a key
    // pressed before goes nowhere, and its release alone does nothing).
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    EXPECT_TRUE(TapUntilPrinted(XK_Escape, "ExitInstance()")) << Out();
    EXPECT_TRUE(AwaitEnd()) << "the program did not end within 30 s of its shutdown\n" << Out();
    EXPECT_TRUE(ExitedCleanly()) << "status " << status << "\n" << Out();
    EXPECT_FALSE(Printed("were never freed")) << Out();
}

// The display going away (its server ends, the session is left) ends the
// game at once, saying so. Left to the X library, the end ran the program's
// teardown beside its running threads ("pure virtual method called") or
// waited for ever in a window's destruction on the dead connection (in the
// lobby, a core kept busy).
TEST_F(XvfbInput, ALostDisplayEndsTheGameAtOnceSayingSo) {
    const struct {
        const char* where;
        const char* settings;
        const char* shown;
    } cases[] = {
        {"in a Combat game", kCombat, "APP: starting render loop"},
        {"in the lobby",
         "[Application]\nShowSettingsDialog=0\nMode=AutoStart\n[Multiplayer]\nNumPlayers=2\nGameName=nohost\nHost=0\n",
         "APP: input bindings in force"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        StartServer();
        Launch(c.settings);
        ASSERT_TRUE(UntilPrinted(c.shown, 60)) << Out();
        // The X library writes to a server that may have gone between its
        // look and its write, and SIGPIPE left as it is would end the game
        // there before the line below; whether a run writes in that instant
        // is chance, so the cause itself is read.
        EXPECT_TRUE(IgnoresSignal(pid, SIGPIPE)) << "a write to the lost display would kill the game by SIGPIPE";
        XCloseDisplay(x);
        x = nullptr;
        server.reset();
        EXPECT_TRUE(AwaitEnd()) << "the program did not end within 30 s of losing its display\n" << Out();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << Out();
        EXPECT_TRUE(Printed("the connection to the display was lost")) << Out();
    }
}

// Holding Ctrl at start is read from the X server, before the game has a
// window to receive keys.
TEST_F(XvfbInput, ControlHeldOnTheDesktopIsSeenWithoutAWindow) {
    StartServer();
    EXPECT_FALSE(plat::ControlKeyHeldOnX11(server->Display()));
    for (KeySym key : {XK_Control_L, XK_Control_R}) {
        const KeyCode code = XKeysymToKeycode(x, key);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XSync(x, False);
        EXPECT_TRUE(plat::ControlKeyHeldOnX11(server->Display())) << key;
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        XSync(x, False);
        EXPECT_FALSE(plat::ControlKeyHeldOnX11(server->Display())) << key;
    }
    EXPECT_FALSE(plat::ControlKeyHeldOnX11(":no-such-display"));
}

// Starts in a row on a bare X server (no window manager, a server that resets
// whenever its last client leaves), each through the settings dialog: the
// dialog shows, OK opens the game's window, Escape ends it. A few starts
// here; MERIDANE_XVFB_STARTS=30 makes the longer run of docs/architecture.md.
TEST_F(XvfbInput, StartsInARowShowTheDialogThenTheGameAndEndByEscape) {
    const char* wanted = std::getenv("MERIDANE_XVFB_STARTS");
    const int starts = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 3;
    StartServer(true);
    int reached = 0;
    for (int i = 1; i <= starts; ++i) {
        const std::string failure = OneStartThroughTheDialog();
        EXPECT_EQ("", failure) << "start " << i << " of " << starts;
        reached += failure.empty();
    }
    std::printf("%d of %d starts reached the game's window and ended by Escape\n", reached, starts);
}

// Viewer mode as a modder starts it: the first type of the viewer's list is
// drawn, the right arrow moves to the next type and the picture changes.
TEST_F(XvfbInput, ViewerModeShowsAModelAndTheNextTypeChangesThePicture) {
    StartServer();
    Launch("[Application]\nShowSettingsDialog=0\nMode=Viewer\n[Viewer]\nWriteSwitchPoints=0\n");
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    const Window window = GameWindow();
    ASSERT_NE(0u, window);
    // The model and the orange panels on black.
    EXPECT_TRUE(Until([&] { return BlackShare(x, window) >= 0 && BlackShare(x, window) < 0.97; }, 60));
    const std::vector<unsigned long> first = PictureLeftOfTheCounters(x, window);
    Tap(x, XK_Right);
    EXPECT_TRUE(UntilPrinted("Model Switch", 30)) << Out();
    EXPECT_TRUE(Until([&] { return ChangedShare(first, PictureLeftOfTheCounters(x, window)) > 0.01; }, 30))
        << "the next type looks the same";
    Tap(x, XK_Escape);
    EXPECT_TRUE(UntilPrinted("ExitInstance()", 30)) << Out();
}

// The player's heads-up display in Combat mode: holding the throttle key
// lights the velocity gauge's segments.
TEST_F(XvfbInput, HoldingTheThrottleLightsTheVelocityGauge) {
    StartServer();
    Launch(kCombat);
    ASSERT_TRUE(UntilPrinted("APP: input bindings in force", 60)) << Out();
    const Window window = GameWindow();
    ASSERT_NE(0u, window);
    EXPECT_TRUE(Until([&] { return BlackShare(x, window) >= 0 && BlackShare(x, window) < 0.5; }, 60));
    // The ship waits at rest: no segment lit.
    const long before = LitVelocityPixels(x, window);
    EXPECT_GE(before, 0);
    EXPECT_TRUE(Until([&] {
        Tap(x, XK_a, 500); // throttle up
        return LitVelocityPixels(x, window) > before + 10;
    }, 60)) << "the velocity gauge stays dark, " << before << " lit pixels";
    Tap(x, XK_Escape);
    EXPECT_TRUE(UntilPrinted("ExitInstance()", 30)) << Out();
}

// A full game as a player goes through it: the main menu shows, a click on
// Play starts the game, Escape leads back to the menu and on to the
// credits, and Enter runs through their pages to the end of the program.
TEST_F(XvfbInput, AFullGameStartsFromTheMenuByAClickAndEndsThroughTheCredits) {
    StartServer();
    Launch("[Application]\nShowSettingsDialog=0\nMode=Full\n");
    const std::string inForce = "APP: input bindings in force (epoch ";
    ASSERT_TRUE(UntilPrinted(inForce + "2)", 60)) << Out();
    const Window window = GameWindow();
    ASSERT_NE(0u, window);
    // The menu's captions and button frames: not a black window.
    EXPECT_TRUE(Until([&] { return BlackShare(x, window) >= 0 && BlackShare(x, window) < 0.995; }, 60));
    // Play, in the middle of its button as the menu's layout places it.
    EXPECT_TRUE(RepeatUntilPrinted([&] { ClickAt(x, window, 0.5, 0.47); }, "Called StartGame")) << Out();
    EXPECT_TRUE(UntilPrinted(inForce + "3)", 30)) << Out();
    XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 1023, 767);
    EXPECT_TRUE(TapUntilPrinted(XK_Escape, inForce + "4)")) << Out();
    EXPECT_TRUE(TapUntilPrinted(XK_Escape, inForce + "5)")) << Out();
    EXPECT_TRUE(TapUntilPrinted(XK_Return, inForce + "6)")) << Out();
    EXPECT_TRUE(TapUntilPrinted(XK_Return, inForce + "7)")) << Out();
    EXPECT_TRUE(TapUntilPrinted(XK_Return, "ExitInstance()")) << Out();
    EXPECT_TRUE(AwaitEnd()) << Out();
    EXPECT_TRUE(ExitedCleanly()) << "status " << status << "\n" << Out();
}

#endif

} // namespace
