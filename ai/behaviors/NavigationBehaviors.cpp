/*
 * Turns destination and formation orders into helm commands, one cycle for each Execute call. A
 * flying cycle opens with BeginFlyingCycle, gets a steering vector, converts it to a helm and
 * sends that with ApplyMyHelm. Destination orders arrive in a record or a buffer, while the
 * formation slot is worked out anew in each cycle before steering. The two destination behaviours
 * differ in how they treat arrival. The do-nothing behaviour takes no part in this and completes
 * at once.
 */
#include "ai/behaviors/NavigationBehaviors.h"

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/behaviors/BehaviorFrame.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"
#include "world/ObjectTypes.h"

using namespace behavior_frame;

namespace {

// A missing list counts as an empty one, so callers need no null test of their own.
bool Empty(const NearbyList* list) { return list == nullptr || list->IsEmpty(); }

// Shared body of the getters below. A null destination trips an assertion carrying the given text
// and then gives false with nothing written; otherwise the field is copied and the answer is true.
template <class T>
bool CopyOut(T* out, const T& field, const char* text) {
    ASSERT_AS(out != nullptr, text);
    if (out == nullptr)
        return false;
    *out = field;
    return true;
}

} // namespace

// --- Pilot to location -------------------------------------------------------

AIPilotToLocationBehavior::AIPilotToLocationBehavior(int behaviorType, int objectType, int category)
    : AIBehaviorBaseNav(behaviorType, objectType, category), goal(FarBelow()), goalSpaceRegion(-1),
      arrivalTolerance(-1.0), arrivalSwitchDistance(-1.0), stopOnArrival(false), desiredThrottleSetting(-1.0) {}

// The orders are taken from the record as they stand, with no range check here. The tolerance and
// the switch distance are independent values, and Execute copes with either being the larger.
AIPilotToLocationBehavior::AIPilotToLocationBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                                     const AIBehaviorDestinationData* data)
    : AIBehaviorBaseNav(behaviorType, selection, data), goal(data->destination),
      goalSpaceRegion(data->destinationSpaceRegion), arrivalTolerance(data->arrivalProximityTolerance),
      arrivalSwitchDistance(data->arrivalSwitchDistance), stopOnArrival(data->stopAtDestination),
      desiredThrottleSetting(data->desiredThrottleSetting) {}

// The goal is read in the initialiser list, straight after the base's part; the rest follows in
// the body. The statement order there is the storage order, so a new field needs its place both
// here and in Write.
AIPilotToLocationBehavior::AIPilotToLocationBehavior(DataBuffer* buffer)
    : AIBehaviorBaseNav(buffer), goal(ReadVector(buffer)) {
    buffer->Read(goalSpaceRegion);
    arrivalTolerance = ReadDouble(buffer);
    arrivalSwitchDistance = ReadDouble(buffer);
    stopOnArrival = ReadBool(buffer);
    desiredThrottleSetting = ReadDouble(buffer);
}

void AIPilotToLocationBehavior::Write(DataBuffer* buffer) const {
    AIBehaviorBaseNav::Write(buffer);
    WriteVector(buffer, goal);
    // The region is the one field here that the capital ship's layout lacks, so a buffer written
    // by one of the two behaviours cannot be read by the other.
    buffer->Write(goalSpaceRegion, 4);
    WriteDouble(buffer, arrivalTolerance);
    WriteDouble(buffer, arrivalSwitchDistance);
    WriteBool(buffer, stopOnArrival);
    WriteDouble(buffer, desiredThrottleSetting);
}

// Serves as a factory on an existing instance: the new behaviour gets this one's type number, and
// its orders come from the record alone.
AIBehavior* AIPilotToLocationBehavior::CreateFromData(const AIBehaviorSelection& selection,
                                                      const AIBehaviorData* data) const {
    return CreateBehaviorFromData<AIPilotToLocationBehavior, AIBehaviorDestinationData>(GetType(), selection, data);
}

AIBehavior* AIPilotToLocationBehavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AIPilotToLocationBehavior>(buffer);
}

bool AIPilotToLocationBehavior::Goal(Vector3d<double>* out) { return CopyOut(out, goal, "myGoal"); }
bool AIPilotToLocationBehavior::ArrivalTolerance(double* out) { return CopyOut(out, arrivalTolerance, "myTolerance"); }
bool AIPilotToLocationBehavior::ArrivalSwitchDistance(double* out) {
    return CopyOut(out, arrivalSwitchDistance, "myDistance");
}
bool AIPilotToLocationBehavior::StopOnArrival(bool* out) { return CopyOut(out, stopOnArrival, "myStop"); }
bool AIPilotToLocationBehavior::DesiredThrottleSetting(double* out) {
    return CopyOut(out, desiredThrottleSetting, "desiredTS");
}

