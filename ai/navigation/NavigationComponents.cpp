// The steering components whose bodies belong to the steering issue
// (avoidance, goal and target steering, flocking, the choosing composites
// and the formation slot).
//
// Stand-in: until that issue lands, each keeps its place in the order of
// the navigation base and contributes nothing, so that a navigation mode
// runs its whole order and a behaviour's own hooks still steer.
#include "ai/navigation/AIBehaviorBaseNav.h"

#define NO_CONTRIBUTION(name)                                                                                    \
    double AIBehaviorBaseNav::name(Vector3d<double>*, double* accumulatedLength, AIPhysicalController*) {       \
        return *accumulatedLength;                                                                               \
    }
NO_CONTRIBUTION(AvoidNearbyObjects)
NO_CONTRIBUTION(ComposeFormationPattern)
NO_CONTRIBUTION(GoalWithArrival)
NO_CONTRIBUTION(SeekGoal)
NO_CONTRIBUTION(FleeGoal)
NO_CONTRIBUTION(PursueTarget)
NO_CONTRIBUTION(EvadeTarget)
NO_CONTRIBUTION(ArriveAtGoal)
NO_CONTRIBUTION(AvoidCollisions)
NO_CONTRIBUTION(AvoidCollisionsAhead)
NO_CONTRIBUTION(CruiseForward)
NO_CONTRIBUTION(KeepSeparation)
NO_CONTRIBUTION(CohereWithSquadron)
NO_CONTRIBUTION(AlignWithSquadron)
NO_CONTRIBUTION(FollowFormationSlot)
NO_CONTRIBUTION(InterceptTarget)
#undef NO_CONTRIBUTION

Vector3d<double> AIBehaviorBaseNav::AvoidAlongNormal(const Vector3d<double>&, const Vector3d<double>&, double,
                                                     AIPhysicalController*) {
    return Vector3d<double>(0, 0, 0);
}

Vector3d<double> AIBehaviorBaseNav::AvoidAcrossNormal(const Vector3d<double>&, const Vector3d<double>&, double,
                                                      AIPhysicalController*) {
    return Vector3d<double>(0, 0, 0);
}

Vector3d<double> AIBehaviorBaseNav::AvoidFromSpherePoint(const Vector3d<double>*, const Vector3d<double>*,
                                                         AIPhysicalController*) {
    return Vector3d<double>(0, 0, 0);
}

Vector3d<double> AIBehaviorBaseNav::AvoidAroundSpherePoint(const Vector3d<double>*, const Vector3d<double>*,
                                                           AIPhysicalController*) {
    return Vector3d<double>(0, 0, 0);
}
