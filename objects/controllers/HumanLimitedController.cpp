/*
 * Flies a ship from the input devices with HumanInput's shared flight and targeting handling, and
 * adds only the ship switch as a key of its own. Events fill the pending records as they arrive;
 * Think passes them on and then runs the inner pilot. The mode filter for targets and the answer
 * to notices are free functions here, because the fighter controller calls them too.
 */
#include "objects/controllers/HumanLimitedController.h"

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/StringDatabase.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/GameEvent.h"
#include "sim/Multiverse.h"
#include "sim/PlayerShips.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {
HumanLimitedController limitedPrototype(LIMITED_TEST_CONTROLLER_CLASS);
} // namespace

bool HumanModeAccepts(HumanPhysicalController& controller, int mode, LocationThing* thing) {
    ASSERT(thing);
    if (!thing)
        return false;
    // The first matching bit decides, in the order fighters, players, capital ships: a mode of 6
    // would test for fighters only. Mode 1 matches none and leaves the decision to the base
    // filter.
    if (mode & HumanInput::MODE_FIGHTERS) {
        if (thing->GetGeneralType() != FIGHTER_GENERAL_TYPE)
            return false;
    } else if (mode & HumanInput::MODE_PLAYERS) {
        if (!IsAPlayersShip(TheCurrentUniverse(), thing->GetId()))
            return false;
    } else if (mode & HumanInput::MODE_CAPITAL) {
        if (thing->GetGeneralType() != CAPITAL_GENERAL_TYPE)
            return false;
    }
    // The qualified call bypasses the virtual override. The controllers' own IsTargetable leads
    // here, so a virtual call would recurse without end.
    return controller.HumanPhysicalController::IsTargetable(thing);
}

bool HandleHumanGameEvent(HumanPhysicalController& /*controller*/, GameEvent* event, const ObjId& senderId) {
    switch (event->GetType()) {
    case NOTIFY_GAME_EVENT_TYPE: {
        const int value = static_cast<const NotifyGameEvent*>(event)->GetNotification();
        // A negative value is not looked up, since as unsigned it would become a huge index. A
        // missing text is traced as an empty one.
        const char* text = value >= 0 ? StringDatabase::GetString(1, unsigned(value)) : nullptr;
        DebugTrace("Got Event %d from %d: %s\n", value, senderId.Value(), text ? text : "");
        return true;
    }
    default:
        return false;
    }
}

HumanLimitedController::HumanLimitedController(int classType) : HumanPhysicalController(classType) {}

HumanLimitedController::HumanLimitedController(const HumanLimitedController& prototype, AbstractThing* owner)
    : HumanPhysicalController(prototype, owner) {
    auto* ship = dynamic_cast<LocationThing*>(owner);
    ASSERT(ship);
    TheCurrentUniverse().SetPlayerShip(ship);
    TheLocalPlayer().ResetUserInput();
}

HumanLimitedController::HumanLimitedController(const HumanLimitedController& source, AbstractThing* owner, CopyTag)
    : HumanPhysicalController(source, owner, COPY), targetingMode(source.targetingMode) {}

HumanLimitedController::HumanLimitedController(AbstractThing* owner, DataBuffer* buffer)
    : HumanPhysicalController(owner, buffer) {
    buffer->Read(targetingMode);
}

HumanLimitedController::~HumanLimitedController() {
    // SwitchShips clears the owner only after the new ship is bound, so a controller without an
    // owner must not undo that binding.
    if (GetOwnerId() == nullId || !TheCurrentUniversePtr())
        return;
    // A copy of the controller shares the owner's id: only the ship the
    // player flies is let go.
    ObjId flown;
    if (TheCurrentUniverse().GetPlayer(GetOwnerId().GetPlayerNum()).GetPlayerShipId(&flown) && flown == GetOwnerId())
        TheCurrentUniverse().RemovePlayerShip(GetOwnerId());
}

// Moves steering and targeting from the inner pilot to the player; HumanInput::Apply passes
// nothing on without these rights.
void HumanLimitedController::Enable() {
    EnableInner();
    AllowNavigation();
    AllowTargeting();
    ForbidInnerNavigation();
    ForbidInnerTargeting();
}

void HumanLimitedController::Write(DataBuffer* buffer) const {
    WritePhysical(buffer);
    // The reading constructor takes this value after the base has read its own record, so both
    // orders must match.
    buffer->Write(targetingMode, 4);
}

BaseController* HumanLimitedController::Clone(AbstractThing* newOwner) const {
    return new HumanLimitedController(*this, newOwner, COPY);
}

BaseController* HumanLimitedController::CreateFor(AbstractThing* owner) const {
    return new HumanLimitedController(*this, owner);
}

BaseController* HumanLimitedController::CreateFor(AbstractThing* owner, DataBuffer* buffer) const {
    return new HumanLimitedController(owner, buffer);
}

void HumanLimitedController::HandleGameEvent(GameEvent* event, const ObjId& senderId) {
    if (!HandleHumanGameEvent(*this, event, senderId))
        PhysicalController::HandleGameEvent(event, senderId);
}

void HumanLimitedController::ProcessUserInput(const GenericInputEvent* event) {
    ASSERT(event);
    if (input.Handle(*event, *this))
        return;
    // The switch puts the fighter's controller class on the new ship, so the player goes on with
    // the fighter's keys there. Touch no member after it, since this controller may have been
    // taken off its ship.
    if (event->gie == GIE_SWITCHSHIPS && event->value.pressed != 0)
        SwitchShips();
}

bool HumanLimitedController::IsTargetable(LocationThing* thing) {
    return HumanModeAccepts(*this, targetingMode, thing);
}

void HumanLimitedController::Think() {
    input.Apply(*this);
    ThinkInner();
}
