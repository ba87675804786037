/*
 * Gives each demonstration or test pilot one strategy, described by a constant plan. A pilot's
 * SelectStrategy passes its plan to InstallFixedStrategy, which makes a fresh record, changes the
 * strategy and reports whether a valid one resulted. The test-behaviour pilot also answers
 * formation queries, which go through OwnFormation to the owner's superior. Registration enters
 * the strategies first and the pilots after them, so that a pilot finds its strategy when it
 * selects.
 */
#include "ai/controllers/FixedStrategyControllers.h"

#include "ai/strategies/AIStrategyRecords.h"
#include "ai/strategies/NavigationStrategies.h"
#include "ai/strategies/ThreatResponseStrategies.h"
#include "command/Formation.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"

namespace {

// Each plan stores one instance of this as its maker, so every install starts from a default-built
// record. The record is destroyed through the base pointer, which calls for a virtual destructor
// in AIStrategyData.
template <class Record>
std::unique_ptr<AIStrategyData> Make() {
    return std::make_unique<Record>();
}

} // namespace

// In each plan the strategy type and the record type must belong together, since ChangeStrategy
// gets both. The third entry is only the text of the type assertion and has to name the same
// strategy.
const FixedStrategyPlan AITestStrategyController::PLAN = {
    AI_TEST_STRATEGY, "AITestStrategyController::SelectStrategy -> Fighter test controller attached\n",
    "CurrentStrategy()->GetType() == AI_TEST_STRATEGY", Make<AITestStrategyData>};
const FixedStrategyPlan AITestTaskController::PLAN = {
    AI_TEST_TASK_STRATEGY, "AITestTaskController::SelectStrategy -> Fighter test controller attached\n",
    "CurrentStrategy()->GetType() == AI_TEST_TASK_STRATEGY", Make<AITestTaskStrategyData>};
const FixedStrategyPlan AITestBehaviorController::PLAN = {
    AI_TEST_BEHAVIOR_STRATEGY, "AITestBehaviorController::SelectStrategy -> Fighter test controller attached\n",
    "CurrentStrategy()->GetType() == AI_TEST_BEHAVIOR_STRATEGY", Make<AITestBehaviorStrategyData>};
const FixedStrategyPlan AIFighterPatrolLoopController::PLAN = {
    PATROL_LOOP_STRATEGY,
    "AIFighterPatrolLoopController::SelectStrategy -> Fighter test patrol loop controller attached\n",
    "CurrentStrategy()->GetType() == PATROL_LOOP_STRATEGY", Make<AIPatrolLoopStrategyData>};
// A null dump line makes the install silent; InstallFixedStrategy tests for it before writing.
const FixedStrategyPlan AIFighterRandomNavController::PLAN = {
    RANDOM_NAV_STRATEGY, nullptr, "CurrentStrategy()->GetType() == RANDOM_NAV_STRATEGY",
    Make<AIRandomNavStrategyData>};
const FixedStrategyPlan AIFighterJitterbugNavController::PLAN = {
    JITTERBUG_NAV_STRATEGY, nullptr, "CurrentStrategy()->GetType() == JITTERBUG_NAV_STRATEGY",
    Make<AIJitterbugNavStrategyData>};
const FixedStrategyPlan AIDemoPatrolLoopController::PLAN = {
    DEMO_PATROL_LOOP_STRATEGY, nullptr, "CurrentStrategy()->GetType() == DEMO_PATROL_LOOP_STRATEGY",
    Make<AIDemoPatrolLoopStrategyData>};
const FixedStrategyPlan AIFighterDemoSimpleAttackController::PLAN = {
    DEMO_SIMPLE_ATTACK_STRATEGY,
    "AIFighterDemoSimpleAttackController::SelectStrategy -> Fighter simple attack controller attached\n",
    "CurrentStrategy()->GetType() == DEMO_SIMPLE_ATTACK_STRATEGY", Make<AIDemoSimpleAttackStrategyData>};
const FixedStrategyPlan AIFighterDemoResponsePatrolController::PLAN = {
    DEMO_FTR_RESPONSE_PATROL_STRATEGY, nullptr, "CurrentStrategy()->GetType() == DEMO_FTR_RESPONSE_PATROL_STRATEGY",
    Make<AIFighterDemoThreatResponsePatrolStrategyData>};

