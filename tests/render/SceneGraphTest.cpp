// Scene-graph groups, transforms and extrapolating nodes: child storage,
// the update walk's spheres, extrapolation from the sampled state.
#include <gtest/gtest.h>

#include "render/scene/M3DCamera.h"
#include "render/scene/M3DExtrapolator.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// A leaf with a fixed sphere that reports a change when told to.
class Leaf : public M3DNode {
public:
    explicit Leaf(BoundingSphere s = {}) { sphere = s; }
    // The leaf never lowers `changes` itself, so once a test sets it, every later walk reports a
    // change until the test clears it.
    bool UpdateSphere(double, M3DMatrixStack&) override { return changes; }
    bool AddToRenderingList(M3DRenderingList&, M3DCamera&) override { return true; }
    bool changes = false;
};

// Unturned axes first, the translation as the last three numbers.
QevDoubleMatrix At(double x, double y, double z) { return QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z); }

TEST(SceneGraphTest, ChildStorageGrowsAndShrinksInStepsOfFour) {
    M3DGroup g;
    Leaf* leaves[9];
    g.AddChild(leaves[0] = new Leaf);
    EXPECT_EQ(4u, g.GetCapacity());
    // The fifth child no longer fits the first four entries, so the capacity goes from 4 to 8.
    for (int i = 1; i < 5; ++i) g.AddChild(leaves[i] = new Leaf);
    EXPECT_EQ(8u, g.GetCapacity());
    EXPECT_EQ(&g, leaves[4]->GetParent());
    // With five children the last index is 4. Reading one past it gives null, while removing there
    // is an assertion.
    EXPECT_EQ(nullptr, g.GetChild(5));
    EXPECT_ASSERTION(g.RemoveChildAt(5), "index < childrenCount");
    // Free entries reach four: the array shrinks to count + 3.
    EXPECT_TRUE(g.RemoveChild(leaves[4]));
    EXPECT_EQ(nullptr, leaves[4]->GetParent());
    // Goes from the back so the remaining indices stay valid. The capacity is 7 after the removal
    // above, then 6, 5 and 4, as each removal brings the free entries back to four. A removed
    // child is the caller's to delete.
    for (int i = 3; i >= 1; --i) delete g.RemoveChildAt(uint32_t(i));
    EXPECT_EQ(1u, g.GetChildCount());
    EXPECT_EQ(4u, g.GetCapacity());
    // The removed leaf is looked up while it still exists, so it is deleted only after this.
    EXPECT_EQ(M3DGroup::NOT_A_CHILD, g.IndexOfChild(leaves[4]));
    delete leaves[4];
}

TEST(SceneGraphTest, RemovingAStrangerChangesNothing) {
    M3DGroup g;
    g.AddChild(new Leaf);
    M3DMatrixStack stack(16);
    // After this walk the group reports no changed children, so a flag seen below could only come
    // from the failed removal.
    g.UpdateSphere(0, stack);
    ASSERT_FALSE(g.ChildrenChanged());
    Leaf stranger;
    EXPECT_FALSE(g.RemoveChild(&stranger));
    EXPECT_FALSE(g.ChildrenChanged());
    EXPECT_ASSERTION(g.AddChild(nullptr), "o");
}

TEST(SceneGraphTest, SpheresIncludeAndExpand) {
    BoundingSphere s({0, 0, 0}, 0);
    // The centre stays at the origin and the radius reaches the far side of the new sphere: 3 + 1
    // = 4.
    s.Include(BoundingSphere({3, 0, 0}, 1));
    EXPECT_DOUBLE_EQ(4.0, s.radius);
    s.Include(BoundingSphere({1, 0, 0}, 1)); // wholly inside
    EXPECT_DOUBLE_EQ(4.0, s.radius);
    // The argument is a least radius, not an amount to add: 3 leaves the 4 alone, 5 replaces it.
    s.ExpandRadius(3);
    EXPECT_DOUBLE_EQ(4.0, s.radius);
    s.ExpandRadius(5);
    EXPECT_DOUBLE_EQ(5.0, s.radius);
}

TEST(SceneGraphTest, GroupSpheresAreRebuiltOnlyOnChange) {
    M3DGroup g;
    auto* leaf = new Leaf(BoundingSphere({2, 0, 0}, 1));
    g.AddChild(leaf);
    M3DMatrixStack stack(16);
    stack.Push(QevDoubleMatrix());
    // The leaf reports nothing yet. Having just gained a child is enough for the group to build
    // its sphere, 2 + 1 = 3.
    EXPECT_TRUE(g.UpdateSphere(0, stack));
    EXPECT_DOUBLE_EQ(3.0, g.GetSphere().radius);
    leaf->SetSphere(BoundingSphere({5, 0, 0}, 1));
    EXPECT_FALSE(g.UpdateSphere(0, stack)); // nothing reported: the sphere stays
    EXPECT_DOUBLE_EQ(3.0, g.GetSphere().radius);
    leaf->changes = true;
    EXPECT_TRUE(g.UpdateSphere(0, stack));
    EXPECT_DOUBLE_EQ(6.0, g.GetSphere().radius);
}

TEST(SceneGraphTest, ATransformsSphereFollowsItsPositionWithoutDrifting) {
    M3DTransform t;
    t.AddChild(new Leaf(BoundingSphere({0, 0, 0}, 2)));
    t.setObjectToOwner(At(10, 0, 0));
    M3DMatrixStack stack(16);
    stack.Push(QevDoubleMatrix());
    // The walk is repeated because a sphere moved from its own last result would drift to 20, then
    // 30.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(t.UpdateSphere(0, stack));
        EXPECT_DOUBLE_EQ(10.0, t.GetSphere().centre.x) << "frame " << frame;
        EXPECT_DOUBLE_EQ(2.0, t.GetSphere().radius);
    }
    EXPECT_DOUBLE_EQ(10.0, t.GetPosition().x);
}

