// The space around the player on the software device: a region's nebula and
// lights, the fixed stars, the dust, and the sun's lens flare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "foundation/ApplicationSettings.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModel.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DLight.h"
#include "render/space/M3DBackground.h"
#include "render/space/M3DHyperSpace.h"
#include "render/space/M3DLensFlare.h"
#include "render/space/M3DParticles.h"
#include "render/space/M3DStarfield.h"
#include "render/space/M3DWorldSpaceArt.h"
#include "render/model/M3DMaterial.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/SampleModelScene.h"
#include "tests/render/SceneBuilder.h"
#include "world/GeneratedContent.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

// The size goes with the 0.25 viewport fractions given to AimCamera, so the two must be changed
// together.
constexpr int kWidth = 160, kHeight = 120;
// Regions the tests give definitions of their own; put back afterwards.
constexpr int kRegion = 7, kOtherRegion = 8;

class SpaceAroundTest : public SampleModelFixture {
protected:
    void SetUp() override {
        SampleModelFixture::SetUp();
        // Time moves only when a test sets or advances this clock, which makes elapsed times and
        // animated pictures repeatable.
        plat::SetClockSource(&clock);
        // The definitions are shared by the whole program, so they are saved before Region
        // overwrites them.
        for (int r : {kRegion, kOtherRegion}) saved[r == kRegion ? 0 : 1] = SpaceRegionDef(r);
        // The first region gets two lights and the second none. Each keeps its own background
        // name.
        Region(kRegion, SpaceRegionBackgroundName(kRegion).c_str(), 2);
        Region(kOtherRegion, SpaceRegionBackgroundName(kOtherRegion).c_str(), 0);
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, 0, 0.25f, 0.25f, 1, 5000);
    }
    void TearDown() override {
        camera.reset();
        SpaceRegionDef(kRegion) = saved[0];
        SpaceRegionDef(kOtherRegion) = saved[1];
        // The clock is a member of this fixture, so the platform must let go of its address before
        // the fixture is destroyed.
        plat::SetClockSource(nullptr);
        SampleModelFixture::TearDown();
    }

    static void Region(int r, const char* name, unsigned lights) {
        SpaceRegionDefinition& def = SpaceRegionDef(r);
        // Starting from a fresh definition keeps values of the real region, or of an earlier call,
        // from leaking in. Both lights are filled in even when the count is 0.
        def = SpaceRegionDefinition();
        def.SetNebulaName(name);
        def.numberOfLights = lights;
        def.lightColors[0] = {1.0f, 0.9f, 0.7f, 1.0f};
        def.lightColors[1] = {0.2f, 0.25f, 0.4f, 1.0f};
        // The sun stands a little right of and above straight ahead (+z).
        def.lightDirections[0] = {-0.2, -0.15, -1.0};
        def.lightDirections[1] = {0.6, 0.4, -0.7};
    }

    // The top-left 160 x 120 of the back surface, which the camera's quarter
    // viewport covers.
    RgbImage Picture() {
        // The surface is wider than the part wanted, so each row starts at y x whole width x 3 and
        // gives up 160 x 3 = 480 bytes.
        RgbImage whole = ReadSurface(projector2D->GetBackSurface());
        RgbImage part;
        part.width = kWidth;
        part.height = kHeight;
        for (int y = 0; y < kHeight; ++y)
            part.rgb.insert(part.rgb.end(), whole.rgb.begin() + (size_t(y) * whole.width) * 3,
                            whole.rgb.begin() + (size_t(y) * whole.width + kWidth) * 3);
        return part;
    }

    // Runs `draw` in a frame on a black, cleared screen.
    template <typename F>
    RgbImage Frame(F&& draw) {
        EXPECT_TRUE(projector3D->BeginScene());
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        projector3D->ClearZBuffer();
        {
            // The inner block ends this render state's life before EndScene is called.
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            // The camera is made active before draw runs, so the callbacks can draw straight away.
            camera->Activate();
            draw();
        }
        EXPECT_TRUE(projector3D->EndScene());
        return Picture();
    }

    static int Lit(const RgbImage& image) {
        int n = 0;
        // Joining the channels with OR gives at least the largest of them, so a pixel with one
        // channel above 24 counts. Several dim channels can count together: 16 | 9 is 25.
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) n += (image.rgb[i] | image.rgb[i + 1] | image.rgb[i + 2]) > 24;
        return n;
    }

    plat::ManualClock clock{1000};
    SpaceRegionDefinition saved[2];
    std::unique_ptr<M3DCamera> camera;
};

// --- The stars --------------------------------------------------------------

