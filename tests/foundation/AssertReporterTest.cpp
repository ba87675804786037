// The real reporter, run in child processes: its flags are set for good by
// the first failure, as in the program.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertReporter.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

int Checked(int n) {
    ASSERT(0 <= n);
    return n;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The screen manager's part, recording what it was asked to show.
struct FakeScreen : AssertDisplay {
    int traces = 0, asserts = 0, fatals = 0, releaseFatals = 0, restores = 0;
    // Copies, not the reporter's pointers, so the tests can still compare them after the failure
    // has been unwound.
    std::string condition, message;
    ThreadName thread = THREAD_INVALID;
    void (*onAssertDialog)() = nullptr;
    // What the box's window gets, one item a look (nothing after the last),
    // and what happens at a look before the window is asked.
    std::vector<AssertBoxInput> window;
    int looks = 0;
    void (*onLook)(int look) = nullptr;

    bool ShowFinalTraceOutput() override { return ++traces, true; }
    // The call is counted and its arguments are stored before the hook runs, because the hook may
    // raise a second failure and never return. A null condition is kept as an empty string, since
    // std::string cannot be built from null.
    bool ShowAssertDialog(const char*, int, const char* cond, ThreadName t, const char*) override {
        ++asserts;
        condition = cond ? cond : "";
        thread = t;
        if (onAssertDialog)
            onAssertDialog();
        return true;
    }
    bool ShowFatalAssertDialog(const char*, int, const char* msg, ThreadName t) override {
        ++fatals;
        message = msg ? msg : "";
        thread = t;
        return true;
    }
    bool ShowReleaeFatalDialog(const char* msg) override {
        ++releaseFatals;
        message = msg;
        return true;
    }
    void RestoreDesktop() override { ++restores; }
    // The look number is taken before the hook runs and starts at 0. With a window of {None,
    // Abort}, look 0 gives None, look 1 gives Abort and look 2 gives None again.
    AssertBoxInput TakeBoxInput() override {
        const int look = looks++;
        if (onLook)
            onLook(look);
        return size_t(look) < window.size() ? window[size_t(look)] : AssertBoxInput::None;
    }
};

// A child that waits for ever is ended by its watchdog and fails.
constexpr unsigned kWatchdogSeconds = 20;

// A scripted keyboard: the keys held down, and Return only after a few looks.
std::atomic<int> heldKey{-1};
std::atomic<int> returnLooks{0};
constexpr int kReturnAfter = 3;

// Return is answered by count and ignores heldKey: with kReturnAfter = 3 the first three polls say
// up and the fourth says down. Other keys are down when they equal heldKey, so the initial -1
// leaves real key codes up.
bool ScriptedKeys(int key, bool* down) {
    if (key == 0x1C)
        *down = ++returnLooks > kReturnAfter;
    else
        *down = key == heldKey || heldKey == 0xFF; // 0xFF: A and R both held
    return true;
}

// Each test runs the reporter in a child process inside a fresh directory,
// where the child's settings file and dump file land.
struct AssertReporterDeathTest : testing::Test {
    TempDir dir{true};

    // Called in the child: the real reporter, a settings file in the
    // directory, and this thread as the application's render thread.
    static void BecomeTheProgram(bool registerApp = true) {
        SetAssertHandler(nullptr);
        // Static, so the installed object outlives this function; the reporter's paths that save
        // the settings run after it has returned.
        static ApplicationSettings settings;
        ApplicationSettings::Install(&settings);
        if (registerApp)
            TheThreadLibrary().RegisterAppThread();
    }

    // A failed check on the render thread with `screen` as the display and a
    // keyboard on which no key is ever down (the looks' pauses return at
    // once); the child ends with 0 when `answered` holds once the box has
    // gone down to the recovery point. A box that waits for ever is ended by
    // the watchdog.
    template <typename Answered>
    [[noreturn]] static void FailAndAwaitTheBox(FakeScreen& screen, Answered answered) {
        // The default action of SIGALRM kills the child by signal, so ExitedWithCode does not
        // match and the test fails instead of hanging.
        alarm(kWatchdogSeconds);
        plat::ScopedManualClock clock;
        SetAssertDisplay(&screen);
        heldKey = -1;
        SetAssertKeyReader(ScriptedKeys);
        try {
            // Declared inside the try so that it is alive when the check fails and is unwound
            // before the handler calls answered.
            AssertRecoveryPoint recoveryPoint;
            Checked(-1);
        } catch (const AssertRecovery&) {
            std::exit(answered() ? 0 : 1);
        }
        std::exit(2);
    }

    // A render loop: services the first pending request.
    static void RenderLoop() {
        // Has no exit of its own: control leaves only by the AssertRecovery thrown out of a
        // service call, so the caller needs a recovery point and a try around it.
        for (;;) {
            if (IsAssertPending())
                ServiceAssertRequest();
            if (IsReleaseFatalPending())
                ServiceReleaseFatalRequest();
            std::this_thread::yield();
        }
    }
};

// The worker fails and parks its request; the main thread finds it in RenderLoop and shows it on
// the fake screen, where the held A answers abort. The service call then throws AssertRecovery
// here, and the worker ends by itself.
TEST_F(AssertReporterDeathTest, AWorkerAssertionIsParkedAndServicedByTheRenderLoop) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            FakeScreen screen;
            SetAssertDisplay(&screen);
            heldKey = 0x1E; // A
            SetAssertKeyReader(ScriptedKeys);
            plat::Thread* sim = new plat::Thread(
                [] {
                    TheThreadLibrary().SimThreadStarted();
                    Checked(-1);
                },
                plat::Thread::Start::Suspended);
            TheThreadLibrary().RegisterSimThread(sim);
            try {
                // The recovery point exists before the worker is resumed, so it is in place
                // however soon the worker fails. The thread was created suspended for a like
                // reason: it is registered before it runs a line.
                AssertRecoveryPoint recoveryPoint;
                sim->Resume();
                RenderLoop();
            } catch (const AssertRecovery&) {
                delete sim; // joins: the resumed thread ends itself
                bool ok = screen.traces == 1 && screen.asserts == 1 && screen.condition == "0 <= n" &&
                          screen.thread == THREAD_SIM && TheThreadLibrary().IsSimThreadTerminated();
                // The pattern below wants this word after the abort and thread-ending messages, so
                // it checks their order as well.
                std::fprintf(stderr, ok ? "serviced\n" : "wrong\n");
                std::exit(ok ? 0 : 1);
            }
        },
        testing::ExitedWithCode(0),
        "\\*\\*\\*\\* ASSERT at .*AssertReporterTest.cpp \\(line [0-9]+\\) \\[Sim\\] \\*\\*\\*\\*\n"
        "(.|\n)*Aborting program...\n(.|\n)*terminating ASSERT thread \\[Sim\\]...\n(.|\n)*serviced\n");
    std::string dump = ReadFile(dir / "dump/dump.log");
    EXPECT_NE(std::string::npos, dump.find("Assertion Failed")) << dump;
    EXPECT_NE(std::string::npos, dump.find("Condition: 0 <= n\nThread: Sim\n")) << dump;
}

