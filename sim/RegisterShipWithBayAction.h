#pragma once
// Puts a new ship aboard a carrier: every universe builds the ship from the
// carrier's creation record and its carrier's bay watcher takes it into its
// squadron's list. The ship is never entered into a space region; it leaves
// the carrier through a bay when its squadron is launched.
#include <memory>

#include "sim/Action.h"
#include "sim/ActionInfo.h"
#include "world/ObjId.h"

class InitialState;

class RegisterShipWithBayInfo : public ActionInfo {
public:
    // The record is not owned: the action made from it keeps its own copy.
    RegisterShipWithBayInfo(const ObjId& carrierId, const InitialState* shipState)
        : ActionInfo(REGISTER_SHIP_WITH_BAY_ACTION_TYPE), carrierId(carrierId), shipState(shipState) {}

    ObjId carrierId;
    const InitialState* shipState;
};

class RegisterShipWithBayAction : public InternalAction {
public:
    explicit RegisterShipWithBayAction(ActionType type) : InternalAction(type), carrierId(nullId) {}
    explicit RegisterShipWithBayAction(const RegisterShipWithBayInfo& info);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return carrierId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

    const ObjId& GetCarrierId() const { return carrierId; }
    const InitialState* GetShipState() const { return shipState.get(); }

private:
    ObjId carrierId;
    std::unique_ptr<InitialState> shipState;
};
