// The ships' computer pilots in the sample game: made by the object database
// for their classes, the goal-driven fighter's choice of strategy, the
// attack-faction fighter's choice of target, the patrol's threat machine,
// and a game with the pilots flying put back by a snapshot.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "ai/controllers/AIShipControllers.h"
#include "ai/strategies/AIFighterStrategies.h"
#include "ai/strategies/AIPatrolStrategies.h"
#include "ai/strategies/SimpleStrategies.h"
#include "ai/tasks/ShipTaskPrototypes.h"
#include "command/Formation.h"
#include "command/Goal.h"
#include "objects/Fighter.h"
#include "objects/Ship.h"
#include "sim/Action.h"
#include "sim/MultiverseSaveState.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/ProgramPilots.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/StartedGame.h"
#include "tests/fakes/WholeGame.h"
#include "world/InitialState.h"
#include "world/ObjectDatabase.h"

namespace {

using V = Vector3d<double>;

// Both fixtures hand this list to their ProgramPilots member. HUMAN_CAPITAL_CONTROLLER_CLASS is
// deliberately not in it: the first test expects the object database to have no maker for that
// class, so adding it here would break that test.
constexpr int PILOT_CLASSES[] = {AI_DO_NOTHING_CONTROLLER_CLASS,   AI_FIGHTER_CONTROLLER_CLASS,
                                 AI_TRANSPORT_CONTROLLER_CLASS,    AI_CAPITAL_SHIP_CONTROLLER_CLASS,
                                 AI_MISSILE_CONTROLLER_CLASS,      AI_FIGHTER_TEST_CONTROLLER_CLASS,
                                 AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS,
                                 REMOTE_CAPITAL_CONTROLLER_CLASS,  AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS};

// The sample game with the program's own pilots, tasks, strategies and
// behaviours entered for its life; what held their places comes back.
class ShipPilotsTest : public testing::Test {
protected:
    // Make places its ships here and FormationFighter searches here. The goal test names region 8
    // instead, so that its beacon belongs to a different region.
    static constexpr int REGION = 54;
    static constexpr int FIGHTER = 39; // the sample fighters' attacking pilot
    static constexpr int TEST_FIGHTER = 34; // the goal-driven pilot

    // The game is started in the body, not in an initializer, so the sandbox, the prototypes and
    // the pilots, which are members, are already in place when the first ships get their
    // controllers. Two cycles then run before a test adds ships of its own.
    ShipPilotsTest() {
        game = std::make_unique<StartedGame>(data, 1);
        for (int i = 0; i < 2; ++i)
            RunCycle();
    }
    // The game goes first, while the pilots and prototypes its ships were made with are still
    // entered. Being declared last it would go first anyway; the explicit reset keeps that true if
    // the members are reordered.
    ~ShipPilotsTest() override { game.reset(); }

    PlayerUniverse& Universe() { return game->World().GetUniverse(0); }
    // Clears the current universe for the length of the cycle and makes universe 0 current again
    // afterwards, so a test can go on calling ships and pilots directly. If the cycle fails, the
    // assertion leaves this method before universe 0 is set again, but the caller carries on.
    void RunCycle() {
        game->World().ClearCurrentUniverse();
        ASSERT_TRUE(game->RunCycle());
        game->World().SetCurrentUniverse(0);
    }

    // Creates a ship through the same kind of action the game uses, runs it at once instead of
    // waiting for a cycle, and looks the ship up by its id. The defaults give a human ship of
    // squadron 0. The caller borrows the pointer, which is of no use once the ship is destroyed.
    Ship* Make(int exactType, const V& position, int faction = HUMAN_FACTION, int squadron = 0) {
        FighterInitialState state;
        state.squadronId = ObjId(squadron);
        state.exactType = exactType;
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = REGION;
        state.raceType = faction;
        state.transform.SetTranslation(position);
        state.addToUniverse = 1;
        game->World().SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        // The id is read from the action's own initial state, not from the local one above, and is
        // kept because it is the key for the lookup after the action has run.
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&Universe());
        // Tests may search the region straight after this call with no cycle in between, so the
        // lists are put in order here.
        Universe().GetSpaceRegion(REGION).SortLists();
        Ship* ship = nullptr;
        Universe().GetTypedPointer(id, &ship);
        return ship;
    }
    // Gives null when the ship's outermost controller is not a computer pilot. The tests use the
    // result unchecked, so call it for ships that Make gave one.
    static AIPhysicalController* PilotOf(Ship* ship) {
        return dynamic_cast<AIPhysicalController*>(ship->GetMyController());
    }

