/*
 * Holds the steering and targeting data at the bottom of a controller chain and does no piloting
 * of its own. One prototype per class type is built at program start, and CreateFor makes a ship's
 * controller from it, either fresh or out of a record. Controllers higher in the chain write here
 * through setters that first check who is writing. Changes to the current target and its range are
 * also passed on to the owning ship. Target lock events from other ships keep the list of those
 * locked on the owner.
 */
#include "objects/controllers/NullPilotController.h"

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "sim/GameEvent.h"
#include "world/PhysicalThing.h"

namespace {

// The computer pilots the ship types name, and the controller of a remote
// player's ship, until their own classes are built.
NullPilotController doNothingPilot(AI_DO_NOTHING_CONTROLLER_CLASS);
// All eight prototypes are the same class and differ only in the type number they are built with,
// so for now these pilots behave alike.
NullPilotController fighterPilot(AI_FIGHTER_CONTROLLER_CLASS);
NullPilotController transportPilot(AI_TRANSPORT_CONTROLLER_CLASS);
NullPilotController capitalShipPilot(AI_CAPITAL_SHIP_CONTROLLER_CLASS);
NullPilotController fighterTestPilot(AI_FIGHTER_TEST_CONTROLLER_CLASS);
NullPilotController demoPatrolPilot(AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS);
NullPilotController remoteFighterPilot(REMOTE_FIGHTER_CONTROLLER_CLASS);
NullPilotController remoteCapitalPilot(REMOTE_CAPITAL_CONTROLLER_CLASS);

} // namespace

NullPilotController::NullPilotController(int classType) : PhysicalController(classType) {
    SetSampleFrequency(SAMPLE_EVERY_CYCLE);
}

// Takes nothing of the pilot data from the prototype: a new ship starts with no inherited target,
// helm or lockers, unlike the copy below.
NullPilotController::NullPilotController(const NullPilotController& prototype, AbstractThing* owner)
    : PhysicalController(prototype, owner) {}

NullPilotController::NullPilotController(const NullPilotController& source, AbstractThing* owner, CopyTag)
    : PhysicalController(source, owner, COPY), navigation(source.navigation), targeting(source.targeting),
      lockers(source.lockers), lastAttacker(source.lastAttacker), attacked(source.attacked) {}

NullPilotController::NullPilotController(AbstractThing* owner, DataBuffer* buffer)
    : PhysicalController(owner, buffer) {
    // Helm, current target, locked target, range: this order must match Write exactly, as the
    // record carries no field names. The selection, the lockers and the last attacker are not part
    // of it.
    navigation.helm = Helm::FromBytes(static_cast<const uint8_t*>(buffer->ReadData(Helm::SIZE)));
    buffer->Read(targeting.currentTarget);
    buffer->Read(targeting.lockedTarget);
    buffer->Read(targeting.currentTargetRange);
}

void NullPilotController::Write(DataBuffer* buffer) const {
    // The shared part goes first because the base constructor reads it before this class reads its
    // own fields.
    WritePhysical(buffer);
    uint8_t helm[Helm::SIZE];
    navigation.helm.ToBytes(helm);
    buffer->WriteData(helm, Helm::SIZE);
    buffer->Write(targeting.currentTarget, 4);
    buffer->Write(targeting.lockedTarget, 4);
    buffer->WriteData(&targeting.currentTargetRange, sizeof targeting.currentTargetRange);
}

BaseController* NullPilotController::Clone(AbstractThing* owner) const {
    return new NullPilotController(*this, owner, COPY);
}

void NullPilotController::PostAction(Action* action) { TheMessenger().SendAction(action); }

BaseController* NullPilotController::CreateFor(AbstractThing* owner) const {
    return new NullPilotController(*this, owner);
}

BaseController* NullPilotController::CreateFor(AbstractThing* owner, DataBuffer* buffer) const {
    return new NullPilotController(owner, buffer);
}

void NullPilotController::HandleGameEvent(GameEvent* event, const ObjId& senderId) {
    if (event->GetType() != TARGET_LOCK_EVENT_TYPE)
        return;
    // Find gives 0 when the sender is not listed. A repeated lock therefore adds no second entry,
    // and a release without a lock changes nothing.
    const uint16_t at = lockers.Find(senderId);
    if (static_cast<TargetLockEvent*>(event)->IsLocked()) {
        if (!at)
            lockers.AddToEnd(senderId);
    } else if (at) {
        lockers.Remove(at);
    }
}

void NullPilotController::SetCurrentTarget(const ObjId& id, PhysicalController* setter) {
    // The setter is the controller that writes, not this one; the check enforces one writer per
    // cycle on the targeting record.
    ASSERT(targeting.CheckModified(setter));
    targeting.currentTarget = id;
    Mirror();
}

void NullPilotController::SetLockedTarget(const ObjId& id, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    targeting.lockedTarget = id;
}

void NullPilotController::SetTargetRange(double range, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    targeting.currentTargetRange = range;
    Mirror();
}

void NullPilotController::AddSelection(const ObjId& id, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    if (!targeting.selectionList.Contains(id))
        targeting.selectionList.AddToEnd(id);
}

void NullPilotController::RemoveSelection(const ObjId& id, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    // Positions in the table start at 1, so 0 means the id is not selected and there is nothing to
    // remove.
    if (uint16_t i = targeting.selectionList.Find(id))
        targeting.selectionList.Remove(i);
}

void NullPilotController::ClearSelections(PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    targeting.selectionList.RemoveAll();
}

void NullPilotController::SetHelm(const Helm& helm, PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.helm = helm;
}

void NullPilotController::SetCurrentBeacon(const ObjId& id, PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.currentBeaconId = id;
}

void NullPilotController::SetNavigationMode(int mode, PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.navigationMode = mode;
}

void NullPilotController::ZeroHelm(PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.helm.ClearChanged();
}

void NullPilotController::SetLastAttacker(const ObjId& id) {
    // Takes no setter, so the one-writer check does not apply here; a later attacker simply
    // replaces the earlier one.
    lastAttacker = id;
    attacked = true;
}

void NullPilotController::Mirror() {
    // Without an owner, or with one that is no physical thing, the cast gives null and nothing is
    // passed on.
    if (auto* physical = dynamic_cast<PhysicalThing*>(GetOwner()))
        physical->SetTargetingData(&targeting);
}