TEST_F(SpaceAroundTest, TheSkyIsCutIntoFiftyPatchesAndStarsNearThePolesBelongToNone) {
    M3DStarfieldDX stars(2000);
    int patches = 0, inPatches = 0;
    // Patches form a linked list, and each patch heads a linked list of its own stars.
    for (const M3DStarfield::StarPatch* p = stars.GetPatches(); p; p = p->next) {
        patches += 1;
        inPatches += p->count;
    }
    EXPECT_EQ(50, patches);
    std::set<const M3DStarfield::Star*> placed;
    for (const M3DStarfield::StarPatch* p = stars.GetPatches(); p; p = p->next)
        for (const M3DStarfield::Star* s = p->first; s; s = s->next) placed.insert(s);
    // A set holds a star once, so the sizes agree only if no star is listed in two patches and the
    // counts match the lists.
    EXPECT_EQ(size_t(inPatches), placed.size());
    int polar = 0;
    for (int i = 0; i < stars.GetStarCount(); ++i) {
        const auto& s = stars.GetStar(i);
        // All stars lie on a sphere of radius 1000, so y / 1000 is the sine of the latitude.
        EXPECT_NEAR(1000.0, std::sqrt(s.position.x * s.position.x + s.position.y * s.position.y +
                                      s.position.z * s.position.z), 0.01);
        EXPECT_GE(s.size, 0.5f);
        EXPECT_LT(s.size, 1.0f);
        const bool nearPole = std::fabs(s.position.y / 1000.0f) > std::sin(85.3f * 3.14159265f / 180.0f);
        polar += nearPole;
        // Near a pole a star lies in no patch (a patch's flat edge between
        // two corners at 85 degrees reaches 85.24 degrees half way).
        if (nearPole) {
            EXPECT_EQ(0u, placed.count(&s));
        }
        // Between 80 and 85.3 degrees nothing is asserted, as a star there may fall on either side
        // of a patch's flat edge.
        if (std::fabs(s.position.y / 1000.0f) < std::sin(80.0f * 3.14159265f / 180.0f)) {
            EXPECT_EQ(1u, placed.count(&s));
        }
    }
    // Without a star near a pole, the check in the loop would have passed without testing
    // anything.
    EXPECT_GT(polar, 0);
    // The colour table: white, yellowish, reddish, bluish.
    EXPECT_EQ(0xFFC0C0C0u, stars.GetColor(0));
    // The indices 63, 127, 191 and 255 are the last of each run of 64, where that run reaches its
    // full brightness.
    EXPECT_EQ(0xFFFFFFFFu, stars.GetColor(63));
    EXPECT_EQ(0xFFFFFFC0u, stars.GetColor(127));
    EXPECT_EQ(0xFFFFC0C0u, stars.GetColor(191));
    EXPECT_EQ(0xFFC0C0FFu, stars.GetColor(255));
}

TEST_F(SpaceAroundTest, TheSkyComesFromItsOwnGeneratorAndIsTheSameEveryTime) {
    // If both skies drew from one running generator, the second would continue where the first
    // stopped and the two would differ.
    M3DStarfieldDX a(100), b(100);
    plat::CrtRand crt(1);
    // The first draws are the sizes, in star order, from a generator seeded as
    // the C runtime's is at start.
    EXPECT_FLOAT_EQ(float(crt.Next() % 10000) / 10000.0f * 0.5f + 0.5f, a.GetStar(0).size);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.GetStar(i).position.x, b.GetStar(i).position.x);
        EXPECT_EQ(a.GetStar(i).color, b.GetStar(i).color);
    }
}

TEST_F(SpaceAroundTest, TheProjectionIsRebuiltOnceForEachFieldOfView) {
    M3DStarfieldDX stars(50);
    Frame([&] { stars.Draw(camera.get()); });
    Frame([&] { stars.Draw(camera.get()); });
    // The second frame reuses the projection of the first, as the field of view has not changed.
    EXPECT_EQ(1, stars.GetProjectionBuilds());
    camera->SetFieldOfView(40);
    Frame([&] { stars.Draw(camera.get()); });
    Frame([&] { stars.Draw(camera.get()); });
    EXPECT_EQ(2, stars.GetProjectionBuilds());
}

TEST_F(SpaceAroundTest, StarsTurnWithTheCameraButNeverMoveWithIt) {
    M3DStarfieldDX stars(2000);
    const RgbImage here = Frame([&] { stars.Draw(camera.get()); });
    EXPECT_GT(stars.GetStarsDrawn(), 10);
    EXPECT_GT(Lit(here), 40);
    // Moves the camera 5000 units without turning it. The pictures must then agree byte for byte.
    AimCamera(*camera, 5000, 0.25f, 0.25f, 1, 5000);
    const RgbImage there = Frame([&] { stars.Draw(camera.get()); });
    EXPECT_EQ(here.rgb, there.rgb);
    // This also puts the camera back at the origin, so the difference from the first picture comes
    // from the quarter turn alone.
    camera->SetObserverMatrix(Placed(0, 0, 0, 90));
    camera->Extrapolate(0);
    const RgbImage turned = Frame([&] { stars.Draw(camera.get()); });
    EXPECT_NE(here.rgb, turned.rgb);
}

