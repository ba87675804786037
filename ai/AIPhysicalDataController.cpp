/*
 * Keeps what a ship's AI has decided between thinks, and carries it into saved records and out to
 * the owner. Incoming events change the target or the lockers' list or pass on to the base class,
 * while directives and reports wait in two queues that own their entries. UpdateData refreshes the
 * target's range and the flags, the setters change the three records, and PostThink publishes the
 * records that were written and then sends the controls. The reading constructor and WriteData
 * share one field order, so a change to either needs the same change in the other.
 */
#include "ai/AIPhysicalDataController.h"

#include <memory>
#include <string>
#include <vector>

#include "ai/AIRecordCheck.h"
#include "command/Directive.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/GameEvent.h"
#include "sim/Multiverse.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

namespace {

// The caller has to name T, because it cannot be deduced from the buffer argument.
template <class T>
T ReadValue(DataBuffer* buffer) {
    T value{};
    buffer->Read(value);
    return value;
}

// A flag takes one byte in the record, and a byte other than zero reads as true.
bool ReadFlag(DataBuffer* buffer) { return ReadValue<uint8_t>(buffer) != 0; }

// A count of records that each take at least one 4-byte item, checked
// against what the buffer still holds and what a table can keep.
uint32_t ReadCount(DataBuffer* buffer, const char* what) {
    const uint32_t count = ReadValue<uint32_t>(buffer);
    // The product is taken in 64 bits because a large count would wrap in 32: 0x40000001 times 4
    // would give 4 and pass the size test. With 10 bytes left, a count of 2 needs 8 and passes,
    // while 3 needs 12 and is refused. RefuseAIRecord does not return, so a caller gets only a
    // count that met both limits.
    if (count > Table<int>::MAX_TABLE_TABLE_SIZE - 1 || uint64_t(count) * 4 > AIRecordBytesLeft(buffer))
        RefuseAIRecord(buffer, std::to_string(count) + " " + what + " in a controller record");
    return count;
}

// Answers -1 when no universe is current, so callers need no null check of their own.
int CurrentCycle() {
    PlayerUniverse* universe = TheCurrentUniversePtr();
    return universe ? universe->GameCycle() : -1;
}

// Walks the queue from its oldest entry, counting the place down to zero. For place 1 the first
// entry is compared with 1 and skipped, and the second is compared with 0 and returned. A negative
// place or one past the end gives null, and the queue keeps ownership of what is returned.
template <class T>
const T* EntryAt(const Table<T*>& queue, int place) {
    if (place < 0)
        return nullptr;
    // Index 0 is not an entry: the table answers it for an empty queue and after the last entry,
    // which ends the walk.
    for (uint16_t i = queue.GetFirst(); i != 0; i = queue.GetNext(i))
        if (place-- == 0)
            return queue.GetItem(i);
    return nullptr;
}

// Unlinks the first entry and hands it to the caller, who must delete it. Null means the queue was
// empty.
template <class T>
T* TakeOldest(Table<T*>& queue) {
    const uint16_t index = queue.GetFirst();
    if (index == 0)
        return nullptr;
    ASSERT_AS(index != 0, "index != 0");
    // The pointer is fetched before the index is removed, as the index no longer names the entry
    // afterwards.
    T* entry = queue.GetItem(index);
    queue.Remove(index);
    return entry;
}

// Tells the target that the owner locked on it or let go, once: from the
// universe the owner belongs to, as every universe runs every list.
void TellTarget(PhysicalController& data, const ObjId& target, bool taken) {
    if (!Messenger::InstancePtr() || !TheCurrentUniversePtr() || !data.GetOwnerId().IsCurrentUniverse())
        return;
    GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, data.GetOwnerId(), target, new TargetLockEvent(taken));
    TheMessenger().SendAction(ObjectDatabase::CreateAction(INTERNAL_GAME_EVENT_ACTION_TYPE, info));
}

// Acts only if the given target is still the current one, so a late release of an earlier target
// cannot wipe out its successor. The three fields are reset under one setter, which keeps them a
// single writer's work, and the former target is told last.
void ReleaseTarget(PhysicalController& data, const ObjId& target) {
    if (target == nullId || data.GetCurrentTarget() != target)
        return;
    data.SetCurrentTarget(nullId, &data);
    data.SetLockedTarget(nullId, &data);
    data.SetTargetRange(0.0, &data);
    TellTarget(data, target, false);
}

