// The debug overlay on the real 2D projector: what reaches the back buffer
// and the screen.
#include <gtest/gtest.h>

#include <fstream>

#include "app/ScreenManager.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/surface/PixelFormat.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "tests/fakes/CountingTextureManager.h"
#include "tests/fakes/ThreadRegistrations.h"
#include "tests/render/ProjectorFixture.h"

namespace {

class ScreenManagerDisplay : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        ScopedThreadRegistrations::RegisterAppThreadIfNone();
        std::ofstream("strings.txt") << "a line\n";
        projector = std::make_unique<Projector2DDX>(window.get(), true);
        screen = std::make_unique<ScreenManager>(projector.get(), nullptr);
    }
    void TearDown() override {
        screen.reset();
        projector.reset();
        ProjectorFixture::TearDown();
    }
    // Visits the pixels of a rectangle under one lock: unlocking the primary
    // surface presents it, so a lock per pixel would present a frame each.
    template <typename Visit>
    void ReadPixels(const char* slotName, plat::Rect r, Visit visit) {
        plat::Surface* s = projector->GetDDSurface(projector->GetSlotIndex(slotName));
        plat::LockedBits bits;
        ASSERT_EQ(plat::Result::Ok, s->Lock(&bits));
        const int bpp = bits.format.BytesPerPixel();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                visit(plat::ReadPixel(bits.bits + size_t(y) * bits.pitch + size_t(x) * bpp, bpp));
        s->Unlock();
    }

    uint32_t PixelOf(const char* slotName, int x, int y) {
        uint32_t v = 0;
        ReadPixels(slotName, {x, y, x + 1, y + 1}, [&](uint32_t p) { v = p; });
        return v;
    }

    int Drawn(const char* slotName, plat::Rect r, uint32_t background) {
        int n = 0;
        ReadPixels(slotName, r, [&](uint32_t p) { n += p != background; });
        return n;
    }

    ScopedThreadRegistrations registrations;
    CountingTextureManager textures;
    std::unique_ptr<Projector2DDX> projector;
    std::unique_ptr<ScreenManager> screen;
};

TEST_F(ScreenManagerDisplay, TheAssertionBoxReachesTheScreen) {
    ASSERT_TRUE(screen->ShowAssertDialog("/src/Sim.cpp", 9, "count > 0", THREAD_APP, nullptr));
    const int left = (640 - 200) / 2, top = (480 - 120) / 3;
    EXPECT_EQ(projector->MakePixelColor(255, 255, 255), PixelOf("primary surface", left, top));
    EXPECT_EQ(0u, PixelOf("primary surface", left + 1, top + 1)) << "black inside the white border";
    const uint32_t blue = projector->MakePixelColor(100, 150, 255);
    EXPECT_EQ(blue, PixelOf("primary surface", left + 5, top + 60));
    EXPECT_GT(Drawn("primary surface", {left + 2, top + 38, left + 198, top + 98}, blue), 50) << "the texts";
}

TEST_F(ScreenManagerDisplay, TraceAndTabsAreDrawnOntoTheBackBuffer) {
    for (int i = 0; i < 50; ++i)
        Trace(TRACE_ALWAYS, "trace line %d\n", i);
    screen->SetTraceMode(TRACEMODE_OPAQUE);
    screen->SetTabsMode(TABS_TRANSPARENT);
    ScreenManager::SetTabInt(0, 0, "FPS", 60);
    projector->ClearSurf(projector->GetBackSurf(), 0, 0, 0);
    screen->DrawTraceSurf();
    screen->DrawScreenTabs();
    EXPECT_GT(Drawn("back buffer", {0, 468, 100, 480}, 0), 10) << "the newest line at the bottom";
    const uint32_t blue = projector->MakePixelColor(100, 150, 255);
    EXPECT_EQ(blue, PixelOf("back buffer", 574, 1)) << "the tab's frame";
    EXPECT_GT(Drawn("back buffer", {575, 2, 637, 24}, 0), 10) << "the tab's texts";
}

TEST_F(ScreenManagerDisplay, ADisplayModeChangeRebuildsTheOverlayAndThe3DDeviceOnTheNewBackBuffer) {
    Projector3DDX p3d(false);
    screen = std::make_unique<ScreenManager>(projector.get(), &p3d);
    int mode = -1;
    for (int i = 0; i < projector->GetNumDisplayModes() && mode < 0; ++i) {
        int w = 0, h = 0, d = 0;
        projector->GetDisplayModeInfo(i, &w, &h, &d);
        if (w == 800 && h == 600)
            mode = i;
    }
    ASSERT_GE(mode, 0);
    screen->ResetSurfaces(mode);
    ASSERT_NE(nullptr, p3d.GetZBuffer());
    EXPECT_EQ(800, p3d.GetZBuffer()->Width());
    EXPECT_EQ(1, textures.deallocations);
    EXPECT_EQ(1, textures.allocations);
    // The trace surface takes the new screen's height: the newest line is at its bottom.
    for (int i = 0; i < 60; ++i)
        Trace(TRACE_ALWAYS, "after the change %d\n", i);
    screen->SetTraceMode(TRACEMODE_OPAQUE);
    projector->ClearSurf(projector->GetBackSurf(), 0, 0, 0);
    screen->DrawTraceSurf();
    EXPECT_GT(Drawn("back buffer", {0, 588, 100, 600}, 0), 10);
}

} // namespace