// --- The nebula -------------------------------------------------------------

TEST_F(SpaceAroundTest, LoadingTheSameRegionAgainDoesNothingNotEvenRestartTheClock) {
    M3DBackgroundDX background;
    // The rate is in degrees per millisecond, so the 500 ms below make 500 x 0.01 = 5 degrees.
    background.SetRotationRate({0.01, 0, 0});
    EXPECT_TRUE(background.Load(kRegion));
    ASSERT_NE(nullptr, background.GetModel());
    EXPECT_NE(nullptr, background.GetLight(0));
    EXPECT_NE(nullptr, background.GetLight(1));
    EXPECT_EQ(nullptr, background.GetLight(2));
    // Time passes between the two loads, so a restarted clock would give 0 instead of 500 in the
    // check after the frame.
    clock.Advance(500);
    EXPECT_TRUE(background.Load(kRegion));
    EXPECT_EQ(1, background.GetLoads());
    // Elapsed time and angles are worked out while drawing, so a frame has to run before they are
    // read.
    Frame([&] { background.Draw(camera.get()); });
    EXPECT_EQ(500u, background.GetElapsed());
    EXPECT_NEAR(5.0, background.GetAngles().x, 1e-9);
    // Another region starts its own clock; it has no lights.
    EXPECT_TRUE(background.Load(kOtherRegion));
    EXPECT_EQ(nullptr, background.GetLight(0));
    Frame([&] { background.Draw(camera.get()); });
    EXPECT_EQ(0u, background.GetElapsed());
}

TEST_F(SpaceAroundTest, APausedNebulaKeepsItsAngleAndResumesFromTheDefinitionsOrientation) {
    M3DBackgroundDX background;
    background.SetRotationRate({0, 0.02, 0});
    background.Load(kRegion);
    // 100 ms at 0.02 degrees make the 2 degrees expected after the frame.
    clock.Advance(100);
    Frame([&] { background.Draw(camera.get()); });
    EXPECT_NEAR(2.0, background.GetAngles().y, 1e-9);
    background.SetPaused(false, false); // toggles: pauses
    EXPECT_TRUE(background.IsPaused());
    // Had the pause not held, these 400 ms would have added 8 degrees.
    clock.Advance(400);
    Frame([&] { background.Draw(camera.get()); });
    EXPECT_NEAR(2.0, background.GetAngles().y, 1e-9);
    background.SetPaused(false, false); // toggles: resumes from the start
    EXPECT_FALSE(background.IsPaused());
    Frame([&] { background.Draw(camera.get()); });
    EXPECT_NEAR(0.0, background.GetAngles().y, 1e-9);
    // With both arguments true the call sets the state and does not toggle it, so repeating it
    // leaves the nebula paused.
    background.SetPaused(true, true);
    EXPECT_TRUE(background.IsPaused());
    background.SetPaused(true, true);
    EXPECT_TRUE(background.IsPaused());
}

TEST_F(SpaceAroundTest, ARegionWhoseNebulaIsMissingOrUnterminatedDrawsBlackWithItsLights) {
    // A name filling its whole field without a terminator is read no further.
    SpaceRegionDefinition& def = SpaceRegionDef(kOtherRegion);
    std::memset(def.nebulaName, 'x', sizeof def.nebulaName);
    def.numberOfLights = 1;
    M3DBackgroundDX background;
    // A missing model does not make the load fail: the region still counts as loaded and its
    // lights are made.
    EXPECT_TRUE(background.Load(kOtherRegion));
    EXPECT_EQ(nullptr, background.GetModel());
    ASSERT_NE(nullptr, background.GetLight(0));
    const RgbImage picture = Frame([&] { background.Draw(camera.get()); });
    EXPECT_EQ(0, Lit(picture));
    // Drawing the background switches its lights on, and they stay on until SwitchLightsOff is
    // called.
    EXPECT_TRUE(background.GetLight(0)->IsSwitchedOn());
    background.SwitchLightsOff();
    EXPECT_FALSE(background.GetLight(0)->IsSwitchedOn());
}

TEST_F(SpaceAroundTest, EveryRegionBackgroundHasANebulaModelAndTheyDiffer) {
    M3DBackgroundDX background;
    background.SetFarClip(1000);
    background.Load(kRegion);
    const RgbImage first = Frame([&] { background.Draw(camera.get()); });
    // The first region's lights are switched off while they still belong to the background. The
    // next load replaces them.
    background.SwitchLightsOff();
    background.Load(kOtherRegion);
    const RgbImage second = Frame([&] { background.Draw(camera.get()); });
    background.SwitchLightsOff();
    // The picture has 160 x 120 = 19200 pixels, so this asks for a little over one in twenty.
    EXPECT_GT(Lit(first), 1000);
    EXPECT_NE(first.rgb, second.rgb);
}

