/*
 * Passes steering and targeting calls from a decorator to the data controller at the bottom of its
 * chain. Each forwarding call finds that controller through DataBelow, hands its arguments on
 * unchanged and returns its answer. A decorator laid on nothing is reported by assertion; if the
 * run goes on, setters do nothing and getters give a neutral value such as nullId, 0 or an empty
 * list.
 */
#include "objects/controllers/DecoratorController.h"

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "sim/Helm.h"

namespace {
// What a decorator without a controller below answers after its report,
// when the run goes on.
Table<ObjId>& EmptyList() {
    // One list serves every caller and is emptied on each call, so entries added through an
    // earlier reference do not show up later. Callers must not keep it.
    static Table<ObjId> empty;
    empty.RemoveAll();
    return empty;
}

// The data controller below a decorator; null, after the report, for a
// decorator laid on nothing.
PhysicalController* DataBelow(PhysicalController* decorator) {
    // GetDataController gives the decorator itself when nothing lies below. Forwarding to that
    // result would call the same method again without end, so it is turned into null.
    PhysicalController* data = decorator->GetDataController();
    ASSERT_AS(data != decorator, "GetInner()");
    return data != decorator ? data : nullptr;
}
} // namespace

// Compares directly instead of using DataBelow, so a decorator without data passes this step
// quietly, with no assertion. The test also prevents endless recursion.
void DecoratorController::UpdateData() {
    PhysicalController* data = GetDataController();
    if (data != this)
        data->UpdateData();
}

void DecoratorController::SetCurrentTarget(const ObjId& id, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->SetCurrentTarget(id, setter);
}
ObjId DecoratorController::GetCurrentTarget() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetCurrentTarget() : nullId;
}
void DecoratorController::SetLockedTarget(const ObjId& id, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->SetLockedTarget(id, setter);
}
ObjId DecoratorController::GetLockedTarget() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetLockedTarget() : nullId;
}
void DecoratorController::SetTargetRange(double range, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->SetTargetRange(range, setter);
}
double DecoratorController::GetTargetRange() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetTargetRange() : 0.0;
}
void DecoratorController::AddSelection(const ObjId& id, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->AddSelection(id, setter);
}
void DecoratorController::RemoveSelection(const ObjId& id, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->RemoveSelection(id, setter);
}
// Returns a reference to the data controller's own list, so changes made through it reach the data
// without passing a setter.
Table<ObjId>& DecoratorController::GetSelectionList() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetSelectionList() : EmptyList();
}
void DecoratorController::ClearSelections(PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->ClearSelections(setter);
}
bool DecoratorController::IsTargetLocked() {
    PhysicalController* data = DataBelow(this);
    return data ? data->IsTargetLocked() : false;
}
// The helm is returned by value: changing the result steers nothing until it is given back through
// SetHelm.
Helm DecoratorController::GetHelm() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetHelm() : Helm();
}
void DecoratorController::SetHelm(const Helm& helm, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->SetHelm(helm, setter);
}
void DecoratorController::SetCurrentBeacon(const ObjId& id, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->SetCurrentBeacon(id, setter);
}
void DecoratorController::SetNavigationMode(int mode, PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->SetNavigationMode(mode, setter);
}
ObjId& DecoratorController::GetCurrentHyperspaceBeaconId() {
    if (PhysicalController* data = DataBelow(this))
        return data->GetCurrentHyperspaceBeaconId();
    // The reference needs an object that outlives the call. It is set back to nullId each time, so
    // an id written through an earlier reference does not persist.
    static ObjId none;
    none = nullId;
    return none;
}
int DecoratorController::GetNavigationMode() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetNavigationMode() : 0;
}
void DecoratorController::ZeroHelm(PhysicalController* setter) {
    if (PhysicalController* data = DataBelow(this))
        data->ZeroHelm(setter);
}
// Without data this is the same object GetSelectionList falls back to, so either call empties what
// the other returned.
Table<ObjId>& DecoratorController::GetTargetLockList() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetTargetLockList() : EmptyList();
}
// Without data the answers agree with each other: not attacked here, and nullId as the last
// attacker.
bool DecoratorController::WasAttacked() {
    PhysicalController* data = DataBelow(this);
    return data ? data->WasAttacked() : false;
}
ObjId DecoratorController::GetLastAttacker() {
    PhysicalController* data = DataBelow(this);
    return data ? data->GetLastAttacker() : nullId;
}
void DecoratorController::ClearAttacked() {
    if (PhysicalController* data = DataBelow(this))
        data->ClearAttacked();
}
void DecoratorController::SetLastAttacker(const ObjId& id) {
    if (PhysicalController* data = DataBelow(this))
        data->SetLastAttacker(id);
}
