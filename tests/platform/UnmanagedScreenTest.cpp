// Whether full screen is left to the window manager or had by a window it
// does not manage: told by what a manager announces on the X server's root
// window, which a stand-in manager of the test's own writes on a virtual
// server. A window taken from a real manager (twm) covers the screen and is
// given back to it. The game waits for a withdrawn window to leave its
// frame, wherever a manager puts it, and for no frame on the way back from
// covering the screen. Skipped where Xvfb or twm is missing.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/sys/Log.h"
#include "platform/video/UnmanagedScreen.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/TwmWindowManager.h"
#include "tests/fakes/VirtualXServer.h"

namespace {

// What a manager that follows the desktop's conventions puts on the root
// window: its check window (naming itself) and the list of what it does.
class StandInManager {
public:
    explicit StandInManager(::Display* d) : d(d), root(DefaultRootWindow(d)) {
        check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    }
    ~StandInManager() {
        XDeleteProperty(d, root, Named("_NET_SUPPORTING_WM_CHECK"));
        XDeleteProperty(d, root, Named("_NET_SUPPORTED"));
        if (check)
            XDestroyWindow(d, check);
        XSync(d, False);
    }
    ::Atom Named(const char* name) const { return XInternAtom(d, name, False); }
    void NameCheck(::Window on, ::Window named) {
        XChangeProperty(d, on, Named("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&named), 1);
    }
    void Announce(std::initializer_list<const char*> names) {
        std::vector<::Atom> atoms;
        for (const char* name : names)
            atoms.push_back(Named(name));
        XChangeProperty(d, root, Named("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
    }
    void Leave() {
        XDestroyWindow(d, check);
        check = 0;
    }
    ::Display* d;
    ::Window root, check = 0;
};

TEST(UnmanagedScreen, TheWindowManagerIsLeftFullScreenOnlyWhenItsLiveCheckWindowAndItsListSaySo) {
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    VirtualXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ::Display* d = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, d);
    EXPECT_FALSE(plat::XWindowManagerDoesFullScreen(d)) << "no window manager";
    {
        StandInManager manager(d);
        const struct {
            const char* what;
            bool namesItself;
            bool fullScreen;
            bool does;
        } cases[] = {
            {"a manager that keeps a full-screen state", true, true, true},
            {"one that keeps none", true, false, false},
            {"a check window that does not name itself", false, true, false},
        };
        for (const auto& c : cases) {
            manager.NameCheck(manager.root, manager.check);
            manager.NameCheck(manager.check, c.namesItself ? manager.check : manager.root);
            if (c.fullScreen)
                manager.Announce({"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_ACTIVE_WINDOW"});
            else
                manager.Announce({"_NET_WM_STATE", "_NET_ACTIVE_WINDOW"});
            EXPECT_EQ(c.does, plat::XWindowManagerDoesFullScreen(d)) << c.what;
        }
        // Gone, it leaves its properties on the root window behind: asking
        // its check window is an error the program lives through.
        manager.NameCheck(manager.check, manager.check);
        manager.Announce({"_NET_WM_STATE_FULLSCREEN"});
        manager.Leave();
        XSync(d, False);
        EXPECT_FALSE(plat::XWindowManagerDoesFullScreen(d)) << "a manager gone";
    }
    EXPECT_FALSE(plat::NeedsUnmanagedFullScreen(nullptr)) << "no window: nothing to cover";
    XCloseDisplay(d);
}

// A window's frame is its parent, but for the root window and the virtual
// roots managers mark as such, and an unmanaged window has none wherever it
// stands (the covering window stays where it was let go).
TEST(UnmanagedScreen, AFrameIsAManagedWindowsParentThatIsNeitherTheRootNorAVirtualRoot) {
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    VirtualXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ::Display* d = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, d);
    const ::Window root = DefaultRootWindow(d);
    const auto make = [&](::Window parent, bool unmanaged) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = unmanaged ? True : False;
        return XCreateWindow(d, parent, 0, 0, 10, 10, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect, &attributes);
    };
    const auto name = [&](::Window on, const char* property, std::vector<::Window> named) {
        XChangeProperty(d, on, XInternAtom(d, property, False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(named.data()), int(named.size()));
    };
    // Virtual roots as managers mark them: a top-level window that names
    // itself, one in a top-level window that names it, and one the root's
    // list holds (after another).
    const ::Window namesItself = make(root, false);
    name(namesItself, "__SWM_VROOT", {namesItself});
    const ::Window desk = make(root, false), named = make(desk, false);
    name(desk, "__SWM_VROOT", {named});
    const ::Window listed = make(root, false), otherListed = make(root, false);
    name(root, "_NET_VIRTUAL_ROOTS", {otherListed, listed});
    const ::Window frame = make(root, false), frameInVirtualRoot = make(listed, false);
    const struct {
        const char* what;
        ::Window parent;
        bool unmanaged, framed;
    } cases[] = {
        {"on the root window", root, false, false},
        {"in a frame", frame, false, true},
        {"in a frame in a virtual root", frameInVirtualRoot, false, true},
        {"unmanaged, in a frame's place", frame, true, false},
        {"in a virtual root that names itself by __SWM_VROOT", namesItself, false, false},
        {"in a virtual root named by __SWM_VROOT on the top-level window it stands in", named, false, false},
        {"in a virtual root listed in _NET_VIRTUAL_ROOTS", listed, false, false},
        {"in a top-level window whose __SWM_VROOT names another", desk, false, true},
    };
    for (const auto& c : cases) {
        const ::Window w = make(c.parent, c.unmanaged);
        XSync(d, False);
        EXPECT_EQ(c.framed ? c.parent : 0, plat::FrameOf(d, w)) << c.what;
    }
    XCloseDisplay(d);
}

// The game's window (644x484) as SDL makes it on the display, in a process
// of its own, so that SDL's video on a real X server stays out of the test
// program. It takes one-letter commands: 'w' (the first) makes the window,
// 'n' asks whether it needs to be
// taken from the manager for full screen, 'c' covers the 1024x768 screen,
// 'r' gives the window back to the manager; '0' holds the wait of those two
// for the manager to a bound of nought from then on, '~' to one no test
// reaches (the game's own bound until either is sent). Each is answered
// with the X window's id, or 0 for no (or a failure); 't' is answered with
// the number of lines the platform layer has traced (written to the test's
// error output as well).
class SdlWindowProcess {
public:
    static constexpr int kWidth = 644, kHeight = 484;

    explicit SdlWindowProcess(const std::string& display) {
        int commands[2], answers[2];
        if (pipe(commands) != 0 || pipe(answers) != 0)
            return;
        pid_ = ForkEndingWithTestProgram();
        if (pid_ == 0) {
            close(commands[1]);
            close(answers[0]);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            // Not back into the test program: nothing of it runs here.
            _exit(Serve(commands[0], answers[1]));
        }
        close(commands[0]);
        close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
    }
    ~SdlWindowProcess() {
        if (commands_ >= 0)
            close(commands_); // the window's process ends on it
        if (answers_ >= 0)
            close(answers_);
        EndChild(pid_);
    }
    SdlWindowProcess(const SdlWindowProcess&) = delete;
    SdlWindowProcess& operator=(const SdlWindowProcess&) = delete;

    // The answer to the window's making, then to each command; 0 when none
    // came within `waitMs`.
    unsigned long Answer(int waitMs = 60000) {
        unsigned long answer = 0;
        pollfd p{answers_, POLLIN, 0};
        if (answers_ < 0 || poll(&p, 1, waitMs) != 1 || read(answers_, &answer, sizeof answer) != sizeof answer)
            return 0;
        return answer;
    }
    bool Send(char command) { return commands_ >= 0 && write(commands_, &command, 1) == 1; }
    unsigned long Do(char command) { return Send(command) ? Answer() : 0; }
    // The window is made when asked, not at the fork: a process forked
    // while another thread of the test program (a stand-in manager) held a
    // lock of the allocator or of Xlib would wait on it for ever, so the
    // process is forked before such a thread starts.
    unsigned long MakeWindow() { return Do('w'); }

private:
    static unsigned long& Traced() {
        static unsigned long lines = 0;
        return lines;
    }
    static void Trace(const char* line) {
        ++Traced();
        std::fprintf(stderr, "the game's window traced: %s", line);
    }
    static void Discard(const char*) {}
    static int Serve(int commands, int answers) {
        // Lines the test program left waiting before this process was
        // forked from it are none of the window's.
        plat::SetLogSink(&Discard);
        plat::SetLogSink(&Trace);
        std::chrono::milliseconds bound = plat::kFrameReleaseBound;
        unsigned long xwindow = 0;
        SDL_Window* window = nullptr;
        char asked = 0;
        if (read(commands, &asked, 1) != 1 || asked != 'w')
            return 1;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            window = SDL_CreateWindow("Meridane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            xwindow = info.info.x11.window;
        if (write(answers, &xwindow, sizeof xwindow) != sizeof xwindow || !xwindow)
            return 1;
        char command = 0;
        while (read(commands, &command, 1) == 1) {
            bool yes = true;
            if (command == 'n')
                yes = plat::NeedsUnmanagedFullScreen(window);
            else if (command == 'c')
                yes = plat::CoverUnmanaged(window, 0, 0, 1024, 768, bound);
            else if (command == 'r')
                plat::ReturnToWindowManager(window, kWidth, kHeight, bound);
            else if (command == '0')
                bound = std::chrono::milliseconds(0);
            else if (command == '~')
                bound = std::chrono::hours(24);
            SDL_PumpEvents();
            const unsigned long answer = command == 't' ? Traced() : yes ? xwindow : 0;
            if (write(answers, &answer, sizeof answer) != sizeof answer)
                return 1;
        }
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }

    pid_t pid_ = -1;
    int commands_ = -1, answers_ = -1;
};

// Where a window stands as the X server has it.
struct Place {
    bool viewable = false, framed = false, unmanaged = false;
    int x = -1, y = -1, width = 0, height = 0;
};

Place PlaceOf(::Display* d, ::Window w) {
    Place place;
    XWindowAttributes a;
    ::Window child = 0;
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &place.x,
                                                                  &place.y, &child))
        return place;
    place.viewable = a.map_state == IsViewable;
    place.unmanaged = a.override_redirect;
    place.width = a.width;
    place.height = a.height;
    place.framed = Framed(d, w);
    return place;
}

std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << (p.viewable ? "shown" : "not shown") << " at " << p.x << "," << p.y << ", " << p.width << "x"
               << p.height << (p.framed ? ", in the manager's frame" : ", on the root window")
               << (p.unmanaged ? ", unmanaged (override-redirect)" : "");
}

// Polls up to `seconds` for the server to show what is wanted.
bool Until(const std::function<bool()>& reached, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (reached())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return reached();
}

// The game's window in twm's frame on a virtual server of the test's own:
// twm keeps no full-screen state, so full screen takes the window from it.
// Skipped where Xvfb or twm is missing.
class UnderTwm : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        if (!OnPath("twm"))
            GTEST_SKIP() << "twm is not installed (scripts/install-deps installs it): "
                            "full screen under a window manager is not tested";
        server = std::make_unique<VirtualXServer>();
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
        d = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(nullptr, d);
        manager = std::make_unique<PointerFocusWindowManager>(server->Display(), dir.Path());
        ASSERT_TRUE(Until([&] { return WindowManagerRunning(d); }, 30)) << "twm did not start";
        game = std::make_unique<SdlWindowProcess>(server->Display());
        window = game->MakeWindow();
        ASSERT_NE(0u, window) << "SDL made no window on the virtual server";
        ASSERT_TRUE(Reaches(Windowed())) << "the new window stands " << seen;
        ASSERT_EQ(window, game->Do('n')) << "twm keeps no full-screen state";
    }
    void TearDown() override {
        game.reset();
        manager.reset();
        if (d)
            XCloseDisplay(d);
        server.reset();
    }

    // In twm's frame at the windowed size.
    static Place Windowed() {
        Place place;
        place.framed = true;
        place.width = SdlWindowProcess::kWidth;
        place.height = SdlWindowProcess::kHeight;
        return place;
    }
    // Out of any frame, over the whole screen from its top-left corner.
    static Place Covering() {
        Place place;
        place.unmanaged = true;
        place.x = place.y = 0;
        place.width = 1024;
        place.height = 768;
        return place;
    }
    // Polls for the window to be shown as wanted (at the place wanted, where
    // it names one); what was seen last is in `seen`.
    bool Reaches(const Place& wanted) {
        return Until([&] {
            seen = PlaceOf(d, window);
            return seen.viewable && seen.framed == wanted.framed && seen.unmanaged == wanted.unmanaged &&
                   seen.width == wanted.width && seen.height == wanted.height &&
                   (wanted.x < 0 || (seen.x == wanted.x && seen.y == wanted.y));
        }, 30);
    }

    TempDir dir;
    std::unique_ptr<VirtualXServer> server;
    ::Display* d = nullptr;
    std::unique_ptr<PointerFocusWindowManager> manager;
    std::unique_ptr<SdlWindowProcess> game;
    ::Window window = 0;
    Place seen;
};

