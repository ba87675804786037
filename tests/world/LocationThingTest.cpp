/*
 * Checks located, physical and moveable things in a small world: their links in a region's sorted
 * list, the record they write, the inverse transform they keep, their controllers and their moves
 * between regions. Each thing has a left and a right node in that list. A thing that is read or
 * copied names its neighbours by id, and ResolvePointers must run before those links can be
 * followed. Tests pass region -1 to Make to keep a thing out of the lists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "sound/Sfx3DManager.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/world/LocatedWorld.h"
#include "world/LocationDefinition.h"

namespace {

using V = Vector3d<double>;

// A physical thing that does not move.
class TestBeacon : public PhysicalThing {
public:
    // Built on PhysicalThing directly, so the defaults of a thing without motion are reached with
    // no moveable override in between.
    explicit TestBeacon(const PhysicalInitialState* state) : PhysicalThing(INVALID_CLASS_TYPE, state) {}
    void Write(DataBuffer* buffer) const override { PhysicalThing::Write(buffer); }
    AbstractThing* Clone() const override { return nullptr; }
    AbstractThing* CreateFromInitialState(const InitialState* /*state*/) const override { return nullptr; }
    AbstractThing* CreateFromBuffer(DataBuffer* /*buffer*/) const override { return nullptr; }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* /*buffer*/) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
};

using LocationThingTest = LocatedWorld;

} // namespace

TEST_F(LocationThingTest, ANewThingIsAliveChangedAndInNoList) {
    for (const bool first : {false, true}) {
        for (const bool second : {false, true}) {
            MoveableInitialState state;
            state.exactType = TypeOf(OBB_COLLISION);
            state.objectId = Universe().GetExternalId();
            // Region 7 is only recorded: the thing joins no list there, so its node links stay
            // null.
            state.spaceRegionId = 7;
            state.raceType = 3;
            state.locationFlag = first;
            state.addToUniverse = second;
            TestMover thing(&state);
            EXPECT_TRUE(thing.IsAlive());
            EXPECT_TRUE(thing.IsChanged());
            EXPECT_FALSE(thing.IsInverseCacheValid());
            EXPECT_EQ(second, thing.TestFlag11());
            EXPECT_EQ(first, thing.TestFlag14());
            EXPECT_EQ(7, thing.GetSpaceRegionId());
            EXPECT_EQ(3, thing.GetRaceType());
            EXPECT_EQ(nullptr, thing.GetNextNodeObject(LEFT_NODE));
            EXPECT_EQ(nullptr, thing.GetPreviousNodeObject(RIGHT_NODE));
            EXPECT_EQ(nullId, thing.GetNextId());
            EXPECT_EQ(RIGHT_NODE, thing.GetNode(RIGHT_NODE)->GetNodeType());
        }
    }
}

TEST_F(LocationThingTest, WritingAndReadingBackRestoresPlaceFlagsAndNodes) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* b = Make(OBB_COLLISION, V(100, 5, 0));
    TestMover* c = Make(OBB_COLLISION, V(200, 0, 0));
    // The three stand 100 apart, so their spans do not overlap and the order is a, b, c: a lies
    // before b's left node and c after its right one.
    Region().SortLists();
    b->SetProximityLevel(3);
    b->SetOrientation(10, 20, 30);

    DataBuffer buffer;
    b->Write(&buffer);
    TestMover copy(&buffer);
    EXPECT_TRUE(buffer.IsReadDone());
    copy.ResolvePointers();
    EXPECT_EQ(b->GetRaceType(), copy.GetRaceType());
    EXPECT_EQ(b->GetPreviousId(), copy.GetPreviousId());
    EXPECT_EQ(b->GetNextId(), copy.GetNextId());
    EXPECT_EQ(REGION, copy.GetSpaceRegionId());
    EXPECT_EQ(3u, copy.GetProximityLevel());
    EXPECT_TRUE(copy.TestFlag(LOCATION_ALIVE));
    EXPECT_FALSE(copy.IsInverseCacheValid());
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(copy.TransformMatrix()[row] == b->TransformMatrix()[row]);
    for (int type : {LEFT_NODE, RIGHT_NODE}) {
        EXPECT_EQ(b->GetNode(type)->GetPosition().x, copy.GetNode(type)->GetPosition().x);
        EXPECT_EQ(b->GetNode(type)->GetNextNodeType(), copy.GetNode(type)->GetNextNodeType());
        EXPECT_EQ(b->GetNode(type)->GetPreviousNodeType(), copy.GetNode(type)->GetPreviousNodeType());
        EXPECT_EQ(b->GetNextNodeObject(type), copy.GetNextNodeObject(type));
        EXPECT_EQ(b->GetPreviousNodeObject(type), copy.GetPreviousNodeObject(type));
    }
    EXPECT_EQ(a, copy.GetPreviousNodeObject(LEFT_NODE));
    EXPECT_EQ(c, copy.GetNextNodeObject(RIGHT_NODE));
    EXPECT_EQ(0u, copy.GetQueryMark());
    EXPECT_TRUE(copy.GetEnclosing().empty());
    EXPECT_EQ(nullptr, copy.GetXAxisNext());
    EXPECT_EQ(0.0, copy.GetNearbyCacheDistance());
}

