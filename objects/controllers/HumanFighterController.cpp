/*
 * Lets the player fly a fighter from the input devices while the ship's computer pilot stays below
 * as the inner controller. ProcessUserInput offers an event to HumanInput first, which fills the
 * pending helm and target records, and then deals with the fighter's own keys. Think hands those
 * records on before the inner pilot's step, and PostThink runs the cockpit sounds and sends the
 * controls. The constructor for a new ship binds it to the player, and the destructor lets a ship
 * go only if it is the one being flown.
 */
#include "objects/controllers/HumanFighterController.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/controllers/HumanLimitedController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerNotices.h"
#include "sim/PlayerUniverse.h"
#include "sim/SendableActions.h"
#include "sound/SfxManager.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

namespace {

HumanFighterController::CockpitSounds NoCockpitSounds(int /*exactType*/) { return {}; }
// Never null: it starts at the silent default, and SetCockpitSoundSource puts that default in
// place of null, so it is called without a check.
HumanFighterController::CockpitSoundSource cockpitSoundsOf = NoCockpitSounds;

HumanFighterController fighterPrototype(HUMAN_FIGHTER_CONTROLLER_CLASS);

void PlaySound(int sound) {
    if (Sfx2DManager* sfx = GetSfx2DManager())
        sfx->Play(sound, 0);
}

void StopSound(int sound) {
    if (Sfx2DManager* sfx = GetSfx2DManager())
        sfx->Stop(sound);
}

} // namespace

HumanFighterController::CockpitSoundSource HumanFighterController::SetCockpitSoundSource(CockpitSoundSource source) {
    const CockpitSoundSource previous = cockpitSoundsOf;
    cockpitSoundsOf = source ? source : NoCockpitSounds;
    return previous;
}

HumanFighterController::HumanFighterController(int classType) : HumanPhysicalController(classType) {}

// The base constructor has already stored the owner's id as the local player's ship when this body
// runs. The owner must be a LocationThing, as the cast gives null for anything else.
HumanFighterController::HumanFighterController(const HumanFighterController& prototype, AbstractThing* owner)
    : HumanPhysicalController(prototype, owner) {
    auto* ship = dynamic_cast<LocationThing*>(owner);
    ASSERT(ship);
    TheCurrentUniverse().SetPlayerShip(ship);
    TheLocalPlayer().ResetUserInput();
}

// The pending input, the sound flags and the lock state start at their defaults. A copy destroyed
// before its own PostThink has started the cockpit sound therefore leaves the original's sound
// playing.
HumanFighterController::HumanFighterController(const HumanFighterController& source, AbstractThing* owner, CopyTag)
    : HumanPhysicalController(source, owner, COPY), targetingMode(source.targetingMode) {}

HumanFighterController::HumanFighterController(AbstractThing* owner, DataBuffer* buffer)
    : HumanPhysicalController(owner, buffer) {
    // The base constructor has consumed the physical record by now, so the buffer stands at the
    // four bytes that Write puts last. The two orders must change together.
    buffer->Read(targetingMode);
}

HumanFighterController::~HumanFighterController() {
    // SwitchShips sets the owner to null before it removes the controller, and by then the player
    // is bound to the new ship. Leaving here keeps that binding.
    if (GetOwnerId() == nullId || !TheCurrentUniversePtr())
        return;
    AbstractThing* owner = nullptr;
    // The sound id is not stored but looked up again from the owner's exact type, so the owner
    // must still be found in the universe.
    if (cockpitSoundStarted && TheCurrentUniverse().GetPointer(GetOwnerId(), &owner) && owner) {
        const CockpitSounds sounds = cockpitSoundsOf(owner->GetExactType());
        if (sounds.cockpit != -1)
            StopSound(sounds.cockpit);
    }
    // A copy of the controller (a read-back or cloned ship) shares the
    // owner's id: only the ship the player flies is let go.
    ObjId flown;
    if (TheCurrentUniverse().GetPlayer(GetOwnerId().GetPlayerNum()).GetPlayerShipId(&flown) && flown == GetOwnerId())
        TheCurrentUniverse().RemovePlayerShip(GetOwnerId());
}

// HumanInput::Apply asks for the navigation and targeting rights given here. The inner pilot loses
// both, or it would go on steering and picking targets against the player.
void HumanFighterController::Enable() {
    EnableInner();
    AllowNavigation();
    AllowTargeting();
    ForbidInnerNavigation();
    ForbidInnerTargeting();
}

void HumanFighterController::Write(DataBuffer* buffer) const {
    WritePhysical(buffer);
    buffer->Write(targetingMode, 4);
}

// Goes through the COPY constructor, so cloning a ship does not make the clone the player's ship;
// CreateFor uses the binding constructor instead.
BaseController* HumanFighterController::Clone(AbstractThing* newOwner) const {
    return new HumanFighterController(*this, newOwner, COPY);
}

BaseController* HumanFighterController::CreateFor(AbstractThing* owner) const {
    return new HumanFighterController(*this, owner);
}

BaseController* HumanFighterController::CreateFor(AbstractThing* owner, DataBuffer* buffer) const {
    return new HumanFighterController(owner, buffer);
}

void HumanFighterController::HandleGameEvent(GameEvent* event, const ObjId& senderId) {
    if (!HandleHumanGameEvent(*this, event, senderId))
        PhysicalController::HandleGameEvent(event, senderId);
}

bool HumanFighterController::IsTargetable(LocationThing* thing) {
    return HumanModeAccepts(*this, targetingMode, thing);
}