// Leaving full screen gives the window back to the manager, which frames it
// again at its windowed size and handles it as any other.
TEST_F(UnderTwm, AWindowTakenForFullScreenIsFramedAgainWhenGivenBack) {
    ASSERT_EQ(window, game->Do('c'));
    EXPECT_TRUE(Reaches(Covering())) << "the covering window stands " << seen;
    ASSERT_EQ(window, game->Do('r'));
    EXPECT_TRUE(Reaches(Windowed())) << "the window given back stands " << seen;
}

// A manager lets a withdrawn window go by putting it back on the root window
// where its frame stood. One slow to do so (twm held still here, as a busy
// machine may hold it) must not carry the covering window off the screen's
// corner after it was laid there: the window is laid over the screen once
// the manager has let it go.
TEST_F(UnderTwm, AWindowTwmLetsGoLateStillCoversTheScreenFromItsCorner) {
    manager->Stop();
    ASSERT_TRUE(game->Send('c'));
    // Taken without waiting for the manager, the window would be laid over
    // the screen at once, and answered for; give that a moment to show.
    const unsigned long early = game->Answer(1000);
    manager->Continue();
    EXPECT_EQ(window, early ? early : game->Answer());
    EXPECT_TRUE(Reaches(Covering())) << "the covering window stands " << seen;
}