TEST_F(LocationThingTest, ARecordWithAProximityLevelAboveFiveIsAClearError) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    Region().SortLists();
    // 5 is the highest level that may be read. 0xFFFFFFF8 is -8 as a signed number, so a signed
    // comparison would let it through.
    for (const uint32_t level : {5u, 6u, 0xFFFFFFF8u}) {
        thing->SetProximityLevel(level);
        DataBuffer buffer;
        thing->Write(&buffer);
        if (level <= MAX_PROXIMITY_LEVEL) {
            EXPECT_EQ(level, TestMover(&buffer).GetProximityLevel());
            continue;
        }
        // Braces are needed: TestMover(&buffer) as a statement of its own would declare a
        // reference named buffer.
        EXPECT_FATAL(TestMover{&buffer}, "Corrupt located thing: proximity level " + std::to_string(level));
    }
}

TEST_F(LocationThingTest, ThingsNextToTheSentinelsReadBackAndCopy) {
    TestMover* only = Make(OBB_COLLISION, V(0, 0, 0));
    Region().SortLists();
    DataBuffer buffer;
    only->Write(&buffer);
    TestMover read(&buffer);
    read.ResolvePointers();
    EXPECT_EQ(&Region().GetHead(), read.GetPreviousNodeObject(LEFT_NODE));
    EXPECT_EQ(&Region().GetTail(), read.GetNextNodeObject(RIGHT_NODE));
    TestMover copy(*only);
    copy.ResolvePointers();
    EXPECT_EQ(&Region().GetTail(), copy.GetNextNodeObject(RIGHT_NODE));
    // The sentinels' own open ends resolve.
    DataBuffer sentinel;
    Region().GetHead().Write(&sentinel);
    ListEnd head(&sentinel);
    head.ResolvePointers();
    EXPECT_EQ(nullptr, head.GetPreviousNodeObject(LEFT_NODE));
    // The head's left node is followed by the head's own right node, so the copy points at the
    // head in the region, not at itself.
    EXPECT_EQ(&Region().GetHead(), head.GetNextNodeObject(LEFT_NODE));
}

TEST_F(LocationThingTest, AnOpenNodeResolvesOnlyOnASentinel) {
    // Region -1 leaves both nodes without neighbours, which only a sentinel may have.
    TestMover* loose = Make(OBB_COLLISION, V(0, 0, 0), V(0, 0, 0), -1);
    DataBuffer buffer;
    loose->Write(&buffer);
    TestMover copy(&buffer);
    EXPECT_ASSERTION(copy.ResolvePointers(), "dynamic_cast<ListEnd*>(obj)");
}

