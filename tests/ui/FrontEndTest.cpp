// The front end as the game stacks it, with the game's own layout files:
// the main menu leads to the game, to the credits and, through their last
// page, to the end of the program; buttons, keys and the wheel move through
// it as the bindings deliver them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/input/InputCodes.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputFeed.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "foundation/Timer.h"
#include "foundation/input/AppUserInputBindings.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/AppDlgConfigWeapons.h"
#include "ui/dialogs/AppDlgMainMenu.h"

namespace {

// Stands in for the game and the binding dialog, which need a world.
class StandInLayer : public AppViewLayer {
public:
    explicit StandInLayer(AppViewEnum ave)
        : AppViewLayer(ave, "StandIn", "basic.cfg", AppNormalizedRect(0, 0, 1, 1), ColorRGBA(0, 0, 0, 255)) {}
    void HandleEvent(AppEvent*) override {}
};

class Manager : public AppManager {
public:
    Manager() : AppManager(nullptr) {}
    void PostBindings(const InputBindingTable& table) override { posted = table; }
    InputBindingTable posted{};
};

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ApplicationSettings>(std::string());
        previousSettings = ApplicationSettings::Install(settings.get());
        settings->SetApplicationMode(APPLICATIONMODE_FULL);
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        for (const char* name : {"layout.cfg", "system.cfg", "basic.cfg", "MainMenu.dlg", "Credits.dlg",
                                 "Credits2.dlg", "Credits3.dlg", "config.dlg", "DetectInput.dlg", "Default.config",
                                 "combat.cfg", "pause.cfg"})
            std::filesystem::copy_file(std::filesystem::path(MERIDANE_SOURCE_DIR) / "gamedata" / name,
                                       dir.Path() / name);
        previousCombat =
            AppRootView::SetLayerMaker(APPVIEW_COMBAT, []() -> AppViewLayer* { return new StandInLayer(APPVIEW_COMBAT); });
        previousBindings = AppRootView::SetLayerMaker(
            APPVIEW_CONTROL_BINDINGS, []() -> AppViewLayer* { return new StandInLayer(APPVIEW_CONTROL_BINDINGS); });
        manager = std::make_unique<Manager>();
        Frame();
    }
    void TearDown() override {
        manager.reset();
        AppRootView::SetLayerMaker(APPVIEW_COMBAT, previousCombat);
        AppRootView::SetLayerMaker(APPVIEW_CONTROL_BINDINGS, previousBindings);
        ApplicationSettings::Install(previousSettings);
        settings.reset();
    }
    // The start of a frame: queued pops and pushes, then the new table.
    void Frame() {
        manager->ProcessEvents();
        const int32_t epoch = manager->posted.epoch;
        manager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
        manager->ProcessEvents();
    }
    AppViewEnum Top() { return manager->GetRootView()->GetTopLayer()->GetLayerEnum(); }
    // What the input thread posts for an event the table routes.
    void Input(int gie, int data) {
        Post(gie, data);
        manager->ProcessEvents();
    }
    // Queued only: taken with whatever else comes before the next processing.
    void Post(int gie, int data) {
        GenericInputEvent e;
        e.gie = gie;
        e.view = manager->posted.generic[gie].layer;
        e.value.asInt = data;
        manager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&e), sizeof e, 1);
    }
    void Stroke(int gie) {
        Input(gie, 1);
        Input(gie, 0);
        Frame();
    }
    // A click on the control of the top dialog, in the middle of it.
    void Click(uint32_t id) {
        auto* dialog = dynamic_cast<AppViewDialog*>(manager->GetRootView()->GetTopLayer());
        ASSERT_NE(nullptr, dialog);
        AppViewControl* control = dialog->FindControl(id);
        ASSERT_NE(nullptr, control) << "control " << id;
        const AppNormalizedRect& r = control->GetRect();
        manager->UpdateMouseCursor(-100000, -100000);
        manager->UpdateMouseCursor(int((r.left + r.right) / 2 * 640), int((r.top + r.bottom) / 2 * 480));
        Input(GIE_MOUSEXAXIS, 0);
        Stroke(GIE_MOUSELEFTCLICK);
    }

    ScopedTempDirectory dir;
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previousSettings = nullptr;
    AppRootView::LayerMaker previousCombat = nullptr, previousBindings = nullptr;
    std::unique_ptr<Manager> manager;
};

TEST_F(FrontEndTest, AFullGameStartsOnTheMainMenuWithItsButtonsAndTheCursor) {
    ASSERT_EQ(APPVIEW_MAIN_MENU, Top());
    auto* menu = dynamic_cast<AppDlgMainMenu*>(manager->GetRootView()->GetTopLayer());
    ASSERT_NE(nullptr, menu);
    for (uint32_t id : {4u, 5u, 6u}) EXPECT_NE(nullptr, dynamic_cast<AppCtrlTextButton*>(menu->FindControl(id))) << id;
    EXPECT_TRUE(manager->IsMouseCursorVisible());
}