// A window manager of the test's own with a virtual root: a window over
// the whole screen, in which it frames the windows it manages. A window
// withdrawn from it is let go once LetGo() has been called: into the
// virtual root, onto the real root window, or never (it stays framed).
class VirtualRootManager {
public:
    enum class LetsGo { IntoVirtualRoot, OntoRoot, Never };

    VirtualRootManager(const std::string& display, LetsGo where) : where_(where) {
        d_ = XOpenDisplay(display.c_str());
        if (!d_)
            return;
        root_ = DefaultRootWindow(d_);
        virtualRoot_ = XCreateSimpleWindow(d_, root_, 0, 0, 1024, 768, 0, 0, 0);
        XMapWindow(d_, virtualRoot_);
        XSelectInput(d_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
        // A window mapped in the virtual root is the manager's to frame, as
        // one mapped on the root window is.
        XSelectInput(d_, virtualRoot_, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(d_, False);
        thread_ = std::thread([this] { Run(); });
    }
    ~VirtualRootManager() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        // Its connection gone, the server puts the windows it framed back
        // on the root window (they are in its save-set).
        if (d_)
            XCloseDisplay(d_);
    }
    VirtualRootManager(const VirtualRootManager&) = delete;
    VirtualRootManager& operator=(const VirtualRootManager&) = delete;

    ::Window VirtualRoot() const { return virtualRoot_; }
    ::Window Root() const { return root_; }
    void LetGo() { letGo_ = true; }

private:
    void Run() {
        pollfd p{ConnectionNumber(d_), POLLIN, 0};
        while (!stop_) {
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == MapRequest)
                    Frame(e.xmaprequest.window);
                else if (e.type == ConfigureRequest)
                    Configure(e.xconfigurerequest);
                else if (e.type == UnmapNotify && frames_.count(e.xunmap.window))
                    withdrawn_.insert(e.xunmap.window);
            }
            if (letGo_)
                LetWithdrawnGo();
            poll(&p, 1, 20);
        }
    }
    void Frame(::Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d_, w, &a))
            return;
        const ::Window frame = XCreateSimpleWindow(d_, virtualRoot_, a.x, a.y, a.width, a.height + 20, 0, 0, 0);
        XSelectInput(d_, frame, SubstructureNotifyMask);
        XAddToSaveSet(d_, w);
        XReparentWindow(d_, w, frame, 0, 20);
        XMapWindow(d_, w);
        XMapWindow(d_, frame);
        XSync(d_, False);
        frames_[w] = frame;
    }
    // As asked: only a window outside the frames asks (a framed one is
    // moved and sized by its own client alone here).
    void Configure(const XConfigureRequestEvent& e) {
        XWindowChanges changes{e.x, e.y, e.width, e.height, e.border_width, e.above, e.detail};
        XConfigureWindow(d_, e.window, unsigned(e.value_mask), &changes);
        XSync(d_, False);
    }
    void LetWithdrawnGo() {
        if (where_ == LetsGo::Never)
            return;
        for (const ::Window w : withdrawn_) {
            XReparentWindow(d_, w, where_ == LetsGo::IntoVirtualRoot ? virtualRoot_ : root_, 0, 0);
            XRemoveFromSaveSet(d_, w);
            XDestroyWindow(d_, frames_[w]);
            frames_.erase(w);
        }
        withdrawn_.clear();
        XSync(d_, False);
    }

    LetsGo where_;
    ::Display* d_ = nullptr;
    ::Window root_ = 0, virtualRoot_ = 0;
    std::map<::Window, ::Window> frames_;
    std::set<::Window> withdrawn_;
    std::atomic<bool> letGo_{false}, stop_{false};
    std::thread thread_;
};

