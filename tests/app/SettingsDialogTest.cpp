/*
 * Drives the settings dialog through its own methods, with no window, and checks what a user's
 * choices do to the stored settings. Most tests load a written ini file, install it as the current
 * settings and let the dialog fill its controls from them. They then choose modes, tick boxes,
 * press keys or click, and look at the result, the settings and their modified marks. Focus is an
 * index into the control template, while a mode is a position among the radio buttons, two less
 * than that index.
 */
#include <gtest/gtest.h>

#include "app/SettingsDialog.h"
#include "foundation/ApplicationSettings.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

using Dialog = ApplicationSettingsDialog;

class SettingsDialogTest : public ::testing::Test {
protected:
    // Call this at most once in a test. A second call would destroy the installed settings before
    // Install hands them back, leaving previous dangling. The install comes before OnInitDialog,
    // which fills the controls from the current settings.
    void Open(const std::string& ini) {
        dir.Write("Meridane.ini", ini);
        settings = std::make_unique<ApplicationSettings>("Meridane.ini");
        previous = ApplicationSettings::Install(settings.get());
        dialog.OnInitDialog();
    }
    void TearDown() override {
        // A test that never called Open has installed nothing, and putting back the null previous
        // would change the current settings.
        if (settings)
            ApplicationSettings::Install(previous);
    }
    bool Modified(ApplicationSettingId id) const { return settings->Entry(id).modified; }

    ScopedTempDirectory dir;
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previous = nullptr;
    Dialog dialog;
};

TEST_F(SettingsDialogTest, TheTemplate) {
    const auto& controls = Dialog::Controls();
    ASSERT_EQ(13u, controls.size());
    EXPECT_EQ(Dialog::IDOK, controls[0].id);
    EXPECT_EQ(Dialog::DEFPUSHBUTTON, controls[0].kind);
    EXPECT_EQ(Dialog::IDCANCEL, controls.back().id);
    int radios = 0, disabled = 0;
    for (const auto& c : controls) {
        radios += c.kind == Dialog::RADIOBUTTON;
        disabled += c.disabled;
    }
    // The six modes are controls 2 to 7, the disabled Network button among them.
    EXPECT_EQ(6, radios);
    EXPECT_EQ(1, disabled);
    EXPECT_STREQ("Network", controls[4].text);
    EXPECT_TRUE(controls[4].disabled);
    EXPECT_STREQ("Meridane Application Settings", Dialog::CAPTION);
}

TEST_F(SettingsDialogTest, OpensWithTheSettingsShown) {
    Open("[Application]\nMode=Viewer\nPlaybackMode=1\n[Video]\nFullScreen=1\n");
    // Viewer is control 6 and the group begins at 2, so its mode number is 4.
    EXPECT_EQ(4, dialog.GetChosenMode());
    EXPECT_TRUE(dialog.IsChecked(Dialog::IDC_FULLSCREEN));
    EXPECT_TRUE(dialog.IsChecked(Dialog::IDC_PLAYBACK));
    EXPECT_TRUE(dialog.IsOkEnabled());
}

TEST_F(SettingsDialogTest, TheNetworkButtonCannotBeChosenButAStoredNetworkModeShows) {
    Open("[Application]\nMode=Network\n");
    EXPECT_EQ(Dialog::NETWORK_MODE, dialog.GetChosenMode());
    dialog.ChooseMode(0);
    dialog.ChooseMode(Dialog::NETWORK_MODE);
    EXPECT_EQ(0, dialog.GetChosenMode());
    // Modes run from 0 to 5, so 6 is refused and not clamped to the last one.
    dialog.ChooseMode(6);
    EXPECT_EQ(0, dialog.GetChosenMode());
}

TEST_F(SettingsDialogTest, OkStoresTheControlsInTheSettings) {
    Open("[Application]\nMode=Combat\n");
    dialog.ChooseMode(5);
    dialog.ToggleCheck(Dialog::IDC_FULLSCREEN);
    dialog.ToggleCheck(Dialog::IDC_PLAYBACK);
    dialog.OnOK();
    EXPECT_EQ(Dialog::IDOK, dialog.GetResult());
    EXPECT_EQ(5, dialog.initialView);
    EXPECT_EQ(APPLICATIONMODE_LAYOUT, settings->GetApplicationMode());
    EXPECT_TRUE(settings->GetFullScreen());
    EXPECT_TRUE(settings->GetPlaybackMode());
}

TEST_F(SettingsDialogTest, OkAlwaysMarksTheModeButAnUnchangedFullScreenStaysUnmarked) {
    Open("[Application]\nMode=Combat\n[Video]\nFullScreen=0\n");
    dialog.OnOK();
    EXPECT_TRUE(Modified(SETTING_Mode));
    EXPECT_FALSE(Modified(SETTING_FullScreen));
    EXPECT_EQ(APPLICATIONMODE_COMBAT, settings->GetApplicationMode());
}

TEST_F(SettingsDialogTest, CancelChangesNothing) {
    Open("[Application]\nMode=Combat\n");
    const std::string before = dir.Read("Meridane.ini");
    dialog.ChooseMode(0);
    dialog.ToggleCheck(Dialog::IDC_FULLSCREEN);
    dialog.OnCancel();
    EXPECT_EQ(Dialog::IDCANCEL, dialog.GetResult());
    EXPECT_EQ(APPLICATIONMODE_COMBAT, settings->GetApplicationMode());
    EXPECT_FALSE(settings->GetFullScreen());
    EXPECT_FALSE(Modified(SETTING_Mode));
    EXPECT_EQ(before, dir.Read("Meridane.ini"));
}

