// The application object: start-up, the render loop's passes and the ordered
// shutdown after a normal end and after an assertion.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/FramePacing.h"
#include "app/ImageNames.h"
#include "app/MeridaneApp.h"
#include "app/MeridaneWin.h"
#include "app/ScreenManager.h"
#include "app/SplashWnd.h"
#include "app/Sim.h"
#include "app/input/GenericInputEvent.h"
#include "app/input/InputCodes.h"
#include "foundation/AssertReporter.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "platform/input/InputFeed.h"
#include "platform/video/Machine.h"
#include "platform/video/Window.h"
#include "render/projectors/RendererServices.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/fakes/StartedGame.h"
#include "world/ObjectDatabase.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/Recording2DProjector.h"
#include "app/ScreenOverlay.h"
#include "ui/core/AppManager.h"

namespace {

// Counts what the render loop gives it; can raise an assertion's return to
// the recovery point while it reads a packet, and ends the loop after a
// number of passes or of packets.
struct FakeAppManager : AppManager {
    int packets = 0;
    std::vector<double> renders;
    int passes = 0;
    int donePasses = 1 << 30;
    int donePackets = 1 << 30;
    int failAtPacket = 0;

    FakeAppManager() : AppManager(nullptr) {}
    ~FakeAppManager() override { DebugTrace("test: application manager deleted\n"); }
    void ProcessPacket(RiffDataBuffer*) override {
        if (++packets == failAtPacket)
            throw AssertRecovery{};
    }
    void Render(double factor) override { renders.push_back(factor); }
    bool IsDone() override { return ++passes >= donePasses || packets >= donePackets; }
};

// The overlay draws on a recording projector and reads its line library
// from the test's directory.
struct OverlayStage {
    Recording2DProjector projector;
    OverlayStage() { std::ofstream("strings.txt") << "a line\n"; }
};

struct FakeScreenManager : OverlayStage, ScreenManager {
    FakeScreenManager() : ScreenManager(&projector, nullptr) {}
    ~FakeScreenManager() override { DebugTrace("test: screen manager deleted\n"); }
};

// The application without a renderer, a loader or input devices.
struct TestApp : MeridaneApp {
    FakeAppManager* fake = nullptr;
    int donePackets = 20;
    int failAtPacket = 0;
    bool failWhileCreating = false;
    bool dialogShown = false;
    bool dialogAnswer = true;

    bool shownBeforeRenderer = false;
    bool shownWhenManagersMade = false;
    // With a key's event: the interface's stand-in, with the event waiting
    // behind the input thread's acknowledgement of its bindings.
    int pressedBeforeStart = GIE_INVALID;

    void CreateRenderer() override {
        shownBeforeRenderer = mainWindow && mainWindow->GetWindow()->IsShown();
    }
    void StartInputThread() override {}
    void StopInputThread() override {}
    void CreateManagers() override {
        shownWhenManagersMade = mainWindow && mainWindow->GetWindow()->IsShown();
        screenManager = new FakeScreenManager;
        if (failWhileCreating)
            throw AssertRecovery{};
        if (pressedBeforeStart != GIE_INVALID) {
            screenOverlay = new ScreenOverlay(screenManager);
            appManager = new AppManager(screenOverlay);
            const int32_t epoch = 2; // the first table's
            appManager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
            GenericInputEvent event;
            event.gie = pressedBeforeStart;
            event.value.pressed = 1;
            appManager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&event), sizeof event, 1);
            return;
        }
        appManager = fake = new FakeAppManager;
        fake->donePackets = donePackets;
        fake->failAtPacket = failAtPacket;
    }
    bool RunSettingsDialog() override {
        dialogShown = true;
        return dialogAnswer;
    }
};

struct MeridaneAppTest : ShellFixture {
    Sim sim;
    TestApp app;

    // A game the application starts builds its world from the loaded definitions.
    MeridaneAppTest() {
        LoadSampleDatabase();
        DebugTrace("test: begins\n");
    }
    ~MeridaneAppTest() override { ObjectDatabase::ReleaseDatabase(); }

    // The framework's debug lines written since the test began.
    static std::string TraceSinceStart() {
        const std::string trace = RecentDebugTrace();
        return trace.substr(trace.rfind("test: begins\n"));
    }

