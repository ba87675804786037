/*
 * Checks how a moveable thing moves, turns, is slowed and pushed, how it carries a chain of
 * components, and how it is written and read back. Much of it runs whole cycles and compares exact
 * numbers, since copies of a universe in several programs must come to the same result. Components
 * take their place from the parent's transform and their own offset, composed only when somebody
 * asks, and several tests guard when that cached place may be used. The type definitions are
 * shared, so a test that changes one prepares it again before making a thing from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "sim/SimCounters.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/world/LocatedWorld.h"
#include "world/AccelerationImpulse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace {

using V = Vector3d<double>;

class MoveableThingTest : public LocatedWorld {
protected:
    // Plain pointers for reaching the three things; the struct owns none of them.
    struct Assembly {
        TestMover* parent;
        TestMover* first;
        TestMover* second;
    };
    // A parent at (100, 0, 0) moving at `velocity`, turned `yaw` degrees about
    // y (0: left as made), with two components, 10 ahead of it and 5 to its
    // side, chained and parented.
    Assembly MakeAssembly(const V& velocity, double yaw = 0) {
        TestMover* parent = Make(OBB_COLLISION, V(100, 0, 0), velocity);
        // The turn is made before the components exist, so their offsets are given in the parent's
        // own turned axes.
        if (yaw != 0)
            parent->SetOrientation(0, yaw, 0);
        TestMover* first = MakeComponent(parent->GetId(), OBB_COLLISION, V(0, 0, 10));
        TestMover* second = MakeComponent(parent->GetId(), OBB_COLLISION, V(5, 0, 0));
        parent->SetFirstComponent(first);
        first->SetNextComponent(second);
        // Has to follow the two links above, because the parents are set along the finished chain
        // and the second component is reached only through the first.
        parent->SetComponentParents();
        return {parent, first, second};
    }
};

// Going round, a root's numbers pass those its parts still hold: a ship's
// parts made with it keep theirs while its fires come and go.
TEST_F(MoveableThingTest, AComponentNumberGoingRoundPassesThoseItsPartsHold) {
    const Assembly a = MakeAssembly(V(0, 0, 0));
    ASSERT_EQ(1u, a.first->GetId().ComponentId());
    ASSERT_EQ(2u, a.second->GetId().ComponentId());
    ObjId drawn;
    // The parts hold 1 and 2, so the first draw gives 3. MAX_COMPONENT_ID - 2 draws then end
    // exactly on the highest number.
    for (unsigned i = 2; i < ObjId::MAX_COMPONENT_ID; ++i)
        drawn = ObjectArray::NextComponentIdOf(a.parent->GetId());
    ASSERT_EQ(ObjId::MAX_COMPONENT_ID, drawn.ComponentId());
    // The next draw starts over, finds 1 and 2 still held and gives 3. That number was drawn
    // before, but no part holds it.
    EXPECT_EQ(ObjId(a.parent->GetId().Value(), 3), ObjectArray::NextComponentIdOf(a.parent->GetId()));
}

// A class that is not moveable. Its prototype answers itself, so the test
// still owns what a refusing factory was handed.
class SelfMaker : public TestThing {
public:
    using TestThing::TestThing;
    // The state is ignored and nothing is allocated, so a caller gets the prototype itself and
    // must not delete it.
    AbstractThing* CreateFromInitialState(const InitialState* /*state*/) const override { return Self(); }
    AbstractThing* CreateFromBuffer(DataBuffer* /*buffer*/) const override { return Self(); }

private:
    // The factory methods are const but have to return a pointer to a non-const thing, hence the
    // cast.
    SelfMaker* Self() const { return const_cast<SelfMaker*>(this); }
};

} // namespace

TEST_F(MoveableThingTest, AFreeThingMovesOneUnitACycle) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0), V(1, 0, 0));
    for (int cycle = 1; cycle <= 5; ++cycle) {
        Region().Update();
        EXPECT_EQ(double(cycle), thing->GetPosition().x);
    }
    // The extent box covers this cycle's motion.
    EXPECT_EQ(5.0 - thing->GetScaledRadius(), thing->GetLeftExtent().x);
    // The thing stands at x = 5 and moves 1 a cycle, so the right side reaches on to 6 plus the
    // radius while the left stays at 5 minus it.
    EXPECT_EQ(6.0 + thing->GetScaledRadius(), thing->GetRightExtent().x);
}