TEST_F(SpaceAroundTest, ARegionsNebulaWithItsStarsMakesItsPicture) {
    M3DBackgroundDX background;
    background.SetFarClip(1000);
    M3DStarfieldDX stars(2000);
    background.Load(kRegion);
    // The nebula is drawn first and the stars over it.
    const RgbImage picture = Frame([&] {
        background.Draw(camera.get());
        stars.Draw(camera.get());
    });
    background.SwitchLightsOff();
    ExpectMatchesGolden(picture, "render", "space_background");
}

// The sample's skies wherever the camera looks: straight up and straight
// down, and all round at every 30 degrees. No two neighbouring pixels differ
// by a step (the clouds change smoothly, so a step is a seam: faces of the
// sky that meet out of line), and looking straight up or down the sky
// changes round a small circle at the middle of the view as little as a
// smooth picture does, about half as much as round a circle four times as
// large at the most (a sky drawn to a point there changes as much round the
// smallest circle as round any). Most directions show clouds.
TEST_F(SpaceAroundTest, TheSkyHasNoSeamAndGathersToNoPointWhereverTheCameraLooks) {
    M3DBackgroundDX background;
    background.SetFarClip(1000);
    // Takes the strongest channel at the nearest pixel. The caller must keep the point inside the
    // picture, since the index is not checked.
    auto brightness = [](const RgbImage& p, double x, double y) {
        const size_t i = (size_t(std::lround(y)) * p.width + size_t(std::lround(x))) * 3;
        return std::max({int(p.rgb[i]), int(p.rgb[i + 1]), int(p.rgb[i + 2])});
    };
    // The brightest less the darkest of 32 points round a circle.
    auto roundCircle = [&](const RgbImage& p, double radius) {
        // The limits start the wrong way round, so the first sample sets both of them.
        int lo = 255, hi = 0;
        for (int k = 0; k < 32; ++k) {
            // 32 steps of 11.25 degrees cover the full turn without visiting the start twice.
            const double a = 6.283185307 * k / 32;
            const int b = brightness(p, kWidth / 2 + radius * std::cos(a), kHeight / 2 + radius * std::sin(a));
            lo = std::min(lo, b), hi = std::max(hi, b);
        }
        return hi - lo;
    };
    // Region 35's sky is turned about the vertical only; region 54 is the
    // combat's start.
    for (const auto& [slot, region] : {std::pair{kRegion, 35}, std::pair{kOtherRegion, 54}}) {
        // The region's background is put into one of the two borrowed definitions, so TearDown
        // restores whatever was there. It gets no lights.
        Region(slot, SpaceRegionBackgroundName(region).c_str(), 0);
        ASSERT_TRUE(background.Load(slot));
        ASSERT_NE(nullptr, background.GetModel());
        int views = 0, litViews = 0;
        // Pitch takes seven values. At the two extremes a yaw would only spin the same view, so
        // one is enough: 5 x 12 + 2 = 62 views for a region.
        for (int pitch = -90; pitch <= 90; pitch += 30)
            for (int yaw = 0; yaw < (std::abs(pitch) == 90 ? 1 : 360); yaw += 30) {
                SCOPED_TRACE(testing::Message() << "region " << region << " pitch " << pitch << " yaw " << yaw);
                camera->SetObserverMatrix(Placed(0, 0, 0, yaw, pitch));
                camera->Extrapolate(0);
                const RgbImage p = Frame([&] { background.Draw(camera.get()); });
                // Setting this variable to a directory keeps a picture of each view there, for
                // looking at a failure. The test's result does not depend on it.
                if (const char* keep = std::getenv("MERIDANE_KEEP_PICTURES"))
                    WritePng(std::string(keep) + "/sky_" + std::to_string(region) + "_" + std::to_string(pitch) +
                                 "_" + std::to_string(yaw) + ".png",
                             p);
                views += 1;
                litViews += Lit(p) > 0;
                // The largest difference between a pixel and its left or upper neighbour. Both
                // loops start at 1 so that these neighbours exist.
                int step = 0;
                for (int y = 1; y < p.height; ++y)
                    for (int x = 1; x < p.width; ++x)
                        step = std::max({step, std::abs(brightness(p, x, y) - brightness(p, x - 1, y)),
                                         std::abs(brightness(p, x, y) - brightness(p, x, y - 1))});
                EXPECT_LE(step, 36);
                // This sky is turned about the vertical only, so looking straight up or down puts
                // its pole in the middle of the picture, where the circles are centred.
                if (region == 35 && std::abs(pitch) == 90) {
                    const int small = roundCircle(p, 3), large = roundCircle(p, 12);
                    // The 6 is slack for skies that hardly change: if the large circle varies by
                    // 10, the small one may vary by 10 / 2 + 6 = 11.
                    EXPECT_LE(small, large / 2 + 6) << "round 3 pixels, against " << large << " round 12";
                }
            }
        // For 62 views this needs at least 32 with some lit pixel.
        EXPECT_GT(2 * litViews, views) << "the clouds show in most directions";
    }
    background.SwitchLightsOff();
}

