// The sample melee on screen: a one-player game built by the game's own
// start runs 200 cycles as the simulation thread runs them; every cycle's
// frame packet (the local player's observed ship and space region, written
// by the thread's own writer) goes through the application manager into the
// region's scene list, and three frames that the space-region view draws
// (the rear camera, behind the player's fighter) on the software device at
// 640x480 are compared with the pictures kept in tests/golden/.
//
// The pictures are kept run-length coded (most of a frame is black space);
// a picture that differs is written as PNG, with the one it was compared
// with, to the build tree's golden-out, and the failure names both.
// To take new pictures after an intended change of the game or the renderer:
//   MERIDANE_UPDATE_GOLDENS=1 build/app_tests --gtest_filter='MeleeFramesTest.*'
// and look at them (the PNGs in golden-out are written then too) before
// committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/Sim.h"
#include "app/input/InputCodes.h"
#include "render/model/M3DModel.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"
#include "world/MeridanePlayer.h"
#include "world/PhysicalThing.h"
#include "foundation/RiffDataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/app/MeleeDisplayFixture.h"
#include "tests/fakes/WholeGame.h"
#include "tests/platform/RasterImage.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/views/AppSpaceRegionView.h"
#include "render/scene/M3DSceneList.h"
#include "render/projectors/Projector3D.h"

namespace {

TEST(MeleePictureFormatTest, RunsComeBackAsTheyWereWritten) {
    RgbImage image{7, 3, {}};
    for (int i = 0; i < 21; ++i) {
        const uint8_t v = i < 9 || i > 15 ? 0 : uint8_t(i * 10); // a run, pixels as they are, a run
        image.rgb.insert(image.rgb.end(), {v, uint8_t(v / 2), 3});
    }
    std::string error;
    const RgbImage back = DecodeRuns(EncodeRuns(image), error);
    EXPECT_EQ("", error);
    EXPECT_EQ(image.rgb, back.rgb);
    RgbImage wide{300, 1, std::vector<uint8_t>(900, 0)}; // runs longer than one byte counts
    for (int i = 150; i < 300; ++i) wide.rgb[size_t(i) * 3] = uint8_t(i);
    EXPECT_EQ(wide.rgb, DecodeRuns(EncodeRuns(wide), error).rgb);
    std::vector<uint8_t> cut = EncodeRuns(wide);
    cut.resize(cut.size() - 4);
    DecodeRuns(cut, error);
    EXPECT_EQ("a run goes past the end", error);
    cut.resize(12); // the size alone
    DecodeRuns(cut, error);
    EXPECT_EQ("the runs end before the picture", error);
}


// The capital ship the melee layout puts in the start region: the player
// flies towards it, so that the frames look past the player's ship at it and
// at the fighters it launches (the start heading looks into empty space).
constexpr int CAPITAL_SHIP = 28;

class MeleeFramesTest : public MeleeViewFixture {};

TEST_F(MeleeFramesTest, TheSampleMeleeLooksAsItDidAtCycles50And120And200) {
    WholeGame game(1);
    CaughtFramePacket caught(game);
    RiffDataBuffer& packet = caught.packet;
    bool& written = caught.written;
    int things = 0;
    for (int cycle = 1; cycle <= 200; ++cycle) {
        written = false;
        game.SteerTowards(CAPITAL_SHIP);
        game.RunCycle();
        clock->operator*().Advance(Sim::CYCLE_MS);
        if (written)
            manager->ProcessPacket(&packet);
        if (cycle == 50 || cycle == 120 || cycle == 200) {
            const RgbImage frame = Draw();
            ASSERT_NE(nullptr, manager->GetPlayerSceneList());
            EXPECT_TRUE(manager->GetPlayerSceneList()->GetLastError().empty()) << "cycle " << cycle;
            things = std::max(things, int(manager->GetPlayerSceneList()->GetChildCount()));
            int lit = 0;
            for (size_t i = 0; i < frame.rgb.size(); i += 3)
                lit += std::max({frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]}) > 12;
            EXPECT_GT(lit, int(frame.rgb.size() / 3 / 10)) << "cycle " << cycle << ": the melee, not empty space";
            ExpectMatchesKeptPicture(frame, "golden", "melee_cycle" + std::to_string(cycle));
        }
    }
    EXPECT_GT(things, 10);
}

// The pale blue of the fighter's two lit windows, as they look from behind.
int WindowPixels(const RgbImage& frame) {
    int window = 0;
    for (size_t i = 0; i < frame.rgb.size(); i += 3)
        window += frame.rgb[i] > 140 && frame.rgb[i + 1] > 200 && frame.rgb[i + 2] > 240;
    return window;
}

