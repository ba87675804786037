// The pieces of a ship's passage through a vortex pair one by one: the
// vortex update's steps and records, a physical thing's pending list, the
// vortex controller's chain manners and record, and the exit, enter and
// close actions on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "foundation/DataBuffer.h"
#include "foundation/GenericInputEvent.h"
#include "sim/ActionRecordError.h"
#include "sim/GameEvent.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/FakeDataController.h"
#include "tests/objects/HyperspaceWorld.h"
#include "tests/objects/RoundTrip.h"
#include "world/ObjectDatabase.h"

namespace {

using V = Vector3d<double>;

class VortexControllerTest : public HyperspaceWorld {
protected:
    VortexControllerTest() : HyperspaceWorld(JourneyActions::REAL) {
        ship = Make(POLYGON_COLLISION, V(0, 0, 0));
        ship->SetHelmEnabled(true);
        ObjectDatabase::CreateController(AI_FIGHTER_CONTROLLER_CLASS, ship);
        pilot = dynamic_cast<FakeDataController*>(ship->GetPhysicalController());
    }

    VortexController* LayController() {
        ObjectDatabase::CreateController(VORTEX_CONTROLLER_CLASS, ship);
        return dynamic_cast<VortexController*>(ship->GetPhysicalController());
    }
    UpdateObject* MakeUpdate(double target, int32_t cycles) {
        return ObjectDatabase::CreateUpdateObject(VORTEX_UPDATE_OBJECT_TYPE, VortexUpdateData(target, cycles));
    }
    // The record of a vortex update with the given fields.
    static void WriteUpdateRecord(DataBuffer& buffer, double target, int32_t applied, bool done, int32_t total,
                                  double step) {
        buffer.Write(int32_t{VORTEX_UPDATE_OBJECT_TYPE}, 4);
        buffer.WriteData(&target, sizeof target);
        buffer.Write(applied, 4);
        buffer.WriteChar(done ? 1 : 0, 1);
        buffer.Write(total, 4);
        buffer.WriteData(&step, sizeof step);
    }
    TestMover* ship = nullptr;
    FakeDataController* pilot = nullptr;
    FakeDataController pilotPrototype{AI_FIGHTER_CONTROLLER_CLASS};
};

} // namespace

// A change of n cycles takes n - 1 applications: n - 2 steps of a fixed
// size, then one that lands on the target and makes the controller ready.
TEST_F(VortexControllerTest, AShrinkingOf31CyclesTakes30StepsAndLandsOnItsTarget) {
    VortexController* transit = LayController();
    ASSERT_NE(nullptr, transit);
    ship->PushPendingRecord(MakeUpdate(0.01, 31));
    const double step = (0.01 - 1.0) / 31;
    for (int i = 1; i <= 29; ++i) {
        ship->Update();
        EXPECT_NEAR(1.0 + step * i, ship->GetScale(), 1e-12) << i;
        EXPECT_FLOAT_EQ(float(step), ship->GetTransitValue()) << i;
        EXPECT_EQ(VortexController::TRANSIT_SHRINKING, transit->GetTransitState()) << i;
    }
    ship->Update();
    EXPECT_EQ(0.01, ship->GetScale());
    EXPECT_EQ(0.0f, ship->GetTransitValue());
    EXPECT_EQ(VortexController::TRANSIT_READY, transit->GetTransitState());
    EXPECT_TRUE(ship->GetPendingUpdates().Empty());
}

// A target equal to the scale keeps a step of 0, worked out again each
// cycle, and lands on the target at the last application.
TEST_F(VortexControllerTest, AnUpdateToTheCurrentScaleKeepsAZeroStep) {
    LayController();
    ship->SetScale(0.5);
    ship->PushPendingRecord(MakeUpdate(0.5, 4));
    for (int i = 0; i < 2; ++i) {
        ship->Update();
        EXPECT_EQ(0.5, ship->GetScale());
        EXPECT_EQ(0.0, static_cast<VortexUpdateObject*>(ship->GetPendingUpdates().First())->GetScaleStep());
    }
    ship->Update();
    EXPECT_TRUE(ship->GetPendingUpdates().Empty());
}

// Pending updates travel in the thing's record, newest first; the reader
// pushes them, so they come back the other way round (as a copy does).
TEST_F(VortexControllerTest, PendingUpdatesTravelInTheRecordAndComeBackReversed) {
    ship->PushPendingRecord(MakeUpdate(0.25, 10));
    ship->PushPendingRecord(MakeUpdate(0.75, 20));
    auto read = RoundTrip(*ship);
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2, read->GetPendingUpdates().Count());
    const auto* first = static_cast<const VortexUpdateObject*>(read->GetPendingUpdates().First());
    EXPECT_EQ(0.25, first->GetTargetScale());
    EXPECT_EQ(10, first->GetTotalCycles());
    const PendingUpdates copy(read->GetPendingUpdates());
    EXPECT_EQ(0.75, static_cast<const VortexUpdateObject*>(copy.First())->GetTargetScale());
}

