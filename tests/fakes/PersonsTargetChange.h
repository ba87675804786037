#pragma once
// What a data controller does with a person's target change: the target is
// taken (or let go) where the event runs, in every universe alike, and the
// target hears of the lock once, from the owner's universe. The stand-in data
// controllers of the tests answer it as the computer pilot's data controller
// does, so that the target keys work under them.
#include "net/Messenger.h"
#include "objects/controllers/PhysicalController.h"
#include "sim/GameEvent.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

inline void TellPersonsTarget(PhysicalController& data, const ObjId& target, bool taken) {
    if (!Messenger::InstancePtr() || !TheCurrentUniversePtr() || !data.GetOwnerId().IsCurrentUniverse())
        return;
    GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, data.GetOwnerId(), target, new TargetLockEvent(taken));
    TheMessenger().SendAction(ObjectDatabase::CreateAction(INTERNAL_GAME_EVENT_ACTION_TYPE, info));
}

// True when the event was a person's target change (and was answered).
inline bool TakePersonsTargetChange(PhysicalController& data, GameEvent* event) {
    if (event->GetType() != TARGET_CHANGE_EVENT_TYPE)
        return false;
    const auto* change = static_cast<TargetChangeEvent*>(event);
    const ObjId target = change->GetTargetId();
    const ObjId held = data.GetCurrentTarget();
    LocationThing* thing = nullptr;
    if (change->IsAcquired()) {
        if (target == nullId || !TheCurrentUniverse().GetPointer(target, &thing) || !thing)
            return true;
        if (held != nullId && held != target)
            TellPersonsTarget(data, held, false);
        data.SetCurrentTarget(target, &data);
        data.SetTargetRange(thing->DistanceToExtent(data.GetPhysicalOwner()->GetPosition()), &data);
        TellPersonsTarget(data, target, true);
    } else if (target != nullId && held == target) {
        data.SetCurrentTarget(nullId, &data);
        data.SetLockedTarget(nullId, &data);
        data.SetTargetRange(0.0, &data);
        TellPersonsTarget(data, target, false);
    }
    return true;
}
