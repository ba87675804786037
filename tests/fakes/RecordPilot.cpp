/*
 * Stores a ship's controller state as it is told and decides nothing itself. Setters first check
 * the writing controller against the record they touch, then store; target and range changes are
 * also handed to the owning physical thing. Events enter through HandleGameEvent, where the shared
 * target-change helper has first refusal and lock events then keep the lockers' list. Prototypes
 * are entered during static initialisation, and further pilots are made from them through
 * CreateFor or Clone.
 */
#include "tests/fakes/RecordPilot.h"
#include "tests/fakes/PersonsTargetChange.h"

#include <deque>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/ActionInfo.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/GameEvent.h"
#include "world/ObjectDatabase.h"
#include "world/LocationThing.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalThing.h"

RecordPilot::RecordPilot(int classType) : PhysicalController(classType) {
    SetSampleFrequency(SAMPLE_EVERY_CYCLE);
}

// Passes the prototype to the base constructor only: helm, targets, lockers and attacker start at
// their defaults, unlike in the COPY constructor below.
RecordPilot::RecordPilot(const RecordPilot& prototype, AbstractThing* owner)
    : PhysicalController(prototype, owner) {}

RecordPilot::RecordPilot(const RecordPilot& source, AbstractThing* owner, CopyTag)
    : PhysicalController(source, owner, COPY), navigation(source.navigation), targeting(source.targeting),
      lockers(source.lockers), lastAttacker(source.lastAttacker), attacked(source.attacked) {}

// Must read in exactly the order Write uses, and the base constructor has to consume its own part
// first. Selection, beacon, navigation mode, lockers and last attacker are not in the buffer, so
// they start at their defaults.
RecordPilot::RecordPilot(AbstractThing* owner, DataBuffer* buffer)
    : PhysicalController(owner, buffer) {
    navigation.helm = Helm::FromBytes(static_cast<const uint8_t*>(buffer->ReadData(Helm::SIZE)));
    buffer->Read(targeting.currentTarget);
    buffer->Read(targeting.lockedTarget);
    buffer->Read(targeting.currentTargetRange);
}

void RecordPilot::Write(DataBuffer* buffer) const {
    WritePhysical(buffer);
    uint8_t helm[Helm::SIZE];
    navigation.helm.ToBytes(helm);
    buffer->WriteData(helm, Helm::SIZE);
    buffer->Write(targeting.currentTarget, 4);
    buffer->Write(targeting.lockedTarget, 4);
    // The range goes out as the field's raw bytes, so its type and the matching Read in the buffer
    // constructor must change together.
    buffer->WriteData(&targeting.currentTargetRange, sizeof targeting.currentTargetRange);
}

BaseController* RecordPilot::Clone(AbstractThing* owner) const {
    return new RecordPilot(*this, owner, COPY);
}

void RecordPilot::PostAction(Action* action) { TheMessenger().SendAction(action); }

BaseController* RecordPilot::CreateFor(AbstractThing* owner) const {
    return new RecordPilot(*this, owner);
}

BaseController* RecordPilot::CreateFor(AbstractThing* owner, DataBuffer* buffer) const {
    return new RecordPilot(owner, buffer);
}

// A target change ends here even when it altered nothing, since the helper answers true for that
// event type whatever its target.
void RecordPilot::HandleGameEvent(GameEvent* event, const ObjId& senderId) {
    if (TakePersonsTargetChange(*this, event))
        return;
    if (event->GetType() != TARGET_LOCK_EVENT_TYPE)
        return;
    // Find gives 0 for an absent id, so the result serves both as the test and as the position to
    // remove. A sender that locks twice is listed once, and one release therefore clears it; a
    // release from an unlisted sender is ignored.
    const uint16_t at = lockers.Find(senderId);
    if (static_cast<TargetLockEvent*>(event)->IsLocked()) {
        if (!at)
            lockers.AddToEnd(senderId);
    } else if (at) {
        lockers.Remove(at);
    }
}

// The check covers the whole targeting record: target, lock, range and selection share one writer,
// while helm, beacon and mode are checked separately on the navigation record.
void RecordPilot::SetCurrentTarget(const ObjId& id, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    targeting.currentTarget = id;
    Mirror();
}

// Does not mirror by itself. When a person's target is let go, the range is set after the lock,
// and that later call hands the record to the owner.
void RecordPilot::SetLockedTarget(const ObjId& id, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    targeting.lockedTarget = id;
}

void RecordPilot::SetTargetRange(double range, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    targeting.currentTargetRange = range;
    Mirror();
}

void RecordPilot::AddSelection(const ObjId& id, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    // Keeping ids unique lets RemoveSelection drop an id with a single removal.
    if (!targeting.selectionList.Contains(id))
        targeting.selectionList.AddToEnd(id);
}

void RecordPilot::RemoveSelection(const ObjId& id, PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    if (uint16_t i = targeting.selectionList.Find(id))
        targeting.selectionList.Remove(i);
}

void RecordPilot::ClearSelections(PhysicalController* setter) {
    ASSERT(targeting.CheckModified(setter));
    targeting.selectionList.RemoveAll();
}

void RecordPilot::SetHelm(const Helm& helm, PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.helm = helm;
}

void RecordPilot::SetCurrentBeacon(const ObjId& id, PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.currentBeaconId = id;
}

void RecordPilot::SetNavigationMode(int mode, PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.navigationMode = mode;
}

void RecordPilot::ZeroHelm(PhysicalController* setter) {
    ASSERT(navigation.CheckModified(setter));
    navigation.helm.ClearChanged();
}

// ClearAttacked resets only the flag, so the id stays readable after it.
void RecordPilot::SetLastAttacker(const ObjId& id) {
    lastAttacker = id;
    attacked = true;
}

// The cast gives null for an owner that is not a physical thing, and nothing is handed over then.
void RecordPilot::Mirror() {
    if (auto* physical = dynamic_cast<PhysicalThing*>(GetOwner()))
        physical->SetTargetingData(&targeting);
}

void RegisterRecordPilots() {
    static const int classes[] = {AI_DO_NOTHING_CONTROLLER_CLASS,   AI_FIGHTER_CONTROLLER_CLASS,
                                  AI_TRANSPORT_CONTROLLER_CLASS,    AI_CAPITAL_SHIP_CONTROLLER_CLASS,
                                  AI_FIGHTER_TEST_CONTROLLER_CLASS, AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS,
                                  AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS,
                                  REMOTE_FIGHTER_CONTROLLER_CLASS,  REMOTE_CAPITAL_CONTROLLER_CLASS,
                                  AI_CAPITAL_TEST_CONTROLLER_CLASS};
    // A deque does not move its elements when it grows at the end, so the prototypes keep the
    // addresses they had when they registered themselves; being static, they outlive this call. A
    // vector could relocate them.
    static std::deque<RecordPilot> pilots;
    for (int type : classes)
        if (!ObjectDatabase::HasControllerClass(type))
            pilots.emplace_back(type);
}

namespace {

// Entered with the test program's other static objects, as the program
// enters its own pilots at its start.
const struct RecordPilotsAtStart {
    // The order of static objects across source files is not fixed, so the check for held classes
    // sees only prototypes entered before this runs.
    RecordPilotsAtStart() { RegisterRecordPilots(); }
} recordPilotsAtStart;

} // namespace