    // A computer fighter of the melee's first human formation and its
    // formation.
    Ship* FormationFighter(Formation** formation) {
        for (LocationThing* thing : Universe().GetSpaceRegion(REGION).Members()) {
            auto* ship = dynamic_cast<Ship*>(thing);
            // Both the type and the controller's class must match, since the test casts the
            // controller to AIFighterTestController without a further check.
            if (!ship || ship->GetExactType() != TEST_FIGHTER ||
                !dynamic_cast<AIFighterTestController*>(ship->GetMyController()))
                continue;
            AbstractThing* above = nullptr;
            // The assignment inside the condition is intended: a superior that is not a formation
            // writes null through the pointer and the search goes on. The caller may therefore use
            // the formation only when a ship is returned.
            if (Universe().GetPointer(ship->GetSuperiorId(), &above) && (*formation = dynamic_cast<Formation*>(above)))
                return ship;
        }
        return nullptr;
    }

    GameData data;
    // Declared before the prototypes and the pilots, so it is built before them and destroyed
    // after them. Keep this order: what they enter has to be gone before the sandbox closes.
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes behaviorPrototypes;
    ProgramPilots pilots{PILOT_CLASSES};
    std::unique_ptr<StartedGame> game;
};

// Puts a controller of each listed class on a fresh ship and checks its C++ class, its class
// number, its sample frequency and whether it may steer and target. The capital ship class and the
// two demonstration classes are entered for the fixture but have no row here.
TEST_F(ShipPilotsTest, TheObjectDatabaseMakesEachPilotForItsClassAndNoneForTheHumanCapitalClass) {
    const struct {
        int type;
        // A reference, because type_info objects cannot be copied.
        const std::type_info& made;
        int frequency;
        bool allowed;
    } cases[] = {
        {AI_DO_NOTHING_CONTROLLER_CLASS, typeid(AIDoNothingController), SAMPLE_EVERY_CYCLE, true},
        {AI_FIGHTER_CONTROLLER_CLASS, typeid(AIFighterController), SAMPLE_EVERY_CYCLE, true},
        {AI_TRANSPORT_CONTROLLER_CLASS, typeid(AITransportController), SAMPLE_EVERY_CYCLE, true},
        {AI_MISSILE_CONTROLLER_CLASS, typeid(AIDoNothingController), SAMPLE_EVERY_CYCLE, true},
        {AI_FIGHTER_TEST_CONTROLLER_CLASS, typeid(AIFighterTestController), SAMPLE_EVERY_CYCLE, true},
        {REMOTE_FIGHTER_CONTROLLER_CLASS, typeid(AINullController), SAMPLE_EVERY_CYCLE, false},
        {REMOTE_CAPITAL_CONTROLLER_CLASS, typeid(AINullController), SAMPLE_EVERY_CYCLE, false},
    };
    for (const auto& c : cases) {
        // A new ship for each row, so that one row's controller does not end up on top of
        // another's.
        Ship* ship = Make(FIGHTER, V(0, 0, 30000));
        BaseController* before = ship->GetMyController();
        ObjectDatabase::CreateController(c.type, ship);
        BaseController* made = ship->GetMyController();
        // CreateController's outcome is read back from the ship. A different outermost controller
        // shows that one was really made, where the old one left in place could pass some of the
        // later checks.
        ASSERT_NE(before, made) << c.type;
        // Compares the exact class, so a derived controller would fail where a dynamic_cast would
        // accept it.
        EXPECT_EQ(c.made, typeid(*made)) << c.type;
        // The number asked for must be kept even where classes share an implementation: the
        // missile class is made as an AIDoNothingController, yet has to report
        // AI_MISSILE_CONTROLLER_CLASS.
        EXPECT_EQ(c.type, made->GetClassType());
        EXPECT_EQ(c.frequency, made->GetSampleFrequency()) << c.type;
        auto* pilot = dynamic_cast<AIPhysicalController*>(made);
        ASSERT_NE(nullptr, pilot);
        EXPECT_EQ(c.allowed, pilot->AllowedToNavigate()) << c.type;
        EXPECT_EQ(c.allowed, pilot->AllowedToTarget()) << c.type;
    }
    Ship* ship = Make(FIGHTER, V(0, 0, 31000));
    EXPECT_FALSE(ObjectDatabase::HasControllerClass(HUMAN_CAPITAL_CONTROLLER_CLASS));
    EXPECT_ANY_THROW(ObjectDatabase::CreateController(HUMAN_CAPITAL_CONTROLLER_CLASS, ship));
}

