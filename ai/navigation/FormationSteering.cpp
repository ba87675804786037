// Formation flight: the leader flocks with its squadron and cruises; in
// pattern 1 every wingman flocks without a place of its own; in the other
// patterns each wingman holds its slot, which its behaviour derives from the
// formation.
#include "ai/AIPhysicalController.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "ai/navigation/SteeringNeighbourhood.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"

namespace {

constexpr int AI_INVALID_FORMATION_TYPE = -1;
constexpr int AI_NUMBER_OF_FORMATION_TYPES = 13;
// At most this share of the budget goes to holding the slot.
constexpr double SLOT_WEIGHT = 0.2;

bool LeadsFlight(SteeringNeighbourhood* neighbourhood) {
    return neighbourhood != nullptr && neighbourhood->IsFormationLeader();
}

} // namespace

double AIBehaviorBaseNav::ComposeFormationPattern(Vector3d<double>* steering, double* accumulatedLength,
                                                  AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    SteeringNeighbourhood* neighbourhood = NeighbourhoodOf(controller);
    if (LeadsFlight(neighbourhood))
        return FormationLeaderSteering(steering, accumulatedLength, controller);
    int flightPatternType = AI_INVALID_FORMATION_TYPE;
    if (neighbourhood == nullptr || !neighbourhood->GetFormationType(&flightPatternType))
        return *accumulatedLength;
    const bool known =
        flightPatternType > AI_INVALID_FORMATION_TYPE && flightPatternType < AI_NUMBER_OF_FORMATION_TYPES;
    ASSERT_AS(known, "(flightPatternType>AI_INVALID_FORMATION_TYPE) && "
                     "(flightPatternType<AI_NUMBER_OF_FORMATION_TYPES)");
    if (!known || flightPatternType == 0)
        return *accumulatedLength;
    if (flightPatternType == 1)
        return FormationPatternOneSteering(steering, accumulatedLength, controller);
    return FormationPatternSteering(steering, accumulatedLength, controller);
}

double AIBehaviorBaseNav::FollowFormationSlot(Vector3d<double>* steering, double* accumulatedLength,
                                              AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    if (LeadsFlight(NeighbourhoodOf(controller)))
        return FormationLeaderSteering(steering, accumulatedLength, controller);
    Vector3d<double> slotPosition;
    if (!FormationSlotPosition(&slotPosition))
        return *accumulatedLength;
    // From where one more cycle at the present velocity takes the ship.
    Ship* ship = OwnerShip(controller);
    const Vector3d<double> toSlot = slotPosition - ship->GetPosition() - ship->GetLinearVelocity();
    return AccumulateSteering(steering, accumulatedLength, toSlot.Normalized() * SLOT_WEIGHT);
}