TEST_F(SettingsDialogTest, OkWithoutAModeIsDisabledAndChangesNothing) {
    Open("[Application]\nMode=Combat\n");
    dialog.initialView = -1; // as a mode the dialog cannot show would leave it
    // Passing false carries the members into the controls, so the -1 leaves no mode button chosen.
    dialog.DoDataExchange(false);
    EXPECT_FALSE(dialog.IsOkEnabled());
    dialog.OnOK();
    // A result of 0 means that neither OK nor Cancel has ended the dialog.
    EXPECT_EQ(0, dialog.GetResult());
    EXPECT_FALSE(Modified(SETTING_Mode));
    dialog.ChooseMode(3);
    dialog.OnOK();
    EXPECT_EQ(Dialog::IDOK, dialog.GetResult());
    EXPECT_EQ(APPLICATIONMODE_AUTOSTART, settings->GetApplicationMode());
}

// Indices into the template.
constexpr int OK = 0, FULL = 2, COMBAT = 3, AUTOSTART = 5, VIEWER = 6, LAYOUT = 7, PLAYBACK = 9, FULLSCREEN = 11,
              CANCEL = 12;

TEST_F(SettingsDialogTest, TabVisitsTheEnabledStopsAndTheModeGroupAtItsChoice) {
    Open("[Application]\nMode=Combat\n");
    EXPECT_EQ(OK, dialog.GetFocus());
    // The group counts as one stop, entered at Combat (3) and not at its first button (2); after
    // Cancel (12) the focus wraps to OK (0).
    const int order[] = {COMBAT, PLAYBACK, FULLSCREEN, CANCEL, OK};
    for (int expected : order) {
        dialog.Tab(false);
        EXPECT_EQ(expected, dialog.GetFocus());
    }
    dialog.Tab(true);
    EXPECT_EQ(CANCEL, dialog.GetFocus());
}

TEST_F(SettingsDialogTest, WithoutAModeOkIsNoTabStop) {
    Open("[Application]\nMode=Combat\n");
    dialog.initialView = -1;
    dialog.DoDataExchange(false);
    dialog.Tab(true);
    EXPECT_EQ(CANCEL, dialog.GetFocus());
    dialog.Tab(false);
    EXPECT_EQ(FULL, dialog.GetFocus()) << "past the disabled OK to the group's first button";
}

TEST_F(SettingsDialogTest, ArrowsWalkTheModeGroupPastTheDisabledButton) {
    Open("[Application]\nMode=Combat\n");
    dialog.Tab(false);
    // From Combat (3) the step passes the disabled Network (4) to Autostart (5), and the choice
    // moves with the focus: 5 less 2 is mode 3.
    dialog.Arrow(1);
    EXPECT_EQ(AUTOSTART, dialog.GetFocus());
    EXPECT_EQ(3, dialog.GetChosenMode());
    dialog.Arrow(-1);
    dialog.Arrow(-1);
    EXPECT_EQ(FULL, dialog.GetFocus());
    dialog.Arrow(-1);
    EXPECT_EQ(LAYOUT, dialog.GetFocus()) << "round to the last";
    EXPECT_EQ(5, dialog.GetChosenMode());
}

TEST_F(SettingsDialogTest, SpaceReturnAndClicks) {
    Open("[Application]\nMode=Combat\n");
    // Two tabs lead from OK over the mode group to the playback box, which Space then ticks.
    dialog.Tab(false);
    dialog.Tab(false);
    dialog.Space();
    EXPECT_TRUE(dialog.IsChecked(Dialog::IDC_PLAYBACK));
    dialog.Click(28, 57); // Network: disabled
    EXPECT_EQ(1, dialog.GetChosenMode());
    dialog.Click(86, 39);
    EXPECT_EQ(VIEWER, dialog.GetFocus());
    EXPECT_EQ(4, dialog.GetChosenMode());
    dialog.Click(20, 80); // the frame of a group box: nothing
    EXPECT_EQ(VIEWER, dialog.GetFocus());
    dialog.Return(); // from a mode button: OK
    EXPECT_EQ(Dialog::IDOK, dialog.GetResult());
    EXPECT_EQ(APPLICATIONMODE_VIEWER, settings->GetApplicationMode());
    EXPECT_TRUE(settings->GetPlaybackMode());
}

TEST_F(SettingsDialogTest, AClickOnCancelCancels) {
    Open("[Application]\nMode=Combat\n");
    dialog.Click(90, 120);
    EXPECT_EQ(Dialog::IDCANCEL, dialog.GetResult());
    // -1 means no control at that point.
    EXPECT_EQ(-1, Dialog::ControlAt(0, 0));
    EXPECT_EQ(OK, Dialog::ControlAt(30, 118));
}

TEST_F(SettingsDialogTest, HeadlessTheDialogIsNotShownAndTheSettingsStay) {
    Open("[Application]\nMode=Viewer\n");
    // Headless, DoModal answers OK without storing anything: OnOK would have marked the mode, and
    // the mark is not set.
    EXPECT_EQ(Dialog::IDOK, dialog.DoModal());
    EXPECT_EQ(APPLICATIONMODE_VIEWER, settings->GetApplicationMode());
    EXPECT_FALSE(Modified(SETTING_Mode));
}

} // namespace
