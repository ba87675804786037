#pragma once
// The lifecycle requests the effects post: a component to be detached from
// its owner (and, with deleteIt, deleted).
//
// Seam: the lifecycle actions' issue brings DetatchComponentInfo and the
// action of DETATCH_COMPONENT_ACTION_TYPE. Until it lands, the effects post
// their requests through this sender, which by default only traces them;
// tests install one that records them. Once the action exists, the default
// sender creates it (ObjectDatabase::CreateAction) and sends it with the
// messenger.
#include "world/ObjId.h"

class ActionInfo;
class CollisionInfo;
class PhysicalThing;

using DetachComponentSender = void (*)(const ObjId& ownerId, const ObjId& componentId, bool deleteIt);

void SendDetachComponent(const ObjId& ownerId, const ObjId& componentId, bool deleteIt);
// Installs a sender (null: the default); answers the previous one.
DetachComponentSender SetDetachComponentSender(DetachComponentSender sender);

// Creates the action of the info's type (ObjectDatabase::CreateAction) and
// sends it with the messenger for the next cycle.
void PostEffectAction(int type, const ActionInfo& info);

// A beam's hit handed to the thing hit: its response turns the record's
// impulses into velocity changes and its impact magnitude into damage.
//
// Seam: PhysicalThing::TestCollision comes with the collision response's
// issue; until then hits go through this applier, which by default only
// traces them; tests install one that records them.
using BeamHitApplier = void (*)(PhysicalThing& hit, int playerNum, const ObjId& attackerId, int hitSound,
                                CollisionInfo& record);
void ApplyBeamHit(PhysicalThing& hit, int playerNum, const ObjId& attackerId, int hitSound, CollisionInfo& record);
BeamHitApplier SetBeamHitApplier(BeamHitApplier applier);