// --- The dust ---------------------------------------------------------------

TEST_F(SpaceAroundTest, DustFadesWithDepthAlongAQuarterCosine) {
    M3DParticlesDX dust(500);
    // White stays fully opaque up to index 256, and then the alpha falls until it is zero at 510.
    // The colour itself does not change, just the top byte.
    EXPECT_EQ(0xFFFFFFFFu, dust.GetColor(0));
    EXPECT_EQ(0xFFFFFFFFu, dust.GetColor(255));
    EXPECT_EQ(0xFFFFFFFFu, dust.GetColor(256));
    EXPECT_EQ(0x00FFFFFFu, dust.GetColor(510));
    EXPECT_EQ(0x00FFFFFFu, dust.GetColor(511));
    // Points are kept in units of the radius, in a cube from -1 up to but not including 1. That is
    // why the lattice step below is twice the radius.
    for (int i = 0; i < dust.GetPointCount(); ++i) {
        EXPECT_GE(dust.GetPoint(i).x, -1.0f);
        EXPECT_LT(dust.GetPoint(i).z, 1.0f);
    }
}

TEST_F(SpaceAroundTest, DustRepeatsEveryLatticeStepAndTheFieldOfViewChangesItsSpacing) {
    M3DParticlesDX dust(500);
    // The later AimCamera calls pass the same two planes, so the pictures differ by the camera's
    // position alone.
    camera->SetClipPlanes(0.5, 105);
    const RgbImage here = Frame([&] { dust.Draw(*camera); });
    EXPECT_GT(dust.GetPointsDrawn(), 10);
    // Read after a frame has been drawn, because the radius depends on the field of view the dust
    // was last drawn with.
    const double step = 2.0 * dust.GetRadius();
    const float radius = dust.GetRadius();
    // A move of one whole step puts another copy of the lattice exactly where the first was, so
    // the pictures agree byte for byte. A move of 0.3 steps does not.
    AimCamera(*camera, step, 0.25f, 0.25f, 0.5, 105);
    const RgbImage there = Frame([&] { dust.Draw(*camera); });
    EXPECT_EQ(here.rgb, there.rgb);
    AimCamera(*camera, step * 0.3, 0.25f, 0.25f, 0.5, 105);
    const RgbImage moved = Frame([&] { dust.Draw(*camera); });
    EXPECT_NE(here.rgb, moved.rgb);
    camera->SetFieldOfView(30);
    // The new field of view reaches the radius through drawing, so a frame comes before the
    // comparison.
    Frame([&] { dust.Draw(*camera); });
    EXPECT_LT(dust.GetRadius(), radius);
}

// --- The lens flare ---------------------------------------------------------

TEST_F(SpaceAroundTest, TheFlareShowsWhileTheSunIsInViewAndUncovered) {
    M3DLensFlare flare;
    flare.SetSpaceRegion(kRegion);
    // A region with lights makes the flare visible at once, before the sun has been tested.
    EXPECT_TRUE(flare.IsVisible());
    const RgbImage picture = Frame([&] {
        // The test comes before Render, which draws according to its result.
        flare.TestVisibility(camera.get());
        flare.Render(camera.get());
    });
    // With the sun well inside the view the circles have their full alpha of 128. It falls off
    // only towards the edges.
    EXPECT_EQ(15, flare.GetCirclesDrawn());
    EXPECT_EQ(128, flare.GetCircleAlpha());
    ExpectMatchesGolden(picture, "render", "lens_flare");

    // Turned away, the sun is off screen.
    camera->SetObserverMatrix(Placed(0, 0, 0, 180));
    camera->Extrapolate(0);
    Frame([&] {
        flare.TestVisibility(camera.get());
        flare.Render(camera.get());
    });
    EXPECT_EQ(0, flare.GetCirclesDrawn());
}

