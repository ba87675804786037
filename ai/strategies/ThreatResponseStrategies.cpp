/*
 * Flies squadron patrols that turn into a response when the ship is hit or locked on. The fighter
 * strategies move between patrolling, lock-on kill and lethal, pushing a test task over the patrol
 * for a response and popping it to return, with a count of passes that limits how long a response
 * lasts. The capital-ship strategy keeps its patrol task and answers with targets and turret
 * orders instead. Both read attacker, lock and target from the controller, settle their state
 * first and then let the base pass run the task stack, so state, target and stack have to change
 * together.
 */
#include "ai/strategies/ThreatResponseStrategies.h"

#include <cmath>

#include "ai/AIConstants.h"
#include "ai/AIPhysicalController.h"
#include "ai/AITask.h"
#include "ai/controllers/TurretOrders.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "ai/strategies/PatrolRoutes.h"
#include "ai/strategies/StrategyRegistration.h"
#include "ai/tasks/AITaskRecords.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/PhysicalThing.h"

namespace {

bool IsValidNow(const ObjId& id) { return TheCurrentUniverse().IsValid(id); }

// Seconds of the constants file as counted passes.
uint32_t LifetimeCycles(double seconds) { return uint32_t(std::trunc(seconds)) * 16u; }

// The texts ChangeState reports with, one set for each enumeration's names. Strategies keep a
// pointer to their set, which therefore has to last as long as the program.
const AIFighterThreatResponseStrategy::Texts TEST_TEXTS = {
    "newState > AI_INVALID_TEST_THREAT_RESPONSE_STATE",
    "newState < AI_NUMBER_OF_TEST_THREAT_RESPONSE_STATE",
    "newState == AI_TEST_THREAT_RESPONSE_LETHAL || newState != strategyState",
    "newState != AI_TEST_THREAT_RESPONSE_LOCKON_KILL || strategyState != AI_TEST_THREAT_RESPONSE_LETHAL",
};

// Only the wording differs from the set above: the shared ChangeState compares with the test
// enumeration's values for both.
const AIFighterThreatResponseStrategy::Texts FTR_DEMO_TEXTS = {
    "newState > AI_INVALID_FTR_DEMO_THREAT_RESPONSE_STATE",
    "newState < AI_NUMBER_OF_FTR_DEMO_THREAT_RESPONSE_STATES",
    "newState == AI_FTR_DEMO_THREAT_RESPONSE_LETHAL || newState != strategyState",
    "newState != AI_FTR_DEMO_THREAT_RESPONSE_LOCKON_KILL || strategyState != AI_TEST_THREAT_RESPONSE_LETHAL",
};

} // namespace

bool PushSquadronPatrol(AIStrategy& strategy, AIPhysicalController* controller) {
    auto* myShip = dynamic_cast<Ship*>(controller->GetOwner());
    ASSERT_AS(myShip, "dynamic_cast<const Ship *>(controller->GetOwner())");
    if (!myShip)
        return false;
    // Both outputs start unset because a squadron without a route leaves them untouched, and the
    // test below relies on that.
    int myTaskType = INVALID_AI_TASK_TYPE;
    AITaskData* myTaskData = nullptr;
    const bool assigned =
        AssignHardwiredPatrolData(myShip->GetSquadronId().Value(), myShip->GetSpaceRegionId(), myTaskType, &myTaskData);
    ASSERT_AS(assigned, "AssignHardwiredPatrolData(myShip->GetSquadronId(),myShip->GetSpaceRegionId(),myTaskType,&"
                        "myTaskData)");
    // A squadron without a route leaves the type and record unset: nothing
    // is pushed from them.
    if (!assigned || !myTaskData)
        return false;
    strategy.PushTask(myTaskType, myTaskData);
    // The record is ours to delete, and only after the push has read it.
    delete myTaskData;
    ASSERT_AS(strategy.CurrentTask(), "CurrentTask()");
    ASSERT_AS(strategy.CurrentTask() && strategy.CurrentTask()->GetType() == myTaskType,
              "CurrentTask()->GetType() == myTaskType");
    return true;
}