TEST_F(FrontEndTest, TheMenuButtonsLeadToTheGameTheBindingsAndTheCredits) {
    const struct {
        uint32_t id;
        AppViewEnum to;
    } cases[] = {{4, APPVIEW_COMBAT}, {5, APPVIEW_CONTROL_BINDINGS}, {6, APPVIEW_CREDITS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        manager.reset();
        manager = std::make_unique<Manager>();
        Frame();
        Click(c.id);
        EXPECT_EQ(c.to, Top());
        EXPECT_FALSE(manager->GetRootView()->IsLayerPresent(APPVIEW_MAIN_MENU));
        // The game's layer keeps no cursor: the menu's went with it.
        EXPECT_EQ(c.to == APPVIEW_CREDITS, manager->IsMouseCursorVisible());
    }
}

TEST_F(FrontEndTest, EscapeLeavesTheMenuForTheCreditsWhichRunOnToTheEnd) {
    Input(GIE_ESCAPE, 0); // a release changes nothing
    Frame();
    EXPECT_EQ(APPVIEW_MAIN_MENU, Top());
    Stroke(GIE_ESCAPE);
    EXPECT_EQ(APPVIEW_CREDITS, Top());
    EXPECT_FALSE(manager->IsDone());
    Input(GIE_ALPHABETIC, 'a'); // letters do not turn the page
    Frame();
    EXPECT_EQ(APPVIEW_CREDITS, Top());
    Stroke(GIE_ENTER);
    EXPECT_EQ(APPVIEW_CREDITS_2, Top());
    Input(GIE_MOUSEZAXIS, 1);
    Frame();
    EXPECT_EQ(APPVIEW_CREDITS_3, Top());
    EXPECT_TRUE(manager->IsMouseCursorVisible());
    EXPECT_FALSE(manager->IsDone());
    Stroke(GIE_ESCAPE);
    EXPECT_TRUE(manager->IsDone());
}

TEST_F(FrontEndTest, TheCreditsButtonsGoBackAndForthAndTheLastQuits) {
    Click(6);
    ASSERT_EQ(APPVIEW_CREDITS, Top());
    const struct {
        uint32_t id;
        AppViewEnum to;
    } path[] = {{4, APPVIEW_CREDITS_2}, {4, APPVIEW_CREDITS},   {4, APPVIEW_CREDITS_2},
                {5, APPVIEW_CREDITS_3}, {4, APPVIEW_CREDITS_2}, {5, APPVIEW_CREDITS_3}};
    for (const auto& step : path) {
        Click(step.id);
        EXPECT_EQ(step.to, Top());
    }
    EXPECT_FALSE(manager->IsDone());
    Click(5);
    EXPECT_TRUE(manager->IsDone());
}

TEST_F(FrontEndTest, OnlyAClickMovesTheMenuOtherNotificationsDoNot) {
    auto* menu = dynamic_cast<AppDlgMainMenu*>(manager->GetRootView()->GetTopLayer());
    ASSERT_NE(nullptr, menu);
    menu->OnControlEvent(4, CTRL_NOTIFY_PRESSED, 0, 0);
    menu->OnControlEvent(7, CTRL_NOTIFY_CLICKED, 0, 0);
    Frame();
    EXPECT_EQ(APPVIEW_MAIN_MENU, Top());
}

TEST_F(FrontEndTest, APageWithoutItsLayoutStillMovesOnByKey) {
    std::filesystem::remove(dir.Path() / "Credits.dlg");
    Stroke(GIE_ESCAPE);
    ASSERT_EQ(APPVIEW_CREDITS, Top());
    EXPECT_EQ(0u, dynamic_cast<AppViewDialog*>(manager->GetRootView()->GetTopLayer())->GetControlCount());
    Stroke(GIE_ENTER);
    EXPECT_EQ(APPVIEW_CREDITS_2, Top());
}

// The keyboard works the menu as the mouse does: Play has the focus at once,
// Tab and Down go forward round the three buttons, Up back.
TEST_F(FrontEndTest, KeysMoveTheFocusRoundTheButtonsAndEnterOrSpacePressesIt) {
    const struct {
        std::vector<int> moves;
        int press;
        AppViewEnum to;
    } cases[] = {
        {{}, GIE_ENTER, APPVIEW_COMBAT},
        {{}, GIE_SPACE, APPVIEW_COMBAT},
        {{GIE_TAB}, GIE_ENTER, APPVIEW_CONTROL_BINDINGS},
        {{GIE_TAB, GIE_TAB}, GIE_SPACE, APPVIEW_CREDITS},
        {{GIE_TAB, GIE_TAB, GIE_TAB}, GIE_ENTER, APPVIEW_COMBAT},
        {{GIE_UP}, GIE_ENTER, APPVIEW_CREDITS},
        {{GIE_DOWN, GIE_DOWN, GIE_UP}, GIE_ENTER, APPVIEW_CONTROL_BINDINGS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves.size());
        manager.reset();
        manager = std::make_unique<Manager>();
        Frame();
        for (int gie : c.moves) Stroke(gie);
        EXPECT_EQ(APPVIEW_MAIN_MENU, Top());
        Stroke(c.press);
        EXPECT_EQ(c.to, Top());
    }
}

// A credits page shows which button Enter presses as the menu shows its
// focus: the button that goes on has it from the start, in the colour of
// the menu's focused button, the others in that of its other buttons; Tab
// moves it round the page's buttons, and Enter presses the one that has it.
TEST_F(FrontEndTest, ACreditsPageShowsItsFocusAsTheMenuDoesAndEnterPressesIt) {
    auto* menu = dynamic_cast<AppDlgMainMenu*>(manager->GetRootView()->GetTopLayer());
    ASSERT_NE(nullptr, menu);
    const ColorRGBA focusedColour = dynamic_cast<AppCtrlTextButton*>(menu->FindControl(4))->TextColour();
    const ColorRGBA otherColour = dynamic_cast<AppCtrlTextButton*>(menu->FindControl(5))->TextColour();
    ASSERT_NE(focusedColour, otherColour);
    const struct {
        AppViewEnum page;
        std::vector<int> tabs;
        uint32_t focused, other; // other: 0 where the page has one button
        AppViewEnum enterTo;     // APPVIEW_INVALID: the program ends
    } cases[] = {
        {APPVIEW_CREDITS, {}, 4, 0, APPVIEW_CREDITS_2},
        {APPVIEW_CREDITS, {GIE_TAB}, 4, 0, APPVIEW_CREDITS_2},
        {APPVIEW_CREDITS_2, {}, 5, 4, APPVIEW_CREDITS_3},
        {APPVIEW_CREDITS_2, {GIE_TAB}, 4, 5, APPVIEW_CREDITS},
        {APPVIEW_CREDITS_2, {GIE_TAB, GIE_TAB}, 5, 4, APPVIEW_CREDITS_3},
        {APPVIEW_CREDITS_3, {}, 5, 4, APPVIEW_INVALID},
        {APPVIEW_CREDITS_3, {GIE_TAB}, 4, 5, APPVIEW_CREDITS_2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", " << c.tabs.size() << " tabs");
        manager.reset();
        manager = std::make_unique<Manager>();
        Frame();
        Stroke(GIE_ESCAPE);
        while (Top() != c.page) {
            ASSERT_NE(APPVIEW_CREDITS_3, Top());
            Stroke(GIE_ENTER);
        }
        for (int gie : c.tabs) Stroke(gie);
        auto* dialog = dynamic_cast<AppViewDialog*>(manager->GetRootView()->GetTopLayer());
        ASSERT_NE(nullptr, dialog);
        auto* focused = dynamic_cast<AppCtrlTextButton*>(dialog->FindControl(c.focused));
        ASSERT_NE(nullptr, focused);
        EXPECT_EQ(focused, dialog->GetFocusControl());
        EXPECT_EQ(focusedColour, focused->TextColour());
        if (c.other != 0) {
            auto* other = dynamic_cast<AppCtrlTextButton*>(dialog->FindControl(c.other));
            ASSERT_NE(nullptr, other);
            EXPECT_EQ(otherColour, other->TextColour());
        }
        Stroke(GIE_ENTER);
        if (c.enterTo == APPVIEW_INVALID) {
            EXPECT_TRUE(manager->IsDone());
        } else {
            EXPECT_FALSE(manager->IsDone());
            EXPECT_EQ(c.enterTo, Top());
        }
    }
}

// Presses and clicks that come before the change is applied (one frame)
// change the page once.
TEST_F(FrontEndTest, SeveralPressesInOneFrameMoveOnce) {
    for (int i = 0; i < 2; ++i) {
        Post(GIE_ENTER, 1);
        Post(GIE_ENTER, 0);
        Post(GIE_ESCAPE, 1);
    }
    Frame();
    EXPECT_EQ(APPVIEW_COMBAT, Top());
    EXPECT_FALSE(manager->GetRootView()->IsLayerPresent(APPVIEW_MAIN_MENU));
    EXPECT_FALSE(manager->GetRootView()->IsLayerPresent(APPVIEW_CREDITS));
}

// In a window the cursor stands where the desktop's pointer is, whatever
// motion came before; without a pointer the motion moves it.
TEST_F(FrontEndTest, TheCursorStandsOnTheDesktopsPointer) {
    manager->UpdateMouseCursor(64, 48);
    double x = 0, y = 0;
    manager->GetMousePosition(&x, &y);
    EXPECT_DOUBLE_EQ(0.1, x);
    EXPECT_DOUBLE_EQ(0.1, y);
    plat::InputFeed::PointerAt(320, 720);
    manager->UpdateMouseCursor(-5, 0);
    manager->GetMousePosition(&x, &y);
    plat::InputFeed::Reset();
    EXPECT_DOUBLE_EQ(0.5, x);
    EXPECT_DOUBLE_EQ(1.0, y); // below the frame: kept on the screen
}

// The real binding dialog, opened from the menu; the game behind it is the real one.
class ControlBindingTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        AppRootView::SetLayerMaker(APPVIEW_COMBAT, previousCombat);
        AppRootView::SetLayerMaker(APPVIEW_CONTROL_BINDINGS, previousBindings);
        Click(5);
    }
    AppDlgConfigWeapons* Dialog() {
        return dynamic_cast<AppDlgConfigWeapons*>(manager->GetRootView()->FindLayer(APPVIEW_CONTROL_BINDINGS));
    }
    AppDlgConfigKeyCatch* KeyCatch() {
        return dynamic_cast<AppDlgConfigKeyCatch*>(manager->GetRootView()->FindLayer(APPVIEW_KEY_CATCH));
    }
    std::string Cell(uint32_t id) { return dynamic_cast<AppCtrlText*>(Dialog()->FindControl(id))->GetText(); }
    // Brings the event's row onto the page; its screen row.
    int Show(int gie) {
        int row = -1;
        for (int i = 0; i < Dialog()->GetItemCount(); ++i)
            if (Dialog()->GetRow(i).gie == gie)
                row = i;
        EXPECT_GE(row, 0);
        while (row - Dialog()->GetIndex() >= AppDlgConfigWeapons::ROWS) Stroke(GIE_DOWN);
        return row - Dialog()->GetIndex();
    }
    void Catch(int device, int code) {
        const InputDescriptor caught{device, code};
        manager->PostMessage(APP_MSG_KEY_CATCH, NewMessageBlock(&caught), sizeof caught, 1);
        manager->ProcessEvents();
    }
    // The frames that draw the key catch, once its delay has run out.
    void AfterTheDelay() {
        const uint32_t now = RealTime().GetTime();
        RealTime().SetTime(int(now + AppDlgConfigKeyCatch::CLOSE_DELAY_MS + 1));
        if (KeyCatch())
            KeyCatch()->Draw();
        RealTime().SetTime(int(now));
        Frame();
    }
    // The page opened anew (left and entered again from the menu) over the
    // player's file as given; whether it stands.
    bool ReopenOver(const std::string& userConfig) {
        dir.Write("User.config", userConfig);
        Click(AppDlgConfigWeapons::BUTTON_CANCEL);
        Click(5);
        return Dialog() != nullptr;
    }
    // The key the player's file gives the event (none when it is not read).
    int SavedKey(int gie) {
        AppUserInputBindings saved;
        EXPECT_TRUE(saved.Load("User.config"));
        return saved.GetKey(gie);
    }
    // Rebinds the event's keyboard cell to the key, as the player does.
    void Rebind(int gie, int key) {
        const int row = Show(gie);
        Click(uint32_t(30 + row));
        Click(uint32_t(50 + row));
        Click(uint32_t(50 + row));
        ASSERT_NE(nullptr, KeyCatch());
        Catch(DEVICE_KEYBOARD, key);
        AfterTheDelay();
    }
};

