// Flocking with the squadron: keep apart from mates that come too close,
// drift toward the mates' centre and the flight leader, match their
// velocity. All three walk the controller's squadron-mate list; mates that
// are gone are skipped.
#include "ai/AIPhysicalController.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "ai/navigation/SteeringNeighbourhood.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

namespace {

constexpr double COHESION_WEIGHT = 0.1;
constexpr double ALIGNMENT_WEIGHT = 0.1;
// Cohesion and alignment reach this many separation ranges.
constexpr double FLOCK_RANGE_FACTOR = 5.0;

const NearbyList* MatesOf(SteeringNeighbourhood* neighbourhood) {
    return neighbourhood ? neighbourhood->GetSquadronMates() : nullptr;
}

LocationThing* LeaderOf(SteeringNeighbourhood* neighbourhood) {
    LocationThing* leader = nullptr;
    if (neighbourhood == nullptr || !neighbourhood->GetFormationLeader(&leader))
        return nullptr;
    return leader;
}

// Calls visit(mate, gap) for each mate that still exists; the gap is the
// distance between the two ships' surfaces (negative when they overlap).
template <class Visit>
void ForEachMate(const NearbyList* mates, Ship* ship, Visit visit) {
    if (mates == nullptr)
        return;
    PlayerUniverse& universe = TheCurrentUniverse();
    const Vector3d<double> position = ship->GetPosition();
    const double radius = ship->GetScaledRadius();
    for (uint16_t i = mates->GetFirst(); i != 0; i = mates->GetNext(i)) {
        Ship* mate = nullptr;
        if (!universe.GetTypedPointer(mates->GetItem(i).id, &mate))
            continue;
        const double distance = (mate->GetPosition() - position).Length();
        visit(mate, distance, distance - (radius + mate->GetScaledRadius()));
    }
}

} // namespace

double AIBehaviorBaseNav::CohesionRange(AIPhysicalController* controller) {
    return FLOCK_RANGE_FACTOR * SeparationRange(controller);
}

double AIBehaviorBaseNav::AlignmentRange(AIPhysicalController* controller) {
    return FLOCK_RANGE_FACTOR * SeparationRange(controller);
}

double AIBehaviorBaseNav::KeepSeparation(Vector3d<double>* steering, double* accumulatedLength,
                                         AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    const double range = SeparationRange(controller);
    const Vector3d<double> position = ship->GetPosition();
    Vector3d<double> sum(0, 0, 0);
    int count = 0;
    ForEachMate(MatesOf(NeighbourhoodOf(controller)), ship, [&](Ship* mate, double, double gap) {
        if (!(gap < range))
            return;
        ++count;
        // Above 1 when the two overlap.
        const double weight = 1.0 - gap / range;
        sum += (position - mate->GetPosition()).Normalized() * weight;
    });
    if (count == 0)
        return *accumulatedLength;
    sum = sum / double(count);
    if (sum.Length() > 1.0)
        sum = sum.Normalized();
    return AccumulateSteering(steering, accumulatedLength, sum);
}

double AIBehaviorBaseNav::CohereWithSquadron(Vector3d<double>* steering, double* accumulatedLength,
                                             AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    const double range = CohesionRange(controller);
    SteeringNeighbourhood* neighbourhood = NeighbourhoodOf(controller);
    Vector3d<double> centre(0, 0, 0);
    int count = 0;
    ForEachMate(MatesOf(neighbourhood), ship, [&](Ship* mate, double distance, double gap) {
        if (gap < range && distance > 0.0) {
            ++count;
            centre += mate->GetPosition();
        }
    });
    // The leader counts at any distance.
    if (LocationThing* leader = LeaderOf(neighbourhood)) {
        centre += leader->GetPosition();
        ++count;
    } else if (count == 0) {
        return *accumulatedLength;
    }
    centre = centre / double(count);
    const Vector3d<double> toCentre = centre - ship->GetPosition();
    const double distance = toCentre.Length();
    Vector3d<double> steer = toCentre.Normalized() * COHESION_WEIGHT;
    // Fades quadratically inside the range, full beyond it.
    const double f = (distance / range) * (distance / range);
    if (f < 1.0)
        steer *= f;
    return AccumulateSteering(steering, accumulatedLength, steer);
}

double AIBehaviorBaseNav::AlignWithSquadron(Vector3d<double>* steering, double* accumulatedLength,
                                            AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    const double range = AlignmentRange(controller);
    SteeringNeighbourhood* neighbourhood = NeighbourhoodOf(controller);
    Vector3d<double> meanVelocity(0, 0, 0);
    int count = 0;
    ForEachMate(MatesOf(neighbourhood), ship, [&](Ship* mate, double, double gap) {
        if (gap < range) {
            ++count;
            meanVelocity += mate->GetLinearVelocity();
        }
    });
    if (LocationThing* leader = LeaderOf(neighbourhood)) {
        meanVelocity += leader->GetLinearVelocity();
        ++count;
    } else if (count == 0) {
        return *accumulatedLength;
    }
    meanVelocity = meanVelocity / double(count);
    // The difference is measured in units of the ship's own speed; a ship at
    // rest compares the velocities as they are.
    Vector3d<double> own = ship->GetLinearVelocity();
    double speed = own.Length();
    if (speed > 0.0)
        own = own / speed;
    else
        speed = 1.0;
    Vector3d<double> steer = meanVelocity / speed - own;
    if (steer.Length() < 2.0)
        steer *= 0.5;
    else
        steer = steer.Normalized();
    return AccumulateSteering(steering, accumulatedLength, steer * ALIGNMENT_WEIGHT);
}
