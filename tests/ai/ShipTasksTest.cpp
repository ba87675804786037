// The ship tasks flown in the sample game's own world: a journey's three
// legs (inside a region, through a region's jump gate into hyperspace, and
// from hyperspace through a beacon into the destination region), a patrol
// loop around its route, the fighter attack's lifetimes and end rules, and
// a small world of tasks that a saved state replays checksum for checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ai/AIConstants.h"
#include "ai/AITaskDestinationData.h"
#include "ai/behaviors/NavigationBehaviors.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "ai/tasks/AIFtrFtrAttackTask.h"
#include "ai/tasks/DemoTasks.h"
#include "ai/tasks/NavigationTasks.h"
#include "objects/HyperspaceVortex.h"
#include "tests/ai/TaskWorld.h"
#include "world/SpaceRegionTables.h"

namespace {

using V = Vector3d<double>;
constexpr int GATE_REGION = 1;
constexpr int HYPERSPACE = 0;

class ShipTasksTest : public testing::Test {
protected:
    LocationThing* Gate(int region) {
        LocationThing* gate = nullptr;
        world.Universe().GetPointer(ObjectDatabase::GetSpaceRegionDefinition(region).jumpGateId, &gate);
        return gate;
    }
    LocationThing* Beacon(int region) {
        LocationThing* beacon = nullptr;
        world.Universe().GetPointer(ObjectDatabase::GetRegionBeaconId(region), &beacon);
        return beacon;
    }
    // Runs until the ship's task completes or the cycles run out, noting the
    // regions the ship passed through; false when the ship was lost.
    // The goals of the flights the task installed, in order, are noted too.
    bool Fly(ObjId id, int cycles, std::vector<int>* regions = nullptr, int stopInRegion = -2,
             std::vector<V>* goals = nullptr) {
        for (int i = 0; i < cycles; ++i) {
            if (!world.RunCycle())
                return false;
            Ship* ship = world.Find(id);
            if (!ship)
                return false;
            if (goals) {
                auto* flight =
                    dynamic_cast<AIPilotToLocationBehavior*>(TaskWorld::PilotOf(ship)->task->CurrentBehavior());
                V goal;
                if (flight && flight->Goal(&goal) && (goals->empty() || (goals->back() - goal).Length() > 1.0))
                    goals->push_back(goal);
            }
            if (regions && (regions->empty() || regions->back() != ship->GetSpaceRegionId()))
                regions->push_back(ship->GetSpaceRegionId());
            if (TaskWorld::PilotOf(ship)->status == TASK_COMPLETE || ship->GetSpaceRegionId() == stopInRegion)
                return true;
        }
        return true;
    }