// The game waits for a withdrawn window to leave its frame, with a bound for
// a manager that never lets it go; wherever the manager puts the window (a
// manager with a virtual root puts it there, not on the root window), its
// leaving ends the wait. The bound here is one no test reaches: a wait that
// kept on after the window had left would be seen at the test's hang bound.
TEST(UnmanagedScreen, AWithdrawnWindowIsAwaitedUntilItHasLeftItsFrameWhereverItIsPut) {
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    VirtualXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ::Display* d = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, d);
    const ::Window root = DefaultRootWindow(d);
    using Manager = VirtualRootManager::LetsGo;
    using plat::FrameRelease;
    constexpr auto kNoBound = std::chrono::hours(24);
    enum class Put { VirtualRoot, Root, Frame };
    const struct {
        const char* what;
        bool managed;
        Manager lets;
        bool goneBeforeTheWait;
        std::chrono::milliseconds bound;
        FrameRelease outcome;
        Put at;
    } cases[] = {
        {"let go into the manager's virtual root while awaited", true, Manager::IntoVirtualRoot, false, kNoBound,
         FrameRelease::LeftFrame, Put::VirtualRoot},
        {"let go into the virtual root before the wait began", true, Manager::IntoVirtualRoot, true, kNoBound,
         FrameRelease::LeftFrame, Put::VirtualRoot},
        {"let go onto the root window while awaited", true, Manager::OntoRoot, false, kNoBound,
         FrameRelease::LeftFrame, Put::Root},
        {"never let go, at a bound of nought", true, Manager::Never, false, std::chrono::milliseconds(0),
         FrameRelease::GaveUp, Put::Frame},
        {"no manager", false, Manager::Never, false, kNoBound, FrameRelease::NotFramed, Put::Root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<VirtualRootManager> manager;
        if (c.managed) {
            manager = std::make_unique<VirtualRootManager>(server.Display(), c.lets);
            ASSERT_TRUE(Until([&] { return WindowManagerRunning(d); }, 30)) << "the stand-in manager did not start";
        }
        const ::Window w = XCreateSimpleWindow(d, root, 100, 100, 200, 150, 0, 0, 0);
        XMapWindow(d, w);
        XSync(d, False);
        ::Window frame = 0;
        ASSERT_TRUE(Until([&] {
            XWindowAttributes a;
            frame = ParentOf(d, w);
            return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && (frame != root) == c.managed;
        }, 30)) << "the window was not shown " << (c.managed ? "in a frame" : "on the root window");

        // As the game does it, on a connection of its own: the frame told
        // while the window is shown, then the window withdrawn and awaited.
        const std::string display = server.Display();
        auto waited = std::async(std::launch::async, [&]() -> std::pair<FrameRelease, ::Window> {
            ::Display* g = XOpenDisplay(display.c_str());
            if (!g)
                return {FrameRelease::NotFramed, 0};
            const unsigned long toldFrame = plat::FrameOf(g, w);
            XWithdrawWindow(g, w, DefaultScreen(g));
            XSync(g, False);
            if (manager)
                manager->LetGo();
            if (c.goneBeforeTheWait)
                Until([&] { return ParentOf(g, w) != toldFrame; }, 30);
            const FrameRelease outcome = plat::AwaitReleaseFromFrame(g, w, toldFrame, c.bound);
            const ::Window parent = ParentOf(g, w);
            XCloseDisplay(g);
            return {outcome, parent};
        });
        if (waited.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            const ::Window now = ParentOf(d, w);
            ADD_FAILURE() << "the game still waits while its window stands in "
                          << (now == frame                                 ? "its frame"
                              : manager && now == manager->VirtualRoot() ? "the manager's virtual root"
                              : now == root                                ? "the root window"
                                                                           : "another window");
            // Onto the root window, which any wait for the manager ends on.
            XReparentWindow(d, w, root, 0, 0);
            XSync(d, False);
        }
        const auto [outcome, parent] = waited.get();
        EXPECT_EQ(int(c.outcome), int(outcome)) << "how the wait ended (0 not framed, 1 left, 2 gave up)";
        const ::Window wanted = c.at == Put::VirtualRoot ? (manager ? manager->VirtualRoot() : 0)
                                : c.at == Put::Root      ? root
                                                         : frame;
        EXPECT_EQ(wanted, parent) << "where the window stood as the wait ended";
        // Before the manager goes: a window in its virtual root goes with it.
        XDestroyWindow(d, w);
        XSync(d, False);
        manager.reset();
        ASSERT_TRUE(Until([&] { return !WindowManagerRunning(d); }, 30)) << "the stand-in manager did not leave";
    }
    XCloseDisplay(d);
}

