#include "objects/EffectActions.h"

#include "foundation/Trace.h"

namespace {

void TraceDetach(const ObjId& ownerId, const ObjId& componentId, bool deleteIt) {
    Trace(TRACE_SIM, "Detach of %d from %d (%s) has no action yet\n", componentId.Value(), ownerId.Value(),
          deleteIt ? "delete" : "keep");
}

DetachComponentSender sender = TraceDetach;

} // namespace

void SendDetachComponent(const ObjId& ownerId, const ObjId& componentId, bool deleteIt) {
    sender(ownerId, componentId, deleteIt);
}

DetachComponentSender SetDetachComponentSender(DetachComponentSender newSender) {
    const DetachComponentSender previous = sender;
    sender = newSender ? newSender : TraceDetach;
    return previous == TraceDetach ? nullptr : previous;
}