TEST_F(ControlBindingTest, TheListHoldsTheAdjustableEventsNineAPage) {
    ASSERT_NE(nullptr, Dialog());
    EXPECT_EQ(40, Dialog()->GetItemCount());
    for (int i = 0; i < Dialog()->GetItemCount(); ++i) {
        EXPECT_TRUE(GieIsAdjustable(Dialog()->GetRow(i).gie));
        EXPECT_FALSE(GieIsAxis(Dialog()->GetRow(i).gie));
    }
    const int row = Show(GIE_PRIMARYGUN);
    EXPECT_EQ("PRIMARYGUN", Cell(uint32_t(30 + row)));
    EXPECT_EQ("SPACE", Cell(uint32_t(50 + row)));
    EXPECT_EQ("BUTTON01", Cell(uint32_t(40 + row)));
    // The user's file was made from the defaults.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "User.config"));
    Stroke(GIE_NEXT);
    Stroke(GIE_NEXT);
    Stroke(GIE_NEXT);
    Stroke(GIE_NEXT);
    EXPECT_EQ(40 - 9, Dialog()->GetIndex());
    Stroke(GIE_DOWN);
    EXPECT_EQ(40 - 9, Dialog()->GetIndex());
}

TEST_F(ControlBindingTest, ARebindOfFireIsSavedAndTheNextGameFiresOnTheNewKey) {
    const int row = Show(GIE_PRIMARYGUN);
    Click(uint32_t(30 + row));
    Click(uint32_t(30 + row)); // the name column catches nothing
    EXPECT_EQ(nullptr, KeyCatch());
    Click(uint32_t(50 + row));
    EXPECT_EQ(nullptr, KeyCatch()); // a first click only selects
    Click(uint32_t(50 + row));
    ASSERT_NE(nullptr, KeyCatch());
    EXPECT_EQ("Press desired key...", dynamic_cast<AppCtrlText*>(KeyCatch()->FindControl(0))->GetText());
    EXPECT_EQ("PRIMARYGUN", dynamic_cast<AppCtrlText*>(KeyCatch()->FindControl(1))->GetText());
    Catch(DEVICE_KEYBOARD, DIK_G);
    EXPECT_EQ("G", dynamic_cast<AppCtrlText*>(KeyCatch()->FindControl(2))->GetText());
    Frame();
    EXPECT_NE(nullptr, KeyCatch()); // shown until the delay runs out
    AfterTheDelay();
    EXPECT_EQ(nullptr, KeyCatch());
    EXPECT_EQ("G", Cell(uint32_t(50 + Show(GIE_PRIMARYGUN))));
    // G was the previous target's key: taken away from it.
    EXPECT_EQ("???", Cell(uint32_t(50 + Show(GIE_TARGETPREVIOUS))));

    Click(AppDlgConfigWeapons::BUTTON_SAVE);
    ASSERT_EQ(APPVIEW_MAIN_MENU, Top());
    EXPECT_EQ(DIK_G, SavedKey(GIE_PRIMARYGUN));

    Click(4);
    ASSERT_EQ(APPVIEW_COMBAT, Top());
    EXPECT_EQ(GIE_PRIMARYGUN, manager->posted.key[DIK_G].gie);
    EXPECT_NE(GIE_PRIMARYGUN, manager->posted.key[DIK_SPACE].gie);
}

