// The layers of a running game on the real stack: the combat layer's game
// messages, camera keys and hand-over to the end-game layer; the pause
// layer's hold on the simulation; the death tint over the injectable clock;
// the system layer's keys; the video-mode list; and the player's binding
// file made when it is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/InputReceivers.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/input/AppUserInputBindings.h"
#include "foundation/input/InputCodes.h"
#include "platform/sys/Clock.h"
#include "render/scene/M3DParticle.h"
#include "tests/fakes/Recording2DProjector.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "render/draw/FontDescriptor.h"
#include "tests/render/SceneBuilder.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"
#include "ui/core/AppRootView.h"
#include "ui/dialogs/AppDlgMainMenu.h"
#include "ui/dialogs/AppViewDialog.h"
#include "ui/layers/AppViewCombatLayer.h"
#include "ui/layers/AppViewDeathLayer.h"
#include "ui/layers/AppViewEndGameLayer.h"
#include "ui/layers/AppViewSystemLayer.h"
#include "ui/layers/AppViewVideoModeLayer.h"
#include "ui/views/AppButton.h"
#include "ui/views/AppSpaceRegionView.h"
#include "ui/views/AppTextViews.h"

namespace {

std::vector<int> simMessages;
void RecordSim(int type, intptr_t, int, int) { simMessages.push_back(type); }

// A projector with display modes: those of the recording one's list.
struct ModeProjector : Recording2DProjector {
    int current = 0;
    int GetNumDisplayModes() override { return int(displayModes.size()); }
    int GetCurrentDisplayMode() override { return current; }
    void SelectDisplayMode(int i) override {
        current = i;
        Recording2DProjector::SelectDisplayMode(i);
    }
};

// The network lobby's place in the stack.
struct StandInAutoStart : AppViewLayer {
    StandInAutoStart()
        : AppViewLayer(APPVIEW_AUTOSTART, "AutoStart", "none.cfg", AppNormalizedRect(0, 0, 1, 1), ColorRGBA(0, 0, 0, 0)) {}
    void HandleEvent(AppEvent*) override {}
};

// What the layers ask of the shell, noted.
struct NotingOverlay : AppOverlay {
    int traceMode = 0, tabsMode = 0;
    bool interpolation = true;
    std::vector<int> resets;
    int GetTraceMode() override { return traceMode; }
    void SetTraceMode(int m) override { traceMode = m; }
    int GetTabsMode() override { return tabsMode; }
    void SetTabsMode(int m) override { tabsMode = m; }
    void SetInterpolation(bool on) override { interpolation = on; }
    void ResetSurfaces(int mode) override { resets.push_back(mode); }
};

// Settings of their own, in memory.
class WithSettings : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ApplicationSettings>(std::string());
        previousSettings = ApplicationSettings::Install(settings.get());
    }
    void TearDown() override {
        ApplicationSettings::Install(previousSettings);
        settings.reset();
    }
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previousSettings = nullptr;
};