// The held R is answered by one restore and a debugger line that names the sim, yet the box still
// ends in AssertRecovery. Retry changes what happens before the end, not the end itself.
TEST_F(AssertReporterDeathTest, RetryOnAWorkersBoxRestoresTheDesktopAndTheThreadStillEnds) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            FakeScreen screen;
            SetAssertDisplay(&screen);
            heldKey = 0x13; // R
            SetAssertKeyReader(ScriptedKeys);
            plat::Thread* sim = new plat::Thread(
                [] {
                    TheThreadLibrary().SimThreadStarted();
                    FATAL_ERROR("sim failure");
                },
                plat::Thread::Start::Suspended);
            TheThreadLibrary().RegisterSimThread(sim);
            try {
                AssertRecoveryPoint recoveryPoint;
                sim->Resume();
                RenderLoop();
            } catch (const AssertRecovery&) {
                delete sim;
                bool ok = screen.fatals == 1 && screen.message == "sim failure" && screen.restores == 1 &&
                          TheThreadLibrary().IsSimThreadTerminated();
                std::exit(ok ? 0 : 1);
            }
        },
        testing::ExitedWithCode(0),
        "Launching debugger \\(with game sim focus\\)...\n(.|\n)*terminating ASSERT thread \\[Sim\\]...\n");
}

// The hook fails a second check while the first is still being reported. Both come from Checked,
// so the condition text is the same for -1 and -2. Status 255 shows that the reporter ended the
// process, since a recovery would have left by exception.
TEST_F(AssertReporterDeathTest, ASecondAssertionWhileTheBoxIsShownEndsTheProcess) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            static FakeScreen screen;
            screen.onAssertDialog = [] { Checked(-2); };
            SetAssertDisplay(&screen);
            AssertRecoveryPoint recoveryPoint;
            Checked(-1);
        },
        testing::ExitedWithCode(255),
        "\n\\*\\*\\*\\* ASSERT fired from within an ASSERT--aborting program \\*\\*\\*\\*\n"
        "\\*\\*\\*\\* .*AssertReporterTest.cpp\\([0-9]+\\) \\*\\*\\*\\*\n\n"
        "\\*\\*\\*\\* \\[0 <= n\\]\\[\\] \\*\\*\\*\\*\n\n");
}

