#include <gtest/gtest.h>

#include "app/SplashWnd.h"
#include "platform/sys/Clock.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "tools/sampledata/SampleData.h"

TEST(SplashWnd, TheFileFollowsTheDesktopWidthUpTo1600) {
    EXPECT_EQ("pre alpha splash 1024.bmp", SplashWnd::FileName(1024));
    EXPECT_EQ("pre alpha splash 640.bmp", SplashWnd::FileName(640));
    EXPECT_EQ("pre alpha splash 1600.bmp", SplashWnd::FileName(1920));
}

TEST(SplashWnd, WithoutThePictureNothingIsShownAndHidingFindsNothing) {
    ScopedTempDirectory dir;
    SplashWnd splash;
    EXPECT_FALSE(splash.Show(1024, 768));
    EXPECT_FALSE(splash.IsShown());
    splash.WaitAndHide();
}

TEST(SplashWnd, HeadlessThePictureLoadsButNoWindowIsMade) {
    ScopedTempDirectory dir;
    sampledata::WriteImages(dir.Path());
    SplashWnd splash;
    EXPECT_FALSE(splash.Show(1280, 1024));
    EXPECT_FALSE(splash.IsShown());
    splash.WaitAndHide();
}

// The program's pictures are files: a bitmap asked for by resource id is
// refused, whatever the id, and the picture already held stays.
TEST(SplashWnd, ABitmapResourceIsRefusedAndLeavesThePictureAsItWas) {
    ScopedTempDirectory dir;
    sampledata::WriteImages(dir.Path());
    BmpImage picture;
    ASSERT_TRUE(SplashWnd::LoadBitmapFile(SplashWnd::FileName(640).c_str(), &picture));
    const BmpImage before = picture;
    for (int id : {0, 1, 101, 130, -1}) {
        EXPECT_FALSE(SplashWnd::LoadBitmapResource(id, &picture)) << id;
        EXPECT_EQ(before.width, picture.width) << id;
        EXPECT_EQ(before.height, picture.height) << id;
        EXPECT_EQ(before.pixels, picture.pixels) << id;
    }
}

TEST(SplashWnd, TimerAndHidingBelongToTheirKindOfSplash) {
    ScopedTempDirectory dir;
    sampledata::WriteImages(dir.Path());
    SplashWnd plain;
    EXPECT_ASSERTION(plain.OnTimer(1), "m_nDuration != 0");
    auto* timed = new SplashWnd(7, 2000);
    timed->Show(800, 600);
    EXPECT_EQ(1u, timed->GetTimerID());
    EXPECT_ASSERTION(timed->WaitAndHide(), "m_nDuration==0");
    timed->OnTimer(2); // another timer's message: still here
    EXPECT_EQ(1u, timed->GetTimerID());
    timed->OnTimer(1); // closes and deletes itself
}

// A splash with a duration starts its timer when shown and goes by itself
// at the main thread's first look at the timers once its time has passed,
// shown or not; one without stays, whatever the time, until it is hidden.
TEST(SplashWnd, ATimedSplashGoesAfterItsTimeAndAnUntimedOneStaysUntilHidden) {
    ScopedTempDirectory dir;
    sampledata::WriteImages(dir.Path());
    plat::ScopedManualClock clock(5000);
    SplashWnd untimed;
    // Shown where there is a display; headless its picture loads and no window is made.
    const bool shown = untimed.Show(1024, 768);
    EXPECT_EQ(shown, untimed.IsShown());
    ASSERT_EQ(0, SplashWnd::WaitingTimedSplashes());
    auto* timed = new SplashWnd(7, 2000);
    timed->Show(1024, 768);
    ASSERT_EQ(1, SplashWnd::WaitingTimedSplashes()) << "its timer started";
    struct Step {
        uint32_t advance;
        int waiting;
    };
    for (const Step& step : {Step{0, 1}, Step{1999, 1}, Step{1, 0}, Step{60000, 0}}) {
        clock->Advance(step.advance);
        SplashWnd::DeliverTimers();
        EXPECT_EQ(step.waiting, SplashWnd::WaitingTimedSplashes()) << "at " << plat::TimeGetTime() - 5000 << " ms";
        EXPECT_EQ(shown, untimed.IsShown()) << "the untimed splash stays, at " << plat::TimeGetTime() - 5000 << " ms";
    }
    EXPECT_EQ(0u, untimed.GetTimerID());
    // Hiding is its own: no check fires, no timed splash is touched, no window stays.
    EXPECT_NO_THROW(untimed.WaitAndHide());
    EXPECT_FALSE(untimed.IsShown());
    EXPECT_EQ(0u, untimed.GetTimerID());
    EXPECT_EQ(0, SplashWnd::WaitingTimedSplashes());
    EXPECT_NO_THROW(untimed.WaitAndHide()) << "hiding again finds nothing";
}

// A self-closing splash whose time never came before the program ends goes
// with it; one whose picture is missing starts no timer (its creator keeps it).
TEST(SplashWnd, TimedSplashesStillWaitingGoAtTheEndAndOneWithoutPictureStartsNoTimer) {
    ScopedTempDirectory dir;
    plat::ScopedManualClock clock(5000);
    SplashWnd missing(7, 2000);
    EXPECT_FALSE(missing.Show(1024, 768));
    EXPECT_EQ(0u, missing.GetTimerID());
    EXPECT_EQ(0, SplashWnd::WaitingTimedSplashes());
    sampledata::WriteImages(dir.Path());
    (new SplashWnd(8, 2000))->Show(640, 480);
    (new SplashWnd(9, 500))->Show(640, 480);
    ASSERT_EQ(2, SplashWnd::WaitingTimedSplashes());
    SplashWnd::CloseTimedSplashes();
    EXPECT_EQ(0, SplashWnd::WaitingTimedSplashes());
}

#include "app/MeridaneApp.h"
#include "app/MeridaneWin.h"
#include "tests/app/ShellTestSupport.h"

namespace {

struct SplashAtStartUp : ShellFixture {};

TEST_F(SplashAtStartUp, StartUpMakesTheSplashAndTheRenderLoopTakesItAway) {
    sampledata::WriteImages(dir.Path());
    MeridaneApp app;
    ASSERT_TRUE(app.InitInstance()); // headless: the settings dialog is not shown, OK all the same
    ASSERT_NE(nullptr, MeridaneApp::splashWindow);
    EXPECT_FALSE(MeridaneApp::splashWindow->IsShown()) << "headless";
    MeridaneApp::HideSplash();
    EXPECT_EQ(nullptr, MeridaneApp::splashWindow);
    app.ExitInstance();
}

TEST_F(SplashAtStartUp, NoSplashWhenTheSettingIsOff) {
    settings.SetBool(SETTING_SplashScreen, false);
    MeridaneApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(nullptr, MeridaneApp::splashWindow);
    app.ExitInstance();
}

} // namespace
