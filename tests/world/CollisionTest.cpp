/*
 * Checks collision tests between pairs of located things, the region's pass that finds such pairs,
 * and the definitions that supply their type and extents. TestSegment picks an entry of
 * collisionTestTable by the two collision types; a mirrored entry exchanges the objects, yet the
 * record keeps side 0 for the thing that was asked. The region's lists must be sorted before
 * Generate, which tries pairs, calls the tests and tells the things about hits. The swap flag, the
 * sample division and the SimCounters are static, so a test resets or checks them around its own
 * calls.
 */
#include <gtest/gtest.h>

#include "foundation/RecordImage.h"
#include "sim/SimCounters.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/world/LocatedWorld.h"
#include "world/LocationDefinition.h"

namespace {

using V = Vector3d<double>;
using CollisionTest = LocatedWorld;

// Which test an entry runs with the objects exchanged.
bool IsMirrored(int row, int column) {
    // An entry is a function pointer, so its kind is found by comparing it with the functions that
    // exchange the objects.
    const LocationThing::CollisionTest entry = LocationThing::collisionTestTable[row][column];
    return entry == LocationThing::MirrorVectorVersusModel || entry == LocationThing::MirrorVectorVersusPolygon ||
           entry == LocationThing::MirrorBeamVersusModel || entry == LocationThing::MirrorSphere ||
           entry == LocationThing::MirrorBoxVersusPolygon || entry == LocationThing::MirrorExtentOverlap ||
           entry == LocationThing::MirrorPolygonVersusPolygon || entry == LocationThing::MirrorBoxVersusBox;
}

// A concrete location definition, as the energy beam's is.
class PlainLocationDefinition : public LocationDefinition {
public:
    using LocationDefinition::LocationDefinition;
    // The record image is sized by this value, so it has to cover the offsets that WriteRecord
    // uses.
    unsigned GetSize() const override { return RECORD_SIZE; }
};

} // namespace

TEST_F(CollisionTest, TouchingSpheresCollideWithTheBoxCodeOnBothSides) {
    TestMover* a = Make(BOUNDING_SPHERE_COLLISION, V(0, 0, 0), V(1, 0, 0));
    TestMover* b = Make(BOUNDING_SPHERE_COLLISION, V(3, 0, 0));
    CollisionInfo record;
    // The move of 1 brings a to x = 1 and leaves the centres exactly 2 apart. Touching counts as a
    // hit; 0.001 more, further down, does not.
    ASSERT_TRUE(a->TestSegment(b, record));
    EXPECT_EQ(CollisionInfo::BOX_HIT_CODE, record.GetCollisionTypeOfSide(0));
    EXPECT_EQ(CollisionInfo::BOX_HIT_CODE, record.GetCollisionTypeOfSide(1));
    EXPECT_TRUE(record.GetPoint() == V(3, 0, 0));
    EXPECT_EQ(a->GetId(), record.GetComponentIdOfSide(0));
    EXPECT_EQ(b->GetId(), record.GetComponentIdOfSide(1));
    b->SetPosition(V(3.001, 0, 0));
    // Assigning to a temporary gives the call a scratch copy it can write to, and leaves record as
    // it was.
    EXPECT_FALSE(a->TestSegment(b, CollisionInfo() = record));
}

TEST_F(CollisionTest, AMirroredEntrySwapsTheObjectsAndKeepsSideZeroForTheFirst) {
    TestMover* point = Make(VECTOR_COLLISION, V(0, 0, 0), V(1, 0, 0));
    TestMover* sphere = Make(BOUNDING_SPHERE_COLLISION, V(1.5, 0, 0));
    CollisionInfo record;
    ASSERT_TRUE(point->TestSegment(sphere, record));
    // The table has the mirrored entry for a point against a sphere, so the objects were exchanged
    // on the way. The sides must still follow the caller's order.
    EXPECT_TRUE(LocationThing::swapFlag);
    EXPECT_EQ(point->GetId(), record.GetComponentIdOfSide(0));
    EXPECT_EQ(sphere->GetId(), record.GetComponentIdOfSide(1));
    EXPECT_TRUE(record.GetPoint() == point->GetNextPosition());
    ASSERT_TRUE(sphere->TestSegment(point, record));
    // The direct entry has to clear the flag again, or it would still tell of the call before.
    EXPECT_FALSE(LocationThing::swapFlag);
    EXPECT_EQ(sphere->GetId(), record.GetComponentIdOfSide(0));
}