    // Where each line appears in the debug trace, in the order given; npos
    // for a line that is missing.
    std::vector<size_t> Positions(const std::vector<std::string>& lines) const {
        const std::string trace = TraceSinceStart();
        std::vector<size_t> at;
        for (const std::string& line : lines)
            at.push_back(trace.find(line));
        return at;
    }
};

const std::vector<std::string> kShutdownOrder = {
    "Sim::KillThread() -- setting termation flag...",
    "Sim thread terminating",
    "test: screen manager deleted",
    "test: application manager deleted",
    "elapsedtime: ",
    "ExitInstance()",
};

void ExpectInOrder(const std::vector<size_t>& positions) {
    for (size_t i = 0; i < positions.size(); ++i) {
        ASSERT_NE(std::string::npos, positions[i]) << kShutdownOrder[i];
        if (i > 0) {
            EXPECT_LT(positions[i - 1], positions[i]) << kShutdownOrder[i];
        }
    }
}

TEST_F(MeridaneAppTest, ANormalEndShutsDownInOrder) {
    EXPECT_EQ(0, app.Run());
    ExpectInOrder(Positions(kShutdownOrder));
    EXPECT_NE(std::string::npos, TraceSinceStart().find("RenderBufferPackets destroyed"));
    EXPECT_FALSE(MeridaneApp::IsShuttingDownAfterAssert());
    EXPECT_EQ(nullptr, MeridaneApp::appManager);
    EXPECT_EQ(nullptr, MeridaneApp::screenManager);
}

// Until the interface's layers exist, escape and the emergency exit end the
// game through the same ordered shutdown.
struct KeyEndsTheGame : MeridaneAppTest, ::testing::WithParamInterface<int> {};

TEST_P(KeyEndsTheGame, InTheOrderOfANormalEnd) {
    const int gie = GetParam();
    app.pressedBeforeStart = gie;
    EXPECT_EQ(0, app.Run());
    const std::vector<size_t> at = Positions({std::string("APP: input ") + GieToString(gie) + " pressed",
                                              "Sim::KillThread() -- setting termation flag...", "elapsedtime: ",
                                              "ExitInstance()"});
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(std::string::npos, at[i]) << i;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]);
        }
    }
    EXPECT_FALSE(MeridaneApp::IsShuttingDownAfterAssert());
    EXPECT_EQ(nullptr, MeridaneApp::appManager);
}

INSTANTIATE_TEST_SUITE_P(SystemKeys, KeyEndsTheGame, ::testing::Values(GIE_ESCAPE, GIE_EMERGENCYEXIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == GIE_ESCAPE ? std::string("Escape") : std::string("EmergencyExit");
                         });

TEST_F(MeridaneAppTest, AnAssertionInTheLoopShutsDownInTheSameOrder) {
    app.failAtPacket = 5;
    EXPECT_EQ(MeridaneApp::kExitAfterAssertion, app.Run());
    const std::string trace = TraceSinceStart();
    const size_t recovered = trace.find("MeridaneApp::Run() -- starting shutdown after assert firing\n");
    ASSERT_NE(std::string::npos, recovered);
    ExpectInOrder(Positions(kShutdownOrder));
    EXPECT_LT(recovered, Positions(kShutdownOrder)[0]);
    EXPECT_TRUE(MeridaneApp::IsShuttingDownAfterAssert());
    EXPECT_NE(std::string::npos, trace.find("BufferManager: aborting--skipping buffer tracking...\n"));
    // The packet being read when the assertion came went back.
    EXPECT_EQ(0, MeridaneApp::frameBuffers.ReadableCount() + MeridaneApp::frameBuffers.WritableCount());
}

// The recovery point exists before the managers are made: an assertion while
// they are made shuts down what was made, without the threads never started.
TEST_F(MeridaneAppTest, AnAssertionWhileTheManagersAreMadeShutsDownInOrder) {
    app.failWhileCreating = true;
    EXPECT_EQ(MeridaneApp::kExitAfterAssertion, app.Run());
    const std::vector<size_t> at = Positions({"MeridaneApp::Run() -- starting shutdown after assert firing",
                                              "test: screen manager deleted", "elapsedtime: ", "ExitInstance()"});
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(std::string::npos, at[i]);
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]);
        }
    }
    EXPECT_EQ(std::string::npos, TraceSinceStart().find("Sim::KillThread()"));
    EXPECT_FALSE(Sim::IsThreadRunning());
}