    TaskWorld world;
};

TEST_F(ShipTasksTest, AJourneyInsideTheRegionEndsInsideTheToleranceWhenStopping) {
    const V goal(1500, 300, 3000);
    Ship* ship = world.Make(TaskWorld::FIGHTER, 3, V(0, 0, 0));
    const ObjId id = ship->GetId();
    AITaskDestinationData journey(goal, 3);
    journey.stopAtDestination = true;
    TaskWorld::Give(ship, GO_TO_LOCATION_TASK, journey);
    std::vector<V> goals;
    ASSERT_TRUE(Fly(id, 2000, nullptr, -2, &goals));
    EXPECT_EQ(std::vector<V>{goal}, goals);
    ship = world.Find(id);
    EXPECT_EQ(TASK_COMPLETE, TaskWorld::PilotOf(ship)->status);
    EXPECT_LT((goal - ship->GetPosition()).Length(), journey.arrivalProximityTolerance);
}

TEST_F(ShipTasksTest, AShipTakesItsRegionsGateIntoHyperspace) {
    LocationThing* gate = Gate(GATE_REGION);
    ASSERT_NE(nullptr, gate);
    const double approach = HyperspaceVortexDefinition::GetPilotRadii().approach;
    const V axis = gate->GetTransform().ZAxis();
    const V approachPoint = gate->GetPosition() - axis * approach;
    // Inside the jump window but well above the gate's axis (the alignment
    // looks at the angle in the gate's y-z plane): first to the approach
    // point on the axis, then, aligned, through the gate.
    Ship* ship = world.Make(TaskWorld::FIGHTER, GATE_REGION,
                            gate->GetPosition() - axis * 6500.0 + gate->GetTransform().YAxis() * 3000.0);
    const ObjId id = ship->GetId();
    AITaskDestinationData journey(V(0, 0, 0), 5);
    TaskWorld::Give(ship, GO_TO_LOCATION_TASK, journey);
    std::vector<int> regions;
    std::vector<V> goals;
    ASSERT_TRUE(Fly(id, 1500, &regions, HYPERSPACE, &goals));
    EXPECT_EQ((std::vector<int>{GATE_REGION, HYPERSPACE}), regions) << "through the gate";
    // (A ship that reaches the gate's middle before the vortex takes it
    // heads for the approach point again, and is taken on the way.)
    ASSERT_GE(goals.size(), 2u);
    EXPECT_LT((goals[0] - approachPoint).Length(), 1e-6);
    EXPECT_LT((goals[1] - gate->GetPosition()).Length(), 1e-6);

    // The vortex leaves the beacon of the region the ship came from set; in
    // hyperspace the journey steers for its destination's beacon instead.
    goals.clear();
    ASSERT_TRUE(Fly(id, 40, nullptr, -2, &goals));
    TaskPilot* pilot = TaskWorld::PilotOf(world.Find(id));
    EXPECT_EQ(ObjectDatabase::GetRegionBeaconId(5), pilot->GetCurrentHyperspaceBeaconId());
    EXPECT_EQ(NAVIGATION_TO_BEACON, pilot->GetNavigationMode());
    LocationThing* beacon = Beacon(5);
    ASSERT_NE(nullptr, beacon);
    ASSERT_FALSE(goals.empty());
    EXPECT_LT((goals.back() - beacon->GetPosition()).Length(), HyperspaceVortexDefinition::GetPilotRadii().approach + 1.0)
        << "towards region 5's beacon";
}

TEST_F(ShipTasksTest, FromHyperspaceABeaconLegLeadsIntoTheRegionAndOnToThePoint) {
    LocationThing* beacon = Beacon(GATE_REGION);
    ASSERT_NE(nullptr, beacon);
    Ship* ship = world.Make(TaskWorld::FIGHTER, HYPERSPACE, beacon->GetPosition() + V(0, 0, -10000));
    const ObjId id = ship->GetId();
    TaskPilot* pilot = TaskWorld::PilotOf(ship);
    pilot->SetCurrentBeacon(beacon->GetId(), pilot);
    pilot->SetNavigationMode(NAVIGATION_TO_BEACON, pilot);
    // A point a little way out from where the region's gate lets ships out.
    LocationThing* gate = Gate(GATE_REGION);
    ASSERT_NE(nullptr, gate);
    const V goal = gate->GetPosition() - gate->GetTransform().ZAxis() * 7500.0 + V(0, 1500, 0);
    AITaskDestinationData journey(goal, GATE_REGION);
    journey.desiredThrottleSetting = 1.0;
    TaskWorld::Give(ship, GO_TO_LOCATION_TASK, journey);
    std::vector<int> regions;
    std::vector<V> goals;
    ASSERT_TRUE(Fly(id, 3000, &regions, -2, &goals));
    ship = world.Find(id);
    EXPECT_EQ((std::vector<int>{HYPERSPACE, GATE_REGION}), regions);
    // The approach point on the line from the beacon toward the ship, the
    // beacon itself, then the point.
    const double approach = HyperspaceVortexDefinition::GetPilotRadii().approach;
    ASSERT_EQ(3u, goals.size());
    EXPECT_LT((goals[0] - (beacon->GetPosition() + V(0, 0, -approach))).Length(), 1e-6);
    EXPECT_LT((goals[1] - beacon->GetPosition()).Length(), 1e-6);
    EXPECT_EQ(goal, goals[2]);
    EXPECT_EQ(TASK_COMPLETE, TaskWorld::PilotOf(ship)->status);
    EXPECT_LT((goal - ship->GetPosition()).Length(), journey.arrivalSwitchDistance);
}

// Already in the destination's region, a journey that ends on arrival in
// the region ends at once instead of holding the ship there for ever.
TEST_F(ShipTasksTest, AJourneyThatEndsOnRegionArrivalEndsAtOnceInsideTheRegion) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, 3, V(0, 0, 0));
    AITaskDestinationData journey(V(0, 0, 20000), 3);
    journey.completeOnRegionArrival = true;
    AITask* task = TaskWorld::Give(ship, GO_TO_LOCATION_TASK, journey);
    EXPECT_EQ(TASK_COMPLETE, task->Execute(TaskWorld::PilotOf(ship)));
}