// Flies to the goal in up to three stages, chosen by distance. With a switch distance of 500, a
// tolerance of 50 and a stop ordered, a ship at 600 steers with roll-up, at 200 it steers without
// it, and at 40 it idles its helm and completes. Without a stop it idles and completes as soon as
// it is nearer than 500.
int AIPilotToLocationBehavior::Execute(AIPhysicalController* controller) {
    if (!BeginFlyingCycle(this, controller))
        return BEHAVIOR_COMPLETE;
    Ship* ship = OwnerShip(controller);
    // The goal lies in a region the ship has left: nothing to fly to.
    if (ship->GetSpaceRegionId() != goalSpaceRegion)
        return BEHAVIOR_COMPLETE;
    // Fighters use a goal steering of their own, picked by general type; other ships get the
    // common one.
    const Vector3d<double> steering =
        ship->GetGeneralType() == FIGHTER_GENERAL_TYPE ? FighterGoalSteering(controller) : GoalSteering(controller);

    Vector3d<double> goalPosition;
    // These starting values mean flying on: a distance is never below 0, so the arrival branch
    // could not be taken if a getter left them unchanged.
    double arrivalSwitchDist = 0.0;
    bool stopAtGoalFlag = false;
    const bool hasGoal = Goal(&goalPosition);
    ASSERT_AS(hasGoal, "Goal(&goalPosition)");
    const bool hasDistance = ArrivalSwitchDistance(&arrivalSwitchDist);
    ASSERT_AS(hasDistance, "ArrivalSwitchDistance(&arrivalSwitchDist)");
    const bool hasStop = StopOnArrival(&stopAtGoalFlag);
    ASSERT_AS(hasStop, "StopOnArrival(&stopAtGoalFlag)");
    // Measured from the ship's present position, not its next one.
    const double distance = (goalPosition - ship->GetPosition()).Length();

    // Strictly less, so a ship exactly at the switch distance still counts as under way.
    if (distance < arrivalSwitchDist) {
        // The tolerance counts only inside the switch distance. With a tolerance of 800 and a
        // switch distance of 500, a stopping ship idles below 500, not below 800. A negative
        // tolerance can never be met, so such a ship goes on steering.
        if (!stopAtGoalFlag || distance < arrivalTolerance) {
            // Called outside the assertion, so the helm is idled whether or not assertions are
            // active.
            const bool idle = ZeroMyHelm(controller);
            ASSERT_AS(idle, "ZeroMyHelm(controller)");
            return BEHAVIOR_COMPLETE;
        }
        HelmFromSteering(&steering, 2.0, controller);
    } else {
        HelmFromSteeringRollUp(&steering, 2.0, controller);
    }
    ApplyMyHelm(controller);
    return BEHAVIOR_RUNNING;
}

// --- Capital ship to location ------------------------------------------------

AICapShipToLocationBehavior::AICapShipToLocationBehavior(int behaviorType, int objectType, int category)
    : AIBehaviorBaseNav(behaviorType, objectType, category), arrivalTolerance(-1.0), arrivalSwitchDistance(-1.0),
      stopOnArrival(false), desiredThrottleSetting(0.0) {}

// Takes no space region from the record, so Execute has no region test and steers for the goal
// wherever the ship is.
AICapShipToLocationBehavior::AICapShipToLocationBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                                         const AIBehaviorCapShipDestinationData* data)
    : AIBehaviorBaseNav(behaviorType, selection, data), goal(data->destination),
      arrivalTolerance(data->arrivalProximityTolerance), arrivalSwitchDistance(data->arrivalSwitchDistance),
      stopOnArrival(data->stopAtDestination), desiredThrottleSetting(data->desiredThrottleSetting) {}

// Must follow Write field by field. The stop flag takes a single byte between two 8-byte doubles,
// so one swapped line shifts the values read after it.
AICapShipToLocationBehavior::AICapShipToLocationBehavior(DataBuffer* buffer)
    : AIBehaviorBaseNav(buffer), goal(ReadVector(buffer)) {
    arrivalTolerance = ReadDouble(buffer);
    arrivalSwitchDistance = ReadDouble(buffer);
    stopOnArrival = ReadBool(buffer);
    desiredThrottleSetting = ReadDouble(buffer);
}

