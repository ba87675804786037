#pragma once
// How the effects change the world: each request is an action of the
// simulation, made from its record and sent for the next cycle.
class ActionInfo;

// Creates the action of the info's type (ObjectDatabase::CreateAction) and
// sends it with the messenger for the next cycle.
void PostEffectAction(int type, const ActionInfo& info);
