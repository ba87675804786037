#pragma once
// The tasks that move a ship: to a point of a region (across regions by jump
// gate and hyperspace beacon), in a formation, to random points near it, in
// the jitterbug's dance, around a patrol route, or nowhere at all. Each runs
// one navigation behaviour at a time, which the behaviour database picks by
// category; all but the go-to and do-nothing tasks run until their strategy
// pops them.
#include <array>
#include <cstdint>

#include "ai/AITask.h"
#include "ai/tasks/AITaskRecords.h"
#include "foundation/Vector3d.h"

class AITaskDestinationData;
class PhysicalThing;

class AIPilotToLocationTask : public AITask {
public:
    // The alignment a ship needs behind a gate before it asks the gate to
    // open: within 180 - 169 degrees of the gate's rear axis.
    static constexpr double GATE_ALIGNMENT_DEGREES = 169.0;
    static constexpr double BEACON_RUN_IN_THROTTLE = 0.25;
    static constexpr double GATE_TRANSIT_THROTTLE = 1.0;

    explicit AIPilotToLocationTask(int type);
    explicit AIPilotToLocationTask(const AITaskDestinationData* data);
    AIPilotToLocationTask(const AIPilotToLocationTask&) = default;
    // A region outside -1..171, a negative distance or a throttle outside
    // 0..1 refuses the record.
    explicit AIPilotToLocationTask(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AITask* Clone() const override { return new AIPilotToLocationTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool CompletesWithBehavior(AIPhysicalController* controller) override;
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIPilotToLocationTask(buffer); }

    const Vector3d<double>& Destination() const { return destination; }
    int32_t DestinationSpaceRegion() const { return destinationSpaceRegion; }

private:
    // The three legs: inside the destination's region, in hyperspace toward
    // its beacon, and in another region toward that region's gate.
    bool SelectInRegion(AIPhysicalController* controller);
    bool SelectHyperspaceLeg(AIPhysicalController* controller, PhysicalThing* owner);
    bool SelectGateLeg(AIPhysicalController* controller, PhysicalThing* owner, int here);
    bool FlyTo(AIPhysicalController* controller, const Vector3d<double>& point, int region, double tolerance,
               double switchDistance, bool stop, double throttle);
    // What a selection that installs nothing answers.
    bool KeepCurrent(AIPhysicalController* controller);

    Vector3d<double> destination{0, 0, 0};
    int32_t destinationSpaceRegion = -1;
    double arrivalProximityTolerance;
    double arrivalSwitchDistance;
    bool stopAtDestination = false;
    double desiredThrottleSetting = 0.0;
    bool completeOnRegionArrival = false;
};

class AIFormationFlightTask : public AITask {
public:
    explicit AIFormationFlightTask(int type);
    explicit AIFormationFlightTask(const AITaskDestinationData* data);
    AIFormationFlightTask(const AIFormationFlightTask&) = default;
    explicit AIFormationFlightTask(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AITask* Clone() const override { return new AIFormationFlightTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIFormationFlightTask(buffer); }

private:
    Vector3d<double> destination{0, 0, 0};
    int32_t destinationSpaceRegion = -1;
    double arrivalProximityTolerance;
    double arrivalSwitchDistance;
    bool stopAtDestination = false;
    double desiredThrottleSetting = 0.0;
};

class AIRandomNavTask : public AITask {
public:
    // How far every random point lies from the ship at least.
    static constexpr double MIN_OFFSET = 500.0;
    // Draws before a box that hardly reaches that far gives up drawing.
    static constexpr int MAX_DRAWS = 64;

    explicit AIRandomNavTask(int type) : AITask(type) {}
    explicit AIRandomNavTask(const AIRandomNavTaskData* data)
        : AITask(data), randomizationRanges(data->randomizationRanges) {}
    AIRandomNavTask(const AIRandomNavTask&) = default;
    explicit AIRandomNavTask(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AITask* Clone() const override { return new AIRandomNavTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIRandomNavTask(buffer); }

    // The next offset from the controller's generator: z, y, x drawn in that
    // order until one is at least MIN_OFFSET long. After MAX_DRAWS short
    // ones the last is stretched to MIN_OFFSET (straight ahead along z when
    // it has no direction).
    static Vector3d<double> DrawOffset(AIPhysicalController* controller, const Vector3d<double>& ranges);

private:
    Vector3d<double> randomizationRanges{0, 0, 0};
};

class AIJitterbugNavTask : public AITask {
public:
    explicit AIJitterbugNavTask(int type) : AITask(type) {}
    explicit AIJitterbugNavTask(const AIJitterbugNavTaskData* data) : AITask(data) {}
    AIJitterbugNavTask(const AIJitterbugNavTask&) = default;
    explicit AIJitterbugNavTask(DataBuffer* buffer) : AITask(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new AIJitterbugNavTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIJitterbugNavTask(buffer); }
};

class AIDemoPatrolLoopTask : public AITask {
public:
    static constexpr double WAYPOINT_TOLERANCE = 200.0;
    static constexpr double WAYPOINT_SWITCH_DISTANCE = 600.0;
    static constexpr double PATROL_THROTTLE = 0.66;

    explicit AIDemoPatrolLoopTask(int type) : AITask(type) { waypoints.fill(Vector3d<double>(0, 0, 0)); }
    explicit AIDemoPatrolLoopTask(const AIPilotPatrolLoopTaskData* data);
    AIDemoPatrolLoopTask(const AIDemoPatrolLoopTask&) = default;
    // A count above the route's slots, or a current waypoint outside -1 ..
    // count - 1, refuses the record.
    explicit AIDemoPatrolLoopTask(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AITask* Clone() const override { return new AIDemoPatrolLoopTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIDemoPatrolLoopTask(buffer); }

    int CurrentWaypoint() const { return currentWaypoint; }
    int NumberOfWaypoints() const { return numberOfWaypoints; }
    const Vector3d<double>& Waypoint(int i) const { return waypoints[i]; }
    int PatrolRegionId() const { return patrolRegionId; }

private:
    int32_t currentWaypoint = 0;
    int32_t numberOfWaypoints = 0;
    std::array<Vector3d<double>, MAX_NUM_PATROL_WAYPOINTS> waypoints;
    int32_t patrolRegionId = -1;
};

class AIDoNothingTask : public AITask {
public:
    explicit AIDoNothingTask(int type) : AITask(type) {}
    explicit AIDoNothingTask(const AIDoNothingTaskData* data) : AITask(data) {}
    AIDoNothingTask(const AIDoNothingTask&) = default;
    explicit AIDoNothingTask(DataBuffer* buffer) : AITask(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new AIDoNothingTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool CompletesWithBehavior(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIDoNothingTask(buffer); }
};
