/*
 * Implements an attack that chases one target and a behaviour that merely watches the helm. The
 * attack's cycle loads the helm, resolves the target, steers for the intercept, adjusts the
 * throttle to the range band, decides on fire and sends the result, in that order. Its aiming
 * error and primary intercept are shared state, written through setters; the fire decision reads
 * the error. Jitterbug repeats the opening checks itself, because it derives from AIBehavior and
 * not from the navigation base that BeginFlyingCycle takes.
 */
#include "ai/behaviors/DemoBehaviors.h"

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/behaviors/AIFtr4DOFFtrAttackBaseBehavior.h"
#include "ai/behaviors/BehaviorFrame.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

using namespace behavior_frame;

// --- Simple attack -------------------------------------------------------------

AIDemoSimpleAttackBehavior::AIDemoSimpleAttackBehavior(int behaviorType, int objectType, int category)
    : AIBehaviorBaseNav(behaviorType, objectType, category), desiredThrottleSetting(-1.0), priIntercept(FarAbove()),
      secIntercept(FarAbove()), tErr(NoAim()), optimalTargetRangeRadiiMin(-1.0f), optimalTargetRangeRadiiMax(-1.0f) {}

AIDemoSimpleAttackBehavior::AIDemoSimpleAttackBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                                       const AIDemoSimpleAttackBehaviorData* data)
    : AIBehaviorBaseNav(behaviorType, selection, data), desiredThrottleSetting(data->desiredThrottleSetting),
      priIntercept(FarAbove()), secIntercept(FarAbove()), tErr(NoAim()),
      optimalTargetRangeRadiiMin(data->optimalTargetRangeRadiiMin),
      optimalTargetRangeRadiiMax(data->optimalTargetRangeRadiiMax) {
    Lifetime() = LifetimeFromRecord(data->lifetime);
    // Runs once the fields hold the record's values, so a bad record shows up at creation and not
    // in flight.
    CheckBand();
}

// Written out so that copies are checked too. Cloning needs a working band: an object from the
// three-number constructor has both edges at -1, and copying it trips the first assertion.
AIDemoSimpleAttackBehavior::AIDemoSimpleAttackBehavior(const AIDemoSimpleAttackBehavior& other)
    : AIBehaviorBaseNav(other), desiredThrottleSetting(other.desiredThrottleSetting),
      priIntercept(other.priIntercept), secIntercept(other.secIntercept), tErr(other.tErr),
      optimalTargetRangeRadiiMin(other.optimalTargetRangeRadiiMin),
      optimalTargetRangeRadiiMax(other.optimalTargetRangeRadiiMax) {
    CheckBand();
}

AIDemoSimpleAttackBehavior::AIDemoSimpleAttackBehavior(DataBuffer* buffer)
    : AIBehaviorBaseNav(buffer), desiredThrottleSetting(ReadDouble(buffer)), priIntercept(ReadVector(buffer)),
      secIntercept(ReadVector(buffer)), tErr(ReadVector(buffer)), optimalTargetRangeRadiiMin(ReadFloat(buffer)),
      optimalTargetRangeRadiiMax(ReadFloat(buffer)) {
    // Comes before CheckBand so that bad data in a checked buffer raises an error a caller can
    // catch. A band of 3 to 3 is refused because the upper edge must be strictly greater, and a
    // NaN edge is refused because its comparisons are false. For other buffers only the assertions
    // apply.
    if (buffer->IsChecked() && !BandIsSound(optimalTargetRangeRadiiMin, optimalTargetRangeRadiiMax))
        throw DataBufferError("a simple attack behaviour with an empty range band");
    CheckBand();
}

void AIDemoSimpleAttackBehavior::CheckBand() const {
    ASSERT_AS(optimalTargetRangeRadiiMin > 0.0, "optimalTargetRangeRadiiMin > 0.0");
    ASSERT_AS(optimalTargetRangeRadiiMax > optimalTargetRangeRadiiMin,
              "optimalTargetRangeRadiiMax > optimalTargetRangeRadiiMin");
}

// The order and widths must match the buffer constructor: the base's part first, then the fields
// in declaration order, with the band's edges as 4-byte floats.
void AIDemoSimpleAttackBehavior::Write(DataBuffer* buffer) const {
    AIBehaviorBaseNav::Write(buffer);
    WriteDouble(buffer, desiredThrottleSetting);
    WriteVector(buffer, priIntercept);
    WriteVector(buffer, secIntercept);
    WriteVector(buffer, tErr);
    WriteFloat(buffer, optimalTargetRangeRadiiMin);
    WriteFloat(buffer, optimalTargetRangeRadiiMax);
}

AIBehavior* AIDemoSimpleAttackBehavior::CreateFromData(const AIBehaviorSelection& selection,
                                                       const AIBehaviorData* data) const {
    return CreateBehaviorFromData<AIDemoSimpleAttackBehavior, AIDemoSimpleAttackBehaviorData>(
        GetType(), selection, data);
}

AIBehavior* AIDemoSimpleAttackBehavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AIDemoSimpleAttackBehavior>(buffer);
}

// Judges the shot by the stored aiming error, so the answer is only as fresh as the last
// SetTargetingError. Before the first one the huge NoAim vector stands there.
bool AIDemoSimpleAttackBehavior::ReadyToFire(double futureTime) {
    return AIFtr4DOFFtrAttackBaseBehavior::ShotIsGood(futureTime, tErr);
}

bool AIDemoSimpleAttackBehavior::DesiredThrottleSetting(double* out) {
    ASSERT_AS(out != nullptr, "desiredTS");
    if (out == nullptr)
        return false;
    *out = desiredThrottleSetting;
    return true;
}

