#include "objects/EffectActions.h"

#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/CollisionInfo.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

namespace {

void TraceDetach(const ObjId& ownerId, const ObjId& componentId, bool deleteIt) {
    Trace(TRACE_SIM, "Detach of %d from %d (%s) has no action yet\n", componentId.Value(), ownerId.Value(),
          deleteIt ? "delete" : "keep");
}

DetachComponentSender sender = TraceDetach;

void TraceHit(PhysicalThing& hit, int /*playerNum*/, const ObjId& attackerId, int /*hitSound*/,
              CollisionInfo& record) {
    Trace(TRACE_SIM, "Beam hit on %d by %d (%g) has no response yet\n", hit.GetId().Value(), attackerId.Value(),
          record.GetImpactMagnitude());
}

BeamHitApplier hitApplier = TraceHit;

} // namespace

void SendDetachComponent(const ObjId& ownerId, const ObjId& componentId, bool deleteIt) {
    sender(ownerId, componentId, deleteIt);
}

DetachComponentSender SetDetachComponentSender(DetachComponentSender newSender) {
    const DetachComponentSender previous = sender;
    sender = newSender ? newSender : TraceDetach;
    return previous == TraceDetach ? nullptr : previous;
}

void PostEffectAction(int type, const ActionInfo& info) {
    TheMessenger().SendAction(ObjectDatabase::CreateAction(type, info));
}

void ApplyBeamHit(PhysicalThing& hit, int playerNum, const ObjId& attackerId, int hitSound, CollisionInfo& record) {
    hitApplier(hit, playerNum, attackerId, hitSound, record);
}

BeamHitApplier SetBeamHitApplier(BeamHitApplier applier) {
    const BeamHitApplier previous = hitApplier;
    hitApplier = applier ? applier : TraceHit;
    return previous == TraceHit ? nullptr : previous;
}