// ---- The fighter side. ----

AIFighterThreatResponseStrategy::AIFighterThreatResponseStrategy(int type, const Texts& texts)
    : AIStrategy(type), texts(&texts), strategyState(-1), hostileStateLifetime(0), stateCycleCount(0),
      lethalLockResponseRadius(-1.0), counterLockResponseRadius(-1.0) {}

// A strategy made for play starts with a lifetime in passes, taken from whole seconds at 16 passes
// each: 20.7 seconds would give 20 * 16 = 320.
AIFighterThreatResponseStrategy::AIFighterThreatResponseStrategy(const AIStrategyData* data, const Texts& texts)
    : AIStrategy(data), texts(&texts), strategyState(0),
      hostileStateLifetime(LifetimeCycles(aiConstants.defaultHostileStateLifetime)), stateCycleCount(0),
      lethalLockResponseRadius(LETHAL_LOCK_RESPONSE_RADIUS), counterLockResponseRadius(COUNTER_LOCK_RESPONSE_RADIUS) {
    CheckRadii();
}

AIFighterThreatResponseStrategy::AIFighterThreatResponseStrategy(DataBuffer* buffer, const Texts& texts)
    : AIStrategy(buffer), texts(&texts) {
    // The base constructor has already read its own part, so these reads must follow the order in
    // which Write puts the fields after the base record.
    buffer->Read(strategyState);
    buffer->Read(hostileStateLifetime);
    buffer->Read(stateCycleCount);
    buffer->Read(lethalLockResponseRadius);
    buffer->Read(counterLockResponseRadius);
    CheckRadii();
}

// Called where radii come from the constants or a buffer, not for the prototype, whose radii of -1
// would fail. The lethal radius must be the smaller: a locker is first targeted within the outer
// radius and fought only inside the inner one.
void AIFighterThreatResponseStrategy::CheckRadii() const {
    ASSERT_AS(lethalLockResponseRadius > 0.0, "lethalLockResponseRadius > 0.0");
    ASSERT_AS(lethalLockResponseRadius < counterLockResponseRadius,
              "lethalLockResponseRadius < counterLockResponseRadius");
}

void AIFighterThreatResponseStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    buffer->Write(strategyState, 4);
    buffer->Write(hostileStateLifetime, 4);
    // The count is saved with the lifetime, so a restored response goes on with its remaining
    // passes instead of starting over.
    buffer->Write(stateCycleCount, 4);
    buffer->WriteData(&lethalLockResponseRadius, sizeof lethalLockResponseRadius);
    buffer->WriteData(&counterLockResponseRadius, sizeof counterLockResponseRadius);
}

bool AIFighterThreatResponseStrategy::SelectTask(AIPhysicalController* controller) {
    // Execute does this too when it finds the stack empty at its start; here it covers a stack
    // that empties after that check. While patrolling it does nothing.
    EndResponseWithoutTasks(controller);
    PushSquadronPatrol(*this, controller);
    return true;
}

void AIFighterThreatResponseStrategy::PushResponseTask(AIPhysicalController* /*controller*/) {
    // A full stack gives up its top task to make room. The response then lies above the remaining
    // tasks, and popping it brings the ship back to them.
    if (TaskStackFull())
        PopTask();
    const AITestTaskData record;
    PushTask(AI_TEST_TASK, &record);
    ASSERT_AS(CurrentTask(), "CurrentTask()");
    ASSERT_AS(CurrentTask() && CurrentTask()->GetType() == AI_TEST_TASK, "CurrentTask()->GetType() == AI_TEST_TASK");
}

// For use during a response only: it pops whatever is on top, and ChangeState reports a step from
// patrolling to patrolling.
void AIFighterThreatResponseStrategy::EndResponse(AIPhysicalController* controller) {
    PopTask();
    ClearTarget(controller);
    ChangeState(AI_TEST_THREAT_RESPONSE_PATROLLING);
}

