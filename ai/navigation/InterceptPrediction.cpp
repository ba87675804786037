// Closed-form intercept solutions for aiming at a moving target: the
// triangle of shooter, target and meeting point, solved with the law of
// sines, and the projectile's mean speed for the distance it must fly.
#include <algorithm>
#include <cmath>

#include "ai/AIPhysicalController.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "foundation/AssertAs.h"
#include "foundation/Scalar.h"
#include "foundation/Trace.h"
#include "objects/Projectile.h"
#include "objects/Weapon.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

namespace {

LocationThing* LookUpTarget(ObjId targetId) {
    LocationThing* target = nullptr;
    const bool found = TheCurrentUniverse().GetTypedPointer(targetId, &target) && target != nullptr;
    ASSERT_AS(found, "TheCurrentUniverse().GetPointer(targetId,&targetObject)");
    return target;
}

LocationThing* Shooter(AIPhysicalController* controller) {
    auto* owner = dynamic_cast<LocationThing*>(controller->GetOwner());
    ASSERT_AS(owner != nullptr, "controller->GetPhysicalOwner()");
    return owner;
}

} // namespace

bool AIBehaviorBaseNav::Predict1a(ObjId targetId, const double* interceptVelocity, Vector3d<double>* interceptPoint,
                                  AIPhysicalController* controller) {
    const double w = *interceptVelocity;
    if (isEqual(w, 0.0))
        return false;
    LocationThing* target = LookUpTarget(targetId);
    if (target == nullptr)
        return false;
    const Vector3d<double> targetPosition = target->GetPosition();
    const Vector3d<double> vT = target->GetLinearVelocity();
    const double targetVelocityMagnitudeSquared = vT.Dot(vT);
    if (isEqual(targetVelocityMagnitudeSquared, 0.0)) {
        *interceptPoint = targetPosition;
        return true;
    }
    const double targetSpeed = std::sqrt(targetVelocityMagnitudeSquared);
    const Vector3d<double> uT = vT * (1.0 / targetSpeed);
    const Vector3d<double> D = Shooter(controller)->GetPosition() - targetPosition;
    const double d = D.Length();
    // A shooter on top of its target meets it where it is; the direction
    // between them is undefined.
    if (isZero(d)) {
        *interceptPoint = targetPosition;
        return true;
    }
    const Vector3d<double> uD = D * (1.0 / d);

    // Rounding can carry the products of unit vectors just past 1.
    const double sinTheta = std::min(1.0, (uT ^ uD).Length());
    ASSERT_AS(sinTheta >= 0.0 && sinTheta <= 1.0, "(sinTheta >= 0.0) && (sinTheta <= 1.0)");
    const double signedCosTheta = std::clamp(uT.Dot(uD), -1.0, 1.0);

    double timeToIntercept;
    if (isNegligable(sinTheta)) {
        // Head-on or tail chase: the triangle is flat and its formula is
        // 0 / 0, so meet on the line of sight. A target running away along
        // it is caught only by something faster.
        if (signedCosTheta > 0.0) {
            timeToIntercept = d / (w + targetSpeed);
        } else {
            if (w <= targetSpeed)
                return false;
            timeToIntercept = d / (w - targetSpeed);
        }
    } else {
        const double sinAlpha = (targetSpeed / w) * sinTheta;
        ASSERT_AS(sinAlpha >= 0.0, "sinAlpha >= 0.0");
        if (sinAlpha > 1.0)
            return false;
        // A receding target is solved as if it approached at the mirrored
        // angle.
        const double cosTheta = std::fabs(signedCosTheta);
        ASSERT_AS(cosTheta >= 0.0 && cosTheta <= 1.0, "(cosTheta >= 0.0) && (cosTheta <= 1.0)");
        const double radicand = w * w - targetVelocityMagnitudeSquared * sinTheta * sinTheta;
        ASSERT_AS(radicand >= 0.0,
                  "( interceptVelocity*interceptVelocity - ( targetVelocityMagnitudeSquared*sqr(sinTheta) ) ) >= 0.0");
        const double cosAlpha = std::sqrt(std::max(0.0, radicand)) / std::fabs(w);
        ASSERT_AS(cosAlpha >= 0.0 && (isZero(cosAlpha - 1.0) || cosAlpha <= 1.0),
                  "(cosAlpha >= 0.0) && (isZero(cosAlpha-1.0) || cosAlpha <= 1.0)");
        timeToIntercept = d * sinAlpha / ((sinAlpha * cosTheta + sinTheta * cosAlpha) * targetSpeed);
    }
    ASSERT_AS(timeToIntercept >= 0.0, "timeToIntercept>=0.0");
    *interceptPoint = targetPosition + vT * timeToIntercept;
    if ((*interceptPoint - targetPosition).Dot(vT) < 0.0)
        Dump("Predict1a -> Intercept in the past!\n");
    return true;
}

