#include "objects/controllers/DecoratorController.h"

#include "foundation/Assert.h"
#include "sim/Helm.h"

namespace {
// What a stub answers after its report, when the run goes on.
Table<ObjId>& EmptyList() {
    static Table<ObjId> empty;
    empty.RemoveAll();
    return empty;
}
} // namespace

void DecoratorController::UpdateData() {
    PhysicalController* data = GetDataController();
    if (data != this)
        data->UpdateData();
}

void DecoratorController::SetCurrentTarget(const ObjId&, PhysicalController*) { ASSERT(false); }
ObjId DecoratorController::GetCurrentTarget() {
    ASSERT(false);
    return nullId;
}
void DecoratorController::SetLockedTarget(const ObjId&, PhysicalController*) { ASSERT(false); }
ObjId DecoratorController::GetLockedTarget() {
    ASSERT(false);
    return nullId;
}
void DecoratorController::SetTargetRange(double, PhysicalController*) { ASSERT(false); }
double DecoratorController::GetTargetRange() {
    ASSERT(false);
    return 0.0;
}
void DecoratorController::AddSelection(const ObjId&, PhysicalController*) { ASSERT(false); }
void DecoratorController::RemoveSelection(const ObjId&, PhysicalController*) { ASSERT(false); }
Table<ObjId>& DecoratorController::GetSelectionList() {
    ASSERT(false);
    return EmptyList();
}
void DecoratorController::ClearSelections(PhysicalController*) { ASSERT(false); }
bool DecoratorController::IsTargetLocked() {
    ASSERT(false);
    return false;
}
Helm DecoratorController::GetHelm() {
    ASSERT(false);
    return Helm();
}
void DecoratorController::SetHelm(const Helm&, PhysicalController*) { ASSERT(false); }
void DecoratorController::SetCurrentBeacon(const ObjId&, PhysicalController*) { ASSERT(false); }
void DecoratorController::SetNavigationMode(int, PhysicalController*) { ASSERT(false); }
ObjId& DecoratorController::GetCurrentHyperspaceBeaconId() {
    ASSERT(false);
    static ObjId none;
    none = nullId;
    return none;
}
int DecoratorController::GetNavigationMode() {
    ASSERT(false);
    return 0;
}
void DecoratorController::ZeroHelm(PhysicalController*) { ASSERT(false); }
Table<ObjId>& DecoratorController::GetTargetLockList() {
    ASSERT(false);
    return EmptyList();
}
bool DecoratorController::WasAttacked() {
    ASSERT(false);
    return false;
}
ObjId DecoratorController::GetLastAttacker() {
    ASSERT(false);
    return nullId;
}
void DecoratorController::ClearAttacked() { ASSERT(false); }
void DecoratorController::SetLastAttacker(const ObjId&) { ASSERT(false); }