// No display is set, which is the state before the screen manager exists. The parent then finds
// both the dump and the settings file, so they were written before the process ended with 255.
TEST_F(AssertReporterDeathTest, BeforeTheScreenManagerTheFrameworkBoxReportsSavesAndEnds) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            FATAL_ERROR("no screen yet");
        },
        testing::ExitedWithCode(255), "ScreenManager not created yet -- using AfxMessageBox\n(.|\n)*no screen yet");
    EXPECT_NE(std::string::npos, ReadFile(dir / "dump/dump.log").find("Fatal Error"));
    EXPECT_NE(std::string::npos, ReadFile(dir / "Meridane.ini").find("UserConfigFile=Default.config"));
}

// Neither a key reader nor window input is supplied, so nothing could ever answer and the box must
// not wait. Restores staying 0 tells this abort from a retry, which restores the desktop once.
TEST_F(AssertReporterDeathTest, WithoutAKeyboardTheBoxAnswersAbortAndGoesDownToTheRecoveryPoint) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            FakeScreen screen;
            SetAssertDisplay(&screen);
            try {
                AssertRecoveryPoint recoveryPoint;
                Checked(-1);
            } catch (const AssertRecovery&) {
                std::exit(screen.asserts == 1 && screen.thread == THREAD_APP && screen.restores == 0 ? 0 : 1);
            }
        },
        testing::ExitedWithCode(0),
        "\\*\\*\\*\\* ASSERT at .* \\[App\\] \\*\\*\\*\\*\n(.|\n)*\\*\\*\\*\\* ASSERT \\*\\*\\*\\*\nAborting program...\n");
    EXPECT_NE(std::string::npos, ReadFile(dir / "dump/dump.log").find("Condition: 0 <= n\nThread: App\n"));
}

// Here the failing thread is the render thread itself, so the box is handled inside FATAL_ERROR
// and no RenderLoop is needed.
TEST_F(AssertReporterDeathTest, RetryRestoresTheDesktopSavesAndThenAborts) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            FakeScreen screen;
            SetAssertDisplay(&screen);
            heldKey = 0x13; // R
            SetAssertKeyReader(ScriptedKeys);
            try {
                AssertRecoveryPoint recoveryPoint;
                FATAL_ERROR("render failure");
            } catch (const AssertRecovery&) {
                std::exit(screen.fatals == 1 && screen.message == "render failure" && screen.restores == 1 ? 0 : 1);
            }
        },
        testing::ExitedWithCode(0), "Launching debugger \\(with render thread focus\\)...\nAborting program...\n");
    EXPECT_TRUE(std::ifstream(dir / "Meridane.ini").good());
}

// No display is set, so the fallback box is used. The format is expanded with 16 and 32 and the
// text is cut at the line feed, so "not shown" does not reach the dump.
TEST_F(AssertReporterDeathTest, AReleaseFatalErrorInStartUpShowsABoxSavesAndEnds) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            ReleaseFatal("Desktop must be in %d-bit or %d-bit mode\nnot shown", 16, 32);
        },
        testing::ExitedWithCode(255),
        "RELEASEFATAL \\(Desktop must be in 16-bit or 32-bit mode\\) \\[App\\]\n"
        "Initialization not complete -- using AfxMessageBox\n");
    std::string dump = ReadFile(dir / "dump/dump.log");
    EXPECT_NE(std::string::npos, dump.find("Desktop must be in 16-bit or 32-bit mode\n"));
    EXPECT_EQ(std::string::npos, dump.find("not shown"));
    EXPECT_TRUE(std::ifstream(dir / "Meridane.ini").good());
}

// While the other keys are reported down, the first three polls of Return say up, so a box that
// accepted A or R would end early. A returnLooks above 3 proves that it waited for the fourth
// poll.
TEST_F(AssertReporterDeathTest, AReleaseFatalErrorOnTheSimThreadIsAnsweredWithReturnOnly) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            FakeScreen screen;
            SetAssertDisplay(&screen);
            plat::ScopedManualClock clock; // the key polls' pauses return at once
            heldKey = 0xFF; // A and R held all along: they do nothing here
            SetAssertKeyReader(ScriptedKeys);
            plat::Thread* sim = new plat::Thread(
                [] {
                    TheThreadLibrary().SimThreadStarted();
                    ReleaseFatal("Unable to open %s VCR file", "file1.vcr");
                },
                plat::Thread::Start::Suspended);
            TheThreadLibrary().RegisterSimThread(sim);
            try {
                AssertRecoveryPoint recoveryPoint;
                sim->Resume();
                RenderLoop();
            } catch (const AssertRecovery&) {
                delete sim;
                bool ok = screen.releaseFatals == 1 && screen.message == "Unable to open file1.vcr VCR file" &&
                          returnLooks > kReturnAfter && screen.restores == 0;
                std::exit(ok ? 0 : 1);
            }
        },
        testing::ExitedWithCode(0), "RELEASEFATAL \\(Unable to open file1.vcr VCR file\\) \\[Sim\\]\n");
}

