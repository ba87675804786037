/*
 * Runs the threat machine of both patrol strategies on top of their task stack. On a pass, Execute
 * asks the controller about hits and locks, moves strategyState, and pushes or pops the response
 * task before AIStrategy::Execute works the stack. SelectTask supplies the route task that lies
 * under a response. The state, its pass count and the controller's target have to change together,
 * so the ends of a response clear the target as well as the state. The bodies are templates, built
 * at the end for the two patrol classes.
 */
#include "ai/strategies/AIPatrolStrategies.h"

#include <cmath>

#include "ai/AIConstants.h"
#include "ai/AIPhysicalController.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

using namespace strategy_items;

namespace {

// Passes a response may last: the constant's whole part, sixteen passes a
// unit. A value that no count can hold keeps the constant's default.
uint32_t LifetimeFromConstants() {
    // Read when a strategy is created and then kept in it, so a later change of the constant
    // leaves existing patrols as they are.
    double lifetime = aiConstants.defaultHostileStateLifetime;
    // Written as a negated range so that NaN, which fails both comparisons, is caught too. The
    // upper bound is 268435455; the largest whole part let through, 268435454, gives 4294967264
    // passes and still fits 32 bits.
    if (!(lifetime >= 0.0 && lifetime < double(UINT32_MAX / 16)))
        lifetime = 240.0;
    // The fraction goes before the multiplication: 2.9 gives 32 passes, not 46, and 240 gives
    // 3840. Anything under 1 gives 0, and a response then ends in the pass that starts it.
    return uint32_t(std::trunc(lifetime)) * 16u;
}

} // namespace

// Starts in the patrolling state with a zero count, whereas the constructor from a type number
// leaves the state invalid and the radii at -1. The record must not be null.
template <class Self, class Data>
AIPatrolStrategyOf<Self, Data>::AIPatrolStrategyOf(const Data* data)
    : Base(data), strategyState(AI_PATROLLING_RESPONSE_FTR_PATROL_STATE), hostileStateLifetime(LifetimeFromConstants()),
      lethalLockResponseRadius(LETHAL_LOCK_RESPONSE_RADIUS), counterLockResponseRadius(COUNTER_LOCK_RESPONSE_RADIUS),
      spaceRegionId(data->spaceRegionId), patrolId(data->patrolId) {
    CheckRadii();
}

// Members are initialised in the order the class declares them, so that order is the saved layout.
// Moving a member in the class would shift these reads away from what Write puts out. The lifetime
// comes from the buffer, not from the constants.
template <class Self, class Data>
AIPatrolStrategyOf<Self, Data>::AIPatrolStrategyOf(DataBuffer* buffer)
    : Base(buffer), strategyState(ReadWord<int32_t>(buffer)), hostileStateLifetime(ReadWord<uint32_t>(buffer)),
      stateCycleCount(ReadWord<uint32_t>(buffer)), lethalLockResponseRadius(ReadDouble(buffer)),
      counterLockResponseRadius(ReadDouble(buffer)), spaceRegionId(ReadWord<int32_t>(buffer)),
      patrolId(ReadWord<int32_t>(buffer)) {
    CheckRadii();
}

template <class Self, class Data>
void AIPatrolStrategyOf<Self, Data>::CheckRadii() const {
    // The two radii must form a ring: with 500 and 2000, a locker between them can become the
    // target without being attacked.
    ASSERT_AS(lethalLockResponseRadius > 0.0, "lethalLockResponseRadius > 0.0");
    ASSERT_AS(lethalLockResponseRadius < counterLockResponseRadius, "lethalLockResponseRadius < counterLockResponseRadius");
}

// Keeps the exact order and sizes the buffer constructor reads; a field added here needs its read
// there, at the same place.
template <class Self, class Data>
void AIPatrolStrategyOf<Self, Data>::Write(DataBuffer* buffer) const {
    this->WriteBase(buffer);
    buffer->Write(strategyState, 4);
    buffer->Write(hostileStateLifetime, 4);
    buffer->Write(stateCycleCount, 4);
    WriteDouble(buffer, lethalLockResponseRadius);
    WriteDouble(buffer, counterLockResponseRadius);
    buffer->Write(spaceRegionId, 4);
    buffer->Write(patrolId, 4);
}

