/*
 * Turns the settings of each navigation task into a behaviour record, installs it through
 * ChangeBehavior and, but for the idle cases of the go-to and patrol tasks, has Installed check
 * the result. The go-to task stores no leg: each selection plans again from the region the ship is
 * in, toward a gate, a beacon or the destination itself. Random and patrol flight choose a new
 * point on each selection. Tasks with settings save them field by field, so each Write and its
 * buffer constructor have to keep the same order.
 */
#include "ai/tasks/NavigationTasks.h"

#include <cmath>
#include <limits>
#include <string>

#include "ai/AIPhysicalController.h"
#include "ai/AIRecordCheck.h"
#include "ai/AITaskDestinationData.h"
#include "ai/behaviors/AIBehavior.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/tasks/TaskFrame.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/HyperspaceVortex.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

using namespace task_frame;

namespace {

// Arrival distances of a task built from its type alone. They pass the journey checks, and any
// ordinary distance lies below them.
constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr int HYPERSPACE = 0;
constexpr int BEACON_NAVIGATION = 2;

// The checks of the go-to tasks' records, from code (asserted) and from
// saved data (refused).
struct Journey {
    // Filled by position in braces, so this order is part of the contract: three of the four
    // fields are doubles, and swapping two of them at a call would still compile.
    int32_t region;
    double tolerance, switchDistance, throttle;
};

// -1 passes as "no region set", so a task without a destination can be saved and read back.
bool RegionOk(int32_t region) { return region >= -1 && region < NUMBER_OF_SPACE_REGIONS; }
// A NaN fails both comparisons and so counts as out of range.
bool ThrottleOk(double throttle) { return throttle >= 0.0 && throttle <= 1.0; }

// Reports bad values but changes none of them; the constructors call it once their members are
// set.
void AssertJourney(const Journey& j) {
    ASSERT_AS(RegionOk(j.region),
              "(destinationSpaceRegion >= INVALID_SPACE_REGION) && (destinationSpaceRegion < NUMBER_OF_SPACE_REGIONS)");
    ASSERT_AS(j.tolerance >= 0.0, "arrivalProximityTolerance >= 0.0");
    ASSERT_AS(j.switchDistance >= 0.0, "arrivalSwitchDistance >= 0.0");
    ASSERT_AS(ThrottleOk(j.throttle), "(desiredThrottleSetting >= 0.0) && (desiredThrottleSetting <= 1.0)");
}

void CheckJourney(DataBuffer* buffer, const Journey& j) {
    if (!RegionOk(j.region))
        RefuseAIRecord(buffer, "a journey to region " + std::to_string(j.region));
    // Written as "not at least zero" rather than "below zero" so that a NaN is refused too.
    if (!(j.tolerance >= 0.0) || !(j.switchDistance >= 0.0))
        RefuseAIRecord(buffer, "a journey with a negative arrival distance");
    if (!ThrottleOk(j.throttle))
        RefuseAIRecord(buffer, "a journey at a throttle outside 0..1");
}

// A leg the task cannot plan (in hyperspace without the destination's
// beacon, or in a region without a usable gate) comes up in ordinary play:
// it is traced, not asserted, and the ship keeps its last behaviour.
void TraceNotPlanned(const char* leg) {
    Trace(TRACE_AI, "Not implimented yet! (%s)\n", leg);
}
const char* const FLY_TO_TEXT = "CurrentBehavior()->GetCategory() == FLY_TO_LOCATION_BEHAVIOR_CATEGORY";
const char* const CAP_SHIP_TEXT = "CurrentBehavior()->GetCategory() == CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY";

} // namespace

// Called straight after ChangeBehavior, to judge what that call left as the current behaviour. A
// missing behaviour answers false. A wrong category is asserted but does not alter the answer,
// which is the behaviour's own validity. The caller passes the assertion text because the category
// is only a variable here.
bool task_frame::Installed(AITask* task, AIPhysicalController* controller, int category, const char* categoryText) {
    AIBehavior* behavior = task->CurrentBehavior();
    ASSERT_AS(behavior, "CurrentBehavior()");
    if (!behavior)
        return false;
    ASSERT_AS(behavior->GetCategory() == category, categoryText);
    const bool valid = behavior->IsValid(controller);
    ASSERT_AS(valid, "CurrentBehavior()->IsValid(controller)");
    return valid;
}