TEST_F(SpaceAroundTest, ASunCoveredByAModelHidesTheFlare) {
    M3DLensFlare flare;
    flare.SetSpaceRegion(kRegion);
    M3DGroup scene;
    auto* ship = new M3DShip;
    scene.AddChild(ship);
    M3DModel* model = store->GetModel("mer01", 0, 0);
    M3DLensFlare::SunOnScreen sun;
    // Makes sure the sun is on the screen, so that zero circles can be put down to the model
    // covering it.
    ASSERT_TRUE(flare.ProjectSun(camera.get(), sun));
    // The model stands 40 units from the origin in the sun's direction, which puts it straight in
    // front of the sun as the camera sees it.
    ship->AddChild(Component(model, Placed(flare.GetSunDirection().x * 40, flare.GetSunDirection().y * 40,
                                           flare.GetSunDirection().z * 40),
                             model->GetRadius()));
    // The scene is drawn before the visibility test, which has to find the model already in the
    // frame.
    const RgbImage covered = Frame([&] {
        M3DMatrixStack stack(16);
        stack.Push(QevDoubleMatrix());
        // The spheres are updated first, because building the list depends on where each component
        // is.
        scene.UpdateSphere(0, stack);
        M3DRenderingList list;
        list.Build(scene, *camera, M3DRenderingList::NEAR_PASS);
        list.RenderScene(*camera, M3DRenderingList::NEAR_PASS);
        list.Clear();
        flare.TestVisibility(camera.get());
        flare.Render(camera.get());
    });
    EXPECT_EQ(0, flare.GetCirclesDrawn());
    ExpectMatchesGolden(covered, "render", "lens_flare_covered");
    // The next frame tests afresh.
    EXPECT_TRUE(flare.IsVisible());
}

TEST_F(SpaceAroundTest, TheFlareFadesAtTheEdgesAndTheSunAtTheCentreKeepsItsCirclesOnIt) {
    struct Case {
        double sunX, sunY; // where straight ahead the sun is, as a direction
        int alpha;
    };
    M3DLensFlare flare;
    // At the very centre: no direction to string the circles along.
    SpaceRegionDef(kRegion).lightDirections[0] = {0, 0, -1};
    // The region is set after its light direction has been changed, so the flare takes up the new
    // one.
    flare.SetSpaceRegion(kRegion);
    Frame([&] { flare.Render(camera.get()); });
    ASSERT_EQ(15, flare.GetCirclesDrawn());
    EXPECT_EQ(128, flare.GetGlareAlpha());
    // The centre of a 160 x 120 view is (80, 60). The line from the sun to the centre has no
    // length here, so dividing by that length would give NaN.
    for (int i = 0; i < 15; ++i) {
        EXPECT_FALSE(std::isnan(flare.GetCircleX(i)));
        EXPECT_NEAR(80.0, flare.GetCircleX(i), 1e-6);
        EXPECT_NEAR(60.0, flare.GetCircleY(i), 1e-6);
    }
    // |nx| = 0.9: 128 x 0.1 / 0.15, truncated.
    M3DLensFlare edge;
    M3DLensFlare::SunOnScreen probe;
    // The view reaches 30 degrees to each side, so a sideways part of tan 30 at depth 1 is the
    // edge and 0.9 of it gives |nx| = 0.9. Lights point away from the sun, so the sun lies on the
    // opposite side and the check uses the absolute value.
    const double t = std::tan(30.0 * 3.14159265358979 / 180.0);
    // This region was set up without lights, and the flare needs one to have a sun.
    SpaceRegionDef(kOtherRegion).numberOfLights = 1;
    SpaceRegionDef(kOtherRegion).lightDirections[0] = {0.9 * t, 0, -1};
    edge.SetSpaceRegion(kOtherRegion);
    ASSERT_TRUE(edge.ProjectSun(camera.get(), probe));
    EXPECT_NEAR(0.9, std::fabs(probe.nx), 1e-9);
    Frame([&] { edge.Render(camera.get()); });
    // 12.8 / 0.15 is 85.33, which becomes 85.
    EXPECT_EQ(85, edge.GetCircleAlpha());
    // The glare, at 128 with the sun in the centre, reads -1 this far out.
    EXPECT_EQ(-1, edge.GetGlareAlpha());
}

TEST_F(SpaceAroundTest, ARegionWithoutLightsNeverShowsTheFlare) {
    M3DLensFlare flare;
    flare.SetSpaceRegion(kOtherRegion);
    EXPECT_FALSE(flare.IsVisible());
    Frame([&] { flare.Render(camera.get()); });
    EXPECT_EQ(0, flare.GetCirclesDrawn());
    // Unlike a flare hidden by a model, this one is not made visible again after a frame.
    EXPECT_FALSE(flare.IsVisible());
}

// --- Hyperspace -------------------------------------------------------------