// The response's test task ends when its lifetime runs out and the patrol
// under it at the route's end: the stack can empty in the middle of a
// response. Then the response is over, as when its target is gone, and the
// ship patrols again. Every universe ends it alike.
void AIFighterThreatResponseStrategy::EndResponseWithoutTasks(AIPhysicalController* controller) {
    // Patrolling has no response to end, and ChangeState would report the repeated state.
    if (strategyState == AI_TEST_THREAT_RESPONSE_PATROLLING)
        return;
    Trace(TRACE_AI, "Strategy -> response ends with its tasks\n");
    ClearTarget(controller);
    ChangeState(AI_TEST_THREAT_RESPONSE_PATROLLING);
}

int AIFighterThreatResponseStrategy::Execute(AIPhysicalController* controller) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    // With no task there is nothing to pop, so the response ends without EndResponse and the base
    // pass plans anew. This pass is not counted, and a hit waits with its flag still set.
    if (!CurrentTask()) {
        EndResponseWithoutTasks(controller);
        return AIStrategy::Execute(controller);
    }
    // Without leave to target, the state rules and the count of passes both stand still; only the
    // tasks run.
    if (!controller->AllowedToTarget())
        return AIStrategy::Execute(controller);

    const ObjId attacker = controller->GetLastAttacker();
    // The flag alone is not enough: a hit without a known attacker counts as no attack, since
    // there would be nobody to target.
    const bool attacked = controller->WasAttacked() && attacker != nullId;
    // An attacker that no longer resolves ends the state's rules for this
    // pass; the pass is still counted.
    switch (strategyState) {
    case AI_TEST_THREAT_RESPONSE_PATROLLING:
        if (attacked) {
            // Leaves the attacked flag set, so the next pass looks at the attacker again.
            if (!IsValidNow(attacker))
                break;
            SetTarget(attacker, controller);
            PushResponseTask(controller);
            // This hit is answered; left set, the flag would still read as a new attack in a later
            // pass.
            controller->ClearAttacked();
            Trace(TRACE_AI, "Strategy -> Lethal mode active\n");
            ChangeState(AI_TEST_THREAT_RESPONSE_LETHAL);
        } else if (controller->IsTargetLocked()) {
            // A target already held is kept; a locker is sought only when there is none, and
            // within the wider radius.
            if (controller->GetCurrentTarget() == nullId)
                controller->TargetLockerWithin(counterLockResponseRadius);
            // Being locked on is answered only at close range. With radii of 500 and 1000, say, a
            // locker at 800 may become the target, but the response waits until it is nearer than
            // 500.
            if (controller->GetCurrentTarget() != nullId && controller->GetTargetRange() < lethalLockResponseRadius) {
                PushResponseTask(controller);
                Trace(TRACE_AI, "Strategy -> Lockon kill active\n");
                ChangeState(AI_TEST_THREAT_RESPONSE_LOCKON_KILL);
            }
        } else if (controller->GetCurrentTarget() != nullId && !controller->CurrentTargetHasLock()) {
            // Nobody locks on any more, so the target is let go; otherwise it would keep the next
            // locker from being chosen above.
            ClearTarget(controller);
        }
        break;
    case AI_TEST_THREAT_RESPONSE_LOCKON_KILL:
        if (attacked) {
            if (!IsValidNow(attacker)) {
                // Unlike in patrolling, the flag is cleared: kept, it would lead every pass into
                // this branch and the lock test below would not be reached.
                controller->ClearAttacked();
                break;
            }
            if (controller->GetCurrentTarget() != attacker)
                SetTarget(attacker, controller);
            Trace(TRACE_AI, "Strategy -> To lethal from lockon\n");
            // No task is pushed, as the one from entering lock-on kill serves the lethal state
            // too. The change of state restarts the count, so the lethal state gets a full
            // lifetime.
            ChangeState(AI_TEST_THREAT_RESPONSE_LETHAL);
        } else if (!controller->CurrentTargetHasLock() || !IsValidNow(controller->GetCurrentTarget())) {
            // The lock or the target is gone: the same steps as EndResponse, with a trace of their
            // own.
            PopTask();
            ClearTarget(controller);
            Trace(TRACE_AI, "Strategy -> lockon kill ends\n");
            ChangeState(AI_TEST_THREAT_RESPONSE_PATROLLING);
        }
        break;
    case AI_TEST_THREAT_RESPONSE_LETHAL:
        // While the target is valid this state has no rule but its lifetime; new hits do not
        // change the target.
        if (!IsValidNow(controller->GetCurrentTarget())) {
            // The lost target was also the last attacker, so there is no one else to turn to. Two
            // null ids compare equal and end the response as well.
            if (controller->GetCurrentTarget() == attacker) {
                EndResponse(controller);
            } else if (attacker != nullId && IsValidNow(attacker)) {
                SetTarget(attacker, controller);
                // Lethal to lethal does not reset the count: changing targets gives the response
                // no extra time. If the other attacker is invalid too, the state simply lasts
                // until its lifetime is over.
                ChangeState(AI_TEST_THREAT_RESPONSE_LETHAL);
            }
        }
        break;
    default:
        ASSERT_AS(false, "!\"invalid strategy state\\n\"");
        break;
    }
    // Reached from every case, the early breaks included, because the call itself counts the pass.
    // A response ended above is already back in patrolling, which does not time out, so it is not
    // ended twice.
    if (StateTimedOut()) {
        Trace(TRACE_AI, "Strategy -> Lethal state times out\n");
        EndResponse(controller);
    }
    return AIStrategy::Execute(controller);
}

