// Steering to the helm: the ship's nose is aimed at a point ahead of it,
// offset along the steering vector; pitch and yaw are the angles toward that
// point over the ship's turn rates, and the throttle is the steering's
// forward part. The angles are those of LocationThing::AnglesTo, which grow
// with the true angle without being equal to it: the helm depends on that
// exact form.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ai/AIPhysicalController.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "ai/behaviors/BehaviorConstants.h"
#include "foundation/AssertAs.h"
#include "foundation/Qev3dAngle.h"
#include "foundation/Scalar.h"
#include "objects/Ship.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr double STRAIGHT_BACK = PI - AIBehaviorBaseNav::STRAIGHT_BACK_MARGIN;
constexpr double ROLL_UP_GAIN = 0.4;
constexpr double ROLL_FACTOR = 0.7;
constexpr double FORCED_PITCH = 0.5;

// acos of a cosine that rounding may have pushed past +-1.
double SafeAcos(double cosine) { return std::acos(std::clamp(cosine, -1.0, 1.0)); }

struct Turn {
    double pitch, yaw;
};

// The commands toward an aim point: each angle clamped to the ship's rate,
// over that rate, times the gain. With straightBackPitch the pitch angle is
// first replaced by half the pitch rate on the side it had.
Turn TurnToward(Ship* ship, const Vector3d<double>& aim, double gain, bool straightBackPitch = false) {
    const Qev3dAngle angles = ship->AnglesTo(aim);
    double p = angles.x;
    double y = angles.y;
    if (straightBackPitch)
        p = sign(p) * 0.5 * ship->GetMaxPitchRate();
    p = sign(p) * std::min(ship->GetMaxPitchRate(), std::fabs(p));
    y = sign(y) * std::min(ship->GetMaxYawRate(), std::fabs(y));
    return {ship->GetInversePitchRate() * p * gain, ship->GetInverseYawRate() * y * gain};
}

Vector3d<double> Forward(Ship* ship) { return ship->GetTransform().ZAxis(); }

Vector3d<double> LookAheadAim(Ship* ship, const Vector3d<double>& steering, double lookAheadFactor) {
    return PointAhead(ship, AIBehaviorBaseNav::LOOK_AHEAD_DISTANCE * lookAheadFactor) +
           steering * AIBehaviorBaseNav::LOOK_AHEAD_DISTANCE;
}

void Preamble(AIPhysicalController* controller, const Vector3d<double>* steeringVector) {
    ASSERT_AS(controller != nullptr, "controller");
    ASSERT_AS(steeringVector != nullptr, "steeringVector");
}

} // namespace

double AngleBetween(const Vector3d<double>& a, const Vector3d<double>& b) {
    return SafeAcos(a.Normalized().Dot(b.Normalized()));
}

Vector3d<double> PointAhead(LocationThing* thing, double distance) {
    return thing->GetPosition() + thing->GetTransform().ZAxis() * distance;
}

double AngleFromAxis(const Vector3d<double>& axis, const Vector3d<double>& vector) {
    ASSERT_AS(isEqual(axis.Length(), 1.0), "isEqual(axis.Length(),1.0)");
    ASSERT_AS(!isNegligable(vector.Length()), "!isNegligable(vector.Length())");
    return SafeAcos(axis.Dot(vector.Normalized()));
}

double AIBehaviorBaseNav::RequiredThrottle() {
    double desiredThrottle = 0.0;
    ASSERT_AS(DesiredThrottleSetting(&desiredThrottle), "DesiredThrottleSetting(&desiredThrottle)");
    return desiredThrottle;
}

void AIBehaviorBaseNav::HelmFromSteeringHalfGain(const Vector3d<double>* steeringVector,
                                                 AIPhysicalController* controller) {
    Preamble(controller, steeringVector);
    Ship* ship = OwnerShip(controller);
    const Turn turn = TurnToward(ship, ship->GetPosition() + *steeringVector, 0.5);
    myHelm.SetPitch(turn.pitch);
    myHelm.SetYaw(turn.yaw);
    myHelm.SetRoll(0.0);
}

void AIBehaviorBaseNav::HelmFromSteeringFixedThrottle(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                                      AIPhysicalController* controller) {
    Preamble(controller, steeringVector);
    Ship* ship = OwnerShip(controller);
    const bool straightBack = std::fabs(AngleBetween(Forward(ship), *steeringVector)) > STRAIGHT_BACK;
    const Turn turn = TurnToward(ship, LookAheadAim(ship, *steeringVector, lookAheadFactor), 1.0, straightBack);
    myHelm.SetPitch(turn.pitch);
    myHelm.SetYaw(turn.yaw);
    myHelm.SetRoll(0.0);
    myHelm.SetThrottle(RequiredThrottle());
}