TEST_F(ControlBindingTest, EscapeAndEnterCancelAndAnUnsavedChangeIsDropped) {
    const int row = Show(GIE_PRIMARYGUN);
    Click(uint32_t(50 + row));
    Click(uint32_t(50 + row));
    Catch(DEVICE_KEYBOARD, DIK_ESCAPE); // refused: cancels
    Frame();
    EXPECT_EQ(nullptr, KeyCatch());
    EXPECT_EQ("SPACE", Cell(uint32_t(50 + row)));
    Click(uint32_t(50 + row));
    ASSERT_NE(nullptr, KeyCatch());
    Stroke(GIE_ENTER);
    EXPECT_EQ(nullptr, KeyCatch());
    EXPECT_FALSE(Dialog()->IsDetectingInput());

    Rebind(GIE_PRIMARYGUN, DIK_H);
    EXPECT_EQ("H", Cell(uint32_t(50 + Show(GIE_PRIMARYGUN))));
    Click(AppDlgConfigWeapons::BUTTON_CANCEL);
    ASSERT_EQ(APPVIEW_MAIN_MENU, Top());
    EXPECT_EQ(DIK_SPACE, SavedKey(GIE_PRIMARYGUN));
}

// Defaults throws away the player's bindings for the game's own, writes them
// to the player's file at once and shows them; the dialog stays open.
TEST_F(ControlBindingTest, DefaultsPutsTheGamesBindingsInThePlayersFileAndOnThePage) {
    ASSERT_TRUE(ReopenOver("Bind GIE_PRIMARYGUN DIK_F\nBindJoy GIE_PRIMARYGUN JIE_BUTTON07\n"
                           "Bind GIE_TARGETLOCK DIK_SPACE\n"));
    EXPECT_EQ("F", Cell(uint32_t(50 + Show(GIE_PRIMARYGUN))));
    Click(AppDlgConfigWeapons::BUTTON_DEFAULTS);
    ASSERT_EQ(APPVIEW_CONTROL_BINDINGS, Top());
    EXPECT_EQ("SPACE", Cell(uint32_t(50 + Show(GIE_PRIMARYGUN))));
    EXPECT_EQ("BUTTON01", Cell(uint32_t(40 + Show(GIE_PRIMARYGUN))));
    AppUserInputBindings defaults, saved;
    ASSERT_TRUE(defaults.LoadAdjustable("Default.config"));
    ASSERT_TRUE(saved.Load("User.config"));
    for (int i = 0; i < Dialog()->GetItemCount(); ++i) {
        const int gie = Dialog()->GetRow(i).gie;
        SCOPED_TRACE(GieToString(gie));
        EXPECT_EQ(defaults.GetKey(gie), saved.GetKey(gie));
        EXPECT_EQ(defaults.GetJoystickInput(gie), saved.GetJoystickInput(gie));
        EXPECT_EQ(defaults.GetKey(gie), Dialog()->GetBindings().GetKey(gie));
    }
}

