/*
 * Keeps the aim of an attack run and turns it into a flight time, a fire decision and a throttle.
 * The pursuit stores the intercept point and the targeting error through the setters;
 * TimeToIntercept then reads the point, and ReadyToFire weighs the resulting time against the
 * error. The throttle rule uses neither, working from the positions and radii of owner and target.
 * The aim is part of the saved state, so a restored behaviour decides on the same values as
 * before.
 */
#include "ai/behaviors/AIFtr4DOFFtrAttackBaseBehavior.h"

#include <algorithm>
#include <cmath>

#include "ai/AIConstants.h"
#include "ai/AIPhysicalController.h"
#include "ai/behaviors/BehaviorFrame.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/Projectile.h"
#include "objects/Weapon.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

using namespace behavior_frame;

AIFtr4DOFFtrAttackBaseBehavior::AIFtr4DOFFtrAttackBaseBehavior(int behaviorType, int objectType, int category)
    : AIBehaviorBaseNav(behaviorType, objectType, category), priIntercept(FarAbove()), secIntercept(FarAbove()),
      tErr(NoAim()) {}

AIFtr4DOFFtrAttackBaseBehavior::AIFtr4DOFFtrAttackBaseBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                                               const AIBehaviorData* data)
    : AIBehaviorBaseNav(behaviorType, selection, data), priIntercept(FarAbove()), secIntercept(FarAbove()),
      tErr(NoAim()) {}

// The three vectors are read in the order of their declaration, which has to match the order in
// Write.
AIFtr4DOFFtrAttackBaseBehavior::AIFtr4DOFFtrAttackBaseBehavior(DataBuffer* buffer)
    : AIBehaviorBaseNav(buffer), priIntercept(ReadVector(buffer)), secIntercept(ReadVector(buffer)),
      tErr(ReadVector(buffer)) {}

void AIFtr4DOFFtrAttackBaseBehavior::Write(DataBuffer* buffer) const {
    AIBehaviorBaseNav::Write(buffer);
    WriteVector(buffer, priIntercept);
    WriteVector(buffer, secIntercept);
    WriteVector(buffer, tErr);
}

// A null pointer is asserted and answered with false, so a caller may rely on the point only when
// the answer is true. The other two getters follow the same rule.
bool AIFtr4DOFFtrAttackBaseBehavior::PrimaryIntercept(Vector3d<double>* point) {
    ASSERT_AS(point != nullptr, "priIntercept");
    if (point == nullptr)
        return false;
    *point = priIntercept;
    return true;
}

bool AIFtr4DOFFtrAttackBaseBehavior::SecondaryIntercept(Vector3d<double>* point) {
    ASSERT_AS(point != nullptr, "secIntercept");
    if (point == nullptr)
        return false;
    *point = secIntercept;
    return true;
}

bool AIFtr4DOFFtrAttackBaseBehavior::TargetingError(Vector3d<double>* error) {
    ASSERT_AS(error != nullptr, "tErr");
    if (error == nullptr)
        return false;
    *error = tErr;
    return true;
}

// The point decides the flight time and the error decides the aim, so both setters belong in the
// same cycle; otherwise the fire decision would mix two different solutions.
void AIFtr4DOFFtrAttackBaseBehavior::SetTargetingError(const Vector3d<double>& error) { tErr = error; }
void AIFtr4DOFFtrAttackBaseBehavior::SetPrimaryIntercept(const Vector3d<double>& point) { priIntercept = point; }

// Looks up the key weapon, then its projectile, and compares the distance to the intercept point
// with a quarter of lifetime times speed: a shot living 40 cycles at 100 units per cycle is tried
// up to 1000 units. The reach test is written as a negation so that a distance that is not a
// number is refused as well.
double AIFtr4DOFFtrAttackBaseBehavior::TimeToIntercept(const bool& primary, AIPhysicalController* controller) {
    const int weaponType = KeyWeaponType(primary, controller);
    const WeaponDefinition* weapon = WeaponDef(weaponType);
    ASSERT_AS(weapon != nullptr, "myWeaponDef");
    if (weapon == nullptr)
        return OUT_OF_RANGE;
    ASSERT_AS(weapon->projectileType > INVALID_OBJECT_TYPE, "myWeaponDef->projectileType > INVALID_OBJECT_TYPE");
    ASSERT_AS(weapon->projectileType < NUMBER_OF_EXACT_TYPES, "myWeaponDef->projectileType < NUMBER_OF_EXACT_TYPES");
    const auto* projectile =
        dynamic_cast<const ProjectileDefinition*>(ObjectDatabase::GetObjectDefinition(weapon->projectileType));
    // The cast also fails when the object type exists but does not define a projectile.
    ASSERT_AS(projectile != nullptr, "dynamic_cast<const ProjectileDefinition*>(projectileObjDef)");
    if (projectile == nullptr)
        return OUT_OF_RANGE;
    // A quarter of the shot's reach: beyond it a hit is too unlikely.
    const double rangeLimit = projectile->lifetime * projectile->speed * 0.25;

    // Each branch below must set this. LARGEST stands for a point that cannot be reached, used
    // when the owner has no position or the weapon is the secondary one.
    double distanceToIntercept;
    if (primary) {
        auto* owner = dynamic_cast<LocationThing*>(controller->GetOwner());
        ASSERT_AS(owner != nullptr, "controller->GetPhysicalOwner()");
        distanceToIntercept = owner ? (priIntercept - owner->GetPosition()).Length() : LARGEST;
    } else {
        Trace(TRACE_AI, "Secondary weapon predict not implemented\n");
        DebugTrace("Secondary weapon predict not implemented\n");
        distanceToIntercept = LARGEST;
    }
    ASSERT_AS(distanceToIntercept >= 0.0, "distanceToIntercept>=0.0");
    // The placeholder point is infinitely far once the position is taken
    // from it: no reach.
    if (!(distanceToIntercept <= rangeLimit))
        return OUT_OF_RANGE;

    // Distance over speed gives the time: 500 units at 50 units per cycle take 10 cycles.
    if (weaponType >= 0 && weaponType <= 7)
        return distanceToIntercept / ProjectileSpeed(weaponType, distanceToIntercept, controller);
    switch (weaponType) {
    // Dividing by LARGEST makes the flight time practically zero, so for these types the aim alone
    // decides once the point is within reach.
    case 8:
    case 9:
        return distanceToIntercept / LARGEST;
    // This type and the next stop at the assertion; where execution goes on, the answer still
    // keeps the weapon from being counted as able to hit.
    case 10:
        ASSERT_AS(false, "Missile rack not implemented\n");
        return OUT_OF_RANGE;
    case 11:
        ASSERT_AS(false, "Missile not implemented\n");
        return OUT_OF_RANGE;
    default:
        Trace(TRACE_AI, "Unknown weapon type (predict)\n");
        DebugTrace("Unknown weapon type (predict)\n");
        return OUT_OF_RANGE;
    }
}