// A person's ship carries its type's computer pilot beneath the person's
// controller. In the other programs the null controller stands for the
// person, and must keep that pilot from flying the ship as the person's own
// controller does at home, or the programs' copies of the ship part.
TEST_F(ShipPilotsTest, UnderTheNullControllerTheShipsOwnPilotNeitherTargetsNorSteers) {
    // The first pass is the control. It shows that the same pilot in the same setting does attack
    // and move, so that standing still in the second pass can be put down to the null controller.
    for (const bool remote : {false, true}) {
        // The pairs stand 10000 apart because the first pair is still in the region when the
        // second is made.
        const double z = remote ? 90000 : 80000;
        Ship* me = Make(FIGHTER, V(0, 0, z));
        // The demonstration attacker takes any ship of another squadron.
        Ship* enemy = Make(FIGHTER, V(0, 400, z + 3000), RAIDER_FACTION, 7);
        // Put on top of the pilot the ship already has, which becomes the inner controller
        // examined further down.
        if (remote)
            ObjectDatabase::CreateController(REMOTE_FIGHTER_CONTROLLER_CLASS, me);
        auto* outer = dynamic_cast<PhysicalController*>(me->GetMyController());
        ASSERT_NE(nullptr, outer);
        // A copy, so the comparisons after the cycles are with the place where the ship began.
        const V start = me->GetPosition();
        for (int i = 0; i < 16; ++i)
            RunCycle();
        if (!remote) {
            EXPECT_EQ(enemy->GetId(), outer->GetCurrentTarget()) << "the attacker takes the enemy";
            EXPECT_NE(start, me->GetPosition()) << "and flies at it";
            continue;
        }
        auto* beneath = dynamic_cast<PhysicalController*>(static_cast<AbstractController*>(outer)->GetInnerController());
        ASSERT_NE(nullptr, beneath);
        // The ban has to reach the inner pilot itself. If only the outer controller refused, the
        // pilot beneath could still pick targets and steer.
        EXPECT_FALSE(beneath->AllowedToNavigate());
        EXPECT_FALSE(beneath->AllowedToTarget());
        EXPECT_EQ(nullId, outer->GetCurrentTarget());
        // Exact equality is meant: Make sets no velocity, so a ship that nobody steers should not
        // have moved at all.
        EXPECT_EQ(start, me->GetPosition());
    }
}