// A saved update is outside input: one that could never end (a total of 0
// or 1 cycles, a count already past the last step) or holds no numbers is
// refused from a checked buffer before it is used.
TEST_F(VortexControllerTest, AnUpdateRecordThatCouldNeverEndIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double target;
        int32_t applied;
        bool done;
        int32_t total;
        double step;
        bool accepted;
    } cases[] = {
        {"mid-way", 0.01, 12, false, 31, -0.03, true},
        {"the last step done", 1.0, 32, true, 33, 0.0, true},
        {"no cycles", 0.01, 0, false, 0, 0.0, false},
        {"one cycle", 0.01, 0, false, 1, 0.0, false},
        {"past its last step", 0.01, 30, false, 31, -0.03, false},
        {"a negative count", 0.01, -1, false, 31, 0.0, false},
        {"no target", nan, 0, false, 31, 0.0, false},
        {"no step", 0.01, 3, false, 31, nan, false},
    };
    for (const auto& c : cases) {
        DataBuffer record;
        WriteUpdateRecord(record, c.target, c.applied, c.done, c.total, c.step);
        DataBuffer input(record.Data(), record.StoredDataSize());
        input.SetChecked(true);
        if (c.accepted) {
            std::unique_ptr<UpdateObject> update(ObjectDatabase::ReadUpdateObject(&input));
            EXPECT_NE(nullptr, update) << c.what;
            EXPECT_TRUE(input.IsReadDone()) << c.what;
        } else {
            EXPECT_THROW(ObjectDatabase::ReadUpdateObject(&input), DataBufferError) << c.what;
        }
    }
}

TEST_F(VortexControllerTest, AThingRecordNamingAnUnknownUpdateTypeIsRefused) {
    ship->PushPendingRecord(MakeUpdate(0.25, 10));
    DataBuffer record;
    ship->Write(&record);
    std::vector<unsigned char> bytes(record.Data(), record.Data() + record.StoredDataSize());
    // The update's type is the item before its target (0.25), each item
    // after its 4-byte size.
    const unsigned char target[12] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
    const auto found = std::search(bytes.begin(), bytes.end(), std::begin(target), std::end(target));
    ASSERT_NE(bytes.end(), found);
    const size_t at = size_t(found - bytes.begin()) - 4;
    int32_t type = -5;
    std::memcpy(&type, bytes.data() + at, 4);
    ASSERT_EQ(VORTEX_UPDATE_OBJECT_TYPE, type);
    for (int32_t bad : {1, 7, -2}) {
        std::memcpy(bytes.data() + at, &bad, 4);
        DataBuffer input(bytes.data(), unsigned(bytes.size()));
        input.SetChecked(true);
        EXPECT_THROW(std::unique_ptr<AbstractThing>(ObjectDatabase::ReadClassInstance(&input)), DataBufferError)
            << bad;
    }
}

// While on, the controller swallows input, hooks and events, forbids the
// pilot below to target, and gives the ship back when it leaves.
TEST_F(VortexControllerTest, TheControllerSwallowsInputAndEventsAndGivesTheShipBack) {
    VortexController* transit = LayController();
    ASSERT_NE(nullptr, transit);
    EXPECT_FALSE(pilot->AllowedToTarget());
    EXPECT_EQ(pilot, transit->GetInner());
    const int thinks = pilot->thinks;
    TargetLockEvent lock(true);
    ship->ReceiveGameEvent(&lock, ObjId(5));
    EXPECT_EQ(0, pilot->GetTargetLockList().GetCount());
    GenericInputEvent input{};
    transit->ProcessUserInput(&input);
    transit->UserHook(1, 2);
    ship->Sample();
    EXPECT_EQ(thinks + 1, pilot->thinks) << "the pilot still thinks below it";

    // Ready: the next step posts the entry of the ship.
    transit->SetVortexId(ObjId(40));
    transit->CheckPosition();
    ASSERT_EQ(VortexController::TRANSIT_READY, transit->GetTransitState());
    ship->Sample();
    ASSERT_EQ(1u, world.Pending().size());
    EXPECT_EQ(ENTER_SPACE_REGION_ACTION_TYPE, world.Pending()[0]->GetType());
    world.ClearPending();

    // Arrived: set down at the exit, and the pilot has the ship again.
    transit->SetExitPosition(V(100, 200, 300));
    transit->SetExitVelocity(V(1, 2, 3));
    ship->SetHelmEnabled(false);
    const int enables = pilot->enables;
    transit->CheckPosition();
    EXPECT_EQ(V(100, 200, 300), ship->GetPosition());
    EXPECT_EQ(V(1, 2, 3), ship->GetLinearVelocity());
    EXPECT_TRUE(ship->IsHelmEnabled());
    EXPECT_EQ(pilot, ship->GetPhysicalController());
    EXPECT_EQ(enables + 1, pilot->enables);
}