// The game's window under the stand-in manager with a virtual root, taken
// for full screen and given back. Taking it waits for the manager to let it
// go (at a bound no test reaches, but where the manager never does), and a
// wait that runs out is traced. Laid over the screen, the window stands in
// no frame of the manager's, wherever it was let go: the way back has no
// frame to wait for, which even a bound of nought would show, and the
// manager frames the window again.
TEST(UnmanagedScreen, TheWayBackFromFullScreenAwaitsNoFrameAndAWaitThatRanOutIsTraced) {
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    VirtualXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ::Display* d = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, d);
    using Manager = VirtualRootManager::LetsGo;
    enum class In { VirtualRoot, Root, Frame };
    const struct {
        const char* what;
        Manager lets;
        char coverBound;
        In covering;
        unsigned long traced;
    } cases[] = {
        {"let go into the manager's virtual root", Manager::IntoVirtualRoot, '~', In::VirtualRoot, 0},
        {"let go onto the root window", Manager::OntoRoot, '~', In::Root, 0},
        {"never let go, taken at a bound of nought", Manager::Never, '0', In::Frame, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Forked before the stand-in manager's thread starts.
        auto game = std::make_unique<SdlWindowProcess>(server.Display());
        auto manager = std::make_unique<VirtualRootManager>(server.Display(), c.lets);
        ASSERT_TRUE(Until([&] { return WindowManagerRunning(d); }, 30)) << "the stand-in manager did not start";
        manager->LetGo();
        const ::Window window = game->MakeWindow();
        ASSERT_NE(0u, window) << "SDL made no window on the virtual server";
        Place seen;
        In in = In::Root;
        const auto reaches = [&](In wanted, bool unmanaged, int width, int height) {
            return Until([&] {
                seen = PlaceOf(d, window);
                const ::Window parent = ParentOf(d, window);
                in = parent == manager->Root()          ? In::Root
                     : parent == manager->VirtualRoot() ? In::VirtualRoot
                                                        : In::Frame;
                return seen.viewable && in == wanted && seen.unmanaged == unmanaged && seen.width == width &&
                       seen.height == height;
            }, 30);
        };
        const auto parent = [&] {
            return in == In::Root ? "; its parent: the root window"
                   : in == In::VirtualRoot ? "; its parent: the virtual root"
                                           : "; its parent: a frame";
        };
        constexpr int kWidth = SdlWindowProcess::kWidth, kHeight = SdlWindowProcess::kHeight;
        ASSERT_TRUE(reaches(In::Frame, false, kWidth, kHeight)) << "the new window stands " << seen << parent();

        ASSERT_EQ(window, game->Do(c.coverBound));
        ASSERT_EQ(window, game->Do('c'));
        EXPECT_TRUE(reaches(c.covering, true, 1024, 768)) << "the covering window stands " << seen << parent();
        EXPECT_EQ(c.traced, game->Do('t')) << "waits traced as run out, taking the window";

        ASSERT_EQ(window, game->Do('0'));
        ASSERT_EQ(window, game->Do('r'));
        EXPECT_TRUE(reaches(In::Frame, false, kWidth, kHeight)) << "the window given back stands " << seen << parent();
        EXPECT_EQ(c.traced, game->Do('t')) << "waits traced as run out, taking the window and giving it back";

        // The manager first: it would let the window go, at its ending,
        // when the window may be gone already.
        manager.reset();
        ASSERT_TRUE(Until([&] { return !WindowManagerRunning(d); }, 30)) << "the stand-in manager did not leave";
        game.reset();
    }
    XCloseDisplay(d);
}

} // namespace