// Where the null controller stands for a person, the player's record names
// the ship (as the person's controller makes it at home) and must let it go
// with the ship: the record is in the world checksum of every program.
TEST_F(ShipPilotsTest, AShipUnderTheNullControllerIsLetGoByItsPlayersRecordWhenDestroyed) {
    Ship* ship = Make(FIGHTER, V(0, 0, 100000));
    ObjectDatabase::CreateController(REMOTE_FIGHTER_CONTROLLER_CLASS, ship);
    const ObjId id = ship->GetId();
    MeridanePlayer& player = Universe().GetPlayer(id.GetPlayerNum());
    // The sample game may already have given this player a ship; its id is kept so that the record
    // can be put back at the end.
    ObjId before;
    const bool hadShip = player.GetPlayerShipId(&before);
    // Set by hand, because the person's controller that would record the ship is not present on
    // this one.
    player.SetPlayerShipId(id);
    Universe().DestroyObject(id);
    ObjId flown;
    EXPECT_FALSE(player.GetPlayerShipId(&flown)) << "still names " << flown.Value();
    if (hadShip)
        player.SetPlayerShipId(before);
}

// Gives the fighter's formation one goal after another, calls SelectStrategy directly without
// running cycles, and compares the type of the strategy then in force.
TEST_F(ShipPilotsTest, TheGoalDrivenFighterTurnsItsFormationsGoalIntoAStrategy) {
    Formation* formation = nullptr;
    Ship* fighter = FormationFighter(&formation);
    ASSERT_NE(nullptr, fighter);
    auto* pilot = static_cast<AIFighterTestController*>(fighter->GetMyController());
    // Going to a location depends on rank: the leader gets the strategy for it, while a wingman is
    // expected to do nothing. Which of them the search found is not fixed, so the table asks.
    const bool leader = pilot->IsFormationLeader();
    // The order of rows matters, because the same pilot goes through them all. Goal 9 is expected
    // to leave the strategy of the row before it, so moving that row changes its right answer.
    const struct {
        int goal;
        int strategy;
    } cases[] = {
        {GOTO_LOCATION_FIGHTER_GOAL, leader ? GOTO_LOCATION_FIGHTER_STRATEGY : DO_NOTHING_STRATEGY},
        {PATROL_FIGHTER_GOAL, PATROL_FIGHTER_STRATEGY},
        {FORMATION_FLIGHT_FIGHTER_GOAL, DO_NOTHING_STRATEGY},
        {ATTACK_FACTION_FIGHTER_GOAL, ATTACK_FACTION_FIGHTER_STRATEGY},
        {ATTACK_CAPSHIP_FIGHTER_GOAL, ATTACK_CAPSHIP_FIGHTER_STRATEGY},
        {EVADE_TO_LOCATION_FIGHTER_GOAL, EVADE_TO_LOCATION_FIGHTER_STRATEGY},
        {9, EVADE_TO_LOCATION_FIGHTER_STRATEGY}, // unknown: the strategy in force stays
        {DO_NOTHING_FIGHTER_GOAL, DO_NOTHING_STRATEGY},
    };
    const ObjId beaconBefore = pilot->GetCurrentHyperspaceBeaconId();
    for (const auto& c : cases) {
        // One set of values serves all the goals, whichever of its fields a given goal makes use
        // of.
        FighterGoalData data(c.goal, FIGHTER_GOAL_TYPE);
        data.spaceRegionId = 8;
        data.targetFaction = RAIDER_FACTION;
        data.location = V(100, 200, 300);
        data.throttle = 0.5;
        data.patrolId = 1;
        // The old goals go first, so that the new one is the formation's sole goal and the 0
        // entered for the fighter below refers to it.
        formation->DeleteGoals();
        formation->AddGoal(new FighterGoal(data));
        SubordinateEntry entry(fighter->GetId());
        entry.AddGoal(0);
        // The fighter takes its orders through its subordinate entry, so adding a goal to the
        // formation is not enough: the entry has to point at the goal before SelectStrategy runs.
        formation->UpdateSubordinateEntry(entry);
        pilot->SelectStrategy();
        ASSERT_NE(nullptr, pilot->CurrentStrategy()) << c.goal;
        EXPECT_EQ(c.strategy, pilot->CurrentStrategy()->GetType()) << c.goal;
    }
    // A goal naming a region steers for that region's beacon.
    EXPECT_EQ(ObjectDatabase::GetRegionBeaconId(8), pilot->GetCurrentHyperspaceBeaconId());
    EXPECT_EQ(2, pilot->GetNavigationMode());
    EXPECT_NE(beaconBefore, pilot->GetCurrentHyperspaceBeaconId());
    // Without a goal: the do-nothing strategy.
    formation->DeleteGoals();
    // A fresh entry with no goals replaces the old one, which would otherwise still refer to a
    // deleted goal.
    formation->UpdateSubordinateEntry(SubordinateEntry(fighter->GetId()));
    pilot->SelectStrategy();
    EXPECT_EQ(DO_NOTHING_STRATEGY, pilot->CurrentStrategy()->GetType());
}

