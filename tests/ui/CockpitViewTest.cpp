// The cockpit's heads-up views: the texts within their buffers, the target
// arrow, the markers' projection to pixels, the frame's mirroring, the
// display-mode stepping, the markers made and dropped by the scene's events,
// and the cockpit in the combat layer's tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/ApplicationSettings.h"
#include "foundation/input/InputCodes.h"
#include "render/draw/M3DShape.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"
#include "ui/core/AppEvent.h"
#include "ui/core/AppNormalizedRect.h"
#include "ui/views/AppModelView.h"
#include "ui/views/AppViewCockpit.h"
#include "ui/views/AppViewImage.h"
#include "ui/views/AppViewInstruments.h"
#include "ui/views/AppViewShape.h"

namespace {

// The first data byte carries the stroke: 1 for a press, 0 for a release. Tests that need the
// cockpit key take this event and overwrite its type, so the press byte stays as set here.
AppEvent DisplayKey(bool down = true) {
    AppEvent e;
    e.kind = APPEVENT_KIND_GENERIC_INPUT;
    e.type = GIE_COCKPITDISPLAY;
    e.state = APPEVENT_TO_OWNER;
    e.data.bytes[0] = down ? 1 : 0;
    return e;
}

// The rectangle stack gives a 640 by 480 screen, which the expected pixel values rely on: its
// centre is (320, 240). A test that projects markers or builds a whole cockpit belongs in this
// fixture.
class ScreenRects : public ::testing::Test {
protected:
    void SetUp() override { AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100); }
    void TearDown() override {
        // The last target's type is static and outlives each cockpit. Without this reset, the 101
        // or -1 left by one test would reach the next one, and a new cockpit is expected to report
        // 34.
        AppViewCockpit::ResetLastTarget();
        AppNormalizedRect::ReleaseRectStack();
    }
};

TEST(CockpitTexts, DistancesAndNamesStayInsideTheirBuffers) {
    // Numbers are padded to five characters with two decimals, so 3.14159 gains a leading space
    // while 12.5 fills the width. At 100000.0 the text would need ten characters plus the
    // terminator, so the "m" is lost. The final 1 of the last case comes from single precision:
    // the float nearest 1e30 begins 1000000015, where a double would give zeros there.
    struct Case {
        double distance;
        const char* shown;
    } cases[] = {
        {12.5, "12.50m"},
        {3.14159, " 3.14m"},
        {0, " 0.00m"},
        {99999.0, "99999.00m"},   // nine characters: the buffer's last
        {100000.0, "100000.00"},  // cut, never past the buffer
        {1e30, "100000001"},      // single precision, cut
    };
    for (const Case& c : cases) {
        char out[AppViewCockpit::TEXT_SIZE];
        // Filling the buffer with 'x' leaves no stray zero byte behind, so the comparison holds
        // only if FormatDistance writes its own terminator, also when it cuts the text.
        std::memset(out, 'x', sizeof out);
        AppViewCockpit::FormatDistance(c.distance, out);
        EXPECT_STREQ(out, c.shown) << c.distance;
    }
    char name[AppViewCockpit::NAME_SIZE];
    // Forty-five characters are cut to 29, which leaves room for the terminator.
    const std::string longName(45, 'N');
    AppViewCockpit::CopyName(longName.c_str(), name);
    EXPECT_EQ(std::strlen(name), 29u);
    // The buffer still holds the long name here, so an empty result shows that a null name
    // overwrites the old text instead of leaving it.
    AppViewCockpit::CopyName(nullptr, name);
    EXPECT_STREQ(name, "");
}

// Types 7 and -1 get the same picture as type 34, which makes that one the fallback for a type
// without an entry of its own. The -1 matters because a component of that type reports that there
// is no target.
TEST(CockpitTexts, EachShipTypeHasItsCrosshair) {
    EXPECT_STREQ(AppViewCockpit::CrosshairFor(34), "cpi0415.bmp");
    EXPECT_STREQ(AppViewCockpit::CrosshairFor(86), "cpi0107.bmp");
    EXPECT_STREQ(AppViewCockpit::CrosshairFor(101), "cpi0310.bmp");
    EXPECT_STREQ(AppViewCockpit::CrosshairFor(7), "cpi0415.bmp");
    EXPECT_STREQ(AppViewCockpit::CrosshairFor(-1), "cpi0415.bmp");
}

