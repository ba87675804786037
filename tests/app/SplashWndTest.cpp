#include <gtest/gtest.h>

#include "app/SplashWnd.h"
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
