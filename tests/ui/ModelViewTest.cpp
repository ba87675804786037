// The small model views of the cockpit: where their cameras stand, the
// colours of the player's hull and of the target's kind, the blinking lock
// picture, the level they force, and one drawn on the software device; the
// mouse cursor's moves; the two strip-element views.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/input/InputCodes.h"
#include "platform/sys/Clock.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/hud/M3DStripGauges.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"
#include "tests/render/SampleModelScene.h"
#include "tests/render/SceneBuilder.h"
#include "ui/core/AppEvent.h"
#include "ui/views/AppModelView.h"
#include "ui/views/AppViewImage.h"
#include "ui/views/AppViewInstruments.h"
#include "world/GeneratedContent.h"

namespace {

// Half of the 36 degree field the cameras open. At a distance of radius / tan 18, half the field
// at the component's centre is as wide as the radius, so a radius of 2 needs about 6.155 units.
const double kTan18 = std::tan(18.0 * 3.14159265358979323846 / 180.0);

// The record the views read, put back afterwards.
class CockpitRecord {
public:
    // The record is shared by the whole process, so a copy is taken before a test writes to it and
    // the destructor writes that copy back. Declare one before the first Set or SetHudCockpitInfo
    // of a test, or the changed values are what gets kept.
    CockpitRecord() : kept(HudCockpitInfo()) {}
    ~CockpitRecord() { SetHudCockpitInfo(kept); }
    // Replaces the whole record, not three fields of it: whatever a test wrote elsewhere in it
    // returns to CockpitInfo's defaults.
    void Set(double hull, bool inertial, bool lock) {
        CockpitInfo info;
        info.hullFraction = hull;
        info.inertialFlight = inertial;
        info.lockWarning = lock;
        SetHudCockpitInfo(info);
    }

private:
    CockpitInfo kept;
};

// Compares each component by itself within an absolute 1e-9; the label tells which vector of a
// case failed.
void ExpectVector(const Vector3d<double>& v, double x, double y, double z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-9) << what;
    EXPECT_NEAR(v.y, y, 1e-9) << what;
    EXPECT_NEAR(v.z, z, 1e-9) << what;
}

// A component of radius 2 (sphere computed) at `at`.
void Place(M3DRenderableComponent& c, const QevDoubleMatrix& at) {
    // Radius and transform go in before UpdateSphere, which works from them. The stack holds only
    // an identity matrix, so the component stands in the world exactly where its base transform
    // puts it, as if it had no parent.
    c.SetBoundingRadius(2);
    c.SetBaseTransform(at);
    M3DMatrixStack stack(4);
    stack.Push(QevDoubleMatrix());
    c.UpdateSphere(0, stack);
}

// Flown normally, the view follows the ship's own z axis; in inertial flight it follows the
// velocity, unless that is too small to give a direction. The eye then stands back from the ship's
// centre along the chosen direction.
TEST(ModelViewCamera, StandsBackAlongTheDirectionOfTravelOrTheShipsNose) {
    CockpitRecord record;
    M3DRenderableComponent ship;
    // The slight turn keeps the ship's nose off the world's z axis, so a camera that took the
    // world axis by mistake would miss the 1e-9 tolerance.
    Place(ship, Placed(100, 0, 0, 0.5));
    const QevDoubleMatrix axes = ship.GetObjectToWorld();
    // About 6.155. In the last case forward is (0, 0, -1), so the eye stands at (100, 0, 6.155),
    // on the far side of the ship from where it drifts.
    const double d = 2 / kTan18;
    struct Case {
        bool inertial;
        Vector3d<double> velocity, forward;
    } cases[] = {
        {false, {5, 0, 0}, axes.ZAxis()},       // flown: the ship's own axes
        {true, {0, 0, 0}, axes.ZAxis()},        // drifting nowhere: the nose
        {true, {1e-7, 0, 0}, axes.ZAxis()},     // negligible
        {true, {0, 0, -30}, {0, 0, -1}},        // along the drift
    };
    for (const Case& c : cases) {
        record.Set(1, c.inertial, false);
        ship.SetLinearVelocity(c.velocity);
        AppModelInertialView view(AppNormalizedRect(0.89, 0.87, 0.98, 0.98), &ship);
        // Nothing is drawn here, so the camera has to be placed by hand after the velocity and the
        // record are set.
        view.PlaceCamera();
        const QevDoubleMatrix& m = view.GetCamera()->GetTransform();
        ExpectVector(m.ZAxis(), c.forward.x, c.forward.y, c.forward.z, "forward");
        const Vector3d<double> eye = axes.Translation() - c.forward * d;
        ExpectVector(m.Translation(), eye.x, eye.y, eye.z, "eye");
        // The cross product of two unit vectors has length 1 only when they are at right angles,
        // so this catches an up axis that was not squared against forward.
        EXPECT_NEAR((m.YAxis() ^ m.ZAxis()).Length(), 1, 1e-9);
    }
}