TEST_F(MoveableThingTest, AngularVelocityIsClampedToACycleOf360DegreesASecond) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    thing->SetAngularVelocity(V(30, -30, 10));
    // Each axis is limited on its own: 30 becomes 22.5 and -30 becomes -22.5, but 10 is kept. At
    // 22.5 degrees a cycle, 16 cycles make the 360 of the test's name.
    EXPECT_EQ(22.5, thing->GetAngularVelocity().x);
    EXPECT_EQ(-22.5, thing->GetAngularVelocity().y);
    EXPECT_EQ(10.0, thing->GetAngularVelocity().z);
    // The thrust is added to the turn rate before the limit applies: 10 + 99 = 109, cut to 22.5.
    thing->AddThrust(V(0, 0, 99));
    EXPECT_EQ(22.5, thing->GetAngularVelocity().z);
}

TEST_F(MoveableThingTest, DampingShrinksVelocityByTwoPercentToExactZero) {
    // With no speed limit the helm demands no thrust, so damping is the only thing that changes
    // the velocity here.
    Definition(OBB_COLLISION).baseMaxSpeed = 0;
    Definition(OBB_COLLISION).Prepare();
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0), V(1, -2, 0.5));
    thing->SetHelmEnabled(true);
    V expected(1, -2, 0.5);
    int cycles = 0;
    while (!thing->IsAtRest()) {
        thing->Update();
        expected *= 0.98;
        // Multiplying by 0.98 would not reach 0 within the 2000 cycles allowed, so IsZero must
        // accept very small values. The test clears at the same point as the thing does, and the
        // exact comparisons hold only because both go through the same steps.
        if (expected.IsZero()) expected.Clear();
        ASSERT_EQ(expected.x, thing->GetLinearVelocity().x) << "cycle " << cycles;
        ASSERT_EQ(expected.y, thing->GetLinearVelocity().y);
        // Ends the loop with a failure if the thing never comes to rest.
        ASSERT_LT(++cycles, 2000);
    }
    EXPECT_EQ(0.0, thing->GetLinearVelocity().x);
    EXPECT_EQ(0.0, thing->GetLinearVelocity().z);
    // At rest the damping stops until the helm is set again.
    thing->SetLinearVelocity(V(1, 0, 0));
    thing->Update();
    EXPECT_EQ(1.0, thing->GetLinearVelocity().x);
    // Settings of zero are enough to wake the damping: the call counts, not the values. One cycle
    // then takes 1 to 0.98.
    thing->SetHelmSettings(0, 0, 0, 0);
    thing->Update();
    EXPECT_EQ(0.98, thing->GetLinearVelocity().x);
}

TEST_F(MoveableThingTest, FullThrottleDampsOnlyTheLateralMotion) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0), V(2, 3, 4));
    thing->SetHelmEnabled(true);
    thing->SetHelmSettings(0, 0, 0, 1);
    thing->MotionStep();
    // At throttle 1 the sideways parts are multiplied by 0.965, so 2 becomes 1.93 and 3 becomes
    // 2.895, while the motion along z is left exactly as it was.
    EXPECT_DOUBLE_EQ(2 * 0.965, thing->GetLinearVelocity().x);
    EXPECT_DOUBLE_EQ(3 * 0.965, thing->GetLinearVelocity().y);
    EXPECT_EQ(4.0, thing->GetLinearVelocity().z);
}

TEST_F(MoveableThingTest, AnImpulseActsTwiceInTheCycleOfItsPass) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0), V(1, 0, 0));
    thing->AddAccelerationImpulse(1, V(0, 0.5, 0), V(0, 0, 0));
    thing->Update();
    // An impulse of one cycle with 0.5 along y is added twice in that cycle, which gives 1.0. It
    // is then gone from the list, though its acceleration can still be read until the next update
    // sets it back to 0.
    EXPECT_EQ(1.0, thing->GetLinearVelocity().y);
    EXPECT_EQ(0.5, thing->GetLinearAcceleration().y);
    EXPECT_EQ(0u, thing->GetImpulseCount());
    thing->Update();
    EXPECT_EQ(0.0, thing->GetLinearAcceleration().y);
    EXPECT_EQ(1.0, thing->GetLinearVelocity().y);
}