TEST_F(VortexControllerTest, TheControllerReadsBackWithItsTransitAndRefusesAnUnknownState) {
    VortexController* transit = LayController();
    transit->SetVortexId(ObjId(40));
    transit->SetExitPosition(V(1, 2, 3));
    transit->SetExitVelocity(V(-4, 5, -6));
    transit->CheckPosition();
    auto read = RoundTrip(*ship);
    ASSERT_NE(nullptr, read);
    auto* readTransit = dynamic_cast<VortexController*>(read->GetPhysicalController());
    ASSERT_NE(nullptr, readTransit);
    EXPECT_EQ(VortexController::TRANSIT_READY, readTransit->GetTransitState());
    EXPECT_EQ(ObjId(40), readTransit->GetVortexId());
    EXPECT_EQ(V(1, 2, 3), readTransit->GetExitPosition());
    EXPECT_EQ(V(-4, 5, -6), readTransit->GetExitVelocity());
    EXPECT_NE(nullptr, dynamic_cast<FakeDataController*>(readTransit->GetInner()));

    DataBuffer record;
    transit->Write(&record);
    std::vector<unsigned char> bytes(record.Data(), record.Data() + record.StoredDataSize());
    // The state is the item after the decorator's record: its four items,
    // each after its 4-byte size, end the record.
    const size_t at = bytes.size() - (4 + 4 + 24 + 24) - 4 * 4 + 4;
    int32_t state = -1;
    std::memcpy(&state, bytes.data() + at, 4);
    ASSERT_EQ(VortexController::TRANSIT_READY, state);
    const int32_t bad = 4;
    std::memcpy(bytes.data() + at, &bad, 4);
    DataBuffer input(bytes.data(), unsigned(bytes.size()));
    input.SetChecked(true);
    EXPECT_THROW(ObjectDatabase::ReadController(VORTEX_CONTROLLER_CLASS, ship, &input), DataBufferError);
}

// ---- The actions on their own. ----

// An exit or entry whose ship no longer exists does nothing.
TEST_F(VortexControllerTest, AnExitOrEntryOfAShipThatIsGoneDoesNothing) {
    HyperspaceVortex* origin = OpenPair(V(1000, 0, 0), Universe().GetInternalId());
    const ObjId gone = Universe().GetExternalId();
    ExitSpaceRegionAction exit(ExitSpaceRegionInfo(gone, origin->GetId(), V(0, 0, 0), V(0, 0, 0)));
    EXPECT_TRUE(exit.Execute(&Universe()));
    EXPECT_TRUE(origin->ShipsInTransit().empty());
    EnterSpaceRegionAction enter(EnterSpaceRegionInfo(gone, origin->GetId(), V(0, 0, 0)));
    EXPECT_TRUE(enter.Execute(&Universe()));
    EXPECT_EQ(1, origin->GetJumpers());
}

TEST_F(VortexControllerTest, AnExitPullsTheShipInShrinksItAndHandsItToAVortexController) {
    HyperspaceVortex* origin = OpenPair(V(1000, 0, 0), Universe().GetInternalId());
    ship->SetLinearVelocity(V(0, 0, 2));
    ExitSpaceRegionAction exit(ExitSpaceRegionInfo(ship->GetId(), origin->GetId(), V(7, 8, 9), V(1, 0, 0)));
    exit.Execute(&Universe());
    EXPECT_EQ(std::vector<ObjId>{ship->GetId()}, origin->ShipsInTransit());
    EXPECT_FLOAT_EQ(-0.05f, ship->GetTransitValue());
    ASSERT_EQ(1, ship->GetPendingUpdates().Count());
    const auto* update = static_cast<const VortexUpdateObject*>(ship->GetPendingUpdates().First());
    EXPECT_EQ(0.01, update->GetTargetScale());
    EXPECT_EQ(31, update->GetTotalCycles());
    EXPECT_FALSE(ship->IsHelmEnabled());
    auto* transit = dynamic_cast<VortexController*>(ship->GetPhysicalController());
    ASSERT_NE(nullptr, transit);
    EXPECT_EQ(origin->GetId(), transit->GetVortexId());
    EXPECT_EQ(V(7, 8, 9), transit->GetExitPosition());
    EXPECT_EQ(V(1, 0, 0), transit->GetExitVelocity());
    // (V - P - 32 v) / 32² for 30 cycles.
    ASSERT_NE(nullptr, ship->GetLastImpulse());
    EXPECT_EQ(1u, ship->GetImpulseCount());
}