template <class Self, class Data>
void AIPatrolStrategyOf<Self, Data>::ChangeState(int newState) {
    ASSERT_AS(newState > AI_INVALID_RESPONSE_FTR_PATROL_STATE, "newState > AI_INVALID_RESPONSE_FTR_PATROL_STATE");
    ASSERT_AS(newState < AI_NUMBER_OF_RESPONSE_FTR_PATROL_STATES, "newState < AI_NUMBER_OF_RESPONSE_FTR_PATROL_STATES");
    // Lethal to lethal is the one permitted change to the same state, used when the target is
    // replaced. The check below also bars a step down from lethal to lock-on kill.
    ASSERT_AS(newState == AI_LETHAL_RESPONSE_FTR_PATROL_STATE || newState != strategyState,
              "newState == AI_LETHAL_RESPONSE_FTR_PATROL_STATE || newState != strategyState");
    ASSERT_AS(newState != AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE || strategyState != AI_LETHAL_RESPONSE_FTR_PATROL_STATE,
              "newState != AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE || strategyState != AI_LETHAL_RESPONSE_FTR_PATROL_STATE");
    // A new state starts its count afresh, but a replaced target in the lethal state does not. A
    // string of attackers therefore shares one lifetime, while going from lock-on kill to lethal
    // grants a full new one.
    if (newState != strategyState)
        stateCycleCount = 0;
    strategyState = newState;
}

template <class Self, class Data>
void AIPatrolStrategyOf<Self, Data>::PushResponseTask() {
    // A full stack gives up its top task to make room, so the task beneath that one is what
    // resumes after the response.
    if (this->TaskStackFull())
        this->PopTask();
    const auto data = Self::ResponseData();
    this->PushTask(Self::RESPONSE_TASK, &data);
    ASSERT_AS(this->CurrentTask(), "CurrentTask()");
    // The null test keeps a missing task, already reported above, from being dereferenced here.
    ASSERT_AS(!this->CurrentTask() || this->CurrentTask()->GetType() == Self::RESPONSE_TASK, Self::RESPONSE_CHECK);
}

// Call only during a response: it pops the top task, taken to be the response's, and ChangeState
// objects to patrolling again while patrolling.
template <class Self, class Data>
void AIPatrolStrategyOf<Self, Data>::EndResponse(AIPhysicalController* controller) {
    this->PopTask();
    this->ClearTarget(controller);
    ChangeState(AI_PATROLLING_RESPONSE_FTR_PATROL_STATE);
}