bool AIFighterThreatResponseStrategy::SelectPatrolTarget(AIPhysicalController* controller) {
    // The list is refreshed first, so the search does not run over the entries of an earlier pass.
    controller->UpdateNearbyObjects();
    const NearbyList& nearby = controller->GetNearbyObjectsInterface().GetAllNearby();
    const auto* myShip = dynamic_cast<const Ship*>(controller->GetOwner());
    // Index 0 marks the end of the list. The first ship of another squadron wins by list order,
    // not by distance.
    for (uint16_t i = nearby.GetFirst(); i != 0; i = nearby.GetNext(i)) {
        const ObjId id = nearby.GetItem(i).id;
        LocationThing* otherThing = nullptr;
        if (!TheCurrentUniverse().GetPointer(id, &otherThing) || !otherThing)
            continue;
        ASSERT_AS(myShip, "dynamic_cast<const Ship*>(controller->GetOwner())");
        const auto* other = dynamic_cast<const Ship*>(otherThing);
        // Something that is not a ship is reported and then passed over by the test below.
        ASSERT_AS(other, "dynamic_cast<const Ship*>(otherThing)");
        if (myShip && other && other->GetSquadronId() != myShip->GetSquadronId()) {
            SetTarget(id, controller);
            return true;
        }
    }
    // Entries without a usable target are reported; an empty list is an ordinary case and stays
    // quiet.
    if (!nearby.IsEmpty())
        ASSERT_AS(false, "!\"AI->No Target!\\n\"");
    return false;
}

void AIFighterThreatResponseStrategy::ChangeState(int newState) {
    ASSERT_AS(newState > AI_INVALID_TEST_THREAT_RESPONSE_STATE, texts->aboveInvalid);
    ASSERT_AS(newState < AI_NUMBER_OF_TEST_THREAT_RESPONSE_STATE, texts->belowCount);
    // Only the lethal state may be entered again from itself, which happens when its target is
    // replaced.
    ASSERT_AS(newState == AI_TEST_THREAT_RESPONSE_LETHAL || newState != strategyState, texts->onlyLethalAgain);
    // A lethal response does not step down to lock-on kill; it has to return to patrolling first.
    ASSERT_AS(newState != AI_TEST_THREAT_RESPONSE_LOCKON_KILL || strategyState != AI_TEST_THREAT_RESPONSE_LETHAL,
              texts->noStepDown);
    // The count belongs to the state: patrolling to lethal sets it to 0, while lethal to lethal at
    // 300 leaves it at 300.
    if (newState != strategyState)
        stateCycleCount = 0;
    strategyState = newState;
}