// The beacon of the region the ship leaves is taken when it lies at most
// 8000 away from where the ship comes out into hyperspace.
TEST_F(VortexControllerTest, AnEntryIntoHyperspaceSteersToTheRegionsBeaconOnlyWhenItIsNear) {
    for (const double distance : {8000.0, 8000.5}) {
        TestMover* traveller = Make(POLYGON_COLLISION, V(1000, 0, -3000));
        ObjectDatabase::CreateController(AI_FIGHTER_CONTROLLER_CLASS, traveller);
        auto* data = dynamic_cast<FakeDataController*>(traveller->GetPhysicalController());
        HyperspaceVortex* origin = OpenPair(V(1000, 0, 0), Universe().GetInternalId());
        HyperspaceVortex* twin = Find(origin->GetCloneId());
        // Where the ship comes out: its place in the origin's frame, x mirrored,
        // in the twin's.
        V out = traveller->GetPosition();
        origin->TransformToLocal(out);
        out.x = -out.x;
        twin->TransformToWorld(out);
        HyperspaceBeaconInitialState state;
        state.exactType = HYPERSPACE_BEACON_EXACT_TYPE;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = 0;
        state.transform.SetTranslation(out + V(0, distance, 0));
        state.region = REGION;
        auto* beacon = dynamic_cast<HyperspaceBeacon*>(ObjectDatabase::CreateClassInstance(HYPERSPACE_BEACON_CLASS, &state));
        ASSERT_NE(nullptr, beacon);
        origin->AddShipInTransit(traveller->GetId());
        EnterSpaceRegionAction enter(EnterSpaceRegionInfo(traveller->GetId(), origin->GetId(), out + V(0, 0, 500)));
        enter.Execute(&Universe());
        EXPECT_EQ(out, traveller->GetPosition()) << distance;
        EXPECT_EQ(0, traveller->GetSpaceRegionId());
        EXPECT_EQ(2, origin->GetJumpers());
        EXPECT_EQ(2, twin->GetJumpers());
        EXPECT_FLOAT_EQ(0.05f, traveller->GetTransitValue());
        ASSERT_EQ(1, traveller->GetPendingUpdates().Count());
        EXPECT_EQ(33, static_cast<const VortexUpdateObject*>(traveller->GetPendingUpdates().First())->GetTotalCycles());
        // (P - D) / 32² * 32 * -2: towards the exit point.
        EXPECT_NEAR(500.0 / 16, traveller->GetLinearVelocity().z, 1e-9);
        if (distance == 8000.0) {
            EXPECT_EQ(beacon->GetId(), data->GetCurrentHyperspaceBeaconId());
            EXPECT_EQ(2, data->GetNavigationMode());
        } else {
            EXPECT_EQ(nullId, data->GetCurrentHyperspaceBeaconId());
            EXPECT_EQ(3, data->GetNavigationMode());
        }
    }
}

TEST_F(VortexControllerTest, ACloseActionClosesThePairForItsOpenerOnly) {
    const ObjId opener = Universe().GetInternalId();
    HyperspaceVortex* origin = OpenPair(V(1000, 0, 0), opener);
    HyperspaceVortex* twin = Find(origin->GetCloneId());
    for (int i = 0; i <= vortexDefinition.growCycles; ++i)
        for (HyperspaceVortex* v : {origin, twin}) v->Update();
    CloseVortexAction stranger(CloseVortexInfo(origin->GetId(), Universe().GetInternalId()));
    stranger.Execute(&Universe());
    EXPECT_FALSE(origin->IsCloseRequested());
    CloseVortexAction close(CloseVortexInfo(origin->GetId(), opener));
    close.Execute(&Universe());
    EXPECT_TRUE(origin->IsCloseRequested());
    CloseVortexAction missing(CloseVortexInfo(Universe().GetInternalId(), opener));
    EXPECT_ASSERTION(missing.Execute(&Universe()), "universe->GetPointer(id, &pLocThing)");
}