TEST_F(MoveableThingTest, SpeedIsTheThrustWithinOne) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0), V(0, 0, -24));
    thing->SetHelmEnabled(true);
    thing->SetHelmSettings(0, 0, 0, 0.5);
    // Only the helm is worked out, without a motion step, so the velocity in the formula is still
    // the one that was set.
    thing->ApplyHelm();
    // (10 * 0.5 + 24) / 20 = 1.45, answered as 1.
    EXPECT_DOUBLE_EQ(1.45, thing->GetThrust());
    EXPECT_EQ(1.0, thing->GetSpeed());
    thing->SetLinearVelocity(V(0, 0, 13));
    thing->ApplyHelm();
    // (10 * 0.5 - 13) / 20 = -0.4. The thing is faster than its throttle asks, so the thrust turns
    // negative, and being within one it is answered unchanged.
    EXPECT_DOUBLE_EQ(-0.4, thing->GetSpeed());
}

TEST_F(MoveableThingTest, ATypeWithoutSpeedLimitDemandsNoThrust) {
    Definition(OBB_COLLISION).baseMaxSpeed = 0;
    Definition(OBB_COLLISION).Prepare();
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0), V(0, 0, 3));
    thing->SetHelmEnabled(true);
    thing->SetHelmSettings(0, 0, 0, 1);
    for (int cycle = 0; cycle < 3; ++cycle) thing->Update();
    // A limit of zero must not lead to a division that spoils the thrust. Three cycles give a bad
    // value time to reach the velocity, which full throttle would otherwise leave undamped at 3.
    EXPECT_EQ(0.0, thing->GetThrust());
    EXPECT_FALSE(std::isnan(thing->GetLinearVelocity().z));
    EXPECT_EQ(3.0, thing->GetLinearVelocity().z);
}

TEST_F(MoveableThingTest, TheHelmTurnsTowardsTheCommandedRates) {
    Definition(OBB_COLLISION).maxYawRate = 4;
    Definition(OBB_COLLISION).Prepare();
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    thing->SetHelmEnabled(true);
    thing->SetHelmSettings(0, 1, 0, 0);
    thing->Update();
    // The error is the commanded rate less the present one: a setting of 1 times the maximum of 4,
    // less 0.
    EXPECT_EQ(4.0, thing->GetTurnError().y);
    EXPECT_EQ(0.5, thing->GetRotationRates().y);
    // Stops the test if there is no impulse, since the next line follows the pointer. The helm
    // does not turn the thing directly; it queues an impulse that is still waiting after this
    // update.
    ASSERT_EQ(1u, thing->GetImpulseCount());
    EXPECT_DOUBLE_EQ(0.6, thing->GetLastImpulse()->GetAngularAcceleration().y);
    thing->Update();
    // The queued impulse acts in the second cycle, twice like any one-cycle impulse: 0.6 + 0.6 =
    // 1.2.
    EXPECT_DOUBLE_EQ(1.2, thing->GetAngularVelocity().y);
}

TEST_F(MoveableThingTest, HelmSettingsAreChecked) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    // Settings run from -1 to 1, and the check is on the size, so -2 is refused just as 1.5 is.
    EXPECT_ASSERTION(thing->SetHelmSettings(1.5, 0, 0, 0), "fabs(pitchSetting) <= 1.0");
    EXPECT_ASSERTION(thing->SetHelmSettings(0, 0, 0, -2), "fabs(throttleSetting) <= 1.0");
}

