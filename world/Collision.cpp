// Collision handling of located things: the region's pair walk, the extent
// box pre-tests chosen by the first thing's collision type, and the 9 x 9
// table of collision tests chosen by the pair of types, which fill the
// collision record through the collision models.
#include <cfloat>
#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/SimCounters.h"
#include "sim/SpaceRegion.h"
#include "world/LocationThing.h"
#include "world/ModelMatrix.h"
#include "world/MoveableThing.h"
#include "world/OrientedBox.h"
#include "world/PhysicalThing.h"

// Set by the mirrored tests and read when the sides of the record are named. It holds the state of
// the last test only, because DispatchCollisionTest clears it before each one.
bool LocationThing::swapFlag = false;
// The share of this cycle's displacement at which PlaceSampled puts both objects: 0 at the current
// position, 1 at the end of the movement. TestCollisions changes it while sampling and sets it
// back to 1.
double LocationThing::curSubSampleDivision = 1.0;

CollisionInfo& LocationThing::ScratchRecord() {
    static CollisionInfo record;
    return record;
}

namespace {

using LT = LocationThing;

// The most positions at which the pair walk tests a fast pair in one cycle.
constexpr double MAX_SAMPLE_STEPS = 1024.0;

// The side numbered by the swap flag names the first argument, so that side
// 0 always describes the object the table was entered with first.
void SetComponentIds(CollisionInfo& record, const ObjId& first, const ObjId& second) {
    // Example: a polygon entered first against a box runs the mirrored box test, with the box as
    // first argument and the flag set. The box then goes to side 1 and the polygon to side 0.
    const int side = LT::swapFlag ? 1 : 0;
    record.SetComponentId(side, first);
    record.SetComponentId(1 - side, second);
}

bool EitherInCurrentUniverse(LT* a, LT* b) { return a->GetId().IsCurrentUniverse() || b->GetId().IsCurrentUniverse(); }

// The segment tests' common part: the first object's movement against the
// second's model tree; the hit point comes back in world coordinates.
LT* SegmentVersusTree(LT* a, LT* b, CollisionInfo& record) {
    // Stricter than EitherInCurrentUniverse: the moving object itself must belong to the current
    // universe, whether or not the struck one does.
    if (!a->GetId().IsCurrentUniverse()) return nullptr;
    ASSERT_AS(dynamic_cast<const PhysicalThing*>(b), "dynamic_cast<const PhysicalThing*>(obj2)");
    double bound = DBL_MAX;
    LT* hit = nullptr;
    LT::SegmentHitsModelTree(a, b, record, &bound, &hit);
    if (!hit) return nullptr;
    // The hit may be a component of b, and the point is in that component's frame, so hit and not
    // b does the mapping and gives the id.
    hit->TransformToWorld(record.GetPoint());
    SetComponentIds(record, a->GetId(), hit->GetId());
    return hit;
}

// b's placement for the box tests, both objects at the sub-sample position:
// a's inverse transform at its sampled place (ia), b's transform at its own
// (tb), and b's sampled position in a's sampled frame.
struct SampledPlacement {
    QevDoubleMatrix ia;
    QevDoubleMatrix tb;
    Vector3d<double> t;
};

// Builds the world-to-a transform by hand, since a's own inverse belongs to its current position
// and not to the sampled one. With c = 0.5, an unturned a at x = 0 moving by 10 and b standing at
// x = 20, a is placed at 5 and t comes out as 15.
SampledPlacement PlaceSampled(LT* a, LT* b) {
    const double c = LT::curSubSampleDivision;
    const Vector3d<double> pa = a->GetPosition() + a->GetDisplacement() * c;
    const Vector3d<double> pb = b->GetPosition() + b->GetDisplacement() * c;
    SampledPlacement placement{a->GetTransform().TransposedCopy(), b->GetTransform(), pb};
    Vector3d<double> minusPa = -pa;
    a->TransformByInverseOrientation(minusPa);
    placement.ia.SetTranslation(minusPa);
    placement.tb.SetTranslation(pb);
    placement.t *= placement.ia;
    return placement;
}

// Both models at their things' radii.
void ScaleModels(LT* a, CollisionModel* modelA, LT* b, CollisionModel* modelB) {
    modelA->SetScale(a->GetRadius());
    modelB->SetScale(b->GetRadius());
}

} // namespace