// ---- Go to a location ------------------------------------------------------

AIPilotToLocationTask::AIPilotToLocationTask(int type)
    : AITask(type), arrivalProximityTolerance(LARGEST), arrivalSwitchDistance(LARGEST) {}

// The values are copied first and asserted afterwards, from the members rather than from the
// record.
AIPilotToLocationTask::AIPilotToLocationTask(const AITaskDestinationData* data)
    : AITask(data), destination(data->destination), destinationSpaceRegion(data->destinationSpaceRegion),
      arrivalProximityTolerance(data->arrivalProximityTolerance), arrivalSwitchDistance(data->arrivalSwitchDistance),
      stopAtDestination(data->stopAtDestination), desiredThrottleSetting(data->desiredThrottleSetting),
      completeOnRegionArrival(data->completeOnRegionArrival) {
    AssertJourney({destinationSpaceRegion, arrivalProximityTolerance, arrivalSwitchDistance, desiredThrottleSetting});
}

// AITask's constructor takes its part of the buffer first, then the fields follow in the order
// Write puts them. The check comes last, when all fields have been read.
AIPilotToLocationTask::AIPilotToLocationTask(DataBuffer* buffer) : AITask(buffer) {
    destination = ReadItem<Vector3d<double>>(buffer);
    destinationSpaceRegion = ReadItem<int32_t>(buffer);
    arrivalProximityTolerance = ReadItem<double>(buffer);
    arrivalSwitchDistance = ReadItem<double>(buffer);
    stopAtDestination = ReadBool(buffer);
    desiredThrottleSetting = ReadItem<double>(buffer);
    completeOnRegionArrival = ReadBool(buffer);
    CheckJourney(buffer, {destinationSpaceRegion, arrivalProximityTolerance, arrivalSwitchDistance,
                          desiredThrottleSetting});
}

// This order is the saved layout: a field added, moved or resized here needs the same change in
// the buffer constructor, or every later value is read from the wrong place. The region takes four
// bytes to match the int32_t read there.
void AIPilotToLocationTask::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    WriteVector(buffer, destination);
    buffer->Write(destinationSpaceRegion, 4);
    WriteDouble(buffer, arrivalProximityTolerance);
    WriteDouble(buffer, arrivalSwitchDistance);
    WriteBool(buffer, stopAtDestination);
    WriteDouble(buffer, desiredThrottleSetting);
    WriteBool(buffer, completeOnRegionArrival);
}

AITask* AIPilotToLocationTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AITaskDestinationData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AITaskDestinationData*>(data)");
    return record ? new AIPilotToLocationTask(record) : nullptr;
}

// Decides whether the end of a behaviour also ends the journey. The region is tested first,
// because a leg that ends at a gate or a beacon is only a stage on the way.
bool AIPilotToLocationTask::CompletesWithBehavior(AIPhysicalController* controller) {
    PhysicalThing* owner = controller->GetPhysicalOwner();
    if (owner->GetSpaceRegionId() != destinationSpaceRegion)
        return false;
    if (completeOnRegionArrival)
        return true;
    // With a switch distance of 500 and a tolerance of 200, a ship that need not stop is done at
    // 300; one that must stop is not done at 300 but is at 150. A distance equal to a limit is not
    // yet inside it.
    const double d = (owner->GetPosition() - destination).Length();
    if (d >= arrivalSwitchDistance)
        return false;
    // The tolerance only matters once the switch distance is passed, so a tolerance larger than
    // the switch distance has no further effect.
    return !stopAtDestination || d < arrivalProximityTolerance;
}

// Lets a ship go on with the leg it already flies when no new one can be planned. On a first
// selection there is no behaviour to fall back on, and the answer is false.
bool AIPilotToLocationTask::KeepCurrent(AIPhysicalController* controller) {
    return CurrentBehavior() ? CurrentBehavior()->IsValid(controller) : false;
}