TEST(ModelViewCamera, AnUpParallelToTheViewIsNudgedOffTheLeastAlignedAxis) {
    // Looking straight up the ship's own up axis.
    const QevDoubleMatrix m = AppModelView::LookAlong({0, 1, 0}, {0, 1, 0}, {0, 0, 0}, kTan18);
    // y + 0.1 x, normalised, then squared against z.
    ExpectVector(m.XAxis(), 0, 0, 1, "x");
    // Squaring takes the part along z = (0, 1, 0) out of the nudged up, leaving only its x part,
    // which normalises to (1, 0, 0). The right axis is then y cross z = (0, 0, 1), as checked
    // above.
    ExpectVector(m.YAxis(), 1, 0, 0, "y");
    // The radius passed in is tan 18 itself, so the distance is tan 18 / tan 18 = 1 and the eye
    // lands on a round number.
    ExpectVector(m.Translation(), 0, -1, 0, "one radius over tan 18 behind");
}

// The player's place gives only the direction and the up axis; how far back the camera stands
// comes from the target's radius. With the player at z = 10 and the target at 50 the eye is at 50
// - 6.155 = 43.845, not at 10. PlaceCamera is not called: the camera must be right once the view
// is built.
TEST(ModelViewCamera, TheTargetIsSeenFromWhereThePlayerWasUprightForThePlayer) {
    M3DRenderableComponent target;
    target.SetType(101);
    Place(target, Placed(0, 0, 50));
    QevDoubleMatrix player;
    player.SetTranslation({0, 0, 10});
    AppModelTargetingView view(AppNormalizedRect(0.013, 0.855, 0.12, 0.97), &target, player);
    const QevDoubleMatrix& m = view.GetCamera()->GetTransform();
    ExpectVector(m.ZAxis(), 0, 0, 1, "forward");
    ExpectVector(m.YAxis(), 0, 1, 0, "up");
    ExpectVector(m.Translation(), 0, 0, 50 - 2 / kTan18, "eye");
    EXPECT_NEAR(view.GetCamera()->GetFieldOfView(), 36, 1e-9);
}

TEST(ModelViewColours, TheHullRunsFromGreenThroughYellowToRed) {
    CockpitRecord record;
    AppModelInertialView view(AppNormalizedRect(0, 0, 1, 1), nullptr);
    struct Case {
        double hull;
        float red, green;
    } cases[] = {{1, 0, 1}, {0.75, 0.5f, 1}, {0.5, 1, 1}, {0.25, 1, 0.5f}, {0, 1, 0}};
    for (const Case& c : cases) {
        record.Set(c.hull, false, false);
        view.UpdateMaterial();
        const ColorValue& d = view.GetMaterial()->GetDiffuse();
        EXPECT_FLOAT_EQ(d.r, c.red) << c.hull;
        EXPECT_FLOAT_EQ(d.g, c.green) << c.hull;
        EXPECT_FLOAT_EQ(view.GetMaterial()->GetAmbient().g, 0.4f * c.green) << c.hull;
        EXPECT_FLOAT_EQ(view.GetMaterial()->GetEmissive().r, 0.25f * c.red) << c.hull;
    }
}