TEST(TargetArrow, PointsOffScreenTargetsAndNeverDividesByZero) {
    // L is the arrow's length, 0.05 of the width, so 32 pixels here. The limit for targets in
    // front is twice that, 64 pixels: an offset of 60 gives no arrow and one of 200 does.
    const double W = 640, H = 480, L = 0.05 * W;
    AppViewSelectorArrow::Arrow a{};
    // Exactly at the centre: no direction, no arrow, in front or behind.
    EXPECT_FALSE(AppViewSelectorArrow::ComputeArrow(320, 240, 10, W, H, &a));
    // The third argument is the depth, and its sign tells front from behind. A zero offset has
    // zero length, so normalising it would divide zero by zero; it has to be refused before the
    // sign matters.
    EXPECT_FALSE(AppViewSelectorArrow::ComputeArrow(320, 240, -10, W, H, &a));
    // In front, near the centre (closer than twice the arrow's length): none.
    EXPECT_FALSE(AppViewSelectorArrow::ComputeArrow(320 + 60, 240, 10, W, H, &a));
    // In front, far right: green, from 0.3 L to L towards it.
    ASSERT_TRUE(AppViewSelectorArrow::ComputeArrow(320 + 200, 240, 10, W, H, &a));
    EXPECT_FALSE(a.behind);
    // With L at 32 the arrow runs from 329.6 to 352 along x. It starts a little away from the
    // centre, and its length doesn't grow with the target's distance.
    EXPECT_FLOAT_EQ(a.x1, float(320 + 0.3 * L));
    EXPECT_FLOAT_EQ(a.x2, float(320 + L));
    EXPECT_FLOAT_EQ(a.y2, 240.0f);
    // Behind, even near the centre: red, pointing away from its projection.
    ASSERT_TRUE(AppViewSelectorArrow::ComputeArrow(320 + 3, 240 + 4, -5, W, H, &a));
    EXPECT_TRUE(a.behind);
    // The offset (3, 4) has length 5 and so the direction (0.6, 0.8). Behind the observer the
    // direction is reversed, which puts the tip at 320 - 19.2 = 300.8 and 240 - 25.6 = 214.4.
    EXPECT_NEAR(a.x2, 320 - L * 0.6, 1e-3);
    EXPECT_NEAR(a.y2, 240 - L * 0.8, 1e-3);
}

TEST_F(ScreenRects, MarkersProjectToPixelsWithTheirSizeBounded) {
    M3DCamera camera;
    camera.SetFieldOfView(36);
    camera.SetViewport(0, 0, 1, 1);
    camera.SetClipPlanes(0.5, 100000);
    camera.SetObserverMatrix(QevDoubleMatrix());
    // Half of the 36 degree field of view, as a tangent, about 0.325. Depth times this value is
    // half the visible extent at that depth, which the middle case below divides by.
    const double f = std::tan(18.0 * 3.14159265358979323846 / 180.0);
    // For scale 4 the sum is 4 / 32.49 * 320, about 39.4 pixels, just inside the limits of 19.2
    // and 40. Scale 1 would give about 9.8 and is raised to 19.2; scale 20 would give about 197
    // and is cut to 40.
    struct Case {
        double scale, depth, size;
    } cases[] = {
        {1, 100, 640 * 0.03},                 // far: never under 0.03 of the width
        {4, 100, 4 / (100 * f) * 640 * 0.5},  // in between: the projected half-size
        {20, 100, 640 * 0.0625},              // huge and near: capped
    };
    for (const Case& c : cases) {
        M3DRenderableComponent component;
        QevDoubleMatrix place;
        place.SetTranslation(Vector3d<double>(0, 0, c.depth));
        component.setObjectToWorld(place);
        component.SetScale(c.scale);
        AppSelectorView marker(1, &component);
        EXPECT_TRUE(marker.ProjectToScreen(&camera));
        // The component lies on the viewing axis, so it has to land on the screen's centre
        // whatever its scale; the scale may change the size alone.
        EXPECT_NEAR(marker.GetScreenX(), 320, 1e-3);
        EXPECT_NEAR(marker.GetScreenY(), 240, 1e-3);
        EXPECT_NEAR(marker.GetSize(), c.size, 1e-3) << c.scale;
    }
    M3DRenderableComponent behind;
    QevDoubleMatrix place;
    place.SetTranslation(Vector3d<double>(0, 0, -50));
    behind.setObjectToWorld(place);
    AppSelectorView marker(0, &behind);
    // A component at z = -50 is behind the observer, and the false result is how the caller learns
    // that there is no position to draw at.
    EXPECT_FALSE(marker.ProjectToScreen(&camera));
}