// Every leg that moves the ship ends here. Tolerance, stop flag and throttle are parameters, not
// read from the members, because the beacon run-in and the gate transit replace some of them.
bool AIPilotToLocationTask::FlyTo(AIPhysicalController* controller, const Vector3d<double>& point, int region,
                                  double tolerance, double switchDistance, bool stop, double throttle) {
    AIBehaviorDestinationData data(point, region, controller);
    data.arrivalProximityTolerance = tolerance;
    data.arrivalSwitchDistance = switchDistance;
    data.stopAtDestination = stop;
    data.desiredThrottleSetting = throttle;
    ChangeBehavior(controller, FLY_TO_LOCATION_BEHAVIOR_CATEGORY, data);
    return Installed(this, controller, FLY_TO_LOCATION_BEHAVIOR_CATEGORY, FLY_TO_TEXT);
}

bool AIPilotToLocationTask::SelectInRegion(AIPhysicalController* controller) {
    // A journey that ends on reaching the region has no use for the destination point, so none is
    // flown to.
    if (completeOnRegionArrival) {
        // Already where the journey ends: a behaviour that ends at once lets
        // the task complete on its first run, where installing nothing would
        // hold the ship here for ever.
        ChangeBehavior(controller, DO_NOTHING_BEHAVIOR_CATEGORY, AIDoNothingBehaviorData());
        // Asks only that some behaviour is present; category and validity are not checked as
        // Installed would.
        return CurrentBehavior() != nullptr;
    }
    return FlyTo(controller, destination, destinationSpaceRegion, arrivalProximityTolerance, arrivalSwitchDistance,
                 stopAtDestination, desiredThrottleSetting);
}

// Works in three steps: settle which beacon to steer by, find its object, then either ask for the
// jump from within the distance window or fly to a point from which that can be done. The ship's
// distance alone decides between the last two; unlike at a gate, its direction does not matter.
bool AIPilotToLocationTask::SelectHyperspaceLeg(AIPhysicalController* controller, PhysicalThing* owner) {
    // A beacon already set is kept if the controller is in beacon navigation and that beacon
    // belongs to the destination's region; otherwise it is replaced below.
    ObjId beaconId = controller->GetCurrentHyperspaceBeaconId();
    if (controller->GetNavigationMode() != BEACON_NAVIGATION ||
        ObjectDatabase::GetBeaconRegion(beaconId) != destinationSpaceRegion) {
        // The gate or vortex a ship passed leaves the beacon of the region it
        // came from set: the journey steers for its destination's from here.
        beaconId = ObjectDatabase::GetRegionBeaconId(destinationSpaceRegion);
        // The looked-up beacon is checked by asking for its own region. If that differs, the
        // controller's beacon and mode stay as they were.
        if (ObjectDatabase::GetBeaconRegion(beaconId) != destinationSpaceRegion) {
            TraceNotPlanned("hyperspace leg without the destination's beacon");
            return KeepCurrent(controller);
        }
        // The qualified names call PhysicalController's versions directly, passing by any override
        // in the AI controller.
        controller->PhysicalController::SetCurrentBeacon(beaconId);
        controller->PhysicalController::SetNavigationMode(BEACON_NAVIGATION);
    }
    LocationThing* beacon = nullptr;
    const bool found = TheCurrentUniverse().GetPointer(beaconId, &beacon) && beacon;
    // Unlike a beacon that cannot be planned for, a beacon known to the database but absent from
    // the universe is asserted. The ship still keeps its last behaviour.
    ASSERT_AS(found, "TheCurrentUniverse().GetPointer(controller->GetCurrentHyperspaceBeaconId(),&beacon)");
    if (!found)
        return KeepCurrent(controller);
    const HyperspaceVortexDefinition::PilotRadii& window = HyperspaceVortexDefinition::GetPilotRadii();
    const Vector3d<double> offset = owner->GetPosition() - beacon->GetPosition();
    const double d = offset.Length();
    // Both ends of the window count as inside. A ship nearer than the start radius is treated like
    // one too far away: it flies to the approach distance, which for a close ship means moving
    // back out.
    if (d >= window.start && d <= window.capture) {
        // Any answer but zero ends the selection as failed, before a run-in is installed.
        if (controller->ActivateJumpGate() != 0)
            return false;
        // The run-in aims at the beacon itself, slowly, with zero arrival distances and no stop,
        // in place of the task's own settings.
        return FlyTo(controller, beacon->GetPosition(), HYPERSPACE, 0.0, 0.0, false, BEACON_RUN_IN_THROTTLE);
    }
    // A ship exactly on the beacon has no side to approach from: it backs
    // out along the world's z axis.
    const Vector3d<double> away = d > 0.0 ? offset / d : Vector3d<double>(0, 0, 1);
    return FlyTo(controller, beacon->GetPosition() + away * window.approach, HYPERSPACE, arrivalProximityTolerance,
                 arrivalSwitchDistance, stopAtDestination, desiredThrottleSetting);
}