// The colour goes from the component's type to its display group and from there to the group's
// colours. The type is set before the view is built, and each case has its own target and view so
// that nothing carries over.
TEST(ModelViewColours, TheTargetTakesItsDisplayGroupsColour) {
    struct Case {
        int type;
        float r, g, b;
    } cases[] = {
        {101, 1, 0, 0},           // group 2
        {110, 0, 1, 1},           // group 1
        {34, 0, 0, 1},            // group 11
        {108, 1, 1, 1},           // group 4: white
        {7, 0.965f, 0.605f, 0.45f}, // unlisted types are group 8
    };
    QevDoubleMatrix player;
    for (const Case& c : cases) {
        M3DRenderableComponent target;
        target.SetType(c.type);
        AppModelTargetingView view(AppNormalizedRect(0, 0, 1, 1), &target, player);
        view.UpdateMaterial();
        const ColorValue& d = view.GetMaterial()->GetDiffuse();
        EXPECT_FLOAT_EQ(d.r, c.r) << c.type;
        EXPECT_FLOAT_EQ(d.g, c.g) << c.type;
        EXPECT_FLOAT_EQ(d.b, c.b) << c.type;
    }
    // Groups read straight from the table, without a target: index 1 is green and index 2 blue.
    EXPECT_FLOAT_EQ(AppModelTargetingView::ColoursOfGroup(7).diffuse[1], 1);
    EXPECT_FLOAT_EQ(AppModelTargetingView::ColoursOfGroup(24).ambient[2], 0.076f);
}

// Without the override the last argument decides: above 10 the given level 3 stands, above 1.1 it
// becomes 2, otherwise 1. The limits themselves belong to the lower side, so exactly 10 gives 2
// and exactly 1.1 gives 1.
TEST(ModelViewLevels, TheOverrideOrTheScreensLoadChoosesTheLevel) {
    EXPECT_EQ(AppModelView::ForcedLevel(true, 3, 50), 3);
    EXPECT_EQ(AppModelView::ForcedLevel(false, 3, 10.5), 3);
    EXPECT_EQ(AppModelView::ForcedLevel(false, 3, 10), 2);
    EXPECT_EQ(AppModelView::ForcedLevel(false, 3, 1.2), 2);
    EXPECT_EQ(AppModelView::ForcedLevel(false, 3, 1.1), 1);
    EXPECT_EQ(AppModelView::ForcedLevel(false, 3, 1), 1);
}

TEST(ModelViewLockPicture, BlinksHalfASecondOnAndOffAndIsDrawnTheDrawAfterItTurnsOn) {
    CockpitRecord record;
    // Time moves only through Advance, so draw i of the loop happens exactly i * 100 ms after the
    // first one, however slowly the test runs.
    plat::ScopedManualClock clock(1000);
    M3DRenderableComponent ship;
    ship.SetType(34);
    AppModelInertialView view(AppNormalizedRect(0.89, 0.87, 0.98, 0.98), nullptr);
    view.SetComponent(&ship);
    ASSERT_NE(view.GetTargetedImage(), nullptr);
    EXPECT_EQ(view.GetTargetedImage()->GetImageName(), "cpi0416.bmp");
    record.Set(1, false, true);
    // Draws every 100 ms for 1.2 s: on from 0.5 s, off from 1.0 s.
    const bool on[] = {false, false, false, false, false, true, true, true, true, true, false, false, false};
    // A draw shows the picture by the state the previous draw left, then updates the blink. So the
    // draw at 0.5 s turns it on without showing it, and the one at 1.0 s turns it off but still
    // shows it: draws 6 to 10 make the count of 5.
    const uint32_t shown[] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5};
    for (int i = 0; i <= 12; ++i) {
        view.Draw();
        EXPECT_EQ(view.IsBlinkOn(), on[i]) << i;
        EXPECT_EQ(view.GetTargetedImageDraws(), shown[i]) << i;
        clock->Advance(100);
    }
    // The lock gone, the picture keeps its last state and is not drawn.
    record.Set(1, false, false);
    view.Draw();
    EXPECT_EQ(view.GetTargetedImageDraws(), 5u);

    struct Case {
        int type;
        const char* image;
    } images[] = {{39, "cpi0416.bmp"}, {86, "cpi0110.bmp"}, {101, "cpi0313.bmp"}};
    for (const Case& c : images) {
        ship.SetType(c.type);
        // The picture is chosen when the component is set, so the same pointer is handed over
        // again after its type changes. A type without a picture, or no component, must also drop
        // the picture chosen before.
        view.SetComponent(&ship);
        ASSERT_NE(view.GetTargetedImage(), nullptr);
        EXPECT_EQ(view.GetTargetedImage()->GetImageName(), c.image);
    }
    ship.SetType(7);
    view.SetComponent(&ship);
    EXPECT_EQ(view.GetTargetedImage(), nullptr);
    view.SetComponent(nullptr);
    EXPECT_EQ(view.GetTargetedImage(), nullptr);
}