TEST_F(LocationThingTest, CopiesKeepNodeTypesOrNameTheirNeighbours) {
    TestMover* loose = Make(OBB_COLLISION, V(0, 0, 0), V(0, 0, 0), -1);
    TestMover looseCopy(*loose);
    EXPECT_EQ(RIGHT_NODE, looseCopy.GetNode(RIGHT_NODE)->GetNodeType());
    EXPECT_EQ(0u, looseCopy.GetNode(LEFT_NODE)->NextLink().id);

    Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* b = Make(OBB_COLLISION, V(100, 0, 0));
    TestMover* c = Make(OBB_COLLISION, V(200, 0, 0));
    Region().SortLists();
    TestMover listedCopy(*b);
    // The copy of a listed thing holds c's id here; ResolvePointers makes it a pointer.
    EXPECT_EQ(uint32_t(c->GetId().Value()), listedCopy.GetNode(RIGHT_NODE)->NextLink().id);
    listedCopy.ResolvePointers();
    EXPECT_EQ(c, listedCopy.GetNextNodeObject(RIGHT_NODE));

    // Copying looks up the neighbours by id, so taking c out of the array makes it fail; c is put
    // back for the fixture's teardown.
    Universe().RemoveFromObjectArray(c->GetId());
    EXPECT_ASSERTION(TestMover{*b}, "TheCurrentUniverse().GetPointer(oldNode.next.ptr->GetId(),&next.ptr)");
    Universe().AddLocationPointer(c->GetId(), c);
}

TEST_F(LocationThingTest, TheInverseIsFixedByTheFirstRequestOfACycle) {
    TestMover* thing = Make(OBB_COLLISION, V(10, 0, 0));
    const V before = thing->GetInverseTransform().Translation();
    EXPECT_EQ(-10.0, before.x);
    thing->SetPosition(V(20, 0, 0));
    // The new place does not reach the inverse kept from the first request; Update drops it, and
    // the next request gives -20.
    EXPECT_EQ(-10.0, thing->GetInverseTransform().Translation().x);
    thing->Update();
    EXPECT_NEAR(-20.0, thing->GetInverseTransform().Translation().x, 1e-12);
}

TEST_F(LocationThingTest, AnglesToMeasureAPointInTheThingsOwnFrame) {
    // Turned a quarter about its Y axis: its own Z (ahead) is world +X, its own X world -Z.
    TestMover* thing = Make(OBB_COLLISION, V(10, 0, 0), V(0, 0, 0), -1);
    thing->SetOrientation(0, 90, 0);
    thing->Update();
    struct Case {
        V point, angles;
    };
    // Points are taken relative to (10, 0, 0): (15, 5, 0) is (5, 5, 0) away, which is (0, 5, 5) in
    // the thing's frame. Its squared cosine is 25/50 = 0.5, and the arc cosine of 0.5 is 60
    // degrees.
    const Case cases[] = {
        {{15, 0, 0}, {0, 0, 0}},     // straight ahead
        {{10, 0, 5}, {0, -90, 90}},  // local (-5, 0, 0)
        {{15, 5, 0}, {-60, 0, 0}},   // local (0, 5, 5): squared cosines give 60, not 45
    };
    for (const auto& c : cases) {
        const Qev3dAngle a = thing->AnglesTo(c.point);
        EXPECT_NEAR(c.angles.x, a.x, 1e-9) << c.point.x << " " << c.point.z;
        EXPECT_NEAR(c.angles.y, a.y, 1e-9) << c.point.x << " " << c.point.z;
        EXPECT_NEAR(c.angles.z, a.z, 1e-9) << c.point.x << " " << c.point.z;
    }
}

TEST_F(LocationThingTest, PositionAfterCountsCyclesWithoutAHalf) {
    TestMover* thing = Make(OBB_COLLISION, V(1, 2, 3), V(1, 0, 0));
    thing->SetLinearAcceleration(V(0, 0.5, 0));
    // One cycle is 0.0625. Over n cycles the place moves by n times the velocity plus n squared
    // times the acceleration: for n = 2, (2, 0, 0) and 4 * 0.5 = 2 in y. A factor of a half would
    // give 1.
    EXPECT_TRUE(thing->GetPositionAfter(0.0625) == thing->GetNextPosition());
    EXPECT_TRUE(thing->GetPositionAfter(0.125) == V(1, 2, 3) + V(2, 0, 0) + V(0, 2, 0));
}