// ---- The table. ----

bool LocationThing::TestSegment(LocationThing* other, CollisionInfo& record) {
    return DispatchCollisionTest(this, other, record);
}

bool LocationThing::DispatchCollisionTest(LocationThing* first, LocationThing* second, CollisionInfo& record) {
    // The mirrored tests set the flag and never clear it; without this line a plain test after a
    // mirrored one would name the sides the wrong way round.
    swapFlag = false;
    return collisionTestTable[first->GetCollisionType()][second->GetCollisionType()](first, second, record);
}

bool LocationThing::ExtentBoxTest(LocationThing* first, LocationThing* second) {
    return CollisionPrefilter[first->GetCollisionType()](first, second);
}

// Row by the first object's type, column by the second's. A test is written for one order of its
// arguments, and the mirrored cell swaps them: VECTOR against OBB runs TestVectorVersusModel
// directly, OBB against VECTOR runs it through MirrorVectorVersusModel. A new test between two
// types therefore needs both cells.
const LocationThing::CollisionTest LocationThing::collisionTestTable[NUMBER_OF_COLLISION_TYPES]
                                                                    [NUMBER_OF_COLLISION_TYPES] = {
    // OBB
    {TestBoxVersusBox, TestBoxVersusPolygon, TestBoxVersusPolygon, TestNever, MirrorVectorVersusModel,
     MirrorBeamVersusModel, MirrorSphere, MirrorExtentOverlap, TestNever},
    // POLYGON
    {MirrorBoxVersusPolygon, TestPolygonVersusPolygon, TestPolygonVersusPolygon, TestNever, MirrorVectorVersusPolygon,
     MirrorBeamVersusModel, MirrorSphere, MirrorExtentOverlap, TestNever},
    // POLYGON_POLYGON
    {MirrorBoxVersusPolygon, TestPolygonVersusPolygon, TestBoxVersusBox, TestNever, MirrorVectorVersusPolygon,
     MirrorBeamVersusModel, MirrorSphere, MirrorExtentOverlap, TestNever},
    // TESTABLE_BUT_NOT_COLLIDEABLE
    {TestNever, TestNever, TestNever, TestNever, MirrorVectorVersusModel, MirrorBeamVersusModel, TestNever, TestNever,
     TestNever},
    // VECTOR
    {TestVectorVersusModel, TestVectorVersusPolygon, TestVectorVersusPolygon, TestVectorVersusModel, TestNever,
     TestNever, MirrorSphere, MirrorExtentOverlap, TestNever},
    // BEAM
    {TestBeamVersusModel, TestBeamVersusModel, TestBeamVersusModel, TestBeamVersusModel, TestNever, TestNever,
     MirrorSphere, MirrorExtentOverlap, TestNever},
    // BOUNDING_SPHERE
    {TestSphere, TestSphere, TestSphere, TestNever, TestSphere, TestSphere, TestSphere, MirrorExtentOverlap,
     TestNever},
    // AXIS_ALIGNED_BBOX
    {TestExtentOverlap, TestExtentOverlap, TestExtentOverlap, TestNever, TestExtentOverlap, TestExtentOverlap,
     TestExtentOverlap, TestExtentOverlap, TestNever},
    // NO
    {TestNever, TestNever, TestNever, TestNever, TestNever, TestNever, TestNever, TestNever, TestNever},
};

const LocationThing::PreTest LocationThing::CollisionPrefilter[NUMBER_OF_COLLISION_TYPES] = {
    ExtentBoxesOverlap, ExtentBoxesOverlap, ExtentBoxesOverlap, PreTestPass, SegmentMeetsExtentBox,
    SegmentMeetsExtentBox, PreTestPass, PreTestPass, PreTestPass,
};