TEST_F(AssertReporterDeathTest, AWorkerAssertionWithNoRenderLoopReportsAndEnds) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            plat::Thread worker([] { Checked(-1); });
            worker.Join();
        },
        testing::ExitedWithCode(255), "No render loop to show the failure -- ending the program\n");
    EXPECT_NE(std::string::npos, ReadFile(dir / "dump/dump.log").find("Condition: 0 <= n\nThread: ???\n"));
}

// The difference that matters from the test before is the recovery point. With it set the reporter
// gets as far as asserting name > THREAD_INVALID for the unknown thread, which is a failure inside
// a failure and ends the process.
TEST_F(AssertReporterDeathTest, AnAssertionOnAThreadTheLibraryDoesNotKnowEndsTheProcess) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            AssertRecoveryPoint recoveryPoint;
            plat::Thread stranger([] { Checked(-1); });
            stranger.Join();
        },
        testing::ExitedWithCode(255),
        "ASSERT fired from within an ASSERT--aborting program(.|\n)*\\[name > THREAD_INVALID\\]");
}

// The keyboard reader sees no key at all: only the window answers.
TEST_F(AssertReporterDeathTest, TheBoxTakesItsAnswerFromTheWindowItIsDrawnIn) {
    using In = AssertBoxInput;
    // The looks include the one that answers, so {None, None, Abort} takes 3 and {Close} takes 1.
    // Input that is no answer, such as Ok here, costs a look and the box goes on waiting.
    const struct {
        const char* name;
        std::vector<In> window;
        int looks;    // the looks the answer took
        int restores; // 1: answered "retry"
        const char* said;
    } cases[] = {
        {"a key or a click on Abort", {In::None, In::None, In::Abort}, 3, 0, "Aborting program...\n"},
        {"a key or a click on Retry", {In::None, In::Retry}, 2, 1, "Launching debugger \\(with render thread focus\\)"},
        {"the window's close button", {In::Close}, 1, 0, "Aborting program...\n"},
        {"Ok is no answer here", {In::Ok, In::None, In::Abort}, 3, 0, "Aborting program...\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                BecomeTheProgram();
                FakeScreen screen;
                screen.window = c.window;
                FailAndAwaitTheBox(screen, [&] { return screen.looks == c.looks && screen.restores == c.restores; });
            },
            testing::ExitedWithCode(0), c.said);
    }
}

// As the program does on SIGTERM and SIGINT.
void OnTermination(int) { RequestAssertBoxExit(); }

// Look 5 is the sixth call. It raises the signal and then returns None because the window is
// empty, so the answer can only come from the exit request. Exactly 6 looks show that no further
// look was needed, and the request is still set afterwards.
TEST_F(AssertReporterDeathTest, ATerminationSignalWhileTheBoxWaitsAnswersItAndEveryLaterBox) {
    EXPECT_EXIT(
        {
            BecomeTheProgram();
            std::signal(SIGTERM, OnTermination);
            FakeScreen screen;
            screen.onLook = [](int look) {
                if (look == 5)
                    kill(getpid(), SIGTERM);
            };
            FailAndAwaitTheBox(screen, [&] {
                return screen.looks == 6 && screen.restores == 0 && IsAssertBoxExitRequested();
            });
        },
        testing::ExitedWithCode(0),
        "\\*\\*\\*\\* ASSERT \\*\\*\\*\\*\nThe program is asked to end: the box is answered\nAborting program...\n");
}

// Needs no child process, as nothing fails here. The inner block ends the object's life, and with
// it the mark that its construction set.
TEST(AssertRecoveryPoint, IsSetOnlyWhileItsScopeLives) {
    EXPECT_FALSE(IsAssertRecoveryPointSet());
    {
        AssertRecoveryPoint here;
        EXPECT_TRUE(IsAssertRecoveryPointSet());
    }
    EXPECT_FALSE(IsAssertRecoveryPointSet());
}

} // namespace