// The game's layer files in a directory of the test's own, a simulation that
// notes what it is sent, and the manager driven frame by frame.
template <class Base>
class LayerStack : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        this->settings->SetApplicationMode(APPLICATIONMODE_COMBAT);
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        for (const char* file : {"system.cfg", "combat.cfg", "Default.config", "pause.cfg", "basic.cfg"})
            std::filesystem::copy_file(std::string(MERIDANE_SOURCE_DIR "/gamedata/") + file, dir / file);
        InputReceivers::SetSimPoster(&RecordSim);
        simMessages.clear();
    }
    void TearDown() override {
        manager.reset();
        InputReceivers::SetSimPoster(nullptr);
        simMessages.clear();
        Base::TearDown();
    }

    // Builds the start layers and acknowledges the table, as the input thread does.
    void Start() {
        manager = std::make_unique<AppManager>(&overlay);
        Frame();
    }
    void Frame() {
        manager->ProcessEvents();
        const int32_t epoch = Root().GetInputEpoch();
        manager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
        manager->ProcessEvents();
    }
    AppRootView& Root() { return *manager->GetRootView(); }
    std::vector<int> Stack() {
        std::vector<int> ids;
        for (uint32_t i = 0; i < Root().GetChildrenCount(); ++i) ids.push_back(Root().GetLayer(i)->GetLayerEnum());
        return ids;
    }
    // A key as the input thread sends it: to the layer that holds its event.
    void Key(int gie, bool pressed = true, bool shift = false) {
        GenericInputEvent event{};
        event.gie = gie;
        event.value.pressed = pressed ? 1 : 0;
        event.view = Root().GetLastBindings().generic[gie].layer;
        event.modifiers.leftShift = shift;
        manager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&event), sizeof event, 1);
        manager->ProcessEvents();
    }
    // Queued only: it comes with whatever else is queued before the next frame.
    void QueueKey(int gie, bool pressed = true) {
        GenericInputEvent event{};
        event.gie = gie;
        event.value.pressed = pressed ? 1 : 0;
        event.view = Root().GetLastBindings().generic[gie].layer;
        manager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&event), sizeof event, 1);
    }
    // A notice of the simulation, as it posts it.
    void Notice(int type) { manager->PostMessage(type, 0, 0, 0); }
    // The frame that drains what is queued, and the next, which applies the
    // requests it made, with the new table taken over.
    void Drain() {
        manager->ProcessEvents();
        Frame();
    }
    void GameOverNotice() {
        struct Record {
            int32_t deaths, kills;
        } const records[1] = {{1, 2}};
        manager->PostMessage(APP_MSG_PLAYER_RECORDS, NewMessageBlock(records, 1), int(sizeof records[0]), 1);
    }
    AppViewCombatLayer* Combat() { return dynamic_cast<AppViewCombatLayer*>(Root().FindLayer(APPVIEW_COMBAT)); }

    ScopedTempDirectory dir;
    NotingOverlay overlay;
    std::unique_ptr<AppManager> manager;
};

using GameLayersTest = LayerStack<WithSettings>;

// The end-game layer's button sizes its text: a font of pitch 16 on the
// recording device.
class EndGameLayerTest : public LayerStack<RecordingDeviceFixture> {
protected:
    void SetUp() override {
        LayerStack<RecordingDeviceFixture>::SetUp();
        desc = std::make_unique<FontDescriptor>(16, 10, ' ', 'z', 256);
        for (char c = ' '; c <= 'z'; ++c) desc->SetCharRect(c, 0, 0, 8, 16, 0);
        font = FontInfo{16, desc.get(), &texture};
        services.fonts = [this](int, int) { return &font; };
    }
    std::unique_ptr<FontDescriptor> desc;
    SurfaceTexture texture;
    FontInfo font;
};

TEST_F(GameLayersTest, TheCombatLayerStartsTheGameOnlyWhereTheModeHasOne) {
    const struct {
        ApplicationMode mode;
        std::vector<int> posted;
    } cases[] = {
        {APPLICATIONMODE_COMBAT, {SIM_MSG_NEW_GAME, SIM_MSG_START_GAME}},
        {APPLICATIONMODE_FULL, {SIM_MSG_NEW_GAME, SIM_MSG_START_GAME}},
        {APPLICATIONMODE_AUTOSTART, {SIM_MSG_START_GAME}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ApplicationSettings::ModeName(c.mode));
        settings->SetApplicationMode(c.mode);
        simMessages.clear();
        manager = std::make_unique<AppManager>(&overlay);
        delete Root().CreateLayer(APPVIEW_COMBAT);
        EXPECT_EQ(c.posted, simMessages);
        manager.reset();
    }
}

