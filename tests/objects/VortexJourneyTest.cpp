// A ship's whole journey through a jump gate's vortex pair with the real
// exit, enter and close actions: the gate opens, the origin captures the
// ship, the ship shrinks under its vortex controller, comes out of the twin
// in hyperspace, grows back and is set down exactly at the exit; the pair
// closes once the gate's power runs out. Every run computes the same world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/FakeDataController.h"
#include "tests/objects/HyperspaceWorld.h"
#include "tests/objects/RoundTrip.h"
#include "world/ObjectDatabase.h"

namespace {

using V = Vector3d<double>;

class VortexJourney : public HyperspaceWorld {
public:
    VortexJourney() : HyperspaceWorld(JourneyActions::REAL) {
        JumpGateInitialState state;
        state.exactType = KORDAN_JUMPGATE1_EXACT_TYPE;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = REGION;
        state.transform.SetTranslation(V(1000, 0, 2000));
        gate = dynamic_cast<JumpGate*>(ObjectDatabase::CreateClassInstance(JUMP_GATE_CLASS, &state));
        // The region's beacon in hyperspace, where the twin opens.
        HyperspaceBeaconInitialState beaconState;
        beaconState.exactType = HYPERSPACE_BEACON_EXACT_TYPE;
        beaconState.objectId = Universe().GetInternalId();
        beaconState.spaceRegionId = 0;
        beaconState.transform.SetTranslation(V(-50000, 0, 20000));
        beaconState.region = REGION;
        beacon = dynamic_cast<HyperspaceBeacon*>(
            ObjectDatabase::CreateClassInstance(HYPERSPACE_BEACON_CLASS, &beaconState));
        // In front of the gate's vortex (which faces -z), piloted.
        ship = Make(POLYGON_COLLISION, V(1000, 0, -4800));
        ship->SetHelmEnabled(true);
        ObjectDatabase::CreateController(AI_FIGHTER_CONTROLLER_CLASS, ship);
        pilot = dynamic_cast<FakeDataController*>(ship->GetPhysicalController());
    }
    void TestBody() override {}

    // One cycle: every thing samples (the controllers step), then updates
    // and moves; then the actions filed run.
    void Cycle() {
        std::vector<HyperspaceVortex*> vortices;
        for (const ObjId& id : {gate->GetVortexId(), twinId})
            if (HyperspaceVortex* v = id.IsNull() ? nullptr : Find(id)) vortices.push_back(v);
        SortRegions();
        for (HyperspaceVortex* v : vortices) v->Sample();
        gate->Sample();
        if (shipAlive) ship->Sample();
        for (HyperspaceVortex* v : vortices) v->Update();
        gate->Update();
        if (shipAlive) {
            ship->Update();
            ship->Move();
        }
        RunFiled();
        for (HyperspaceVortex* v : vortices)
            if (!v->IsAlive()) Universe().DestroyObject(v->GetId());
        if (HyperspaceVortex* origin = gate->GetVortexId().IsNull() ? nullptr : Find(gate->GetVortexId()))
            twinId = origin->GetCloneId();
        ++cycles;
        checksums.push_back(Universe().Checksum());
    }
    VortexController* Transit() { return dynamic_cast<VortexController*>(ship->GetPhysicalController()); }
    // Runs cycles until the ship is handed to a vortex controller.
    void RunToCapture() {
        gate->Activate(0, ship->GetId());
        while (!Transit() && cycles < 600) Cycle();
        ASSERT_NE(nullptr, Transit());
    }
    // The ship dies: it leaves its region and the universe.
    void KillShip() {
        Region(ship->GetSpaceRegionId()).RemoveObject(ship);
        Universe().RemoveFromObjectArray(ship->GetId());
        shipAlive = false;
    }

    JumpGate* gate = nullptr;
    HyperspaceBeacon* beacon = nullptr;
    TestMover* ship = nullptr;
    FakeDataController* pilot = nullptr;
    bool shipAlive = true;
    ObjId twinId;
    int cycles = 0;
    std::vector<uint32_t> checksums;
    FakeDataController pilotPrototype{AI_FIGHTER_CONTROLLER_CLASS};
};

class VortexJourneyTest : public VortexJourney {};

} // namespace

