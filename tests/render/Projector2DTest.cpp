// The projector base: window corners, client rectangle, point tests and the
// conversions between pixels and normalised coordinates; windowed set-up.
#include <gtest/gtest.h>

#include "platform/video/Presenter.h"
#include "render/projectors/Projector2DDX.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/ProjectorFixture.h"

// These tests build a Projector2DDX on the fixture's window, windowed or full screen, and compare
// what it reports with numbers worked out from the desktop, the frame and the mode. The windowed
// tests follow the frame round the desktop and pixels from the back buffer to the presented frame.
// The full-screen test shows which calls then ignore the window. Constructing a projector also
// registers it for TheProjector2D, and its destructor takes it out again.
TEST_F(ProjectorFixture, WindowedProjectorOpensCentredAndCyclesTheDesktopCorners) {
    Projector2DDX p(window.get(), false); // on the 1024x768 desktop of the fake machine
    EXPECT_EQ((plat::Rect{190, 142, 834, 626}), window->Frame());
    // The frame is 644x484, the 640x480 picture with 2 pixels on each side. The fifth step repeats
    // the first, so the cycle has four corners.
    const plat::Point corners[] = {{374, 10}, {374, 278}, {10, 278}, {10, 10}, {374, 10}};
    for (const plat::Point& c : corners) {
        p.CycleWindowPosition();
        EXPECT_EQ(c.x, window->Frame().left);
        EXPECT_EQ(c.y, window->Frame().top);
    }
    plat::Rect dest;
    ASSERT_TRUE(p.GetDestRect(dest));
    EXPECT_EQ((plat::Rect{376, 12, 1016, 492}), dest);
    // The right and bottom edges still count as inside: x 1016 is accepted and 1017 is not.
    const plat::Point inside[] = {{376, 12}, {1016, 492}}, outside[] = {{375, 12}, {1017, 12}};
    for (const plat::Point& pt : inside)
        EXPECT_TRUE(p.IsInsideScreen(&pt));
    for (const plat::Point& pt : outside)
        EXPECT_FALSE(p.IsInsideScreen(&pt));
    int w, h;
    p.GetScreenSize(&w, &h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    EXPECT_EQ(32, p.GetPixelDepth());

    // Left of or above the window is a negative fraction, not a huge one.
    double nx, ny;
    // Fractions are counted from the frame's corner at 374,10, so 320/640 gives 0.5; below, 310 -
    // 374 = -64 and 4 - 10 = -6.
    p.ScreenToNormalized(374 + 320, 10 + 240, &nx, &ny);
    EXPECT_DOUBLE_EQ(0.5, nx);
    EXPECT_DOUBLE_EQ(0.5, ny);
    p.ScreenToNormalized(310, 4, &nx, &ny);
    EXPECT_DOUBLE_EQ(-64.0 / 640, nx);
    EXPECT_DOUBLE_EQ(-6.0 / 480, ny);

    EXPECT_EQ(0, p.GetNumDisplayModes());
    EXPECT_EQ(0, p.GetCurrentDriver());
    EXPECT_EQ(16, p.GetZBufferDepth());
    EXPECT_ASSERTION(p.GetCurrentDisplayMode(), "ddInfo.curDriver < ddInfo.numDrivers");
    EXPECT_ASSERTION(p.SetScreenMode(800, 600, 16), "fullScreen");
}

TEST_F(ProjectorFixture, WindowedFlipShowsTheBackBufferInTheWindow) {
    Projector2DDX p(window.get(), false);
    const unsigned short back = p.GetBackSurf();
    p.ClearSurf(back, 0, 0, 255);
    // Right and bottom are exclusive, so this rectangle is the single pixel 0,0.
    const plat::Rect corner{0, 0, 1, 1};
    p.FillRect(back, &corner, p.MakePixelColor(255, 255, 255));
    const uint64_t before = plat::LastPresentedFrame().count;
    p.Flip();
    const plat::PresentedFrame& shown = plat::LastPresentedFrame();
    EXPECT_EQ(before + 1, shown.count);
    ASSERT_EQ(640, shown.width);
    ASSERT_EQ(480, shown.height);
    EXPECT_EQ(0xFFFFFFu, shown.pixels[0]);
    EXPECT_EQ(0x0000FFu, shown.pixels[640 * 480 - 1]);

    // Straight onto the screen: never keyed, placed in the window.
    unsigned short box = 0;
    ASSERT_TRUE(p.CreateQevSurf(&box, 4, 4, "box"));
    p.ClearSurf(box, 255, 0, 0);
    // The key equals the fill colour, so a keyed copy would leave the presented pixel blue.
    p.SetColorKey(box, 255, 0, 0);
    ASSERT_TRUE(p.BltSurfToPrimSurf(box, 10, 20, true));
    EXPECT_EQ(0xFF0000u, plat::LastPresentedFrame().pixels[20 * 640 + 10]);
    EXPECT_FALSE(p.BltSurfToPrimSurf(MAXQEVSURFS, 0, 0, false));
    p.FlipToGDISurface();
    EXPECT_EQ(0u, plat::LastPresentedFrame().pixels[0]);
}

TEST_F(ProjectorFixture, FullScreenConversionsUseTheModeFromTheOrigin) {
    Projector2DDX p(window.get(), true);
    const plat::Point far{5000, 5000};
    EXPECT_TRUE(p.IsInsideScreen(&far));
    // Odd values show that a refused GetDestRect leaves the caller's rectangle untouched.
    plat::Rect dest{1, 2, 3, 4};
    EXPECT_FALSE(p.GetDestRect(dest));
    EXPECT_EQ((plat::Rect{1, 2, 3, 4}), dest);
    const plat::Rect frame = window->Frame();
    p.CycleWindowPosition();
    EXPECT_EQ(frame, window->Frame());
    int l, t, r, b;
    // The arguments are left, top, width and height, and the result is inclusive: 160 + 320 - 1 =
    // 479 and 240 + 120 - 1 = 359.
    p.NormalizedToScreenRect(0.25f, 0.5f, 0.5f, 0.25f, &l, &t, &r, &b);
    EXPECT_EQ(160, l);
    EXPECT_EQ(240, t);
    EXPECT_EQ(479, r);
    EXPECT_EQ(359, b);
    double nx, ny;
    p.ScreenToNormalized(320, 240, &nx, &ny);
    EXPECT_DOUBLE_EQ(0.5, nx);
    EXPECT_DOUBLE_EQ(0.5, ny);
    EXPECT_EQ(0, p.SelectDriver(1));
    EXPECT_EQ(&p, TheProjector2D());
}

TEST_F(ProjectorFixture, TheProjectorIsGoneAfterItsDestructor) {
    { Projector2DDX p(window.get(), false); }
    EXPECT_ASSERTION(TheProjector2D(), "projector2D");
}