TEST_F(GameLayersTest, TheCombatLayerClaimsItsKeysAndSendsTheFlightControlsToTheSimulation) {
    Start();
    ASSERT_EQ((std::vector<int>{APPVIEWLAYER_SYSTEM, APPVIEW_COMBAT}), Stack());
    const InputBindingTable& t = Root().GetLastBindings();
    for (int gie : {GIE_ESCAPE, GIE_PAUSE, GIE_CAMERACHASE, GIE_GAMERESET, GIE_TOGGLERECORD, GIE_COCKPITDISPLAY}) {
        SCOPED_TRACE(GieToString(gie));
        EXPECT_TRUE(t.generic[gie].toApp && !t.generic[gie].toSim);
        EXPECT_EQ(1, t.generic[gie].layer);
    }
    for (int gie : {GIE_PRIMARYGUN, GIE_THROTTLE_UP, GIE_YAW_LEFT, GIE_PITCH}) {
        SCOPED_TRACE(GieToString(gie));
        EXPECT_TRUE(t.generic[gie].toSim && !t.generic[gie].toApp);
    }
    EXPECT_TRUE(t.generic[GIE_TESTKEY].toSim && t.generic[GIE_TESTKEY].toApp) << "for both";
    // Pause on P and on the Pause key, from "combat.cfg".
    EXPECT_EQ(GIE_PAUSE, t.key[DIK_P].gie);
    EXPECT_EQ(GIE_PAUSE, t.key[DIK_PAUSE].gie);
}

TEST_F(GameLayersTest, GameKeysPostToTheSimulationAndCameraKeysToggle) {
    Start();
    simMessages.clear();
    Key(GIE_GAMERESET);
    Key(GIE_GAMERESET, false);
    Key(GIE_TOGGLERECORD);
    EXPECT_EQ((std::vector<int>{SIM_MSG_RESET, SIM_MSG_TOGGLE_DEBUG}), simMessages);

    AppSpaceRegionView* view = Combat()->GetSpaceRegionView();
    const struct {
        int gie;
        int mode;
    } presses[] = {{GIE_CAMERACHASE, 5}, {GIE_CAMERACHASE, 0}, {GIE_CAMERAREAR, 2}, {GIE_CAMERAFLYBY, 6},
                   {GIE_CAMERAFRONT, 1}, {GIE_CAMERAFRONT, 0}};
    for (const auto& p : presses) {
        Key(p.gie);
        Key(p.gie, false);
        EXPECT_EQ(p.mode, view->GetCameraMode()) << GieToString(p.gie);
    }
    // The simulation's camera message sets the mode as well.
    const int32_t chase = 5;
    manager->PostMessage(APP_MSG_CAMERA_MODE, NewMessageBlock(&chase), sizeof chase, 1);
    manager->ProcessEvents();
    EXPECT_EQ(5, Combat()->GetCameraMode());
    EXPECT_EQ(5, view->GetCameraMode());
    // And the camera query is answered by the view's camera.
    EXPECT_EQ(view->GetCamera(), manager->GetCombatCamera());
}

TEST_F(GameLayersTest, EscapeLeavesByTheMode) {
    const struct {
        ApplicationMode mode;
        bool shift;
        bool done;
        std::vector<int> stack;
        std::vector<int> posted;
    } cases[] = {
        {APPLICATIONMODE_COMBAT, false, true, {1, 4}, {}},
        // The lobby is the mode's start layer; the combat layer pushed here
        // over it (as a launch would put it in the lobby's place) stays.
        {APPLICATIONMODE_AUTOSTART, false, false, {1, 9, 4}, {}},
        {APPLICATIONMODE_AUTOSTART, true, true, {1, 9, 4}, {}},
        // Back to the main menu: the one the game started on is still under
        // it here, and no second one is stacked over it.
        {APPLICATIONMODE_FULL, false, false, {1, 2}, {SIM_MSG_PAUSE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ApplicationSettings::ModeName(c.mode)) + (c.shift ? " with Shift" : ""));
        settings->SetApplicationMode(c.mode);
        Start();
        if (!Root().IsLayerPresent(APPVIEW_COMBAT)) {
            Root().RequestPush(APPVIEW_COMBAT);
            Frame();
        }
        simMessages.clear();
        Key(GIE_ESCAPE, true, c.shift);
        Frame();
        EXPECT_EQ(c.done, manager->IsDone());
        EXPECT_EQ(c.stack, Stack());
        EXPECT_EQ(c.posted, simMessages);
        manager.reset();
    }
}