// Flies the ship to a point behind the gate of its present region, then through the gate once it
// is both lined up and at the right distance. The destination plays no part in choosing the gate,
// as a region's definition names a single one.
bool AIPilotToLocationTask::SelectGateLeg(AIPhysicalController* controller, PhysicalThing* owner, int here) {
    const SpaceRegionDefinition& def = ObjectDatabase::GetSpaceRegionDefinition(here);
    LocationThing* gate = nullptr;
    // The order matters: the gate's id is used only when the definition says there is a gate, and
    // the pointer is tested last because a look-up may succeed without giving a location.
    if (!def.hasJumpGate || !TheCurrentUniverse().GetPointer(def.jumpGateId, &gate) || !gate) {
        TraceNotPlanned("region without a usable jump gate");
        return KeepCurrent(controller);
    }
    const HyperspaceVortexDefinition::PilotRadii& window = HyperspaceVortexDefinition::GetPilotRadii();
    // Only the x angle is used, and its absolute value below, so either side of the axis counts
    // alike: 175 and -175 are lined up, 160 is not.
    const double a = gate->AnglesTo(owner->GetPosition()).x;
    const double d = (owner->GetPosition() - gate->GetPosition()).Length();
    // Both conditions are needed. A ship at a good distance but on the wrong side does not ask for
    // the gate; it goes to the approach point first.
    if (std::fabs(a) >= GATE_ALIGNMENT_DEGREES && d >= window.start && d <= window.capture) {
        // As at a beacon, a non-zero answer fails the selection and installs nothing.
        if (controller->ActivateJumpGate() != 0)
            return false;
        // Only the throttle is replaced for the transit; the arrival distances and the stop flag
        // stay the task's own.
        return FlyTo(controller, gate->GetPosition(), here, arrivalProximityTolerance, arrivalSwitchDistance,
                     stopAtDestination, GATE_TRANSIT_THROTTLE);
    }
    // A fixed point on the gate's negative z side, wherever the ship is. For a gate at the origin
    // facing along (0, 0, 1) and an approach radius of 1000, it is (0, 0, -1000). The beacon's
    // approach point, by contrast, depends on where the ship comes from.
    const Vector3d<double> approach = gate->GetPosition() - gate->GetTransform().ZAxis() * window.approach;
    return FlyTo(controller, approach, here, arrivalProximityTolerance, arrivalSwitchDistance, stopAtDestination,
                 desiredThrottleSetting);
}

// A journey from region 5 to region 9 selects the gate leg in 5, the beacon leg in hyperspace and
// the flight to the point in 9. As only the present region counts, a ship that ends up elsewhere
// is planned for from there.
bool AIPilotToLocationTask::SelectBehavior(AIPhysicalController* controller) {
    PhysicalThing* owner = controller->GetPhysicalOwner();
    const int here = owner->GetSpaceRegionId();
    // Tested before hyperspace, so a journey whose destination is region 0 is flown directly to
    // its point instead of looking for a beacon.
    if (here == destinationSpaceRegion)
        return SelectInRegion(controller);
    if (here == HYPERSPACE)
        return SelectHyperspaceLeg(controller, owner);
    return SelectGateLeg(controller, owner, here);
}

// ---- Formation flight -------------------------------------------------------