TEST_F(LocationThingTest, DestroyQueuesOneActionAndKillIsDestroy) {
    Universe().IncrementGameCycle();
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    world.ClearPending();
    thing->Destroy();
    // The second call finds the thing dead and queues nothing.
    thing->Destroy();
    EXPECT_FALSE(thing->IsAlive());
    ASSERT_EQ(1u, world.Pending().size());
    EXPECT_EQ(DESTROY_OBJECT_ACTION_TYPE, world.Pending()[0]->GetType());
    TestMover* other = Make(OBB_COLLISION, V(0, 0, 0));
    other->Kill(12345);
    EXPECT_FALSE(other->IsAlive());
    EXPECT_EQ(2u, world.Pending().size());
    world.ClearPending();
}

TEST_F(LocationThingTest, TheControllerChainPushesPopsAndRemoves) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    auto* inner = new TestPhysicalController(aiController, thing);
    auto* outer = new TestPhysicalController(humanController, thing);
    thing->AddController(inner);
    thing->AddController(outer);
    // The controller added last is the one in charge and holds the earlier one as its inner
    // controller.
    EXPECT_EQ(outer, thing->GetPhysicalController());
    EXPECT_EQ(inner, outer->GetInnerController());
    EXPECT_TRUE(thing->IsHumanControlled());

    TestPhysicalController stranger(aiController, thing);
    EXPECT_FALSE(thing->RemoveController(&stranger));
    EXPECT_TRUE(thing->RemoveController(outer));
    EXPECT_EQ(inner, thing->GetPhysicalController());
    // Taking off the outer controller puts the inner one in charge again, enabled once in all.
    EXPECT_EQ(1, inner->enables);
    EXPECT_FALSE(thing->IsHumanControlled());

    thing->ReceiveGameEvent(nullptr, nullId);
    EXPECT_EQ(1, inner->events);

    // The counter is static because the controller goes with its thing, and it runs on across
    // tests, so only the difference counts.
    const int cleared = TestPhysicalController::targetsCleared;
    // The region must let go of the thing before it is deleted, or its list would keep a dead
    // neighbour.
    Region().RemoveObject(thing);
    things.clear();
    EXPECT_EQ(cleared + 1, TestPhysicalController::targetsCleared);
}

TEST_F(LocationThingTest, ExtentsFromABoxFollowTheThingsTurn) {
    TestMover* thing = Make(OBB_COLLISION, V(100, 0, 0), V(0, 0, 0), -1);
    thing->SetOrientation(0, 90, 0);
    // After a quarter turn about Y the box's z half of 3 lies along world x, giving 100 - 3 = 97
    // and 100 + 3 = 103, and its x half of 1 lies along z.
    thing->SetExtentsFromBox(-1, -2, -3, 1, 2, 3);
    EXPECT_NEAR(97.0, thing->GetLeftExtent().x, 1e-9);
    EXPECT_NEAR(103.0, thing->GetRightExtent().x, 1e-9);
    EXPECT_NEAR(-1.0, thing->GetLeftExtent().z, 1e-9);
    EXPECT_NEAR(1.0, thing->GetRightExtent().z, 1e-9);
    EXPECT_ASSERTION(thing->SetExtents(V(1, 1, 1), V(1, 1, 1)), "!isZero((left-right).Length())");
}

