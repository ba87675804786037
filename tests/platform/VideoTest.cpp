// The display layer: drivers, cooperative levels and modes, flip chains,
// windowed presentation through a clipper, gamma at presentation, window
// activation and text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/surface/Text.h"
#include "platform/video/Display.h"
#include "platform/video/Machine.h"
#include "platform/video/Presenter.h"
#include "platform/video/SoftwareGl.h"
#include "platform/video/Window.h"

using namespace plat;

namespace {

// Exercises the display layer against a machine description that the fixture swaps in, with three
// drivers: the default one, a second that can be created and a third that cannot. A display test
// creates a Display, usually sets a cooperative level, makes surfaces from a SurfaceDesc and then
// reads the result from LastPresentedFrame() or from locked pixels. The machine, its gamma ramp
// and the last frame are global, so TearDown restores the first two and the tests compare the
// frame count with an earlier value. The remaining tests cover window activation, fonts, text
// drawing, frame conversion and an environment setting.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        MachineInfo m = DefaultMachine();
        DriverInfo second = SoftwareDriver();
        second.primary = false;
        second.description = "second";
        DriverInfo broken = SoftwareDriver();
        broken.primary = false;
        broken.creatable = false;
        // The position in this list is the driver's id: DriverId 1 finds "second" and DriverId 2
        // finds the driver that cannot be created.
        m.drivers = {m.drivers[0], second, broken};
        // Must come before a test calls Display::Create, which looks up its driver in the current
        // machine.
        SetMachine(m);
        SetMachineGammaRamp(GammaRamp::Identity());
        // The outer size is 4 larger each way than the 640 by 480 client area, which leaves a
        // border of 2 pixels on each side.
        window = Window::Create("test", 100, 50, 644, 484);
    }
    // Both settings outlive the fixture, so without this a test that sets a small machine or a
    // halving ramp would change the results of the next one.
    void TearDown() override {
        SetMachine(DefaultMachine());
        SetMachineGammaRamp(GammaRamp::Identity());
    }
    std::unique_ptr<Window> window;
};

} // namespace

TEST_F(VideoTest, TheHeadlessBackendIsChosenForTests) { EXPECT_TRUE(IsHeadless()); }

TEST_F(VideoTest, DriversAreEnumeratedAndCreated) {
    std::vector<bool> withId;
    // The default driver is reported with a null id, and the others carry one. The driver that
    // cannot be created is listed all the same.
    Display::EnumerateDrivers([&](const DriverId* id, const DriverInfo&) {
        withId.push_back(id != nullptr);
        return true;
    });
    EXPECT_EQ((std::vector<bool>{false, true, true}), withId);
    Display* d = nullptr;
    // Ids index the list built in SetUp, so 7 lies past its three entries.
    const DriverId second{1}, broken{2}, missing{7};
    ASSERT_EQ(Result::Ok, Display::Create(&second, &d));
    EXPECT_EQ("second", d->Driver().description);
    DriverCaps caps;
    ASSERT_EQ(Result::Ok, d->GetCaps(&caps, nullptr));
    // 32u << 20 is 33,554,432 bytes, the budget the flip chain test below counts down from.
    EXPECT_EQ(32u << 20, caps.videoMemoryTotal);
    EXPECT_TRUE(caps.canCalibrateGamma);
    d->Release();
    // A listed driver that refuses creation and an id that names no driver give different errors.
    EXPECT_EQ(Result::Generic, Display::Create(&broken, &d));
    EXPECT_EQ(Result::InvalidParams, Display::Create(&missing, &d));
}

TEST_F(VideoTest, ModesNeedTheExclusiveDisplayAndMustBeListed) {
    Display* d = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &d));
    std::vector<DisplayMode> modes;
    d->EnumDisplayModes([&](const DisplayMode& m) { modes.push_back(m); return true; });
    EXPECT_EQ(8u, modes.size());
    // The mode is a listed one, so the refusal comes from the cooperative level that has not been
    // set yet.
    EXPECT_EQ(Result::NoExclusiveMode, d->SetDisplayMode(800, 600, 16));
    ASSERT_EQ(Result::Ok, d->SetCooperativeLevel(window.get(), CoopExclusive | CoopFullScreen));
    // One line more than a listed mode is enough for refusal: sizes are matched exactly, not
    // rounded to the nearest mode.
    EXPECT_EQ(Result::InvalidMode, d->SetDisplayMode(800, 601, 16));
    ASSERT_EQ(Result::Ok, d->SetDisplayMode(800, 600, 32));
    EXPECT_EQ((DisplayMode{800, 600, 32}), d->CurrentMode());
    // CoopExclusive has to come together with CoopFullScreen, even on a display that already holds
    // both.
    EXPECT_EQ(Result::InvalidParams, d->SetCooperativeLevel(window.get(), CoopExclusive));
    d->Release();
}