TEST_F(MoveableThingTest, ARecordEndsWithTheEndMarkAndReadsBack) {
    TestMover* thing = Make(OBB_COLLISION, V(1, 2, 3), V(0.5, 0, 0), -1);
    DataBuffer plain;
    thing->Write(&plain);
    uint32_t last = 0;
    // Copied rather than read through a cast pointer, because the last four bytes need not be
    // aligned for a uint32_t.
    std::memcpy(&last, plain.Data() + plain.StoredDataSize() - 4, 4);
    EXPECT_EQ(0xFFFFFFFFu, last);

    // No cycle is run after this, so both impulses are still pending when the thing is written.
    thing->AddAccelerationImpulse(3, V(1, 0, 0), V(0, 0, 0));
    thing->AddExponentialAcceleration(5, V(2, 0, 0), V(0.1, 0, 0), V(0, 0, 0));
    thing->SetHelmSettings(0, 0, 0, 0.25);
    DataBuffer buffer;
    thing->Write(&buffer);
    TestMover copy(&buffer);
    // Shows that the constructor took up exactly what Write produced, impulses and end mark
    // included; bytes left over would put off whatever is read next from the same buffer.
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(2u, copy.GetImpulseCount());
    // The list keeps its order (newest: the exponential one), so a read
    // thing sums its impulses as the written one does.
    EXPECT_EQ(AccelerationImpulse::EXPONENTIAL_IMPULSE, copy.GetLastImpulse()->GetKind());
    // GetPrevious leads from the newest impulse to the oldest, whose own previous is null.
    EXPECT_EQ(AccelerationImpulse::PLAIN_IMPULSE, copy.GetLastImpulse()->GetPrevious()->GetKind());
    EXPECT_EQ(nullptr, copy.GetLastImpulse()->GetPrevious()->GetPrevious());
    EXPECT_EQ(0.25, copy.GetThrottle());
    EXPECT_TRUE(copy.GetLinearVelocity() == thing->GetLinearVelocity());

    // So does a copy.
    TestMover cloned(*thing);
    EXPECT_EQ(AccelerationImpulse::EXPONENTIAL_IMPULSE, cloned.GetLastImpulse()->GetKind());
    EXPECT_EQ(AccelerationImpulse::PLAIN_IMPULSE, cloned.GetLastImpulse()->GetPrevious()->GetKind());
}

TEST_F(MoveableThingTest, ComponentsArePlacedRelativeToTheirParent) {
    const Assembly assembly = MakeAssembly(V(0, 0, 0), 90);
    TestMover* parent = assembly.parent;
    TestMover* first = assembly.first;
    TestMover* second = assembly.second;
    EXPECT_EQ(parent, second->GetParent());
    EXPECT_EQ(REGION, second->GetSpaceRegionId());
    EXPECT_EQ(parent->GetId(), first->GetRootObjectId());

    parent->Update();
    const V world = first->GetPosition();
    // Turned 90 degrees about y, the parent's z axis points along world x, so the offset (0, 0,
    // 10) becomes (10, 0, 0) and is added to 100. In the same way (5, 0, 0) becomes (0, 0, -5) for
    // the second component.
    EXPECT_NEAR(110.0, world.x, 1e-9);
    EXPECT_NEAR(0.0, world.z, 1e-9);
    EXPECT_NEAR(-5.0, second->GetPosition().z, 1e-9);
    // The frame keeps the offset in the parent's axes; the parent's turn does not alter it.
    EXPECT_TRUE(second->GetFrameTransform().Translation() == V(5, 0, 0));
    // The addresses are compared: a component refers to its parent's transform itself and keeps no
    // copy that could fall behind.
    EXPECT_EQ(&parent->GetTransform(), &second->GetParentTransform());
    EXPECT_TRUE(second->GetWorldPosition().Translation() == second->GetPosition());
    second->RotateAboutYAxis(90);
    // The local transform leaves out the parent's turn of 90 degrees, so this shows the
    // component's own turn alone.
    EXPECT_NEAR(1.0, second->GetLocalTransform().ZAxis().x, 1e-12);

    LocationThing* found = nullptr;
    EXPECT_TRUE(parent->FindComponent(second->GetId(), &found));
    EXPECT_EQ(second, found);
    // The removed component loses its parent but keeps the world place it had. It is no longer
    // reached from the chain, so the test deletes it itself.
    EXPECT_TRUE(parent->RemoveComponent(second->GetId()));
    EXPECT_EQ(nullptr, second->GetParent());
    EXPECT_NEAR(-5.0, second->GetPosition().z, 1e-9);
    EXPECT_EQ(nullptr, first->GetNextComponent());
    delete second;
    EXPECT_ASSERTION(first->CheckParentChain(second), "GetParent()==theParent");
    EXPECT_ASSERTION(first->DetachFromParent(nullptr), "theParent!= NULL");
    // A component still in a chain may not move by itself, because its place comes from its
    // parent.
    EXPECT_ASSERTION(first->Move(), "!GetParent()");
}

