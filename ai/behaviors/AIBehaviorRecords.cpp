/*
 * Builds the two destination records, each filed under its own category, and fills both arrival
 * distances from the default functions, so that a caller names only where to go and which
 * controller flies.
 */
#include "ai/behaviors/AIBehaviorRecords.h"

#include "ai/behaviors/BehaviorConstants.h"

// Unlike the capital ship record, this one also carries the space region of the destination.
AIBehaviorDestinationData::AIBehaviorDestinationData(const Vector3d<double>& destination, int destinationSpaceRegion,
                                                     AIPhysicalController* controller)
    : AIBehaviorData(FLY_TO_LOCATION_BEHAVIOR_CATEGORY, controller), destination(destination),
      destinationSpaceRegion(destinationSpaceRegion), arrivalProximityTolerance(DefaultArrivalProximityTolerance()),
      arrivalSwitchDistance(DefaultArrivalSwitchDistance()) {}

AIBehaviorCapShipDestinationData::AIBehaviorCapShipDestinationData(const Vector3d<double>& destination,
                                                                   AIPhysicalController* controller)
    : AIBehaviorData(CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, controller), destination(destination),
      arrivalProximityTolerance(DefaultArrivalProximityTolerance()),
      arrivalSwitchDistance(DefaultArrivalSwitchDistance()) {}
