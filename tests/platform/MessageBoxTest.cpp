#include "platform/sys/MessageBox.h"
#include "platform/sys/Thread.h"
#include "tests/fakes/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(MessageBox, HeadlessBoxAnswersAtOnceWithTheWayOut) {
    ASSERT_TRUE(plat::IsHeadless()); // the test programs run headless
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::MessageAnswer::Abort,
              plat::MessageBox("Assertion Failed", "x > 0", plat::MessageButtons::AbortRetryIgnore));
    EXPECT_EQ(plat::MessageAnswer::Ok, plat::MessageBox("Note", "text"));
    EXPECT_EQ(plat::MessageAnswer::Ok, plat::MessageBox("Note", "text", plat::MessageButtons::OkCancel));
    EXPECT_EQ(plat::MessageAnswer::No, plat::MessageBox("Quit?", "really", plat::MessageButtons::YesNo));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("[Assertion Failed]\nx > 0\n"));
}

TEST(MessageBox, TextFormIsTitleThenText) {
    EXPECT_EQ("[T]\nline\n", plat::MessageBoxText("T", "line"));
    EXPECT_EQ("[T]\nline\n", plat::MessageBoxText("T", "line\n"));
}

// Sets the environment variables of a case and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A display variable left over from another session (or a server that is
// gone) must not give a window nobody sees: SDL then offers only drivers that
// show nothing, and the program runs headless.
TEST(MessageBox, OnlyAVisibleDisplayCountsAsADisplay) {
    struct Case {
        const char* forced;
        const char* display;
        const char* driver;
    } cases[] = {
        {"1", ":0", nullptr},          // forced
        {nullptr, nullptr, nullptr},   // no display named
        {nullptr, "", nullptr},        // an empty name is none
        {nullptr, ":99", "offscreen"}, // SDL starts, but shows nothing
        {nullptr, ":99", "dummy"},
        {nullptr, ":99", "no-such-driver"}, // SDL cannot start
    };
    for (const Case& c : cases) {
        ScopedEnv forced("MERIDANE_HEADLESS", c.forced);
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(plat::DecideHeadless()) << (c.display ? c.display : "no display") << ", driver "
                                            << (c.driver ? c.driver : "any");
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.driver) {
            EXPECT_NE(std::string::npos, err.find("no usable display")) << c.driver;
        }
    }
}

// Mesa takes its thread count when the first window of the process reaches
// GL, which the splash does before the game's window: the display's start,
// which every window waits for, leaves the software rasterizer on the
// caller's thread, unless the player's environment names a count.
TEST(MessageBox, TheDisplaysStartKeepsSoftwareGlToOneThreadUnlessTheEnvironmentSaysOtherwise) {
    for (const char* named : {static_cast<const char*>(nullptr), "3"}) {
        ScopedEnv forced("MERIDANE_HEADLESS", nullptr);
        ScopedEnv display("DISPLAY", ":99");
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        ScopedEnv driver("SDL_VIDEODRIVER", "dummy"); // starts at once and shows nothing
        ScopedEnv threads("LP_NUM_THREADS", named);
        testing::internal::CaptureStderr();
        plat::DecideHeadless();
        testing::internal::GetCapturedStderr();
        const char* now = std::getenv("LP_NUM_THREADS");
        ASSERT_NE(nullptr, now) << (named ? named : "none named");
        EXPECT_STREQ(named ? named : "0", now);
    }
}

// A child of this thread stands for the process SDL shows its box in: it
// holds the display open, and it ends with the program.
TEST(MessageBox, AProgramEndingUnderASystemBoxEndsTheBoxsProcess) {
    const pid_t child = ForkEndingWithTestProgram();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) pause();
    }
    plat::EndSystemBoxProcesses(long(plat::CurrentSystemThreadId()));
    // A child left alive is ended here, after a generous while, so that the
    // test fails instead of waiting for ever.
    int status = 0;
    pid_t ended = 0;
    for (int look = 0; look < 1000 && ended == 0; ++look) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            usleep(10000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child still ran";
    }
    ASSERT_EQ(child, ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

} // namespace
