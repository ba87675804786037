// The steering components: each offers one world-frame vector of length at
// most 1 to the shared budget.
//
// The seeking components steer along the offset to their point minus the
// ship's own velocity, so that a drift across the line is counter-steered
// and an approach faster than the remaining offset turns into braking.
//
// Collision avoidance, squadron flocking and formation flight have files of
// their own.
#include "ai/AIPhysicalController.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "foundation/AssertAs.h"
#include "foundation/Scalar.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectTypes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double CRUISE_WEIGHT = 0.4;
constexpr double EVADE_WEIGHT = 0.8;

// The direction that takes a ship from where its velocity carries it to a
// point.
Vector3d<double> CompensatedToward(Ship* ship, const Vector3d<double>& point) {
    return (point - ship->GetPosition() - ship->GetLinearVelocity()).Normalized();
}

LocationThing* CurrentTarget(AIPhysicalController* controller) {
    LocationThing* target = nullptr;
    if (!TheCurrentUniverse().GetTypedPointer(controller->GetCurrentTarget(), &target))
        return nullptr;
    return target;
}

} // namespace

double AIBehaviorBaseNav::AvoidanceRange(AIPhysicalController* controller) {
    Ship* ship = OwnerShip(controller);
    const double speed = ship->GetLinearVelocity().Length();
    const double R = ship->GetScaledRadius();
    const double maxSpeed = ship->GetMaxSpeed();
    // A ship that cannot speed up looks ahead as one at rest rather than
    // dividing by its zero maximum speed.
    const double factor = maxSpeed > 0.0 ? 1.0 + (5.0 - 1.0) * speed / maxSpeed : 1.0;
    switch (ship->GetGeneralType()) {
    case FIGHTER_GENERAL_TYPE:
        return 10.0 * R * factor;
    case CAPITAL_GENERAL_TYPE:
        return (10.0 * speed + R) * factor;
    default:
        return 10.0 * (R + speed) * factor;
    }
}

double AIBehaviorBaseNav::SeparationRange(AIPhysicalController* controller) {
    return 5.0 * OwnerShip(controller)->GetScaledRadius();
}

bool LineSphereIntersection(const Vector3d<double>& linePoint, const Vector3d<double>& lineVector,
                            const Vector3d<double>& sphereCenter, double radiusSquared,
                            Vector3d<double>* pointOnSphere, bool* inside) {
    // Every avoidance probe runs this once per nearby object: one square
    // root for the check.
    const double length = lineVector.Length();
    ASSERT_AS(isEqual(1.0, length) || isEqual(0.0, length),
              "isEqual(1.0, lineVector.Length()) || isEqual(0.0, lineVector.Length())");
    const Vector3d<double> w = sphereCenter - linePoint;
    const double t = w.Dot(lineVector);
    const double d = radiusSquared - (w.Dot(w) - t * t);
    if (d < 0.0 || t < 0.0)
        return false;
    if (std::sqrt(radiusSquared) <= (linePoint - sphereCenter).Length()) {
        *pointOnSphere = linePoint + lineVector * (t - std::sqrt(d));
        *inside = false;
    } else {
        *pointOnSphere = linePoint + lineVector * (t + std::sqrt(d));
        *inside = true;
    }
    return true;
}

double AIBehaviorBaseNav::SeekGoal(Vector3d<double>* steering, double* accumulatedLength,
                                   AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    Vector3d<double> goalPosition;
    const bool hasGoal = Goal(&goalPosition);
    ASSERT_AS(hasGoal, "Goal(&goalPosition)");
    Vector3d<double> direction = CompensatedToward(ship, goalPosition);
    // Use no more of the budget than the desired throttle while more than
    // that is left, so that later components still have a say.
    double desiredThrottle = 0.0;
    if (DesiredThrottleSetting(&desiredThrottle) && desiredThrottle > 0.0 && 1.0 - desiredThrottle > *accumulatedLength)
        direction *= desiredThrottle;
    return AccumulateSteering(steering, accumulatedLength, direction);
}

double AIBehaviorBaseNav::FleeGoal(Vector3d<double>* steering, double* accumulatedLength,
                                   AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    Vector3d<double> goalPosition;
    const bool hasGoal = Goal(&goalPosition);
    ASSERT_AS(hasGoal, "Goal(&goalPosition)");
    const Vector3d<double> away = (ship->GetPosition() - goalPosition) * ship->GetMaxSpeed();
    return AccumulateSteering(steering, accumulatedLength, (away - ship->GetLinearVelocity()).Normalized());
}