// Resolves the target before touching anything, so a null or unknown id leaves the present target
// in place. Moving from A to B sends A a release and then B a lock. Taking the same target again
// skips the release, refreshes the range and repeats the lock event, which the receiver's list
// absorbs.
void TakeTarget(PhysicalController& data, const ObjId& target) {
    LocationThing* thing = nullptr;
    if (target == nullId || !TheCurrentUniverse().GetPointer(target, &thing) || !thing)
        return;
    const ObjId previous = data.GetCurrentTarget();
    // The old target must be released while it is still the current one, since ReleaseTarget
    // ignores any other id.
    if (previous != nullId && previous != target)
        ReleaseTarget(data, previous);
    data.SetCurrentTarget(target, &data);
    data.SetTargetRange(thing->DistanceToExtent(data.GetPhysicalOwner()->GetPosition()), &data);
    TellTarget(data, target, true);
}

} // namespace

AIPhysicalDataController::AIPhysicalDataController(int classType) : PhysicalController(classType) {}

// The queues own their entries, so the new controller needs duplicates: sharing the pointers would
// have both destructors delete the same objects.
AIPhysicalDataController::AIPhysicalDataController(const AIPhysicalDataController& prototype, AbstractThing* owner)
    : PhysicalController(prototype, owner) {
    DuplicateQueues(prototype);
}

AIPhysicalDataController::AIPhysicalDataController(const AIPhysicalDataController& source, AbstractThing* owner,
                                                   CopyTag)
    : PhysicalController(source, owner, COPY), dockData(source.dockData), navigationData(source.navigationData),
      targetingData(source.targetingData), targetLockList(source.targetLockList), targetLocked(source.targetLocked),
      lastAttacker(source.lastAttacker), wasAttacked(source.wasAttacked) {
    // The records' own copies leave their id lists empty (for publishing); a
    // controller copied with its universe keeps them.
    navigationData.navigationIdList = source.navigationData.navigationIdList;
    targetingData.selectionList = source.targetingData.selectionList;
    DuplicateQueues(source);
}

// Reads the fields in the order WriteData put them. The selection list is not part of the record,
// so a restored controller starts with nothing selected.
AIPhysicalDataController::AIPhysicalDataController(AbstractThing* owner, DataBuffer* buffer)
    : PhysicalController(owner, buffer) {
    buffer->Read(dockData.dockTarget);
    buffer->Read(navigationData.navigationMode);
    buffer->Read(navigationData.currentBeaconId);
    buffer->Read(navigationData.secondNavigationId);
    navigationData.navigationFlag = ReadFlag(buffer);
    buffer->Read(navigationData.thirdNavigationId);
    // The helm is stored as a block of fixed size, which ReadData hands over whole for Helm to
    // decode.
    navigationData.helm = Helm::FromBytes(static_cast<const uint8_t*>(buffer->ReadData(Helm::SIZE)));
    // Each id takes 4 bytes in the record, which is what ReadCount's size test assumes per item.
    const uint32_t ids = ReadCount(buffer, "navigation ids");
    for (uint32_t i = 0; i < ids; ++i)
        navigationData.navigationIdList.AddToEnd(ReadValue<ObjId>(buffer));
    buffer->Read(targetingData.currentTarget);
    buffer->Read(targetingData.lockedTarget);
    buffer->Read(targetingData.currentTargetRange);
    targetLocked = ReadFlag(buffer);
    buffer->Read(lastAttacker);
    wasAttacked = ReadFlag(buffer);
    const uint32_t lockers = ReadCount(buffer, "lockers");
    for (uint32_t i = 0; i < lockers; ++i)
        targetLockList.AddToEnd(ReadValue<ObjId>(buffer));
    // Read whole before any is queued, so that a refused record leaves
    // nothing behind.
    std::vector<std::unique_ptr<Directive>> directives;
    // If a later entry throws, the unique pointers free those already read. The destructor would
    // not run for a half-built controller, so entries already queued would leak.
    const uint32_t directiveCount = ReadCount(buffer, "directives");
    for (uint32_t i = 0; i < directiveCount; ++i)
        directives.emplace_back(Directive::CreateFromBuffer(buffer));
    std::vector<std::unique_ptr<Report>> reports;
    const uint32_t reportCount = ReadCount(buffer, "reports");
    for (uint32_t i = 0; i < reportCount; ++i)
        reports.emplace_back(Report::CreateFromBuffer(buffer));
    // The queue takes over ownership through release. Null results are skipped, because WriteData
    // dereferences each entry it finds and DeleteQueues takes a null for the end.
    for (auto& directive : directives)
        if (directive)
            directiveQueue.AddToEnd(directive.release());
    for (auto& report : reports)
        if (report)
            reportQueue.AddToEnd(report.release());
}

