// The debug overlay on the real 2D projector: what reaches the back buffer
// and the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/ScreenManager.h"
#include "app/ScreenOverlay.h"
#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/InputReceivers.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/surface/PixelFormat.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/CountingTextureManager.h"
#include "tests/fakes/ThreadRegistrations.h"
#include "tests/render/ProjectorFixture.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/layers/AppViewVideoModeLayer.h"

namespace {

// Runs the overlay on a window and a 2D projector that can be locked and read, so the tests judge
// pixels and not recorded calls. Tests that need a 3D device replace the screen with one built on
// both projectors.
class ScreenManagerDisplay : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        ScopedThreadRegistrations::RegisterAppThreadIfNone();
        // The strings file has to exist before the ScreenManager is made, since its string library
        // is already filled once construction is over.
        std::ofstream("strings.txt") << "a line\n";
        projector = std::make_unique<Projector2DDX>(window.get(), true);
        screen = std::make_unique<ScreenManager>(projector.get(), nullptr);
    }
    void TearDown() override {
        // The screen was given a plain pointer to the projector, so it goes first; the window the
        // projector was made on is left to the base fixture, last of all.
        screen.reset();
        projector.reset();
        ProjectorFixture::TearDown();
    }
    // Visits the pixels of a rectangle under one lock: unlocking the primary
    // surface presents it, so a lock per pixel would present a frame each.
    template <typename Visit>
    void ReadPixels(const char* slotName, plat::Rect r, Visit visit) {
        // The rectangle's right and bottom edges are excluded. A row starts at y times the pitch,
        // which is in bytes and may be more than width times pixel size. If the lock fails, the
        // assertion leaves only this function and visit is not called.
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
        // Stays 0 when the surface cannot be locked; the failure is already recorded by then.
        uint32_t v = 0;
        ReadPixels(slotName, {x, y, x + 1, y + 1}, [&](uint32_t p) { v = p; });
        return v;
    }

    int Drawn(const char* slotName, plat::Rect r, uint32_t background) {
        int n = 0;
        // Counts the pixels that differ from the background, so a test can require that text was
        // drawn without knowing the shapes of the letters.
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
    // The box is 200 x 120 on a 640 x 480 screen: centred across at 220, and with a third of the
    // spare height above it, at 120.
    const int left = (640 - 200) / 2, top = (480 - 120) / 3;
    EXPECT_EQ(projector->MakePixelColor(255, 255, 255), PixelOf("primary surface", left, top));
    EXPECT_EQ(0u, PixelOf("primary surface", left + 1, top + 1)) << "black inside the white border";
    const uint32_t blue = projector->MakePixelColor(100, 150, 255);
    EXPECT_EQ(blue, PixelOf("primary surface", left + 5, top + 60));
    // The area lies inside the border and covers the middle of the box, where only the fill would
    // be seen if no text had been drawn.
    EXPECT_GT(Drawn("primary surface", {left + 2, top + 38, left + 198, top + 98}, blue), 50) << "the texts";
}

TEST_F(ScreenManagerDisplay, TraceAndTabsAreDrawnOntoTheBackBuffer) {
    // Fifty lines are more than the forty that fit 480 pixels at 12 pixels a line, so the bottom
    // line is sure to be in use.
    for (int i = 0; i < 50; ++i)
        Trace(TRACE_ALWAYS, "trace line %d\n", i);
    screen->SetTraceMode(TRACEMODE_OPAQUE);
    screen->SetTabsMode(TABS_TRANSPARENT);
    ScreenManager::SetTabInt(0, 0, "FPS", 60);
    // Clearing to 0 first means that a pixel other than 0 in the areas checked below was put there
    // by the overlay.
    projector->ClearSurf(projector->GetBackSurf(), 0, 0, 0);
    screen->DrawTraceSurf();
    screen->DrawScreenTabs();
    EXPECT_GT(Drawn("back buffer", {0, 468, 100, 480}, 0), 10) << "the newest line at the bottom";
    const uint32_t blue = projector->MakePixelColor(100, 150, 255);
    // Column 0 starts 65 pixels left of the last pixel column: 639 - 65 = 574. Row 0 starts at y
    // 1, so this is the frame's top left corner.
    EXPECT_EQ(blue, PixelOf("back buffer", 574, 1)) << "the tab's frame";
    EXPECT_GT(Drawn("back buffer", {575, 2, 637, 24}, 0), 10) << "the tab's texts";
}

TEST_F(ScreenManagerDisplay, ADisplayModeChangeRebuildsTheOverlayAndThe3DDeviceOnTheNewBackBuffer) {
    Projector3DDX p3d(false);
    screen = std::make_unique<ScreenManager>(projector.get(), &p3d);
    // Takes the first 800 x 600 mode of whatever colour depth. Without one the index stays -1 and
    // the test stops before the change.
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
    // The Z buffer must match the back buffer it is used with, so its width shows that the 3D
    // device was set up again for the new mode.
    EXPECT_EQ(800, p3d.GetZBuffer()->Width());
    EXPECT_EQ(1, textures.deallocations);
    EXPECT_EQ(1, textures.allocations);
    // The trace surface takes the new screen's height: the newest line is at its bottom.
    for (int i = 0; i < 60; ++i)
        Trace(TRACE_ALWAYS, "after the change %d\n", i);
    screen->SetTraceMode(TRACEMODE_OPAQUE);
    projector->ClearSurf(projector->GetBackSurf(), 0, 0, 0);
    screen->DrawTraceSurf();
    // The last 12-pixel line of a 600-pixel screen starts at 588. A trace surface still 480 high
    // would leave this area black.
    EXPECT_GT(Drawn("back buffer", {0, 588, 100, 600}, 0), 10);
}