TEST(ShapeView, TheMirroredFrameReflectsEveryCornerAndTwiceRestoresIt) {
    AppViewShape frame(AppNormalizedRect(0, 0, 1, 1), ColorRGBA(0, 60, 0, 200), ColorRGBA(0, 255, 0, 160));
    frame.BeginShape(SHAPE_POLY);
    frame.AddPolyVertex(0, 0);
    frame.AddPolyVertex(0.9032f, 0);
    frame.AddPolyVertex(1.0f, 0.1429f);
    frame.AddPolyVertex(0, 1.0f);
    frame.EndShape(SHAPE_POLY);
    // The four vertices between BeginShape and EndShape become one child, not four, so the polygon
    // is reached through child 0.
    ASSERT_EQ(frame.GetChildrenCount(), 1u);
    // The copy needs a polygon of its own. If both views shared one, mirroring the copy would flip
    // the original frame as well.
    AppViewShape copy(AppNormalizedRect(0, 0, 1, 1), frame);
    copy.Mirror(1);
    auto* child = static_cast<AppViewShape*>(copy.GetChild(0));
    M3DShape* shape = child->GetShape();
    const shape_vertex& second = *std::next(shape->Vertices().begin());
    // The reflection maps x to 1 - x, so 0.9032 becomes 0.0968. The vertex is compared together
    // with the shape's offset, because the reflected place is the sum of the two.
    EXPECT_NEAR(second.x + shape->GetOffsetX(), 0.0968f, 1e-5);
    EXPECT_EQ(child->GetMirrorState(), 2);
    EXPECT_EQ(child->GetInfo().anchorX, 1.0f);
    // The original keeps its own polygon.
    const shape_vertex& original = *std::next(static_cast<AppViewShape*>(frame.GetChild(0))->GetShape()->Vertices().begin());
    EXPECT_FLOAT_EQ(original.x, 0.9032f);
    copy.Mirror(1);
    EXPECT_EQ(child->GetMirrorState(), 3);
    EXPECT_EQ(child->GetInfo().anchorX, 0.0f);
    // After the second reflection the anchor is back at 0 and the vertex has its first value
    // again, while the mirror state has moved on to 3. The state alone doesn't tell that the
    // geometry is restored.
    EXPECT_FLOAT_EQ(std::next(shape->Vertices().begin())->x, 0.9032f);
}

TEST(ShapeView, TrianglesTakeOneWindingAndBoxesKeepTheirFirstCornerSmallest) {
    AppViewShape view(AppNormalizedRect(0, 0, 1, 1), ColorRGBA(1, 2, 3, 4), ColorRGBA(5, 6, 7, 8));
    view.BeginShape(SHAPE_TRIANGLE);
    // These corners arrive in the wrong order for the check below: it would compare 0 with 1 and
    // fail. AddTriangle has to reorder them, for instance to (0,0), (1,0), (0,1), which compares 1
    // with 0.
    view.AddTriangle(0, 0, 0, 1, 1, 0, true, true);
    view.EndShape(SHAPE_TRIANGLE);
    view.BeginShape(SHAPE_BOX);
    view.AddBox(0.1f, 0.1f, 0.5f, 0.3f, true, true, true, 0.2f);
    view.EndShape(SHAPE_BOX);
    const ShapeInfo& t = static_cast<AppViewShape*>(view.GetChild(0))->GetInfo();
    EXPECT_GE((t.y3 - t.y2) * (t.x2 - t.x1), (t.x3 - t.x2) * (t.y2 - t.y1));
    // A reflection reverses a triangle's winding and swaps a box's left and right sides, so both
    // rules have to be restored as part of mirroring.
    view.Mirror(1);
    const ShapeInfo& b = static_cast<AppViewShape*>(view.GetChild(1))->GetInfo();
    EXPECT_LT(b.x1, b.x2);
    // The box spans 0.1 to 0.5, and its reflection 0.5 to 0.9. The old right side becomes the new
    // left one, so the corners must trade places for x1 to stay the smaller.
    EXPECT_FLOAT_EQ(b.x1 + b.anchorX, 0.5f);
    EXPECT_FLOAT_EQ(b.x2 + b.anchorX, 0.9f);
    EXPECT_GE((t.y3 - t.y2) * (t.x2 - t.x1), (t.x3 - t.x2) * (t.y2 - t.y1));
}