double AIBehaviorBaseNav::ArriveAtGoal(Vector3d<double>* steering, double* accumulatedLength,
                                       AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    Vector3d<double> goalPosition;
    double desiredThrottle = 0.0;
    double switchDistance = 0.0;
    double arrivedDistance = 0.0;
    const bool hasGoal = Goal(&goalPosition);
    ASSERT_AS(hasGoal, "Goal(&goalPosition)");
    const bool hasThrottle = DesiredThrottleSetting(&desiredThrottle);
    ASSERT_AS(hasThrottle, "DesiredThrottleSetting(&desiredThrottle)");
    const bool hasSwitch = ArrivalSwitchDistance(&switchDistance);
    ASSERT_AS(hasSwitch, "ArrivalSwitchDistance(&switchDistance)");
    ASSERT_AS(switchDistance >= 0.0, "switchDistance >= 0.0");
    const bool hasTolerance = ArrivalTolerance(&arrivedDistance);
    ASSERT_AS(hasTolerance, "ArrivalTolerance(&arrivedDistance)");
    ASSERT_AS(arrivedDistance >= 0.0, "arrivedDistance >= 0.0");
    ASSERT_AS(switchDistance >= arrivedDistance, "switchDistance >= arrivedDistance");

    const double desiredSpeed = ship->GetMaxSpeed() * desiredThrottle;
    const double distance = (goalPosition - ship->GetPosition()).Length();
    // The speed runs down to zero at a point half way inside the tolerance,
    // not at its edge: a ship braking for the edge itself creeps toward it
    // for ever and never counts as arrived.
    const double stopDistance = 0.5 * arrivedDistance;
    const double remaining = distance > stopDistance ? distance - stopDistance : 0.0;
    // 1 at the switch distance (and beyond it), 0 at the stopping point.
    // With no zone at all there is nothing to slow down over: full approach
    // outside the point, none at it.
    const double zone = switchDistance - stopDistance;
    const double ratio = zone > 0.0 ? std::min(1.0, remaining / zone) : (remaining > 0.0 ? 1.0 : 0.0);
    // With no desired speed every bit of speed is too much: brake fully
    // while moving, so the ship stops.
    const double speed = ship->GetLinearVelocity().Length();
    const double speedRatio = desiredSpeed > 0.0 ? speed / desiredSpeed : (speed > 0.0 ? 1.0 : 0.0);
    const double throttleError = ratio * desiredThrottle - speedRatio;

    Vector3d<double> g = goalPosition;
    ship->TransformToLocal(g);
    Vector3d<double> v = ship->GetLinearVelocity();
    ship->TransformByInverseOrientation(v);
    const Vector3d<double> direction = (g - v).Normalized();
    // The lateral parts steer; the forward part carries the throttle error.
    Vector3d<double> s(direction.x, direction.y, throttleError);
    if (s.Length() > 1.0)
        s = s.Normalized();
    ship->TransformByOrientation(s);
    return AccumulateSteering(steering, accumulatedLength, s);
}

double AIBehaviorBaseNav::GoalWithArrival(Vector3d<double>* steering, double* accumulatedLength,
                                          AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    Vector3d<double> goalPosition;
    double arrivalSwitchDist = 0.0;
    bool stopAtGoalFlag = false;
    const bool hasGoal = Goal(&goalPosition);
    ASSERT_AS(hasGoal, "Goal(&goalPosition)");
    const bool hasSwitch = ArrivalSwitchDistance(&arrivalSwitchDist);
    ASSERT_AS(hasSwitch, "ArrivalSwitchDistance(&arrivalSwitchDist)");
    const bool hasStop = StopOnArrival(&stopAtGoalFlag);
    ASSERT_AS(hasStop, "StopOnArrival(&stopAtGoalFlag)");
    // A behaviour that does not stop at its goal seeks it however close it
    // is.
    const double distance = (goalPosition - ship->GetPosition()).Length();
    if (distance < arrivalSwitchDist && stopAtGoalFlag)
        *accumulatedLength = ArriveAtGoal(steering, accumulatedLength, controller);
    else
        *accumulatedLength = SeekGoal(steering, accumulatedLength, controller);
    return *accumulatedLength;
}

double AIBehaviorBaseNav::CruiseForward(Vector3d<double>* steering, double* accumulatedLength,
                                        AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    double desiredThrottle = 0.0;
    if (!DesiredThrottleSetting(&desiredThrottle))
        desiredThrottle = 0.0;
    // The world's z direction, whatever the ship's heading.
    return AccumulateSteering(steering, accumulatedLength,
                              Vector3d<double>(0, 0, 1) * (CRUISE_WEIGHT * desiredThrottle));
}