TEST_F(LocationThingTest, MovingBetweenRegionsRelinksTheThingAndItsSounds) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* resident = Make(OBB_COLLISION, V(5, 0, 0), V(0, 0, 0), 2);
    // The second argument is a thing already in the target region; the newcomer is linked next to
    // it, here just before it. Null is allowed and names no place.
    thing->MoveToSpaceRegion(2, resident);
    EXPECT_EQ(2, thing->GetSpaceRegionId());
    EXPECT_EQ(0, Region().GetObjectCount());
    EXPECT_EQ(2, Region(2).GetObjectCount());
    EXPECT_EQ(resident, thing->GetNextNodeObject(RIGHT_NODE));

    thing->UpdateRegionSound(3, nullptr);
    EXPECT_EQ(3, thing->GetSpaceRegionId());
    EXPECT_ASSERTION(thing->MoveToSpaceRegion(4, resident), "existingObject->GetSpaceRegionId() == id");

    TestMover* other = Make(OBB_COLLISION, V(0, 0, 0));
    // A manager of another class would make this reference cast throw. With region changes
    // refused, the move must assert rather than leave the sounds behind.
    dynamic_cast<Sfx3DManagerNull&>(Universe().SoundManager()).acceptsRegionChanges = false;
    EXPECT_ASSERTION(other->MoveToSpaceRegion(4, nullptr),
                     "TheCurrentUniverse().SoundManager().UpdateObjIdRegion(GetId())");
}

TEST_F(LocationThingTest, ThingsThatDoNotMoveRefuseMotion) {
    PhysicalInitialState state;
    state.exactType = TypeOf(OBB_COLLISION);
    TestBeacon beacon(&state);
    EXPECT_FATAL(beacon.SetLinearVelocity(V(1, 0, 0)), "You should not be here!");
    EXPECT_FATAL(beacon.SetAngularAcceleration(V(1, 0, 0)), "You should not be here!");
    EXPECT_TRUE(beacon.GetLinearVelocity() == V(0, 0, 0));
    EXPECT_TRUE(beacon.GetDisplacement() == V(0, 0, 0));
}

TEST_F(LocationThingTest, ApplyDefinitionCopiesMarksAndSelection) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    // Changed after the thing was made, so it takes ApplyDefinition to bring it to the flag. Each
    // test has its own definitions, so nothing has to be restored.
    Definition(OBB_COLLISION).selectable = false;
    thing->ApplyDefinition();
    EXPECT_TRUE(thing->TestFlag(LOCATION_SHOWS_TARGET_MARK));
    EXPECT_FALSE(thing->TestFlag(LOCATION_SELECTABLE));
}

// ---- Header members of the physical things. ----

TEST_F(LocationThingTest, APhysicalThingWithoutControllerIgnoresMessages) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    // Null messages show that without a controller the message is not looked at.
    thing->ReceiveGameEvent(nullptr, nullId);
    thing->ReceiveDirective(nullptr);
    thing->ReceiveReport(nullptr);
    EXPECT_EQ(thing->GetId(), thing->GetRootObjectId());
    thing->SetPhysicalTag(77);
    EXPECT_EQ(77u, thing->GetPhysicalTag());
    // The qualified call goes past any moveable override to the default in PhysicalThing.
    EXPECT_EQ(0.0, static_cast<PhysicalThing*>(thing)->PhysicalThing::GetSpeed());
    EXPECT_EQ(0, thing->PhysicalThing::GetJetBehaviour().first);
}

TEST_F(LocationThingTest, InitialStatesTakeEachClassesOwnPart) {
    TestMover* thing = Make(OBB_COLLISION, V(1, 2, 3), V(4, 5, 6));
    MoveableInitialState moveable;
    thing->GetInitialState(&moveable);
    EXPECT_TRUE(moveable.velocity == V(4, 5, 6));
    EXPECT_TRUE(moveable.localTransform.Translation() == V(1, 2, 3));
    LocationInitialState located;
    // Set beforehand to show that the region is left as the caller gave it, not overwritten with
    // the thing's region 1.
    located.spaceRegionId = 9;
    thing->LocationThing::GetInitialState(&located);
    EXPECT_TRUE(located.transform.Translation() == V(1, 2, 3));
    EXPECT_EQ(thing->GetId(), located.objectId);
    EXPECT_EQ(9, located.spaceRegionId);
    NonLocationInitialState other;
    // The state must be of the class's own kind or derived from it; a located state is too little
    // for a moveable thing.
    EXPECT_ASSERTION(thing->LocationThing::GetInitialState(&other), "dynamic_cast<LocationInitialState*>(state)");
    EXPECT_ASSERTION(thing->GetInitialState(&located), "dynamic_cast<MoveableInitialState*>(state)");
}
