// The camera: view-volume tests, lazy matrices, projection to the screen,
// view modes and the camera path.
#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/M3DCamera.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// Checks the camera against positions worked out by hand, from the bare view volume up to the view
// that places the eye for each mode. The volume here has a 90 degree field, so the tangent of the
// half angle is 1 and a side plane lies where x equals z. In the camera, setters raise change
// flags and the getters rebuild what is flagged, while SetObserverMatrix combines the given pose
// with the view mode to place the eye. The camera path is set through a static call, so the test
// that uses it clears it at the end.
M3DViewVolume Volume90(double n = 1, double f = 100) {
    M3DViewVolume v;
    v.SetFieldOfView(90);
    v.SetClipPlanes(n, f);
    return v;
}

TEST(CameraTest, SphereTestsHaveStrictBoundsAndADepthBand) {
    const M3DViewVolume v = Volume90();
    EXPECT_DOUBLE_EQ(1.0, v.GetFovTangent());
    EXPECT_TRUE(v.IsSphereVisible({9.999, 0, 10}, 0, nullptr, nullptr)); // 10 lies on the side plane itself
    EXPECT_FALSE(v.IsSphereVisible({10.1, 0, 10}, 0, nullptr, nullptr));
    EXPECT_TRUE(v.IsSphereVisible({0, 0, 0.5}, 0.5, nullptr, nullptr));  // z + r == near
    EXPECT_TRUE(v.IsSphereVisible({0, 0, 101}, 1, nullptr, nullptr));    // z - r == far
    EXPECT_FALSE(v.IsSphereVisible({0, 0, 0.4}, 0.5, nullptr, nullptr));
    // A far plane at 100000 keeps the far clip out of the way, so the cases below test the depth
    // band alone.
    const M3DViewVolume far = Volume90(1, 100000);
    struct Case {
        double z, r;
        bool band;
    } cases[] = {{102.5, 2, true}, {102.5, 2.5, false}, {99, 0.5, false}};
    // The nearest depth, z - r, tells the cases apart: 100.5 is in the band, while exactly 100 and
    // 98.5 are not.
    for (const Case& c : cases) {
        bool band = false, range = false;
        EXPECT_TRUE(far.IsSphereVisible({0, 0, c.z}, c.r, &band, &range));
        EXPECT_EQ(c.band, band) << c.z << " " << c.r;
        EXPECT_TRUE(range);
    }
    bool band = false, range = false;
    EXPECT_TRUE(v.IsSphereVisible({0, 0, 100}, 2, &band, &range)); // crosses the far plane
    // The sphere spans depths 98 to 102 across the far plane at 100: still visible, but no longer
    // wholly in range.
    EXPECT_FALSE(range);
}

TEST(CameraTest, BoxesOutsideOnePlaneAreHiddenAndStraddlingOnesShown) {
    const M3DViewVolume v = Volume90();
    Vector3d<double> beyond[8], straddle[8];
    // The bits of i pick the corner, so the eight values give the eight corners of a box.
    for (int i = 0; i < 8; ++i) {
        beyond[i] = Vector3d<double>(i & 1, (i >> 1) & 1, 200 + (i >> 2));
        // No corner is inside, since x is 50 either way and the sides are at 10 or 11. The box
        // still crosses the volume, and it is hidden only if all its corners are outside one
        // plane.
        straddle[i] = Vector3d<double>(i < 4 ? -50 : 50, (i >> 1) & 1, 10 + (i & 1));
    }
    EXPECT_FALSE(v.IsBoxVisible(beyond));
    EXPECT_TRUE(v.IsBoxVisible(straddle));
}

TEST(CameraTest, MatricesAreRebuiltOnlyWhenFlagged) {
    M3DCamera c;
    c.SetViewport(0, 0, 1, 0.75f);
    c.SetFieldOfView(90);
    c.SetClipPlanes(1, 100);
    EXPECT_EQ(M3DCamera::CHANGED_PROJECTION | M3DCamera::CHANGED_VIEWPORT, c.GetChangeFlags());
    c.SetObserverMatrix(QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -10));
    EXPECT_TRUE(c.GetChangeFlags() & M3DCamera::CHANGED_VIEW);
    // The view is the inverse of the observer's pose, so an eye at z = -10 gives +10. Asking for
    // it does the rebuild and clears the flag.
    EXPECT_DOUBLE_EQ(10.0, c.GetViewMatrix().Translation().z);
    EXPECT_FALSE(c.GetChangeFlags() & M3DCamera::CHANGED_VIEW);
    EXPECT_DOUBLE_EQ(-1.0, c.GetProjection()[2][3]);
    // On the axis, the middle of the screen; on the clip edge, false but written.
    Vector3d<double> out;
    EXPECT_TRUE(c.ProjectToScreen({0, 0, 0}, out));
    EXPECT_NEAR(0.0, out.x, 1e-12);
    // The eye is 10 away, where the side plane of a 90 degree field is at x = 10, so this point is
    // exactly on the edge.
    EXPECT_FALSE(c.ProjectToScreen({10, 0, 0}, out));
    EXPECT_NEAR(1.0, std::abs(out.x), 1e-12);
    M3DCamera bad;
    bad.SetFieldOfView(60);
    bad.SetClipPlanes(10, 5);
    // The planes in the wrong order are accepted by the setter and caught when the projection is
    // built.
    EXPECT_ASSERTION(bad.GetProjection(), "farClip > nearClip");
}

