/*
 * Flies a formation member towards its slot, one cycle for each Execute call. A cycle loads the
 * helm in force, refreshes the nearby objects, stores the new slot point in slotPosition, and only
 * then computes the steering and sends the helm. The record constructor starts from placeholder
 * points, while the buffer constructor restores the fields that Write saved, so both sides must
 * keep the same order.
 */
#include "ai/behaviors/AITestBehavior.h"

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/behaviors/BehaviorFrame.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"

using namespace behavior_frame;

AITestBehavior::AITestBehavior(int behaviorType, int objectType, int category)
    : AIBehaviorBaseNav(behaviorType, objectType, category), desiredThrottleSetting(-1.0), reserved1(FarAbove()),
      reserved2(FarAbove()), tErr(NoAim()), slotPosition(FarBelow()) {}

AITestBehavior::AITestBehavior(int behaviorType, const AIBehaviorSelection& selection, const AITestBehaviorData* data)
    : AIBehaviorBaseNav(behaviorType, selection, data), desiredThrottleSetting(data->desiredThrottleSetting),
      reserved1(FarAbove()), reserved2(FarAbove()), tErr(NoAim()), slotPosition(FarBelow()) {
    // Set after the base constructor has run, from the record's own field; BeginFlyingCycle
    // asserts that it is not zero.
    Lifetime() = LifetimeFromRecord(data->lifetime);
}

// Initialisers run in the order the class declares its fields, not in the order written here.
// Moving a field in the header therefore changes which bytes it reads, and Write must be changed
// to match.
AITestBehavior::AITestBehavior(DataBuffer* buffer)
    : AIBehaviorBaseNav(buffer), desiredThrottleSetting(ReadDouble(buffer)), reserved1(ReadVector(buffer)),
      reserved2(ReadVector(buffer)), tErr(ReadVector(buffer)), slotPosition(ReadVector(buffer)) {}

void AITestBehavior::Write(DataBuffer* buffer) const {
    AIBehaviorBaseNav::Write(buffer);
    WriteDouble(buffer, desiredThrottleSetting);
    WriteVector(buffer, reserved1);
    WriteVector(buffer, reserved2);
    WriteVector(buffer, tErr);
    WriteVector(buffer, slotPosition);
}

// Any instance can act as the factory: only its type number passes into the new behaviour.
AIBehavior* AITestBehavior::CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const {
    return CreateBehaviorFromData<AITestBehavior, AITestBehaviorData>(GetType(), selection, data);
}

AIBehavior* AITestBehavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AITestBehavior>(buffer);
}

bool AITestBehavior::DesiredThrottleSetting(double* out) {
    ASSERT_AS(out != nullptr, "desiredTS");
    if (out == nullptr)
        return false;
    *out = desiredThrottleSetting;
    return true;
}

// A null pointer trips the assertion and, should execution go on, gives false.
bool AITestBehavior::TargetingError(Vector3d<double>* out) {
    ASSERT_AS(out != nullptr, "tErr");
    if (out == nullptr)
        return false;
    *out = tErr;
    return true;
}

void AITestBehavior::SetTargetingError(const Vector3d<double>& error) { tErr = error; }

bool AITestBehavior::FormationSlotPosition(Vector3d<double>* out) {
    if (out == nullptr)
        return false;
    *out = slotPosition;
    return true;
}

void AITestBehavior::UpdateFormationPosition(AIPhysicalController* controller) {
    slotPosition = FormationSlotInLevelFrame(OwnerShip(controller), Vector3d<double>(0, 0, 1));
}

int AITestBehavior::Execute(AIPhysicalController* controller) {
    if (!BeginFlyingCycle(this, controller))
        return BEHAVIOR_COMPLETE;
    controller->UpdateNearbyObjects();
    // Must come before FormationSteering, so that the slot on offer belongs to this cycle and not
    // to the last one.
    UpdateFormationPosition(controller);
    const NearbyList* mates = controller->GetSquadronMates();
    // Both conditions are needed to stop: a fighter with a superior but no mates nearby flies on,
    // and so does one with mates but no superior.
    if ((mates == nullptr || mates->IsEmpty()) && controller->GetOwner()->GetSuperiorId() == nullId) {
        const bool idle = ZeroMyHelm(controller);
        ASSERT_AS(idle, "ZeroMyHelm(controller)");
        return BEHAVIOR_COMPLETE;
    }
    OwnerShip(controller);
    const Vector3d<double> steering = FormationSteering(controller);
    HelmFromSteeringRollUp(&steering, 2.0, controller);
    ApplyMyHelm(controller);
    return BEHAVIOR_RUNNING;
}