// Both axes divide the mouse's units by 640, so 64 units are 0.1 of the width or of the height.
// The position is the cursor's top-left corner. One cursor runs through all the rows, each
// starting where the last one ended, so their order matters.
TEST(MouseCursor, MovesByTheMousesUnitsAndHangsAtMostHalfOffTheScreen) {
    AppMouseCursor cursor(0.4, 0.4);
    struct Case {
        int dx, dy;
        double x, y;
    } cases[] = {
        {64, 0, 0.5, 0.4},                                      // a tenth of the width
        {0, 64, 0.5, 0.5},                                      // a tenth of the height as well
        {0, 0, 0.5, 0.5},                                       // nothing
        {-10000, 0, -AppMouseCursor::HALF_WIDTH, 0.5},          // far left
        {0, 10000, -AppMouseCursor::HALF_WIDTH, 1 - 0.025 / 1.5}, // far down
        {10000, -10000, 1 - AppMouseCursor::HALF_WIDTH, -AppMouseCursor::HALF_HEIGHT},
    };
    for (const Case& c : cases) {
        // The held position is what is stored, not just what is shown: the fifth row still has x
        // at the left limit the fourth one reached. Its y stops at 1 - 0.025 / 1.5 = 0.9833, half
        // the cursor's height above the bottom.
        cursor.MoveBy(c.dx, c.dy);
        double x, y;
        cursor.GetPosition(&x, &y);
        EXPECT_NEAR(x, c.x, 1e-12) << c.dx << "," << c.dy;
        EXPECT_NEAR(y, c.y, 1e-12) << c.dx << "," << c.dy;
        EXPECT_NEAR(cursor.GetRect().Width(), 0.025, 1e-12);
        // On a 640 by 480 screen this makes the cursor square: 0.025 * 640 = 16 pixels across and
        // 0.0333 * 480 = 16 down.
        EXPECT_NEAR(cursor.GetRect().Height(), 0.025 / 0.75, 1e-12);
    }
    cursor.SetPosition(1.5, -2); // placed, not held
    EXPECT_EQ(cursor.GetRect().left, 1.5);
    EXPECT_EQ(cursor.GetRect().top, -2);
}

// ---- on the software device ----

class ModelViewPicture : public SampleModelFixture {
protected:
    void SetUp() override {
        SampleModelFixture::SetUp();
        AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the shared gauges and the rectangle stack go while
        // what the base fixture set up still stands, and the base comes last.
        ReleaseTheVelocityGuage();
        ReleaseTheWeaponsChargeIndicator();
        AppNormalizedRect::ReleaseRectStack();
        SampleModelFixture::TearDown();
    }
    RgbImage Draw(AppView& view) {
        projector3D->SetViewport(0, 0, 640, 480); // as the root view sets it each frame
        EXPECT_TRUE(projector3D->BeginScene());
        // Black and a clean depth buffer before every picture: a test may draw several times on
        // the same surface, and Lit takes every pixel that is not 0 as drawn by this view.
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        projector3D->ClearZBuffer();
        view.Render();
        EXPECT_TRUE(projector3D->EndScene());
        return ReadSurface(projector2D->GetBackSurface());
    }
    // Lit pixels inside and outside the rectangle (pixels).
    static std::pair<int, int> Lit(const RgbImage& image, int l, int t, int r, int b) {
        // First counts inside, second outside. The right and bottom edges are exclusive, so
        // neighbouring rectangles share no pixel.
        std::pair<int, int> n{0, 0};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.At(x, y) != 0)
                    (x >= l && x < r && y >= t && y < b ? n.first : n.second) += 1;
        return n;
    }
    // Also covers tests that call SetHudCockpitInfo themselves, since the member puts the old
    // record back when the fixture is destroyed.
    CockpitRecord record;
};