// A light that stays on from frame to frame, as the region's background
// keeps its own, through a mode change made in the video-mode list, then
// the layers and the light going as they do when the player quits.
TEST_F(ScreenManagerDisplay, ALightLeftOnShinesOnAfterAModeChangeInTheListAndGoesOffWithoutAnAssertion) {
    Projector3DDX p3d(false);
    screen = std::make_unique<ScreenManager>(projector.get(), &p3d);
    ScreenOverlay overlay(screen.get());
    settings->SetApplicationMode(APPLICATIONMODE_COMBAT);
    // The files are copied into the current directory, where they are looked up by bare name; they
    // must be there before the AppManager is made below.
    for (const char* file : {"system.cfg", "combat.cfg", "Default.config", "pause.cfg", "basic.cfg"})
        std::filesystem::copy_file(std::string(MERIDANE_SOURCE_DIR "/gamedata/") + file, file);
    // Input meant for the simulation is dropped, as no simulation runs here to take it.
    InputReceivers::SetSimPoster([](int, intptr_t, int, int) {});

    std::unique_ptr<M3DLight> light(RendererAbstractFactory::CreateLight());
    // Switches the light off before it goes, and tells whether that raised
    // an assertion; a light that could not be switched off is left behind,
    // as its destructor would try again.
    auto switchOff = [&light]() -> std::string {
        // A light already gone gives an empty answer, so the guard below can call this again after
        // the test has done so itself.
        if (!light)
            return "";
        try {
            light->SwitchOff();
            light.reset();
            return "";
        } catch (const AssertionFailed& e) {
            (void)light.release();
            return e.what();
        }
    };
    // Also on an early return: the light off, the posting seam empty again.
    struct OffAtTheEnd {
        std::function<std::string()> off;
        ~OffAtTheEnd() {
            off();
            InputReceivers::SetSimPoster(nullptr);
        }
    } offAtTheEnd{switchOff};
    light->SetType(M3DLight::DIRECTIONAL);
    light->SetColor({0.75f, 0.5f, 0.25f, 1.0f});
    light->SetDirection({0, 0, 1});
    M3DCamera camera;
    ASSERT_TRUE(light->SwitchOn(&camera));
    ASSERT_EQ(1u, p3d.GetViewport()->Lights().size());

    auto manager = std::make_unique<AppManager>(&overlay);
    // One round of the root view's work: pending messages are handled, then its current input
    // epoch is posted back and handled too. Layer changes asked for earlier are expected to be in
    // effect after it.
    auto frame = [&] {
        manager->ProcessEvents();
        const int32_t epoch = manager->GetRootView()->GetInputEpoch();
        manager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
        manager->ProcessEvents();
    };
    auto key = [&](int gie) {
        GenericInputEvent event{};
        event.gie = gie;
        event.value.pressed = 1;
        // The event is addressed to the layer that the latest bindings name for it. This is looked
        // up at every key press, because pushing or removing a layer can change who owns the key.
        event.view = manager->GetRootView()->GetLastBindings().generic[gie].layer;
        manager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&event), sizeof event, 1);
        manager->ProcessEvents();
    };
    frame();
    // This only asks for the layer; it is present after the next frame, hence the check that
    // follows.
    manager->GetRootView()->RequestPush(APPVIEW_VIDEO_MODES);
    frame();
    ASSERT_TRUE(manager->GetRootView()->IsLayerPresent(APPVIEW_VIDEO_MODES));
    const int before = projector->GetCurrentDisplayMode();
    // Moves to a neighbouring mode: up when there is one before the current, down from mode 0.
    // Either way Enter then picks a mode other than the current one.
    key(before > 0 ? GIE_UP : GIE_DOWN);
    key(GIE_ENTER);
    frame();
    ASSERT_NE(before, projector->GetCurrentDisplayMode()) << "the mode changed";
    EXPECT_FALSE(manager->GetRootView()->IsLayerPresent(APPVIEW_VIDEO_MODES));

    // The new device's viewport has the light, as it was handed over.
    const auto& lights = p3d.GetViewport()->Lights();
    EXPECT_EQ(1u, lights.size());
    // The check for an empty list keeps a lost light a plain test failure instead of a read past
    // the end.
    if (!lights.empty()) {
        EXPECT_EQ(plat::LightKind::Directional, lights[0]->Values().kind);
        EXPECT_FLOAT_EQ(0.75f, lights[0]->Values().color.r);
        EXPECT_TRUE(lights[0]->Values().active);
    }

    manager.reset();
    // An assertion's text comes back as the result, so a failure here prints which condition was
    // broken.
    EXPECT_EQ("", switchOff()) << "switching the light off";
    EXPECT_TRUE(p3d.GetViewport()->Lights().empty());
}

} // namespace
