/*
 * Turns the capital-ship goal held for the ship into a running strategy. The queues drive it: a
 * new-goals directive calls SelectStrategy at once, while reports are traced and passed on. An
 * attack-faction goal installs the attack strategy and may set a beacon, the other known goals and
 * the lack of a goal install do-nothing, and an unknown goal type leaves the strategy in force
 * alone. The result tells the caller whether a valid strategy is now in force.
 */
#include "ai/controllers/CapitalTestController.h"

#include "ai/strategies/AIFighterStrategies.h"
#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "sim/ActionInfo.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

void AICapitalTestController::ProcessDirectives() {
    while (Directive* directive = NextDirective()) {
        // Selection runs before the delete and reads the goals from the controller, not from the
        // directive, so nothing of the directive is needed afterwards.
        if (directive->GetType() == NEW_GOALS_DIRECTIVE_TYPE)
            SelectStrategy();
        delete directive;
    }
}

void AICapitalTestController::ProcessReports() {
    while (Report* report = NextReport()) {
        Trace(TRACE_AI, "CapTestCont->CapShip processing report\n");
        DebugTrace("AICapitalTestController -> CapShip processing report.  Who from?\n");
        Dump("AICapitalTestController -> CapShip processing report.  Who from?\n");
        // ForwardOrDelete takes the report over, so this loop must not delete it or touch it
        // again.
        ForwardOrDelete(report);
    }
}

bool AICapitalTestController::SelectStrategy() {
    // Stays at this value when there is no goal or the goal is of another class, so both cases end
    // in the do-nothing strategy.
    int subType = INVALID_CAPSHIP_GOAL;
    const CapShipGoal* goal = nullptr;
    const int numGoals = GetCurrentNumGoals();
    if (numGoals > 0) {
        ASSERT_AS(numGoals == 1, "GetCurrentNumGoals() == 1");
        const Goal* myGoal = GetCurrentGoal(0);
        ASSERT_AS(myGoal && CAPSHIP_GOAL_TYPE == myGoal->GetType(), "CAPSHIP_GOAL_TYPE == myGoal->GetType()");
        goal = dynamic_cast<const CapShipGoal*>(myGoal);
        ASSERT_AS(goal, "dynamic_cast<const CapShipGoal*>(myGoal)");
        if (goal)
            subType = goal->GetCapShipGoalType();
    }
    const char* idleTrace = nullptr;
    switch (subType) {
    case INVALID_CAPSHIP_GOAL:
        // Traced only when a strategy is already in force, so a first selection without goals
        // stays quiet.
        if (CurrentStrategy())
            Trace(TRACE_AI, "AICSTestC::SS > invalid goal > do nothing str\n");
        break;
    case GOTO_LOCATION_CAPSHIP_GOAL: idleTrace = "AICSTestC::SS > goto location goal > do nothing str\n"; break;
    case FOLLOW_ID_CAPSHIP_GOAL: idleTrace = "AICSTestC::SS > follow id goal > do nothing str\n"; break;
    case PATROL_CAPSHIP_GOAL: idleTrace = "AICSTestC::SS > patrol goal > do nothing str\n"; break;
    // No idle trace here: this is the one goal type with a strategy of its own, installed after
    // the switch.
    case ATTACK_FACTION_CAPSHIP_GOAL: break;
    case ATTACK_ID_CAPSHIP_GOAL: idleTrace = "AICSTestC::SS > attack id goal > do nothing str\n"; break;
    case DEFEND_VS_FACTION_CAPSHIP_GOAL:
        idleTrace = "AICSTestC::SS > defend vs. faction goal > do nothing str\n";
        break;
    case EVADE_TO_LOCATION_CAPSHIP_GOAL:
        idleTrace = "AICSTestC::SS > evade to location goal > do nothing str\n";
        break;
    case DO_NOTHING_CAPSHIP_GOAL: idleTrace = "AICSTestC::SS > no nothing goal > do nothing str\n"; break;
    default:
        Trace(TRACE_AI, "AICSTestCtrlr::SelectStrategy -> unknown goal type!\n");
        // Nothing installed: with no strategy there is nothing valid to run.
        if (!CurrentStrategy())
            return false;
        ASSERT_AS(CurrentStrategy()->IsValid(this), "CurrentStrategy()->IsValid(this)");
        return CurrentStrategy()->IsValid(this);
    }
    // Here goal cannot be null: subType leaves its starting value only after the cast succeeded,
    // and the switch labels prove the two values differ.
    if (subType == ATTACK_FACTION_CAPSHIP_GOAL) {
        AIAttackFactionCapShipStrategyData record;
        record.enemyFaction = goal->GetTargetFaction();
        record.destinationRegionId = goal->GetSpaceRegionId();
        ChangeStrategy(ATTACK_FACTION_CAPSHIP_STRATEGY, &record);
        ASSERT_AS(CurrentStrategy(), "CurrentStrategy()");
        // Region 0 keeps the beacon; a region the tables do not hold has no
        // beacon to steer to.
        if (record.destinationRegionId != 0 && record.destinationRegionId > INVALID_SPACE_REGION &&
            record.destinationRegionId < NUMBER_OF_SPACE_REGIONS) {
            PhysicalController::SetCurrentBeacon(ObjectDatabase::GetRegionBeaconId(record.destinationRegionId));
            PhysicalController::SetNavigationMode(2);
        }
    } else {
        if (idleTrace)
            Trace(TRACE_AI, "%s", idleTrace);
        // Do-nothing is requested anew on every such selection, even when it is already the
        // strategy in force.
        const AIDoNothingStrategyData record;
        ChangeStrategy(DO_NOTHING_STRATEGY, &record);
        ASSERT_AS(CurrentStrategy(), "CurrentStrategy()");
        if (subType == INVALID_CAPSHIP_GOAL)
            ASSERT_AS(CurrentStrategy() && CurrentStrategy()->GetType() == DO_NOTHING_STRATEGY,
                      "CurrentStrategy()->GetType() == DO_NOTHING_STRATEGY");
    }
    if (!CurrentStrategy())
        return false;
    ASSERT_AS(CurrentStrategy()->IsValid(this), "CurrentStrategy()->IsValid(this)");
    return CurrentStrategy()->IsValid(this);
}


void RegisterCapitalTestController() {
    constexpr int type = AI_CAPITAL_TEST_CONTROLLER_CLASS;
    if (ObjectDatabase::HasControllerClass(type))
        return;
    // The database receives a pointer to this object, so it must live as long as the program; a
    // local would be gone on return.
    static AICapitalTestController prototype(type);
    if (!ObjectDatabase::HasControllerClass(type))
        RegisterBaseControllerClass(type, &prototype);
}