TEST_F(GameLayersTest, ThePauseLayerHoldsTheSimulationWhileItIsStacked) {
    Start();
    simMessages.clear();
    Key(GIE_PAUSE);
    Frame();
    ASSERT_EQ((std::vector<int>{1, 4, 16}), Stack());
    EXPECT_EQ((std::vector<int>{SIM_MSG_PAUSE}), simMessages);
    EXPECT_FALSE(overlay.interpolation);
    EXPECT_EQ(APPVIEW_PAUSE, Root().GetLastBindings().generic[GIE_PAUSE].layer == 2 ? APPVIEW_PAUSE : APPVIEW_INVALID);
    // The pause key on the combat layer's side while paused adds nothing.
    Combat()->Respond(std::make_unique<AppEvent>(GIE_PAUSE, APPEVENT_TO_OWNER, uint8_t(1)).get());
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4, 16}), Stack());
    // Escape goes to the pause layer: the game goes on, the program too.
    Key(GIE_ESCAPE);
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4}), Stack());
    EXPECT_FALSE(manager->IsDone());
    EXPECT_EQ((std::vector<int>{SIM_MSG_PAUSE, SIM_MSG_RESUME}), simMessages);
    EXPECT_TRUE(overlay.interpolation);
    // P again: paused and resumed.
    Key(GIE_PAUSE);
    Frame();
    Key(GIE_PAUSE);
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4}), Stack());
    EXPECT_EQ((std::vector<int>{SIM_MSG_PAUSE, SIM_MSG_RESUME, SIM_MSG_PAUSE, SIM_MSG_RESUME}), simMessages);
}

TEST_F(GameLayersTest, TheDeathTintDeepensOneStepAFrameAfter15MsUpTo128) {
    plat::ScopedManualClock clock(5000);
    const struct {
        int frames;
        uint32_t ms;
        int fade;
    } cases[] = {{100, 20, 100}, {200, 20, 128}, {50, 15, 25}, {50, 16, 50}, {10, 40, 10}};
    for (const auto& c : cases) {
        AppViewDeathLayer layer;
        for (int f = 0; f < c.frames; ++f) {
            clock->Advance(c.ms);
            layer.Draw();
        }
        EXPECT_EQ(c.fade, layer.GetFade()) << c.frames << " frames of " << c.ms << " ms";
    }
}

TEST_F(EndGameLayerTest, ThePlayersDeathPushesTheDeathLayerAndGameOverShowsTheScores) {
    settings->SetInt(SETTING_NumPlayers, 16);
    settings->SetString(SETTING_GameName, "Meridane Cup");
    Start();
    manager->PostMessage(APP_MSG_PLAYER_DEAD, 0, 0, 1);
    Frame();
    ASSERT_EQ((std::vector<int>{1, 4, 11}), Stack());
    // Enter and Escape stop at the death layer.
    Key(GIE_ESCAPE);
    EXPECT_FALSE(manager->IsDone());

    for (int i = 0; i < 16; ++i)
        manager->SetPlayerName(i, ("Pilot number " + std::to_string(i) + " of the fleet").c_str());
    struct Record {
        int32_t deaths, kills, more;
    } records[16];
    for (int i = 0; i < 16; ++i) records[i] = {i, 100 + i, -1};
    manager->PostMessage(APP_MSG_PLAYER_RECORDS, NewMessageBlock(records, 16), int(sizeof records[0]), 16);
    manager->ProcessEvents(); // the message: the requests of the layers
    Frame();                  // applied together
    ASSERT_EQ((std::vector<int>{1, 10}), Stack());
    auto* end = dynamic_cast<AppViewEndGameLayer*>(Root().FindLayer(APPVIEW_END_GAME));
    ASSERT_NE(nullptr, end);
    EXPECT_STREQ("Meridane Cup", end->GetGameName());
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "Pilot number " + std::to_string(i) + " of the fleet";
        EXPECT_EQ(name.substr(0, 15), end->GetNameLine(i)) << "cut to the column";
        EXPECT_EQ(std::to_string(100 + i), end->GetScoreLine(i));
    }
    EXPECT_TRUE(end->GetOkButton()->IsHighlighted());
    // Enter on OK: without an auto-start layer the game is over for good.
    const AppRootView::LayerMaker autoStart = AppRootView::SetLayerMaker(APPVIEW_AUTOSTART, nullptr);
    Key(GIE_ENTER);
    Key(GIE_ENTER, false);
    Frame();
    EXPECT_TRUE(manager->IsDone());
    EXPECT_EQ((std::vector<int>{1}), Stack());
    AppRootView::SetLayerMaker(APPVIEW_AUTOSTART, autoStart);
}

