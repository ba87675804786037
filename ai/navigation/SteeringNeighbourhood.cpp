/*
 * Asks the controller itself, by dynamic cast, whether it implements the interface.
 */
#include "ai/navigation/SteeringNeighbourhood.h"

#include "ai/AIPhysicalController.h"

SteeringNeighbourhood* NeighbourhoodOf(AIPhysicalController* controller) {
    return dynamic_cast<SteeringNeighbourhood*>(controller);
}
