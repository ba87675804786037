#pragma once
// A pilot for tests of ships that are not about the AI: a data controller
// that keeps the ship's helm, targets, selection, beacon, lockers and last
// attacker in its records (one writer per record and cycle), copies all of
// it, and never steers or targets on its own. A test enters it under the
// controller classes its ships name; every test program starts with it
// entered under the classes the sample game's ships name
// (RegisterRecordPilots, run at start), so that a test may make the sample game's ships
// without the program's computer pilots and what they need.
#include "ai/ControllerData.h"
#include "objects/controllers/PhysicalController.h"

class RecordPilot : public PhysicalController {
public:
    // Prototype: registers itself under the class.
    explicit RecordPilot(int classType);
    RecordPilot(const RecordPilot& prototype, AbstractThing* owner);
    RecordPilot(const RecordPilot& source, AbstractThing* owner, CopyTag);
    // The physical controller's record, then the helm (6 bytes of the helm
    // record), the target, the locked target and the target range.
    RecordPilot(AbstractThing* owner, DataBuffer* buffer);

    void Enable() override { EnableInner(); }
    void Write(DataBuffer* buffer) const override;
    BaseController* Clone(AbstractThing* owner) const override;
    void UserHook(int /*first*/, int /*second*/) override {}
    void ProcessUserInput(const GenericInputEvent* /*input*/) override {}
    void BeginUserInput() override {}
    void EndUserInput() override {}
    void PostAction(Action* action) override;
    BaseController* CreateFor(AbstractThing* owner) const override;
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override;
    // A pilot that locks on the owner, or lets go of it: the lockers' list;
    // a person's target change: the target taken or let go here.
    void HandleGameEvent(GameEvent* event, const ObjId& senderId) override;
    void PostThink() override {}

    void SetCurrentTarget(const ObjId& id, PhysicalController* setter) override;
    ObjId GetCurrentTarget() override { return targeting.currentTarget; }
    void SetLockedTarget(const ObjId& id, PhysicalController* setter) override;
    ObjId GetLockedTarget() override { return targeting.lockedTarget; }
    void SetTargetRange(double range, PhysicalController* setter) override;
    double GetTargetRange() override { return targeting.currentTargetRange; }
    void AddSelection(const ObjId& id, PhysicalController* setter) override;
    void RemoveSelection(const ObjId& id, PhysicalController* setter) override;
    Table<ObjId>& GetSelectionList() override { return targeting.selectionList; }
    void ClearSelections(PhysicalController* setter) override;
    bool IsTargetLocked() override { return !lockers.IsEmpty(); }
    Helm GetHelm() override { return navigation.helm; }
    void SetHelm(const Helm& helm, PhysicalController* setter) override;
    void SetCurrentBeacon(const ObjId& id, PhysicalController* setter) override;
    void SetNavigationMode(int mode, PhysicalController* setter) override;
    ObjId& GetCurrentHyperspaceBeaconId() override { return navigation.currentBeaconId; }
    int GetNavigationMode() override { return navigation.navigationMode; }
    void ZeroHelm(PhysicalController* setter) override;
    Table<ObjId>& GetTargetLockList() override { return lockers; }
    bool WasAttacked() override { return attacked; }
    ObjId GetLastAttacker() override { return lastAttacker; }
    void ClearAttacked() override { attacked = false; }
    void SetLastAttacker(const ObjId& id) override;

private:
    // The owner's copy of the targeting record, which the frame and the
    // targeting of others read.
    void Mirror();

    ControllerNavigationData navigation;
    ControllerTargetingData targeting;
    Table<ObjId> lockers;
    ObjId lastAttacker;
    bool attacked = false;
};

// The computer pilot class the sample game's fighters name: fixtures that
// stand their own pilots in for the sample fighters' enter them under it.
constexpr int SAMPLE_FIGHTER_PILOT_CLASS = AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS;

// Enters a record pilot under each controller class the sample game's ships
// name and nothing holds yet.
void RegisterRecordPilots();