TEST_F(ModelViewPicture, TheShipIsDrawnGreenInsideItsRectangleAndTheDeviceIsLeftAsItWas) {
    M3DModel* model = store->GetModel(1, 0, 0);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<M3DRenderableComponent> ship(Component(model, Placed(0, 0, 500, 30, 20), model->GetRadius()));
    ship->SetBaseScale(10); // a ship's size: the view's near plane is 2 away
    M3DMatrixStack stack(4);
    stack.Push(QevDoubleMatrix());
    // Run again after the scale is set, since the camera's distance depends on the sphere and
    // would otherwise come from the unscaled ship.
    ship->UpdateSphere(0, stack);
    // The view has to draw the ship in spite of this flag, and the flag must be there again after
    // the draw, as checked below.
    ship->SetStateFlags(M3DRenderableComponent::RC_NO_MODEL); // hidden in the cockpit's scene
    record.Set(1, false, false);
    AppModelInertialView view(AppNormalizedRect(0.5, 0.5, 0.75, 0.75), ship.get());
    view.SetDetailOverride(true, 3);
    const RgbImage image = Draw(view);
    // The view's rectangle in pixels: 0.5 to 0.75 of 640 is 320 to 480, and of 480 is 240 to 360.
    const auto [inside, outside] = Lit(image, 320, 240, 480, 360);
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
    int greenest = 0;
    for (int y = 240; y < 360; ++y)
        for (int x = 320; x < 480; ++x) {
            const uint32_t p = image.At(x, y);
            EXPECT_EQ(p >> 16, 0u) << "no red in an undamaged hull";
            greenest = std::max(greenest, int(p >> 8 & 0xFF));
        }
    EXPECT_GT(greenest, 60);
    EXPECT_EQ(ship->GetStateFlags(), M3DRenderableComponent::RC_NO_MODEL);
    // These controls are shared by all components, so a forced level left on after the draw would
    // reach models outside this view.
    EXPECT_FALSE(M3DRenderableComponent::Controls().forceModelLevel);
    const plat::ViewportRect after = projector3D->GetViewport()->Rect();
    EXPECT_EQ(after.x, 0u);
    EXPECT_EQ(after.width, 640u);
    EXPECT_EQ(after.height, 480u);

    view.SetComponent(nullptr); // nothing to show
    const auto [none, elsewhere] = Lit(Draw(view), 0, 0, 640, 480);
    EXPECT_EQ(none + elsewhere, 0);
}

// The sample model drawn for an exact type.
int SampleModelOfType(int exactType) {
    // Matches the type's model code against the samples. The index found is passed to the store as
    // the model's number, so the two must keep the same order; -1 means no sample has that code.
    // The type must have content, as the pointer is used unchecked.
    const std::vector<sampledata::SampleModel> models = sampledata::SampleModels();
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].code == PhysicalTypeContent(exactType)->modelCode)
            return int(i);
    return -1;
}