double AIBehaviorBaseNav::PursueTarget(Vector3d<double>* steering, double* accumulatedLength,
                                       AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    // A target destroyed this cycle is let go before the prediction, which
    // would stop at it.
    LocationThing* target = CurrentTarget(controller);
    if (target == nullptr)
        return *accumulatedLength;
    const double speed = ship->GetLinearVelocity().Length();
    Vector3d<double> aim;
    if (!Predict1a(controller->GetCurrentTarget(), &speed, &aim, controller))
        aim = target->GetPosition();
    return AccumulateSteering(steering, accumulatedLength, CompensatedToward(ship, aim));
}

double AIBehaviorBaseNav::EvadeTarget(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    LocationThing* target = CurrentTarget(controller);
    if (target == nullptr)
        return *accumulatedLength;
    const double speed = ship->GetLinearVelocity().Length();
    Vector3d<double> aim;
    if (!Predict1a(controller->GetCurrentTarget(), &speed, &aim, controller))
        aim = target->GetPosition();
    const Vector3d<double> away = (ship->GetPosition() - aim - ship->GetLinearVelocity()).Normalized();
    return AccumulateSteering(steering, accumulatedLength, away * EVADE_WEIGHT);
}

double AIBehaviorBaseNav::InterceptTarget(Vector3d<double>* steering, double* accumulatedLength,
                                          AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = OwnerShip(controller);
    Vector3d<double> aim;
    if (!PredictWeaponIntercept(controller->GetCurrentTarget(), true, &aim, controller)) {
        LocationThing* target = CurrentTarget(controller);
        ASSERT_AS(target != nullptr, "TheCurrentUniverse().GetPointer(controller->GetCurrentTarget(), &targetThing)");
        if (target == nullptr)
            return *accumulatedLength;
        aim = target->GetPosition();
    }
    SetTargetingError(ship->AnglesTo(aim));
    SetPrimaryIntercept(aim);
    return AccumulateSteering(steering, accumulatedLength, CompensatedToward(ship, aim));
}


Vector3d<double> AIBehaviorBaseNav::AvoidAlongNormal(const Vector3d<double>&, const Vector3d<double>& normalToObject,
                                                     double distanceRatio, AIPhysicalController*) {
    if (distanceRatio >= 1.0)
        return Vector3d<double>(0, 0, 0);
    ASSERT_AS(isEqual(normalToObject.Dot(normalToObject), 1.0), "isEqual(normalToObject.LengthSquared(), 1.0)");
    // Straight away: full length at the ship, nothing at the look-ahead
    // distance.
    return normalToObject * (1.0 - distanceRatio);
}

Vector3d<double> AIBehaviorBaseNav::AvoidAcrossNormal(const Vector3d<double>& pointOnSphere,
                                                      const Vector3d<double>& normalToObject, double distanceRatio,
                                                      AIPhysicalController* controller) {
    if (distanceRatio >= 1.0)
        return Vector3d<double>(0, 0, 0);
    ASSERT_AS(isEqual(normalToObject.Dot(normalToObject), 1.0), "isEqual(normalToObject.LengthSquared(), 1.0)");
    const Vector3d<double> toPoint = pointOnSphere - OwnerShip(controller)->GetPosition();
    // The part of the heading along the surface: the ship slides past.
    return (normalToObject ^ (toPoint ^ normalToObject)).Normalized() * (1.0 - distanceRatio);
}

namespace {

// 1 at the ship, 0 at the look-ahead distance and beyond.
double Nearness(double distance, double range) {
    if (!(range > 0.0))
        return 0.0;
    const double s = 1.0 - distance / range;
    return s < 0.0 ? 0.0 : s;
}

} // namespace

Vector3d<double> AIBehaviorBaseNav::AvoidFromSpherePoint(const Vector3d<double>* pointOnSphere,
                                                         const Vector3d<double>* normalToObject,
                                                         AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    ASSERT_AS(pointOnSphere != nullptr, "pointOnSphere");
    ASSERT_AS(normalToObject != nullptr, "normalToObject");
    const double s =
        Nearness((*pointOnSphere - OwnerShip(controller)->GetPosition()).Length(), AvoidanceRange(controller));
    return normalToObject->Normalized() * s;
}

Vector3d<double> AIBehaviorBaseNav::AvoidAroundSpherePoint(const Vector3d<double>* pointOnSphere,
                                                           const Vector3d<double>* normalToObject,
                                                           AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    ASSERT_AS(pointOnSphere != nullptr, "pointOnSphere");
    ASSERT_AS(normalToObject != nullptr, "normalToObject");
    const Vector3d<double> toPoint = *pointOnSphere - OwnerShip(controller)->GetPosition();
    const double s = Nearness(toPoint.Length(), AvoidanceRange(controller));
    return (*normalToObject ^ (toPoint ^ *normalToObject)).Normalized() * s;
}
