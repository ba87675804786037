// Whether full screen is left to the window manager or had by a window it
// does not manage: told by what a manager announces on the X server's root
// window, which a stand-in manager of the test's own writes on a virtual
// server. Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/video/UnmanagedScreen.h"
#include "tests/fakes/VirtualXServer.h"

namespace {

bool XvfbOnPath() {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/Xvfb").c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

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
    if (!XvfbOnPath())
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

} // namespace
