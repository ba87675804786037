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

using DetachComponentSender = void (*)(const ObjId& ownerId, const ObjId& componentId, bool deleteIt);

void SendDetachComponent(const ObjId& ownerId, const ObjId& componentId, bool deleteIt);
// Installs a sender (null: the default); answers the previous one.
DetachComponentSender SetDetachComponentSender(DetachComponentSender sender);