bool AIBehaviorBaseNav::PredictWeaponIntercept(ObjId targetId, bool primary, Vector3d<double>* interceptPoint,
                                               AIPhysicalController* controller) {
    LocationThing* target = LookUpTarget(targetId);
    if (target == nullptr)
        return false;
    const int weaponType = KeyWeaponType(primary, controller);
    if (weaponType >= 0 && weaponType <= 7) {
        const Vector3d<double> shooter = Shooter(controller)->GetPosition();
        *interceptPoint = target->GetPosition();
        double distance = (*interceptPoint - shooter).Length();
        // The second pass refines the projectile's speed for the distance
        // to the first meeting point.
        for (int pass = 0; pass < 2; ++pass) {
            const double speed = ProjectileSpeed(weaponType, distance, controller);
            if (!Predict1a(targetId, &speed, interceptPoint, controller))
                return false;
            distance = (*interceptPoint - shooter).Length();
        }
        return true;
    }
    switch (weaponType) {
    case 8:
    case 9:
        // Beams arrive at once.
        *interceptPoint = target->GetPosition();
        return true;
    case 10:
        ASSERT_AS(false, "Missile rack not implemented\n");
        return false;
    case 11:
        ASSERT_AS(false, "Missile not implemented\n");
        return false;
    default:
        Trace(TRACE_AI, "Unknown weapon type (predict)\n");
        return false;
    }
}

double AIBehaviorBaseNav::ProjectileSpeed(int weaponType, double distance, AIPhysicalController* controller) {
    const WeaponDefinition* weapon = WeaponDef(weaponType);
    ASSERT_AS(weapon != nullptr, "myWeaponDef");
    if (weapon == nullptr)
        return 0.0;
    ASSERT_AS(weapon->projectileType > INVALID_OBJECT_TYPE, "myWeaponDef->projectileType > INVALID_OBJECT_TYPE");
    ASSERT_AS(weapon->projectileType < NUMBER_OF_EXACT_TYPES, "myWeaponDef->projectileType < NUMBER_OF_EXACT_TYPES");
    const auto* projectile = dynamic_cast<const ProjectileDefinition*>(
        ObjectDatabase::GetObjectDefinition(weapon->projectileType));
    ASSERT_AS(projectile != nullptr, "dynamic_cast<const ProjectileDefinition*>(projectileObjDef)");
    const double u = Shooter(controller)->GetLinearVelocity().Length();
    if (projectile == nullptr)
        return u;
    const double a = projectile->launchAcceleration;
    // Without acceleration, or with nothing to cross, the shot keeps the
    // speed it leaves with; the flight-time formula would divide by zero.
    if (!(a > 0.0) || !(distance > 0.0))
        return u;
    const double interceptTime = (std::sqrt(u * u + 2.0 * a * distance) - u) / a;
    ASSERT_AS(interceptTime > 0.0, "interceptTime > 0.0");
    return (a * interceptTime + u + u) / 2.0;
}

int AIBehaviorBaseNav::KeyWeaponType(bool, AIPhysicalController* controller) {
    const auto* owner = dynamic_cast<const PhysicalThing*>(controller->GetOwner());
    ASSERT_AS(owner != nullptr, "dynamic_cast<const PhysicalThing*>(controller->GetOwner())");
    const PhysicalDefinition* physicalDef = owner ? owner->GetPhysicalDefinition() : nullptr;
    ASSERT_AS(physicalDef != nullptr && physicalDef->hasWeapons, "physicalDef->hasWeapons");
    if (physicalDef == nullptr)
        return -1;
    int keyWeaponPlacement = -1;
    // The first used placement is the key one, primary or not.
    if (physicalDef->weaponMounts[0].weaponType != -1)
        keyWeaponPlacement = 0;
    ASSERT_AS(keyWeaponPlacement > -1, "keyWeaponPlacement > -1");
    if (keyWeaponPlacement < 0)
        return -1;
    return physicalDef->weaponMounts[keyWeaponPlacement].weaponType;
}