TEST_F(CollisionTest, TheTableIsMirroredAcrossItsDiagonal) {
    for (int row = 0; row < NUMBER_OF_COLLISION_TYPES; ++row) {
        for (int column = 0; column < NUMBER_OF_COLLISION_TYPES; ++column) {
            const bool never = LocationThing::collisionTestTable[row][column] == LocationThing::TestNever;
            if (row == NO_COLLISION || column == NO_COLLISION) {
                EXPECT_TRUE(never) << row << "," << column;
            }
            // A mirrored entry relies on a direct one at the exchanged place. With row equal to
            // column this also forbids a mirrored entry on the diagonal.
            if (IsMirrored(row, column)) {
                EXPECT_FALSE(IsMirrored(column, row)) << row << "," << column;
            }
        }
    }
    // One pair spelled out: the sphere's row has the direct test, the box's row the mirrored one.
    EXPECT_EQ(LocationThing::TestSphere, LocationThing::collisionTestTable[BOUNDING_SPHERE_COLLISION][OBB_COLLISION]);
    EXPECT_EQ(LocationThing::MirrorSphere,
              LocationThing::collisionTestTable[OBB_COLLISION][BOUNDING_SPHERE_COLLISION]);
}

TEST_F(CollisionTest, EveryThingAnswersTheCollisionTypeOfItsDefinition) {
    for (int type = 0; type < NUMBER_OF_COLLISION_TYPES; ++type) {
        const AbstractThing* thing = Make(type, V(0, 0, 0));
        EXPECT_EQ(type, thing->GetCollisionType());
        EXPECT_EQ(type, thing->GetDefinitionWord16());
    }
    // A thing that is not located has no such definition and never collides.
    const TestThing commander(CAPTAIN_CLASS);
    EXPECT_EQ(NO_COLLISION, commander.GetCollisionType());
    EXPECT_EQ(NO_COLLISION, commander.GetDefinitionWord16());
}

TEST_F(CollisionTest, NoCollisionIsNeverAHitInEitherOrder) {
    // The things share one position, so the collision type is what prevents a hit and not the
    // distance. The loop also covers NO_COLLISION against itself.
    TestMover* none = Make(NO_COLLISION, V(0, 0, 0));
    for (int type = 0; type < NUMBER_OF_COLLISION_TYPES; ++type) {
        TestMover* other = Make(type, V(0, 0, 0));
        CollisionInfo record;
        EXPECT_FALSE(none->TestSegment(other, record)) << type;
        EXPECT_FALSE(other->TestSegment(none, record)) << type;
    }
}

TEST_F(CollisionTest, BoxesMovingApartNeverCollide) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0), V(-1, 0, 0));
    TestMover* b = Make(OBB_COLLISION, V(0.5, 0, 0));
    CollisionInfo record;
    // The boxes overlap, being 0.5 apart, but a is moving away, and a pair that separates is not
    // reported. At rest the same overlap is a hit.
    EXPECT_FALSE(a->TestSegment(b, record));
    a->SetLinearVelocity(V(0, 0, 0));
    ASSERT_TRUE(a->TestSegment(b, record));
    EXPECT_EQ(CollisionInfo::BOX_HIT_CODE, record.GetCollisionTypeOfSide(0));
    EXPECT_EQ(a->GetId(), record.GetComponentIdOfSide(0));
}

