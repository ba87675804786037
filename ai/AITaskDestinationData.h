#pragma once
// The creation record of the go-to-location task: where to fly, how close
// counts as arrived, at what throttle, and whether reaching the destination's
// region is already enough. The strategies that send a ship somewhere build
// it on the stack, adjust the flags, push the task with it and drop it; the
// task copies what it needs.
#include <cstdint>

#include "ai/AITask.h"
#include "foundation/Vector3d.h"

class AITaskDestinationData : public AITaskData {
public:
    // The fixed throttle of a journey (not the constants file's navigation
    // throttle).
    static constexpr double DEFAULT_THROTTLE = 0.7;

    // The two arrival distances are the AI constants' at this moment.
    AITaskDestinationData(const Vector3d<double>& destination, int32_t destinationSpaceRegion);

    // The completion rule the task applies to its copy: never outside the
    // region; at once inside it when completeOnRegionArrival is set; else
    // nearer than the switch distance and, when stopping, also nearer than
    // the proximity tolerance.
    bool IsArrived(int32_t spaceRegion, const Vector3d<double>& position) const;

    Vector3d<double> destination;
    int32_t destinationSpaceRegion;
    double arrivalProximityTolerance;
    double arrivalSwitchDistance;
    bool stopAtDestination = false;
    double desiredThrottleSetting = DEFAULT_THROTTLE;
    bool completeOnRegionArrival = false;
};