void AIBehaviorBaseNav::HelmFromSteeringByHemisphere(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                                     AIPhysicalController* controller) {
    Preamble(controller, steeringVector);
    Ship* ship = OwnerShip(controller);
    const Vector3d<double> aim = LookAheadAim(ship, *steeringVector, lookAheadFactor);
    const double a = std::fabs(AngleBetween(Forward(ship), *steeringVector));
    const double f = steeringVector->Dot(Forward(ship));
    if (a > STRAIGHT_BACK) {
        myHelm.SetPitch(FORCED_PITCH);
        myHelm.SetThrottle(RequiredThrottle());
        return;
    }
    const Turn turn = TurnToward(ship, aim, 1.0);
    myHelm.SetPitch(turn.pitch);
    myHelm.SetYaw(turn.yaw);
    myHelm.SetRoll(0.0);
    const double desired = RequiredThrottle();
    // The front hemisphere (its boundary included) gives half to all of the
    // desired throttle, the rear one brakes or backs up.
    myHelm.SetThrottle(a <= PI / 2 ? 0.5 * desired * (1.0 + f) : 0.5 * desired * f);
}

void AIBehaviorBaseNav::HelmFromSteering(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                         AIPhysicalController* controller) {
    Preamble(controller, steeringVector);
    Ship* ship = OwnerShip(controller);
    const Turn turn = TurnToward(ship, LookAheadAim(ship, *steeringVector, lookAheadFactor), 1.0);
    const Vector3d<double> forward = Forward(ship);
    myHelm.SetPitch(turn.pitch);
    myHelm.SetYaw(turn.yaw);
    myHelm.SetRoll(0.0);
    // Steering straight back while drifting backward: pull the nose over.
    if (std::fabs(AngleBetween(forward, *steeringVector)) > STRAIGHT_BACK && ship->GetLinearVelocity().Dot(forward) < 0)
        myHelm.SetPitch(FORCED_PITCH);
    myHelm.SetThrottle(steeringVector->Dot(forward) * RequiredThrottle());
}

void AIBehaviorBaseNav::HelmFromSteeringRollUp(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                               AIPhysicalController* controller) {
    Preamble(controller, steeringVector);
    Ship* ship = OwnerShip(controller);
    const Turn turn = TurnToward(ship, LookAheadAim(ship, *steeringVector, lookAheadFactor), 0.4);
    const Vector3d<double> forward = Forward(ship);
    myHelm.SetPitch(turn.pitch);
    myHelm.SetYaw(turn.yaw);
    if (std::fabs(AngleBetween(forward, *steeringVector)) > STRAIGHT_BACK && ship->GetLinearVelocity().Dot(forward) < 0)
        myHelm.SetPitch(FORCED_PITCH);

    // Roll toward world up. A level ship, and one whose up axis is at right
    // angles to world up, keep the roll they had.
    const Vector3d<double> worldUp(0, 1, 0);
    Vector3d<double> up = worldUp;
    ship->TransformByInverseOrientation(up);
    if (!isNegligable(up.x) && !isNegligable(up.y)) {
        const double rollUpAngle = AngleFromAxis(worldUp, up);
        ASSERT_AS(rollUpAngle > 0.0, "rollUpAngle > 0.0");
        const double r = std::min(rollUpAngle * 180.0 / PI, ship->GetMaxRollRate());
        const double k = std::min(ship->GetInverseRollRate() * r * ROLL_UP_GAIN, 1.0);
        myHelm.SetRoll(sign(-up.x) * k * ROLL_FACTOR);
    }
    myHelm.SetThrottle(steeringVector->Dot(forward) * RequiredThrottle());
}

void AIBehaviorBaseNav::HelmFromSteeringAttack(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                               AIPhysicalController* controller) {
    Preamble(controller, steeringVector);
    Ship* ship = OwnerShip(controller);
    const Vector3d<double> forward = Forward(ship);
    const double a = std::fabs(AngleBetween(forward, *steeringVector));
    // Rough aiming turns gently, precise aiming harder, by fighter class.
    const double gain = a > PreciseSwitchAngle() ? RoughHelmScaling(ship->GetExactType())
                                                 : PreciseHelmScaling(ship->GetExactType());
    const Turn turn = TurnToward(ship, LookAheadAim(ship, *steeringVector, lookAheadFactor), gain);
    myHelm.SetPitch(turn.pitch);
    myHelm.SetYaw(turn.yaw);
    myHelm.SetRoll(0.0);
    if (a > STRAIGHT_BACK && ship->GetLinearVelocity().Dot(forward) < 0)
        myHelm.SetPitch(FORCED_PITCH);
    myHelm.SetThrottle(steeringVector->Dot(forward) * RequiredThrottle());
}
