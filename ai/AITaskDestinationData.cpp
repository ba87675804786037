/*
 * Fills a journey's record with the default arrival distances and judges arrival by region first,
 * then by distance.
 */
#include "ai/AITaskDestinationData.h"

#include "ai/AIConstants.h"

AITaskDestinationData::AITaskDestinationData(const Vector3d<double>& destination, int32_t destinationSpaceRegion)
    : AITaskData(GO_TO_LOCATION_TASK), destination(destination), destinationSpaceRegion(destinationSpaceRegion),
      arrivalProximityTolerance(aiConstants.defaultArrivalProximityTolerance),
      arrivalSwitchDistance(aiConstants.defaultArrivalSwitchDistance) {}

bool AITaskDestinationData::IsArrived(int32_t spaceRegion, const Vector3d<double>& position) const {
    if (spaceRegion != destinationSpaceRegion)
        return false;
    if (completeOnRegionArrival)
        return true;
    const double distance = (position - destination).Length();
    if (distance >= arrivalSwitchDistance)
        return false;
    // With a switch distance of 500 and a tolerance of 50, a ship 200 away has arrived if it flies
    // on, but not if it must stop.
    return !stopAtDestination || distance < arrivalProximityTolerance;
}