AIPhysicalDataController::~AIPhysicalDataController() { DeleteQueues(); }

// Appends in the other's order, so the oldest entry stays the first to be taken. Entries already
// queued here are kept.
void AIPhysicalDataController::DuplicateQueues(const AIPhysicalDataController& other) {
    for (uint16_t i = other.directiveQueue.GetFirst(); i != 0; i = other.directiveQueue.GetNext(i))
        directiveQueue.AddToEnd(Directive::Duplicate(other.directiveQueue.GetItem(i)));
    for (uint16_t i = other.reportQueue.GetFirst(); i != 0; i = other.reportQueue.GetNext(i))
        reportQueue.AddToEnd(Report::Duplicate(other.reportQueue.GetItem(i)));
}

// Each entry leaves the queue before it is deleted, so the table never holds a dangling pointer.
// The loops stop at the first null, so a null entry would hide those behind it.
void AIPhysicalDataController::DeleteQueues() {
    while (Directive* directive = TakeOldest(directiveQueue))
        delete directive;
    while (Report* report = TakeOldest(reportQueue))
        delete report;
}

// Writes the base part first and then this class's fields. Each list is preceded by its count,
// which the reader needs to know where the list stops.
void AIPhysicalDataController::WriteData(DataBuffer* buffer) const {
    WritePhysical(buffer);
    buffer->Write(dockData.dockTarget, 4);
    buffer->Write(navigationData.navigationMode, 4);
    buffer->Write(navigationData.currentBeaconId, 4);
    buffer->Write(navigationData.secondNavigationId, 4);
    buffer->WriteChar(navigationData.navigationFlag ? 1 : 0, 1);
    buffer->Write(navigationData.thirdNavigationId, 4);
    uint8_t helm[Helm::SIZE];
    navigationData.helm.ToBytes(helm);
    buffer->WriteData(helm, Helm::SIZE);
    const Table<ObjId>& ids = navigationData.navigationIdList;
    buffer->Write(uint32_t(ids.GetCount()), 4);
    for (uint16_t i = ids.GetFirst(); i != 0; i = ids.GetNext(i))
        buffer->Write(ids.GetItem(i), 4);
    buffer->Write(targetingData.currentTarget, 4);
    buffer->Write(targetingData.lockedTarget, 4);
    // The range goes out as the raw bytes of its in-memory form, unlike the ids, which are written
    // as 4-byte values.
    buffer->WriteData(&targetingData.currentTargetRange, sizeof targetingData.currentTargetRange);
    buffer->WriteChar(targetLocked ? 1 : 0, 1);
    buffer->Write(lastAttacker, 4);
    buffer->WriteChar(wasAttacked ? 1 : 0, 1);
    // The lockers travel too: a game restored without them would go on
    // differently from the one saved (the locked flag, the threat responses).
    buffer->Write(uint32_t(targetLockList.GetCount()), 4);
    for (uint16_t i = targetLockList.GetFirst(); i != 0; i = targetLockList.GetNext(i))
        buffer->Write(targetLockList.GetItem(i), 4);
    buffer->Write(uint32_t(directiveQueue.GetCount()), 4);
    for (uint16_t i = directiveQueue.GetFirst(); i != 0; i = directiveQueue.GetNext(i))
        directiveQueue.GetItem(i)->Write(buffer);
    buffer->Write(uint32_t(reportQueue.GetCount()), 4);
    for (uint16_t i = reportQueue.GetFirst(); i != 0; i = reportQueue.GetNext(i))
        reportQueue.GetItem(i)->Write(buffer);
}

// ---- Events and the queues. ----

void AIPhysicalDataController::HandleGameEvent(GameEvent* event, const ObjId& senderId) {
    // Laid over a data controller (a remote person's stand-in), it keeps no
    // data of its own: the one below answers, as under the person's own
    // controller in the person's program.
    if (GetDataController() != this) {
        PhysicalController::HandleGameEvent(event, senderId);
        return;
    }
    // The type is tested before the cast, as static_cast itself checks nothing. Lock events are
    // consumed here and do not reach the base class.
    if (event && event->GetType() == TARGET_LOCK_EVENT_TYPE) {
        HandleTargetLockEvent(static_cast<TargetLockEvent*>(event), senderId);
        return;
    }
    // A person's target, in every universe alike.
    if (event && event->GetType() == TARGET_CHANGE_EVENT_TYPE) {
        // The sender plays no part in a target change: the event itself carries the target's id
        // and says whether it was acquired or dropped.
        const auto* change = static_cast<const TargetChangeEvent*>(event);
        if (change->IsAcquired())
            TakeTarget(*this, change->GetTargetId());
        else
            ReleaseTarget(*this, change->GetTargetId());
        return;
    }
    PhysicalController::HandleGameEvent(event, senderId);
}

