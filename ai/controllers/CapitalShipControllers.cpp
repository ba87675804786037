/*
 * Flies two kinds of capital ship: a plain one that never takes a strategy, and a demonstration
 * one that runs the response patrol and aims its ship's turrets. On each think the demonstration
 * pilot first lets the turrets update their fire state, then runs the common think. When the
 * patrol strategy sets or drops a target, the call goes both to the turrets, as an order through
 * turret_orders, and to the pilot's own target. Registration must have entered the patrol strategy
 * before the pilot can install it.
 */
#include "ai/controllers/CapitalShipControllers.h"

#include "ai/controllers/CapitalTestController.h"
#include "ai/controllers/FixedStrategyControllers.h"
#include "ai/controllers/TurretOrders.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "ai/strategies/ThreatResponseStrategies.h"
#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "objects/Turret.h"
#include "sim/ActionInfo.h"
#include "world/ObjectTypes.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

// Every directive is deleted; a new-goals directive first selects again.
template <class Controller>
void SelectOnNewGoals(Controller& controller) {
    // NextDirective hands each directive over to this loop, which must free it. Two new-goals
    // directives in one queue select twice.
    while (Directive* directive = controller.NextDirective()) {
        if (directive->GetType() == NEW_GOALS_DIRECTIVE_TYPE)
            controller.SelectStrategy();
        delete directive;
    }
}

} // namespace

// ---- The plain capital ship. ----

BaseController* AICapitolShipController::Clone(AbstractThing* newOwner) const {
    // Uses the constructor that makes a controller from a prototype, not the one with the copy
    // tag, which would carry the state over.
    return new AICapitolShipController(*this, newOwner);
}

// ---- The demonstration response patrol. ----

void AIDemoResponsePatrolController::Think() {
    // Since the turrets go first, a target chosen in the think below reaches this update no sooner
    // than the next think.
    UpdateTurrets();
    AIPhysicalController::Think();
}

void AIDemoResponsePatrolController::UpdateTurrets() {
    auto* myShip = dynamic_cast<Ship*>(GetOwner());
    ASSERT_AS(myShip, "dynamic_cast<const Ship*>(GetOwner())");
    if (!myShip)
        return;
    Table<ObjId>& placements = myShip->GetGunPlacementList();
    // Index 0 ends the walk, so a list whose first index is 0 gives no rounds at all.
    for (uint16_t at = placements.GetFirst(); at != 0; at = placements.GetNext(at)) {
        LocationThing* locPtr = nullptr;
        const bool found = myShip->FindComponent(placements.GetItem(at), &locPtr);
        ASSERT_AS(found, "myShip->FindComponent(theId, &locPtr)");
        // A placement whose turret is gone is passed over.
        if (!found || !locPtr)
            continue;
        // A component of another kind is skipped without a report.
        if (auto* turret = dynamic_cast<Turret*>(locPtr))
            turret->UpdateFireState();
    }
}

void AIDemoResponsePatrolController::SetTarget(AIStrategy* pStrategy, const ObjId& target, double distance) {
    ASSERT_AS(CurrentStrategy() == pStrategy, "CurrentStrategy() == pStrategy");
    SetTargetAndTurrets(target, distance);
}

void AIDemoResponsePatrolController::ClearTarget(AIStrategy* pStrategy) {
    ASSERT_AS(CurrentStrategy() == pStrategy, "CurrentStrategy() == pStrategy");
    ClearTargetAndTurrets();
}

void AIDemoResponsePatrolController::SetTargetAndTurrets(const ObjId& target, double distance) {
    auto* myShip = dynamic_cast<Ship*>(GetOwner());
    ASSERT_AS(myShip, "dynamic_cast<const Ship*>(GetOwner())");
    // With an owner that is no ship there are no turrets to order, yet the pilot still takes the
    // target itself.
    if (myShip)
        turret_orders::SetTarget(*myShip, target);
    PhysicalController::SetTarget(target, distance);
}

void AIDemoResponsePatrolController::ClearTargetAndTurrets() {
    // Naming the class calls the base version directly, without virtual dispatch.
    PhysicalController::ClearTarget();
    auto* myShip = dynamic_cast<Ship*>(GetOwner());
    ASSERT_AS(myShip, "dynamic_cast<const Ship*>(GetOwner())");
    if (myShip)
        turret_orders::Reset(*myShip);
    SetResponseFlag(true);
}

void AIDemoResponsePatrolController::ProcessDirectives() { SelectOnNewGoals(*this); }

bool AIDemoResponsePatrolController::SelectStrategy() {
    // The record is a local and ends with this call, so nothing may keep a pointer to it.
    const AIDemoResponsePatrolStrategyData record;
    ChangeStrategy(DEMO_RESPONSE_PATROL_STRATEGY, &record);
    ASSERT_AS(CurrentStrategy(), "CurrentStrategy()");
    if (!CurrentStrategy())
        return false;
    ASSERT_AS(CurrentStrategy()->GetType() == DEMO_RESPONSE_PATROL_STRATEGY,
              "CurrentStrategy()->GetType() == DEMO_RESPONSE_PATROL_STRATEGY");
    ASSERT_AS(CurrentStrategy()->IsValid(this), "CurrentStrategy()->IsValid(this)");
    return CurrentStrategy()->IsValid(this);
}

// ---- Registration. ----

namespace {

template <class Controller>
void Enter(int classType) {
    if (ObjectDatabase::HasControllerClass(classType))
        return;
    // Static because the database is given only the address; each Controller type gets its own
    // prototype, built on the first call that finds the class missing.
    static Controller prototype(classType);
    if (!ObjectDatabase::HasControllerClass(classType))
        RegisterBaseControllerClass(classType, &prototype);
}

} // namespace

void RegisterCapitalShipControllers() {
    RegisterFixedStrategyControllers();
    RegisterCapitalTestController();
    Enter<AICapitolShipController>(AI_CAPITAL_SHIP_CONTROLLER_CLASS);
    Enter<AIDemoResponsePatrolController>(AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS);
}
