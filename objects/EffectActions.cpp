/*
 * Creates an action from its type and info and passes it straight to the messenger.
 */
#include "objects/EffectActions.h"

#include "net/Messenger.h"
#include "sim/Action.h"
#include "world/ObjectDatabase.h"

void PostEffectAction(int type, const ActionInfo& info) {
    TheMessenger().SendAction(ObjectDatabase::CreateAction(type, info));
}