TEST(CameraTest, ExtrapolationMovesFromTheObserverByTime) {
    M3DCamera c;
    c.SetObserverMatrix(QevDoubleMatrix());
    c.SetLinearVelocity({0, 0, 2});
    c.SetLinearAcceleration({0, 0, 1});
    c.Extrapolate(0.5);
    EXPECT_DOUBLE_EQ(0.5, c.GetTime());
    EXPECT_DOUBLE_EQ(1.25, c.GetPosition().z);
    // Each call starts again from the observer's pose and does not add to the last one, so a time
    // of 0 returns to the origin.
    c.Extrapolate(0);
    EXPECT_DOUBLE_EQ(0.0, c.GetPosition().z);
}

TEST(CameraTest, FixedViewModesPlaceTheEyeAroundTheObject) {
    M3DCamera c;
    c.SetViewDistance(5); // near distance 15
    struct Case {
        uint32_t mode;
        Vector3d<double> eye, look;
    } cases[] = {{1, {0, 0, 15}, {0, 0, -1}}, {2, {0, 0, -15}, {0, 0, 1}},
                 {3, {15, 0, 0}, {-1, 0, 0}}, {4, {-15, 0, 0}, {1, 0, 0}}};
    // The object is at the origin, so each look direction is the unit vector from the eye back to
    // it.
    for (const Case& k : cases) {
        c.SetViewMode(k.mode);
        c.SetObserverMatrix(QevDoubleMatrix());
        EXPECT_TRUE(c.GetPosition() == k.eye) << k.mode;
        EXPECT_TRUE(c.GetDirection() == k.look) << k.mode;
    }
    c.SetViewMode(0);
    c.SetOffset({1, 2, 3});
    // Mode 0 adds the offset to the observer's position: 10 + 1, 0 + 2, 0 + 3.
    c.SetObserverMatrix(QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0));
    EXPECT_TRUE(c.GetPosition() == Vector3d<double>(11, 2, 3));
}

TEST(CameraTest, ThePathModeRestsOnTheLastNodePastTheEnd) {
    M3DCameraPathNode nodes[4];
    for (int i = 0; i < 4; ++i) {
        // The nodes are at x = 0, 10, 20 and 30, all 100 behind the object at the origin.
        nodes[i].matrix.SetTranslation({double(i) * 10, 0, -100});
        nodes[i].next = i < 3 ? &nodes[i + 1] : nullptr;
    }
    M3DCameraView::SetCameraPath(&nodes[0]);
    M3DCameraView view;
    view.SetMode(5);
    view.Compute(QevDoubleMatrix(), {0, 0, 0}, 0.5);
    // Time 0 is at node 1, not node 0, so 0.5 gives 15.
    EXPECT_DOUBLE_EQ(15.0, view.GetResult().Translation().x); // halfway from node 1 to node 2
    view.Compute(QevDoubleMatrix(), {0, 0, 0}, 7.25);
    EXPECT_DOUBLE_EQ(30.0, view.GetResult().Translation().x);
    // From (30, 0, -100) the view still faces the object at the origin.
    EXPECT_TRUE(view.GetResult().ZAxis() == (Vector3d<double>(-30, 0, 100).Normalized()));
    // The nodes are locals of this test, and the static path would point at dead memory
    // afterwards.
    M3DCameraView::SetCameraPath(nullptr);
}

TEST(CameraTest, TheFreeModeKeepsItsPointWithinTheThreshold) {
    M3DCameraView view;
    view.SetMode(6);
    view.SetDistance(5);
    view.SetLeadDirection({0, 0, 1});
    view.Compute(QevDoubleMatrix(), {0, 0, 0}, 0);
    const Vector3d<double> placed = view.GetFreePoint();
    EXPECT_DOUBLE_EQ(95.0, placed.z); // 90 ahead, 5 up the z
    EXPECT_DOUBLE_EQ(5.0, std::abs(placed.x));
    // The threshold is kept as a squared distance, so its root is the limit in units.
    const double limit = std::sqrt(view.GetThreshold());
    // Along z the object is now one unit less than the limit from the point, so the point stays
    // exactly where it was.
    view.Compute(QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 95 - limit + 1), {0, 0, 0}, 0);
    EXPECT_TRUE(view.GetFreePoint() == placed);
    view.SetDistance(1); // a smaller threshold applies at once
    // Same pose as before, but now beyond the smaller limit, so a new point is chosen.
    view.Compute(QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 95 - limit + 1), {0, 0, 0}, 0);
    EXPECT_FALSE(view.GetFreePoint() == placed);
}

TEST(CameraTest, SettingTheCurrentModeLeavesTheViewAlone) {
    M3DCamera c;
    c.SetViewMode(2);
    EXPECT_EQ(2u, c.GetCameraView().GetMode());
    // The view keeps what it was given since; only a new mode resets it.
    const_cast<M3DCameraView&>(c.GetCameraView()).SetMode(7);
    c.SetViewMode(2);
    EXPECT_EQ(2u, c.GetViewMode());
    EXPECT_EQ(7u, c.GetCameraView().GetMode());
    c.SetViewMode(3);
    EXPECT_EQ(3u, c.GetCameraView().GetMode());
    float x, y, z;
    // The angles are in degrees: 90 and 0 give the x axis.
    SphericalToCartesian(90, 0, &x, &y, &z);
    EXPECT_NEAR(1.0f, x, 1e-6f);
    EXPECT_NEAR(0.0f, z, 1e-6f);
}

} // namespace