TEST_F(MoveableThingTest, ACycleCountsEveryMoveableUpdatedAndEveryTransformRecomposed) {
    const Assembly assembly = MakeAssembly(V(1, 0, 0));
    TestMover* first = assembly.first;
    TestMover* second = assembly.second;
    // The counters are shared by the whole program, so they are set to zero before the measured
    // cycle and again at the end.
    SimCounters::componentUpdateCount = SimCounters::transformUpdateCount = 0;

    Region().Update();
    EXPECT_EQ(3, SimCounters::componentUpdateCount);
    EXPECT_EQ(0, SimCounters::transformUpdateCount); // nobody has asked where a component is
    // Two rounds of reading two components make four reads but only two compositions, since the
    // second round is answered from the cache.
    for (int i = 0; i < 2; ++i) {
        first->GetPosition();
        second->GetPosition();
    }
    EXPECT_EQ(2, SimCounters::transformUpdateCount); // once each, until the next update
    SimCounters::componentUpdateCount = SimCounters::transformUpdateCount = 0;
}

// A component's world transform is composed by whoever reads it first after
// its update, and some readers live in one program only (the sound that
// follows a firing turret in its owner's universe). Two programs' copies of a
// universe parted in their checksums over that alone.
TEST_F(MoveableThingTest, AWorldRecordIsTheSameWhetherOrNotAComponentsPlaceWasReadSinceItsUpdate) {
    const Assembly assembly = MakeAssembly(V(1, 0, 0), 90);
    TestMover* parent = assembly.parent;
    TestMover* first = assembly.first;
    TestMover* second = assembly.second;
    const auto worldRecord = [&] {
        // While this object lives, records leave out what is not world state. It must exist before
        // Write is called, and its effect ends when the lambda returns.
        const AbstractThing::RecordsWithoutControllers worldStateOnly;
        DataBuffer record;
        parent->Write(&record);
        return std::string(reinterpret_cast<const char*>(record.Data()), record.StoredDataSize());
    };
    for (int cycle = 0; cycle < 3; ++cycle) {
        Region().Update();
        const std::string unread = worldRecord();
        // The read is made for its side effect: it fills the cached transform, and the record
        // written afterwards must not show it. GetTransform below tries the same with the other
        // component.
        first->GetPosition(); // one program's reader
        EXPECT_TRUE(unread == worldRecord()) << "cycle " << cycle;
        second->GetTransform();
        EXPECT_TRUE(unread == worldRecord()) << "cycle " << cycle;
    }
    // A save still holds the whole thing, cache and all.
    DataBuffer saved;
    // Must come before the guard declared next, which would otherwise cut this record down too.
    parent->Write(&saved);
    const AbstractThing::RecordsWithoutControllers worldStateOnly;
    DataBuffer world;
    parent->Write(&world);
    EXPECT_GT(saved.StoredDataSize(), world.StoredDataSize());
}

// Read by one program's sound or screen after a cycle, a component keeps that
// composed place while its parent jumps outside the motion: the next motion
// pass must not go by it, since the programs that did not read it compose the
// component from where the parent is now.
TEST_F(MoveableThingTest, TheMotionPassPlacesAComponentFromWhereItsParentIsNow) {
    TestMover* parent = Make(OBB_COLLISION, V(100, 0, 0), V(0, 0, 0));
    TestMover* first = MakeComponent(parent->GetId(), OBB_COLLISION, V(0, 0, 10));
    parent->SetFirstComponent(first);
    parent->SetComponentParents();
    Region().Update();
    // The read leaves a composed place at x = 100 in the component, which the jump below makes out
    // of date.
    EXPECT_NEAR(100.0, first->GetPosition().x, 1e-9); // one program's reader
    parent->SetPosition(V(500, 0, 0));                 // a jump, a dock
    parent->ForgetInverseTransforms();                 // how the motion pass begins
    // With the old place dropped, the component is composed anew from the parent at x = 500. Its
    // offset of 10 along z is unchanged, as the parent was never turned.
    EXPECT_NEAR(500.0, first->GetPosition().x, 1e-9);
    EXPECT_NEAR(10.0, first->GetPosition().z, 1e-9);
}

