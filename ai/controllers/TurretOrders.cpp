/*
 * Turns a pilot's turret commands into actions handed to the messenger, without touching a turret
 * here. Each command names the ship by id, so the order does not depend on a pointer that holds in
 * one universe only.
 */
#include "ai/controllers/TurretOrders.h"

#include "foundation/AssertAs.h"
#include "net/Messenger.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"

namespace turret_orders {

namespace {

void Send(const SetTurretsOrderInfo& order) {
    TheMessenger().SendAction(ObjectDatabase::CreateAction(SET_TURRETS_ORDER_ACTION_TYPE, order));
}

void FireState(Ship& ship, TurretFireState state) {
    ASSERT_AS(ship.GetGunPlacementList().GetSize(), "gunPlacementList.GetSize()");
    // A fire-state order carries no target, so nullId fills that place.
    Send(SetTurretsOrderInfo(ship.GetId(), SetTurretsOrderInfo::FIRE_STATE, nullId, state));
}

} // namespace

void SetTarget(Ship& ship, const ObjId& target) {
    ASSERT_AS(TheCurrentUniverse().IsValid(target), "TheCurrentUniverse().IsValid(newTargetId)");
    Send(SetTurretsOrderInfo(ship.GetId(), SetTurretsOrderInfo::TARGET, target));
}

void HoldFire(Ship& ship) { FireState(ship, TURRET_HOLD_FIRE); }
void FireAtWill(Ship& ship) { FireState(ship, TURRET_FIRE_AT_WILL); }
void FireAtTarget(Ship& ship) { FireState(ship, TURRET_FIRE_AT_TARGET); }

// Unlike the fire states, this does not ask for gun placements.
void Reset(Ship& ship) { Send(SetTurretsOrderInfo(ship.GetId(), SetTurretsOrderInfo::STAND_DOWN)); }

} // namespace turret_orders
