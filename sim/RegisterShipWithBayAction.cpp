/*
 * Turns a carrier's id and a ship's creation record into a ship held by that carrier's bay
 * watcher. Create makes an action with its own clone of the record; Execute then looks up the
 * carrier, its watcher and the ship's definition before it builds anything, so those early
 * refusals have only an id to give back. Execute returns true on every path, so its result does
 * not tell whether a ship went aboard.
 */
#include "sim/RegisterShipWithBayAction.h"

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/BayWatcher.h"
#include "objects/Fighter.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/PhysicalThing.h"

namespace {

// Carries a type but no record, so Execute on the prototype itself would find nothing to build.
RegisterShipWithBayAction registerShipWithBayPrototype(REGISTER_SHIP_WITH_BAY_ACTION_TYPE);

} // namespace

RegisterShipWithBayAction::RegisterShipWithBayAction(const RegisterShipWithBayInfo& info)
    : InternalAction(info), carrierId(info.carrierId), shipState(info.shipState ? info.shipState->Clone() : nullptr) {}

Action* RegisterShipWithBayAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const RegisterShipWithBayInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const RegisterShipWithBayInfo*>(&info)");
    ASSERT_AS(record->shipState, "shipState");
    return new RegisterShipWithBayAction(*record);
}

// Every step leaves the ship with exactly one owner: the carrier's watcher
// when it takes the ship, nobody (the ship deleted, its id released) when
// the carrier is gone or its watcher refuses the ship. Only fighters go
// aboard: a record of another type is refused, its id released.
bool RegisterShipWithBayAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    if (universe == nullptr || !shipState)
        return true;
    const ObjId shipId = shipState->objectId;
    LocationThing* obj = nullptr;
    if (!universe->GetPointer(carrierId, &obj) || obj == nullptr) {
        Trace(TRACE_SIM, "RegisterShipWithBayAction: carrier %d not found\n", carrierId.Value());
        if (!shipId.IsNull()) universe->ReleaseId(shipId);
        return true;
    }
    auto* carrier = dynamic_cast<PhysicalThing*>(obj);
    ASSERT_AS(carrier, "dynamic_cast<PhysicalThing*>(obj)");
    // Asked of the very object carrierId names, not of its root object as the docking actions do.
    BayWatcher* watcher = carrier ? carrier->GetBayWatcher() : nullptr;
    ASSERT_AS(watcher, "static_cast<PhysicalThing*>(obj)->GetBayWatcher()");
    if (watcher == nullptr) {
        if (!shipId.IsNull()) universe->ReleaseId(shipId);
        return true;
    }

    // The cast of a null definition is null too, so an unknown type is refused just like a
    // non-fighter.
    const auto* def = dynamic_cast<const FighterDefinition*>(ObjectDatabase::FindObjectDefinition(shipState->exactType));
    if (def == nullptr) {
        Trace(TRACE_SIM, "RegisterShipWithBayAction: exact type %d is no fighter; ship %d refused\n",
              shipState->exactType, shipId.Value());
        if (!shipId.IsNull()) universe->ReleaseId(shipId);
        return true;
    }
    ObjectArray::SetBaseComponentId(shipId);
    AbstractThing* made = ObjectDatabase::CreateClassInstance(def->objectClass, shipState.get());
    auto* ship = dynamic_cast<Ship*>(made);
    ASSERT_AS(ship, "dynamic_cast<Ship*>(ship)");
    // Covers both a failed creation, where deleting null does nothing, and an object that is no
    // Ship.
    if (ship == nullptr) {
        delete made;
        universe->ReleaseId(shipId);
        return true;
    }
    // Entered first, so that the ship's id already resolves while the watcher takes it.
    universe->AddLocationPointer(shipId, ship);
    const bool aboard = watcher->AddShip(ship);
    // A refused ship is deleted before the assertion reports it, hence the saved result; ship must
    // not be used after this.
    if (!aboard) DeleteHeldShip(ship);
    ASSERT_AS(aboard, "static_cast<PhysicalThing*>(obj)->GetBayWatcher()->AddShip(static_cast<Ship*>(ship))");
    return true;
}