TEST_F(EndGameLayerTest, TheEndGameLayerHandsOverToTheAutoStartLayerAndEscapeQuits) {
    static bool built;
    built = false;
    const AppRootView::LayerMaker previous = AppRootView::SetLayerMaker(APPVIEW_AUTOSTART, []() -> AppViewLayer* {
        built = true;
        return new StandInAutoStart;
    });
    settings->SetApplicationMode(APPLICATIONMODE_AUTOSTART);
    Start();
    Root().RequestPop(APPVIEW_AUTOSTART);
    Root().RequestPush(APPVIEW_END_GAME);
    Frame();
    ASSERT_EQ((std::vector<int>{1, 10}), Stack());
    auto* end = dynamic_cast<AppViewEndGameLayer*>(Root().FindLayer(APPVIEW_END_GAME));
    EXPECT_STREQ("PlayerName", end->GetNameLine(0)) << "one player by default: the local one";
    EXPECT_STREQ("0", end->GetScoreLine(0));
    EXPECT_STREQ("", end->GetNameLine(1));
    built = false;
    Key(GIE_ENTER);
    Key(GIE_ENTER, false);
    Frame();
    EXPECT_TRUE(built);
    EXPECT_EQ((std::vector<int>{1, 9}), Stack());
    EXPECT_FALSE(manager->IsDone());

    Root().RequestPop(APPVIEW_AUTOSTART);
    Root().RequestPush(APPVIEW_END_GAME);
    Frame();
    Key(GIE_ESCAPE, false); // the release too
    EXPECT_TRUE(manager->IsDone());
    manager.reset();
    AppRootView::SetLayerMaker(APPVIEW_AUTOSTART, previous);
}

// Notices of the simulation and keys that cross a change of the stack: the
// game goes on or leaves in order, and no screen is left without a way out.
TEST_F(GameLayersTest, APauseJustBeforeTheRespawnKeepsThePauseAndTakesTheTintFromUnderIt) {
    Start();
    Notice(APP_MSG_PLAYER_DEAD);
    Drain();
    ASSERT_EQ((std::vector<int>{1, 4, 11}), Stack());
    simMessages.clear();
    Key(GIE_PAUSE);             // the death layer leaves the pause key to the game
    Notice(APP_MSG_PLAYER_ALIVE); // in the frame the pause box comes
    manager->ProcessEvents();
    ASSERT_EQ((std::vector<int>{1, 4, 11, 16}), Stack());
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4, 16}), Stack()) << "alive, and still paused";
    Key(GIE_PAUSE);
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4}), Stack());
    EXPECT_EQ((std::vector<int>{SIM_MSG_PAUSE, SIM_MSG_RESUME}), simMessages);
    EXPECT_FALSE(manager->IsDone());
}

TEST_F(GameLayersTest, EscapeAsTheShipDiesLeavesForTheMenuWithoutTheTint) {
    for (const char* file : {"layout.cfg", "MainMenu.dlg"})
        std::filesystem::copy_file(std::string(MERIDANE_SOURCE_DIR "/gamedata/") + file, dir / file);
    settings->SetApplicationMode(APPLICATIONMODE_FULL);
    Start();
    ASSERT_EQ((std::vector<int>{1, 2}), Stack());
    auto play = [this] {
        auto* menu = dynamic_cast<AppViewDialog*>(Root().GetTopLayer());
        ASSERT_NE(nullptr, menu);
        menu->OnControlEvent(AppDlgMainMenu::BUTTON_PLAY, CTRL_NOTIFY_CLICKED, 0, 0);
        Frame();
    };
    play();
    ASSERT_EQ((std::vector<int>{1, 4}), Stack());
    QueueKey(GIE_ESCAPE);
    Notice(APP_MSG_PLAYER_DEAD); // in the same drain
    manager->ProcessEvents();
    Frame();
    EXPECT_EQ((std::vector<int>{1, 2}), Stack()) << "the menu, with no red over it";
    play();
    EXPECT_EQ((std::vector<int>{1, 4}), Stack()) << "and Play starts a game";
    // The next game's death tints it and nothing else.
    Notice(APP_MSG_PLAYER_DEAD);
    Drain();
    EXPECT_EQ((std::vector<int>{1, 4, 11}), Stack());
}

