/*
 * Defines the id checks that need the universes, whose headers ObjId.h does not include; their
 * answers change with the current or local universe.
 */
#include "world/ObjId.h"

#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

int ObjId::numPlayers = 1;

const ObjId nullId;

bool ObjId::IsCurrentUniverse() const { return GetPlayerNum() == TheCurrentUniverse().GetPlayerNum(); }

bool ObjId::IsLocalUniverse() const { return GetPlayerNum() == TheMultiverse().LocalPlayerNum(); }

bool ObjId::IsValid() const { return TheCurrentUniverse().IsValid(*this); }

bool ObjId::IsLocalValid() const { return TheLocalUniverse().IsValid(*this); }
