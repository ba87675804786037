// Capital ships on patrol and the fixed-strategy pilots, flown by their real
// controllers on the sample game's hulls.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "ai/controllers/CapitalShipControllers.h"
#include "ai/controllers/CapitalTestController.h"
#include "ai/controllers/FixedStrategyControllers.h"
#include "ai/strategies/ThreatResponseStrategies.h"
#include "command/Commanders.h"
#include "command/Goal.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "objects/Turret.h"
#include "sim/GameEvent.h"
#include "sim/TurretShotTally.h"
#include "tests/ai/CapitalPatrolWorld.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"

namespace {

using V = Vector3d<double>;

// Passed to Make as a ship's raceType; DROVAN is also the target faction of the goals built
// further down.
constexpr int HUMANS = 1, DROVAN = 4;

// Gives null when the ship's controller is of another class. Lock uses the result directly, so it
// needs a ship whose pilot derives from AIPhysicalController.
AIPhysicalController* PilotOf(Ship* ship) { return dynamic_cast<AIPhysicalController*>(ship->GetMyController()); }

// The fire states of the ship's turrets, and whether all aim at `target`.
std::set<uint32_t> FireStates(Ship* ship) {
    // A set folds equal states into one element, so comparing it with a one-element set proves two
    // things at once: the ship has at least one turret, and all its turrets share that state.
    std::set<uint32_t> states;
    Table<ObjId>& placements = ship->GetGunPlacementList();
    // Key 0 ends the walk over the table. A placement whose component is not found, or is no
    // turret, is passed over here, whereas TurretsAimAt fails on it.
    for (uint16_t at = placements.GetFirst(); at != 0; at = placements.GetNext(at)) {
        LocationThing* thing = nullptr;
        if (ship->FindComponent(placements.GetItem(at), &thing))
            if (auto* turret = dynamic_cast<Turret*>(thing))
                states.insert(turret->GetFireState());
    }
    return states;
}

// An empty placement list gives true. The response-patrol test compares FireStates with a
// one-element set as well, and that comparison fails for a ship without turrets.
bool TurretsAimAt(Ship* ship, const ObjId& target) {
    Table<ObjId>& placements = ship->GetGunPlacementList();
    for (uint16_t at = placements.GetFirst(); at != 0; at = placements.GetNext(at)) {
        LocationThing* thing = nullptr;
        if (!ship->FindComponent(placements.GetItem(at), &thing))
            return false;
        auto* turret = dynamic_cast<Turret*>(thing);
        if (!turret || turret->GetTargetId() != target)
            return false;
    }
    return true;
}

class CapitalPatrolTest : public testing::Test {
protected:
    // A cycle that had to wait fails the assertion. ASSERT_TRUE then returns from Run, not from
    // the test that called it, so the remaining cycles are skipped and the test body goes on.
    void Run(int cycles) {
        for (int i = 0; i < cycles; ++i)
            ASSERT_TRUE(world.RunCycle());
    }
    // Hands the lock event straight to the pilot's handler with the locker's id, so no ship has to
    // acquire a lock in flight. The event lives on the stack for the length of the call.
    static void Lock(Ship* ship, Ship* by, bool locked) {
        TargetLockEvent event(locked);
        PilotOf(ship)->HandleGameEvent(&event, by->GetId());
    }