TEST(SceneGraphTest, PositionAndScaleFlagsRiseOnlyOnRealChanges) {
    M3DTransform t;
    QevDoubleMatrix m = At(0, 0, 0);
    m.RotateAboutYAxis(30);
    struct Probe : M3DTransform {
        // The flags are out of a test's reach from outside the class, and stay up until lowered,
        // so the probe lowers them between steps.
        void Reset() { positionChanged = scaleChanged = false; }
    } p;
    p.Reset();
    // The matrix is turned by 30 degrees but its translation is still zero, so a rotation alone
    // must not count as a move.
    p.setObjectToOwner(m);
    EXPECT_FALSE(p.PositionChanged());
    p.setObjectToOwner(At(0, 0, 1));
    EXPECT_TRUE(p.PositionChanged());
    p.Reset();
    p.SetScale(1.0);
    EXPECT_FALSE(p.ScaleChanged());
    p.SetScale(2.0);
    EXPECT_TRUE(p.ScaleChanged());
}

TEST(SceneGraphTest, ExtrapolationStartsFromTheSampleWithNoHalfOnAcceleration) {
    M3DExtrapolator e;
    e.SetBaseTransform(At(1, 0, 0));
    e.SetLinearVelocity({1, 0, 0});
    e.SetLinearAcceleration({1, 0, 0});
    e.ExtrapolatePosition(2);
    EXPECT_DOUBLE_EQ(7.0, e.GetObjectToOwner().Translation().x); // 1 + 2 + 4
    // The same time again gives the same place, since each call starts from the sample. Continuing
    // from the last result would give 13.
    e.ExtrapolatePosition(2);
    EXPECT_DOUBLE_EQ(7.0, e.GetObjectToOwner().Translation().x);
    e.ExtrapolatePosition(0);
    EXPECT_DOUBLE_EQ(1.0, e.GetObjectToOwner().Translation().x);
    e.SetBaseScale(2);
    e.SetScaleRate(0.5);
    // The base scale plus rate times time: 2 + 0.5 * 2 = 3.
    e.ExtrapolateScale(2);
    EXPECT_DOUBLE_EQ(3.0, e.GetScale());
}

TEST(SceneGraphTest, ExtrapolationTurnsAboutOwnAxesAndIgnoresAPlainGroupParent) {
    M3DGroup g;
    auto* e = new M3DExtrapolator;
    g.AddChild(e);
    e->SetBaseTransform(At(0, 0, 5));
    e->SetAngularVelocity({0, 45, 0});
    e->ExtrapolateAll(0);
    EXPECT_DOUBLE_EQ(1.0, e->GetObjectToOwner().ZAxis().z);
    e->ExtrapolateAll(2); // 90 degrees about y
    // A quarter turn carries the z axis onto the x axis. The next check takes the absolute value,
    // so either direction of turn passes.
    EXPECT_NEAR(0.0, e->GetObjectToOwner().ZAxis().z, 1e-12);
    EXPECT_NEAR(1.0, std::abs(e->GetObjectToOwner().ZAxis().x), 1e-12);
    // The node turns where it stands instead of circling the origin, and the plain group above it
    // adds nothing to its world matrix.
    EXPECT_DOUBLE_EQ(5.0, e->GetObjectToWorld().Translation().z);
    M3DMatrixStack stack(16);
    stack.Push(QevDoubleMatrix());
    EXPECT_TRUE(e->UpdateSphere(0, stack));
}

TEST(SceneGraphTest, ZeroMotionLeavesTheSampleAndItsFlag) {
    struct Probe : M3DExtrapolator {
        void Reset() { positionChanged = false; }
    } e;
    e.SetBaseTransform(At(3, 4, 5));
    e.Reset();
    // With all rates zero the result equals the sample at any time, so the flag lowered above must
    // stay down.
    e.ExtrapolateAll(7.5);
    EXPECT_FALSE(e.PositionChanged());
    EXPECT_DOUBLE_EQ(4.0, e.GetObjectToOwner().Translation().y);
}

TEST(SceneGraphTest, WorldVelocityTurnsTheChildsVelocityWithoutMovingIt) {
    M3DExtrapolator parent;
    QevDoubleMatrix m = At(1000, 0, 0);
    m.RotateAboutYAxis(90);
    parent.SetBaseTransform(m);
    parent.SetLinearVelocity({0, 0, 2});
    // Time zero puts the parent at its sample before the child's world velocity is asked for.
    parent.ExtrapolatePosition(0);
    auto* child = new M3DExtrapolator;
    parent.AddChild(child);
    child->SetLinearVelocity({0, 0, 1});
    const Vector3d<double> v = child->GetWorldVelocity();
    const Vector3d<double> turned = Vector3d<double>(0, 0, 1).Rotate(parent.GetObjectToWorld());
    EXPECT_NEAR(turned.x, v.x, 1e-12); // no 1000 from the parent's position
    // The parent's own velocity of 2 is added as it stands. Only the child's is turned by the
    // parent's matrix.
    EXPECT_NEAR(2 + turned.z, v.z, 1e-12);
    // Makes sure the parent really turns the child's velocity, here from z onto x. Without a turn
    // the checks above would prove little.
    EXPECT_NEAR(std::abs(turned.x), 1.0, 1e-12);
}

} // namespace
