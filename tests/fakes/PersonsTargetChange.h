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

// True when the event was a person's target change (and was answered).
inline bool TakePersonsTargetChange(PhysicalController& data, GameEvent* event) {
    if (event->GetType() != TARGET_CHANGE_EVENT_TYPE)
        return false;
    const auto* change = static_cast<TargetChangeEvent*>(event);
    const ObjId target = change->GetTargetId();
    LocationThing* thing = nullptr;
    if (change->IsAcquired() && TheCurrentUniverse().GetPointer(target, &thing) && thing) {
        data.SetCurrentTarget(target, &data);
        data.SetTargetRange(thing->DistanceToExtent(data.GetPhysicalOwner()->GetPosition()), &data);
    } else if (change->IsAcquired() || data.GetCurrentTarget() != target) {
        return true;
    } else {
        data.SetCurrentTarget(nullId, &data);
    }
    if (data.GetOwnerId().IsCurrentUniverse()) {
        GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, data.GetOwnerId(), target,
                                 new TargetLockEvent(change->IsAcquired()));
        TheMessenger().SendAction(ObjectDatabase::CreateAction(INTERNAL_GAME_EVENT_ACTION_TYPE, info));
    }
    return true;
}
