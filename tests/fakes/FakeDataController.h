/*
 * Stands in for a ship's data controller: the helm, beacon and targeting setters store into two
 * records, the getters hand the values back, and plain counters note calls a test may want to see.
 * A setter of these records takes the controller that writes and asserts on the record's
 * CheckModified answer before it touches a field. A new current target or target range is also
 * pushed to the owner through Mirror. Game events feed a separate list of lockers, and
 * IsTargetLocked is true while that list holds anyone.
 */
#pragma once
// The bottom of a ship's controller chain for tests, until the computer
// pilots exist: a data controller that keeps the steering and targeting data
// in its records, one writer per record and cycle, and copies the targeting
// record into its physical owner as the computer pilot does. It steers
// nothing itself; the counts show what reached it.
#include "ai/ControllerData.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "objects/controllers/PhysicalController.h"
#include "tests/fakes/PersonsTargetChange.h"
#include "sim/GameEvent.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

class FakeDataController : public PhysicalController {
public:
    explicit FakeDataController(int classType) : PhysicalController(classType) {
        SetSampleFrequency(SAMPLE_EVERY_CYCLE);
    }
    // Only the base sees the prototype here, so the records, lockers and counters start at their
    // defaults. CreateFor builds this way, Clone through the COPY constructor.
    FakeDataController(const FakeDataController& prototype, AbstractThing* owner)
        : PhysicalController(prototype, owner) {}
    // The two records come along, but the lockers, the last attacker, the attacked flag and the
    // counters do not: the clone of a controller with three lockers starts with none.
    FakeDataController(const FakeDataController& source, AbstractThing* owner, CopyTag)
        : PhysicalController(source, owner, COPY), navigation(source.navigation), targeting(source.targeting) {}
    FakeDataController(AbstractThing* owner, DataBuffer* buffer) : PhysicalController(owner, buffer) {}

    void Enable() override {
        ++enables;
        EnableInner();
    }
    // Only the WritePhysical part goes into the buffer, so a controller built from one has its
    // navigation and targeting records at their defaults.
    void Write(DataBuffer* buffer) const override { WritePhysical(buffer); }
    BaseController* Clone(AbstractThing* owner) const override { return new FakeDataController(*this, owner, COPY); }
    void UserHook(int, int) override {}
    void ProcessUserInput(const GenericInputEvent*) override {}
    void BeginUserInput() override {}
    void EndUserInput() override {}
    void PostAction(Action* action) override { TheMessenger().SendAction(action); }
    BaseController* CreateFor(AbstractThing* owner) const override { return new FakeDataController(*this, owner); }
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override {
        return new FakeDataController(owner, buffer);
    }
    // A pilot that locks on, or lets go of, the owner: the list of lockers.
    // A person's target change: taken or let go here, the target told from
    // the owner's universe, as the computer pilot's data controller does.
    void HandleGameEvent(GameEvent* event, const ObjId& senderId) override {
        // Asked first, because an event it takes is finished here and must not reach the lock
        // handling.
        if (TakePersonsTargetChange(*this, event))
            return;
        if (event->GetType() != TARGET_LOCK_EVENT_TYPE) return;
        // A result of 0 means the sender is not listed, so a repeated lock or an unlock from a
        // stranger changes nothing. Lock, lock, unlock from one sender leaves the list empty,
        // since the second lock added no entry.
        const uint16_t at = lockers.Find(senderId);
        if (static_cast<TargetLockEvent*>(event)->IsLocked()) {
            if (!at) lockers.AddToEnd(senderId);
        } else if (at) {
            lockers.Remove(at);
        }
    }
    void UpdateData() override { ++updates; }
    void Think() override { ++thinks; }
    void PostThink() override {}

    void SetCurrentTarget(const ObjId& id, PhysicalController* setter) override {
        ASSERT(targeting.CheckModified(setter));
        targeting.currentTarget = id;
        Mirror();
    }
    ObjId GetCurrentTarget() override { return targeting.currentTarget; }
    // Unlike the current target and the range, the locked target is stored without a Mirror call.
    void SetLockedTarget(const ObjId& id, PhysicalController* setter) override {
        ASSERT(targeting.CheckModified(setter));
        targeting.lockedTarget = id;
    }
    ObjId GetLockedTarget() override { return targeting.lockedTarget; }
    void SetTargetRange(double range, PhysicalController* setter) override {
        ASSERT(targeting.CheckModified(setter));
        targeting.currentTargetRange = range;
        Mirror();
    }
    double GetTargetRange() override { return targeting.currentTargetRange; }
    void AddSelection(const ObjId& id, PhysicalController* setter) override {
        ASSERT(targeting.CheckModified(setter));
        // An id already selected keeps its place and is not entered twice.
        if (!targeting.selectionList.Contains(id)) targeting.selectionList.AddToEnd(id);
    }
    void RemoveSelection(const ObjId& id, PhysicalController* setter) override {
        ASSERT(targeting.CheckModified(setter));
        if (uint16_t i = targeting.selectionList.Find(id)) targeting.selectionList.Remove(i);
    }
    // Hands out the list itself, so edits through the reference pass by both the CheckModified
    // assertion and the duplicate test of AddSelection.
    Table<ObjId>& GetSelectionList() override { return targeting.selectionList; }
    void ClearSelections(PhysicalController* setter) override {
        ASSERT(targeting.CheckModified(setter));
        targeting.selectionList.RemoveAll();
    }
    bool IsTargetLocked() override { return !lockers.IsEmpty(); }
    Helm GetHelm() override { return navigation.helm; }
    void SetHelm(const Helm& helm, PhysicalController* setter) override {
        ASSERT(navigation.CheckModified(setter));
        navigation.helm = helm;
        ++helmsSet;
    }
    void SetCurrentBeacon(const ObjId& id, PhysicalController* setter) override {
        ASSERT(navigation.CheckModified(setter));
        navigation.currentBeaconId = id;
    }
    void SetNavigationMode(int mode, PhysicalController* setter) override {
        ASSERT(navigation.CheckModified(setter));
        navigation.navigationMode = mode;
    }
    ObjId& GetCurrentHyperspaceBeaconId() override { return navigation.currentBeaconId; }
    int GetNavigationMode() override { return navigation.navigationMode; }
    // Does not count in helmsSet, which covers SetHelm calls alone.
    void ZeroHelm(PhysicalController* setter) override {
        ASSERT(navigation.CheckModified(setter));
        navigation.helm.ClearChanged();
    }
    Table<ObjId>& GetTargetLockList() override { return lockers; }
    bool WasAttacked() override { return attacked; }
    ObjId GetLastAttacker() override { return lastAttacker; }
    void ClearAttacked() override { attacked = false; }
    // The flag stays up until ClearAttacked, which leaves lastAttacker readable afterwards.
    void SetLastAttacker(const ObjId& id) override {
        lastAttacker = id;
        attacked = true;
    }

    ControllerNavigationData navigation;
    ControllerTargetingData targeting;
    Table<ObjId> lockers;
    ObjId lastAttacker;
    bool attacked = false;
    int enables = 0, updates = 0, thinks = 0, helmsSet = 0;

private:
    // An owner that is missing or is not a PhysicalThing makes the cast null, and the push is
    // skipped.
    void Mirror() {
        if (auto* physical = dynamic_cast<PhysicalThing*>(GetOwner())) physical->SetTargetingData(&targeting);
    }
};