bool AIDemoSimpleAttackBehavior::TargetingError(Vector3d<double>* out) {
    ASSERT_AS(out != nullptr, "tErr");
    if (out == nullptr)
        return false;
    *out = tErr;
    return true;
}

void AIDemoSimpleAttackBehavior::SetTargetingError(const Vector3d<double>& error) { tErr = error; }
void AIDemoSimpleAttackBehavior::SetPrimaryIntercept(const Vector3d<double>& point) { priIntercept = point; }

int AIDemoSimpleAttackBehavior::Execute(AIPhysicalController* controller) {
    if (!BeginFlyingCycle(this, controller))
        return BEHAVIOR_COMPLETE;
    LocationThing* target = nullptr;
    const ObjId targetId = controller->GetCurrentTarget();
    // No target chosen, a target that no longer resolves and one of an unsuitable type all end
    // here.
    if (targetId == nullId || !TheCurrentUniverse().GetTypedPointer(targetId, &target) || target == nullptr) {
        // Lost the target: a slow rolling turn without thrust (not quite
        // the idle helm: the roll is twice as fast).
        MyHelm().SetYaw(0.05);
        MyHelm().SetPitch(0.1);
        MyHelm().SetRoll(0.4);
        MyHelm().SetThrottle(0.0);
        // The helm loaded at the start of the cycle may still have its switch on from an earlier
        // fire decision, so it is cleared before sending.
        MyHelm().SetSwitch(false);
        // Sent although the behaviour ends, so the ship keeps this turn until something else sets
        // its helm.
        ApplyMyHelm(controller);
        return BEHAVIOR_COMPLETE;
    }
    // The loaded helm can carry an old roll, such as the 0.4 of the lost-target turn, so it is
    // cleared before steering.
    MyHelm().SetRoll(0.0);
    OwnerShip(controller);
    const Vector3d<double> steering = InterceptSteering(controller);
    HelmFromSteering(&steering, 2.0, controller);
    // Takes the throttle already in the helm as its starting value, so it has to follow
    // HelmFromSteering.
    MyHelm().SetThrottle(AIFtr4DOFFtrAttackBaseBehavior::RangeThrottle(
        MyHelm().GetThrottle(), optimalTargetRangeRadiiMin, optimalTargetRangeRadiiMax, controller));
    // Must come before ApplyMyHelm, which sends the switch along with the turn and throttle.
    MyHelm().SetSwitch(ReadyToFire(FIRE_TIME));
    ApplyMyHelm(controller);
    return BEHAVIOR_RUNNING;
}

// --- Jitterbug -------------------------------------------------------------------

AIJitterbugNavBehavior::AIJitterbugNavBehavior(int behaviorType, int objectType, int category)
    : AIBehavior(behaviorType, objectType, category) {}

AIJitterbugNavBehavior::AIJitterbugNavBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                               const AIJitterbugNavBehaviorData* data)
    : AIBehavior(behaviorType, selection, data) {}

AIJitterbugNavBehavior::AIJitterbugNavBehavior(const AIJitterbugNavBehavior& other)
    : AIBehavior(other), jitterCount(other.jitterCount) {}

// Reads in the body, after the base's part, in the order Write stores: the helm's bytes, then the
// count.
AIJitterbugNavBehavior::AIJitterbugNavBehavior(DataBuffer* buffer) : AIBehavior(buffer) {
    myHelm = Helm::FromBytes(static_cast<const uint8_t*>(buffer->ReadData(Helm::SIZE)));
    buffer->Read(jitterCount);
}

void AIJitterbugNavBehavior::Write(DataBuffer* buffer) const {
    AIBehavior::Write(buffer);
    // The helm goes through its own byte form and not its memory image, so padding or field order
    // inside Helm cannot alter the stored layout.
    uint8_t helm[Helm::SIZE];
    myHelm.ToBytes(helm);
    buffer->WriteData(helm, Helm::SIZE);
    buffer->Write(jitterCount, 4);
}

AIBehavior* AIJitterbugNavBehavior::CreateFromData(const AIBehaviorSelection& selection,
                                                   const AIBehaviorData* data) const {
    return CreateBehaviorFromData<AIJitterbugNavBehavior, AIJitterbugNavBehaviorData>(GetType(), selection, data);
}

AIBehavior* AIJitterbugNavBehavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AIJitterbugNavBehavior>(buffer);
}

// Replaces the whole stored helm, including one restored from a buffer.
void AIJitterbugNavBehavior::LoadMyHelm(AIPhysicalController* controller) { myHelm = controller->GetHelm(); }

// Checks the time-out before the permission to navigate, as BeginFlyingCycle does. A cycle that
// passes both refreshes the stored helm and keeps running; the behaviour ends when its lifetime is
// over or navigation is refused.
int AIJitterbugNavBehavior::Execute(AIPhysicalController* controller) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    ASSERT_AS(Lifetime() != 0, "Lifetime()");
    if (TimedOut()) {
        Trace(TRACE_AI, "AITestBehav -> timed out @ %d\n", int(ElapsedCycles()));
        return BEHAVIOR_COMPLETE;
    }
    ASSERT_AS(dynamic_cast<const Ship*>(controller->GetOwner()) != nullptr,
              "dynamic_cast<const Ship*>(controller->GetOwner())");
    if (!controller->AllowedToNavigate())
        return BEHAVIOR_COMPLETE;
    LoadMyHelm(controller);
    ASSERT_AS(controller != nullptr, "tmpController");
    return BEHAVIOR_RUNNING;
}