// A player's file that cannot be written (its directory is not there here;
// read-only for a player): Save says so and keeps the dialog and the change.
TEST_F(ControlBindingTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheChange) {
    Click(AppDlgConfigWeapons::BUTTON_CANCEL);
    settings->SetUserConfigFile("no-such-directory/User.config");
    Click(5);
    ASSERT_NE(nullptr, Dialog());
    Rebind(GIE_PRIMARYGUN, DIK_H);
    for (uint32_t button : {AppDlgConfigWeapons::BUTTON_SAVE, AppDlgConfigWeapons::BUTTON_DEFAULTS}) {
        Click(button);
        ASSERT_EQ(APPVIEW_CONTROL_BINDINGS, Top()) << button;
        EXPECT_EQ("CANNOT WRITE no-such-directory/User.config", Cell(AppDlgConfigWeapons::TITLE)) << button;
        if (button == AppDlgConfigWeapons::BUTTON_SAVE) {
            EXPECT_EQ(DIK_H, Dialog()->GetBindings().GetKey(GIE_PRIMARYGUN));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "no-such-directory"));
}

// Save and Cancel clicked in one frame: back to the menu once.
TEST_F(ControlBindingTest, TwoClicksInOneFrameLeaveOnce) {
    Dialog()->OnControlEvent(AppDlgConfigWeapons::BUTTON_CANCEL, CTRL_NOTIFY_CLICKED, 0, 0);
    Dialog()->OnControlEvent(AppDlgConfigWeapons::BUTTON_SAVE, CTRL_NOTIFY_CLICKED, 0, 0);
    Frame();
    EXPECT_EQ(APPVIEW_MAIN_MENU, Top());
    EXPECT_EQ(nullptr, Dialog());
}