TEST_F(CollisionTest, AProjectileHitsTheSamePointInEitherOrder) {
    TestMover* ship = Make(OBB_COLLISION, V(10, 0, 0));
    TestMover* projectile = Make(VECTOR_COLLISION, V(0, 0, 0), V(20, 0, 0));
    CollisionInfo first, second;
    ASSERT_TRUE(projectile->TestSegment(ship, first));
    ASSERT_TRUE(ship->TestSegment(projectile, second));
    // The ship's near face lies at 10 - 1 = 9 on the path from 0 to 20. The half-extent here is
    // the plain 1, not the enlarged 1.1 of the box overlap tests.
    EXPECT_TRUE(first.GetPoint() == V(9, 0, 0));
    EXPECT_TRUE(first.GetPoint() == second.GetPoint());
    EXPECT_EQ(projectile->GetId(), first.GetComponentIdOfSide(0));
    EXPECT_EQ(ship->GetId(), second.GetComponentIdOfSide(0));
    EXPECT_EQ(projectile->GetId(), second.GetComponentIdOfSide(1));
    // A projectile's normal stays in the hit thing's frame; a beam's is mapped to world.
    EXPECT_TRUE(first.GetNormal() == V(-1, 0, 0));
    TestMover* beam = Make(BEAM_COLLISION, V(0, 0, 0), V(20, 0, 0));
    CollisionInfo beamRecord;
    ASSERT_TRUE(beam->TestSegment(ship, beamRecord));
    // The mapping includes the ship's position: -1 in its frame becomes 10 - 1 = 9 along x.
    EXPECT_TRUE(beamRecord.GetNormal() == V(9, 0, 0));
}

TEST_F(CollisionTest, TestableThingsAreHitByRaysButNotByProjectiles) {
    TestMover* testable = Make(TESTABLE_BUT_NOT_COLLIDEABLE, V(10, 0, 0));
    TestMover* projectile = Make(VECTOR_COLLISION, V(0, 0, 0), V(20, 0, 0));
    CollisionInfo record;
    EXPECT_FALSE(projectile->TestSegment(testable, record));
    // The bound starts at the largest double, so the first crossing found is nearer than it.
    double bound = DBL_MAX;
    V normal;
    EXPECT_TRUE(LocationThing::IntersectRay(testable, V(0, 0, 0), V(20, 0, 0), &bound, &normal));
    // A component of another type is found through the tree.
    TestMover* part = MakeComponent(testable->GetId(), OBB_COLLISION, V(-5, 0, 0));
    // Links the part into the tree first, then sets the parents, and updates once the tree is
    // complete.
    testable->SetFirstComponent(part);
    testable->SetComponentParents();
    testable->Update();
    ASSERT_TRUE(projectile->TestSegment(testable, record));
    // The record names the component that was hit, not the thing at the root. The part stands at
    // 10 - 5 = 5, so its near face is met at 5 - 1 = 4.
    EXPECT_EQ(part->GetId(), record.GetComponentIdOfSide(1));
    EXPECT_TRUE(record.GetPoint() == V(4, 0, 0));
}

TEST_F(CollisionTest, ExtentOverlapAlwaysHitsAtTheFirstPosition) {
    TestMover* a = Make(AXIS_ALIGNED_BBOX_COLLISION, V(1, 2, 3));
    TestMover* b = Make(OBB_COLLISION, V(500, 0, 0));
    CollisionInfo record;
    // The things are about 499 apart along x, yet the test reports a hit: this entry does no check
    // of distance. The point is a's position although b was asked, while side 0 still names b.
    ASSERT_TRUE(b->TestSegment(a, record));
    EXPECT_TRUE(record.GetPoint() == V(1, 2, 3));
    EXPECT_EQ(b->GetId(), record.GetComponentIdOfSide(0));
}