TEST_F(VideoTest, AFlipChainShowsItsBackBufferAndLivesWithinTheBudget) {
    Display* d = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &d));
    ASSERT_EQ(Result::Ok, d->SetCooperativeLevel(window.get(), CoopExclusive | CoopFullScreen));
    ASSERT_EQ(Result::Ok, d->SetDisplayMode(640, 480, 16));
    SurfaceDesc desc;
    // No width or height is given: a primary surface takes its size and format from the display
    // mode set just before.
    desc.caps = CapsPrimary | CapsFlip | CapsComplex | CapsVideoMemory;
    desc.backBufferCount = 1;
    Surface* front = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &front));
    // Front and back buffer each take 640 * 480 * 2 = 614,400 bytes at 16 bits a pixel, so
    // 1,228,800 bytes leave the budget.
    EXPECT_EQ((32u << 20) - 2u * 640 * 480 * 2, d->VideoMemoryFree());
    Surface* back = nullptr;
    // This hands out a reference of its own, which is given back further down before the front
    // buffer goes.
    ASSERT_EQ(Result::Ok, front->GetAttachedSurface(CapsBackBuffer, &back));
    EXPECT_EQ(Rgb565Format(), back->Format());
    EXPECT_TRUE(back->Caps() & CapsBackBuffer);
    // 0xF800 sets the five red bits of a 5-6-5 pixel. Presentation widens them to a full 8 bits,
    // so the frame shows 0xFF0000.
    ASSERT_EQ(Result::Ok, back->ColorFill(nullptr, 0xF800));
    const uint64_t before = LastPresentedFrame().count;
    ASSERT_EQ(Result::Ok, front->Flip(FlipWait));
    EXPECT_EQ(before + 1, LastPresentedFrame().count);
    // The fill covered the whole buffer, so one pixel away from the corner, here row 1, column
    // 594, stands for the rest.
    EXPECT_EQ(0xFF0000u, LastPresentedFrame().pixels[1234]);
    // The chain is flipped through its front surface; the attached back buffer refuses.
    EXPECT_EQ(Result::NotFlippable, back->Flip(FlipWait));
    // The red was drawn in the buffer that the flip brought to the screen. Nothing was drawn in
    // the other one, so the same pixel reads 0 after this call.
    ASSERT_EQ(Result::Ok, d->FlipToGDISurface());
    EXPECT_EQ(0u, LastPresentedFrame().pixels[1234]);

    // Losing the display: the chain refuses to flip until restored.
    d->LoseSurfaces();
    EXPECT_EQ(Result::SurfaceLost, front->Flip(FlipWait));
    ASSERT_EQ(Result::Ok, d->RestoreAllSurfaces());
    EXPECT_EQ(Result::Ok, front->Flip(FlipWait));

    back->Release();
    EXPECT_EQ(0u, front->Release()); // the back buffer goes with it
    // With the chain gone the full budget is free again, which shows that both buffers were given
    // back.
    EXPECT_EQ(32u << 20, d->VideoMemoryFree());

    MachineInfo small = DefaultMachine();
    // One byte short of the two buffers: 1,228,799 against the 1,228,800 they need.
    small.drivers[0].videoMemoryBytes = 640 * 480 * 2 * 2 - 1;
    // Only displays created from here on see the small machine; d was made earlier and is still
    // alive.
    SetMachine(small);
    Display* tiny = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &tiny));
    tiny->SetCooperativeLevel(window.get(), CoopExclusive | CoopFullScreen);
    tiny->SetDisplayMode(640, 480, 16);
    // The front buffer alone would fit, so the refusal shows that the whole chain is counted
    // against the budget.
    EXPECT_EQ(Result::OutOfVideoMemory, tiny->CreateSurface(desc, &front));
    tiny->Release();
    d->Release();
}

TEST_F(VideoTest, SurfacesStillAliveEndWithTheDisplayAttachmentsIncluded) {
    Display* d = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &d));
    SurfaceDesc desc;
    desc.width = desc.height = 8;
    desc.caps = CapsOffscreen | CapsDevice3D;
    Surface* target = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &target));
    // Only the caps change, so the depth surfaces keep the 8 by 8 size of the target they are
    // attached to.
    desc.caps = CapsZBuffer;
    Surface* depth = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &depth));
    ASSERT_EQ(Result::Ok, target->AddAttachedSurface(depth));
    Surface* other = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &other));
    // The same depth surface now hangs on two owners, the case in which a careless teardown would
    // release it twice.
    ASSERT_EQ(Result::Ok, other->AddAttachedSurface(depth));
    EXPECT_EQ(0u, d->Release()); // nothing is released twice, nothing is left behind
}