TEST_F(SpaceAroundTest, TheShellIsTwoHalvesWoundOppositeWaysEndingShortOfThePoles) {
    M3DHyperSpace hyper;
    const auto& v = hyper.GetVertices();
    // 400 triangles of three corners, 200 to each half.
    ASSERT_EQ(1200u, v.size());
    double lowest = 0, highest = 0;
    for (const auto& p : v) {
        // Rounding can leave y slightly beyond 1, where asin would return NaN. The clamp prevents
        // that.
        const double latitude = std::asin(std::clamp<double>(p.y, -1, 1)) * 180 / 3.14159265358979;
        lowest = std::min(lowest, latitude);
        highest = std::max(highest, latitude);
        EXPECT_EQ(0xFFFFFFFFu, p.diffuse);
    }
    // The gap to the pole is 90 / 1024 = 0.087890625 degrees at both ends.
    EXPECT_NEAR(-89.912109375, lowest, 1e-3);
    EXPECT_NEAR(89.912109375, highest, 1e-3);
    // The halves list their corners in opposite orders; as one half is the
    // other mirrored, every triangle ends up facing the same way.
    auto facing = [&](size_t t) {
        // Triangle t uses corners 3t to 3t + 2, so 0 is the first triangle of one half and 200 the
        // first of the other.
        const auto &a = v[3 * t], &b = v[3 * t + 1], &c = v[3 * t + 2];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
        const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        // The normal is multiplied with the sum of the corners, which points from the centre of
        // the shell to the triangle. The sign tells whether the face looks outwards or inwards.
        return nx * (a.x + b.x + c.x) + ny * (a.y + b.y + c.y) + nz * (a.z + b.z + c.z);
    };
    // The product of two values with the same sign is positive, so the test holds whichever way
    // the shell faces.
    EXPECT_GT(facing(0) * facing(200), 0);
}

TEST_F(SpaceAroundTest, TheFlashLightsInsideItsWindowWithAFreshFrequencyForEachWindow) {
    M3DHyperSpace hyper;
    struct Case {
        uint32_t start, duration, now;
        bool lit;
    };
    // The window includes its start and excludes start plus duration: with 2000 and 400 it is lit
    // from 2000 to 2399. A length of 0 therefore contains no moment at all.
    const Case cases[] = {
        {2000, 400, 2000, true},  // the first millisecond of the window
        {2000, 400, 2399, true},  // the last
        {2000, 400, 2400, false}, // just after
        {2000, 0, 2000, false},   // a window of no length never lights
        {3000, 400, 2500, false}, // a window yet to come
    };
    for (const Case& c : cases) {
        HyperspaceFlashState flash;
        flash.startTime = c.start;
        flash.duration = c.duration;
        flash.direction = {0, 1, 0};
        flash.intensity = 1.0;
        hyper.StartFlash(flash);
        clock.Set(c.now);
        // The flash is judged in PreRender, so a pass has to run after the clock is set and before
        // the state is read.
        Frame([&] {
            hyper.PreRender(camera.get());
            hyper.PostRender();
        });
        EXPECT_EQ(c.lit, hyper.IsFlashActive()) << c.start << " " << c.duration << " at " << c.now;
    }
    // Two windows with a frame outside between them draw two frequencies;
    // StartFlash alone draws none.
    HyperspaceFlashState flash;
    flash.startTime = 5000;
    flash.duration = 100;
    flash.intensity = 1;
    hyper.StartFlash(flash);
    clock.Set(5010);
    Frame([&] { hyper.PreRender(camera.get()); hyper.PostRender(); });
    const double first = hyper.GetFlashFrequency();
    // The frequency is drawn from 3 up to but not including 7.
    EXPECT_GE(first, 3.0);
    EXPECT_LT(first, 7.0);
    flash.startTime = 5050;
    hyper.StartFlash(flash);
    EXPECT_EQ(first, hyper.GetFlashFrequency());
    Frame([&] { hyper.PreRender(camera.get()); hyper.PostRender(); });
    EXPECT_EQ(first, hyper.GetFlashFrequency()) << "no frame outside: the same window goes on";
    // 6000 is past the end of the window at 5150, so this frame finds the flash out. The next
    // window starts at 6000 with the clock unchanged, so its frame is lit and draws a new
    // frequency.
    clock.Set(6000);
    Frame([&] { hyper.PreRender(camera.get()); hyper.PostRender(); });
    flash.startTime = 6000;
    hyper.StartFlash(flash);
    Frame([&] { hyper.PreRender(camera.get()); hyper.PostRender(); });
    EXPECT_NE(first, hyper.GetFlashFrequency());
}

TEST_F(SpaceAroundTest, AfterEachPassTheFogIsOffAndTheAmbientLightComesFromTheSettings) {
    M3DHyperSpace hyper;
    plat::Device3D* device = projector3D->GetD3DDevice();
    Frame([&] {
        // The states are read between the two calls and again after PostRender, in the same frame,
        // so the changes can be tied to the pass.
        hyper.PreRender(camera.get());
        uint32_t fog = 0, ambient = 0;
        device->GetRenderState(plat::RenderState::FogEnable, fog);
        device->GetLightState(plat::LightState::Ambient, ambient);
        EXPECT_EQ(1u, fog);
        // Red is full and the other two are 30, with an alpha of 255. The light put back
        // afterwards has an alpha of 60.
        EXPECT_EQ(plat::MakeColor(255, 30, 30, 255), ambient);
        hyper.PostRender();
        device->GetRenderState(plat::RenderState::FogEnable, fog);
        device->GetLightState(plat::LightState::Ambient, ambient);
        EXPECT_EQ(0u, fog);
        const ApplicationSettings& s = TheApplicationSettings();
        EXPECT_EQ(plat::MakeColor(unsigned(s.GetAmbientRed()), unsigned(s.GetAmbientGreen()),
                                  unsigned(s.GetAmbientBlue()), 60),
                  ambient);
    });
}