// The player's fighter burning, seen by the outside cameras: the fires of its
// death, spread over it until it goes, make the scene's sphere round it a
// hundred times its own size; every fixed outside camera still stands three
// of the fighter's own radii from it, and from behind the fighter fills the
// middle of the frame, as kept.
TEST_F(MeleeFramesTest, TheOutsideCamerasKeepABurningFighterAtItsOwnSize) {
    WholeGame game(1);
    CaughtFramePacket caught(game);
    const auto cycle = [&] {
        caught.written = false;
        game.SteerTowards(CAPITAL_SHIP);
        game.RunCycle();
        clock->operator*().Advance(Sim::CYCLE_MS);
        if (caught.written)
            manager->ProcessPacket(&caught.packet);
    };
    for (int c = 0; c < 50; ++c)
        cycle();
    // A hit no fighter outlives, as the simulation takes hits.
    game.World().SelectLocalUniverse();
    ObjId id;
    LocationThing* ship = nullptr;
    ASSERT_TRUE(game.Universe(0).GetPlayer(0).GetPlayerShipId(&id));
    ASSERT_TRUE(game.Universe(0).GetPointer(id, &ship));
    static_cast<PhysicalThing*>(ship)->ApplyHit(ObjId(), 1e6f, 0, 1);
    game.World().ClearCurrentUniverse();
    for (int c = 0; c < 8; ++c)
        cycle();
    ASSERT_FALSE(game.Universe(0).GetPlayer(0).IsAlive());
    M3DShip* observed = manager->GetPlayerSceneList()->GetObserver();
    ASSERT_NE(nullptr, observed) << "the fighter burns on for a while";
    auto* hull = dynamic_cast<M3DRenderableComponent*>(observed->GetChild(0));
    ASSERT_NE(nullptr, hull);
    ASSERT_NE(nullptr, hull->GetModel());
    const double own = hull->GetModel()->GetRadius() * hull->GetScale();
    Draw(); // the scene's spheres, with the fires, as a frame leaves them
    ASSERT_GT(hull->GetSphere().radius, 20 * own) << "the fires on it";
    // The next packet is read with the swollen sphere.
    cycle();
    ASSERT_NE(nullptr, manager->GetPlayerSceneList()->GetObserver());
    const struct {
        AppSpaceRegionView::CameraMode mode;
        const char* name;
    } cameras[] = {{AppSpaceRegionView::FRONT, "front"},
                   {AppSpaceRegionView::LEFT, "left"},
                   {AppSpaceRegionView::RIGHT, "right"},
                   {AppSpaceRegionView::REAR, "rear"}};
    RgbImage frame;
    for (const auto& c : cameras) {
        view->SetCameraMode(c.mode);
        frame = Draw();
        const double away = (view->GetCamera()->GetPosition() - hull->GetObjectToWorld().Translation()).Length();
        EXPECT_NEAR(3 * own, away, 0.01 * own) << c.name << " camera";
    }
    EXPECT_GT(WindowPixels(frame), 640 * 480 / 100) << "the fighter's windows, from behind";
    ExpectMatchesKeptPicture(frame, "golden", "burning_fighter_rear");
}

// Bright, bluish-white pixels: the plasma's glow, as the shots show it.
int GlowPixels(const RgbImage& frame) {
    int glow = 0;
    for (size_t i = 0; i < frame.rgb.size(); i += 3)
        glow += frame.rgb[i + 2] > 200 && frame.rgb[i + 1] > 140;
    return glow;
}

// The player fires, seen from the cockpit as in a Combat game: the frame
// after the trigger and five frames later show the shots as small glows
// leaving the guns and flying away ahead, not as plates over the view.
TEST_F(MeleeFramesTest, ThePlayersShotsLeaveTheGunsAsSmallGlowsFlyingAway) {
    view->SetCameraMode(AppSpaceRegionView::COCKPIT);
    WholeGame game(1);
    CaughtFramePacket caught(game);
    RiffDataBuffer& packet = caught.packet;
    bool& written = caught.written;
    const auto cycle = [&] {
        written = false;
        game.SteerTowards(CAPITAL_SHIP);
        game.RunCycle();
        clock->operator*().Advance(Sim::CYCLE_MS);
        if (written)
            manager->ProcessPacket(&packet);
    };
    for (int c = 0; c < 60; ++c)
        cycle();
    const int before = GlowPixels(Draw());
    game.Press(GIE_PRIMARYGUN);
    RgbImage first, later;
    // No frame of the six is covered by a shot: at most a fiftieth of it
    // glows more than before.
    for (int frame = 1; frame <= 6; ++frame) {
        cycle();
        const RgbImage picture = Draw();
        EXPECT_LT(GlowPixels(picture) - before, 640 * 480 / 50) << "frame " << frame << ": the shots cover the view";
        if (frame == 1)
            first = picture;
        later = picture;
    }
    ExpectMatchesKeptPicture(first, "golden", "player_fires_frame1");
    ExpectMatchesKeptPicture(later, "golden", "player_fires_frame6");
}

} // namespace
