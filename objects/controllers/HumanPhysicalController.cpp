#include "objects/controllers/HumanPhysicalController.h"

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "sim/PlayerNotices.h"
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

// The switch acts on this program's universe alone and posts no action: in a
// network game the other programs would go on flying the old ship, and the
// target (another universe's thing) cannot be this player's ship anyway. So
// it is refused there, in every program alike, with a line to the player who
// pressed the key. Without a target there is nothing to take over.
void HumanPhysicalController::SwitchShips() {
    const auto refuse = [](const char* why) {
        Trace(TRACE_SIM, "%s", why);
        DebugTrace("%s", why);
        PlayerNotices::Say(why, TheCurrentUniverse().GameCycle());
    };
    if (TheMultiverse().IsNetworked())
        return refuse(SWITCH_REFUSED_IN_NETWORK_GAME);
    LocationThing* thing = nullptr;
    if (!GetPhysicalOwner()->GetCurrentTargetObject(&thing) || !thing)
        return refuse(SWITCH_WITHOUT_TARGET);
    // Only a thing of this player's universe can be the player's ship.
    if (!thing->GetMyController() || thing->GetId().GetPlayerNum() != TheLocalPlayer().GetPlayerNum()) {
        Trace(TRACE_SIM, "Ship invalid target\n");
        return;
    }
    TheLocalUniverse().SetPlayerShip(thing);
    ObjectDatabase::CreateController(HUMAN_FIGHTER_CONTROLLER_CLASS, thing);
    PhysicalThing* oldOwner = GetPhysicalOwner();
    SetOwner(nullId);
    oldOwner->RemoveController(this);
}