TEST_F(SpaceAroundTest, TheHyperspaceShellsMakeTheirPicturesAtTwoTimes) {
    M3DHyperSpace hyper;
    for (uint32_t t : {1000u, 61000u}) {
        clock.Set(t);
        const RgbImage picture = Frame([&] {
            // Set inside the callback because Frame activates the camera before calling it. The
            // shells are then drawn with these planes, in the order PreRender, Render, PostRender.
            camera->SetClipPlanes(100, 100000);
            hyper.PreRender(camera.get());
            hyper.Render(camera.get());
            hyper.PostRender();
        });
        // More than 9600 of the 19200 pixels must be lit, so an almost empty picture fails even
        // before it is compared.
        EXPECT_GT(Lit(picture), kWidth * kHeight / 2);
        ExpectMatchesGolden(picture, "render", "hyperspace_" + std::to_string(t / 1000) + "s");
    }
}

// --- World-space art ----------------------------------------------------------

template <size_t N>
void Put(uint8_t (&record)[N], size_t at, const double* v, int n) {
    // Copied byte by byte because a byte array need not be aligned for doubles. The caller must
    // keep at + 8 x n within the record.
    std::memcpy(record + at, v, sizeof(double) * size_t(n));
}

TEST_F(SpaceAroundTest, ALineRunsFromTheCameraAndASphereIsItsRecordsColourAndSize) {
    // The first four bytes are red, green, blue and alpha, and the rest start as zero. The start
    // point takes bytes 8 to 31 and the end point 32 to 55.
    uint8_t line[M3DWorldSpaceLine::RECORD_SIZE] = {255, 0, 0, 255};
    const double from[3] = {0, 0, 0}, to[3] = {0, 0, 10};
    Put(line, 8, from, 3);
    Put(line, 32, to, 3);
    uint8_t sphere[M3DWorldSpaceSphere::RECORD_SIZE] = {0, 128, 255, 64};
    // Three coordinates and then the scale, stored one after another from byte 8.
    const double centre[4] = {1, 2, 30, 2};
    Put(sphere, 8, centre, 4);

    M3DWorldSpaceArt art;
    auto* l = new M3DWorldSpaceLine(line);
    auto* s = new M3DWorldSpaceSphere(sphere);
    art.AddChild(l);
    art.AddChild(s);
    EXPECT_EQ(ColorRGBA(255, 0, 0, 255), l->GetColor());
    EXPECT_DOUBLE_EQ(10, l->GetEnd().z);
    EXPECT_DOUBLE_EQ(30, s->GetCentre().z);
    EXPECT_DOUBLE_EQ(2, s->GetScale());
    // The record's alpha ends up in the diffuse colour and its green in the emissive one, so the
    // sphere's colour does not depend on lights.
    EXPECT_FLOAT_EQ(64 / 255.0f, s->GetMaterial()->GetDiffuse().a);
    EXPECT_FLOAT_EQ(128 / 255.0f, s->GetMaterial()->GetEmissive().g);

    // The group puts every point p at the camera's position minus p.
    AimCamera(*camera, -5, 0.25f, 0.25f, 1, 5000);
    std::unique_ptr<M3DModel> unit(std::make_unique<M3DModel>());
    unit->SetName("unitsphere.mod");
    unit->MoveToMemory();
    // The sphere model is shared by all spheres and given as a plain pointer, while unit keeps
    // ownership. It is set back to null below, before unit is destroyed.
    M3DWorldSpaceSphere::SetSphereModel(unit.get());
    const RgbImage drawn = Frame([&] {
        art.Apply(camera.get());
        plat::Matrix4 world;
        projector3D->GetD3DDevice()->GetTransform(plat::TransformKind::World, world);
        // Camera minus p is a scale of -1 and a shift by the camera's position: with the camera at
        // z = -5, a point at z = 10 goes to -15.
        EXPECT_FLOAT_EQ(-1, world.m[0][0]);
        EXPECT_FLOAT_EQ(-1, world.m[2][2]);
        EXPECT_FLOAT_EQ(-5, world.m[3][2]);
        art.RenderTree(*camera);
    });
    EXPECT_GT(Lit(drawn), 20) << "the line and the sphere";
    M3DWorldSpaceSphere::SetSphereModel(nullptr);
    // A group without children draws nothing.
    art.DeleteChildren();
    // Apply is not called here: with no children left, RenderTree has nothing to draw.
    const RgbImage empty = Frame([&] { art.RenderTree(*camera); });
    EXPECT_EQ(0, Lit(empty));
}

} // namespace

