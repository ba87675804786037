#pragma once
// The prototypes of the ship behaviours, one per behaviour type 1 to 20,
// registered with the behaviour database by an explicit call rather than by
// static objects: the registration order (which sets each list's order,
// and so every selection) is then the same in every program, and nothing
// depends on which objects a link keeps.
#include <memory>
#include <vector>

class AIBehavior;

class ShipBehaviorPrototypes {
public:
    // Makes and registers every prototype, in behaviour type order. The
    // database must not have made a selection yet.
    ShipBehaviorPrototypes();
    ~ShipBehaviorPrototypes();
    ShipBehaviorPrototypes(const ShipBehaviorPrototypes&) = delete;
    ShipBehaviorPrototypes& operator=(const ShipBehaviorPrototypes&) = delete;

    int Count() const { return int(prototypes.size()); }

private:
    std::vector<std::unique_ptr<AIBehavior>> prototypes;
};

// The program's prototypes, made on the first call (before the first game
// starts) and kept to the end; later calls change nothing.
void RegisterShipBehaviors();
