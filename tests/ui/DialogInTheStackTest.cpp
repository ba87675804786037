// A dialog as the game stacks it: pushed over the system layer with the
// game's own "layout.cfg", it owns the keys and mouse codes a dialog needs in
// the merged table, and the input that the table routes to it reaches its
// controls: a click on a button, typing into a field, Tab between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/input/InputCodes.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/AppCtrlEdit.h"

namespace {

// Lives outside the dialog because the layer maker creates that without any link to the test.
// Being global, it is emptied before and after each test.
std::vector<std::string> heard;

// Tab goes through the controls in the order they are attached, from the button to the field. The
// cursor is shown for exactly as long as the dialog lives.
class SampleDialog : public AppViewDialog {
public:
    SampleDialog() : AppViewDialog(APPVIEW_MAIN_MENU, AppNormalizedRect(0, 0, 1, 1)) {
        SetCursorVisible(true);
        AttachControl(new AppCtrlTextButton(this, 4, AppNormalizedRect(0.4, 0.4, 0.6, 0.5), "Play", CTRL_TEXT_BUTTON));
        AttachControl(new AppCtrlEdit(this, 5, AppNormalizedRect(0.3, 0.6, 0.7, 0.65), 16, CTRL_EDIT));
    }
    ~SampleDialog() override { SetCursorVisible(false); }
    void OnControlEvent(uint32_t id, int code, int, double) override {
        heard.push_back(std::to_string(id) + " " + std::to_string(code));
    }
};

// Keeps the binding table instead of passing it on, so that tests can read the routing and the
// epoch and play the input thread's part themselves.
class Manager : public AppManager {
public:
    Manager() : AppManager(nullptr) {}
    void PostBindings(const InputBindingTable& table) override { posted = table; }
    InputBindingTable posted{};
};

class DialogInTheStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        settings = std::make_unique<ApplicationSettings>(std::string());
        // The settings that were installed come back from the call and are kept for TearDown to
        // restore.
        previousSettings = ApplicationSettings::Install(settings.get());
        settings->SetApplicationMode(APPLICATIONMODE_FULL);
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        for (const char* name : {"layout.cfg", "system.cfg"})
            std::filesystem::copy_file(std::filesystem::path(MERIDANE_SOURCE_DIR) / "gamedata" / name,
                                       dir.Path() / name);
        // Set before the manager is built, so that a main menu made from then on is the sample
        // dialog.
        previousMaker = AppRootView::SetLayerMaker(APPVIEW_MAIN_MENU, []() -> AppViewLayer* { return new SampleDialog; });
        manager = std::make_unique<Manager>();
        // The first pass makes the manager post its table. The table's epoch is then sent back, as
        // the receiver of the table would do, and the second pass takes it in before any input
        // arrives.
        manager->ProcessEvents();
        const int32_t epoch = manager->posted.epoch;
        manager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
        manager->ProcessEvents();
    }
    void TearDown() override {
        // The manager goes first, because its dialog still calls SetCursorVisible when destroyed.
        // The previous settings are installed before these are freed, so the installed pointer
        // never outlives its object.
        manager.reset();
        AppRootView::SetLayerMaker(APPVIEW_MAIN_MENU, previousMaker);
        ApplicationSettings::Install(previousSettings);
        settings.reset();
        heard.clear();
    }
    // Null when the top layer is not a sample dialog, so tests assert on it before they use it.
    SampleDialog* Dialog() { return dynamic_cast<SampleDialog*>(manager->GetRootView()->GetTopLayer()); }

    // What the input thread posts for an event the table routes: to the
    // layer the table names.
    void Input(int gie, int data) {
        GenericInputEvent e;
        e.gie = gie;
        // Taken from the posted table instead of a fixed number, so a wrong routing would send the
        // event to the wrong layer and show up in the test.
        e.view = manager->posted.generic[gie].layer;
        e.value.asInt = data;
        manager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&e), sizeof e, 1);
        // The queue is run after each event, so its effects can be checked as soon as this
        // returns.
        manager->ProcessEvents();
    }
    void MouseTo(int px, int py) {
        manager->UpdateMouseCursor(-100000, -100000);
        manager->UpdateMouseCursor(px, py);
        // The event carries no distance; it only tells the dialog to look at where the manager's
        // cursor now is.
        Input(GIE_MOUSEXAXIS, 0);
    }

    ScopedTempDirectory dir;
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previousSettings = nullptr;
    AppRootView::LayerMaker previousMaker = nullptr;
    std::unique_ptr<Manager> manager;
};