namespace {

// The formation the owner's superior is, or null (reported when the
// superior is something else).
const Formation* OwnFormation(const AbstractThing* owner) {
    const AbstractThing* leaderThing = nullptr;
    // The owner is tested first because the lookup needs its superior's id. A missing owner or a
    // superior not found in the current universe gives null without a report.
    if (!owner || !TheCurrentUniverse().GetConstPointer(owner->GetSuperiorId(), &leaderThing) || !leaderThing)
        return nullptr;
    const auto* formation = dynamic_cast<const Formation*>(leaderThing);
    ASSERT_AS(formation, "dynamic_cast<const Formation*>(leaderThing)");
    return formation;
}

} // namespace

// Does the work of SelectStrategy for all the fixed pilots. False means that no strategy is in
// force after the change, or that the one in force calls itself invalid for this controller.
bool InstallFixedStrategy(AIPhysicalController& controller, const FixedStrategyPlan& plan) {
    if (plan.dumpLine)
        Dump("%s", plan.dumpLine);
    // Held until the function returns, so the record outlives the ChangeStrategy call that reads
    // it through a plain pointer.
    const std::unique_ptr<AIStrategyData> record = plan.makeRecord();
    controller.ChangeStrategy(plan.strategyType, record.get());
    AIStrategy* strategy = controller.CurrentStrategy();
    ASSERT_AS(strategy, "CurrentStrategy()");
    if (!strategy)
        return false;
    ASSERT_AS(strategy->GetType() == plan.strategyType, plan.typeCheck);
    ASSERT_AS(strategy->IsValid(&controller), "CurrentStrategy()->IsValid(this)");
    return strategy->IsValid(&controller);
}

// ---- Formation queries of the test-behaviour pilot. ----

bool AITestBehaviorController::GetFormationLeaderId(ObjId* leaderId) {
    // Without a formation the caller's id is left untouched. With a formation that has no flight
    // leader, nullId is written and the answer is still false, so callers must go by the result.
    const Formation* formation = OwnFormation(GetOwner());
    if (!formation)
        return false;
    *leaderId = formation->GetFlightLeaderId();
    return *leaderId != nullId;
}

bool AITestBehaviorController::GetFormationLeader(LocationThing** leader) {
    const Formation* formation = OwnFormation(GetOwner());
    if (!formation)
        return false;
    // Looks the leader up in the current universe, so this can fail for a leader whose id
    // GetFormationLeaderId does give.
    return TheCurrentUniverse().GetTypedPointer(formation->GetFlightLeaderId(), leader);
}

bool AITestBehaviorController::IsFormationLeader() {
    ObjId leaderId;
    // The order of the tests matters: leaderId is read only after the query succeeded, and the
    // owner only after it proved not null.
    return GetFormationLeaderId(&leaderId) && GetOwner() && leaderId == GetOwner()->GetId();
}

bool AITestBehaviorController::GetFormationType(int* patternType) {
    const Formation* formation = OwnFormation(GetOwner());
    // On false, patternType keeps whatever the caller had in it.
    if (!formation)
        return false;
    *patternType = formation->GetFormationType();
    return true;
}

// ---- Registration. ----

namespace {

template <class Controller>
void Enter(int classType) {
    if (ObjectDatabase::HasControllerClass(classType))
        return;
    // One prototype for each Controller type, static because the database keeps a pointer to it.
    // After a test has taken the class out, the next call enters this same object again.
    static Controller prototype(classType);
    if (!ObjectDatabase::HasControllerClass(classType))
        RegisterBaseControllerClass(classType, &prototype);
}

} // namespace

void RegisterFixedStrategyControllers() {
    // Strategies come before the pilots that install them.
    RegisterThreatResponseStrategies();
    RegisterNavigationStrategies();
    Enter<AITestStrategyController>(AI_TEST_STRATEGY_CONTROLLER_CLASS);
    Enter<AITestTaskController>(AI_TEST_TASK_CONTROLLER_CLASS);
    Enter<AITestBehaviorController>(AI_TEST_BEHAVIOR_CONTROLLER_CLASS);
    Enter<AIFighterPatrolLoopController>(AI_FIGHTER_PATROL_LOOP_CONTROLLER_CLASS);
    Enter<AIFighterRandomNavController>(AI_FIGHTER_RANDOM_NAV_CONTROLLER_CLASS);
    Enter<AIFighterJitterbugNavController>(AI_FIGHTER_JITTERBUG_NAV_CONTROLLER_CLASS);
    Enter<AIDemoPatrolLoopController>(AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS);
    Enter<AIFighterDemoSimpleAttackController>(AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS);
    Enter<AIFighterDemoResponsePatrolController>(AI_DEMO_FTR_RESPONSE_PATROL_CONTROLLER_CLASS);
}