TEST_F(CollisionTest, BoxesThatTouchFaceToFaceOverlap) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0));
    // Enlarged half-extents 1.1 each: touching at 2.2 apart.
    TestMover* b = Make(OBB_COLLISION, V(2.2, 0, 0));
    EXPECT_TRUE(LocationThing::ExtentBoxesOverlap(a, b));
    EXPECT_TRUE(LocationThing::BoxOverlapPretest(a, b));
    // The enlarged boxes reach 1.1 + 1.1 = 2.2, short of 2.3.
    b->SetPosition(V(2.3, 0, 0));
    EXPECT_FALSE(LocationThing::ExtentBoxTest(a, b));
    // Turned by 45 degrees, b reaches 1.1 * 1.414, about 1.56, along x. With a's 1.1 that makes
    // 2.66, so the boxes overlap at 2.3 without coming closer.
    b->SetOrientation(0, 0, 45);
    b->Update();
    EXPECT_TRUE(LocationThing::ExtentBoxesOverlap(a, b));
    // The path ends at -10 + 9 = -1, inside a's enlarged face at -1.1. With a velocity of 8 it
    // ends at -2 and stays outside.
    TestMover* projectile = Make(VECTOR_COLLISION, V(-10, 0, 0), V(9, 0, 0));
    EXPECT_TRUE(LocationThing::ExtentBoxTest(projectile, a));
    projectile->SetLinearVelocity(V(8, 0, 0));
    EXPECT_FALSE(LocationThing::PathPretest(projectile, a));
    // This pretest lets the pair through even though the path test has just turned it down.
    EXPECT_TRUE(LocationThing::AlwaysPretest(projectile, a));
}

TEST_F(CollisionTest, TheRegionsPassTestsOverlappingPairsOnce) {
    TestMover* a = Make(BOUNDING_SPHERE_COLLISION, V(0, 0, 0));
    TestMover* b = Make(BOUNDING_SPHERE_COLLISION, V(1.5, 0, 0));
    TestMover* far = Make(BOUNDING_SPHERE_COLLISION, V(100, 0, 0));
    // Generate works on the sorted lists, so the things must be made and the lists sorted before
    // it runs.
    Region().SortLists();
    SimCounters::numObjectHits = 0;
    Region().Generate();
    EXPECT_EQ(1, SimCounters::numObjectHits);
    // Both things are checked, but one of the two handles the hit for the pair.
    EXPECT_EQ(1, a->handles + b->handles);
    EXPECT_EQ(1, a->checks);
    EXPECT_EQ(1, b->checks);
    EXPECT_EQ(0, far->checks);
    // The first of the pair hears side 0, the second side 1.
    TestMover* first = a->handles ? a : b;
    TestMover* second = first == a ? b : a;
    EXPECT_EQ(std::vector<int>{0}, first->sides);
    EXPECT_EQ(std::vector<int>{1}, second->sides);
}

TEST_F(CollisionTest, AOneSidedFirstThingAloneHearsOfTheHit) {
    // Both spheres share this definition, so whichever comes first in the pair is one-sided.
    Definition(BOUNDING_SPHERE_COLLISION).oneSidedCollision = true;
    TestMover* a = Make(BOUNDING_SPHERE_COLLISION, V(0, 0, 0));
    TestMover* b = Make(BOUNDING_SPHERE_COLLISION, V(1.5, 0, 0));
    Region().SortLists();
    Region().Generate();
    // An ordinary pair gives one check on either thing and one handling. Here a single check
    // remains and nobody handles the hit.
    EXPECT_EQ(1, a->checks + b->checks);
    EXPECT_EQ(0, a->handles + b->handles);
}

TEST_F(CollisionTest, FastBoxesAreSampledAlongTheirMotion) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0), V(10, 0, 0));
    TestMover* b = Make(OBB_COLLISION, V(10, 0, 0));
    // The step is the radius over the distance covered in a cycle: 2 / 10 = 0.2.
    EXPECT_EQ(0.2, a->GetSampleStep(b));
    TestMover* slow = Make(OBB_COLLISION, V(0, 0, 0), V(1, 0, 0));
    // 2 / 1 would be longer than the cycle, and the answer is 1, the whole cycle in one step.
    EXPECT_EQ(1.0, slow->GetSampleStep(b));
}