TEST_F(ControlBindingTest, ARefusedRebindLeavesEveryBindingAsItWas) {
    // Fire on two keys: a joystick button finds no slot for it.
    ASSERT_TRUE(ReopenOver("Bind GIE_PRIMARYGUN DIK_SPACE\nBind GIE_PRIMARYGUN DIK_F\n"
                           "BindJoy GIE_SECONDARYGUN JIE_BUTTON02\n"));
    const int row = Show(GIE_PRIMARYGUN);
    Click(uint32_t(40 + row));
    Click(uint32_t(40 + row));
    ASSERT_NE(nullptr, KeyCatch());
    EXPECT_EQ("Press joystick button...", dynamic_cast<AppCtrlText*>(KeyCatch()->FindControl(0))->GetText());
    Catch(DEVICE_JOYSTICK, JIE_BUTTON01 + 1);
    AfterTheDelay();
    EXPECT_EQ(nullptr, KeyCatch());
    const AppUserInputBindings& b = Dialog()->GetBindings();
    EXPECT_EQ(0, b.GetJoystickInput(GIE_PRIMARYGUN));
    EXPECT_EQ(2, b.NumBindings(GIE_PRIMARYGUN));
    // The button stays with the event that held it.
    EXPECT_EQ(JIE_BUTTON01 + 1, b.GetJoystickInput(GIE_SECONDARYGUN));
    EXPECT_EQ("BUTTON02", Cell(uint32_t(40 + Show(GIE_SECONDARYGUN))));
}

// The combat layer reads the player's file over its own keys, and the
// system layer's are under it in the game: an input of theirs is refused
// with the reason, and the catch goes on, so that no control loses its key.
TEST_F(ControlBindingTest, AnInputTheGamesOwnLayersUseIsRefusedWithTheReason) {
    const struct {
        int column;
        int device, code;
        const char* said;
    } cases[] = {
        {50, DEVICE_KEYBOARD, DIK_P, "P is for\nPAUSE"},
        {50, DEVICE_KEYBOARD, DIK_W, "W is for\nSWITCHSHIPS"},
        {50, DEVICE_KEYBOARD, DIK_I, "I is for\nTOGGLEINSET"},
        {50, DEVICE_KEYBOARD, DIK_HOME, "HOME is for\nGAMERESET"},
        {50, DEVICE_KEYBOARD, DIK_GRAVE, "GRAVE is for\nTRACETOGGLE"},
        {40, DEVICE_JOYSTICK, JIE_BUTTON01 + 7, "BUTTON08 is for\nESCAPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const int row = Show(GIE_PRIMARYGUN);
        Click(uint32_t(30 + row));
        Click(uint32_t(c.column + row));
        Click(uint32_t(c.column + row));
        ASSERT_NE(nullptr, KeyCatch());
        Catch(c.device, c.code);
        auto* label = dynamic_cast<AppCtrlText*>(KeyCatch()->FindControl(0));
        EXPECT_EQ(c.said, label->GetText());
        // Neither line runs past the box: each is no longer than the prompt
        // it replaces, and the label has the height of both lines.
        const std::string said = label->GetText();
        const size_t lineBreak = said.find('\n');
        EXPECT_LE(lineBreak, std::string("Press joystick button...").size());
        EXPECT_LE(said.size() - lineBreak - 1, std::string("Press joystick button...").size());
        EXPECT_GE(label->GetRect().Height(), 2 * label->fontSize);
        EXPECT_EQ("???", dynamic_cast<AppCtrlText*>(KeyCatch()->FindControl(2))->GetText());
        AfterTheDelay();
        ASSERT_NE(nullptr, KeyCatch()) << "still waiting for an input it may take";
        Stroke(GIE_ENTER); // gives up
        EXPECT_EQ(nullptr, KeyCatch());
        EXPECT_EQ(DIK_SPACE, Dialog()->GetBindings().GetKey(GIE_PRIMARYGUN));
    }
    // A refusal, then a key it may take: that one is bound.
    const int row = Show(GIE_PRIMARYGUN);
    Click(uint32_t(50 + row));
    Click(uint32_t(50 + row));
    ASSERT_NE(nullptr, KeyCatch());
    Catch(DEVICE_KEYBOARD, DIK_P);
    Catch(DEVICE_KEYBOARD, DIK_B);
    EXPECT_EQ("Press desired key...", dynamic_cast<AppCtrlText*>(KeyCatch()->FindControl(0))->GetText());
    AfterTheDelay();
    EXPECT_EQ(DIK_B, Dialog()->GetBindings().GetKey(GIE_PRIMARYGUN));

    // Saved and played: every control of the player's file has its key in
    // the game, and the game's own keys are theirs.
    Click(AppDlgConfigWeapons::BUTTON_SAVE);
    Click(4);
    ASSERT_EQ(APPVIEW_COMBAT, Top());
    AppUserInputBindings saved;
    ASSERT_TRUE(saved.Load("User.config"));
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie)
        for (int slot = 0; slot < 2; ++slot)
            if (saved.GetBindingDevice(gie, slot) == DEVICE_KEYBOARD) {
                EXPECT_EQ(gie, manager->posted.key[saved.GetKeyCode(gie, slot)].gie) << GieToString(gie);
            }
    EXPECT_EQ(GIE_PAUSE, manager->posted.key[DIK_P].gie);
    EXPECT_EQ(GIE_PRIMARYGUN, manager->posted.key[DIK_B].gie);
}