// Sets the number of locks on each enemy by hand and calls the selection methods directly. The
// enemies begin with two, one and one locks, so each step has a single right answer.
TEST_F(ShipPilotsTest, AnAttackFactionFighterTakesAnUnlockedEnemyElseTheLeastLocked) {
    Ship* me = Make(TEST_FIGHTER, V(0, 0, 40000));
    Ship* twiceLocked = Make(FIGHTER, V(0, 300, 40000), RAIDER_FACTION);
    Ship* onceLocked = Make(FIGHTER, V(0, -300, 40000), RAIDER_FACTION);
    // Has no locks and is as near as the others, so it would be chosen if the faction were not
    // looked at.
    Ship* friendUnlocked = Make(FIGHTER, V(300, 0, 40000), HUMAN_FACTION);
    // 12000 from the fighter and absent from the nearby list at first, so it can be found only by
    // the wider search.
    Ship* farUnlocked = Make(FIGHTER, V(0, 0, 52000), RAIDER_FACTION);
    // Only their ids matter: they are what fills the lock lists.
    Ship* lockers[] = {Make(FIGHTER, V(0, 0, 60000)), Make(FIGHTER, V(0, 0, 61000))};
    PilotOf(twiceLocked)->GetTargetLockList().AddToEnd(lockers[0]->GetId());
    PilotOf(twiceLocked)->GetTargetLockList().AddToEnd(lockers[1]->GetId());
    PilotOf(onceLocked)->GetTargetLockList().AddToEnd(lockers[0]->GetId());
    PilotOf(farUnlocked)->GetTargetLockList().AddToEnd(lockers[0]->GetId());

    AIPhysicalController* pilot = PilotOf(me);
    AIAttackFactionFighterStrategyData data;
    data.enemyFaction = RAIDER_FACTION;
    data.destinationRegionId = REGION;
    pilot->ChangeStrategy(ATTACK_FACTION_FIGHTER_STRATEGY, &data);
    auto* strategy = static_cast<AIAttackFactionFighterStrategy*>(pilot->CurrentStrategy());
    NearbyList nearby;
    // The twice locked ship comes first and the right answer last, all at the same range, so
    // taking the first entry or the nearest would not pass.
    for (Ship* s : {twiceLocked, friendUnlocked, onceLocked})
        nearby.AddToEnd(NearbyInfo(s->GetId(), 300.0));
    int32_t fighters = FIGHTER_GENERAL_TYPE;
    // Nothing nearby is unlocked: the least-locked becomes the target.
    EXPECT_FALSE(strategy->SelectTargetFromList(nearby, fighters, pilot));
    EXPECT_EQ(onceLocked->GetId(), pilot->GetCurrentTarget());
    // The far one, unlocked now, is found in the long-range list.
    PilotOf(farUnlocked)->GetTargetLockList().RemoveAll();
    // The nearby list is not passed, so the strategy looks through what the pilot itself can find.
    // Its true result marks an unlocked enemy.
    EXPECT_TRUE(strategy->SelectTarget(fighters, pilot));
    EXPECT_EQ(farUnlocked->GetId(), pilot->GetCurrentTarget());
    // An unlocked one nearby is taken at once; capital ships are not fighters.
    nearby.AddToEnd(NearbyInfo(farUnlocked->GetId(), 12000.0));
    int32_t capitals = CAPITAL_GENERAL_TYPE;
    // The list holds four fighters and no capital ship, so nothing qualifies, and a failed search
    // must leave the earlier target alone.
    EXPECT_FALSE(strategy->SelectTargetFromList(nearby, capitals, pilot));
    EXPECT_EQ(farUnlocked->GetId(), pilot->GetCurrentTarget());
}