void AICapShipToLocationBehavior::Write(DataBuffer* buffer) const {
    AIBehaviorBaseNav::Write(buffer);
    WriteVector(buffer, goal);
    WriteDouble(buffer, arrivalTolerance);
    WriteDouble(buffer, arrivalSwitchDistance);
    WriteBool(buffer, stopOnArrival);
    WriteDouble(buffer, desiredThrottleSetting);
}

AIBehavior* AICapShipToLocationBehavior::CreateFromData(const AIBehaviorSelection& selection,
                                                        const AIBehaviorData* data) const {
    return CreateBehaviorFromData<AICapShipToLocationBehavior, AIBehaviorCapShipDestinationData>(
        GetType(), selection, data);
}

AIBehavior* AICapShipToLocationBehavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AICapShipToLocationBehavior>(buffer);
}

bool AICapShipToLocationBehavior::Goal(Vector3d<double>* out) { return CopyOut(out, goal, "myGoal"); }
bool AICapShipToLocationBehavior::ArrivalTolerance(double* out) {
    return CopyOut(out, arrivalTolerance, "myTolerance");
}
bool AICapShipToLocationBehavior::ArrivalSwitchDistance(double* out) {
    return CopyOut(out, arrivalSwitchDistance, "myDistance");
}
bool AICapShipToLocationBehavior::StopOnArrival(bool* out) { return CopyOut(out, stopOnArrival, "myStop"); }
bool AICapShipToLocationBehavior::DesiredThrottleSetting(double* out) {
    return CopyOut(out, desiredThrottleSetting, "desiredTS");
}

// Arrival ends this behaviour only when no stop is ordered. With a switch distance of 1000 and a
// ship at 900, it completes if the stop flag is off and goes on steering if it is on; from then on
// only the time-out or a refusal to navigate ends it.
int AICapShipToLocationBehavior::Execute(AIPhysicalController* controller) {
    if (!BeginFlyingCycle(this, controller))
        return BEHAVIOR_COMPLETE;
    Ship* ship = OwnerShip(controller);
    const Vector3d<double> steering = FighterGoalSteering(controller);

    Vector3d<double> goalPosition;
    double arrivalSwitchDist = 0.0;
    bool stopAtGoalFlag = false;
    const bool hasGoal = Goal(&goalPosition);
    ASSERT_AS(hasGoal, "Goal(&goalPosition)");
    const bool hasDistance = ArrivalSwitchDistance(&arrivalSwitchDist);
    ASSERT_AS(hasDistance, "ArrivalSwitchDistance(&arrivalSwitchDist)");
    const bool hasStop = StopOnArrival(&stopAtGoalFlag);
    ASSERT_AS(hasStop, "StopOnArrival(&stopAtGoalFlag)");
    const double distance = (goalPosition - ship->GetPosition()).Length();
    // Arrived without orders to stop: the helm in force stays.
    if (distance < arrivalSwitchDist && !stopAtGoalFlag)
        return BEHAVIOR_COMPLETE;
    // The same roll-up steering serves near and far, unlike the pilot behaviour, which changes
    // over inside the switch distance.
    HelmFromSteeringRollUp(&steering, 2.0, controller);
    ApplyMyHelm(controller);
    return BEHAVIOR_RUNNING;
}

// --- Formation flight ----------------------------------------------------------

AIFtrFormationFlightBehavior::AIFtrFormationFlightBehavior(int behaviorType, int objectType, int category)
    : AIBehaviorBaseNav(behaviorType, objectType, category), desiredThrottleSetting(-1.0), reserved1(FarAbove()),
      reserved2(FarAbove()), tErr(NoAim()), slotPosition(FarBelow()) {}

// The slot starts at a far-off placeholder, since no controller is at hand here to find the
// leader; the first full cycle replaces it.
AIFtrFormationFlightBehavior::AIFtrFormationFlightBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                                           const AIFtrFormationFlightBehaviorData* data)
    : AIBehaviorBaseNav(behaviorType, selection, data), desiredThrottleSetting(data->desiredThrottleSetting),
      reserved1(FarAbove()), reserved2(FarAbove()), tErr(NoAim()), slotPosition(FarBelow()) {
    Lifetime() = LifetimeFromRecord(data->lifetime);
}

