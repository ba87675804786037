/*
 * Holds the gate that opens a flying cycle and the calculation of a formation slot's world point.
 * BeginFlyingCycle has to run before a behaviour changes its helm, because it loads the helm in
 * force over it. FormationSlotInLevelFrame goes from owner to formation to flight leader, and
 * falls back to the owner's next position where a link is missing.
 */
#include "ai/behaviors/BehaviorFrame.h"

#include <cmath>

#include "ai/AIPhysicalController.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "command/Formation.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

namespace behavior_frame {

bool BeginFlyingCycle(AIBehaviorBaseNav* behavior, AIPhysicalController* controller, bool traced) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    ASSERT_AS(behavior->Lifetime() != 0, "Lifetime()");
    if (behavior->TimedOut()) {
        if (traced)
            Trace(TRACE_AI, "AITestBehav -> timed out @ %d\n", int(behavior->ElapsedCycles()));
        return false;
    }
    // Both refusals come before LoadMyHelm, so a refused cycle does not load a new helm.
    if (!controller->AllowedToNavigate())
        return false;
    behavior->LoadMyHelm(controller);
    return true;
}

Vector3d<double> FormationSlotInLevelFrame(Ship* owner, const Vector3d<double>& levelAxis) {
    const ObjId superiorId = owner->GetSuperiorId();
    AbstractThing* leaderThing = nullptr;
    if (superiorId == nullId || !TheCurrentUniverse().GetPointer(superiorId, &leaderThing) || leaderThing == nullptr)
        return owner->GetNextPosition();
    auto* formation = dynamic_cast<Formation*>(leaderThing);
    ASSERT_AS(formation != nullptr, "dynamic_cast<const Formation*>(leaderThing)");
    if (formation == nullptr)
        return owner->GetNextPosition();
    // The owner's subordinate index picks the slot, so members with different indices can have
    // different offsets.
    const Vector3d<double> offset = formation->GetSlotOffset(owner->GetSubordinateIndex());

    LocationThing* leader = nullptr;
    const ObjId leaderId = formation->GetFlightLeaderId();
    if (leaderId == nullId || !TheCurrentUniverse().GetPointer(leaderId, &leader) || leader == nullptr)
        return owner->GetNextPosition();

    // Works on a copy of the leader's transform. Only its axes are replaced below, so the offset
    // is still carried from the leader's position. The heading is copied out first because the z
    // axis gets overwritten.
    QevDoubleMatrix m = leader->GetTransform();
    const Vector3d<double> forward = m.ZAxis();
    // Along the axis, either way, the cross product that levels the frame
    // vanishes: the leader's own frame is the only one defined.
    if (forward == levelAxis || forward == levelAxis * -1.0)
        return offset * m;
    // With levelAxis (0, 1, 0) and heading (0, 0.6, 0.8), right is (0.8, 0, 0), up is (0, 0.64,
    // -0.48) and the new z axis is (0, 0.384, 0.512): the old heading at 0.64 of its length. The
    // axes are square to each other but too short, so without OrthoNormalize the slot would be
    // drawn in towards the leader.
    const Vector3d<double> right = levelAxis ^ forward;
    const Vector3d<double> up = forward ^ right;
    m.XAxis() = right;
    m.YAxis() = up;
    m.ZAxis() = right ^ up;
    m.OrthoNormalize();
    return offset * m;
}

} // namespace behavior_frame