TEST(DisplayModes, EveryInstrumentStepsTwoOneTwoOnKeyDownOnly) {
    AppViewHUD hud(AppNormalizedRect(0, 0, 1, 1), 2);
    AppViewRadar radar(AppNormalizedRect(0, 0, 1, 1));
    AppViewDamage damage(AppNormalizedRect(0, 0, 1, 1), 86);
    // The columns are the HUD, the radar and the damage view after each press. The first two
    // alternate between 1 and 2, while the damage view counts on from its starting 4.
    const int expected[][3] = {{1, 1, 5}, {2, 2, 6}, {1, 1, 7}};
    AppEvent up = DisplayKey(false);
    hud.HandleEvent(&up);
    radar.HandleEvent(&up);
    damage.HandleEvent(&up);
    EXPECT_EQ(hud.GetMode(), 2);
    EXPECT_EQ(damage.GetMode(), 4);
    for (const auto& e : expected) {
        AppEvent down = DisplayKey();
        hud.HandleEvent(&down);
        radar.HandleEvent(&down);
        damage.HandleEvent(&down);
        EXPECT_EQ(hud.GetMode(), e[0]);
        EXPECT_EQ(radar.GetMode(), e[1]);
        EXPECT_EQ(damage.GetMode(), e[2]); // from 4 it only grows
        // The same press has to step several instruments, so none of them may consume it.
        EXPECT_NE(down.state, APPEVENT_CONSUMED);
    }
}

TEST(Oscilloscope, KeepsThirtyTwoSamples) {
    AppViewOscilliscope scope(AppNormalizedRect(0.4, 0, 0.6, 0.1));
    int16_t samples[32];
    // The samples rise from -40 to 53, with no value repeated and both signs present, so a
    // shifted, clipped or unsigned copy would differ somewhere in the 64 bytes compared.
    for (int i = 0; i < 32; ++i) samples[i] = int16_t(i * 3 - 40);
    scope.SetSamples(samples);
    EXPECT_EQ(0, std::memcmp(scope.GetSamples(), samples, sizeof samples));
}