// Escape leaves the page as Cancel does: a change not saved is dropped. While
// a catch is open Escape is the catch's (given up), and the page stays.
TEST_F(ControlBindingTest, EscapeLeavesAsCancelDoes) {
    Rebind(GIE_PRIMARYGUN, DIK_H);
    const int row = Show(GIE_PRIMARYGUN);
    Click(uint32_t(50 + row));
    ASSERT_NE(nullptr, KeyCatch());
    Catch(DEVICE_KEYBOARD, DIK_ESCAPE);
    Input(GIE_ESCAPE, 0); // the key's release, once the catch has let the keyboard go
    Frame();
    EXPECT_EQ(nullptr, KeyCatch());
    ASSERT_EQ(APPVIEW_CONTROL_BINDINGS, Top());
    EXPECT_EQ("H", Cell(uint32_t(50 + row)));

    Stroke(GIE_ESCAPE);
    ASSERT_EQ(APPVIEW_MAIN_MENU, Top());
    EXPECT_EQ(DIK_SPACE, SavedKey(GIE_PRIMARYGUN));
}

// A key or button another control held is taken from it: the line under the
// list names that control, wherever its row is, and says when it is left
// with nothing on that device; a rebind that takes nothing from anyone, or
// Defaults, brings the hint back.
TEST_F(ControlBindingTest, AnInputTakenFromAnotherControlIsNamedOnThePage) {
    ASSERT_TRUE(ReopenOver("Bind GIE_PRIMARYGUN DIK_SPACE\nBind GIE_TARGETNEXT DIK_T\nBind GIE_TARGETNEXT DIK_N\n"
                           "Bind GIE_TARGETPREVIOUS DIK_G\nBindJoy GIE_SECONDARYGUN JIE_BUTTON02\n"));
    auto* hint = dynamic_cast<AppCtrlText*>(Dialog()->FindControl(AppDlgConfigWeapons::HINT));
    ASSERT_NE(nullptr, hint);
    const std::string howTo = hint->GetText();
    const ColorRGBA howToColour = hint->textColour;
    const struct {
        int gie, column, device, code;
        const char* said;
    } cases[] = {
        {GIE_PRIMARYGUN, 50, DEVICE_KEYBOARD, DIK_G, "G taken from TARGETPREVIOUS (no key left)"},
        {GIE_PRIMARYGUN, 50, DEVICE_KEYBOARD, DIK_F, nullptr},
        {GIE_PRIMARYGUN, 50, DEVICE_KEYBOARD, DIK_T, "T taken from TARGETNEXT"}, // N is still its key
        {GIE_PRIMARYGUN, 40, DEVICE_JOYSTICK, JIE_BUTTON01 + 1, "BUTTON02 taken from SECONDARYGUN (no button left)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said ? c.said : "nothing taken");
        // The page is turned back to the top: the loser's row need not be on it.
        while (Dialog()->GetIndex() > 0) Stroke(GIE_UP);
        const int row = Show(c.gie);
        Click(uint32_t(30 + row));
        Click(uint32_t(c.column + row));
        Click(uint32_t(c.column + row));
        ASSERT_NE(nullptr, KeyCatch());
        Catch(c.device, c.code);
        AfterTheDelay();
        ASSERT_EQ(nullptr, KeyCatch());
        if (c.said) {
            EXPECT_EQ(c.said, hint->GetText());
            EXPECT_NE(howToColour, hint->textColour) << "in a colour of its own";
        } else {
            EXPECT_EQ(howTo, hint->GetText());
            EXPECT_EQ(howToColour, hint->textColour);
        }
    }
    // The longest line the page can say stays within the line's width: no
    // longer than the hint it replaces.
    size_t control = 0, input = std::string("BUTTON32").size();
    for (int i = 0; i < Dialog()->GetItemCount(); ++i)
        control = std::max(control, Dialog()->GetRow(i).name.size());
    for (int dik = 1; dik < 256; ++dik)
        if (DikIsBindable(dik) && DikToString(dik))
            input = std::max(input, std::string(DikToString(dik)).size() - 4); // less "DIK_"
    EXPECT_LE(input + std::string(" taken from  (no button left)").size() + control, howTo.size());

    Click(AppDlgConfigWeapons::BUTTON_DEFAULTS);
    EXPECT_EQ(howTo, hint->GetText());
    EXPECT_EQ(howToColour, hint->textColour);
}

TEST_F(ControlBindingTest, ThePageSaysThatASecondClickOnACellChangesIt) {
    auto* hint = dynamic_cast<AppCtrlText*>(Dialog()->FindControl(AppDlgConfigWeapons::HINT));
    ASSERT_NE(nullptr, hint);
    EXPECT_NE(std::string::npos, hint->GetText().find("click it again")) << hint->GetText();
}

// The wheel scrolls the list three rows a notch (towards the player: down
// the list) within its ends, a fine wheel's small steps adding up to
// notches; the pages show the rows scrolled to, and the selected cell goes
// with its control, and off with it.
TEST_F(ControlBindingTest, TheWheelScrollsTheListAndTheSelectionGoesWithItsControl) {
    ASSERT_NE(nullptr, Dialog());
    Click(35);
    ASSERT_EQ(5, Dialog()->GetSelectedRow());
    const int notch = plat::kWheelNotch;
    const struct {
        int motion, index, selectedRow;
    } steps[] = {
        {-notch, 3, 2},      // a notch towards the player
        {notch, 0, 5},       // and back
        {notch, 0, 5},       // the top: no further
        {-notch / 2, 0, 5},  // half a notch: not yet
        {-notch / 2, 3, 2},  // the other half
        {-2 * notch, 9, -1}, // the selected control scrolled off the page
        {-100 * notch, 40 - 9, -1}, // the foot: no further
        {3 * notch, 40 - 18, -1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.motion);
        Input(GIE_MOUSEZAXIS, step.motion);
        EXPECT_EQ(step.index, Dialog()->GetIndex());
        EXPECT_EQ(step.selectedRow, Dialog()->GetSelectedRow());
        for (int row = 0; row < AppDlgConfigWeapons::ROWS; ++row)
            EXPECT_EQ(Dialog()->GetRow(step.index + row).name, Cell(uint32_t(30 + row))) << row;
    }
}

// While rows are hidden the line beside the caption says which rows show
// and an arrow points to the hidden ones; when every row shows, neither.
TEST_F(ControlBindingTest, TheListSaysItGoesOnOnlyWhileRowsAreHidden) {
    const struct {
        int first, shown, count;
        const char* said;
    } lines[] = {
        {0, 9, 40, "1-9 of 40"}, {3, 9, 40, "4-12 of 40"}, {31, 9, 40, "32-40 of 40"},
        {0, 9, 10, "1-9 of 10"}, {0, 9, 9, ""},            {0, 9, 4, ""},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.said, AppDlgConfigWeapons::RowsShownText(line.first, line.shown, line.count))
            << line.first << " " << line.count;

    const struct {
        int gie;
        const char* said;
        bool above, below;
    } pages[] = {
        {GIE_INVALID, "1-9 of 40", false, true},
        {GIE_NEXT, "10-18 of 40", true, true},
        {GIE_NEXT, "19-27 of 40", true, true},
        {GIE_NEXT, "28-36 of 40", true, true},
        {GIE_NEXT, "32-40 of 40", true, false},
        {GIE_PRIOR, "23-31 of 40", true, true},
    };
    for (const auto& page : pages) {
        if (page.gie != GIE_INVALID)
            Stroke(page.gie);
        EXPECT_EQ(page.said, Cell(AppDlgConfigWeapons::ROWS_SHOWN));
        EXPECT_EQ(page.above, Dialog()->HasRowsAbove()) << page.said;
        EXPECT_EQ(page.below, Dialog()->HasRowsBelow()) << page.said;
    }
}

} // namespace
