#pragma once
// The creation records a task builds on its stack and hands to the behaviour
// database: the chosen prototype copies the fields its behaviour needs, and
// the record is gone when the selection returns. A lifetime of -1 is taken
// as the largest unsigned value: such a behaviour never times out.
#include <cstdint>

#include "ai/behaviors/AIBehavior.h"
#include "foundation/Vector3d.h"

class AIFtr4DOFFtrAttackBehaviorData : public AIBehaviorData {
public:
    AIFtr4DOFFtrAttackBehaviorData(double desiredThrottleSetting, AIPhysicalController* controller)
        : AIBehaviorData(FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, controller), desiredThrottleSetting(desiredThrottleSetting) {}

    int32_t lifetime = -1;
    double desiredThrottleSetting;
    float optimalTargetRangeRadiiMin = 8.0f;
    float optimalTargetRangeRadiiMax = 15.0f;
};

class AIDemoSimpleAttackBehaviorData : public AIBehaviorData {
public:
    AIDemoSimpleAttackBehaviorData(double desiredThrottleSetting, AIPhysicalController* controller)
        : AIBehaviorData(SIMPLE_ATTACK_BEHAVIOR_CATEGORY, controller), desiredThrottleSetting(desiredThrottleSetting) {}

    int32_t lifetime = -1;
    double desiredThrottleSetting;
    float optimalTargetRangeRadiiMin = 6.0f;
    float optimalTargetRangeRadiiMax = 13.0f;
};

class AITestBehaviorData : public AIBehaviorData {
public:
    AITestBehaviorData(double desiredThrottleSetting, AIPhysicalController* controller)
        : AIBehaviorData(AI_TEST_BEHAVIOR_CATEGORY, controller), desiredThrottleSetting(desiredThrottleSetting) {}

    int32_t lifetime = -1;
    double desiredThrottleSetting;
};

// The record the formation-flight behaviour asks for; no task builds one.
// Its fields are the test record's; its category is the one the
// formation-flight prototype registers under, which has no name.
class AIFtrFormationFlightBehaviorData : public AIBehaviorData {
public:
    static constexpr int CATEGORY = 9;
    AIFtrFormationFlightBehaviorData(double desiredThrottleSetting, AIPhysicalController* controller)
        : AIBehaviorData(CATEGORY, controller), desiredThrottleSetting(desiredThrottleSetting) {}

    int32_t lifetime = -1;
    double desiredThrottleSetting;
};

// The arrival distances come from the AI constants when the record is made;
// the throttle is always 0.7.
class AIBehaviorDestinationData : public AIBehaviorData {
public:
    AIBehaviorDestinationData(const Vector3d<double>& destination, int destinationSpaceRegion,
                              AIPhysicalController* controller);

    Vector3d<double> destination;
    int32_t destinationSpaceRegion;
    double arrivalProximityTolerance;
    double arrivalSwitchDistance;
    bool stopAtDestination = false;
    double desiredThrottleSetting = 0.7;
};

class AIBehaviorCapShipDestinationData : public AIBehaviorData {
public:
    AIBehaviorCapShipDestinationData(const Vector3d<double>& destination, AIPhysicalController* controller);

    Vector3d<double> destination;
    double arrivalProximityTolerance;
    double arrivalSwitchDistance;
    bool stopAtDestination = false;
    double desiredThrottleSetting = 0.7;
};

class AIJitterbugNavBehaviorData : public AIBehaviorData {
public:
    explicit AIJitterbugNavBehaviorData(AIPhysicalController* controller)
        : AIBehaviorData(JITTERBUG_NAV_BEHAVIOR_CATEGORY, controller) {}
};

class AIDoNothingBehaviorData : public AIBehaviorData {
public:
    AIDoNothingBehaviorData() : AIBehaviorData(DO_NOTHING_BEHAVIOR_CATEGORY, nullptr) {}
};

// The lifetime a behaviour takes from a record's signed field: -1 (and
// every other negative value) is unlimited.
inline uint32_t LifetimeFromRecord(int32_t lifetime) { return static_cast<uint32_t>(lifetime); }