// A patrol flies its route in order and starts again at the first point.
TEST_F(ShipTasksTest, APatrolLoopVisitsItsWaypointsInOrderAndAgain) {
    AIPilotPatrolLoopTaskData route;
    route.numberOfWaypoints = 4;
    route.waypoints[0] = V(0, 0, 1400);
    route.waypoints[1] = V(1400, 0, 1400);
    route.waypoints[2] = V(1400, 200, 0);
    route.waypoints[3] = V(0, 0, 0);
    route.patrolRegionId = 3;
    Ship* ship = world.Make(TaskWorld::FIGHTER, 3, V(-500, 0, -500));
    const ObjId id = ship->GetId();
    auto* patrol = dynamic_cast<AIDemoPatrolLoopTask*>(TaskWorld::Give(ship, DEMO_PATROL_LOOP_TASK, route));
    ASSERT_NE(nullptr, patrol);
    EXPECT_EQ(-1, patrol->CurrentWaypoint());
    std::vector<int> visited;
    std::vector<double> nearest(4, 1e300);
    for (int i = 0; i < 5000 && visited.size() < 6; ++i) {
        ASSERT_TRUE(world.RunCycle());
        ship = world.Find(id);
        ASSERT_NE(nullptr, ship);
        patrol = dynamic_cast<AIDemoPatrolLoopTask*>(TaskWorld::PilotOf(ship)->task.get());
        const int at = patrol->CurrentWaypoint();
        if (visited.empty() || visited.back() != at)
            visited.push_back(at);
        for (int w = 0; w < 4; ++w)
            nearest[w] = std::min(nearest[w], (ship->GetPosition() - route.waypoints[w]).Length());
    }
    ASSERT_GE(visited.size(), 5u);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 0}), std::vector<int>(visited.begin(), visited.begin() + 5));
    for (int w = 0; w < 4; ++w)
        EXPECT_LT(nearest[w], AIDemoPatrolLoopTask::WAYPOINT_SWITCH_DISTANCE + 10.0) << "flew to waypoint " << w;
    EXPECT_EQ(3, patrol->PatrolRegionId());
}

// A route without points has nothing to fly to: the ship idles.
TEST_F(ShipTasksTest, APatrolWithoutWaypointsIdles) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, 3, V(0, 0, 0));
    AITask* task = TaskWorld::Give(ship, DEMO_PATROL_LOOP_TASK, AIPilotPatrolLoopTaskData());
    EXPECT_EQ(TASK_RUNNING, task->Execute(TaskWorld::PilotOf(ship)));
    ASSERT_NE(nullptr, task->CurrentBehavior());
    EXPECT_EQ(DO_NOTHING_BEHAVIOR_CATEGORY, task->CurrentBehavior()->GetCategory());
    EXPECT_EQ(-1, dynamic_cast<AIDemoPatrolLoopTask*>(task)->CurrentWaypoint());
}