// Each row brings a new patrol into its starting state, applies one event, runs one more pass and
// checks the state, the target and the tasks.
TEST_F(ShipPilotsTest, ThePatrolsThreatMachineFollowsItsTransitionTable) {
    enum Setup { HIT, LOCK_400, LOCK_1500, LOCK_2500, NOTHING, LOCK_GONE, TARGET_GONE };
    // The three lock rows show how range decides: at 400 the patrol attacks, at 1500 it takes the
    // ship as target but goes on patrolling, and at 2500 it ignores the lock.
    const struct {
        const char* name;
        int from;
        Setup event;
        int to;
        bool targetIsThreat;
    } cases[] = {
        {"hit while patrolling", AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, HIT, AI_LETHAL_RESPONSE_FTR_PATROL_STATE, true},
        {"lock at 400", AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, LOCK_400, AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE, true},
        {"lock at 1500", AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, LOCK_1500, AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, true},
        {"lock at 2500", AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, LOCK_2500, AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, false},
        {"hit in lock-on kill", AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE, HIT, AI_LETHAL_RESPONSE_FTR_PATROL_STATE, true},
        {"lock let go", AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE, LOCK_GONE, AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, false},
        {"attacker gone", AI_LETHAL_RESPONSE_FTR_PATROL_STATE, TARGET_GONE, AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, false},
        {"lethal, nothing new", AI_LETHAL_RESPONSE_FTR_PATROL_STATE, NOTHING, AI_LETHAL_RESPONSE_FTR_PATROL_STATE, true},
    };
    double z = 70000;
    for (const auto& c : cases) {
        // Each row has its own place, from 80000 for the first to 150000 for the eighth, away from
        // the ships of earlier rows.
        z += 10000;
        Ship* me = Make(TEST_FIGHTER, V(0, 0, z));
        // Events that are not locks use 300, which is inside the range of the attacking response.
        // The row that starts in the lock-on state needs that to get there.
        const double at = c.event == LOCK_400 ? 400 : c.event == LOCK_1500 ? 1500 : c.event == LOCK_2500 ? 2500 : 300;
        Ship* threat = Make(FIGHTER, V(0, 0, z + at + 20), RAIDER_FACTION);
        AIPhysicalController* pilot = PilotOf(me);
        AIPatrolFighterStrategyData data;
        pilot->ChangeStrategy(PATROL_FIGHTER_STRATEGY, &data);
        auto* patrol = static_cast<AIPatrolFighterStrategy*>(pilot->CurrentStrategy());
        // A response lasts this many passes. The rows run only a few, so no change of state seen
        // below can come from a response running out.
        ASSERT_EQ(3840u, patrol->HostileStateLifetime());
        EXPECT_EQ(STRATEGY_RUNNING, patrol->Execute(pilot)) << c.name; // plans the patrol
        // Into the starting state the way play gets there.
        if (c.from == AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE) {
            pilot->GetTargetLockList().AddToEnd(threat->GetId());
            // The patrol judges a lock by data the pilot has stored, so the update must come
            // between adding the lock and the pass. The hit in the other branch is noticed without
            // it.
            pilot->UpdateData();
            patrol->Execute(pilot);
        } else if (c.from == AI_LETHAL_RESPONSE_FTR_PATROL_STATE) {
            pilot->SetLastAttacker(threat->GetId());
            patrol->Execute(pilot);
        }
        // Stops here if the preparation failed, since the event would otherwise be tested from the
        // wrong state.
        ASSERT_EQ(c.from, patrol->StrategyState()) << c.name;
        const int tasksBefore = patrol->TaskCount();
        switch (c.event) {
        case HIT: pilot->SetLastAttacker(threat->GetId()); break;
        case LOCK_400:
        case LOCK_1500:
        case LOCK_2500:
            pilot->GetTargetLockList().AddToEnd(threat->GetId());
            break;
        case LOCK_GONE: pilot->GetTargetLockList().RemoveAll(); break;
        case TARGET_GONE: {
            // The id is copied out before the ship is destroyed, as the pointer cannot be read
            // afterwards. Setting the pointer to null also makes the target comparison below come
            // out false, as the row expects.
            const ObjId gone = threat->GetId();
            Universe().DestroyObject(gone);
            threat = nullptr;
            ASSERT_FALSE(Universe().IsValid(gone)) << c.name;
            break;
        }
        case NOTHING: break;
        }
        // The locked flag and the stored range follow, as the data update
        // that runs before every think keeps them.
        pilot->UpdateData();
        patrol->Execute(pilot);
        EXPECT_EQ(c.to, patrol->StrategyState()) << c.name;
        EXPECT_EQ(c.targetIsThreat, threat && pilot->GetCurrentTarget() == threat->GetId()) << c.name;
        if (c.to != AI_PATROLLING_RESPONSE_FTR_PATROL_STATE) {
            EXPECT_EQ(FTR_FTR_ATTACK_TASK, patrol->CurrentTask()->GetType()) << c.name;
        }
        if (c.from != AI_PATROLLING_RESPONSE_FTR_PATROL_STATE && c.to == AI_PATROLLING_RESPONSE_FTR_PATROL_STATE) {
            // Going back to patrol removes the attack task. With 2 tasks before, 2 - 1 + 0 leaves
            // 1; with 1 before, 1 - 1 + 1 is again 1, because an emptied plan is filled anew.
            EXPECT_EQ(tasksBefore - 1 + (tasksBefore == 1 ? 1 : 0), patrol->TaskCount()) << c.name;
        }
        if (c.event == HIT && c.from == AI_PATROLLING_RESPONSE_FTR_PATROL_STATE) {
            // Entering the lethal state uses up the hit; left standing, it would count as a new
            // attack on a later pass.
            EXPECT_FALSE(pilot->WasAttacked()) << c.name;
        }
    }
}