template <class Self, class Data>
int AIPatrolStrategyOf<Self, Data>::Execute(AIPhysicalController* controller) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    PlayerUniverse& universe = TheCurrentUniverse();
    // Threats are weighed only with a task on the stack. While targeting is not allowed the
    // machine stands still, its pass count included.
    if (this->CurrentTask() && controller->AllowedToTarget()) {
        const ObjId attacker = controller->GetLastAttacker();
        const bool hit = controller->WasAttacked() && attacker != nullId;
        switch (strategyState) {
        case AI_PATROLLING_RESPONSE_FTR_PATROL_STATE:
            if (hit) {
                // An attacker already gone is left for the data update to
                // forget; the lock tests wait for the next pass.
                if (!universe.IsValid(attacker))
                    break;
                // The target is set before the attack task goes on the stack, so the task has it
                // from the start.
                this->SetTarget(attacker, controller);
                PushResponseTask();
                // The lethal state does not look at this flag. Left set, the same hit would start
                // another response once this one is over.
                controller->ClearAttacked();
                Trace(TRACE_AI, "Strategy -> Lethal mode active\n");
                ChangeState(AI_LETHAL_RESPONSE_FTR_PATROL_STATE);
            } else if (controller->IsTargetLocked()) {
                // A target already held is kept. A locker at 1200 becomes the target but draws no
                // attack; if it still has its lock when the range falls to 450, the test below
                // starts the response.
                if (controller->GetCurrentTarget() == nullId)
                    controller->TargetLockerWithin(counterLockResponseRadius);
                if (controller->GetCurrentTarget() != nullId && controller->GetTargetRange() < lethalLockResponseRadius) {
                    PushResponseTask();
                    Trace(TRACE_AI, "Strategy -> Lockon kill active\n");
                    ChangeState(AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE);
                }
            } else if (controller->GetCurrentTarget() != nullId && !controller->CurrentTargetHasLock()) {
                // With no hit and no lock on the ship, a target that has let go of its lock is
                // dropped, so the next locker can be picked.
                this->ClearTarget(controller);
            }
            break;
        case AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE:
            if (hit) {
                if (!universe.IsValid(attacker)) {
                    // Forgets the hit, so the next pass can reach the lock test below instead of
                    // stopping here again.
                    controller->ClearAttacked();
                    break;
                }
                if (controller->GetCurrentTarget() != attacker)
                    this->SetTarget(attacker, controller);
                // No task is pushed: the one from the lock-on response is still on the stack and
                // serves on. A second would need a second pop at the end.
                Trace(TRACE_AI, "Strategy -> To lethal from lockon\n");
                ChangeState(AI_LETHAL_RESPONSE_FTR_PATROL_STATE);
            } else if (!controller->CurrentTargetHasLock() || !universe.IsValid(controller->GetCurrentTarget())) {
                this->PopTask();
                this->ClearTarget(controller);
                Trace(TRACE_AI, "Strategy -> lockon kill ends\n");
                ChangeState(AI_PATROLLING_RESPONSE_FTR_PATROL_STATE);
            }
            break;
        case AI_LETHAL_RESPONSE_FTR_PATROL_STATE: {
            const ObjId target = controller->GetCurrentTarget();
            // Only the target's existence counts here; losing its lock does not end a lethal
            // response.
            if (universe.IsValid(target))
                break;
            // The target was the last attacker and is gone, so nobody is left to answer.
            if (target == attacker) {
                EndResponse(controller);
            } else if (attacker != nullId && universe.IsValid(attacker)) {
                this->SetTarget(attacker, controller);
                ChangeState(AI_LETHAL_RESPONSE_FTR_PATROL_STATE);
            }
            break;
        }
        default: ASSERT_AS(false, "!\"invalid strategy state\\n\""); break;
        }
        // The count goes up first, in the patrolling state too, but entering a response resets it.
        // The pass that starts a response counts as 1, so a lifetime of 3840 ends it on pass 3841.
        // The state test prevents a second pop when the response has just ended above.
        if (StateTimedOut() && strategyState != AI_PATROLLING_RESPONSE_FTR_PATROL_STATE) {
            Trace(TRACE_AI, "Strategy -> Lethal state times out\n");
            EndResponse(controller);
        }
    } else if (!this->CurrentTask()) {
        EndResponseWithoutTasks(controller);
    }
    return AIStrategy::Execute(controller);
}

// The tasks of a response can all end on their own (the attack task with its
// target, the patrol under it at the route's end) and leave the stack empty
// in the middle of the response: then the response is over, as when its
// target is gone, and the ship patrols again. Every universe ends it alike.
template <class Self, class Data>
void AIPatrolStrategyOf<Self, Data>::EndResponseWithoutTasks(AIPhysicalController* controller) {
    // Makes repeated calls harmless, and avoids a change to the same state, which ChangeState
    // reports. Nothing is popped below, as callers come here with an empty stack.
    if (strategyState == AI_PATROLLING_RESPONSE_FTR_PATROL_STATE)
        return;
    Trace(TRACE_AI, "Strategy -> response ends with its tasks\n");
    this->ClearTarget(controller);
    ChangeState(AI_PATROLLING_RESPONSE_FTR_PATROL_STATE);
}

