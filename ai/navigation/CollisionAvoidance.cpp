// Collision avoidance: a probe from the ship along its flight direction
// finds the nearest obstacle among the controller's nearby objects, and the
// nearer the hit the longer the vector away from it. Avoidance runs first in
// every navigation mode, so a close obstacle takes the budget from the goal,
// target and formation components behind it.
#include "ai/AIPhysicalController.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "ai/navigation/SteeringNeighbourhood.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/CollisionType.h"

#include <cfloat>
#include <cmath>

namespace {

// The nearest hit of a search: its squared distance from the ship, the
// point, the normal there (not yet unit length) and whether the ship is
// inside the obstacle.
struct NearestHit {
    explicit NearestHit(double range) : best(range * range) {}
    bool found = false;
    double best;
    Vector3d<double> point{0, 0, 0};
    Vector3d<double> normal{0, 0, 0};
    bool inside = false;
};

// The ship's probe: from its position along its unit velocity.
struct Probe {
    explicit Probe(Ship* ship)
        : position(ship->GetPosition()), direction(ship->GetLinearVelocity().Normalized()),
          radius(ship->GetScaledRadius()) {}
    Vector3d<double> position;
    Vector3d<double> direction;
    double radius;
};

// The obstacle's avoidance sphere: where it will be after this cycle, wide
// enough for both ships.
bool HitsSphere(const Probe& probe, LocationThing* obstacle, Vector3d<double>* point, bool* inside) {
    const Vector3d<double> centre = obstacle->GetNextPosition();
    // A centre behind the ship is never met, whatever the radii: in a
    // dogfight about half the neighbours, whose radii need not be looked up.
    if ((centre - probe.position).Dot(probe.direction) < 0.0)
        return false;
    const double radius = probe.radius + obstacle->GetScaledRadius();
    return LineSphereIntersection(probe.position, probe.direction, centre, radius * radius, point, inside);
}

// Away from the obstacle when the ship is already inside it, else along its
// surface.
double Answer(AIBehaviorBaseNav& nav, Vector3d<double>* steering, double* accumulatedLength,
              AIPhysicalController* controller, const NearestHit& hit, double range) {
    if (!hit.found)
        return *accumulatedLength;
    const Vector3d<double> normal = hit.normal.Normalized();
    const double ratio = std::sqrt(hit.best) / range;
    const Vector3d<double> vector = hit.inside ? nav.AvoidAlongNormal(hit.point, normal, ratio, controller)
                                               : nav.AvoidAcrossNormal(hit.point, normal, ratio, controller);
    return nav.AccumulateSteering(steering, accumulatedLength, vector);
}

// The sphere probe over one list; of equal hits the earlier entry stays.
double AvoidSpheres(AIBehaviorBaseNav& nav, Vector3d<double>* steering, double* accumulatedLength,
                    AIPhysicalController* controller, Ship* ship, const NearbyList* list) {
    const double range = nav.AvoidanceRange(controller);
    NearestHit hit(range);
    if (list != nullptr) {
        const Probe probe(ship);
        PlayerUniverse& universe = TheCurrentUniverse();
        for (uint16_t i = list->GetFirst(); i != 0; i = list->GetNext(i)) {
            LocationThing* obstacle = nullptr;
            if (!universe.GetTypedPointer(list->GetItem(i).id, &obstacle))
                continue;
            Vector3d<double> point;
            bool inside = false;
            if (!HitsSphere(probe, obstacle, &point, &inside))
                continue;
            const double dSq = (point - probe.position).LengthSquared();
            if (dSq < hit.best) {
                hit.found = true;
                hit.best = dSq;
                hit.point = point;
                hit.inside = inside;
                hit.normal = point - obstacle->GetNextPosition();
            }
        }
    }
    return Answer(nav, steering, accumulatedLength, controller, hit, range);
}

} // namespace

double AIBehaviorBaseNav::AvoidNearbyObjects(Vector3d<double>* steering, double* accumulatedLength,
                                             AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    SteeringNeighbourhood* neighbourhood = NeighbourhoodOf(controller);
    return AvoidSpheres(*this, steering, accumulatedLength, controller, ship,
                        neighbourhood ? neighbourhood->GetAllNearby() : nullptr);
}

double AIBehaviorBaseNav::AvoidCollisions(Vector3d<double>* steering, double* accumulatedLength,
                                          AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    SteeringNeighbourhood* neighbourhood = NeighbourhoodOf(controller);
    return AvoidSpheres(*this, steering, accumulatedLength, controller, ship,
                        neighbourhood ? neighbourhood->GetOthersNearby() : nullptr);
}

double AIBehaviorBaseNav::AvoidCollisionsAhead(Vector3d<double>* steering, double* accumulatedLength,
                                               AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    const double range = AvoidanceRange(controller);
    NearestHit hit(range);
    SteeringNeighbourhood* neighbourhood = NeighbourhoodOf(controller);
    const NearbyList* list = neighbourhood ? neighbourhood->GetOthersNearby() : nullptr;
    if (list != nullptr) {
        const Probe probe(ship);
        const Vector3d<double>& start = probe.position;
        const Vector3d<double>& direction = probe.direction;
        // Shortened to the nearest model hit, so that a model behind it is
        // not tested in full.
        Vector3d<double> end = start + direction * range;
        PlayerUniverse& universe = TheCurrentUniverse();
        for (uint16_t i = list->GetFirst(); i != 0; i = list->GetNext(i)) {
            LocationThing* obstacle = nullptr;
            if (!universe.GetTypedPointer(list->GetItem(i).id, &obstacle))
                continue;
            double hitDistSq = DBL_MAX;
            Vector3d<double> point;
            Vector3d<double> modelNormal(0, 0, 0);
            bool inside = false;
            bool modelHit = false;
            const int collisionType = obstacle->GetDefinitionWord16();
            if (collisionType == POLYGON_COLLISION || collisionType == POLYGON_POLYGON_COLLISION) {
                if (!LocationThing::IntersectRay(obstacle, start, end, &hitDistSq, &modelNormal))
                    continue;
                modelHit = true;
            } else {
                if (!HitsSphere(probe, obstacle, &point, &inside))
                    continue;
                hitDistSq = (point - start).LengthSquared();
            }
            if (!(hitDistSq < hit.best))
                continue;
            hit.found = true;
            hit.best = hitDistSq;
            if (modelHit) {
                // A model hit is always answered along its surface normal.
                hit.point = start + direction * std::sqrt(hitDistSq);
                hit.normal = modelNormal;
                hit.inside = true;
                end = hit.point;
            } else {
                hit.point = point;
                hit.inside = inside;
                hit.normal = point - obstacle->GetNextPosition();
            }
        }
    }
    return Answer(*this, steering, accumulatedLength, controller, hit, range);
}