TEST_F(EndGameLayerTest, ADeathWithTheGameOverInOneDrainShowsTheScoresWithNoTintOverThem) {
    const struct {
        const char* what;
        std::vector<int> notices;
        bool paused;
    } cases[] = {
        {"death then game over", {APP_MSG_PLAYER_DEAD, APP_MSG_PLAYER_RECORDS}, false},
        {"game over then death", {APP_MSG_PLAYER_RECORDS, APP_MSG_PLAYER_DEAD}, false},
        {"both while paused", {APP_MSG_PLAYER_DEAD, APP_MSG_PLAYER_RECORDS}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        if (c.paused) {
            Key(GIE_PAUSE);
            Frame();
            ASSERT_EQ((std::vector<int>{1, 4, 16}), Stack());
        }
        simMessages.clear();
        for (int notice : c.notices)
            if (notice == APP_MSG_PLAYER_RECORDS)
                GameOverNotice();
            else
                Notice(notice);
        manager->ProcessEvents();
        Frame();
        EXPECT_EQ((std::vector<int>{1, 10}), Stack());
        if (c.paused) {
            EXPECT_EQ((std::vector<int>{SIM_MSG_RESUME}), simMessages) << "the box went with the game";
        }
        // The scores keep their way out: Escape ends the program.
        Key(GIE_ESCAPE);
        EXPECT_TRUE(manager->IsDone());
        manager.reset();
    }
}

TEST_F(GameLayersTest, AResetTakesThePauseBoxAndTheDeathTintOffTheNextGame) {
    Start();
    // Home while paused: the new game does not run under the box.
    Key(GIE_PAUSE);
    Frame();
    ASSERT_EQ((std::vector<int>{1, 4, 16}), Stack());
    simMessages.clear();
    Key(GIE_GAMERESET);
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4}), Stack());
    EXPECT_EQ((std::vector<int>{SIM_MSG_RESET, SIM_MSG_RESUME}), simMessages);

    // Home while dead: the simulation's reset says the new game's player lives.
    Notice(APP_MSG_PLAYER_DEAD);
    Drain();
    ASSERT_EQ((std::vector<int>{1, 4, 11}), Stack());
    simMessages.clear();
    Key(GIE_GAMERESET);
    EXPECT_EQ((std::vector<int>{SIM_MSG_RESET}), simMessages) << "Home reaches the game under the tint";
    Notice(APP_MSG_PLAYER_ALIVE);
    Drain();
    EXPECT_EQ((std::vector<int>{1, 4}), Stack());
    Key(GIE_ESCAPE); // reaches the game again: in the Combat mode it quits
    EXPECT_TRUE(manager->IsDone());
}