// ---- The tests. ----

void LocationThing::SegmentHitsModelTree(LocationThing* a, LocationThing* b, CollisionInfo& record, double* bound,
                                         LocationThing** hit) {
    // Visits components, then later siblings, then b itself, all sharing one bound, so the hit
    // nearest to the segment's start wins wherever it sits in the tree.
    if (auto* physical = dynamic_cast<PhysicalThing*>(b)) {
        if (MoveableThing* first = physical->GetFirstComponent()) SegmentHitsModelTree(a, first, record, bound, hit);
        if (MoveableThing* nextComponent = physical->GetNextComponent())
            SegmentHitsModelTree(a, nextComponent, record, bound, hit);
    }
    const int type = b->GetCollisionType();
    // Other types have no model test here, but any components were already visited above, so a
    // thing that is TESTABLE_BUT_NOT_COLLIDEABLE can still be struck through its parts.
    if (type != OBB_COLLISION && type != POLYGON_COLLISION && type != POLYGON_POLYGON_COLLISION) return;
    CollisionInfo& scratch = ScratchRecord();
    // A segment's hit names the struck side's section only: nothing of an
    // earlier test may ride along into the pair's record.
    scratch.Clear();
    scratch.SetSide(swapFlag ? 0 : 1);
    Vector3d<double> start = a->GetPosition();
    Vector3d<double> end = a->GetNextPosition();
    b->TransformToLocal(start);
    b->TransformToLocal(end);
    CollisionModel* model = b->GetCollisionModel();
    model->SetScale(b->GetRadius());
    if (!model->SegmentHit(Vector3d<float>(start), Vector3d<float>(end), scratch, type != POLYGON_COLLISION)) return;
    const double q = (scratch.GetPoint() - start).LengthSquared();
    // Strictly less, so on a tie the earlier hit stays. Hits at distances 5 and then 3 give 25 and
    // 9, and the second replaces the first.
    if (q < *bound) {
        *bound = q;
        record = scratch;
        *hit = b;
    }
}

bool LocationThing::TestVectorVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return SegmentVersusTree(a, b, record) != nullptr;
}

bool LocationThing::TestVectorVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return SegmentVersusTree(a, b, record) != nullptr;
}

// A beam's normal is given in world coordinates, mapped as a point.
bool LocationThing::TestBeamVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    LocationThing* hit = SegmentVersusTree(a, b, record);
    if (!hit) return false;
    hit->TransformToWorld(record.GetNormal());
    return true;
}

bool LocationThing::TestPolygonVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    if (!EitherInCurrentUniverse(a, b)) return false;
    CollisionModel* modelA = a->GetCollisionModel();
    CollisionModel* modelB = b->GetCollisionModel();
    Vector3d<double> p = b->GetPosition();
    a->TransformToLocal(p);
    ScaleModels(a, modelA, b, modelB);
    // b's transform followed by a's inverse takes b's frame into a's. Both are taken at the
    // current positions; unlike the box tests, this one ignores curSubSampleDivision.
    const ModelMatrix placement(b->GetTransform() * a->GetInverseTransform());
    if (!modelA->ModelHit(placement, Vector3d<float>(p), modelB, record, false)) return false;
    a->TransformByOrientation(record.GetNormal());
    a->TransformToWorld(record.GetPoint());
    SetComponentIds(record, a->GetId(), b->GetId());
    return true;
}

bool LocationThing::TestBoxVersusBox(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    if (!EitherInCurrentUniverse(a, b)) return false;
    const Vector3d<double> v = a->GetPointVelocity(b->GetPosition()) - b->GetPointVelocity(a->GetPosition());
    const Vector3d<double> r = a->GetPosition() - b->GetPosition();
    // Objects already moving apart are left alone. With a at x = 0, b at x = 10 and a moving at
    // +3, the dot product is 3 * -10 = -30 and the test goes on; at -3 it is +30 and the test ends
    // here. Zero goes on.
    if (v.Dot(r) > 0) return false;
    CollisionModel* modelA = a->GetCollisionModel();
    CollisionModel* modelB = b->GetCollisionModel();
    const SampledPlacement placement = PlaceSampled(a, b);
    ScaleModels(a, modelA, b, modelB);
    if (!modelA->ModelHit(ModelMatrix(placement.tb * placement.ia), Vector3d<float>(placement.t), modelB, record,
                          true))
        return false;
    a->TransformByOrientation(record.GetNormal());
    a->TransformToWorld(record.GetPoint());
    SetComponentIds(record, a->GetId(), b->GetId());
    return true;
}

