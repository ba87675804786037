#pragma once
// The base of every controller laid on top of another: the human, playback
// and vortex controllers. A decorator keeps no steering or targeting data of
// its own; it reaches the data through the data controller at the bottom of
// its chain, which answers each data operation of a decorator (the setter
// passed on), so a caller may ask whichever controller is outermost.
#include "objects/controllers/PhysicalController.h"

class DecoratorController : public PhysicalController {
public:
    using PhysicalController::PhysicalController;
    ~DecoratorController() override = default;

    void Write(DataBuffer* buffer) const override { WritePhysical(buffer); }
    // The data controller's.
    void UpdateData() override;

    void SetCurrentTarget(const ObjId& id, PhysicalController* setter) override;
    ObjId GetCurrentTarget() override;
    void SetLockedTarget(const ObjId& id, PhysicalController* setter) override;
    ObjId GetLockedTarget() override;
    void SetTargetRange(double range, PhysicalController* setter) override;
    double GetTargetRange() override;
    void AddSelection(const ObjId& id, PhysicalController* setter) override;
    void RemoveSelection(const ObjId& id, PhysicalController* setter) override;
    Table<ObjId>& GetSelectionList() override;
    void ClearSelections(PhysicalController* setter) override;
    bool IsTargetLocked() override;
    Helm GetHelm() override;
    void SetHelm(const Helm& helm, PhysicalController* setter) override;
    void SetCurrentBeacon(const ObjId& id, PhysicalController* setter) override;
    void SetNavigationMode(int mode, PhysicalController* setter) override;
    ObjId& GetCurrentHyperspaceBeaconId() override;
    int GetNavigationMode() override;
    void ZeroHelm(PhysicalController* setter) override;
    Table<ObjId>& GetTargetLockList() override;
    bool WasAttacked() override;
    ObjId GetLastAttacker() override;
    void ClearAttacked() override;
    void SetLastAttacker(const ObjId& id) override;

    // The data wrappers stay visible beside the stubs.
    using PhysicalController::ClearSelections;
    using PhysicalController::SetCurrentBeacon;
    using PhysicalController::SetHelm;
    using PhysicalController::SetLockedTarget;
    using PhysicalController::SetNavigationMode;
    using PhysicalController::SetTargetRange;
    using PhysicalController::ZeroHelm;
};