// Keeps the list of those that hold a lock on the owner, with the sender as the locker. The locked
// flag is not touched here; RefreshTargetData derives it from the list, so IsTargetLocked changes
// only at the next refresh.
void AIPhysicalDataController::HandleTargetLockEvent(TargetLockEvent* event, const ObjId& senderId) {
    ASSERT_AS(GetOwner(), "GetOwner()");
    Trace(0, "Got Target Event\n");
    if (event->IsLocked()) {
        // A sender is listed once however often it reports its lock, so one release is enough to
        // clear it.
        if (!targetLockList.Contains(senderId))
            targetLockList.AddToEnd(senderId);
    } else {
        // Find answers 0 when the sender is absent, which ends the loop. The search starts afresh
        // after each removal rather than going on from an index just removed.
        while (const uint16_t at = targetLockList.Find(senderId)) {
            Trace(0, "Deleted instance of %d\n", senderId.Value());
            targetLockList.Remove(at);
        }
    }
    Trace(0, "End Got Target Event\n");
}

// The duplicate belongs to the queue until NextDirective hands it on or DeleteQueues frees it.
// Null is ignored.
void AIPhysicalDataController::ReceiveDirective(Directive* directive) {
    if (directive)
        directiveQueue.AddToEnd(Directive::Duplicate(directive));
}

void AIPhysicalDataController::ReceiveReport(Report* report) {
    if (report)
        reportQueue.AddToEnd(Report::Duplicate(report));
}

// Ownership passes to the caller with the pointer, unlike QueuedDirective, which only lets the
// entry be looked at.
Directive* AIPhysicalDataController::NextDirective() { return TakeOldest(directiveQueue); }

Report* AIPhysicalDataController::NextReport() { return TakeOldest(reportQueue); }

const Directive* AIPhysicalDataController::QueuedDirective(int place) const { return EntryAt(directiveQueue, place); }

const Report* AIPhysicalDataController::QueuedReport(int place) const { return EntryAt(reportQueue, place); }

// ---- The phases. ----

void AIPhysicalDataController::UpdateData() { RefreshTargetData(); }

// The records are copied before the controls are sent, so the published navigation record holds
// the helm as the think left it.
void AIPhysicalDataController::PostThink() {
    PublishModifiedData();
    SendControls();
}

// Brings the derived state up to date. The target counts as lost unless it still resolves and
// shares the owner's region, so a vanished target, a missing owner and a move to another region
// all end in the same clearing.
void AIPhysicalDataController::RefreshTargetData() {
    if (targetingData.currentTarget != nullId) {
        bool lost = true;
        LocationThing* target = nullptr;
        if (TheCurrentUniverse().GetPointer(targetingData.currentTarget, &target) && target) {
            PhysicalThing* owner = GetPhysicalOwner();
            ASSERT_AS(owner, "GetPhysicalOwner()");
            if (owner) {
                // The range follows the target without counting as a write.
                targetingData.currentTargetRange = target->DistanceToExtent(owner->GetPosition());
                // Without this mark, a moving target could make the targeting record look written
                // and have it published over its range alone.
                targetingData.MarkPublished();
                lost = target->GetSpaceRegionId() != owner->GetSpaceRegionId();
            }
        }
        if (lost) {
            // The qualified name calls the base class's version directly, even if a derived
            // controller overrides ClearTarget.
            PhysicalController::ClearTarget();
            // A strategy may still take a new target in this cycle.
            targetingData.ResetWriteCycle(CurrentCycle());
        }
    }
    if (lastAttacker != nullId && !TheCurrentUniverse().IsValid(lastAttacker)) {
        // The attack flag is raised along with the null id, so a reader can meet WasAttacked true
        // with no attacker to look up. This happens once per vanished attacker, as the next
        // refresh finds the id already null.
        lastAttacker = nullId;
        wasAttacked = true;
    }
    // Derived anew from the list at each refresh, so it also corrects a flag that was read from a
    // record or copied.
    targetLocked = !targetLockList.IsEmpty();
}