// Fields are read in the order the class declares them, whatever the order of this list, so that
// declaration order has to agree with Write.
AIFtrFormationFlightBehavior::AIFtrFormationFlightBehavior(DataBuffer* buffer)
    : AIBehaviorBaseNav(buffer), desiredThrottleSetting(ReadDouble(buffer)), reserved1(ReadVector(buffer)),
      reserved2(ReadVector(buffer)), tErr(ReadVector(buffer)), slotPosition(ReadVector(buffer)) {}

void AIFtrFormationFlightBehavior::Write(DataBuffer* buffer) const {
    AIBehaviorBaseNav::Write(buffer);
    WriteDouble(buffer, desiredThrottleSetting);
    WriteVector(buffer, reserved1);
    WriteVector(buffer, reserved2);
    WriteVector(buffer, tErr);
    WriteVector(buffer, slotPosition);
}

AIBehavior* AIFtrFormationFlightBehavior::CreateFromData(const AIBehaviorSelection& selection,
                                                         const AIBehaviorData* data) const {
    return CreateBehaviorFromData<AIFtrFormationFlightBehavior, AIFtrFormationFlightBehaviorData>(
        GetType(), selection, data);
}

AIBehavior* AIFtrFormationFlightBehavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AIFtrFormationFlightBehavior>(buffer);
}

bool AIFtrFormationFlightBehavior::DesiredThrottleSetting(double* out) {
    return CopyOut(out, desiredThrottleSetting, "desiredTS");
}
bool AIFtrFormationFlightBehavior::TargetingError(Vector3d<double>* out) { return CopyOut(out, tErr, "tErr"); }
void AIFtrFormationFlightBehavior::SetTargetingError(const Vector3d<double>& error) { tErr = error; }
// Accepts a null pointer quietly: it answers false without the assertion the neighbouring getters
// make.
bool AIFtrFormationFlightBehavior::FormationSlotPosition(Vector3d<double>* out) {
    if (out == nullptr)
        return false;
    *out = slotPosition;
    return true;
}

// Levels the leader's frame about the world's y axis, where the test behaviour uses z. For a
// leader heading along x, the slot frame's up is therefore y here and z there.
void AIFtrFormationFlightBehavior::UpdateFormationPosition(AIPhysicalController* controller) {
    slotPosition = FormationSlotInLevelFrame(OwnerShip(controller), Vector3d<double>(0, 1, 0));
}

int AIFtrFormationFlightBehavior::Execute(AIPhysicalController* controller) {
    if (!BeginFlyingCycle(this, controller))
        return BEHAVIOR_COMPLETE;
    controller->UpdateNearbyObjects();
    // Runs before the test for leaving, so the stored slot is fresh even in the cycle that ends
    // the behaviour. Without a superior it is the owner's own next position.
    UpdateFormationPosition(controller);
    // Any nearby object keeps the behaviour alive, not only squadron mates; it ends when nothing
    // is near and there is no superior either.
    if (Empty(controller->GetAllNearby()) && controller->GetOwner()->GetSuperiorId() == nullId) {
        const bool idle = ZeroMyHelm(controller);
        ASSERT_AS(idle, "ZeroMyHelm(controller)");
        return BEHAVIOR_COMPLETE;
    }
    OwnerShip(controller);
    const Vector3d<double> steering = FormationSteering(controller);
    // Steers without the roll-up that the test behaviour uses.
    HelmFromSteering(&steering, 2.0, controller);
    ApplyMyHelm(controller);
    return BEHAVIOR_RUNNING;
}

// --- Do nothing ----------------------------------------------------------------

int AIDoNothingBehavior::Execute(AIPhysicalController* controller) {
    // Completes on its first cycle without loading or sending a helm, so the ship keeps the one in
    // force. Lifetime and permission to navigate are not consulted.
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    return BEHAVIOR_COMPLETE;
}

AIBehavior* AIDoNothingBehavior::CreateFromData(const AIBehaviorSelection& selection,
                                                const AIBehaviorData* data) const {
    return CreateBehaviorFromData<AIDoNothingBehavior, AIDoNothingBehaviorData>(GetType(), selection, data);
}

// Nothing of this instance goes into the result; the new behaviour is built from the buffer.
AIBehavior* AIDoNothingBehavior::CreateFromBuffer(DataBuffer* buffer) const {
    return CreateBehaviorFromBuffer<AIDoNothingBehavior>(buffer);
}