TEST_F(ShipTasksTest, AttackLifetimesLieBetween240And479Cycles) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, 3, V(0, 0, 0));
    TaskPilot* pilot = TaskWorld::PilotOf(ship);
    std::set<int> attack, test;
    for (int i = 0; i < 400; ++i) {
        const int lifetime = AIFtrFtrAttackTask::DrawLifetime(pilot);
        EXPECT_GE(lifetime, 240);
        EXPECT_LE(lifetime, 479);
        attack.insert(lifetime);
        const int whole = AITestTask::DrawLifetime(pilot);
        EXPECT_EQ(0, whole % 16) << whole;
        EXPECT_GE(whole, 240);
        EXPECT_LE(whole, 464);
        test.insert(whole);
    }
    EXPECT_GT(attack.size(), 100u) << "spread over the range";
    EXPECT_EQ(15u, test.size()) << "every whole second from 15 to 29";
    EXPECT_LT(*attack.begin(), 256);
    EXPECT_GT(*attack.rbegin(), 464);

    // No variation: the minimum's whole seconds plus 0 to 15 cycles.
    const double variation = aiConstants.fighterBehaviorTimeoutVariation;
    aiConstants.fighterBehaviorTimeoutVariation = 0.0;
    for (int i = 0; i < 50; ++i) {
        const int lifetime = AIFtrFtrAttackTask::DrawLifetime(pilot);
        EXPECT_GE(lifetime, 240);
        EXPECT_LE(lifetime, 255);
    }
    aiConstants.fighterBehaviorTimeoutVariation = variation;

    // The behaviour the task installs carries such a lifetime.
    Ship* target = world.Make(TaskWorld::OTHER_FIGHTER, 3, V(0, 0, 1500));
    pilot->PhysicalController::SetTarget(target->GetId(), 0.0);
    AITask* task = TaskWorld::Give(ship, FTR_FTR_ATTACK_TASK, AIFtrFtrAttackTaskData());
    EXPECT_EQ(TASK_RUNNING, task->Execute(pilot));
    ASSERT_NE(nullptr, task->CurrentBehavior());
    EXPECT_EQ(FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, task->CurrentBehavior()->GetCategory());
    EXPECT_GE(task->CurrentBehavior()->Lifetime(), 240u);
    EXPECT_LE(task->CurrentBehavior()->Lifetime(), 479u);
}

TEST_F(ShipTasksTest, TheAttackEndsWhenItsTargetIsGoneOutOfReachOrCrowded) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, GATE_REGION, V(0, 0, 0));
    Ship* target = world.Make(TaskWorld::OTHER_FIGHTER, GATE_REGION, V(0, 0, 1500));
    Ship* elsewhere = world.Make(TaskWorld::OTHER_FIGHTER, 3, V(0, 0, 100));
    TaskPilot* pilot = TaskWorld::PilotOf(ship);
    AITask* task = TaskWorld::Give(ship, FTR_FTR_ATTACK_TASK, AIFtrFtrAttackTaskData());
    Table<ObjId>& locks = TaskWorld::PilotOf(target)->GetTargetLockList();
    struct Case {
        const char* name;
        ObjId target;
        double range;
        int locks;
        bool over;
    } cases[] = {
        {"no target", nullId, 100.0, 0, true},
        {"a jump gate", Gate(GATE_REGION)->GetId(), 100.0, 0, true},
        {"in another region", elsewhere->GetId(), 100.0, 0, true},
        {"at the give-up range", target->GetId(), 3000.0, 0, false},
        {"beyond it", target->GetId(), 3000.0001, 0, true},
        {"two others locked on", target->GetId(), 100.0, 2, false},
        {"three", target->GetId(), 100.0, 3, true},
    };
    for (const Case& c : cases) {
        pilot->PhysicalController::SetTarget(c.target, c.range);
        pilot->PhysicalController::SetTargetRange(c.range);
        locks.RemoveAll();
        for (int i = 0; i < c.locks; ++i)
            locks.AddToEnd(ObjId(900 + i));
        EXPECT_EQ(c.over, task->CompletesWithBehavior(pilot)) << c.name;
    }
}