AIFormationFlightTask::AIFormationFlightTask(int type)
    : AITask(type), arrivalProximityTolerance(LARGEST), arrivalSwitchDistance(LARGEST) {}

// Takes the same record class as the go-to task but leaves out completeOnRegionArrival, which this
// task has no member for.
AIFormationFlightTask::AIFormationFlightTask(const AITaskDestinationData* data)
    : AITask(data), destination(data->destination), destinationSpaceRegion(data->destinationSpaceRegion),
      arrivalProximityTolerance(data->arrivalProximityTolerance), arrivalSwitchDistance(data->arrivalSwitchDistance),
      stopAtDestination(data->stopAtDestination), desiredThrottleSetting(data->desiredThrottleSetting) {
    AssertJourney({destinationSpaceRegion, arrivalProximityTolerance, arrivalSwitchDistance, desiredThrottleSetting});
}

// The layout is that of the go-to task without the final flag, so the records of the two are not
// interchangeable.
AIFormationFlightTask::AIFormationFlightTask(DataBuffer* buffer) : AITask(buffer) {
    destination = ReadItem<Vector3d<double>>(buffer);
    destinationSpaceRegion = ReadItem<int32_t>(buffer);
    arrivalProximityTolerance = ReadItem<double>(buffer);
    arrivalSwitchDistance = ReadItem<double>(buffer);
    stopAtDestination = ReadBool(buffer);
    desiredThrottleSetting = ReadItem<double>(buffer);
    CheckJourney(buffer, {destinationSpaceRegion, arrivalProximityTolerance, arrivalSwitchDistance,
                          desiredThrottleSetting});
}

void AIFormationFlightTask::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    WriteVector(buffer, destination);
    buffer->Write(destinationSpaceRegion, 4);
    WriteDouble(buffer, arrivalProximityTolerance);
    WriteDouble(buffer, arrivalSwitchDistance);
    WriteBool(buffer, stopAtDestination);
    WriteDouble(buffer, desiredThrottleSetting);
}

AITask* AIFormationFlightTask::CreateFromData(const AITaskData* data) const {
    // The go-to task accepts this class too, so the cast cannot tell the two apart: the object
    // CreateFromData is called on decides which task is made.
    auto* record = dynamic_cast<const AITaskDestinationData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AITaskDestinationData*>(data)");
    return record ? new AIFormationFlightTask(record) : nullptr;
}

// The point is taken to lie in the region the ship is in at this moment, so no gate or beacon leg
// is ever planned. A later selection heads for the same point again.
bool AIFormationFlightTask::SelectBehavior(AIPhysicalController* controller) {
    AIBehaviorDestinationData data(destination, controller->GetPhysicalOwner()->GetSpaceRegionId(), controller);
    data.arrivalProximityTolerance = arrivalProximityTolerance;
    data.arrivalSwitchDistance = arrivalSwitchDistance;
    data.stopAtDestination = stopAtDestination;
    data.desiredThrottleSetting = desiredThrottleSetting;
    ChangeBehavior(controller, FLY_TO_LOCATION_BEHAVIOR_CATEGORY, data);
    return Installed(this, controller, FLY_TO_LOCATION_BEHAVIOR_CATEGORY, FLY_TO_TEXT);
}

// ---- Random points ----------------------------------------------------------

AIRandomNavTask::AIRandomNavTask(DataBuffer* buffer) : AITask(buffer) {
    randomizationRanges = ReadItem<Vector3d<double>>(buffer);
}

void AIRandomNavTask::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    WriteVector(buffer, randomizationRanges);
}

AITask* AIRandomNavTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AIRandomNavTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIRandomNavTaskData*>(data)");
    return record ? new AIRandomNavTask(record) : nullptr;
}

