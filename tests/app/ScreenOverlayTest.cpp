// The application manager as the shell runs it, behind the screen manager's
// overlay: the system layer's keys, the tables handed on for the input
// thread, and frames that are presented whole from the first on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/ScreenManager.h"
#include "foundation/ThreadMessageTypes.h"
#include "app/input/GenericInputEvent.h"
#include "app/input/InputBindingTable.h"
#include "app/input/InputCodes.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadQueue.h"
#include "platform/video/Presenter.h"
#include "render/projectors/Projector2DDX.h"
#include "tests/render/ProjectorFixture.h"
#include "app/ScreenOverlay.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "tools/sampledata/SampleData.h"

namespace {

constexpr int DIK_ESCAPE = 0x01;
constexpr int DIK_SCROLL = 0x46;
constexpr int DIK_PAUSE = 0xC5;
constexpr int DIK_SYSRQ = 0xB7;
constexpr int DIK_F11 = 0x57;

// Posts what the input thread posts: the acknowledged epoch, then events.
void PostEpoch(AppManager& manager, int32_t epoch) {
    // The epoch has to go in ahead of the events it covers. Input that follows an epoch of 1 is
    // ignored by a fresh manager, while input that follows 2, the number of its first table, is
    // acted on.
    manager.PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
}

void PostInput(AppManager& manager, int gie, bool pressed) {
    GenericInputEvent event;
    event.gie = gie;
    event.value.pressed = pressed ? 1 : 0;
    manager.PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&event), sizeof event, 1);
}

// The start layer of the program's mode is not started: no simulation runs
// here, and the mode's layer (the model viewer) is taken out for the test.
class ScreenOverlayStage : public ProjectorFixture {
protected:
    // Mode and layer maker are set before a test makes its manager. A test that wants another mode
    // changes the setting after this and before it makes its own.
    void SetUp() override {
        ProjectorFixture::SetUp();
        settings->SetApplicationMode(APPLICATIONMODE_VIEWER);
        // SetLayerMaker hands back the maker it replaces. The change outlasts the test's objects,
        // so TearDown has to undo it.
        viewerMaker = AppRootView::SetLayerMaker(APPVIEW_VIEWER, nullptr);
        // An ID of 0 means that no application thread is registered; the check keeps later tests
        // from registering it again.
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
    }
    void TearDown() override {
        AppRootView::SetLayerMaker(APPVIEW_VIEWER, viewerMaker);
        ProjectorFixture::TearDown();
    }
    AppRootView::LayerMaker viewerMaker = nullptr;
};

// The tables the overlay would hand to the input thread, kept.
struct RecordingOverlay : AppOverlay {
    void PostBindings(const InputBindingTable& table) override { posted.push_back(table); }
    std::vector<InputBindingTable> posted;
};
// The order of the bases matters. RecordingOverlay is built before AppManager and destroyed after
// it, so the pointer passed to the manager's constructor refers to a finished overlay. With the
// bases swapped, a call made from that constructor would reach an object not yet built.
struct RecordingShell : RecordingOverlay, AppManager {
    RecordingShell() : AppManager(this) {}
};

class ScreenOverlayBindings : public ScreenOverlayStage {};

