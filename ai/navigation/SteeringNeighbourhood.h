#pragma once
// What the steering components read of a ship's surroundings besides the
// ship itself: the controller's nearby-object lists, as the sensing update
// left them this cycle, and the ship's place in its flight.
//
// The components reach it only through NeighbourhoodOf, so the ship AI
// controller that keeps the lists joins by implementing this interface (or
// by NeighbourhoodOf answering its own lists). A controller that has none
// has no neighbours and flies in no formation: avoidance, flocking and the
// formation steering then add nothing.
#include "world/NearbyInfo.h"

class AIPhysicalController;
class LocationThing;

class SteeringNeighbourhood {
public:
    virtual ~SteeringNeighbourhood() = default;

    // The lists hold object ids with their distances, nearest first; ids
    // whose object is gone are skipped by the readers. Null reads as empty.
    // Everything the sensing kept near the ship.
    virtual const NearbyList* GetAllNearby() = 0;
    // The nearby ships of the ship's own squadron (same superior, same
    // squadron id).
    virtual const NearbyList* GetSquadronMates() = 0;
    // The kept objects other than squadron mates and the current target.
    virtual const NearbyList* GetOthersNearby() = 0;

    // Whether the ship leads its flight.
    virtual bool IsFormationLeader() = 0;
    // The flight's leader; false when the ship flies in no formation.
    virtual bool GetFormationLeader(LocationThing** leader) = 0;
    // The formation's pattern number (0 .. 12); false when there is none.
    virtual bool GetFormationType(int* type) = 0;
};

// The controller's neighbourhood, or null when it keeps none.
SteeringNeighbourhood* NeighbourhoodOf(AIPhysicalController* controller);