// Shows every box, so that the reporter goes on to the recovery point.
struct ShowingDisplay : AssertDisplay {
    bool ShowFinalTraceOutput() override { return true; }
    bool ShowAssertDialog(const char*, int, const char*, ThreadName, const char*) override { return true; }
    bool ShowFatalAssertDialog(const char*, int, const char*, ThreadName) override { return true; }
    bool ShowReleaeFatalDialog(const char*) override { return true; }
    void RestoreDesktop() override {}
};

// The real reporter end to end: the simulation thread fails a check, parks,
// the render loop shows the failure and returns to the recovery point, and
// the program goes down in the same order as after a normal end.
// In the death test's child: runs the application while the simulation fails
// a check, then ends the process with 0 when the shutdown went in order.
void RunThroughASimulationAssertion(TestApp& app) {
    SetAssertHandler(nullptr);
    ShowingDisplay display;
    SetAssertDisplay(&display);
    // No game of no players: the simulation fails building it.
    const int args[3] = {0, 0, -1};
    Sim::PostMessage(SIM_MSG_NEW_GAME, NewMessageBlock(args, 3), sizeof args, 3);
    app.donePackets = 1 << 30;
    const int code = app.Run();
    const std::string trace = MeridaneAppTest::TraceSinceStart();
    const std::vector<std::string> order = {"MeridaneApp::Run() -- starting shutdown after assert firing",
                                            // "already terminated", or the wait for its end
                                            "Sim::KillThread() -- ",
                                            "test: screen manager deleted", "test: application manager deleted",
                                            "elapsedtime: ", "ExitInstance()"};
    bool ordered = code == MeridaneApp::kExitAfterAssertion;
    size_t last = 0;
    for (const std::string& line : order) {
        const size_t at = trace.find(line, last);
        ordered = ordered && at != std::string::npos;
        last = at;
    }
    std::fprintf(stderr, ordered ? "ordered\n" : "not in order:\n%s", trace.c_str());
    std::fflush(stderr);
    std::_Exit(ordered ? 0 : 1);
}

TEST_F(MeridaneAppTest, AnAssertionOnTheSimulationThreadReturnsToTheRecoveryPoint) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunThroughASimulationAssertion(app), testing::ExitedWithCode(0),
                "\\*\\*\\*\\* ASSERT at .*Messenger.cpp \\(line [0-9]+\\) \\[Sim\\] \\*\\*\\*\\*\n"
                "(.|\n)*Aborting program...\n(.|\n)*ordered\n");
}

// Render passes driven by hand: the test stands in for the simulation.
struct RenderPassTest : MeridaneAppTest {
    FakeScreenManager screen;
    FakeAppManager manager;
    std::unique_ptr<FramePacing> pacing;

    RenderPassTest() {
        MeridaneApp::screenManager = &screen;
        MeridaneApp::appManager = &manager;
        pacing = std::make_unique<FramePacing>(plat::TimeGetTime());
    }
    ~RenderPassTest() override {
        MeridaneApp::appManager = nullptr;
        MeridaneApp::screenManager = nullptr;
        MeridaneApp::SetActive(true);
        MeridaneApp::frameBuffers.Flush();
    }
    void Commit() {
        BufferManager& buffers = MeridaneApp::frameBuffers;
        buffers.CommitWritePacket(buffers.GetWritePacket());
    }
    // One pass with `waiting` packets queued, then `ms` go by: 'S' a packet
    // processed and skipped, 'D' drawn, '-' nothing drawn.
    char Pass(int waiting, uint32_t ms = 10) {
        while (MeridaneApp::frameBuffers.ReadableCount() < waiting)
            Commit();
        const int packets = manager.packets;
        const size_t renders = manager.renders.size();
        app.RenderPass(*pacing);
        clock.Sleep(ms);
        if (manager.renders.size() > renders)
            return 'D';
        return manager.packets > packets ? 'S' : '-';
    }
    std::string Passes(int waiting, int count, uint32_t ms = 10) {
        std::string result;
        for (int i = 0; i < count; ++i)
            result += Pass(waiting, ms);
        return result;
    }
};