TEST_F(GameLayersTest, TwoPressesOfOneKeyInASlowFrameActOnce) {
    // Two pause keys: one box, and one key takes it away.
    Start();
    simMessages.clear();
    QueueKey(GIE_PAUSE);
    QueueKey(GIE_PAUSE, false);
    QueueKey(GIE_PAUSE);
    manager->ProcessEvents();
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4, 16}), Stack());
    Key(GIE_PAUSE);
    Frame();
    EXPECT_EQ((std::vector<int>{1, 4}), Stack());
    EXPECT_EQ((std::vector<int>{SIM_MSG_PAUSE, SIM_MSG_RESUME}), simMessages);
    manager.reset();

    // Two Escapes in a full game: back to the menu once.
    settings->SetApplicationMode(APPLICATIONMODE_FULL);
    Start();
    Root().RequestPop(APPVIEW_MAIN_MENU);
    Root().RequestPush(APPVIEW_COMBAT);
    Frame();
    ASSERT_EQ((std::vector<int>{1, 4}), Stack());
    simMessages.clear();
    QueueKey(GIE_ESCAPE);
    QueueKey(GIE_ESCAPE);
    manager->ProcessEvents();
    Frame();
    EXPECT_EQ((std::vector<int>{1, 2}), Stack());
    EXPECT_EQ((std::vector<int>{SIM_MSG_PAUSE}), simMessages);
}

TEST_F(GameLayersTest, TheFireReloadKeyTellsTheFireEffectsToReadTheirDescriptionsAgain) {
    Start();
    const uint32_t before = M3DParticleBehaviour::GetRestartRequests();
    Key(GIE_UPDATEFIRE);
    EXPECT_EQ(before + 1, M3DParticleBehaviour::GetRestartRequests());
    Key(GIE_UPDATEFIRE, false);
    EXPECT_EQ(before + 1, M3DParticleBehaviour::GetRestartRequests()) << "a release reloads nothing";
}

TEST_F(GameLayersTest, TheSystemLayersKeys) {
    settings->SetApplicationMode(APPLICATIONMODE_VIEWER); // no game below
    Start();
    EXPECT_EQ(1, overlay.traceMode);
    EXPECT_EQ(1, overlay.tabsMode);
    for (int expected : {2, 0, 1}) {
        Key(GIE_TRACETOGGLE);
        Key(GIE_TRACETOGGLE, false);
        EXPECT_EQ(expected, overlay.traceMode);
    }
    // The video modes only in full screen.
    Key(GIE_VIDEOMODES);
    Frame();
    EXPECT_FALSE(Root().IsLayerPresent(APPVIEW_VIDEO_MODES));
    settings->SetFullScreen(true);
    ModeProjector projector;
    Key(GIE_VIDEOMODES);
    Frame();
    EXPECT_TRUE(Root().IsLayerPresent(APPVIEW_VIDEO_MODES));
    manager.reset();
}

TEST_F(GameLayersTest, TheVideoModeListMovesItsHighlightAndSwitchesOnEnter) {
    ModeProjector projector;
    projector.displayModes = {"640x480x16", "800x600x16", "1024x768x32"};
    projector.SelectDisplayMode(1);
    Start();
    Root().RequestPush(APPVIEW_VIDEO_MODES);
    Frame();
    auto* list = dynamic_cast<AppViewVideoModeLayer*>(Root().FindLayer(APPVIEW_VIDEO_MODES));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3, list->GetCount());
    EXPECT_STREQ("800 600 16", list->GetRowText(1));
    EXPECT_EQ(1, list->GetSelected());
    // Enter on the active mode: nothing.
    Key(GIE_ENTER);
    Frame();
    EXPECT_TRUE(overlay.resets.empty());
    ASSERT_TRUE(Root().IsLayerPresent(APPVIEW_VIDEO_MODES));
    Key(GIE_DOWN);
    EXPECT_EQ(2, list->GetSelected());
    EXPECT_EQ(AppViewVideoModeLayer::ACTIVE, list->GetRowView(1)->GetColor());
    EXPECT_EQ(AppViewVideoModeLayer::HIGHLIGHTED, list->GetRowView(2)->GetColor());
    Key(GIE_DOWN); // the last row: no further
    EXPECT_EQ(2, list->GetSelected());
    Key(GIE_UP);
    EXPECT_EQ(AppViewVideoModeLayer::HIGHLIGHTED, list->GetRowView(1)->GetColor());
    Key(GIE_UP);
    Key(GIE_UP); // the first row: no further
    EXPECT_EQ(0, list->GetSelected());
    EXPECT_EQ(AppViewVideoModeLayer::ACTIVE, list->GetRowView(1)->GetColor());
    EXPECT_EQ(AppViewVideoModeLayer::NORMAL, list->GetRowView(2)->GetColor());
    Key(GIE_ENTER);
    Frame();
    EXPECT_EQ(std::vector<int>{0}, overlay.resets);
    EXPECT_FALSE(Root().IsLayerPresent(APPVIEW_VIDEO_MODES));
    manager.reset();
}