TEST_F(CollisionTest, ASphereSweepTouchesTheOtherAtTheSumOfTheRadii) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0), V(1, 0, 0));
    TestMover* b = Make(OBB_COLLISION, V(20, 1, 0));
    V out, contact;
    // b stands 20 away while a moves 1 a cycle, so the sweep follows the direction of motion
    // beyond a single cycle.
    ASSERT_TRUE(a->SphereSweepContact(b, 0, &out, &contact));
    const double radii = a->GetScaledRadius() + b->GetScaledRadius();
    // The contact is the place of a's centre when the spheres touch, so it lies on a's path along
    // y = 0 and not on the surface of b.
    EXPECT_NEAR(radii, (contact - b->GetNextPosition()).Length(), 1e-9);
    EXPECT_EQ(0.0, contact.y);
    // The path now passes b at a distance of 50, more than the two radii together.
    b->SetPosition(V(20, 50, 0));
    EXPECT_FALSE(a->SphereSweepContact(b, 0, &out, &contact));
}

// ---- The location definition. ----

TEST_F(CollisionTest, ADefinitionWithoutModelKeepsAnEnlargedCube) {
    PlainLocationDefinition def(120, 1);
    EXPECT_EQ(NO_COLLISION, def.collisionType);
    def.size = 4;
    def.Prepare();
    // Size 4 gives a half size of 2 and extents of 2 * 1.1 = 2.2. The radius factor is half the
    // diagonal of a unit cube, sqrt(3) / 2, and does not depend on the size.
    EXPECT_EQ(2.0, def.halfSize);
    EXPECT_EQ(0.8660254037844386, def.radiusFactor);
    EXPECT_DOUBLE_EQ(2.2, def.extents.x);
    EXPECT_DOUBLE_EQ(2.2, def.extents.z);
    EXPECT_TRUE(def.isLocationThing);
}

TEST_F(CollisionTest, ADefinitionWithAModelTakesItsExtentsFromTheModel) {
    CollisionModel model(V(0.5, 0.25, 0.1));
    // The model is stored under 121, the type of the definition below, so that Prepare finds it.
    ObjectDatabaseTestAccess::SetCollisionModel(121, &model);
    MoveableDefinition def(121, 1);
    def.hasCollisionModel = true;
    def.mass = def.damagePoints = 1;
    def.size = 10;
    def.Prepare();
    // The model's half-extent times the size, enlarged by a tenth: 0.5 * 10 * 1.1 = 5.5.
    EXPECT_DOUBLE_EQ(5.5, def.extents.x);
    EXPECT_DOUBLE_EQ(2.75, def.extents.y);
    // 0.1 has no exact float, unlike 0.5 and 0.25, so the expected value goes through the same
    // float product.
    EXPECT_DOUBLE_EQ(double(float(0.1) * 10.0f) * 1.1, def.extents.z);
    // The length of the model's half-extents: sqrt(0.25 + 0.0625 + 0.01) = sqrt(0.3225), about
    // 0.5679.
    EXPECT_NEAR(0.5679, def.radiusFactor, 1e-4);
}

TEST_F(CollisionTest, TheRecordCarriesFileFieldsAndIgnoresTheRest) {
    PlainLocationDefinition def(120, 1);
    def.size = 3;
    def.collisionType = OBB_COLLISION;
    def.damageable = true;
    def.extentMargin = V(1, 2, 3);
    def.Prepare();
    RecordImage image(def.GetSize());
    EXPECT_EQ(136u, image.Size());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    // Put in after WriteRecord so that it stays in the image; the reader must pass over it, and
    // isShip remains false.
    writer.PutBool(LocationDefinition::OFFSET_IS_SHIP, true);
    PlainLocationDefinition read(122, 1);
    read.CopyFrom(image.Reader());
    EXPECT_EQ(3.0, read.size);
    EXPECT_EQ(OBB_COLLISION, read.collisionType);
    EXPECT_TRUE(read.damageable);
    EXPECT_TRUE(read.extentMargin == V(1, 2, 3));
    EXPECT_FALSE(read.isShip);
    // The half size is derived, not read: the writer's was 1.5 for size 3, and the reader keeps
    // its initial 0.5 as long as Prepare has not run.
    EXPECT_EQ(0.5, read.halfSize);
    // The exact type is taken from the record and replaces the 122 given to the constructor.
    EXPECT_EQ(120, read.exactType);
}