TEST_F(ScreenOverlayBindings, TheSystemLayersKeysGoToTheInterface) {
    // copy_file throws if the target is already there, so the test needs a working directory
    // without a system.cfg.
    std::filesystem::copy_file(MERIDANE_SOURCE_DIR "/gamedata/system.cfg", "system.cfg");
    RecordingShell manager;
    manager.ProcessEvents();
    ASSERT_EQ(1u, manager.posted.size());
    const InputBindingTable& table = manager.posted[0];
    // The first table already bears epoch 2, which is why the input tests below acknowledge 2.
    EXPECT_EQ(2, table.epoch);
    const struct {
        int key;
        int gie;
    } cases[] = {{DIK_ESCAPE, GIE_ESCAPE},
                 {DIK_SCROLL, GIE_EMERGENCYEXIT},
                 {DIK_SYSRQ, GIE_SCREENSHOT},
                 {DIK_F11, GIE_TABSTOGGLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(GieToString(c.gie));
        EXPECT_TRUE(table.key[c.key].bound);
        // The table is checked in both directions: from the key to its event here, and from the
        // event back to device and key through slot 0 below.
        EXPECT_EQ(c.gie, table.key[c.key].gie);
        const InputBindingTable::Generic& g = table.generic[c.gie];
        EXPECT_TRUE(g.inUse && g.toApp && !g.toSim);
        EXPECT_EQ(0, g.layer);
        EXPECT_TRUE(g.bound[0]);
        EXPECT_EQ(DEVICE_KEYBOARD, g.desc[0].device);
        EXPECT_EQ(c.key, g.desc[0].data);
    }
    // Bound in the file, but nobody answers it yet.
    EXPECT_FALSE(table.key[DIK_PAUSE].bound);
    EXPECT_FALSE(table.generic[GIE_PAUSE].inUse);
}

// A missing file is no error: one table is still posted, but Escape has no key in it, so that
// binding comes from the file and is not built in.
TEST_F(ScreenOverlayBindings, WithoutTheFileNothingIsBound) {
    RecordingShell manager;
    manager.ProcessEvents();
    ASSERT_EQ(1u, manager.posted.size());
    const InputBindingTable& table = manager.posted[0];
    EXPECT_FALSE(table.key[DIK_ESCAPE].bound);
    EXPECT_FALSE(table.generic[GIE_ESCAPE].bound[0]);
}

TEST_F(ScreenOverlayBindings, InCombatTheShippedFlightControlsGoToTheSimulationAndLeaveTheSystemKeysAlone) {
    for (const char* file : {"system.cfg", "combat.cfg", "Default.config"})
        std::filesystem::copy_file(std::string(MERIDANE_SOURCE_DIR "/gamedata/") + file, file);
    settings->SetApplicationMode(APPLICATIONMODE_COMBAT);
    RecordingShell manager;
    manager.ProcessEvents();
    manager.ProcessEvents();
    ASSERT_FALSE(manager.posted.empty());
    // Two passes may post more than one table, and the last replaces those before it, so the test
    // looks at that one.
    const InputBindingTable& table = manager.posted.back();
    const struct {
        int device;
        int code;
        int gie;
        bool axis;
    } cases[] = {{DEVICE_KEYBOARD, DIK_SPACE, GIE_PRIMARYGUN, false},
                 {DEVICE_KEYBOARD, DIK_A, GIE_THROTTLE_UP, false},
                 {DEVICE_KEYBOARD, DIK_LEFT, GIE_YAW_LEFT, false},
                 {DEVICE_JOYSTICK, JIE_YAXIS, GIE_PITCH, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(GieToString(c.gie));
        const InputBindingTable::Input& input =
            c.device == DEVICE_KEYBOARD ? table.key[c.code] : table.joystick[c.code];
        EXPECT_TRUE(input.bound);
        EXPECT_EQ(c.gie, input.gie);
        const InputBindingTable::Generic& g = table.generic[c.gie];
        EXPECT_TRUE(g.inUse && g.toSim && !g.toApp);
        EXPECT_EQ(c.axis, g.isAxis);
    }
    // The system layer's keys keep their events; Escape still ends the game.
    EXPECT_FALSE(table.generic[GIE_MAINMENU].toSim);
    EXPECT_TRUE(table.generic[GIE_ESCAPE].toApp && !table.generic[GIE_ESCAPE].toSim);
    EXPECT_EQ(GIE_TABSTOGGLE, table.key[DIK_F11].gie);
    EXPECT_TRUE(table.generic[GIE_TABSTOGGLE].toApp && !table.generic[GIE_TABSTOGGLE].toSim);
}

class ScreenOverlayInput : public ScreenOverlayStage {};

TEST_F(ScreenOverlayInput, EscapeAndTheEmergencyExitEndTheProgram) {
    const struct {
        int gie;
        bool pressed;
        bool acknowledged;
        bool done;
    } cases[] = {
        {GIE_ESCAPE, true, true, true},
        {GIE_EMERGENCYEXIT, true, true, true},
        {GIE_ESCAPE, false, true, true},          // the release too
        {GIE_EMERGENCYEXIT, false, true, true},
        {GIE_ESCAPE, true, false, false},         // read with a table no longer in force
        {GIE_SCREENSHOT, true, true, false},
        {GIE_PRIMARYGUN, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(GieToString(c.gie)) + (c.pressed ? " pressed" : " released") +
                     (c.acknowledged ? "" : " before the table's epoch"));
        // Each row gets a manager of its own, because one that a row has ended would still report
        // done in the next.
        AppManager manager(nullptr);
        PostEpoch(manager, c.acknowledged ? 2 : 1);
        PostInput(manager, c.gie, c.pressed);
        manager.ProcessEvents();
        EXPECT_EQ(c.done, manager.IsDone());
    }
}

// The real projector, headless, under the overlay of a screen manager.
class ScreenOverlayFrames : public ScreenOverlayStage {
protected:
    // Each object is given a plain pointer to the one made before it, so the order is fixed:
    // projector, screen manager, overlay, application manager.
    void SetUp() override {
        ScreenOverlayStage::SetUp();
        std::ofstream("strings.txt") << "a line\n";
        projector = std::make_unique<Projector2DDX>(window.get(), false);
        screen = std::make_unique<ScreenManager>(projector.get(), nullptr);
        overlay = std::make_unique<ScreenOverlay>(screen.get());
        manager = std::make_unique<AppManager>(overlay.get());
    }
    // Taken down in reverse, so that no object outlives one it points to. The base comes last
    // because the projector was given its window.
    void TearDown() override {
        manager.reset();
        overlay.reset();
        screen.reset();
        projector.reset();
        ScreenOverlayStage::TearDown();
    }

    std::unique_ptr<Projector2DDX> projector;
    std::unique_ptr<ScreenManager> screen;
    std::unique_ptr<ScreenOverlay> overlay;
    std::unique_ptr<AppManager> manager;
};

TEST_F(ScreenOverlayFrames, TheFirstFrameIsPresentedBlackOverWhatTheWindowShowedBefore) {
    // What the window last showed: a picture like the splash's, all orange.
    projector->ClearSurf(projector->GetBackSurf(), 255, 128, 0);
    // Flip presents the orange surface and counts as a frame, so the count is read after it.
    projector->Flip();
    const uint64_t before = plat::LastPresentedFrame().count;
    // The middle pixel of a 640 x 480 frame: row 240, column 320, index 153920. The cleared colour
    // 255, 128, 0 packs to FF, 80, 00.
    ASSERT_EQ(0xFF8000u, plat::LastPresentedFrame().pixels[240 * 640 + 320]);

    manager->ProcessEvents();
    manager->Render(0);
    const plat::PresentedFrame& shown = plat::LastPresentedFrame();
    EXPECT_EQ(before + 1, shown.count) << "one frame drawn, one presented";
    int orange = 0, black = 0;
    for (uint32_t p : shown.pixels) {
        orange += p == 0xFF8000u;
        black += p == 0;
    }
    EXPECT_EQ(0, orange);
    // More than 153600 pixels, half the frame, have to be black; the rest is left for whatever the
    // overlay draws.
    EXPECT_GT(black, 640 * 480 / 2) << "black under the overlay";
    EXPECT_EQ(TRACEMODE_TRANSPARENT, screen->GetTraceMode());
    EXPECT_EQ(TABS_TRANSPARENT, screen->GetTabsMode());
}

TEST_F(ScreenOverlayFrames, TheScreenshotKeySavesTheNextFrameWithoutTheOverlayIntoTheFolder) {
    projector->SetScreenShotDirectory("screens");
    manager->ProcessEvents();
    PostEpoch(*manager, 2); // the first table's
    PostInput(*manager, GIE_SCREENSHOT, true);
    PostInput(*manager, GIE_SCREENSHOT, false);
    manager->ProcessEvents();
    manager->Render(0);
    // The second frame checks that the request is used up: if it still stood, this one would be
    // saved as screen002.bmp.
    manager->Render(0);
    ASSERT_TRUE(std::filesystem::exists("screens/screen001.bmp"));
    EXPECT_FALSE(std::filesystem::exists("screens/screen002.bmp")) << "one press, one picture";
    std::ifstream in("screens/screen001.bmp", std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes of BMP headers (14 and 40), then 640 x 480 pixels of 3 bytes, 921654 in all. A row
    // is 1920 bytes, a multiple of 4, so it needs no padding.
    ASSERT_EQ(54u + 640u * 480u * 3u, file.size());
    // Zero in every byte means an all black picture: nothing of the overlay, which starts
    // see-through, got into it.
    for (size_t i = 54; i < file.size(); ++i)
        ASSERT_EQ(0, file[i]) << "byte " << i;
}

TEST_F(ScreenOverlayFrames, TheOverlayKeysCycleOffKeyedOpaque) {
    manager->ProcessEvents();
    PostEpoch(*manager, 2); // the first table's
    // The start is transparent, so three presses lead to opaque, off and transparent again. The
    // same numbers are compared with the trace mode, which works only while the TABS and TRACEMODE
    // values agree.
    const int expected[] = {TABS_OPAQUE, TABS_OFF, TABS_TRANSPARENT};
    for (int mode : expected) {
        PostInput(*manager, GIE_TABSTOGGLE, true);
        PostInput(*manager, GIE_TRACETOGGLE, true);
        manager->ProcessEvents();
        EXPECT_EQ(mode, screen->GetTabsMode());
        EXPECT_EQ(mode, screen->GetTraceMode());
    }
}

// A player's game starts clean: the sample game's settings start the
// overlay off (the program's own default keeps it see-through, as above),
// and the keys still bring the trace and the tabs.
TEST_F(ScreenOverlayFrames, WithTheSampleSettingsTheOverlayStartsOffAndItsKeysBringIt) {
    manager.reset(); // made under the program's defaults
    sampledata::WriteSampleSettings(std::filesystem::current_path());
    ApplicationSettings sample(ApplicationSettings::INI_FILE);
    ASSERT_FALSE(sample.GetDebugOverlay());
    ApplicationSettings* before = ApplicationSettings::Install(&sample);
    manager = std::make_unique<AppManager>(overlay.get());
    manager->ProcessEvents();
    manager->Render(0);
    EXPECT_EQ(TRACEMODE_OFF, screen->GetTraceMode());
    EXPECT_EQ(TABS_OFF, screen->GetTabsMode());
    // Nothing over the top right corner, where the first tab would be.
    const plat::PresentedFrame& shown = plat::LastPresentedFrame();
    int lit = 0;
    // The corner is 80 pixels wide and 60 high, columns 560 to 639 of a frame 640 wide. The bounds
    // keep the loops inside a smaller frame.
    for (int y = 0; y < 60 && y < shown.height; ++y)
        for (int x = std::max(shown.width - 80, 0); x < shown.width; ++x)
            lit += shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] != 0;
    EXPECT_EQ(0, lit);

    PostEpoch(*manager, 2); // the first table's
    PostInput(*manager, GIE_TABSTOGGLE, true);
    PostInput(*manager, GIE_TRACETOGGLE, true);
    manager->ProcessEvents();
    EXPECT_EQ(TABS_TRANSPARENT, screen->GetTabsMode());
    EXPECT_EQ(TRACEMODE_TRANSPARENT, screen->GetTraceMode());
    // The manager goes while its settings are still installed, and the old settings are put back
    // before the local sample is destroyed. TearDown's reset of the empty pointer then does
    // nothing.
    manager.reset();
    ApplicationSettings::Install(before);
}

} // namespace
