#pragma once
// The controllers of physical things: the player's ship, computer-piloted
// ships, a ship in transit through hyperspace. A thing holds its outermost
// controller; each controller may decorate an inner one. The innermost
// controller of the chain, the data controller, alone keeps the steering and
// targeting data (the target, the selection, the helm, the beacon steered to,
// the ships locked on the owner, the last attacker); every controller above
// reaches it through GetDataController and names itself as the setter of what
// it writes, so one writer per record and cycle can be enforced.
//
// Only the outermost controller steers and targets: a controller that takes a
// ship over forbids both to the controllers below it when it is enabled, and
// the thing enables the new outermost one when it is removed.
//
// The targeting and piloting operations are shared by every kind of pilot:
// set and clear the target (with the events that tell the target and the other
// players), select things, pick the next, previous or frontal target or one
// of the ships locked on the owner, match the target's speed, activate the
// region's jump gate, and send the changed helm as a ship-control action.
#include <cstdint>

#include "foundation/Table.h"
#include "objects/controllers/BaseController.h"

class Helm;
class LocationThing;

// The last picks of the target-cycling keys, shared by every human
// controller of the program, so that pressing a key again moves on instead
// of returning to a recent pick.
struct TargetCycleMemory {
    enum Command { TARGET_NEXT = 0, TARGET_PREVIOUS = 1, TARGET_PLAYERS = 2, RESET = 3 };
    static int command;
    static ObjId previous[2];
    static void Reset();
    // A new command resets the memory first; the same command keeps it.
    static void SetCommand(int newCommand);
};

// The answers of ActivateJumpGate.
enum JumpGateActivation {
    JUMPGATE_ACTIVATED = 0,
    JUMPGATE_IS_OPENING = 1,
    JUMPGATE_IS_OPEN = 2,
    JUMPGATE_IS_RECHARGING = 3,
    JUMPGATE_NONE = 4,
    JUMPGATE_TOO_FAR = 5,
    JUMPGATE_NO_BEACON = 6,
};

class PhysicalController : public AbstractController {
public:
    static constexpr double TARGET_SEARCH_RADIUS = 20000.0;
    static constexpr double FRONT_CONE_DEGREES = 3.0;
    static constexpr double GATE_REACH = 15000.0;
    static constexpr double BEACON_REACH = 10000.0;

    // Prototype: registers itself; no permissions.
    explicit PhysicalController(int classType);
    // Made from the prototype for an owner: enabled, may steer and target.
    PhysicalController(const PhysicalController& prototype, AbstractThing* owner);
    // A copy for another owner: enabled, may steer and target (whatever the
    // source's flags), with a copy of the source's inner controller.
    PhysicalController(const PhysicalController& source, AbstractThing* owner, CopyTag);
    // Read from its record: the base part, the three flags, the has-inner
    // byte and the inner controller's own record. An inner controller class
    // that no program registers refuses the record.
    PhysicalController(AbstractThing* owner, DataBuffer* buffer);
    ~PhysicalController() override = default;

    // ---- Virtual operations of every controller. ----
    // Enables the inner controller.
    void Enable() override = 0;
    // Base part, enabled, may navigate, may target, has-inner (u8 each),
    // then the inner controller's record.
    void Write(DataBuffer* buffer) const override = 0;
    PhysicalThing* GetPhysicalOwner() override;
    // Each concrete controller hands its actions to the messenger its own way.
    void PostAction(Action* action) override = 0;

    // ---- Virtual operations of physical controllers. ----
    virtual const PhysicalThing* GetPhysicalOwner() const;
    PhysicalController* GetDataController() override;
    virtual int GetTargetingMode() const { return 0; }
    virtual void SetTargetingMode(const int& /*mode*/) {}
    virtual bool IsTargetable(LocationThing* /*thing*/) { return true; }
    // The phases: the inner controller's by default; the post-think phase
    // sends the helm.
    void PreThink() override { PreThinkInner(); }
    void Think() override { ThinkInner(); }
    void PostThink() override { SendControls(); }