    // Members are built in this order and destroyed in reverse: the world goes first, while the
    // behavior database and the prototypes are still there.
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes prototypes;
    CapitalPatrolWorld world;
};

// The demonstration capital ship answers an enemy that comes, locks on,
// leaves, comes back firing and leaves again, by the state table of its
// strategy, at the response range of 15000.
TEST_F(CapitalPatrolTest, TheResponsePatrolShipSetsItsTurretsByItsStateTable) {
    // The pilot class is set on the ship type's definition, so this must come before Make; a ship
    // already made keeps the controller it has.
    world.Pilot(CapitalPatrolWorld::DESTROYER, AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS);
    Ship* ship = world.Make(CapitalPatrolWorld::DESTROYER, V(0, 0, 0), 152, HUMANS);
    // The enemy starts at 30000, twice the response range, so that the first step finds the ship
    // calm.
    Ship* enemy = world.Make(CapitalPatrolWorld::FIGHTER, V(0, 0, 30000), 632, DROVAN);
    ASSERT_TRUE(ship && enemy);
    auto* pilot = dynamic_cast<AIDemoResponsePatrolController*>(ship->GetMyController());
    ASSERT_TRUE(pilot) << "the type's computer pilot flies it";
    const ObjId enemyId = enemy->GetId();

    enum Event { NONE, LOCK, HIT };
    // Each step starts from the state the one before it left, so the rows form one story and
    // cannot be reordered or run alone.
    struct Step {
        const char* what;
        double enemyDistance; // from the ship's centre, along z
        Event event;
        int state;
        uint32_t fireState;
        // Whether the enemy must be the pilot's current target; false asks just that the target is
        // not this enemy.
        bool targeted;
    };
    // The distances lie on both sides of 15000. Lock at 14000 and stay at 12000 keep the response
    // up, 17000 ends it; a hit at 5000 raises the lethal one, 8000 keeps it, and 20000 ends that
    // too.
    const Step steps[] = {
        {"nothing around: calm, turrets reset", 30000, NONE, AI_DEMO_THREAT_RESPONSE_PATROLLING, TURRET_STAND_DOWN,
         false},
        {"a lock from 14000: counter-targeting", 14000, LOCK, AI_DEMO_THREAT_RESPONSE_COUNTER_TARGETING,
         TURRET_TRACK_ONLY, true},
        {"the locker stays near", 12000, NONE, AI_DEMO_THREAT_RESPONSE_COUNTER_TARGETING, TURRET_TRACK_ONLY, true},
        {"the locker leaves beyond 15000", 17000, NONE, AI_DEMO_THREAT_RESPONSE_PATROLLING, TURRET_STAND_DOWN, false},
        {"it comes back and hits: lethal", 5000, HIT, AI_DEMO_THREAT_RESPONSE_LETHAL, TURRET_TRACK_AND_FIRE, true},
        {"the attacker stays in range", 8000, NONE, AI_DEMO_THREAT_RESPONSE_LETHAL, TURRET_TRACK_AND_FIRE, true},
        {"the attacker leaves beyond 15000", 20000, NONE, AI_DEMO_THREAT_RESPONSE_PATROLLING, TURRET_STAND_DOWN,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Looked up again by id at each step, because cycles have run since the pointer was last
        // fetched; a lost enemy fails here and not at a stale pointer.
        enemy = world.Find(enemyId);
        ASSERT_TRUE(enemy);
        // Measured from where the ship is now, since its patrol moves it between steps; a fixed
        // position would let the distance drift from the one in the table.
        enemy->SetPosition(ship->GetPosition() + V(0, 0, step.enemyDistance));
        enemy->SetChanged(); // moved by hand: its verification passes over it
        // The event follows the move, so when the pilot next thinks it finds the enemy at this
        // step's distance. A lock given before the move would belong to the old one.
        if (step.event == LOCK)
            Lock(ship, enemy, true);
        if (step.event == HIT)
            pilot->SetLastAttacker(enemyId);
        // Several cycles, so that the pilot gets to think and the new state reaches the turrets
        // before anything is checked.
        Run(6);
        // Fetched anew at each step; the cast also checks that the response strategy is still the
        // one in force.
        auto* strategy = dynamic_cast<AIDemoResponsePatrolStrategy*>(pilot->CurrentStrategy());
        ASSERT_TRUE(strategy);
        EXPECT_EQ(step.state, strategy->State());
        EXPECT_EQ(std::set<uint32_t>{step.fireState}, FireStates(ship));
        EXPECT_EQ(step.targeted, pilot->GetCurrentTarget() == enemyId);
        // The turrets' own targets are compared just while a response is on; for a ship back on
        // patrol the fire state is what counts.
        if (step.targeted) {
            EXPECT_TRUE(TurretsAimAt(ship, enemyId));
        }
        EXPECT_GE(strategy->TaskCount(), 1) << "the patrol goes on under the response";
    }
}

} // namespace

// The dump file's text written from here on.
class DumpTail {
public:
    // The flush must come before the size is taken. Text still buffered from earlier tests would
    // otherwise reach the file after the start mark and be counted as this test's own.
    DumpTail() {
        Dump("The pilots' own lines follow.\n");
        TheTraceLog().FlushDumpFile();
        // Size opens the file by this path, so the path has to be set before the start is
        // measured.
        path = TheTraceLog().DumpFilePath();
        start = Size();
    }
    // Flushes first so that lines still buffered are in the file, then reads from the start mark
    // to the end. Binary mode keeps the mark a plain byte offset.
    std::string Text() {
        TheTraceLog().FlushDumpFile();
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(start));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa". A whole dump line ending in its newline counts once for each time it
    // was written.
    static int Count(const std::string& text, const std::string& line) {
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

private:
    // Opening at the end makes the read position the file's length. A file that cannot be opened
    // gives 0, and Text then reads from the beginning.
    size_t Size() {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        return in ? size_t(in.tellg()) : 0;
    }
    std::string path;
    size_t start = 0;
};

// One pilot class with the strategy type it must install. A null dumpLine means that no dump line
// is checked for this pilot.
struct FixedPilot {
    int controllerClass;
    int strategyType;
    const char* dumpLine;
};

// Two tests walk this table and make one fighter per row in row order. The first pairs ship i with
// row i again after its run; the replay test takes the fighters of rows 0 and 1 as locker and
// attacker.
const FixedPilot FIXED_PILOTS[] = {
    {AI_TEST_STRATEGY_CONTROLLER_CLASS, AI_TEST_STRATEGY,
     "AITestStrategyController::SelectStrategy -> Fighter test controller attached\n"},
    {AI_TEST_TASK_CONTROLLER_CLASS, AI_TEST_TASK_STRATEGY,
     "AITestTaskController::SelectStrategy -> Fighter test controller attached\n"},
    {AI_TEST_BEHAVIOR_CONTROLLER_CLASS, AI_TEST_BEHAVIOR_STRATEGY,
     "AITestBehaviorController::SelectStrategy -> Fighter test controller attached\n"},
    {AI_FIGHTER_PATROL_LOOP_CONTROLLER_CLASS, PATROL_LOOP_STRATEGY,
     "AIFighterPatrolLoopController::SelectStrategy -> Fighter test patrol loop controller attached\n"},
    {AI_FIGHTER_RANDOM_NAV_CONTROLLER_CLASS, RANDOM_NAV_STRATEGY, nullptr},
    {AI_FIGHTER_JITTERBUG_NAV_CONTROLLER_CLASS, JITTERBUG_NAV_STRATEGY, nullptr},
    {AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS, DEMO_PATROL_LOOP_STRATEGY, nullptr},
    {AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, DEMO_SIMPLE_ATTACK_STRATEGY,
     "AIFighterDemoSimpleAttackController::SelectStrategy -> Fighter simple attack controller attached\n"},
    {AI_DEMO_FTR_RESPONSE_PATROL_CONTROLLER_CLASS, DEMO_FTR_RESPONSE_PATROL_STRATEGY, nullptr},
};

// Each fixed-strategy pilot installs its one strategy on its first think,
// keeps it (its task never completes), and writes its dump line once.
TEST_F(CapitalPatrolTest, EachFixedStrategyPilotInstallsItsStrategyAndSaysSoOnce) {
    // Made before any ship, because the pilots write their lines on their first think and the mark
    // must lie ahead of them.
    DumpTail dump;
    std::vector<ObjId> ships;
    double x = 0;
    for (const FixedPilot& fixed : FIXED_PILOTS) {
        // Changes the same ship type once per row. The world remembers the class it found at the
        // first change and ignores later ones, so its destructor restores the original.
        world.Pilot(CapitalPatrolWorld::FIGHTER, fixed.controllerClass);
        Ship* ship = world.Make(CapitalPatrolWorld::FIGHTER, V(x, 0, 0), 2, HUMANS);
        ASSERT_TRUE(ship);
        ASSERT_EQ(fixed.controllerClass, ship->GetMyController()->GetClassType());
        ships.push_back(ship->GetId());
        // Nine ships in a row, 3000 apart, from x = 0 to x = 24000.
        x += 3000;
    }
    // Long enough for later thinks as well, so a line written again on each think would show up as
    // a count above one.
    Run(40);
    const std::string text = dump.Text();
    for (size_t i = 0; i < ships.size(); ++i) {
        const FixedPilot& fixed = FIXED_PILOTS[i];
        SCOPED_TRACE(fixed.controllerClass);
        Ship* ship = world.Find(ships[i]);
        ASSERT_TRUE(ship);
        AIPhysicalController* pilot = PilotOf(ship);
        ASSERT_TRUE(pilot && pilot->CurrentStrategy());
        EXPECT_EQ(fixed.strategyType, pilot->CurrentStrategy()->GetType());
        EXPECT_EQ(STRATEGY_RUNNING, pilot->StrategyStatus());
        EXPECT_GE(pilot->CurrentStrategy()->TaskCount(), 1);
        if (fixed.dumpLine) {
            // The text holds the lines of all the pilots together. Each line in the table names
            // its own controller, so a count of one belongs to this pilot alone.
            EXPECT_EQ(1, DumpTail::Count(text, fixed.dumpLine));
        }
    }
}

// A small world of these pilots (a response-patrol destroyer hit by a
// fighter, a patrolling carrier, and fighters flown by the fixed-strategy
// pilots) saved mid-flight and read back goes on as the saved one, checksum
// for checksum; the checksums take in the pilots' records.
TEST_F(CapitalPatrolTest, ASmallWorldOfThesePilotsReplaysFromASavedState) {
    constexpr int SAVE_AT = 30, RUN = 200;
    world.Pilot(CapitalPatrolWorld::DESTROYER, AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS);
    Ship* destroyer = world.Make(CapitalPatrolWorld::DESTROYER, V(0, 0, 0), 152, HUMANS);
    Ship* carrier = world.Make(CapitalPatrolWorld::CARRIER, V(-4000, 0, 0), 151, HUMANS);
    std::vector<Ship*> fighters;
    double x = 3000;
    for (const FixedPilot& fixed : FIXED_PILOTS) {
        world.Pilot(CapitalPatrolWorld::FIGHTER, fixed.controllerClass);
        fighters.push_back(world.Make(CapitalPatrolWorld::FIGHTER, V(x, 500, 2000), 632, DROVAN));
        x += 1500;
    }
    ASSERT_TRUE(destroyer && carrier && fighters.back());
    auto* pilot = dynamic_cast<AIDemoResponsePatrolController*>(destroyer->GetMyController());
    ASSERT_TRUE(pilot);
    world.Universe().GetPlayer(0).SetPlayerShipId(carrier->GetId());
    // Lets the pilots start before the lock and the hit are given to the destroyer.
    Run(4);
    Lock(destroyer, fighters[0], true);
    pilot->SetLastAttacker(fighters[1]->GetId());

    MultiverseMelee& melee = world.Melee();
    Run(SAVE_AT);
    DataBuffer save(4000000);
    // These steps are RunCycle taken apart, so that the state can be written after Process and
    // before Update. The wait check must pass first; the calls after the write then finish the
    // same cycle, and the first run goes on from it.
    melee.ClearCurrentUniverse();
    melee.Process();
    ASSERT_FALSE(melee.MustWait());
    melee.Write(&save);
    const int savedAt = world.Universe().GameCycle();
    melee.Update();
    melee.Generate();
    melee.Finish();
    // Keyed by game cycle and not by loop count, so that the two runs are compared cycle with
    // cycle.
    std::map<int, uint32_t> first, again;
    const V carrierFrom = carrier->GetPosition(), destroyerFrom = destroyer->GetPosition();
    for (int i = 0; i < RUN; ++i) {
        ASSERT_TRUE(world.RunCycle());
        first[world.Universe().GameCycle()] = melee.UniverseChecksum(0);
    }
    // Both capital ships fly their squadrons' patrols.
    ASSERT_TRUE(world.Find(carrier->GetId()) && world.Find(destroyer->GetId()));
    // Both ships must really have travelled; equal checksums of a world standing still would prove
    // little.
    EXPECT_GT((world.Find(carrier->GetId())->GetPosition() - carrierFrom).Length(), 20.0);
    EXPECT_GT((world.Find(destroyer->GetId())->GetPosition() - destroyerFrom).Length(), 20.0);

    // Writing left the buffer at its end, so it is rewound before the melee reads it.
    save.Rewind();
    melee.Read(&save);
    melee.SetCurrentUniverse(0);
    ASSERT_EQ(savedAt, world.Universe().GameCycle());
    // The map is ordered, so its last key is the last cycle the first run reached; the second run
    // stops there.
    const int last = first.rbegin()->first;
    // The bound of RUN + 5 ends the loop even if the game cycle fails to advance. A cycle never
    // reached is then reported by the comparison below.
    for (int i = 0; i < RUN + 5 && world.Universe().GameCycle() < last; ++i) {
        ASSERT_TRUE(world.RunCycle());
        again[world.Universe().GameCycle()] = melee.UniverseChecksum(0);
    }
    std::set<uint32_t> distinct;
    for (const auto& [cycle, sum] : first) {
        ASSERT_TRUE(again.count(cycle)) << cycle;
        ASSERT_EQ(sum, again.at(cycle)) << "cycle " << cycle;
        distinct.insert(sum);
    }
    // With RUN at 200 the limit is 180, so at least 181 different checksums are needed.
    EXPECT_GT(distinct.size(), size_t(RUN * 9 / 10)) << "the world must move";
}

// The capital-test pilot turns the one capital-ship goal its captain holds
// for its ship into a strategy: attack-faction for that goal (steering for
// the goal's region's beacon unless the region is 0), the do-nothing
// strategy for every other sub-type and for none, and no change for a
// sub-type it does not know.
TEST_F(CapitalPatrolTest, TheCapitalTestPilotMapsItsShipsGoalToAStrategy) {
    world.Pilot(CapitalPatrolWorld::DESTROYER, AI_CAPITAL_TEST_CONTROLLER_CLASS);
    Ship* ship = world.Make(CapitalPatrolWorld::DESTROYER, V(0, 0, 0), 152, HUMANS);
    ASSERT_TRUE(ship);
    auto* pilot = dynamic_cast<AICapitalTestController*>(ship->GetMyController());
    ASSERT_TRUE(pilot);
    CaptainInitialState state;
    state.exactType = CAPTAIN_EXACT_TYPE;
    state.objectId = world.Universe().GetExternalId();
    state.addToUniverse = 1;
    // The captain enters the universe by its initial state; the test then finds it through the id
    // reserved in that state.
    ObjectDatabase::CreateClassInstance(CAPTAIN_CLASS, &state);
    AbstractThing* made = nullptr;
    ASSERT_TRUE(world.Universe().GetPointer(state.objectId, &made));
    auto* captain = dynamic_cast<SuperiorThing*>(made);
    ASSERT_TRUE(captain);
    // Ties both ends: the captain gains an entry for the ship, and the ship names the captain as
    // its superior, which the next line checks.
    captain->AddSubordinate(ship->GetId());
    ASSERT_EQ(state.objectId, ship->GetSuperiorId());

    // SelectStrategy is called directly throughout this test and no cycle is run, so each result
    // comes from the goal just set and nothing else.
    EXPECT_TRUE(pilot->SelectStrategy()) << "no goal yet";
    ASSERT_TRUE(pilot->CurrentStrategy());
    EXPECT_EQ(DO_NOTHING_STRATEGY, pilot->CurrentStrategy()->GetType());

    struct Case {
        int subType;
        int region;
        int strategy; // -1: the one in force stays
        bool beacon;  // steers for the region's beacon
    };
    // The order matters. The second attack-faction row follows do-nothing rows, so it has to bring
    // a change, and the unknown sub-type 9 comes after it, so a fall back to do-nothing would be
    // noticed.
    const Case cases[] = {
        {ATTACK_FACTION_CAPSHIP_GOAL, 5, ATTACK_FACTION_CAPSHIP_STRATEGY, true},
        {GOTO_LOCATION_CAPSHIP_GOAL, 5, DO_NOTHING_STRATEGY, false},
        {FOLLOW_ID_CAPSHIP_GOAL, 5, DO_NOTHING_STRATEGY, false},
        {PATROL_CAPSHIP_GOAL, 5, DO_NOTHING_STRATEGY, false},
        {ATTACK_ID_CAPSHIP_GOAL, 5, DO_NOTHING_STRATEGY, false},
        {DEFEND_VS_FACTION_CAPSHIP_GOAL, 5, DO_NOTHING_STRATEGY, false},
        {EVADE_TO_LOCATION_CAPSHIP_GOAL, 5, DO_NOTHING_STRATEGY, false},
        {DO_NOTHING_CAPSHIP_GOAL, 5, DO_NOTHING_STRATEGY, false},
        {ATTACK_FACTION_CAPSHIP_GOAL, 0, ATTACK_FACTION_CAPSHIP_STRATEGY, false},
        {9, 5, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subType);
        // Empties the captain's list, so that the goal added below stands at index 0, the index
        // the entry refers to.
        captain->DeleteGoals();
        CapShipGoalData data(c.subType, CAPSHIP_GOAL_TYPE);
        data.spaceRegionId = c.region;
        data.targetFaction = DROVAN;
        captain->AddGoal(new CapShipGoal(data));
        SubordinateEntry entry(ship->GetId());
        // The entry holds an index into the captain's goal list, not the goal itself.
        entry.AddGoal(0);
        captain->UpdateSubordinateEntry(entry);
        // Navigation as a fresh think finds it.
        pilot->PhysicalController::SetNavigationMode(0);
        // Without this reset the beacon of the first case would still be set in the second, which
        // expects none.
        pilot->PhysicalController::SetCurrentBeacon(nullId);
        const AIStrategy* before = pilot->CurrentStrategy();
        pilot->SelectStrategy();
        ASSERT_TRUE(pilot->CurrentStrategy());
        // The very same strategy object must remain, not merely one of the same type; the
        // navigation checks do not apply to this case.
        if (c.strategy < 0) {
            EXPECT_EQ(before, pilot->CurrentStrategy());
            continue;
        }
        EXPECT_EQ(c.strategy, pilot->CurrentStrategy()->GetType());
        // Mode 2 is expected together with the region's beacon; otherwise the 0 set above must be
        // left as it was.
        EXPECT_EQ(c.beacon ? 2 : 0, pilot->GetNavigationMode());
        EXPECT_EQ(c.beacon ? ObjectDatabase::GetRegionBeaconId(c.region) : nullId,
                  pilot->GetCurrentHyperspaceBeaconId());
    }
}

// A pilot reads the goals its superior holds for it from the superior's
// entry at the ship's own place in the superior's table: one look-up by that
// place. A place the table does not hold, or no superior, gives no goals.
TEST_F(CapitalPatrolTest, APilotsGoalsAreThoseOfItsPlaceInItsSuperiorsTable) {
    world.Pilot(CapitalPatrolWorld::DESTROYER, AI_CAPITAL_TEST_CONTROLLER_CLASS);
    Ship* first = world.Make(CapitalPatrolWorld::DESTROYER, V(0, 0, 0), 152, HUMANS);
    Ship* second = world.Make(CapitalPatrolWorld::DESTROYER, V(5000, 0, 0), 153, HUMANS);
    ASSERT_TRUE(first && second);
    BaseController* pilot = second->GetMyController();
    ASSERT_TRUE(pilot);
    EXPECT_EQ(0, pilot->GetCurrentNumGoals()) << "no superior";
    EXPECT_EQ(nullptr, pilot->GetCurrentGoal(0));

    CaptainInitialState state;
    state.exactType = CAPTAIN_EXACT_TYPE;
    state.objectId = world.Universe().GetExternalId();
    state.addToUniverse = 1;
    ObjectDatabase::CreateClassInstance(CAPTAIN_CLASS, &state);
    AbstractThing* made = nullptr;
    ASSERT_TRUE(world.Universe().GetPointer(state.objectId, &made));
    auto* captain = dynamic_cast<SuperiorThing*>(made);
    ASSERT_TRUE(captain);
    captain->AddSubordinate(first->GetId());
    captain->AddSubordinate(second->GetId());
    // Places follow the order of AddSubordinate: the first ship has place 0, the second place 1.
    ASSERT_EQ(1, second->GetSubordinateIndex());
    // The goals get indices 0, 1 and 2 in this order, and the entries below refer to them by these
    // numbers.
    for (int subType : {ATTACK_FACTION_CAPSHIP_GOAL, PATROL_CAPSHIP_GOAL, DO_NOTHING_CAPSHIP_GOAL})
        captain->AddGoal(new CapShipGoal(CapShipGoalData(subType, CAPSHIP_GOAL_TYPE)));
    SubordinateEntry firstEntry(first->GetId());
    firstEntry.AddGoal(0);
    captain->UpdateSubordinateEntry(firstEntry);
    SubordinateEntry secondEntry(second->GetId());
    // Entered as 2 before 1, so that the pilot must follow the order of the entry and not that of
    // the captain's list.
    secondEntry.AddGoal(2);
    secondEntry.AddGoal(1);
    captain->UpdateSubordinateEntry(secondEntry);

    struct Case {
        int place;
        // Compared by pointer: the pilot has to return the captain's own goal objects, in this
        // order.
        std::vector<const Goal*> goals;
    };
    // Place 0 yields the first ship's goal although the second ship's pilot asks, which shows that
    // the place decides and not the ship's id. Place 2 is one past the end, and -1 and 40000 lie
    // well outside the table.
    const Case cases[] = {
        {1, {captain->GetGoal(2), captain->GetGoal(1)}},
        {0, {captain->GetGoal(0)}},
        {2, {}},
        {-1, {}},
        {40000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // Changes the ship's side alone; the captain's table stays as it is.
        second->SetSubordinateIndex(c.place);
        ASSERT_EQ(int(c.goals.size()), pilot->GetCurrentNumGoals());
        for (int i = 0; i < int(c.goals.size()); ++i)
            EXPECT_EQ(c.goals[size_t(i)], pilot->GetCurrentGoal(i)) << i;
        // The index just past the last goal and a negative one both give null. For the places
        // without goals the first of these is index 0.
        EXPECT_EQ(nullptr, pilot->GetCurrentGoal(int(c.goals.size())));
        EXPECT_EQ(nullptr, pilot->GetCurrentGoal(-1));
    }
    // Puts the ship's true place back, so that it agrees with the captain's table again when the
    // world is taken down.
    second->SetSubordinateIndex(1);
}

// Hit by a fighter within its guns' reach, the response-patrol destroyer
// turns its turrets on the attacker and their guns fire; the shots are
// counted as turret shots for the run's summary.
TEST_F(CapitalPatrolTest, TheResponsePatrolShipsTurretsFireAtItsAttacker) {
    world.Pilot(CapitalPatrolWorld::DESTROYER, AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS);
    Ship* ship = world.Make(CapitalPatrolWorld::DESTROYER, V(0, 0, 0), 152, HUMANS);
    // About 1082 away, the root of 900 squared plus 600 squared, and off the ship's axis.
    Ship* enemy = world.Make(CapitalPatrolWorld::FIGHTER, V(0, 900, 600), 632, DROVAN);
    ASSERT_TRUE(ship && enemy);
    // The tally is shared by the whole program, so it is cleared before the count and again at the
    // end, leaving nothing for other tests.
    TurretShotTally::Reset();
    Run(4);
    // Naming the attacker is enough to start the response; no shot has to strike the ship.
    PilotOf(ship)->SetLastAttacker(enemy->GetId());
    // Stops at the first shot and gives up after 300 cycles. The fire states below are thus read
    // while the response is still on.
    for (int i = 0; i < 300 && TurretShotTally::Shots() == 0; ++i)
        ASSERT_TRUE(world.RunCycle());
    EXPECT_GT(TurretShotTally::Shots(), 0);
    EXPECT_EQ(std::set<uint32_t>{TURRET_TRACK_AND_FIRE}, FireStates(ship));
    TurretShotTally::Reset();
}

// A fighter's response whose tasks have all ended (the test task's lifetime
// run out, then the patrol under it at its route's end) is over: the fighter
// drops its target and patrols again, for each pilot that flies the
// threat-response machine, instead of stopping at a check that it patrols.
TEST_F(CapitalPatrolTest, AFightersResponseLeftWithNoTaskEndsAndItPatrolsAgain) {
    for (const int pilotClass : {AI_TEST_STRATEGY_CONTROLLER_CLASS, AI_TEST_TASK_CONTROLLER_CLASS,
                                 AI_DEMO_FTR_RESPONSE_PATROL_CONTROLLER_CLASS}) {
        SCOPED_TRACE(pilotClass);
        world.Pilot(CapitalPatrolWorld::FIGHTER, pilotClass);
        // The three pairs share one world. The class numbers' differences, times 10000, keep them
        // apart along x, with the first pair at 0.
        const double x = 10000.0 * (pilotClass - AI_TEST_STRATEGY_CONTROLLER_CLASS);
        Ship* ship = world.Make(CapitalPatrolWorld::FIGHTER, V(x, 0, 0), 2, HUMANS);
        // Pilot acts on the ship type, and both ships are of the same type, so the class is
        // changed again between the two calls to Make.
        world.Pilot(CapitalPatrolWorld::FIGHTER, AI_DO_NOTHING_CONTROLLER_CLASS);
        Ship* enemy = world.Make(CapitalPatrolWorld::FIGHTER, V(x, 900, 600), 632, DROVAN);
        ASSERT_TRUE(ship && enemy);
        const ObjId shipId = ship->GetId();
        Run(4);
        // Looks up ship, pilot and strategy afresh at each call, as cycles run in between. It
        // gives null when the ship is gone or flies another kind of strategy.
        auto strategy = [&] {
            Ship* now = world.Find(shipId);
            AIPhysicalController* pilot = now ? PilotOf(now) : nullptr;
            return pilot ? dynamic_cast<AIFighterThreatResponseStrategy*>(pilot->CurrentStrategy()) : nullptr;
        };
        ASSERT_TRUE(strategy());
        PilotOf(ship)->SetLastAttacker(enemy->GetId());
        for (int i = 0; i < 40 && strategy()->State() != AI_TEST_THREAT_RESPONSE_LETHAL; ++i)
            ASSERT_TRUE(world.RunCycle());
        ASSERT_EQ(AI_TEST_THREAT_RESPONSE_LETHAL, strategy()->State());
        // The target must be held now, so that finding none at the end shows it was dropped.
        EXPECT_EQ(enemy->GetId(), PilotOf(ship)->GetCurrentTarget());
        // Popping every task by hand brings about at once what expired lifetimes and a finished
        // route would: a lethal state with nothing left to do, which the next think has to
        // resolve.
        while (strategy()->TaskCount() > 0)
            strategy()->PopTask();

        Run(40);
        ASSERT_TRUE(strategy());
        EXPECT_EQ(AI_TEST_THREAT_RESPONSE_PATROLLING, strategy()->State());
        EXPECT_EQ(nullId, PilotOf(world.Find(shipId))->GetCurrentTarget());
        EXPECT_GE(strategy()->TaskCount(), 1) << "its patrol again";
    }
}