TEST_F(ScreenRects, TheCockpitBuildsItsTreeAndRebuildsItsMarkersFromTheEvents) {
    AppViewCockpit cockpit;
    // cockpitHUD, instrumentHUD, corner image, oscilloscope, title.
    ASSERT_EQ(cockpit.GetChildrenCount(), 5u);
    EXPECT_EQ(cockpit.GetChild(0), cockpit.GetCockpitHUD());
    EXPECT_EQ(cockpit.GetChild(1), cockpit.GetInstrumentHUD());
    EXPECT_EQ(cockpit.GetChild(3), cockpit.GetOscilloscope());
    // Panels, the player's model, radar, four texts, two gauges, crosshair,
    // label, the simulation's notice.
    AppViewHUD* instruments = cockpit.GetInstrumentHUD();
    // The order fixes the indices used below: two panels at 0 and 1, the model at 2, the radar at
    // 3, texts at 4 to 7, gauges at 8 and 9, the crosshair at 10, then the label and the notice. A
    // child inserted in between shifts the later ones.
    EXPECT_EQ(instruments->GetChildrenCount(), 13u);
    EXPECT_EQ(instruments->GetChild(2), cockpit.GetInertialView());
    EXPECT_EQ(cockpit.GetInertialView()->GetOverrideLevel(), 3);
    EXPECT_EQ(instruments->GetChild(3), cockpit.GetRadarView());
    EXPECT_EQ(instruments->GetChild(10), cockpit.GetCrosshair());
    EXPECT_EQ(cockpit.GetCockpitHUD()->GetChildrenCount(), 2u);
    EXPECT_STREQ(cockpit.GetStatusText(), "Hostile");
    EXPECT_EQ(cockpit.GetObserverType(), -1);
    EXPECT_EQ(AppViewCockpit::GetLastTargetType(), 34);

    M3DRenderableComponent selected, target;
    target.SetType(101);
    AppEvent sel(APPEVENT_COMPONENT_SELECTED, APPEVENT_TO_OWNER, static_cast<void*>(&selected));
    AppEvent tgt(APPEVENT_TARGET_CHANGED, APPEVENT_TO_OWNER, static_cast<void*>(&target));
    cockpit.HandleEvent(&sel);
    cockpit.HandleEvent(&tgt);
    AppViewGroup* markers = cockpit.GetSelections();
    // The selection contributes one marker and the target three, in the order the events arrive:
    // kind 0 first, then 1, 2 and 3. The arrow is the target's last.
    ASSERT_EQ(markers->GetChildrenCount(), 4u);
    const int kinds[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<AppSelectorView*>(markers->GetChild(i))->GetKind(), kinds[i]);
    EXPECT_NE(dynamic_cast<AppViewSelectorArrow*>(markers->GetChild(3)), nullptr);
    EXPECT_EQ(AppViewCockpit::GetLastTargetType(), 101);

    AppEvent coming(APPEVENT_SCENE_COMING, APPEVENT_TO_OWNER, 0);
    cockpit.HandleEvent(&coming);
    // Dropping the markers empties the group but leaves the group itself in place, so the pointer
    // fetched earlier is still good.
    EXPECT_EQ(markers->GetChildrenCount(), 0u);

    // Losing the target is reported with a component of type -1 rather than a null pointer. It
    // makes no markers, yet it still replaces the remembered type.
    M3DRenderableComponent none;
    none.SetType(-1);
    AppEvent lost(APPEVENT_TARGET_CHANGED, APPEVENT_TO_OWNER, static_cast<void*>(&none));
    cockpit.HandleEvent(&lost);
    EXPECT_EQ(markers->GetChildrenCount(), 0u);
    EXPECT_EQ(AppViewCockpit::GetLastTargetType(), -1);

    // The display key: 2, 1, 2; the cockpit key: 4 and back.
    AppEvent key = DisplayKey();
    cockpit.HandleEvent(&key);
    EXPECT_EQ(cockpit.GetDisplayMode(), 1);
    cockpit.HandleEvent(&key);
    EXPECT_EQ(cockpit.GetDisplayMode(), 2);
    AppEvent change = DisplayKey();
    change.type = GIE_COCKPITCHANGE;
    cockpit.HandleEvent(&change);
    EXPECT_EQ(cockpit.GetDisplayMode(), AppViewCockpit::COCKPIT_MODE);
    EXPECT_EQ(cockpit.GetCockpitHUD()->GetMode(), AppViewCockpit::COCKPIT_MODE);
    cockpit.HandleEvent(&change);
    EXPECT_EQ(cockpit.GetDisplayMode(), 2);
}