// The error is fetched through the virtual getter, so a derived class that overrides it supplies
// its own aim to the same rule.
bool AIFtr4DOFFtrAttackBaseBehavior::ReadyToFire(double futureTime) {
    Vector3d<double> interceptPointError(0, 0, 0);
    const bool answered = TargetingError(&interceptPointError);
    ASSERT_AS(answered, "TargetingError(&interceptPointError)");
    return ShotIsGood(futureTime, interceptPointError);
}

// The time is in cycles and the cutoff in seconds: a cutoff of 3 seconds allows 48 cycles, and
// exactly 48 still passes.
bool AIFtr4DOFFtrAttackBaseBehavior::ShotIsGood(double futureTime, const Vector3d<double>& interceptPointError) {
    ASSERT_AS(futureTime >= 0.0, "futureTime >= 0.0");
    if (futureTime > CYCLES_PER_SECOND * aiConstants.fighterPredictTimeCutoff)
        return false;
    // The two angles across the line of flight; the third is the roll.
    const double m = std::max(std::fabs(interceptPointError.x), std::fabs(interceptPointError.y));
    // Passing either threshold is enough, so the looser one is the effective limit. An error of
    // (0.02, -0.05, 1.0) is judged as 0.05: the sign and the roll do not count. A value equal to a
    // threshold does not pass it.
    if (m < aiConstants.fighterGoodShotThreshold)
        return true;
    return m < aiConstants.fighterOkShotThreshold;
}

// Changes only the helm's throttle, which reaches the ship when the caller applies the helm. The
// result is true in every case.
bool AIFtr4DOFFtrAttackBaseBehavior::SetAttackThrottle(double steeringThrottleSetting, float optimalTargetRangeRadiiMin,
                                                       float optimalTargetRangeRadiiMax,
                                                       AIPhysicalController* controller) {
    MyHelm().SetThrottle(
        RangeThrottle(steeringThrottleSetting, optimalTargetRangeRadiiMin, optimalTargetRangeRadiiMax, controller));
    return true;
}

double AIFtr4DOFFtrAttackBaseBehavior::RangeThrottle(double steeringThrottleSetting, float optimalTargetRangeRadiiMin,
                                                     float optimalTargetRangeRadiiMax,
                                                     AIPhysicalController* controller) {
    ASSERT_AS(optimalTargetRangeRadiiMin > 0.0, "optimalTargetRangeRadiiMin > 0.0");
    ASSERT_AS(optimalTargetRangeRadiiMin < optimalTargetRangeRadiiMax,
              "optimalTargetRangeRadiiMin < optimalTargetRangeRadiiMax");
    // The combat conversion gives exactly full throttle whenever the
    // steering points dead ahead at full desired throttle, an ordinary case
    // of a pursuit: noted in the trace, not stopped as a failure.
    if (!(steeringThrottleSetting > -1.0 && steeringThrottleSetting < 1.0))
        Trace(TRACE_AI, "SetAttackThrottle: steering throttle %f at the end of its range\n", steeringThrottleSetting);
    LocationThing* target = nullptr;
    auto* owner = dynamic_cast<LocationThing*>(controller->GetOwner());
    const ObjId targetId = controller->GetCurrentTarget();
    // Without a target or an owner there is no range to judge, so the throttle from the steering
    // is kept. This is the only path on which that argument affects the result.
    if (targetId == nullId || !TheCurrentUniverse().GetPointer(targetId, &target) || target == nullptr ||
        owner == nullptr)
        return steeringThrottleSetting;
    const double targetRadius = target->GetScaledRadius();
    // The gap runs from surface to surface. Centres 1100 apart with radii of 20 and 80 leave 1000,
    // or 12.5 target radii, which a band of 8 to 15 answers with the matching speed. Overlapping
    // bodies give a negative gap and fall through to the last case.
    const double gap =
        (target->GetPosition() - owner->GetPosition()).Length() - (owner->GetScaledRadius() + targetRadius);
    const double rangeRadii = gap / targetRadius;
    if (rangeRadii > optimalTargetRangeRadiiMax)
        return 1.0;
    if (rangeRadii >= optimalTargetRangeRadiiMin)
        return controller->MatchSpeed();
    // Half a unit below the matching throttle lets the target draw away, and the floor keeps the
    // result from dropping below -1: 0.3 becomes -0.2, while -0.8 becomes -1 and not -1.3.
    return std::max(controller->MatchSpeed() - 0.5, -1.0);
}