// Counts one pass and tells whether a response has outlived its lifetime. With 320, counts 1 to
// 320 pass and 321 times out; the pass that enters a state is already its first. Patrolling is
// counted but has no limit.
bool AIFighterThreatResponseStrategy::StateTimedOut() {
    ++stateCycleCount;
    return stateCycleCount > hostileStateLifetime && strategyState != AI_TEST_THREAT_RESPONSE_PATROLLING;
}

// The constructors add nothing but the texts for ChangeState; state, radii and lifetime are set up
// by the shared class.
AITestStrategy::AITestStrategy(int type) : AIFighterThreatResponseStrategy(type, TEST_TEXTS) {}
AITestStrategy::AITestStrategy(const AIStrategyData* data) : AIFighterThreatResponseStrategy(data, TEST_TEXTS) {}
AITestStrategy::AITestStrategy(DataBuffer* buffer) : AIFighterThreatResponseStrategy(buffer, TEST_TEXTS) {}

AIStrategy* AITestStrategy::CreateFromData(const AIStrategyData* data) const {
    ASSERT_AS(dynamic_cast<const AITestStrategyData*>(data), "dynamic_cast<const AITestStrategyData*>(data)");
    return new AITestStrategy(data);
}

AITestTaskStrategy::AITestTaskStrategy(int type) : AIFighterThreatResponseStrategy(type, TEST_TEXTS) {}
AITestTaskStrategy::AITestTaskStrategy(const AIStrategyData* data)
    : AIFighterThreatResponseStrategy(data, TEST_TEXTS) {}
AITestTaskStrategy::AITestTaskStrategy(DataBuffer* buffer) : AIFighterThreatResponseStrategy(buffer, TEST_TEXTS) {}

AIStrategy* AITestTaskStrategy::CreateFromData(const AIStrategyData* data) const {
    ASSERT_AS(dynamic_cast<const AITestTaskStrategyData*>(data), "dynamic_cast<const AITestTaskStrategyData*>(data)");
    return new AITestTaskStrategy(data);
}

// Shares the state rules of the two test strategies and differs here in the wording of its
// reports.
AIFighterDemoThreatResponsePatrolStrategy::AIFighterDemoThreatResponsePatrolStrategy(int type)
    : AIFighterThreatResponseStrategy(type, FTR_DEMO_TEXTS) {}
AIFighterDemoThreatResponsePatrolStrategy::AIFighterDemoThreatResponsePatrolStrategy(const AIStrategyData* data)
    : AIFighterThreatResponseStrategy(data, FTR_DEMO_TEXTS) {}
AIFighterDemoThreatResponsePatrolStrategy::AIFighterDemoThreatResponsePatrolStrategy(DataBuffer* buffer)
    : AIFighterThreatResponseStrategy(buffer, FTR_DEMO_TEXTS) {}

AIStrategy* AIFighterDemoThreatResponsePatrolStrategy::CreateFromData(const AIStrategyData* data) const {
    ASSERT_AS(dynamic_cast<const AIFighterDemoThreatResponsePatrolStrategyData*>(data),
              "dynamic_cast<const AIFighterDemoThreatResponsePatrolStrategyData*>(data)");
    return new AIFighterDemoThreatResponsePatrolStrategy(data);
}

// ---- The capital-ship demonstration. ----

AIDemoResponsePatrolStrategy::AIDemoResponsePatrolStrategy(int type)
    : AIStrategy(type), strategyState(AI_INVALID_DEMO_THREAT_RESPONSE_STATE) {}

AIDemoResponsePatrolStrategy::AIDemoResponsePatrolStrategy(const AIStrategyData* data)
    : AIStrategy(data), strategyState(AI_DEMO_THREAT_RESPONSE_PATROLLING) {}

AIDemoResponsePatrolStrategy::AIDemoResponsePatrolStrategy(DataBuffer* buffer) : AIStrategy(buffer) {
    buffer->Read(strategyState);
}

void AIDemoResponsePatrolStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    // The state is the only field added to the base record; target, attacker and response flag are
    // held by the controller.
    buffer->Write(strategyState, 4);
}

