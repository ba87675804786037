/*
 * Flies one attack cycle at a time: Execute finds the target, chooses between breaking away and
 * pursuing, and applies a single helm command at the end. The steering, the helm conversion and
 * the lifetime check come from the shared frame, while the intercept point, the aiming error and
 * the throttle rule live in the attack base. The class itself keeps a desired throttle and a range
 * band, which are set at construction, saved after the base's part and read back in the same
 * order.
 */
#include "ai/behaviors/AIFtr4DOFFtrAttack00Behavior.h"

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/behaviors/BehaviorFrame.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"

using namespace behavior_frame;

// CheckBand is not called here, because edges of -1 and -1 fail both of its conditions. Copying a
// prototype would fail them too, since the copy constructor does check.
AIFtr4DOFFtrAttack00Behavior::AIFtr4DOFFtrAttack00Behavior(int behaviorType, int objectType, int category)
    : AIFtr4DOFFtrAttackBaseBehavior(behaviorType, objectType, category), desiredThrottleSetting(-1.0),
      optimalTargetRangeRadiiMin(-1.0f), optimalTargetRangeRadiiMax(-1.0f) {}

AIFtr4DOFFtrAttack00Behavior::AIFtr4DOFFtrAttack00Behavior(int behaviorType, const AIBehaviorSelection& selection,
                                                           const AIFtr4DOFFtrAttackBehaviorData* data)
    : AIFtr4DOFFtrAttackBaseBehavior(behaviorType, selection, data),
      desiredThrottleSetting(data->desiredThrottleSetting),
      optimalTargetRangeRadiiMin(data->optimalTargetRangeRadiiMin),
      optimalTargetRangeRadiiMax(data->optimalTargetRangeRadiiMax) {
    Lifetime() = LifetimeFromRecord(data->lifetime);
    CheckBand();
}

AIFtr4DOFFtrAttack00Behavior::AIFtr4DOFFtrAttack00Behavior(const AIFtr4DOFFtrAttack00Behavior& other)
    : AIFtr4DOFFtrAttackBaseBehavior(other), desiredThrottleSetting(other.desiredThrottleSetting),
      optimalTargetRangeRadiiMin(other.optimalTargetRangeRadiiMin),
      optimalTargetRangeRadiiMax(other.optimalTargetRangeRadiiMax) {
    CheckBand();
}

// Members are initialised in the order of their declaration, so the order of the three fields in
// the class is also the order of the reads. Moving a field there changes the saved form.
AIFtr4DOFFtrAttack00Behavior::AIFtr4DOFFtrAttack00Behavior(DataBuffer* buffer)
    : AIFtr4DOFFtrAttackBaseBehavior(buffer), desiredThrottleSetting(ReadDouble(buffer)),
      optimalTargetRangeRadiiMin(ReadFloat(buffer)), optimalTargetRangeRadiiMax(ReadFloat(buffer)) {
    // This comes before CheckBand so that a damaged saved state is reported as a DataBufferError
    // the reader can handle, not as a failed assertion.
    if (buffer->IsChecked() && !BandIsSound(optimalTargetRangeRadiiMin, optimalTargetRangeRadiiMax))
        throw DataBufferError("an attack behaviour with an empty range band");
    CheckBand();
}

void AIFtr4DOFFtrAttack00Behavior::CheckBand() const {
    ASSERT_AS(optimalTargetRangeRadiiMin > 0.0, "optimalTargetRangeRadiiMin > 0.0");
    ASSERT_AS(optimalTargetRangeRadiiMax > optimalTargetRangeRadiiMin,
              "optimalTargetRangeRadiiMax > optimalTargetRangeRadiiMin");
}

// The base's part must go first and the fields must follow in the order the buffer constructor
// reads them.
void AIFtr4DOFFtrAttack00Behavior::Write(DataBuffer* buffer) const {
    AIFtr4DOFFtrAttackBaseBehavior::Write(buffer);
    WriteDouble(buffer, desiredThrottleSetting);
    WriteFloat(buffer, optimalTargetRangeRadiiMin);
    WriteFloat(buffer, optimalTargetRangeRadiiMax);
}