TEST_F(RenderPassTest, ThreeWaitingOnEveryPassDrawEveryFifth) { EXPECT_EQ("SSSSDSSSSD", Passes(3, 10)); }

TEST_F(RenderPassTest, SixWaitingDrawNothingUntilTheBacklogFalls) {
    EXPECT_EQ("SSSSSS", Passes(6, 6));
    EXPECT_EQ("D", Passes(5, 1));
}

TEST_F(RenderPassTest, WithoutPacketsFramesStopOnceTheLastIsMoreThanACycleOld) {
    Pass(1, 40);
    // 40 ms after the packet: drawn; 80 ms after: more than a cycle old.
    EXPECT_EQ("D--", Passes(0, 3, 40));
    EXPECT_EQ(4, manager.passes);
    EXPECT_DOUBLE_EQ(40 / 62.0, manager.renders.back());
}

// The frames' average time leads the picture while the game goes on; paused
// (no interpolation) the packet is drawn as it stands, whatever the frame
// rate does, so the picture holds still.
TEST_F(RenderPassTest, TheFrameTimeLeadsThePictureOnlyWhileInterpolating) {
    screen.StartFrame();
    clock.Sleep(60 * 62); // one frame that long: an average of 62 ms, a cycle
    screen.UpdateFrameStats();
    ASSERT_EQ(62, screen.GetInterpolationOffset());
    struct Row {
        bool interpolation;
        double factor;
    };
    for (const Row& row : {Row{true, 40 / 62.0 + 1}, Row{false, 0}}) {
        MeridaneApp::SetInterpolation(row.interpolation);
        Pass(1, 40);
        EXPECT_EQ('D', Pass(0, 40));
        EXPECT_DOUBLE_EQ(row.factor, manager.renders.back()) << row.interpolation;
    }
    MeridaneApp::SetInterpolation(true);
}

// The render loop is where a self-closing splash hears its timer: at the
// first pass after its time, not before.
TEST_F(RenderPassTest, ASelfClosingSplashGoesAtTheFirstPassAfterItsTime) {
    sampledata::WriteImages(dir.Path());
    (new SplashWnd(3, 1000))->Show(800, 600);
    ASSERT_EQ(1, SplashWnd::WaitingTimedSplashes());
    Passes(0, 9, 100);
    EXPECT_EQ(1, SplashWnd::WaitingTimedSplashes()) << "900 ms after";
    Passes(0, 2, 100);
    EXPECT_EQ(0, SplashWnd::WaitingTimedSplashes()) << "1000 ms after";
}

TEST_F(RenderPassTest, WhileInactivePacketsAreReadButNothingIsDrawn) {
    MeridaneApp::SetActive(false);
    EXPECT_EQ("SS", Passes(1, 2, 40));
    MeridaneApp::SetActive(true);
    EXPECT_EQ("D", Passes(1, 1, 40));
}

TEST_F(RenderPassTest, TheLoopEndsWhenTheInterfaceIsDoneOrTheProgramIsAskedToFinish) {
    manager.donePasses = 2;
    EXPECT_FALSE(app.RenderPass(*pacing));
    EXPECT_TRUE(app.RenderPass(*pacing));
    manager.donePasses = 1 << 30;
    EXPECT_FALSE(app.RenderPass(*pacing));
    MeridaneApp::RequestFinish();
    EXPECT_TRUE(app.RenderPass(*pacing));
}

TEST_F(MeridaneAppTest, TheDesktopMustBe16Or32Bits) {
    for (int depth : {8, 15, 24}) {
        plat::MachineInfo machine = plat::DefaultMachine();
        machine.desktopBitsPerPixel = depth;
        plat::SetMachine(machine);
        EXPECT_FATAL(app.InitInstance(), "Desktop must be in 16-bit or 32-bit mode");
    }
    for (int depth : {16, 32}) {
        plat::MachineInfo machine = plat::DefaultMachine();
        machine.desktopBitsPerPixel = depth;
        plat::SetMachine(machine);
        EXPECT_TRUE(app.InitInstance());
        app.ExitInstance();
    }
    plat::SetMachine(plat::DefaultMachine());
}