// Calls the patrol directly with no cycles between, so neither ship moves and the threat stays
// alive: the count of passes is what ends the response.
TEST_F(ShipPilotsTest, AResponseEndsAfterItsLifetimeOfPasses) {
    Ship* me = Make(TEST_FIGHTER, V(0, 0, 200000));
    Ship* threat = Make(FIGHTER, V(0, 0, 200300), RAIDER_FACTION);
    AIPhysicalController* pilot = PilotOf(me);
    AIPatrolFighterStrategyData data;
    pilot->ChangeStrategy(PATROL_FIGHTER_STRATEGY, &data);
    auto* patrol = static_cast<AIPatrolFighterStrategy*>(pilot->CurrentStrategy());
    patrol->Execute(pilot);
    pilot->SetLastAttacker(threat->GetId());
    patrol->Execute(pilot);
    ASSERT_EQ(AI_LETHAL_RESPONSE_FTR_PATROL_STATE, patrol->StrategyState());
    // The entering pass counts as the first; the state ends on the pass that
    // takes the count past the lifetime.
    for (uint32_t pass = 2; pass <= patrol->HostileStateLifetime(); ++pass)
        patrol->Execute(pilot);
    // With a lifetime of 3840, the entering pass is 1 and the loop makes passes 2 to 3840, so the
    // response is still in force here. The next call is pass 3841 and ends it.
    EXPECT_EQ(AI_LETHAL_RESPONSE_FTR_PATROL_STATE, patrol->StrategyState());
    patrol->Execute(pilot);
    EXPECT_EQ(AI_PATROLLING_RESPONSE_FTR_PATROL_STATE, patrol->StrategyState());
    // The target is dropped although the threat still exists, so the patrol does not keep
    // following it.
    EXPECT_EQ(nullId, pilot->GetCurrentTarget());
}