AIBehavior* AIFtr4DOFFtrAttack00Behavior::Clone() const { return new AIFtr4DOFFtrAttack00Behavior(*this); }

AIBehavior* AIFtr4DOFFtrAttack00Behavior::CreateFromData(const AIBehaviorSelection& selection,
                                                         const AIBehaviorData* data) const {
    // The prototype passes on its own type, which is how one class serves several behaviour types.
    return CreateBehaviorFromData<AIFtr4DOFFtrAttack00Behavior, AIFtr4DOFFtrAttackBehaviorData>(
        GetType(), selection, data);
}

AIBehavior* AIFtr4DOFFtrAttack00Behavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AIFtr4DOFFtrAttack00Behavior>(buffer);
}

bool AIFtr4DOFFtrAttack00Behavior::DesiredThrottleSetting(double* desiredTS) {
    ASSERT_AS(desiredTS != nullptr, "desiredTS");
    if (desiredTS == nullptr)
        return false;
    *desiredTS = desiredThrottleSetting;
    return true;
}

int AIFtr4DOFFtrAttack00Behavior::Execute(AIPhysicalController* controller) {
    // The attack behaviour times out without a trace line.
    if (!BeginFlyingCycle(this, controller, false))
        return BEHAVIOR_COMPLETE;

    LocationThing* target = nullptr;
    const ObjId targetId = controller->GetCurrentTarget();
    auto* owner = dynamic_cast<LocationThing*>(controller->GetOwner());
    // The tests run from left to right, so both pointers are known to be set before their space
    // regions are compared.
    if (targetId == nullId || !TheCurrentUniverse().GetTypedPointer(targetId, &target) || target == nullptr ||
        owner == nullptr || owner->GetSpaceRegionId() != target->GetSpaceRegionId()) {
        // The idle helm replaces the last cycle's command; without it the ship would end the
        // behaviour still holding that one.
        const bool idle = ZeroMyHelm(controller);
        ASSERT_AS(idle, "ZeroMyHelm(controller)");
        return BEHAVIOR_COMPLETE;
    }
    Ship* ship = OwnerShip(controller);

    // Measured from the ship's position to the target's extent, in target radii: a distance of 700
    // to a target of radius 100 gives 7, inside the record's default lower edge of 8.
    // RangeThrottle measures differently, as it also takes off the owner's radius.
    const double range = target->DistanceToExtent(ship->GetPosition()) / target->GetScaledRadius();
    const bool headOn = ship->GetLinearVelocity().Dot(target->GetLinearVelocity()) < 0.0;
    // Both conditions are needed: a fighter at 7 radii flying the same way as its target keeps
    // pursuing and leaves it to the throttle to open the gap.
    if (optimalTargetRangeRadiiMin > range && headOn) {
        const Vector3d<double> steering = EvadeTargetSteering(controller);
        HelmFromSteering(&steering, 2.0, controller);
    } else {
        // The pursuit's steering refreshes the intercept point and the error, so it must run
        // before the fire decision below. SetAttackThrottle comes after the conversion because it
        // takes the throttle the conversion left in the helm and replaces it.
        const Vector3d<double> steering = InterceptSteering(controller);
        HelmFromSteeringAttack(&steering, 2.0, controller);
        SetAttackThrottle(MyHelm().GetThrottle(), optimalTargetRangeRadiiMin, optimalTargetRangeRadiiMax,
                          controller);
    }
    MyHelm().SetSwitch(ReadyToFire(TimeToIntercept(true, controller)));
    // Steering, throttle and switch have only been gathered in the helm so far; anything set after
    // this call would miss the cycle.
    ApplyMyHelm(controller);
    return BEHAVIOR_RUNNING;
}