template <class Self, class Data>
bool AIPatrolStrategyOf<Self, Data>::SelectTask(AIPhysicalController* controller) {
    // Repeated here so that the route is not pushed under a state left over from a response.
    EndResponseWithoutTasks(controller);
    auto* myShip = dynamic_cast<Ship*>(controller->GetOwner());
    ASSERT_AS(myShip, "dynamic_cast<const Ship *>(controller->GetOwner())");
    if (!myShip)
        return false;
    int myTaskType = INVALID_AI_TASK_TYPE;
    AITaskData* myTaskData = nullptr;
    // The route follows the ship's present squadron and region; the stored spaceRegionId and
    // patrolId play no part in it.
    const bool assigned =
        AssignHardwiredPatrolData(SquadronNumber(myShip->GetSquadronId()), myShip->GetSpaceRegionId(), myTaskType, &myTaskData);
    // The capital ships' planning always reports; on this ordinary path a
    // trace line says so instead.
    if constexpr (Self::REPORTS_PLANNING)
        Trace(TRACE_AI, "AIPatrolCapShipStrategy::SelectTask -> false\n");
    // A squadron without a route gets a do-nothing task from the route
    // table itself; a false answer means a squadron the table does not know,
    // which both the table and this check report. After the reports the
    // patrol does nothing: the answer left no task type or record to push.
    ASSERT_AS(assigned && myTaskData,
              "AssignHardwiredPatrolData(myShip->GetSquadronId(),myShip->GetSpaceRegionId(),myTaskType,&myTaskData)");
    if (!assigned || !myTaskData) {
        // Covers an answer of false that still handed back a record; deleting a null pointer does
        // nothing.
        delete myTaskData;
        const AIDoNothingTaskData idle;
        this->PushTask(DO_NOTHING_TASK, &idle);
        ASSERT_AS(this->CurrentTask(), "CurrentTask()");
        return true;
    }
    this->PushTask(myTaskType, myTaskData);
    // The record belongs to this function once the table hands it over, so it is freed on this
    // path as on the one above.
    delete myTaskData;
    ASSERT_AS(this->CurrentTask(), "CurrentTask()");
    ASSERT_AS(!this->CurrentTask() || this->CurrentTask()->GetType() == myTaskType,
              "CurrentTask()->GetType() == myTaskType");
    return true;
}

template <class Self, class Data>
bool AIPatrolStrategyOf<Self, Data>::SelectPatrolTarget(AIPhysicalController* controller) {
    controller->UpdateNearbyObjects();
    const NearbyList& list = controller->GetNearbyObjectsInterface().GetAllNearby();
    if (list.IsEmpty())
        return false;
    const auto* me = dynamic_cast<const Ship*>(controller->GetOwner());
    ASSERT_AS(me, "dynamic_cast<const Ship*>(controller->GetOwner())");
    // Index 0 marks the end of the list. Testing me here skips the loop when the owner is not a
    // ship.
    for (uint16_t i = list.GetFirst(); i != 0 && me; i = list.GetNext(i)) {
        AbstractThing* otherThing = nullptr;
        // The list can name objects that no longer exist; they are passed over.
        if (!TheCurrentUniverse().GetPointer(list.GetItem(i).id, &otherThing) || !otherThing)
            continue;
        const auto* other = dynamic_cast<const Ship*>(otherThing);
        ASSERT_AS(other, "dynamic_cast<const Ship*>(otherThing)");
        // List order decides, not range: the first ship outside the own squadron wins.
        if (other && other->GetSquadronId() != me->GetSquadronId()) {
            this->SetTarget(list.GetItem(i).id, controller);
            return true;
        }
    }
    // Reached when the list had entries but none fitted, which is reported; an empty list returned
    // quietly above.
    ASSERT_AS(false, "!\"AI->No Target!\\n\"");
    return false;
}

// The bodies live in this file and the header declares these two instances extern, so another
// patrol class needs its own line in both places or it will not link.
template class AIPatrolStrategyOf<AIPatrolFighterStrategy, AIPatrolFighterStrategyData>;
template class AIPatrolStrategyOf<AIPatrolCapShipStrategy, AIPatrolCapShipStrategyData>;