std::vector<uint8_t> RecordOf(const AITask& task) {
    DataBuffer buffer;
    task.Write(&buffer);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

// Every task, a few cycles into its work, reads back as it was written, and
// a clone writes the same record.
TEST_F(ShipTasksTest, EveryTasksRecordReadsBackAsItWasWritten) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, 3, V(0, 0, 0));
    Ship* target = world.Make(TaskWorld::OTHER_FIGHTER, 3, V(0, 0, 1500));
    TaskPilot* pilot = TaskWorld::PilotOf(ship);
    pilot->PhysicalController::SetTarget(target->GetId(), 0.0);
    AITaskDestinationData journey(V(10, 20, 5000), 3);
    journey.stopAtDestination = true;
    AITaskDestinationData formation(V(0, 300, 4000), 3);
    formation.type = FORMATION_FLIGHT_TASK;
    AIRandomNavTaskData random;
    random.randomizationRanges = V(3000, 1000, 3000);
    AIPilotPatrolLoopTaskData route;
    route.numberOfWaypoints = 3;
    route.waypoints = {V(0, 0, 2000), V(2000, 0, 0), V(-2000, 0, 0)};
    route.patrolRegionId = 3;
    const std::pair<int, const AITaskData*> cases[] = {
        {GO_TO_LOCATION_TASK, &journey},
        {FORMATION_FLIGHT_TASK, &formation},
        {RANDOM_NAV_TASK, &random},
        {JITTERBUG_NAV_TASK, new AIJitterbugNavTaskData()},
        {DEMO_PATROL_LOOP_TASK, &route},
        {DO_NOTHING_TASK, new AIDoNothingTaskData()},
        {FTR_FTR_ATTACK_TASK, new AIFtrFtrAttackTaskData()},
        {AI_TEST_TASK, new AITestTaskData()},
        {AI_TEST_BEHAVIOR_TASK, new AITestBehaviorTaskData()},
        {DEMO_SIMPLE_ATTACK_TASK, new AIDemoSimpleAttackTaskData()},
    };
    for (const auto& [type, data] : cases) {
        SCOPED_TRACE(type);
        std::unique_ptr<AITask> made(ObjectDatabase::CreateTask(type, data));
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(type, made->GetType());
        for (int i = 0; i < 3; ++i)
            made->Execute(pilot);
        const std::vector<uint8_t> written = RecordOf(*made);
        DataBuffer buffer;
        made->Write(&buffer);
        buffer.SetChecked(true);
        std::unique_ptr<AITask> back(ObjectDatabase::ReadTask(type, &buffer));
        ASSERT_NE(nullptr, back);
        EXPECT_TRUE(buffer.IsReadDone());
        EXPECT_EQ(written, RecordOf(*back));
        // A clone is the same but for the behaviour status, which starts
        // again at -1 (the fourth item, after its length word); the
        // jitterbug's behaviour leaves its helm behind when copied.
        if (type == JITTERBUG_NAV_TASK)
            continue;
        std::unique_ptr<AITask> clone(made->Clone());
        std::vector<uint8_t> cloned = written;
        std::fill(cloned.begin() + 28, cloned.begin() + 32, uint8_t(0xFF));
        EXPECT_EQ(cloned, RecordOf(*clone));
    }
    for (int i : {3, 5, 6, 7, 8, 9})
        delete cases[i].second;
}