void HumanFighterController::ReportGateActivation(int result) {
    const bool inHyperspace = GetPhysicalOwner()->GetSpaceRegionId() == 0;
    const char* text = nullptr;
    switch (result) {
    case JUMPGATE_ACTIVATED: text = "JumpGate activated.\n"; break;
    case JUMPGATE_IS_OPENING: text = "JumpGate is opening.\n"; break;
    case JUMPGATE_IS_OPEN: text = "JumpGate is open.\n"; break;
    case JUMPGATE_IS_RECHARGING: text = "JumpGate is recharging.\n"; break;
    case JUMPGATE_NONE: text = inHyperspace ? "No jump gate in destination region!\n" : "What jump gate!?\n"; break;
    case JUMPGATE_TOO_FAR: text = inHyperspace ? "To far from beacon!\n" : "To far from gate!\n"; break;
    case JUMPGATE_NO_BEACON: text = "No available beacon.\n"; break;
    default:
        // The text is still null here, so the return keeps it from reaching the trace and the
        // notice.
        Assert(__FILE__, __LINE__, nullptr, "Unknown gate activation return value!", true);
        return;
    }
    // An answer to the player's key: kept with the player's lines as well as
    // with the simulation's, so that a filter without the per-hit lines of
    // the simulation still shows it.
    Trace(TRACE_SIM | TRACE_USER, "%s", text);
    // The player who pressed the key reads it on the screen; the programs
    // that fly this ship for another player only trace it.
    ObjId flown;
    if (&TheCurrentUniverse() == &TheLocalUniverse() && TheLocalPlayer().GetPlayerShipId(&flown) &&
        flown == GetOwnerId())
        PlayerNotices::Say(text, TheCurrentUniverse().GameCycle());
}

void HumanFighterController::ProcessUserInput(const GenericInputEvent* event) {
    ASSERT(event);
    if (input.Handle(*event, *this))
        return;
    const bool pressed = event->value.pressed != 0;
    Helm& helm = input.navigationData.helm;
    switch (event->gie) {
    case GIE_NEXTPRIMARYWEAPON:
        helm.SetPrimaryWeaponSelect(pressed ? 1 : 0);
        break;
    case GIE_NEXTSECONDARYWEAPON:
        helm.SetSecondaryWeaponSelect(pressed ? 1 : 0);
        break;
    case GIE_OPENJUMPPOINT:
        if (pressed)
            ReportGateActivation(ActivateJumpGate());
        break;
    case GIE_DIEKEY:
        if (pressed)
            dieRequest = true;
        break;
    case GIE_EJECT:
        // Every program runs the ejection: the fighter's definition decides
        // whether it happens.
        if (pressed) {
            const ShipEjectInfo info(GetPhysicalOwner()->GetId());
            PostAction(ObjectDatabase::CreateAction(SHIP_EJECT_ACTION_TYPE, info));
        }
        break;
    case GIE_SWITCHSHIPS:
        // This controller is gone afterwards.
        if (pressed && TheApplicationSettings().GetDevKeys())
            SwitchShips();
        break;
    default:
        break;
    }
}

void HumanFighterController::Think() {
    if (dieRequest) {
        // Cleared before the conditions are tested, so a press that finds no target or is not
        // permitted is dropped rather than kept for a later target.
        dieRequest = false;
        LocationThing* target = nullptr;
        // The destroy action is made by this program alone and never
        // travels: in a network game the other programs would not run it.
        if (TheApplicationSettings().GetDevKeys() && !TheMultiverse().IsNetworked() && GetTargetObject(&target)) {
            const DestroyObjectInfo info(target->GetId());
            TheMessenger().SendAction(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, info));
        }
    }
    // The player's helm goes in first, so that the inner pilot's step that follows works with it
    // and not with the previous one.
    input.Apply(*this);
    ThinkInner();
}

void HumanFighterController::PostThink() {
    UpdateCockpitWarnings();
    SendControls();
}

void HumanFighterController::UpdateCockpitWarnings() {
    const CockpitSounds sounds = cockpitSoundsOf(GetPhysicalOwner()->GetExactType());
    const int cycle = TheCurrentUniverse().GameCycle();
    // For a ship class without this sound the flag stays false, and the destructor then has
    // nothing to stop.
    if (!cockpitSoundStarted && sounds.cockpit != -1) {
        cockpitSoundStarted = true;
        PlaySound(sounds.cockpit);
    }
    const bool locked = Data()->IsTargetLocked();
    // Acts on the change of the lock, not on the lock itself. The flag follows the lock even for a
    // class without a warning sound, so IsLockWarningOn does not depend on sounds.
    if (!lockWarningOn && locked) {
        lockWarningOn = true;
        if (sounds.targetWarning != -1)
            PlaySound(sounds.targetWarning);
        lockStartCycle = cycle;
        nextWarningRepeat = cycle + WARNING_REPEAT_CYCLES;
    } else if (lockWarningOn && !locked) {
        lockWarningOn = false;
        if (sounds.targetWarning != -1)
            StopSound(sounds.targetWarning);
    } else if (lockWarningOn && cycle > nextWarningRepeat && sounds.targetWarning != -1) {
        // The test is strict: a lock taken at cycle 100 sets the limit to 148, so the sound starts
        // again at 149 and the next limit is 197.
        nextWarningRepeat = cycle + WARNING_REPEAT_CYCLES;
        StopSound(sounds.targetWarning);
        PlaySound(sounds.targetWarning);
    }
}