TEST_F(VideoTest, WindowedBlitsAreClippedToTheWindowAndPresentedWithGamma) {
    Display* d = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &d));
    // At the normal level no mode is set, so the primary surface created next is the desktop
    // itself, 1024 wide and 32 bits deep.
    ASSERT_EQ(Result::Ok, d->SetCooperativeLevel(window.get(), CoopNormal));
    SurfaceDesc desc;
    desc.caps = CapsPrimary;
    Surface* primary = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &primary));
    EXPECT_EQ(1024, primary->Width());
    EXPECT_EQ(Xrgb8888Format(), primary->Format());
    EXPECT_EQ(32u << 20, d->VideoMemoryFree()); // the desktop's own memory
    Clipper* clipper = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateClipper(&clipper));
    ASSERT_EQ(Result::Ok, clipper->SetWindow(window.get()));
    ASSERT_EQ(Result::Ok, primary->SetClipper(clipper));
    // The test's own reference can go at once: the blit below is still clipped, so the primary
    // keeps the clipper alive.
    clipper->Release();

    GammaRamp ramp = GammaRamp::Identity();
    // Ramp entries are 16 bits wide and presentation uses the high byte, so full red comes out as
    // 0x80 and white as 0x80FFFF.
    ramp.red[255] = 0x8000;
    ASSERT_EQ(Result::Ok, primary->SetGammaRamp(ramp));
    // Starts from a fresh description, or CapsPrimary would carry over to the back surface.
    desc = SurfaceDesc{};
    desc.width = 640;
    desc.height = 480;
    Surface* back = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &back));
    back->ColorFill(nullptr, 0xFFFFFF);
    // The window's client area starts at (102, 52); a rectangle hanging over its edge is cut.
    const Rect over{90, 40, 742, 540};
    ASSERT_EQ(Result::Ok, primary->Blt(&over, back, nullptr, 0));
    const PresentedFrame& shown = LastPresentedFrame();
    // The presented frame has the size of the client area, not of the desktop.
    ASSERT_EQ(640, shown.width);
    ASSERT_EQ(480, shown.height);
    EXPECT_EQ(0x80FFFFu, shown.pixels[0]);
    LockedBits bits;
    ASSERT_EQ(Result::Ok, primary->Lock(&bits));
    EXPECT_EQ(0u, ReadPixel(bits.bits + 51 * bits.pitch + 102 * 4, 4)); // outside the window: untouched
    // The surface itself still holds plain white. The ramp acts on the presented copy and never on
    // the stored pixels.
    EXPECT_EQ(0xFFFFFFu, ReadPixel(bits.bits + 52 * bits.pitch + 102 * 4, 4));
    primary->Unlock();
    back->Release();
    primary->Release();
    d->Release();
}

TEST_F(VideoTest, AWindowOffTheDesktopShowsNothing) {
    Display* d = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &d));
    ASSERT_EQ(Result::Ok, d->SetCooperativeLevel(window.get(), CoopNormal));
    SurfaceDesc desc;
    desc.caps = CapsPrimary;
    Surface* primary = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &primary));
    Clipper* clipper = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateClipper(&clipper));
    ASSERT_EQ(Result::Ok, clipper->SetWindow(window.get()));
    ASSERT_EQ(Result::Ok, primary->SetClipper(clipper));
    clipper->Release();
    const uint64_t before = LastPresentedFrame().count;
    // The window lies right of the 1024 wide desktop, then below it, then left of it: at x = -1000
    // its right edge is at -356.
    for (const Point& at : {Point{2000, 10}, Point{10, 2000}, Point{-1000, 10}}) {
        ASSERT_TRUE(window->SetPosition(at.x, at.y, 644, 484));
        LockedBits bits;
        // Unlocking and filling are both tried, since either one changes the primary and could
        // present a frame.
        ASSERT_EQ(Result::Ok, primary->Lock(&bits));
        ASSERT_EQ(Result::Ok, primary->Unlock());
        // A fill whose visible part is empty still succeeds.
        EXPECT_EQ(Result::Ok, primary->ColorFill(nullptr, 0xFFFFFF));
    }
    EXPECT_EQ(before, LastPresentedFrame().count);
    primary->Release();
    d->Release();
}