bool LocationThing::TestBoxVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    if (!EitherInCurrentUniverse(a, b)) return false;
    CollisionModel* modelA = a->GetCollisionModel();
    CollisionModel* modelB = b->GetCollisionModel();
    Vector3d<double> v = a->GetPointVelocity(b->GetPosition()) - b->GetPointVelocity(a->GetPosition());
    // The model test is given the relative velocity in b's frame, which is also the frame its
    // normal comes back in, while the hit point comes back in a's.
    b->TransformByInverseOrientation(v);
    if (curSubSampleDivision < 1.0) Trace(TRACE_SIM, "curSubSampleDivision = %f\n", curSubSampleDivision);
    const SampledPlacement placement = PlaceSampled(a, b);
    ScaleModels(a, modelA, b, modelB);
    if (!modelA->ModelHitSampled(ModelMatrix(placement.tb * placement.ia), Vector3d<float>(placement.t), modelB,
                                 record, Vector3d<float>(v), false))
        return false;
    b->TransformByOrientation(record.GetNormal());
    a->TransformToWorld(record.GetPoint());
    SetComponentIds(record, a->GetId(), b->GetId());
    return true;
}

bool LocationThing::TestSphere(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    if (!EitherInCurrentUniverse(a, b)) return false;
    const Vector3d<double> d = a->GetNextPosition() - b->GetNextPosition();
    // Compares squares to avoid a root. Touching counts as a hit: sizes 3 and 4 at distance 7 give
    // 49 < 49, which is false.
    if (sqr(a->GetScaledSize() + b->GetScaledSize()) < d.Dot(d)) return false;
    record.SetHitPoint(b->GetNextPosition());
    record.SetCollisionType(0, CollisionInfo::BOX_HIT_CODE);
    record.SetCollisionType(1, CollisionInfo::BOX_HIT_CODE);
    SetComponentIds(record, a->GetId(), b->GetId());
    return true;
}

bool LocationThing::TestExtentOverlap(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    // Has no test of its own: TestCollisions reaches the table only after the extents were found
    // to overlap on all three axes, and that is the whole condition here.
    record.SetHitPoint(a->GetPosition());
    SetComponentIds(record, a->GetId(), b->GetId());
    return true;
}

bool LocationThing::TestNever(LocationThing* /*a*/, LocationThing* /*b*/, CollisionInfo& /*record*/) { return false; }

namespace {
template <LT::CollisionTest test>
bool Mirrored(LT* a, LT* b, CollisionInfo& record) {
    LT::swapFlag = true;
    return test(b, a, record);
}
} // namespace

bool LocationThing::MirrorVectorVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestVectorVersusModel>(a, b, record);
}
bool LocationThing::MirrorVectorVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestVectorVersusPolygon>(a, b, record);
}
bool LocationThing::MirrorBeamVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestBeamVersusModel>(a, b, record);
}
bool LocationThing::MirrorSphere(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestSphere>(a, b, record);
}
bool LocationThing::MirrorBoxVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestBoxVersusPolygon>(a, b, record);
}
bool LocationThing::MirrorExtentOverlap(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestExtentOverlap>(a, b, record);
}
bool LocationThing::MirrorPolygonVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestPolygonVersusPolygon>(a, b, record);
}
bool LocationThing::MirrorBoxVersusBox(LocationThing* a, LocationThing* b, CollisionInfo& record) {
    return Mirrored<TestBoxVersusBox>(a, b, record);
}

// ---- Pre-tests. ----

