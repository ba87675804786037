#include "objects/controllers/HumanPhysicalController.h"

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalThing.h"

HumanPhysicalController::HumanPhysicalController(int classType) : DecoratorController(classType) {
    SetSampleFrequency(SAMPLE_EVERY_CYCLE);
}

HumanPhysicalController::HumanPhysicalController(const HumanPhysicalController& prototype, AbstractThing* owner)
    : DecoratorController(prototype, owner) {
    TheLocalPlayer().SetPlayerShipId(owner->GetId());
}

void HumanPhysicalController::PostAction(Action* action) {
    Dump("Human Event Submitted\n");
    ASSERT(dynamic_cast<SendableAction*>(action));
    TheMessenger().SendExternalAction(action);
}

bool HumanPhysicalController::IsTargetable(LocationThing* thing) {
    ASSERT(thing);
    if (!thing)
        return false;
    const int generic = thing->GetDefinitionClass();
    if (generic == PLANET_GENERIC_TYPE || generic == SUN_GENERIC_TYPE)
        return false;
    return thing->GetGeneralType() != PROJECTILE_GENERAL_TYPE;
}

void HumanPhysicalController::SwitchShips() {
    LocationThing* thing = nullptr;
    ASSERT(GetPhysicalOwner()->GetCurrentTargetObject(&thing));
    ASSERT(thing);
    if (!thing)
        return;
    if (!thing->GetMyController()) {
        Trace(TRACE_SIM, "Ship invalid target\n");
        return;
    }
    TheLocalUniverse().SetPlayerShip(thing);
    ObjectDatabase::CreateController(HUMAN_FIGHTER_CONTROLLER_CLASS, thing);
    PhysicalThing* oldOwner = GetPhysicalOwner();
    SetOwner(nullId);
    oldOwner->RemoveController(this);
}