// A saved route that could not have been written is refused: more points
// than the route's slots, or a current point outside the route. So are
// journeys out of the regions, with negative distances or throttles beyond
// full.
TEST_F(ShipTasksTest, DamagedTaskRecordsAreRefused) {
    AIPilotPatrolLoopTaskData route;
    route.numberOfWaypoints = 2;
    route.waypoints[0] = V(0, 0, 2000);
    route.waypoints[1] = V(0, 0, -2000);
    const AIDemoPatrolLoopTask patrol(&route);
    AITaskDestinationData journey(V(0, 0, 1000), 3);
    const AIPilotToLocationTask toLocation(&journey);
    // Each item is stored behind a 4-byte length: the fields' values lie
    // at these offsets from the end of the task's own part.
    const size_t base = RecordOf(patrol).size() - (8 + 8 + 2 * 28 + 8) + 4;
    const size_t journeyBase = RecordOf(toLocation).size() - (28 + 8 + 12 + 12 + 5 + 12 + 5) + 4;
    auto patched = [](std::vector<uint8_t> bytes, size_t at, auto value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    const struct {
        const char* name;
        int type;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"17 waypoints", DEMO_PATROL_LOOP_TASK, patched(RecordOf(patrol), base + 8, int32_t(17))},
        {"negative count", DEMO_PATROL_LOOP_TASK, patched(RecordOf(patrol), base + 8, int32_t(-1))},
        {"at waypoint 2 of 2", DEMO_PATROL_LOOP_TASK, patched(RecordOf(patrol), base, int32_t(2))},
        {"at waypoint -2", DEMO_PATROL_LOOP_TASK, patched(RecordOf(patrol), base, int32_t(-2))},
        {"region 172", GO_TO_LOCATION_TASK, patched(RecordOf(toLocation), journeyBase + 28, int32_t(172))},
        {"negative tolerance", GO_TO_LOCATION_TASK, patched(RecordOf(toLocation), journeyBase + 36, -1.0)},
        {"throttle 1.5", GO_TO_LOCATION_TASK, patched(RecordOf(toLocation), journeyBase + 69, 1.5)},
    };
    for (const auto& c : cases) {
        DataBuffer buffer(c.bytes.data(), unsigned(c.bytes.size()));
        buffer.SetChecked(true);
        EXPECT_THROW(delete ObjectDatabase::ReadTask(c.type, &buffer), DataBufferError) << c.name;
    }
    // The undamaged records read.
    for (const auto& [type, bytes] : {std::pair{int(DEMO_PATROL_LOOP_TASK), RecordOf(patrol)},
                                      std::pair{int(GO_TO_LOCATION_TASK), RecordOf(toLocation)}}) {
        DataBuffer buffer(bytes.data(), unsigned(bytes.size()));
        buffer.SetChecked(true);
        std::unique_ptr<AITask> back(ObjectDatabase::ReadTask(type, &buffer));
        EXPECT_NE(nullptr, back);
    }
}

// Random points lie at least 500 from the ship; a box that hardly reaches
// that far stops drawing after a bounded number of tries.
TEST_F(ShipTasksTest, RandomPointsKeepTheirDistanceAndTheDrawingEnds) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, 3, V(0, 0, 0));
    TaskPilot* pilot = TaskWorld::PilotOf(ship);
    const V box(3000, 1000, 3000);
    for (int i = 0; i < 200; ++i) {
        const V offset = AIRandomNavTask::DrawOffset(pilot, box);
        EXPECT_GE(offset.Length(), AIRandomNavTask::MIN_OFFSET);
        EXPECT_LE(std::fabs(offset.x), box.x);
        EXPECT_LE(std::fabs(offset.y), box.y);
        EXPECT_LE(std::fabs(offset.z), box.z);
    }
    for (const V& tiny : {V(10, 10, 10), V(0, 0, 0)})
        EXPECT_NEAR(AIRandomNavTask::MIN_OFFSET, AIRandomNavTask::DrawOffset(pilot, tiny).Length(), 1e-9);
    // A do-nothing record made for another task type keeps its own type.
    const AIDoNothingTaskData nothing;
    std::unique_ptr<AITask> standIn(ObjectDatabase::CreateTask(PATROL_LOOP_TASK, &nothing));
    ASSERT_NE(nullptr, standIn);
    EXPECT_EQ(DO_NOTHING_TASK, standIn->GetType());
}

} // namespace
