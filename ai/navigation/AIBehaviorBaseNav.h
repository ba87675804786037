#pragma once
// The base of every behaviour that flies a ship, and its steering toolkit.
//
// Each cycle a flying behaviour loads the controller's helm into its own
// (LoadMyHelm), runs one navigation mode, turns the mode's steering vector
// into pitch, yaw, roll and throttle with one steer-to-helm conversion, and
// hands the helm back (ApplyMyHelm). A navigation mode runs its components
// in a fixed priority order; each offers one contribution through
// AccumulateSteering under a shared budget of total length 1, so that once
// the first components (collision avoidance above all) have used the budget
// the later ones add nothing and are not even asked.
//
// Concrete behaviours change the result by answering the queries (goal,
// tolerances, throttle, targeting error, intercept points) and by the hooks;
// they do not replace the components. The virtual operations keep their
// order: a subclass appends its own after SetPrimaryIntercept.
#include <initializer_list>

#include "ai/behaviors/AIBehavior.h"
#include "foundation/Vector3d.h"
#include "sim/Helm.h"
#include "world/ObjId.h"

class AIPhysicalController;
class LocationThing;
class Ship;

class AIBehaviorBaseNav : public AIBehavior {
public:
    // A component: adds its contribution to the steering vector and the used
    // budget, and answers the used budget.
    using Component = double (AIBehaviorBaseNav::*)(Vector3d<double>* steering, double* accumulatedLength,
                                                    AIPhysicalController* controller);

    // Steering constants of the helm conversions.
    static constexpr double LOOK_AHEAD_DISTANCE = 25.0;
    static constexpr double STRAIGHT_BACK_MARGIN = 0.001;

    AIBehaviorBaseNav(int behaviorType, int objectType, int category);
    AIBehaviorBaseNav(int behaviorType, const AIBehaviorSelection& selection, const AIBehaviorData* data);
    AIBehaviorBaseNav(const AIBehaviorBaseNav& other) = default;
    explicit AIBehaviorBaseNav(DataBuffer* buffer);

    // ---- The virtual operations in their slot order (0 to 6 are the
    // behaviour's). ----
    ~AIBehaviorBaseNav() override = default;
    // The behaviour's part, then the helm as one 6-byte item.
    void Write(DataBuffer* buffer) const override;

    // Navigation modes: the steering vector of this cycle.
    virtual Vector3d<double> CombinedSteering(AIPhysicalController* controller);
    virtual Vector3d<double> InterceptSteering(AIPhysicalController* controller);
    virtual Vector3d<double> EvadeTargetSteering(AIPhysicalController* controller);
    virtual Vector3d<double> FighterGoalSteering(AIPhysicalController* controller);
    virtual Vector3d<double> GoalSteering(AIPhysicalController* controller);
    virtual Vector3d<double> FormationSteering(AIPhysicalController* controller);