TEST_F(VortexJourneyTest, AShipGoesThroughTheGatesPairAndArrivesExactlyAtTheExitBeforeThePairCloses) {
    ASSERT_TRUE(gate->Activate(0, ship->GetId()));
    int updates = 0;
    while (gate->GetGateState() != JumpGate::GATE_OPEN) {
        Cycle();
        ++updates;
    }
    EXPECT_EQ(203, updates);

    while (!Transit() && cycles < 600) Cycle();
    VortexController* transit = Transit();
    ASSERT_NE(nullptr, transit);
    HyperspaceVortex* origin = Find(gate->GetVortexId());
    ASSERT_NE(nullptr, origin);
    EXPECT_EQ(origin->GetId(), transit->GetVortexId());
    EXPECT_TRUE(origin->IsShipInTransit(ship->GetId()));
    EXPECT_FALSE(ship->IsHelmEnabled());
    EXPECT_FLOAT_EQ(-0.05f, ship->GetTransitValue());
    EXPECT_EQ(1, ship->GetPendingUpdates().Count());
    const V exitPosition = transit->GetExitPosition();
    const V exitVelocity = transit->GetExitVelocity();

    // Shrinking: 30 applications, the last landing on a hundredth.
    const int captured = cycles;
    while (Transit() && Transit()->GetTransitState() == VortexController::TRANSIT_SHRINKING) Cycle();
    EXPECT_EQ(30, cycles - captured);
    EXPECT_EQ(0.01, ship->GetScale());
    EXPECT_EQ(0.0f, ship->GetTransitValue());
    EXPECT_EQ(REGION, ship->GetSpaceRegionId());
    // The next step posts the entry: the ship leaves through the twin.
    Cycle();
    ASSERT_NE(nullptr, Transit());
    EXPECT_EQ(VortexController::TRANSIT_ENTERING, Transit()->GetTransitState());
    EXPECT_EQ(0, ship->GetSpaceRegionId());
    EXPECT_EQ(2, origin->GetJumpers());
    EXPECT_EQ(2, Find(twinId)->GetJumpers());
    EXPECT_EQ(beacon->GetId(), pilot->GetCurrentHyperspaceBeaconId());
    EXPECT_EQ(EnterSpaceRegionAction::NAVIGATION_TO_BEACON, pilot->GetNavigationMode());

    // Growing: 32 applications, then the ship is set down and released.
    const int entered = cycles;
    const int enables = pilot->enables;
    while (Transit()) Cycle();
    EXPECT_EQ(32, cycles - entered);
    // How far the push left it from the exit is traced; it is set down there.
    const std::string trace = RecentDebugTrace();
    EXPECT_NE(std::string::npos, trace.find("Position error ")) << trace;
    EXPECT_EQ(exitPosition, ship->GetPosition());
    EXPECT_EQ(exitVelocity, ship->GetLinearVelocity());
    EXPECT_EQ(1.0, ship->GetScale());
    EXPECT_TRUE(ship->IsHelmEnabled());
    EXPECT_EQ(pilot, ship->GetPhysicalController());
    EXPECT_EQ(enables + 1, pilot->enables);
    EXPECT_TRUE(ship->GetPendingUpdates().Empty());
    EXPECT_FALSE(origin->IsShipInTransit(ship->GetId()));

    // The gate's power runs out, it asks the pair to close, the pair goes.
    while (gate->GetGateState() != JumpGate::GATE_IDLE && cycles < 3000) Cycle();
    EXPECT_EQ(JumpGate::GATE_IDLE, gate->GetGateState());
    EXPECT_EQ(nullptr, Find(gate->GetVortexId()));
    EXPECT_EQ(nullptr, Find(twinId));
    EXPECT_EQ(0, ship->GetSpaceRegionId());
}

// A ship that dies in transit never arrives: the pair forgets it and still
// closes when the gate's power runs out.
TEST_F(VortexJourneyTest, AShipThatDiesInTransitDoesNotKeepThePairOpen) {
    RunToCapture();
    for (int i = 0; i < 10; ++i) Cycle();
    const ObjId shipId = ship->GetId();
    KillShip();
    while (gate->GetGateState() != JumpGate::GATE_IDLE && cycles < 3000) Cycle();
    EXPECT_EQ(JumpGate::GATE_IDLE, gate->GetGateState());
    EXPECT_EQ(nullptr, Find(gate->GetVortexId()));
    EXPECT_FALSE(Universe().Contains(shipId));
}

// The ship read back from its record in the middle of its shrinking goes
// on as the original: the same scale each cycle, ready in the same cycle.
TEST_F(VortexJourneyTest, AShipRestoredMidShrinkingShrinksOnAsTheOriginal) {
    RunToCapture();
    for (int i = 0; i < 12; ++i) Cycle();
    const std::unique_ptr<TestMover> restored = RoundTrip(*ship);
    ASSERT_NE(nullptr, restored);
    ASSERT_EQ(1, restored->GetPendingUpdates().Count());
    auto* restoredTransit = dynamic_cast<VortexController*>(restored->GetPhysicalController());
    ASSERT_NE(nullptr, restoredTransit);
    EXPECT_EQ(Transit()->GetExitPosition(), restoredTransit->GetExitPosition());
    EXPECT_EQ(Transit()->GetVortexId(), restoredTransit->GetVortexId());
    while (Transit()->GetTransitState() == VortexController::TRANSIT_SHRINKING) {
        ship->Update();
        restored->Update();
        EXPECT_EQ(ship->GetScale(), restored->GetScale());
        EXPECT_EQ(ship->GetTransitValue(), restored->GetTransitValue());
        EXPECT_EQ(Transit()->GetTransitState(), restoredTransit->GetTransitState());
        ASSERT_EQ(ship->GetPendingUpdates().Count(), restored->GetPendingUpdates().Count());
    }
    EXPECT_EQ(0.01, restored->GetScale());
    EXPECT_TRUE(restored->GetPendingUpdates().Empty());
}

// Lock-step: two runs of the whole journey give the same world checksum in
// every cycle, and the world changes as it goes.
TEST(VortexJourneyLockStep, TwoRunsOfTheJourneyGiveTheSameChecksums) {
    auto run = [] {
        VortexJourney journey;
        journey.gate->Activate(0, journey.ship->GetId());
        for (int c = 0; c < 400; ++c) journey.Cycle();
        EXPECT_EQ(nullptr, journey.Transit()) << "the ship has arrived";
        return journey.checksums;
    };
    const std::vector<uint32_t> first = run();
    const std::vector<uint32_t> second = run();
    EXPECT_EQ(first, second);
    EXPECT_NE(first[250], first[300]);
}