    // ---- The data operations, answered by the data controller. Setters
    // name the controller that writes. ----
    virtual void SetCurrentTarget(const ObjId& id, PhysicalController* setter) = 0;
    virtual ObjId GetCurrentTarget() = 0;
    virtual void SetLockedTarget(const ObjId& id, PhysicalController* setter) = 0;
    virtual ObjId GetLockedTarget() = 0;
    // The distance at which the current target was taken.
    virtual void SetTargetRange(double range, PhysicalController* setter) = 0;
    virtual double GetTargetRange() = 0;
    virtual void AddSelection(const ObjId& id, PhysicalController* setter) = 0;
    virtual void RemoveSelection(const ObjId& id, PhysicalController* setter) = 0;
    virtual Table<ObjId>& GetSelectionList() = 0;
    virtual void ClearSelections(PhysicalController* setter) = 0;
    // Whether some ship holds a target lock on the owner.
    virtual bool IsTargetLocked() = 0;
    virtual Helm GetHelm() = 0;
    virtual void SetHelm(const Helm& helm, PhysicalController* setter) = 0;
    virtual void SetCurrentBeacon(const ObjId& id, PhysicalController* setter) = 0;
    virtual void SetNavigationMode(int mode, PhysicalController* setter) = 0;
    virtual ObjId& GetCurrentHyperspaceBeaconId() = 0;
    // 0 free, 2 steering to the current hyperspace beacon.
    virtual int GetNavigationMode() = 0;
    // Clears the helm's changed mark; the helm keeps its values.
    virtual void ZeroHelm(PhysicalController* setter) = 0;
    // The ships whose controllers hold a target lock on the owner.
    virtual Table<ObjId>& GetTargetLockList() = 0;
    virtual bool WasAttacked() = 0;
    virtual ObjId GetLastAttacker() = 0;
    virtual void ClearAttacked() = 0;
    virtual void SetLastAttacker(const ObjId& id) = 0;

    // ---- Permissions and the chain. ----
    bool Enabled() const { return IsEnabled(); }
    bool AllowedToNavigate() const { return allowedToNavigate; }
    bool AllowedToTarget() const { return allowedToTarget; }
    void AllowNavigation() { allowedToNavigate = true; }
    void AllowTargeting() { allowedToTarget = true; }
    void ForbidNavigation() { allowedToNavigate = false; }
    void ForbidTargeting() { allowedToTarget = false; }
    // Take the permissions away from every controller below this one.
    void ForbidInnerNavigation();
    void ForbidInnerTargeting();
    void EnableInner();
    PhysicalController* GetInner() const;

    // ---- The data, reached through the data controller with this
    // controller as setter. ----
    PhysicalController* Data() { return GetDataController(); }
    void SetLockedTarget(const ObjId& id) { Data()->SetLockedTarget(id, this); }
    void SetTargetRange(double range) { Data()->SetTargetRange(range, this); }
    void SetHelm(const Helm& helm) { Data()->SetHelm(helm, this); }
    void ZeroHelm() { Data()->ZeroHelm(this); }
    void SetCurrentBeacon(const ObjId& id) { Data()->SetCurrentBeacon(id, this); }
    void SetNavigationMode(int mode) { Data()->SetNavigationMode(mode, this); }
    void ClearSelections() { Data()->ClearSelections(this); }
    // The current target resolved in the current universe.
    bool GetTargetObject(LocationThing** target);

    // ---- Targeting and piloting. ----
    void SetTarget(const ObjId& target, double distance);
    virtual void ClearTarget();
    void SelectThing(const ObjId& id);
    void DeselectThing(const ObjId& id);
    // The picks only pick: the caller applies them.
    bool TargetNext(ObjId& result, double& resultDistance, bool fromCurrent);
    bool TargetPrevious(ObjId& result, double& resultDistance, bool fromCurrent);
    bool TargetFront(ObjId& result);
    bool TargetTargeting(ObjId& result, bool fromCurrent);
    bool TryTarget(const ObjId& id);
    // A throttle in 0..1 that matches the target's speed.
    double MatchSpeed();
    int ActivateJumpGate();
    // Posts the helm as a ship-control action in the cycles it changed.
    void SendControls();

protected:
    // The record's part up to and including the inner controller's record.
    void WritePhysical(DataBuffer* buffer) const;

private:
    void PostTargetEvent(const ObjId& target, bool taken);
    int MapGateStatus(LocationThing* gate, bool exitHyperspace);

    bool allowedToNavigate;
    bool allowedToTarget;
};