// The target's picture is whole inside its panel and fills it one way or the
// other, however the target lies: the Mothership (the longest ship, the
// first to reach past the panel's top when it lies lengthways up it) and a
// fighter, each turned every way, at a ship's scale and off the line of sight.
TEST_F(ModelViewPicture, TheTargetsPictureLiesWholeInsideItsPanelByTheModelsExtent) {
    const AppNormalizedRect panel(0.013, 0.855, 0.12, 0.97); // the cockpit's
    // Cut down to whole pixels: left 8, top 410, right 76, bottom 465, a panel of 68 by 55. Three
    // quarters of that is 51 across or 41.25 down, and the picture must exceed one of them.
    const int left = int(0.013 * 640), top = int(0.855 * 480), right = int(0.12 * 640), bottom = int(0.97 * 480);
    const struct {
        const char* name;
        int type;
    } targets[] = {{"Mothership", 96}, {"Skyvane", 30}};
    const struct {
        double turnY, turnX;
    } turns[] = {{0, 0}, {90, 0}, {0, 90}, {90, 90}, {30, 60}, {-45, 20}};
    QevDoubleMatrix player;
    // From here to the ship at (300, -200, 1500) the line of sight is tilted both ways, so the
    // view's axes are not simply the world's.
    player.SetTranslation({0, 0, -2000});
    for (const auto& target : targets) {
        const int index = SampleModelOfType(target.type);
        ASSERT_GE(index, 0) << target.name;
        M3DModel* model = store->GetModel(uint32_t(index), 0, 0);
        ASSERT_NE(model, nullptr);
        for (const auto& turn : turns) {
            SCOPED_TRACE(std::string(target.name) + " turned " + std::to_string(turn.turnY) + ", " +
                         std::to_string(turn.turnX));
            std::unique_ptr<M3DRenderableComponent> ship(
                Component(model, Placed(300, -200, 1500, turn.turnY, turn.turnX), model->GetRadius()));
            ship->SetType(target.type);
            ship->SetBaseScale(40);
            M3DMatrixStack stack(4);
            stack.Push(QevDoubleMatrix());
            ship->UpdateSphere(0, stack);
            AppModelTargetingView view(panel, ship.get(), player);
            view.SetDetailOverride(true, 3);
            const RgbImage image = Draw(view);
            // The bounds start inside out, so a blank picture leaves r = -1 below l = 640 and
            // fails the first check instead of passing the edge checks by accident.
            int l = 640, t = 480, r = -1, b = -1;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    if (image.At(x, y) != 0) {
                        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
                    }
            ASSERT_GE(r, l) << "nothing drawn";
            // The picture ends short of every edge of the panel: nothing is cut.
            EXPECT_GT(l, left);
            EXPECT_GT(t, top);
            EXPECT_LT(r, right);
            EXPECT_LT(b, bottom);
            // And it is the panel's size one way: across, or up and down.
            EXPECT_GT(std::max(double(r - l) / (right - left), double(b - t) / (bottom - top)), 0.75);
        }
    }
}

TEST_F(ModelViewPicture, TheStripElementViewsDrawOnlyInTheInstrumentMode) {
    CockpitInfo info;
    info.forwardSpeed = 1;
    // Full speed and full charge, so that both strips have plenty to light.
    info.weaponCharge = 1;
    SetHudCockpitInfo(info);
    AppViewVelocityGuage speed(AppNormalizedRect(0.25, 0.94, 0.45, 0.99));
    AppViewWeaponsChargeIndicator charge(AppNormalizedRect(0.58, 0.94, 0.75, 0.99));
    // The rectangle in pixels, rounded outwards at top and bottom: 0.94 * 480 = 451.2 and 0.99 *
    // 480 = 475.2.
    EXPECT_GT(Lit(Draw(speed), 160, 451, 288, 476).first, 200);
    EXPECT_GT(Lit(Draw(charge), 371, 451, 480, 476).first, 200);
    AppEvent key;
    key.kind = APPEVENT_KIND_GENERIC_INPUT;
    key.type = GIE_COCKPITDISPLAY;
    key.state = APPEVENT_TO_OWNER;
    // The value 1 switches away from the mode the views start in. The one event serves both views;
    // the charge view's change shows only in its blank picture below.
    key.data.bytes[0] = 1;
    speed.HandleEvent(&key);
    charge.HandleEvent(&key);
    EXPECT_EQ(speed.GetMode(), 1);
    // With the whole screen as the rectangle, no pixel can count as outside, so first alone proves
    // that nothing was drawn anywhere.
    EXPECT_EQ(Lit(Draw(speed), 0, 0, 640, 480).first, 0);
    EXPECT_EQ(Lit(Draw(charge), 0, 0, 640, 480).first, 0);
}

} // namespace