TEST_F(VideoTest, ActivationChangesReachTheHandlerOnce) {
    std::vector<bool> seen;
    // The handler hears of changes, not of notifications: the second false repeats the known state
    // and is dropped.
    window->SetActivationHandler([&](bool active) { seen.push_back(active); });
    window->NotifyActivation(false);
    window->NotifyActivation(false);
    window->NotifyActivation(true);
    EXPECT_EQ((std::vector<bool>{false, true}), seen);
    EXPECT_TRUE(window->SetPosition(10, 10, 644, 484));
    // The 2 pixel border puts the client corner at (12, 12) and its far corner at 12 + 640 and 12
    // + 480.
    EXPECT_EQ((Rect{12, 12, 652, 492}), window->ClientRect());
}

TEST_F(VideoTest, FontsMeasureConsistentlyAtTheirHeights) {
    for (auto [height, weight, face] : {std::tuple{10, 400, "Arial"}, {14, 400, "Arial"}, {26, 700, "Arial"},
                                        {20, 400, "TavrinCondensed"}}) {
        auto font = Font::Create(height, weight, face);
        ASSERT_NE(nullptr, font) << face;
        EXPECT_EQ(height, font->Height());
        EXPECT_GT(font->Ascent(), height / 2);
        int previous = 0;
        const char text[] = "Meridane 1999!";
        // sizeof counts the closing null, so n runs from 1 to 14 and measures each prefix up to
        // the whole text.
        for (int n = 1; n < int(sizeof text); ++n) {
            int w, h;
            font->Measure(text, n, &w, &h);
            // Equal widths are allowed between neighbouring prefixes; only a shrinking one would
            // be wrong.
            EXPECT_GE(w, previous);
            EXPECT_EQ(height, h);
            previous = w;
        }
        EXPECT_GT(previous, height);
    }
    auto bold = Font::Create(26, 700, "Arial");
    auto normal = Font::Create(26, 400, "Arial");
    int wb, wn, h;
    bold->Measure("WWWW", 4, &wb, &h);
    normal->Measure("WWWW", 4, &wn, &h);
    EXPECT_GT(wb, wn);
}

TEST_F(VideoTest, TextIsPlacedByItsAlignmentAndClippedToTheSurface) {
    Display* d = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &d));
    SurfaceDesc desc;
    // The surface names its own pixel format, so the scan below can read 4 bytes a pixel whatever
    // the desktop uses.
    desc.caps = CapsOffscreen | CapsSystemMemory;
    desc.width = 200;
    desc.height = 60;
    desc.hasPixelFormat = true;
    desc.pixelFormat = Xrgb8888Format();
    Surface* s = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateSurface(desc, &s));
    auto font = Font::Create(20, 400, "Arial");
    // The columns and rows that hold text after drawing "HH" at (100, 30).
    auto inked = [&](uint32_t align) {
        s->ColorFill(nullptr, 0);
        TextContext* dc = nullptr;
        EXPECT_EQ(Result::Ok, s->GetDC(&dc));
        dc->SelectFont(font.get());
        dc->SetTextColor(Rgb(255, 255, 255));
        EXPECT_NE(kTextAlignError, dc->SetTextAlign(align));
        EXPECT_TRUE(dc->TextOut(100, 30, "HH", 2));
        LockedBits bits;
        // The surface cannot be locked while its text context is out, so ReleaseDC has to come
        // before the scan.
        EXPECT_EQ(Result::SurfaceBusy, s->Lock(&bits));
        s->ReleaseDC(dc);
        EXPECT_EQ(Result::Ok, s->Lock(&bits));
        // Starts inside out, so the first inked pixel sets all four sides. If nothing was drawn,
        // right and bottom stay at -1.
        Rect box{200, 60, -1, -1};
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (ReadPixel(bits.bits + y * bits.pitch + x * 4, 4) == 0xFFFFFF) {
                    // Right and bottom are one past the last inked pixel, hence the + 1.
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
                }
        s->Unlock();
        return box;
    };
    const Rect topLeft = inked(AlignLeft | AlignTop);
    EXPECT_GE(topLeft.left, 100);
    EXPECT_GE(topLeft.top, 30);
    const Rect right = inked(AlignRight | AlignTop);
    // The right side is exclusive, so 100 here means that column 99 is the last one inked.
    EXPECT_LE(right.right, 100);
    const Rect centre = inked(AlignCenter | AlignTop);
    EXPECT_LT(centre.left, 100);
    EXPECT_GT(centre.right, 100);
    const Rect bottom = inked(AlignLeft | AlignBottom);
    EXPECT_LE(bottom.bottom, 30);
    const Rect baseline = inked(AlignLeft | AlignBaseline);
    EXPECT_EQ(30, baseline.bottom); // "H" sits on the baseline
    // Past the surface's edge nothing is written outside it.
    s->ColorFill(nullptr, 0);
    TextContext* dc = nullptr;
    ASSERT_EQ(Result::Ok, s->GetDC(&dc));
    dc->SelectFont(font.get());
    // Starts 10 columns and 10 rows from the far corner with a font 20 high, so it runs over both
    // edges. Clipped text still counts as drawn.
    EXPECT_TRUE(dc->TextOut(190, 50, "Meridane", 8));
    EXPECT_TRUE(dc->TextOut(-30, -10, "Meridane", 8));
    // 4 is not an accepted alignment, and the error value reports it.
    EXPECT_EQ(kTextAlignError, dc->SetTextAlign(4));
    // Without a selected font TextOut has nothing to draw with and returns false.
    dc->SelectFont(nullptr);
    EXPECT_FALSE(dc->TextOut(0, 0, "x", 1));
    s->ReleaseDC(dc);
    s->Release();
    d->Release();
}