AIStrategy* AIDemoResponsePatrolStrategy::CreateFromData(const AIStrategyData* data) const {
    ASSERT_AS(dynamic_cast<const AIDemoResponsePatrolStrategyData*>(data),
              "dynamic_cast<const AIDemoResponsePatrolStrategyData*>(data)");
    return new AIDemoResponsePatrolStrategy(data);
}

bool AIDemoResponsePatrolStrategy::SelectTask(AIPhysicalController* controller) {
    PushSquadronPatrol(*this, controller);
    return true;
}

// Looser than the fighters' version: a state may be entered again from itself, which Respond does
// when it drops a target while patrolling, and no passes are counted.
void AIDemoResponsePatrolStrategy::ChangeState(int newState) {
    ASSERT_AS(newState > AI_INVALID_DEMO_THREAT_RESPONSE_STATE && newState < AI_NUMBER_OF_DEMO_THREAT_RESPONSE_STATE,
              "(newState>AI_INVALID_DEMO_THREAT_RESPONSE_STATE)&&(newState<AI_NUMBER_OF_DEMO_THREAT_RESPONSE_STATE)");
    strategyState = newState;
}

int AIDemoResponsePatrolStrategy::Execute(AIPhysicalController* controller) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    auto* ship = dynamic_cast<Ship*>(controller->GetOwner());
    ASSERT_AS(ship, "dynamic_cast<const Ship *>(controller->GetOwner())");
    // Respond and the turret orders take the ship by reference, so an owner that is not a ship
    // gets the base pass alone.
    if (ship && controller->AllowedToTarget()) {
        const ObjId target = controller->GetCurrentTarget();
        const ObjId attacker = controller->GetLastAttacker();
        // Calm: no one who holds a lock or hit us is the target.
        if (!controller->CurrentTargetHasLock() && ((target != nullId && target != attacker) || attacker == nullId)) {
            // Reached when the target holds no lock and either is not the last attacker or no
            // attacker is known. Target A without a lock and last attacker B is calm; no target
            // and last attacker B is not.
            controller->ClearTarget(this);
            turret_orders::Reset(*ship);
            // Respond reads the flag later in this same pass: counter-targeting then looks for
            // another locker and the lethal state stands down, unless a new hit comes first.
            controller->SetResponseFlag(true);
        } else {
            controller->SetResponseFlag(false);
        }
        // Has to follow the flag's setting above, or it would act on the previous pass's finding.
        Respond(controller, *ship);
    }
    return AIStrategy::Execute(controller);
}

// Turns to the last attacker from patrolling or counter-targeting. False means that the attacker
// is no longer valid and that target, orders and state are unchanged.
bool AIDemoResponsePatrolStrategy::AnswerAttack(AIPhysicalController* controller, Ship& ship) {
    const ObjId attacker = controller->GetLastAttacker();
    // The attacked flag stays set: the next pass looks again.
    if (!IsValidNow(attacker))
        return false;
    SetTarget(attacker, controller);
    turret_orders::HoldFire(ship);
    controller->ClearAttacked();
    ChangeState(AI_DEMO_THREAT_RESPONSE_LETHAL);
    return true;
}

void AIDemoResponsePatrolStrategy::CounterTargetOrStandDown(AIPhysicalController* controller, Ship& ship) {
    ObjId locker;
    if (controller->FindLockerWithin(RESPONSE_RANGE, &locker)) {
        SetTarget(locker, controller);
        // Another locker is in range, so the ship stays in counter-targeting and no change of
        // state is needed.
        turret_orders::FireAtWill(ship);
        return;
    }
    // No locker in range: target, turret orders and state go back together to those of a patrol.
    ClearTarget(controller);
    turret_orders::FireAtTarget(ship);
    ChangeState(AI_DEMO_THREAT_RESPONSE_PATROLLING);
}