// The ranges are half the sides of a box centred on zero: a range of 1000 draws from -1000 to
// 1000.
Vector3d<double> AIRandomNavTask::DrawOffset(AIPhysicalController* controller, const Vector3d<double>& ranges) {
    RandomNumberGenerator& random = controller->Random();
    Vector3d<double> offset(0, 0, 0);
    // The limit is needed for small boxes: with ranges of 200 each, even a corner is only about
    // 346 away, and no draw could ever reach MIN_OFFSET.
    for (int draw = 0; draw < MAX_DRAWS; ++draw) {
        // Each draw has its own statement because C++ does not fix the order in which constructor
        // arguments are evaluated. Drawing inside the Vector3d call could give the axes different
        // numbers from the same generator state.
        const double z = random.RandomRange(-ranges.z, ranges.z);
        const double y = random.RandomRange(-ranges.y, ranges.y);
        const double x = random.RandomRange(-ranges.x, ranges.x);
        offset = Vector3d<double>(x, y, z);
        if (offset.Length() >= MIN_OFFSET)
            return offset;
    }
    // Works on the last draw only. (30, 0, 40) is 50 long, so it is scaled by 10 to (300, 0, 400),
    // which keeps its direction and is 500 long.
    const double length = offset.Length();
    return length > 0.0 ? offset * (MIN_OFFSET / length) : Vector3d<double>(0, 0, MIN_OFFSET);
}

bool AIRandomNavTask::SelectBehavior(AIPhysicalController* controller) {
    // The zero destination only fills the constructor's argument; the real one is set below,
    // before the record is used.
    AIBehaviorCapShipDestinationData data(Vector3d<double>(0, 0, 0), controller);
    data.arrivalProximityTolerance = 200.0;
    // Equal to MIN_OFFSET, so a new point does not start out within the switch distance. Raising
    // this value means raising MIN_OFFSET with it.
    data.arrivalSwitchDistance = 500.0;
    data.stopAtDestination = false;
    data.desiredThrottleSetting = 0.75;
    // Compares the box's half diagonal, its farthest reach, not each side: ranges of 300 each give
    // about 520 and pass, although many draws will then be too short and be repeated.
    ASSERT_AS(randomizationRanges.Length() > data.arrivalSwitchDistance,
              "randomizationRanges.Length() > dummyData.arrivalSwitchDistance");
    // Measured from where the ship is now, so the points wander with it rather than staying around
    // a fixed centre.
    data.destination = controller->GetPhysicalOwner()->GetPosition() + DrawOffset(controller, randomizationRanges);
    ChangeBehavior(controller, CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, data);
    return Installed(this, controller, CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, CAP_SHIP_TEXT);
}

// ---- Jitterbug ----------------------------------------------------------------

AITask* AIJitterbugNavTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AIJitterbugNavTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIJitterbugNavTaskData*>(data)");
    return record ? new AIJitterbugNavTask(record) : nullptr;
}

bool AIJitterbugNavTask::SelectBehavior(AIPhysicalController* controller) {
    // The record needs nothing but the controller, as this task has no settings of its own.
    ChangeBehavior(controller, JITTERBUG_NAV_BEHAVIOR_CATEGORY, AIJitterbugNavBehaviorData(controller));
    return Installed(this, controller, JITTERBUG_NAV_BEHAVIOR_CATEGORY,
                     "CurrentBehavior()->GetCategory() == JITTERBUG_NAV_BEHAVIOR_CATEGORY");
}

// ---- Patrol loop ----------------------------------------------------------------

AIDemoPatrolLoopTask::AIDemoPatrolLoopTask(const AIPilotPatrolLoopTaskData* data)
    : AITask(data), currentWaypoint(-1), numberOfWaypoints(data->numberOfWaypoints),
      patrolRegionId(data->patrolRegionId) {
    // The count is asserted and then also limited, because it bounds the loop below over a fixed
    // array. A negative count becomes 0, which makes the ship idle.
    ASSERT_AS(numberOfWaypoints <= MAX_NUM_PATROL_WAYPOINTS, "numberOfWaypoints <= MAX_NUM_PATROL_WAYPOINTS");
    if (numberOfWaypoints > MAX_NUM_PATROL_WAYPOINTS)
        numberOfWaypoints = MAX_NUM_PATROL_WAYPOINTS;
    if (numberOfWaypoints < 0)
        numberOfWaypoints = 0;
    // Slots past the count stay at zero instead of holding undefined values.
    waypoints.fill(Vector3d<double>(0, 0, 0));
    for (int i = 0; i < numberOfWaypoints; ++i)
        waypoints[i] = data->waypoints[i];
}