// A frame converted into a texture's rows, which may be longer than the
// frame's, comes out as ConvertFrame makes it, with and without a ramp; the
// rows' ends past the frame are left alone.
TEST_F(VideoTest, AFrameConvertedIntoLongerRowsIsTheConvertedFrame) {
    // The top bytes are filled with stray values to show that conversion drops them.
    const uint32_t pixels[2][3] = {{0xAB102030u, 0x00FFFFFFu, 0x12000080u}, {0xFF7F7F7Fu, 0x00010203u, 0x80C0D0E0u}};
    FrameView view;
    view.bits = reinterpret_cast<const uint8_t*>(pixels);
    // The view's pitch is in bytes, 12 for three pixels, while ConvertFrameInto below takes its
    // row length in pixels.
    view.pitch = sizeof pixels[0];
    view.width = 3;
    view.height = 2;
    view.format = Xrgb8888Format();
    GammaRamp half = GammaRamp::Identity();
    // i * 257 spreads 0 to 255 over the 16 bit range; half of it sends 255 to 0x7FFF, which shows
    // as 0x7F.
    for (int i = 0; i < 256; ++i)
        half.red[i] = half.green[i] = half.blue[i] = uint16_t(i * 257 / 2);
    for (bool identity : {true, false}) {
        SetMachineGammaRamp(identity ? GammaRamp::Identity() : half);
        PresentedFrame converted;
        ConvertFrame(view, &converted);
        // Two rows of five, filled with a marker, so a write into the two spare pixels of a row
        // would show.
        std::vector<uint32_t> rows(2 * 5, 0xDEADBEEFu);
        ConvertFrameInto(view, rows.data(), 5);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(converted.pixels[size_t(y) * 3 + x], rows[size_t(y) * 5 + x]) << x << "," << y;
                if (identity) {
                    EXPECT_EQ(pixels[y][x] & 0xFFFFFFu, rows[size_t(y) * 5 + x]) << "as drawn, without the unused byte";
                }
            }
            EXPECT_EQ(0xDEADBEEFu, rows[size_t(y) * 5 + 3]);
            EXPECT_EQ(0xDEADBEEFu, rows[size_t(y) * 5 + 4]);
        }
    }
    PresentedFrame halved; // the ramp was applied: the last one set halves every channel
    ConvertFrame(view, &halved);
    // 0x10, 0x20 and 0x30 become 0x0808, 0x1010 and 0x1818 in the ramp, and the high bytes give
    // 0x081018.
    EXPECT_EQ(0x081018u, halved.pixels[0]);
}

// The software rasterizer's threads are left out unless the player's
// environment names a count, which stays as it was.
TEST_F(VideoTest, SoftwareGlKeepsToTheCallersThreadUnlessTheEnvironmentSaysOtherwise) {
    const char* was = std::getenv("LP_NUM_THREADS");
    // Copied, because the setenv and unsetenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string saved = was ? was : "";
    // The cast gives both list entries one type; a bare nullptr beside a string literal would not
    // compile here.
    for (const char* named : {static_cast<const char*>(nullptr), "3"}) {
        if (named)
            setenv("LP_NUM_THREADS", named, 1);
        else
            unsetenv("LP_NUM_THREADS");
        LeaveSoftwareGlOnTheCallersThread();
        ASSERT_NE(nullptr, std::getenv("LP_NUM_THREADS"));
        // With no value named the call sets "0"; a value of "3" is left as it was.
        EXPECT_STREQ(named ? named : "0", std::getenv("LP_NUM_THREADS"));
    }
    // The old pointer is only compared with null here; the text comes from the copy.
    if (was)
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
}