// The cockpit key (4 and back to 2) and the display key (2, 1, 2) mixed:
// the cockpit, both groups and the radar inside them stay in step, through
// the tree as the events travel in the game.
TEST_F(ScreenRects, TheCockpitKeyAndTheDisplayKeyKeepEveryGroupInStep) {
    AppViewCockpit cockpit;
    AppEvent change = DisplayKey();
    change.type = GIE_COCKPITCHANGE;
    // A display key pressed in mode 4 leads to 1, as the second step shows. The cockpit key
    // pressed in mode 4 leads to 2 even when mode 4 was entered from 1, as in the fifth and sixth
    // steps. The radar has no mode 4 and shows 2 meanwhile.
    struct Step {
        bool cockpitKey;
        int mode, radar;
    } steps[] = {
        {true, 4, 2},  {false, 1, 1}, {false, 2, 2}, {false, 1, 1}, {true, 4, 2},
        {true, 2, 2},  {true, 4, 2},  {true, 2, 2},  {false, 1, 1}, {false, 2, 2},
    };
    for (const Step& step : steps) {
        AppEvent e = step.cockpitKey ? change : DisplayKey();
        // Respond sends the event through the tree, unlike a direct HandleEvent call. A group
        // stepped by the cockpit and again by the event itself would go from 2 to 1 and back to 2,
        // and fail where 1 is expected.
        cockpit.Respond(&e);
        EXPECT_EQ(cockpit.GetDisplayMode(), step.mode);
        EXPECT_EQ(cockpit.GetInstrumentHUD()->GetMode(), step.mode);
        EXPECT_EQ(cockpit.GetCockpitHUD()->GetMode(), step.mode);
        EXPECT_EQ(cockpit.GetRadarView()->GetMode(), step.radar);
    }
}

// A model view of each new target, with the setting on, for things with a
// model; dropped with the next frame's scene or with the target.
TEST_F(ScreenRects, EachTargetGetsAModelViewWhileFancyTargetingIsOn) {
    ApplicationSettings settings{std::string()};
    // Install hands back the settings that were in force. They are put back at the end because
    // this object is local and must not stay installed after the test.
    ApplicationSettings* previous = ApplicationSettings::Install(&settings);
    AppViewCockpit cockpit;
    AppViewHUD* instruments = cockpit.GetInstrumentHUD();
    // Taken before there is a target, this count is also the index at which a model view appended
    // to the instruments appears.
    const uint32_t built = instruments->GetChildrenCount();
    M3DRenderableComponent fighter, other, beacon, none;
    fighter.SetType(101);
    other.SetType(34);
    beacon.SetType(65);
    none.SetType(-1);
    auto target = [&](M3DRenderableComponent& c) {
        AppEvent e(APPEVENT_TARGET_CHANGED, APPEVENT_TO_OWNER, static_cast<void*>(&c));
        cockpit.HandleEvent(&e);
    };
    AppEvent coming(APPEVENT_SCENE_COMING, APPEVENT_TO_OWNER, 0);

    target(fighter);
    ASSERT_NE(cockpit.GetTargetingView(), nullptr);
    EXPECT_EQ(cockpit.GetTargetingView()->GetComponent(), &fighter);
    EXPECT_EQ(instruments->GetChild(built), cockpit.GetTargetingView());
    EXPECT_EQ(cockpit.GetTargetingView()->GetOverrideLevel(), 3);
    target(other); // a second report in one frame replaces the first
    EXPECT_EQ(instruments->GetChildrenCount(), built + 1);
    EXPECT_EQ(cockpit.GetTargetingView()->GetComponent(), &other);
    cockpit.HandleEvent(&coming);
    EXPECT_EQ(cockpit.GetTargetingView(), nullptr);
    EXPECT_EQ(instruments->GetChildrenCount(), built);

    target(fighter);
    // Losing the target drops the view at once, without waiting for the next scene event.
    target(none);
    EXPECT_EQ(cockpit.GetTargetingView(), nullptr);
    EXPECT_EQ(instruments->GetChildrenCount(), built);

    // Clears the markers left from the fighter's reports, so that the three counted below are the
    // beacon's own.
    cockpit.HandleEvent(&coming);
    target(beacon);
    EXPECT_EQ(cockpit.GetTargetingView(), nullptr);
    EXPECT_EQ(cockpit.GetSelections()->GetChildrenCount(), 3u) << "markers all the same";
    cockpit.HandleEvent(&coming);

    settings.SetBool(SETTING_FancyTargeting, false);
    // The same fighter got a view at the start of the test, so only the setting can account for
    // its absence here.
    target(fighter);
    EXPECT_EQ(cockpit.GetTargetingView(), nullptr);
    ApplicationSettings::Install(previous);
}

} // namespace