TEST_F(CollisionTest, ARecordWithACollisionTypeOutsideTheTablesIsRefused) {
    PlainLocationDefinition def(120, 1);
    PlainLocationDefinition read(122, 1);
    // One value below the valid range and the first one above it, then a valid one to show that
    // the same path accepts it. The type indexes the collision table, so a value outside would
    // read past its ends.
    for (const int32_t type : {-1, int32_t(NUMBER_OF_COLLISION_TYPES), int32_t(NO_COLLISION)}) {
        RecordImage image(def.GetSize());
        RecordWriter writer = image.Writer();
        def.WriteRecord(writer);
        writer.Put<int32_t>(LocationDefinition::OFFSET_COLLISION_TYPE, type);
        if (type == NO_COLLISION) {
            read.CopyFrom(image.Reader());
            EXPECT_EQ(NO_COLLISION, read.collisionType);
            continue;
        }
        // The message names 122, the type of the definition being filled, and not the 120 in the
        // record.
        EXPECT_FATAL(read.CopyFrom(image.Reader()),
                     "Invalid collision type " + std::to_string(type) + " in the definition of object type 122");
    }
}

TEST_F(CollisionTest, TheRegionsPassCountsPairsTriedBoxesMetAndHits) {
    Make(BOUNDING_SPHERE_COLLISION, V(0, 0, 0));
    Make(BOUNDING_SPHERE_COLLISION, V(1.5, 0, 0));
    Make(BOUNDING_SPHERE_COLLISION, V(3, 10, 0)); // meets both along X only
    Make(BOUNDING_SPHERE_COLLISION, V(100, 0, 0));
    Region().SortLists();
    SimCounters::numAxisTests = SimCounters::numAxisHits = SimCounters::numObjectHits = 0;
    Region().Generate();
    // Along x the spheres at 0, 1.5 and 3 overlap pairwise, which makes three pairs; the one at
    // 100 meets nobody. The third sphere is 10 away along y, so one pair is left for the box and
    // hit counts.
    EXPECT_EQ(3, SimCounters::numAxisTests); // extents reach 2 either side
    EXPECT_EQ(1, SimCounters::numAxisHits);
    EXPECT_EQ(1, SimCounters::numObjectHits);
    // The counters are static and would carry over into whatever runs next.
    SimCounters::numAxisTests = SimCounters::numAxisHits = SimCounters::numObjectHits = 0;
}

TEST_F(CollisionTest, TheRegionsPassSamplesAFastBoxPairUntilItHits) {
    // 10 units a cycle against radius 2: sampled at 0, 0.2, 0.4 ... 1.
    TestMover* fast = Make(OBB_COLLISION, V(0, 0, 0), V(10, 0, 0));
    TestMover* still = Make(OBB_COLLISION, V(2, 0, 0));
    Region().SortLists();
    SimCounters::numObjectHits = 0;
    Region().Generate();
    // At 0, 0.2 and 0.4 the fast box stands at x = 0, 2 and 4, each within 2.2 of the still one.
    // One hit is counted all the same, because the sampling stops at the first.
    EXPECT_EQ(1, SimCounters::numObjectHits);
    EXPECT_EQ(1, fast->checks);
    EXPECT_EQ(1, still->checks);
    // The division is static, so it has to be back at the whole cycle once the pass is done; a
    // fraction left behind would reach later tests.
    EXPECT_EQ(1.0, LocationThing::curSubSampleDivision);
}