// Gathers the written records into one action, with a flag bit for each one included. If only the
// helm changed, the action carries the navigation record and the NAVIGATION bit, and the other two
// are left out.
void AIPhysicalDataController::PublishModifiedData() {
    AbstractThing* thing = GetOwner();
    ASSERT_AS(thing, "thing");
    if (!thing)
        return;
    UpdateObjectDataInfo info;
    bool added = false;
    if (dockData.NeedsPublishing()) {
        // The action gets a copy of its own, so later writes to the live record do not alter what
        // was published.
        info.dockData = new ControllerDockData(dockData);
        info.flags |= UpdateObjectDataInfo::DOCK;
        // Marking the record published keeps the next think from sending it again unless it is
        // written in between.
        dockData.MarkPublished();
        added = true;
    }
    if (navigationData.NeedsPublishing()) {
        info.navigationData = new ControllerNavigationData(navigationData);
        info.flags |= UpdateObjectDataInfo::NAVIGATION;
        navigationData.MarkPublished();
        added = true;
    }
    if (targetingData.NeedsPublishing()) {
        info.targetingData = new ControllerTargetingData(targetingData);
        info.flags |= UpdateObjectDataInfo::TARGETING;
        targetingData.MarkPublished();
        added = true;
    }
    // With nothing written, no action is posted at all.
    if (!added)
        return;
    info.objectId = thing->GetId();
    PostAction(ObjectDatabase::CreateAction(UPDATE_OBJECT_DATA_ACTION_TYPE, info));
}

// ---- The data operations. ----

void AIPhysicalDataController::SetCurrentTarget(const ObjId& id, PhysicalController* setter) {
    // The check registers the setter as this cycle's writer as well as testing it, so each setter
    // must make it before storing its value.
    ASSERT_AS(targetingData.CheckModified(setter), "targetingData.CheckModified(setter)");
    targetingData.currentTarget = id;
}

void AIPhysicalDataController::SetLockedTarget(const ObjId& id, PhysicalController* setter) {
    ASSERT_AS(targetingData.CheckModified(setter), "targetingData.CheckModified(setter)");
    targetingData.lockedTarget = id;
}

void AIPhysicalDataController::SetTargetRange(double range, PhysicalController* setter) {
    ASSERT_AS(targetingData.CheckModified(setter), "targetingData.CheckModified(setter)");
    targetingData.currentTargetRange = range;
}

void AIPhysicalDataController::AddSelection(const ObjId& id, PhysicalController* setter) {
    ASSERT_AS(navigationData.CheckModified(setter), "navigationData.CheckModified(setter)");
    // An id is listed once, so a single RemoveSelection undoes any number of additions.
    if (!targetingData.selectionList.Contains(id))
        targetingData.selectionList.AddToEnd(id);
}

void AIPhysicalDataController::RemoveSelection(const ObjId& id, PhysicalController* setter) {
    ASSERT_AS(navigationData.CheckModified(setter), "navigationData.CheckModified(setter)");
    // Find answers 0 for an id that is not selected, and the removal is then skipped. The write is
    // registered even so.
    if (const uint16_t at = targetingData.selectionList.Find(id))
        targetingData.selectionList.Remove(at);
}

void AIPhysicalDataController::ClearSelections(PhysicalController* setter) {
    ASSERT_AS(navigationData.CheckModified(setter), "navigationData.CheckModified(setter)");
    targetingData.selectionList.RemoveAll();
}

void AIPhysicalDataController::SetHelm(const Helm& helm, PhysicalController* setter) {
    ASSERT_AS(navigationData.CheckModified(setter), "navigationData.CheckModified(setter)");
    navigationData.helm = helm;
}

void AIPhysicalDataController::SetCurrentBeacon(const ObjId& id, PhysicalController* setter) {
    ASSERT_AS(navigationData.CheckModified(setter), "navigationData.CheckModified(setter)");
    navigationData.currentBeaconId = id;
}

void AIPhysicalDataController::SetNavigationMode(int mode, PhysicalController* setter) {
    ASSERT_AS(navigationData.CheckModified(setter), "navigationData.CheckModified(setter)");
    navigationData.navigationMode = mode;
}

void AIPhysicalDataController::ZeroHelm(PhysicalController* setter) {
    ASSERT_AS(navigationData.CheckModified(setter), "navigationData.CheckModified(setter)");
    navigationData.helm.ClearChanged();
}

// Takes no setter and marks no record: the attacker is saved by WriteData but is not part of what
// PublishModifiedData sends.
void AIPhysicalDataController::SetLastAttacker(const ObjId& id) {
    lastAttacker = id;
    wasAttacked = true;
}