// The whole melee with the program's pilots, and its fighters of the
// goal-driven class sent against a side present in their region: a state
// saved mid-game and read back goes on checksum for checksum.
class ShipPilotsLockStep : public testing::Test {
protected:
    // Sends every goal-driven fighter of the local universe against the
    // Ithari; answers how many.
    static int SendFightersIn(WholeGame& game) {
        int sent = 0;
        // The local universe is made current while strategies are changed outside a cycle, and
        // cleared again before returning so that the next cycle starts without one.
        game.World().SelectLocalUniverse();
        PlayerUniverse& universe = game.Universe(0);
        for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r)
            for (LocationThing* thing : universe.GetSpaceRegion(r).Members())
                if (auto* pilot = dynamic_cast<AIFighterTestController*>(thing->GetMyController())) {
                    AIAttackFactionFighterStrategyData data;
                    data.enemyFaction = ITHARI_FACTION;
                    // Their own region is the destination, so the fighters look for enemies where
                    // they are.
                    data.destinationRegionId = r;
                    pilot->ChangeStrategy(ATTACK_FACTION_FIGHTER_STRATEGY, &data);
                    ++sent;
                }
        game.World().ClearCurrentUniverse();
        return sent;
    }
    GameFolder folder;
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes behaviorPrototypes;
    // As in the other fixture, the pilots are members while the game is local to the test, so the
    // game is destroyed before them.
    ProgramPilots pilots{PILOT_CLASSES};
};

TEST_F(ShipPilotsLockStep, AGameSavedWithThePilotsFlyingGoesOnAsTheSavedOne) {
    constexpr int SAVE_AT = 58;
    constexpr int CYCLES = 200;
    WholeGame game(1);
    // The game runs a few cycles first, so that the fighters exist with their controllers before
    // they are given orders.
    ASSERT_TRUE(game.RunUntil(4));
    // The orders are given from outside the simulation, so they must come before the save: the
    // second run gets them from the saved state alone.
    ASSERT_GT(SendFightersIn(game), 0);
    ASSERT_TRUE(game.RunUntil(SAVE_AT));
    DataBuffer save(3000000);
    const int savedAt = game.RunCycleSaving(&save);
    ASSERT_GE(savedAt, 0);
    ASSERT_TRUE(game.RunUntil(SAVE_AT + CYCLES));
    // A copy taken before the state is read back, as the second run records its checksums for the
    // same cycle numbers.
    const std::map<int, uint32_t> first = game.ChecksumsByCycle(0);

    // The number of checksums recorded so far. Passing it below leaves out those of the first run;
    // without it, the comparison could match the first run with itself.
    const size_t mark = game.ChecksumsOf(0).size();
    ASSERT_TRUE(game.Read(&save));
    // Reading must put the clock back to the saved cycle, or the two runs would not cover the same
    // cycles.
    ASSERT_EQ(savedAt, game.LocalCycle());
    ASSERT_TRUE(game.RunUntil(SAVE_AT + CYCLES));
    const std::map<int, uint32_t> again = game.ChecksumsByCycle(0, mark);
    // Compares cycles 59 to 257. The first differing cycle ends the test, which names where the
    // runs part; a cycle missing from either map makes at() throw.
    for (int c = SAVE_AT + 1; c < SAVE_AT + CYCLES; ++c)
        ASSERT_EQ(first.at(c), again.at(c)) << "cycle " << c;

    // Guards against an empty success: two runs with idle pilots would also agree, so at least one
    // fighter must have a target at the end.
    int targeting = 0;
    game.World().SelectLocalUniverse();
    for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r)
        for (LocationThing* thing : game.Universe(0).GetSpaceRegion(r).Members())
            if (auto* pilot = dynamic_cast<AIFighterTestController*>(thing->GetMyController()))
                targeting += pilot->GetCurrentTarget() != nullId ? 1 : 0;
    game.World().ClearCurrentUniverse();
    EXPECT_GT(targeting, 0) << "the fighters took enemies as targets";
}

} // namespace