bool LocationThing::ExtentBoxesOverlap(LocationThing* a, LocationThing* b) {
    Vector3d<double> t = b->GetPosition();
    a->TransformToLocal(t);
    const QevDoubleMatrix r = b->GetTransform() * a->GetInverseTransform();
    const Vector3d<double> rotation[3] = {r[0], r[1], r[2]};
    return OrientedBoxesOverlap(a->GetExtents(), b->GetExtents(), rotation, t);
}

bool LocationThing::SegmentMeetsExtentBox(LocationThing* a, LocationThing* b) {
    static Vector3d<double> hitPoint;
    Vector3d<double> s = a->GetPosition();
    b->TransformToLocal(s);
    Vector3d<double> d = a->GetNextPosition() - a->GetPosition();
    b->TransformByInverseOrientation(d);
    return SegmentHitsBox(s, d, b->GetExtents(), &hitPoint);
}

bool LocationThing::PreTestPass(LocationThing* /*a*/, LocationThing* /*b*/) { return true; }

// ---- Sphere sweep. ----

bool LocationThing::SphereSweepContact(LocationThing* otherObject, double /*unused*/, Vector3d<double>* out,
                                       Vector3d<double>* collisionPointOnSphere) {
    // Treats the sweep as a ray against one sphere: both radii are added and the sum is placed
    // around the other object's next position.
    const Vector3d<double> position = GetPosition();
    const Vector3d<double> d = otherObject->GetNextPosition() - position;
    const Vector3d<double> u = GetDisplacement().Normalized();
    const double radius = GetScaledRadius() + otherObject->GetScaledRadius();
    const double radiusSquared = radius * radius;
    const double along = d.Dot(u);
    // Pythagoras from the ray's nearest point to the other's centre. With d = (10, 3, 0), u along
    // x and a radius sum of 5, along is 10 and inside is 25 - (109 - 100) = 16, so contact lies at
    // 10 - 4 = 6. A grazing pass, where inside is 0, counts as a miss.
    const double inside = radiusSquared - (d.Dot(d) - along * along);
    if (inside <= 0) return false;
    *collisionPointOnSphere = position + u * (along - std::sqrt(inside));
    ASSERT(isEqual(sqrt(radiusSquared), (*collisionPointOnSphere - otherObject->GetNextPosition()).Length()));
    // Perpendicular to the movement, in the plane of d and u, and pointing away from the other's
    // centre: (0, -1, 0) in the example above.
    Vector3d<double> n = ((d ^ u) ^ u).Normalized();
    const Vector3d<double>& otherVelocity = otherObject->GetLinearVelocity();
    // Flipped when it would point along the other's motion, so n leans against that motion or
    // stands square to it.
    if (!otherVelocity.IsZero() && n.Dot(otherVelocity) >= 0) n = -n;
    *out = n * radius - position;
    return true;
}

// ---- The region's pair walk. ----

bool LocationThing::OverlapsYZ(const LocationThing* other) const {
    // x is left out because the walk along that axis in TestCollisions has settled it. Boxes that
    // only touch count as overlapping.
    const Vector3d<double>& aLeft = GetLeftExtent();
    const Vector3d<double>& aRight = GetRightExtent();
    const Vector3d<double>& bLeft = other->GetLeftExtent();
    const Vector3d<double>& bRight = other->GetRightExtent();
    return aLeft.z <= bRight.z && bLeft.z <= aRight.z && aLeft.y <= bRight.y && bLeft.y <= aRight.y;
}

double LocationThing::GetSampleStep(LocationThing* other) {
    if (GetCollisionType() != OBB_COLLISION && other->GetCollisionType() != OBB_COLLISION) return 1.0;
    const double s = (GetLinearVelocity() - other->GetLinearVelocity()).Length();
    const double r = std::fmin(GetRadius(), other->GetRadius());
    if (s == 0) return 1.0;
    // The smaller radius against the relative speed: 5 and 12 give about 0.417, so 2.4 is rounded
    // up to 3 steps, each covering 4, less than the radius.
    const double ratio = r / s;
    if (!(ratio < 1.0)) return 1.0;
    // A thing of no size (or a speed beyond any number) would need steps
    // without end: the walk of a cycle is cut into at most this many.
    const double steps = std::ceil(1.0 / ratio);
    // A ratio of 0 makes steps infinite, so the comparison fails and the step is 1/1024.
    return steps <= MAX_SAMPLE_STEPS ? 1.0 / steps : 1.0 / MAX_SAMPLE_STEPS;
}