    virtual double AvoidNearbyObjects(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual Vector3d<double> AvoidAlongNormal(const Vector3d<double>& pointOnSphere,
                                              const Vector3d<double>& normalToObject, double distanceRatio,
                                              AIPhysicalController* controller);
    virtual Vector3d<double> AvoidAcrossNormal(const Vector3d<double>& pointOnSphere,
                                               const Vector3d<double>& normalToObject, double distanceRatio,
                                               AIPhysicalController* controller);
    virtual Vector3d<double> AvoidFromSpherePoint(const Vector3d<double>* pointOnSphere,
                                                  const Vector3d<double>* normalToObject,
                                                  AIPhysicalController* controller);
    virtual Vector3d<double> AvoidAroundSpherePoint(const Vector3d<double>* pointOnSphere,
                                                    const Vector3d<double>* normalToObject,
                                                    AIPhysicalController* controller);
    virtual double ComposeOrders(Vector3d<double>* steering, double* accumulatedLength,
                                 AIPhysicalController* controller);
    virtual double ComposeTarget(Vector3d<double>* steering, double* accumulatedLength,
                                 AIPhysicalController* controller);
    virtual double ComposeGoal(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController* controller);
    virtual double ComposeTargetThenGoal(Vector3d<double>* steering, double* accumulatedLength,
                                         AIPhysicalController* controller);
    virtual double ComposeFormationPattern(Vector3d<double>* steering, double* accumulatedLength,
                                           AIPhysicalController* controller);
    virtual double FormationLeaderSteering(Vector3d<double>* steering, double* accumulatedLength,
                                           AIPhysicalController* controller);
    virtual double FormationPatternOneSteering(Vector3d<double>* steering, double* accumulatedLength,
                                               AIPhysicalController* controller);
    virtual double FormationPatternSteering(Vector3d<double>* steering, double* accumulatedLength,
                                            AIPhysicalController* controller);
    virtual double TargetComponents(Vector3d<double>* steering, double* accumulatedLength,
                                    AIPhysicalController* controller);
    virtual double PreTargetHook(Vector3d<double>* steering, double* accumulatedLength,
                                 AIPhysicalController* controller);
    virtual double InterceptComponent(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double PostTargetHook(Vector3d<double>* steering, double* accumulatedLength,
                                  AIPhysicalController* controller);
    virtual double GoalComponents(Vector3d<double>* steering, double* accumulatedLength,
                                  AIPhysicalController* controller);
    virtual double PreGoalHook(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController* controller);
    virtual double GoalWithArrival(Vector3d<double>* steering, double* accumulatedLength,
                                   AIPhysicalController* controller);
    virtual double FinalHook(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController* controller);
    virtual double SeekGoal(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController* controller);
    virtual double FleeGoal(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController* controller);
    virtual double PursueTarget(Vector3d<double>* steering, double* accumulatedLength,
                                AIPhysicalController* controller);
    virtual double EvadeTarget(Vector3d<double>* steering, double* accumulatedLength,
                               AIPhysicalController* controller);
    virtual double ReservedComponent1(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double ArriveAtGoal(Vector3d<double>* steering, double* accumulatedLength,
                                AIPhysicalController* controller);
    virtual double AvoidCollisions(Vector3d<double>* steering, double* accumulatedLength,
                                   AIPhysicalController* controller);
    virtual double AvoidCollisionsAhead(Vector3d<double>* steering, double* accumulatedLength,
                                        AIPhysicalController* controller);
    virtual double CruiseForward(Vector3d<double>* steering, double* accumulatedLength,
                                 AIPhysicalController* controller);
    virtual double ReservedComponent2(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double ReservedComponent3(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double ReservedComponent4(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double KeepSeparation(Vector3d<double>* steering, double* accumulatedLength,
                                  AIPhysicalController* controller);
    virtual double CohereWithSquadron(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double AlignWithSquadron(Vector3d<double>* steering, double* accumulatedLength,
                                     AIPhysicalController* controller);
    virtual double ReservedComponent5(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double ReservedComponent6(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double ReservedComponent7(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double ReservedComponent8(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double ExtraComponentHook(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller);
    virtual double FollowFormationSlot(Vector3d<double>* steering, double* accumulatedLength,
                                       AIPhysicalController* controller);
    virtual double InterceptTarget(Vector3d<double>* steering, double* accumulatedLength,
                                   AIPhysicalController* controller);
    // The budget rule every component contributes through: a contribution
    // is taken whole while it fits in what is left of the unit budget, cut
    // to the rest when it is longer, and ignored once the budget is used up.
    // The used budget is the sum of the accepted lengths, not the length of
    // their sum.
    virtual double AccumulateSteering(Vector3d<double>* steering, double* accumulatedLength,
                                      const Vector3d<double>& vectorToAdd);

    // Steer-to-helm: pitch, yaw, roll and throttle of the own helm from a
    // steering vector (every caller passes 2.0 as the look-ahead factor).
    virtual void HelmFromSteeringHalfGain(const Vector3d<double>* steeringVector, AIPhysicalController* controller);
    virtual void HelmFromSteeringFixedThrottle(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                               AIPhysicalController* controller);
    virtual void HelmFromSteeringByHemisphere(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                              AIPhysicalController* controller);
    virtual void HelmFromSteering(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                  AIPhysicalController* controller);
    virtual void HelmFromSteeringRollUp(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                        AIPhysicalController* controller);
    virtual void HelmFromSteeringAttack(const Vector3d<double>* steeringVector, double lookAheadFactor,
                                        AIPhysicalController* controller);

    // Queries: false when the behaviour has no such parameter.
    virtual bool ReadyToFire(double futureTime);
    virtual bool ReservedQuery(double value);
    virtual bool Goal(Vector3d<double>* myGoal);
    virtual bool ArrivalTolerance(double* myTolerance);
    virtual bool ArrivalSwitchDistance(double* myDistance);
    virtual bool StopOnArrival(bool* myStop);
    virtual bool DesiredThrottleSetting(double* desiredTS);
    virtual bool SecondaryQuery(void* answer);
    virtual bool PrimaryIntercept(Vector3d<double>* priIntercept);
    virtual bool TargetingError(Vector3d<double>* tErr);
    virtual void SetTargetingError(const Vector3d<double>& tErr);
    virtual bool FormationSlotPosition(Vector3d<double>* slotPosition);
    // Only attack behaviours keep an intercept point.
    virtual void SetPrimaryIntercept(const Vector3d<double>& priIntercept);

    // ---- Look-ahead distances. ----
    // How far ahead avoidance looks: from 1 to 5 times a base distance as
    // the ship goes from rest to its maximum speed.
    double AvoidanceRange(AIPhysicalController* controller);
    // How close squadron mates may come: 5 scaled radii.
    double SeparationRange(AIPhysicalController* controller);
    // How far squadron mates pull together and match velocities: 5
    // separation ranges each.
    double CohesionRange(AIPhysicalController* controller);
    double AlignmentRange(AIPhysicalController* controller);

    // ---- Intercept prediction. ----
    // Where a target moving straight on can be met by something leaving the
    // owner's position at the intercept speed. False, and the point
    // untouched, when the speed is zero or too slow to catch the target.
    bool Predict1a(ObjId targetId, const double* interceptVelocity, Vector3d<double>* interceptPoint,
                   AIPhysicalController* controller);
    // The meeting point for a shot of the key weapon: the target's own
    // position for beams; false for the missile weapons and unknown types.
    bool PredictWeaponIntercept(ObjId targetId, bool primary, Vector3d<double>* interceptPoint,
                                AIPhysicalController* controller);
    // The mean speed of the weapon's projectile over a distance, launched
    // at the owner's speed and accelerating from there.
    double ProjectileSpeed(int weaponType, double distance, AIPhysicalController* controller);
    // The weapon type of the owner's first weapon placement, whatever its
    // group.
    int KeyWeaponType(bool primary, AIPhysicalController* controller);

    // ---- The helm cycle. ----
    Helm& MyHelm() { return myHelm; }
    const Helm& MyHelm() const { return myHelm; }
    // The controller's helm in force, so that what the behaviour does not
    // set keeps its value.
    void LoadMyHelm(AIPhysicalController* controller);
    // Hands the helm to the controller; only while it may navigate.
    void ApplyMyHelm(AIPhysicalController* controller);
    // The helm of a ship stopped at its goal: no thrust, a slow constant turn
    // (yaw 0.05, pitch 0.1, roll 0.2), slides, trigger and switch off;
    // applied. False, and nothing changed, when the controller may not
    // navigate.
    bool ZeroMyHelm(AIPhysicalController* controller);

protected:
    // Runs components in order while the budget lasts; the used budget.
    double RunComponents(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController* controller,
                         std::initializer_list<Component> components);
    // A navigation mode: the owner's nearby lists refreshed, then the
    // components from an empty steering vector.
    Vector3d<double> RunMode(AIPhysicalController* controller, std::initializer_list<Component> components);
    // The controller's ship (asserted).
    static Ship* OwnerShip(AIPhysicalController* controller);

private:
    // The desired throttle, which every conversion that sets the throttle
    // needs (asserted).
    double RequiredThrottle();

    Helm myHelm;
};

// Where a ray from p along v (unit length or zero) meets the sphere around
// c: the near crossing from outside, the far one from inside (inside set).
// A sphere whose centre is behind p is missed even when p is inside it.
// The outputs are written only on a hit.
bool LineSphereIntersection(const Vector3d<double>& linePoint, const Vector3d<double>& lineVector,
                            const Vector3d<double>& sphereCenter, double radiusSquared,
                            Vector3d<double>* pointOnSphere, bool* inside);
// acos of the dot product of the unit vectors of a and b, in radians; an
// angle with a zero vector is pi/2.
double AngleBetween(const Vector3d<double>& a, const Vector3d<double>& b);
// The thing's position plus its forward axis times distance.
Vector3d<double> PointAhead(LocationThing* thing, double distance);
// acos of the dot product of a unit axis and the unit vector of vector.
double AngleFromAxis(const Vector3d<double>& axis, const Vector3d<double>& vector);