TEST_F(DialogInTheStackTest, TheDialogOwnsTheKeysAndMouseCodesItNeeds) {
    ASSERT_NE(nullptr, Dialog());
    EXPECT_TRUE(manager->IsMouseCursorVisible());
    const InputBindingTable& t = manager->posted;
    const struct {
        int gie;
        int device, code;
    } owned[] = {
        {GIE_TAB, DEVICE_KEYBOARD, DIK_TAB},         {GIE_SPACE, DEVICE_KEYBOARD, DIK_SPACE},
        {GIE_BACKSPACE, DEVICE_KEYBOARD, DIK_BACK},  {GIE_ENTER, DEVICE_KEYBOARD, DIK_RETURN},
        {GIE_MOUSELEFTCLICK, DEVICE_MOUSE, MIE_BUTTON1}, {GIE_MOUSEXAXIS, DEVICE_MOUSE, MIE_XAXIS},
        {GIE_MOUSEYAXIS, DEVICE_MOUSE, MIE_YAXIS},
    };
    // Checked both ways: the generic code leads to layer 1, the dialog above the system layer, and
    // the key or mouse input leads back to the same generic code.
    for (const auto& o : owned) {
        SCOPED_TRACE(GieToString(o.gie));
        EXPECT_EQ(1, t.generic[o.gie].layer);
        EXPECT_TRUE(t.generic[o.gie].toApp);
        const InputBindingTable::Input& in = o.device == DEVICE_KEYBOARD ? t.key[o.code] : t.mouse[o.code];
        EXPECT_TRUE(in.bound);
        EXPECT_EQ(o.gie, in.gie);
    }
    // These stand for whole groups of characters, so there is no single key to look up and only
    // the generic side is checked.
    for (int gie : {GIE_ALPHABETIC, GIE_NUMERIC, GIE_SPECIALCHARS}) {
        EXPECT_TRUE(t.generic[gie].inUse);
        EXPECT_EQ(1, t.generic[gie].layer);
    }
}

TEST_F(DialogInTheStackTest, ClicksTypingAndTabReachTheControlsThroughTheRootView) {
    SampleDialog* dialog = Dialog();
    ASSERT_NE(nullptr, dialog);
    // On a 640 by 480 screen this is 0.5 across and 0.45 down, the centre of the button.
    MouseTo(320, 216); // over the button
    Input(GIE_MOUSELEFTCLICK, 1);
    Input(GIE_MOUSELEFTCLICK, 0);
    // Press and release together make one event, code 1 from control 4.
    EXPECT_EQ(std::vector<std::string>{"4 1"}, heard);
    EXPECT_EQ(dialog->FindControl(4), dialog->GetFocusControl());

    Input(GIE_TAB, 1);
    Input(GIE_TAB, 0);
    EXPECT_EQ(dialog->FindControl(5), dialog->GetFocusControl());
    // Letters and digits arrive as the character itself, while space and backspace come as a press
    // and a release, of which only the press edits.
    for (char c : std::string("ace")) Input(GIE_ALPHABETIC, c);
    Input(GIE_SPACE, 1);
    Input(GIE_SPACE, 0);
    Input(GIE_NUMERIC, '7');
    Input(GIE_BACKSPACE, 1);
    Input(GIE_BACKSPACE, 0);
    // The backspace took the '7' away and left the space before it.
    EXPECT_EQ("ace ", dynamic_cast<AppCtrlEdit*>(dialog->FindControl(5))->GetText());
}

} // namespace