TEST_F(GameLayersTest, AnActiveModeBeyondTheListedRowsLeavesTheHighlightOnAListedRow) {
    ModeProjector projector;
    projector.displayModes.clear();
    for (int i = 0; i < 40; ++i) projector.displayModes.push_back(std::to_string(640 + i) + "x480x16");
    projector.SelectDisplayMode(35);
    Start();
    Root().RequestPush(APPVIEW_VIDEO_MODES);
    Frame();
    auto* list = dynamic_cast<AppViewVideoModeLayer*>(Root().FindLayer(APPVIEW_VIDEO_MODES));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(29, list->GetCount());
    EXPECT_EQ(35, list->GetCurrent());
    EXPECT_EQ(28, list->GetSelected());
    EXPECT_EQ(AppViewVideoModeLayer::HIGHLIGHTED, list->GetRowView(28)->GetColor());
    Key(GIE_DOWN);
    EXPECT_EQ(28, list->GetSelected());
    Key(GIE_UP);
    EXPECT_EQ(AppViewVideoModeLayer::NORMAL, list->GetRowView(28)->GetColor());
    Key(GIE_DOWN);
    Key(GIE_ENTER);
    Frame();
    EXPECT_EQ(std::vector<int>{28}, overlay.resets) << "a listed mode";
    manager.reset();
}

TEST_F(GameLayersTest, AMissingUserFileIsMadeFromTheDefaultsAndMissingDefaultsFromTheLayersOwn) {
    // With the shipped defaults: the player's copy is made from them.
    AppViewCombatLayer::MakeUserConfig();
    AppUserInputBindings user, shipped;
    ASSERT_TRUE(user.LoadAdjustable("User.config"));
    ASSERT_TRUE(shipped.LoadAdjustable("Default.config"));
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie)
        for (int slot = 0; slot < 2; ++slot)
            ASSERT_EQ(shipped.GetBindingDevice(gie, slot), user.GetBindingDevice(gie, slot)) << GieToString(gie);
    // An existing file is left as the player made it.
    dir.Write("User.config", "Bind GIE_PRIMARYGUN DIK_B\n");
    AppViewCombatLayer::MakeUserConfig();
    EXPECT_EQ("Bind GIE_PRIMARYGUN DIK_B\n", dir.Read("User.config"));

    // Neither file: the layer's own controls, the same as the shipped ones,
    // written to both, and the game flies.
    std::filesystem::remove("User.config");
    std::filesystem::remove("Default.config");
    AppViewCombatLayer::MakeUserConfig();
    AppUserInputBindings rebuilt, rewritten;
    ASSERT_TRUE(rebuilt.LoadAdjustable("User.config"));
    ASSERT_TRUE(rewritten.LoadAdjustable("Default.config"));
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie)
        for (int slot = 0; slot < 2; ++slot) {
            SCOPED_TRACE(GieToString(gie));
            const int device = shipped.GetBindingDevice(gie, slot);
            ASSERT_EQ(device, rebuilt.GetBindingDevice(gie, slot));
            ASSERT_EQ(device, rewritten.GetBindingDevice(gie, slot));
            if (device == DEVICE_KEYBOARD) {
                ASSERT_EQ(shipped.GetKeyCode(gie, slot), rebuilt.GetKeyCode(gie, slot));
            }
            if (device == DEVICE_JOYSTICK) {
                ASSERT_EQ(shipped.GetJoystickCode(gie, slot), rebuilt.GetJoystickCode(gie, slot));
                if (GieIsAxis(gie)) {
                    ASSERT_EQ(shipped.IsReversed(gie, slot), rebuilt.IsReversed(gie, slot));
                }
            }
        }
    EXPECT_TRUE(shipped.GetProblems().empty());
}

} // namespace
