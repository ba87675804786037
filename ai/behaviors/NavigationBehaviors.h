#pragma once
// The behaviours that take a ship somewhere, keep a fighter in its
// formation slot, or end at once.
//
// Pilot to location flies to a goal in a space region: banked turns while
// far, plain turns inside the switch distance, and there either stops (the
// idle helm) inside the arrival tolerance or, without stop on arrival, ends
// at once; leaving the goal's region ends it too. The capital-ship form has
// no region; without stop on arrival it ends inside the switch distance
// leaving the helm as it was, with it it keeps steering at the goal.
// Formation flight steers for the slot of the fighter's formation, laid in
// the leader's heading levelled about world up; alone and without a
// superior it stops and ends. Do-nothing ends in the cycle it starts.
#include "ai/navigation/AIBehaviorBaseNav.h"

class AIBehaviorDestinationData;
class AIBehaviorCapShipDestinationData;
class AIFtrFormationFlightBehaviorData;

class AIPilotToLocationBehavior : public AIBehaviorBaseNav {
public:
    AIPilotToLocationBehavior(int behaviorType, int objectType, int category);
    AIPilotToLocationBehavior(int behaviorType, const AIBehaviorSelection& selection,
                              const AIBehaviorDestinationData* data);
    AIPilotToLocationBehavior(const AIPilotToLocationBehavior&) = default;
    // The navigation base's part, then goal (24), region (4), tolerance (8),
    // switch distance (8), stop flag (1) and desired throttle (8).
    explicit AIPilotToLocationBehavior(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AIBehavior* Clone() const override { return new AIPilotToLocationBehavior(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;

    bool Goal(Vector3d<double>* myGoal) override;
    bool ArrivalTolerance(double* myTolerance) override;
    bool ArrivalSwitchDistance(double* myDistance) override;
    bool StopOnArrival(bool* myStop) override;
    bool DesiredThrottleSetting(double* desiredTS) override;

    int32_t GoalSpaceRegion() const { return goalSpaceRegion; }

private:
    Vector3d<double> goal;
    int32_t goalSpaceRegion;
    double arrivalTolerance;
    double arrivalSwitchDistance;
    bool stopOnArrival;
    double desiredThrottleSetting;
};

class AICapShipToLocationBehavior : public AIBehaviorBaseNav {
public:
    AICapShipToLocationBehavior(int behaviorType, int objectType, int category);
    AICapShipToLocationBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                const AIBehaviorCapShipDestinationData* data);
    AICapShipToLocationBehavior(const AICapShipToLocationBehavior&) = default;
    // The navigation base's part, then goal (24), tolerance (8), switch
    // distance (8), stop flag (1) and desired throttle (8).
    explicit AICapShipToLocationBehavior(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AIBehavior* Clone() const override { return new AICapShipToLocationBehavior(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;

    bool Goal(Vector3d<double>* myGoal) override;
    bool ArrivalTolerance(double* myTolerance) override;
    bool ArrivalSwitchDistance(double* myDistance) override;
    bool StopOnArrival(bool* myStop) override;
    bool DesiredThrottleSetting(double* desiredTS) override;

private:
    Vector3d<double> goal{0, 0, 0};
    double arrivalTolerance;
    double arrivalSwitchDistance;
    bool stopOnArrival;
    double desiredThrottleSetting;
};

class AIFtrFormationFlightBehavior : public AIBehaviorBaseNav {
public:
    AIFtrFormationFlightBehavior(int behaviorType, int objectType, int category);
    AIFtrFormationFlightBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                 const AIFtrFormationFlightBehaviorData* data);
    AIFtrFormationFlightBehavior(const AIFtrFormationFlightBehavior&) = default;
    // The navigation base's part, then desired throttle (8), the two
    // reserved points, the targeting error and the slot position (24 each).
    explicit AIFtrFormationFlightBehavior(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AIBehavior* Clone() const override { return new AIFtrFormationFlightBehavior(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;

    bool DesiredThrottleSetting(double* desiredTS) override;
    bool TargetingError(Vector3d<double>* tErr) override;
    void SetTargetingError(const Vector3d<double>& tErr) override;
    bool FormationSlotPosition(Vector3d<double>* slotPosition) override;

    // The slot's world point for this cycle (levelled about world up).
    void UpdateFormationPosition(AIPhysicalController* controller);

private:
    double desiredThrottleSetting;
    Vector3d<double> reserved1;
    Vector3d<double> reserved2;
    Vector3d<double> tErr;
    Vector3d<double> slotPosition;
};

// Ten behaviour types share it: the categories no task flies yet.
class AIDoNothingBehavior : public AIBehavior {
public:
    AIDoNothingBehavior(int behaviorType, int objectType, int category) : AIBehavior(behaviorType, objectType, category) {}
    AIDoNothingBehavior(int behaviorType, const AIBehaviorSelection& selection, const AIBehaviorData* data)
        : AIBehavior(behaviorType, selection, data) {}
    AIDoNothingBehavior(const AIDoNothingBehavior&) = default;
    explicit AIDoNothingBehavior(DataBuffer* buffer) : AIBehavior(buffer) {}

    void Write(DataBuffer* buffer) const override { AIBehavior::Write(buffer); }
    AIBehavior* Clone() const override { return new AIDoNothingBehavior(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;
};
