#pragma once
// The layer of every ship AI controller that holds what the AI decided: the
// docking, navigation and targeting records, the ships that hold a target
// lock on the owner, the last attacker, and the directives and reports that
// came down and up the command tree since the last think.
//
// Behaviours and strategies change the ship's steering and target only
// through the data operations, each naming its writer so that one writer per
// record and cycle is enforced (a second writer is reported, and its write
// still happens: the last writer of a cycle wins). After every think the
// written records go to the owner as copies inside an update-object-data
// action, so every program's ship sees the AI's decisions at the same cycle.
#include <cstdint>

#include "ai/ControllerData.h"
#include "foundation/Table.h"
#include "objects/controllers/PhysicalController.h"

class Directive;
class Report;
class TargetLockEvent;

class AIPhysicalDataController : public PhysicalController {
public:
    // A prototype: default records, nothing queued.
    explicit AIPhysicalDataController(int classType);
    // Made for an owner: default records, and duplicates of what the
    // prototype has queued (nothing, in practice).
    AIPhysicalDataController(const AIPhysicalDataController& prototype, AbstractThing* owner);
    // A copy for another owner: the records' copies (their id lists and the
    // selection start empty), no lockers, the attack memory, duplicates of
    // the queues.
    AIPhysicalDataController(const AIPhysicalDataController& source, AbstractThing* owner, CopyTag);
    // Read back in Write's order, the lockers included. A count that the rest
    // of the record cannot hold refuses the record.
    AIPhysicalDataController(AbstractThing* owner, DataBuffer* buffer);
    ~AIPhysicalDataController() override;

    // ---- Operations of the controller. ----
    // Target-lock events go to the lockers' list, others to the inner
    // controller.
    void HandleGameEvent(GameEvent* event, const ObjId& senderId) override;
    // Queue a duplicate; the caller keeps its own.
    void ReceiveDirective(Directive* directive) override;
    void ReceiveReport(Report* report) override;
    // The target's range and loss, the attacker's vanishing, the locked flag.
    void UpdateData() override;
    // The written records published, then the helm sent.
    void PostThink() override;

    // ---- The data operations. ----
    void SetCurrentTarget(const ObjId& id, PhysicalController* setter) override;
    ObjId GetCurrentTarget() override { return targetingData.currentTarget; }
    void SetLockedTarget(const ObjId& id, PhysicalController* setter) override;
    ObjId GetLockedTarget() override { return targetingData.lockedTarget; }
    void SetTargetRange(double range, PhysicalController* setter) override;
    double GetTargetRange() override { return targetingData.currentTargetRange; }
    // The selection lives in the targeting record but counts as a write of
    // the navigation record.
    void AddSelection(const ObjId& id, PhysicalController* setter) override;
    void RemoveSelection(const ObjId& id, PhysicalController* setter) override;
    Table<ObjId>& GetSelectionList() override { return targetingData.selectionList; }
    void ClearSelections(PhysicalController* setter) override;
    bool IsTargetLocked() override { return targetLocked; }
    Helm GetHelm() override { return navigationData.helm; }
    void SetHelm(const Helm& helm, PhysicalController* setter) override;
    void SetCurrentBeacon(const ObjId& id, PhysicalController* setter) override;
    void SetNavigationMode(int mode, PhysicalController* setter) override;
    ObjId& GetCurrentHyperspaceBeaconId() override { return navigationData.currentBeaconId; }
    int GetNavigationMode() override { return navigationData.navigationMode; }
    // Clears the helm's changed mark; the helm keeps its values, so the last
    // helm stays in force.
    void ZeroHelm(PhysicalController* setter) override;
    Table<ObjId>& GetTargetLockList() override { return targetLockList; }
    bool WasAttacked() override { return wasAttacked; }
    ObjId GetLastAttacker() override { return lastAttacker; }
    void ClearAttacked() override { wasAttacked = false; }
    void SetLastAttacker(const ObjId& id) override;

    AIPhysicalDataController* GetAIDataController() { return this; }

    // ---- The steps of the phases, and the queues. ----
    void RefreshTargetData();
    void PublishModifiedData();
    void HandleTargetLockEvent(TargetLockEvent* event, const ObjId& senderId);
    // The oldest queued entry, which the caller then owns; null when none.
    Directive* NextDirective();
    Report* NextReport();
    int QueuedDirectives() const { return directiveQueue.GetCount(); }
    int QueuedReports() const { return reportQueue.GetCount(); }
    // The queued entry at a place in arrival order (0 the oldest), or null.
    const Directive* QueuedDirective(int place) const;
    const Report* QueuedReport(int place) const;

    const ControllerDockData& DockData() const { return dockData; }
    const ControllerNavigationData& NavigationData() const { return navigationData; }
    const ControllerTargetingData& TargetingData() const { return targetingData; }
    ControllerNavigationData& NavigationData() { return navigationData; }

protected:
    // The record up to the data controller's last field.
    void WriteData(DataBuffer* buffer) const;

private:
    void DuplicateQueues(const AIPhysicalDataController& other);
    void DeleteQueues();

    ControllerDockData dockData;
    ControllerNavigationData navigationData;
    ControllerTargetingData targetingData;
    Table<ObjId> targetLockList;
    bool targetLocked = false;
    ObjId lastAttacker;
    bool wasAttacked = false;
    Table<Directive*> directiveQueue{2};
    Table<Report*> reportQueue{2};
};