TEST_F(MoveableThingTest, TheMoveableFactoriesMakeAndReadMoveableThingsOnly) {
    MoveableInitialState state;
    state.exactType = TypeOf(OBB_COLLISION);
    state.objectId = Universe().GetExternalId();
    state.velocity = V(1, 0, 0);
    // The caller owns what the factory makes, so both the made and the read thing are held by a
    // unique_ptr.
    std::unique_ptr<MoveableThing> made(ObjectDatabase::CreateMoveableInstance(SHIP_COMPONENT_CLASS, &state));
    EXPECT_NE(nullptr, dynamic_cast<TestMover*>(made.get()));
    DataBuffer buffer;
    made->Write(&buffer);
    std::unique_ptr<MoveableThing> read(ObjectDatabase::ReadMoveableInstance(&buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(made->GetId(), read->GetId());
    EXPECT_TRUE(read->GetLinearVelocity() == V(1, 0, 0));

    // The class factories' own checks come first.
    EXPECT_ASSERTION(ObjectDatabase::CreateMoveableInstance(NUMBER_OF_CLASS_TYPES, &state),
                     "type > INVALID_CLASS_TYPE && type < NUMBER_OF_CLASS_TYPES");
    EXPECT_ASSERTION(ObjectDatabase::CreateMoveableInstance(FIGHTER_CLASS, &state), "registeredClasses[type]");
    EXPECT_ASSERTION(ObjectDatabase::ReadMoveableInstance(nullptr), "buffer");

    // A thing that is not moveable is refused, made or read.
    constexpr int COMMANDER_TYPE = 120;
    const SelfMaker commander(CAPTAIN_CLASS);
    // Reading starts from the type number and not from the class, so type 120 needs a definition
    // that leads to CAPTAIN_CLASS and so to the prototype above.
    SuperiorDefinition commanderDef(COMMANDER_TYPE, 1);
    commanderDef.objectClass = CAPTAIN_CLASS;
    // The class is registered and the prototype answers, so the earlier checks pass and only the
    // cast to a moveable thing fails.
    EXPECT_ASSERTION(ObjectDatabase::CreateMoveableInstance(CAPTAIN_CLASS, &state),
                     "dynamic_cast<MoveableThing*>(obj)");
    DataBuffer commanderRecord;
    // The type number alone is enough of a record here, since SelfMaker reads nothing further from
    // the buffer.
    commanderRecord.Write(int32_t{COMMANDER_TYPE}, 4);
    EXPECT_ASSERTION(ObjectDatabase::ReadMoveableInstance(&commanderRecord), "dynamic_cast<MoveableThing*>(obj)");
}

TEST_F(MoveableThingTest, AComponentChainReadsBackThroughTheMoveableFactory) {
    TestMover* parent = Make(OBB_COLLISION, V(0, 0, 0), V(0, 0, 0), -1);
    TestMover* first = MakeComponent(parent->GetId(), OBB_COLLISION, V(0, 0, 10));
    // A different collision type from the first component, so a reader that gave the whole chain
    // one type would be caught below.
    TestMover* second = MakeComponent(parent->GetId(), BOUNDING_SPHERE_COLLISION, V(5, 0, 0));
    parent->SetFirstComponent(first);
    first->SetNextComponent(second);
    DataBuffer buffer;
    // Writing the parent writes the chain with it. SetComponentParents is not called here, so the
    // links alone carry the order.
    parent->Write(&buffer);

    std::unique_ptr<MoveableThing> read(ObjectDatabase::ReadMoveableInstance(&buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    const MoveableThing* readFirst = read->GetFirstComponent();
    // The ASSERT checks end the test at a broken link, before the lines after them would follow a
    // null pointer.
    ASSERT_NE(nullptr, readFirst);
    EXPECT_EQ(first->GetId(), readFirst->GetId());
    ASSERT_NE(nullptr, readFirst->GetNextComponent());
    EXPECT_EQ(second->GetId(), readFirst->GetNextComponent()->GetId());
    EXPECT_EQ(BOUNDING_SPHERE_COLLISION, readFirst->GetNextComponent()->GetCollisionType());
    // The chain has to end here; a further component would mean that the reader ran past the last
    // one written.
    EXPECT_EQ(nullptr, readFirst->GetNextComponent()->GetNextComponent());
}