// Settles state, target and turret orders for one pass. A fresh hit is looked at before locks,
// range and the response flag in every state. No lifetime is kept here, so the lethal state ends
// by range, flag, or a lost target or attacker.
void AIDemoResponsePatrolStrategy::Respond(AIPhysicalController* controller, Ship& ship) {
    const bool attacked = controller->WasAttacked() && controller->GetLastAttacker() != nullId;
    switch (strategyState) {
    case AI_DEMO_THREAT_RESPONSE_PATROLLING:
        if (attacked) {
            AnswerAttack(controller, ship);
        } else if (controller->IsTargetLocked()) {
            ObjId locker;
            if (controller->FindLockerWithin(RESPONSE_RANGE, &locker)) {
                Trace(TRACE_AI, "CapRespStrategy -> Counter Targeting\n");
                SetTarget(locker, controller);
                turret_orders::FireAtWill(ship);
                ChangeState(AI_DEMO_THREAT_RESPONSE_COUNTER_TARGETING);
            } else if (controller->GetCurrentTarget() != nullId) {
                // Locked on from beyond the response range: an old target is dropped, and the ship
                // remains in patrolling.
                ClearTarget(controller);
                turret_orders::FireAtTarget(ship);
                ChangeState(AI_DEMO_THREAT_RESPONSE_PATROLLING);
            }
        }
        break;
    case AI_DEMO_THREAT_RESPONSE_COUNTER_TARGETING:
        if (attacked) {
            AnswerAttack(controller, ship);
        } else if (controller->GetResponseFlag() || controller->GetTargetRange() > RESPONSE_RANGE) {
            // The flag is used up here, before the search, so one finding leads to one search.
            controller->SetResponseFlag(false);
            CounterTargetOrStandDown(controller, ship);
        }
        break;
    case AI_DEMO_THREAT_RESPONSE_LETHAL:
        if (attacked) {
            const ObjId attacker = controller->GetLastAttacker();
            if (!IsValidNow(attacker)) {
                // The attacker is gone, but a target that is still valid is kept and the state
                // stays lethal. If the target was cleared, the next pass without a hit finds it
                // null and stands down.
                if (!IsValidNow(controller->GetCurrentTarget()))
                    ClearTarget(controller);
                controller->ClearAttacked();
                break;
            }
            // The current target needs no lookup. Another attacker takes its place only when
            // nearer than the response range, so a distant shot does not draw the ship off.
            if (attacker != controller->GetCurrentTarget()) {
                AbstractThing* absThing = nullptr;
                // Gone from the world: the attacked flag stays for the next pass.
                if (!TheCurrentUniverse().GetPointer(attacker, &absThing) || !absThing)
                    break;
                auto* other = dynamic_cast<PhysicalThing*>(absThing);
                ASSERT_AS(other, "dynamic_cast<PhysicalThing*>(absThing)");
                if (other && (other->GetPosition() - ship.GetPosition()).Length() < RESPONSE_RANGE)
                    SetTarget(attacker, controller);
            }
            turret_orders::HoldFire(ship);
            // Cleared even when a distant attacker was passed over: the hit has been weighed, and
            // the flag would otherwise hold off the stand-down tests below.
            controller->ClearAttacked();
        } else if (controller->GetTargetRange() > RESPONSE_RANGE || controller->GetResponseFlag() ||
                   controller->GetLastAttacker() == nullId || controller->GetCurrentTarget() == nullId ||
                   !IsValidNow(controller->GetCurrentTarget())) {
            // One reason is enough to end the response: the target is out of range, missing or
            // invalid, no attacker is known, or Execute found the ship calm.
            controller->SetResponseFlag(false);
            ClearTarget(controller);
            turret_orders::FireAtTarget(ship);
            ChangeState(AI_DEMO_THREAT_RESPONSE_PATROLLING);
        }
        break;
    default:
        ASSERT_AS(false, "!\"invalid strategy state\\n\"");
        break;
    }
}

// May be called again: a type that is still entered is left as it is.
void RegisterThreatResponseStrategies() {
    EnterStrategy<AITestStrategy>(AI_TEST_STRATEGY);
    EnterStrategy<AITestTaskStrategy>(AI_TEST_TASK_STRATEGY);
    EnterStrategy<AIFighterDemoThreatResponsePatrolStrategy>(DEMO_FTR_RESPONSE_PATROL_STRATEGY);
    EnterStrategy<AIDemoResponsePatrolStrategy>(DEMO_RESPONSE_PATROL_STRATEGY);
}