void LocationThing::TestCollisions() {
    const int typeA = GetCollisionType();
    if (typeA == NO_COLLISION) return;
    const double rightX = GetRightExtent().x;
    CollisionInfo& record = SpaceRegion::PassRecord();
    // The list must be in order of left edges, so that the first neighbour beyond rightX ends the
    // search: a thing spanning 0 to 10 meets left edges 4 and 9 and stops at 12. There is no null
    // check, so the list must end in an entry that lies beyond every right edge.
    for (LocationThing* b = xAxisNext; b->GetLeftExtent().x <= rightX; b = b->xAxisNext) {
        SimCounters::numAxisTests += 1;
        // The record is shared by every pair of every universe, and a test
        // fills only what its kind knows (a model against a model names the
        // first side's section alone): each pair starts from a blank record,
        // or a hit would carry what the pair before it left, in whichever
        // universe that pair was, and the programs would part.
        record.Clear();
        const int typeB = b->GetCollisionType();
        // The larger type goes first, so a VECTOR or BEAM comes before a box or polygon and drives
        // the pre-test as the segment. For equal types this object stays first.
        LocationThing* first = typeA < typeB ? b : this;
        LocationThing* second = first == this ? b : this;
        if (proximityLevel != 0 && b->proximityLevel != 0) continue;
        if (typeB == NO_COLLISION || !b->IsAlive() || !OverlapsYZ(b)) continue;
        if (!CanCollideWith(b) || !b->CanCollideWith(this)) continue;
        if (!ExtentBoxTest(first, second)) continue;
        SimCounters::numAxisHits += 1;
        const double sampleStep = first->GetSampleStep(second);
        ASSERT(sampleStep <= 1.0);
        bool hit = false;
        if (sampleStep < 1.0) {
            // A step of 0.25 tests at 0, 0.25, 0.5, 0.75 and 1, and the first hit ends the loop,
            // leaving the earliest sampled contact in the record.
            for (curSubSampleDivision = 0.0; curSubSampleDivision <= 1.0 && !hit; curSubSampleDivision += sampleStep)
                hit = first->TestSegment(second, record);
        } else {
            curSubSampleDivision = 1.0;
            hit = first->TestSegment(second, record);
        }
        // Set back before the hit is handled, since PlaceSampled reads it in any later box test.
        curSubSampleDivision = 1.0;
        if (!hit) continue;
        SimCounters::numObjectHits += 1;
        // Copied now, because any test dispatched from the handlers below would reset the flag.
        const bool swapped = swapFlag;
        record.SetSide(swapped ? 1 : 0);
        if (first->HasOneSidedCollision()) {
            // Nothing works out a response for such a pair: it must not
            // pass on the impulses and damage of the pair before it.
            for (int side = 0; side < 2; ++side) {
                record.SetSide(side);
                record.SetVelocity(Vector3d<double>(0, 0, 0));
                record.SetAngularVelocity(Vector3d<double>(0, 0, 0));
            }
            record.SetTime(0.0);
            // The loop above moved the record's side, so it is set again before the record is
            // handed on. Only the first object is told of a one-sided hit.
            record.SetSide(swapped ? 1 : 0);
            first->CheckCollision(second, record);
            continue;
        }
        // HandleCollision runs once for the pair and before both CheckCollision calls, which get
        // the same record with the side switched in between.
        first->HandleCollision(record);
        first->CheckCollision(second, record);
        record.SetSide(swapped ? 0 : 1);
        second->CheckCollision(first, record);
    }
}