AIDemoPatrolLoopTask::AIDemoPatrolLoopTask(DataBuffer* buffer) : AITask(buffer) {
    waypoints.fill(Vector3d<double>(0, 0, 0));
    // The count comes before the points because it says how many of them follow.
    currentWaypoint = ReadItem<int32_t>(buffer);
    numberOfWaypoints = ReadItem<int32_t>(buffer);
    // Has to come before the loop that uses the count as its bound.
    if (numberOfWaypoints < 0 || numberOfWaypoints > MAX_NUM_PATROL_WAYPOINTS)
        RefuseAIRecord(buffer, "a patrol route of " + std::to_string(numberOfWaypoints) + " waypoints");
    // -1 until the first waypoint is chosen, then an index of the route.
    if (currentWaypoint != -1 && (currentWaypoint < 0 || currentWaypoint >= numberOfWaypoints))
        RefuseAIRecord(buffer, "a patrol at waypoint " + std::to_string(currentWaypoint));
    for (int i = 0; i < numberOfWaypoints; ++i)
        waypoints[i] = ReadItem<Vector3d<double>>(buffer);
    patrolRegionId = ReadItem<int32_t>(buffer);
}

// Only the used waypoints are written, so the record's length varies: a route of three has three
// vectors between the count and the region.
void AIDemoPatrolLoopTask::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    buffer->Write(currentWaypoint, 4);
    buffer->Write(numberOfWaypoints, 4);
    for (int i = 0; i < numberOfWaypoints; ++i)
        WriteVector(buffer, waypoints[i]);
    buffer->Write(patrolRegionId, 4);
}

AITask* AIDemoPatrolLoopTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AIPilotPatrolLoopTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIPilotPatrolLoopTaskData*>(data)");
    return record ? new AIDemoPatrolLoopTask(record) : nullptr;
}

bool AIDemoPatrolLoopTask::SelectBehavior(AIPhysicalController* controller) {
    // Handled first, since with no waypoints the index below would wrap to 0 and send the ship to
    // the zero point of an unused slot.
    if (numberOfWaypoints == 0) {
        // A route without points: the ship idles where it is.
        ChangeBehavior(controller, DO_NOTHING_BEHAVIOR_CATEGORY, AIDoNothingBehaviorData());
        return CurrentBehavior() != nullptr;
    }
    // The index moves on before the flight, so it names the waypoint being flown to. Starting from
    // -1, a route of three gives 0, 1, 2, 0; a route of one gives 0 each time. Every selection
    // advances it, whatever ended the last behaviour, and a loaded task goes on from its saved
    // index.
    currentWaypoint += 1;
    if (currentWaypoint >= numberOfWaypoints)
        currentWaypoint = 0;
    AIBehaviorCapShipDestinationData data(waypoints[currentWaypoint], controller);
    data.arrivalProximityTolerance = WAYPOINT_TOLERANCE;
    data.arrivalSwitchDistance = WAYPOINT_SWITCH_DISTANCE;
    // The ship does not stop at waypoints.
    data.stopAtDestination = false;
    data.desiredThrottleSetting = PATROL_THROTTLE;
    ChangeBehavior(controller, CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, data);
    return Installed(this, controller, CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, CAP_SHIP_TEXT);
}

// ---- Do nothing ----------------------------------------------------------------

AITask* AIDoNothingTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AIDoNothingTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIDoNothingTaskData*>(data)");
    return record ? new AIDoNothingTask(record) : nullptr;
}

// The task completes as soon as this behaviour ends, because its CompletesWithBehavior answers
// true without looking at the ship.
bool AIDoNothingTask::SelectBehavior(AIPhysicalController* controller) {
    ChangeBehavior(controller, DO_NOTHING_BEHAVIOR_CATEGORY, AIDoNothingBehaviorData());
    return Installed(this, controller, DO_NOTHING_BEHAVIOR_CATEGORY,
                     "CurrentBehavior()->GetCategory() == DO_NOTHING_BEHAVIOR_CATEGORY");
}