TEST_F(MeridaneAppTest, StartUpMakesThe640By480MainWindow) {
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(nullptr, MeridaneApp::mainWindow);
    const plat::Rect frame = MeridaneApp::mainWindow->GetWindow()->Frame();
    EXPECT_EQ(0, frame.left);
    EXPECT_EQ(0, frame.top);
    EXPECT_EQ(640, frame.Width());
    EXPECT_EQ(480, frame.Height());
    EXPECT_FALSE(MeridaneApp::mainWindow->GetWindow()->IsShown());
    app.ExitInstance();
    EXPECT_EQ(nullptr, MeridaneApp::mainWindow);
    EXPECT_NE(std::string::npos, TraceSinceStart().find("ExitInstance()\nOnWindowDestroy\n"));
}

// The 2D projector finds the built-in images through the shell while it lives.
TEST_F(MeridaneAppTest, TheMainWindowAppearsOnlyOnceTheProjectorsExist) {
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(0, app.Run());
    EXPECT_FALSE(app.shownBeforeRenderer);
    EXPECT_TRUE(app.shownWhenManagersMade);
}

TEST_F(MeridaneAppTest, TheRendererFindsTheBuiltInImagesThroughTheShell) {
    EXPECT_FALSE(ImageFileName(0).empty());
    EXPECT_EQ(ImageFileName(0), TheRendererServices().ImageFileName(0));
}

TEST_F(MeridaneAppTest, CtrlHeldAtStartInvertsTheSettingsDialogChoice) {
    struct Case {
        bool setting;
        bool ctrl;
        bool shown;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, true}};
    for (const Case& c : cases) {
        settings.SetBool(SETTING_ShowSettingsDialog, c.setting);
        plat::InputFeed::KeyChanged(0x1D, c.ctrl);
        app.dialogShown = false;
        ASSERT_TRUE(app.InitInstance());
        app.ExitInstance();
        EXPECT_EQ(c.shown, app.dialogShown) << "setting " << c.setting << ", ctrl " << c.ctrl;
    }
    plat::InputFeed::Reset();
}

TEST_F(MeridaneAppTest, ACancelledSettingsDialogEndsTheProgramBeforeTheWindow) {
    app.dialogAnswer = false;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(nullptr, MeridaneApp::mainWindow);
}

TEST_F(MeridaneAppTest, LosingTheFocusStopsDrawingAndRegainingItDrawsAgain) {
    ASSERT_TRUE(app.InitInstance());
    plat::Window* window = MeridaneApp::mainWindow->GetWindow();
    FakeScreenManager screen;
    FakeAppManager manager;
    MeridaneApp::screenManager = &screen;
    MeridaneApp::appManager = &manager;
    FramePacing pacing(plat::TimeGetTime());

    BufferManager& buffers = MeridaneApp::frameBuffers;
    window->NotifyActivation(false);
    clock.Sleep(40);
    buffers.CommitWritePacket(buffers.GetWritePacket());
    app.RenderPass(pacing);
    EXPECT_EQ(1, manager.packets);
    EXPECT_TRUE(manager.renders.empty());
    window->NotifyActivation(true);
    clock.Sleep(40);
    buffers.CommitWritePacket(buffers.GetWritePacket());
    app.RenderPass(pacing);
    EXPECT_EQ(1u, manager.renders.size());
    buffers.Flush();

    MeridaneApp::appManager = nullptr;
    MeridaneApp::screenManager = nullptr;
    app.ExitInstance();
}


TEST_F(MeridaneAppTest, ClosingTheWindowEndsTheRenderLoop) {
    ASSERT_TRUE(app.InitInstance());
    FakeScreenManager screen;
    FakeAppManager manager;
    MeridaneApp::screenManager = &screen;
    MeridaneApp::appManager = &manager;
    FramePacing pacing(plat::TimeGetTime());

    MeridaneApp::mainWindow->OnWindowEvent(plat::WindowEvent::Exposed);
    EXPECT_FALSE(app.RenderPass(pacing));
    MeridaneApp::mainWindow->OnWindowEvent(plat::WindowEvent::CloseRequested);
    EXPECT_TRUE(app.RenderPass(pacing));

    MeridaneApp::appManager = nullptr;
    MeridaneApp::screenManager = nullptr;
    app.ExitInstance();
}

} // namespace
