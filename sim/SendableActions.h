#pragma once
// The sendable actions: a player's decisions that every program makes at the
// same cycle in every universe, carried between programs and into recordings
// as byte records. Each record is the 16-bit type, then the class's items;
// object ids travel as 16-bit object numbers (widened back with the number of
// players) or as full 32-bit ids. A record written by one program reads back
// into an equal action in every other, byte for byte.
//
// Records from peers and recordings are read from a checked buffer: a framing
// fault or a value no program writes (an unknown event type, a null id where a
// thing must be named) refuses the record (ActionRecordError), and the
// messenger drops it with a trace line. SenderMayIssue says whether a player
// may steer what a record names.
#include <cstdint>

#include "sim/Action.h"
#include "sim/GameEvent.h"
#include "sim/Helm.h"

class LocationThing;

// ---- Parameter records. ----

class ChangeShipInfo : public ActionInfo {
public:
    explicit ChangeShipInfo(const ObjId& shipId) : ActionInfo(CHANGE_SHIP_ACTION_TYPE), shipId(shipId) {}
    ObjId shipId;
};

class ShipControlInfo : public ActionInfo {
public:
    ShipControlInfo(const ObjId& shipId, const Helm& helm)
        : ActionInfo(SHIP_CONTROL_ACTION_TYPE), shipId(shipId), helm(helm) {}
    ObjId shipId;
    Helm helm;
};

class PlayerShipControlInfo : public ActionInfo {
public:
    PlayerShipControlInfo(const ObjId& shipId, const Helm& helm)
        : ActionInfo(PLAYER_SHIP_CONTROL_ACTION_TYPE), shipId(shipId), helm(helm) {}
    ObjId shipId;
    PlayerHelm helm;
};

class VerifyObjectInfo : public ActionInfo {
public:
    explicit VerifyObjectInfo(LocationThing* thing) : ActionInfo(VERIFY_OBJECT_ACTION_TYPE), thing(thing) {}
    LocationThing* thing;
};

class JumpgateInfo : public ActionInfo {
public:
    JumpgateInfo(int type, const ObjId& gateId, const ObjId& callerId, bool fromHyperspace)
        : ActionInfo(type), gateId(gateId), callerId(callerId), fromHyperspace(fromHyperspace) {}
    ObjId gateId;
    ObjId callerId;
    bool fromHyperspace;
};

class LaunchSquadronInfo : public ActionInfo {
public:
    LaunchSquadronInfo(const ObjId& bayOwnerId, int squadId)
        : ActionInfo(LAUNCH_SQUADRON_ACTION_TYPE), bayOwnerId(bayOwnerId), squadId(squadId) {}
    ObjId bayOwnerId;
    int32_t squadId;
};

class LaunchShipInfo : public ActionInfo {
public:
    LaunchShipInfo(const ObjId& bayOwnerId, const ObjId& shipId)
        : ActionInfo(LAUNCH_SHIP_ACTION_TYPE), bayOwnerId(bayOwnerId), shipId(shipId) {}
    ObjId bayOwnerId;
    ObjId shipId;
};

class LaunchAllInfo : public ActionInfo {
public:
    explicit LaunchAllInfo(const ObjId& bayOwnerId) : ActionInfo(LAUNCH_ALL_ACTION_TYPE), bayOwnerId(bayOwnerId) {}
    ObjId bayOwnerId;
};

class DockInitiateInfo : public ActionInfo {
public:
    DockInitiateInfo(const ObjId& dockeeId, const ObjId& dockerId)
        : ActionInfo(DOCK_INITIATE_ACTION_TYPE), dockeeId(dockeeId), dockerId(dockerId) {}
    ObjId dockeeId;
    ObjId dockerId;
};

class DockActualInfo : public ActionInfo {
public:
    DockActualInfo(const ObjId& dockeeId, const ObjId& dockerId)
        : ActionInfo(DOCK_ACTUAL_ACTION_TYPE), dockeeId(dockeeId), dockerId(dockerId) {}
    ObjId dockeeId;
    ObjId dockerId;
};

// The pieces' ids may be left null: the action then draws them as it is
// made, from the list of the ship owner's universe.
class ShipEjectInfo : public ActionInfo {
public:
    explicit ShipEjectInfo(const ObjId& shipId, const ObjId& baseId = nullId, const ObjId& podId = nullId)
        : ActionInfo(SHIP_EJECT_ACTION_TYPE), shipId(shipId), baseId(baseId), podId(podId) {}
    ObjId shipId;
    ObjId baseId;
    ObjId podId;
};

// ---- Actions. ----

class ChangeShipAction : public SendableAction {
public:
    explicit ChangeShipAction(ActionType type) : SendableAction(type) {}
    explicit ChangeShipAction(const ChangeShipInfo& info) : SendableAction(info), shipId(info.shipId) {}
    explicit ChangeShipAction(DataBuffer* buffer);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return shipId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new ChangeShipAction(buffer); }

    ObjId shipId = nullId;
};

class ShipControlAction : public SendableAction {
public:
    explicit ShipControlAction(ActionType type) : SendableAction(type) {}
    explicit ShipControlAction(const ShipControlInfo& info) : SendableAction(info), helm(info.helm), shipId(info.shipId) {}
    explicit ShipControlAction(DataBuffer* buffer);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return shipId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new ShipControlAction(buffer); }

    Helm helm;
    ObjId shipId = nullId;
};

class PlayerShipControlAction : public SendableAction {
public:
    explicit PlayerShipControlAction(ActionType type) : SendableAction(type) {}
    explicit PlayerShipControlAction(const PlayerShipControlInfo& info)
        : SendableAction(info), helm(info.helm), shipId(info.shipId) {}
    explicit PlayerShipControlAction(DataBuffer* buffer);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return shipId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new PlayerShipControlAction(buffer); }

    PlayerHelm helm;
    ObjId shipId = nullId;
};

class VerifyObjectAction : public SendableAction {
public:
    explicit VerifyObjectAction(ActionType type) : SendableAction(type) {}
    explicit VerifyObjectAction(const VerifyObjectInfo& info);
    explicit VerifyObjectAction(DataBuffer* buffer);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new VerifyObjectAction(buffer); }

    // The byte sum of a thing's world transform in its stored 104-byte form
    // (padding zero), the same on every machine.
    static uint32_t TransformChecksum(LocationThing* thing);

    ObjId objectId = nullId;
    uint32_t checksum = 0;
};

class JumpgateAction : public SendableAction {
public:
    explicit JumpgateAction(ActionType type) : SendableAction(type) {}
    explicit JumpgateAction(const JumpgateInfo& info)
        : SendableAction(info), gateId(info.gateId), callerId(info.callerId), fromHyperspace(info.fromHyperspace) {}
    explicit JumpgateAction(DataBuffer* buffer);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return callerId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new JumpgateAction(buffer); }

    ObjId gateId = nullId;
    ObjId callerId = nullId;
    bool fromHyperspace = false;
};

class LaunchAction : public SendableAction {
public:
    explicit LaunchAction(ActionType type) : SendableAction(type) {}
    explicit LaunchAction(const LaunchSquadronInfo& info)
        : SendableAction(info), bayOwnerId(info.bayOwnerId), squadId(info.squadId) {}
    explicit LaunchAction(const LaunchShipInfo& info)
        : SendableAction(info), bayOwnerId(info.bayOwnerId), shipId(info.shipId), squadId(0) {}
    explicit LaunchAction(const LaunchAllInfo& info) : SendableAction(info), bayOwnerId(info.bayOwnerId) {}
    explicit LaunchAction(DataBuffer* buffer);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return bayOwnerId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new LaunchAction(buffer); }

    ObjId bayOwnerId = nullId;
    ObjId shipId = nullId;
    int32_t squadId = 0;
};

// The two docking steps share their fields and record.
class DockingAction : public SendableAction {
public:
    using SendableAction::SendableAction;
    DockingAction(const ActionInfo& info, const ObjId& dockeeId, const ObjId& dockerId)
        : SendableAction(info), dockeeId(dockeeId), dockerId(dockerId) {}
    explicit DockingAction(DataBuffer* buffer);
    int GetPlayerNum() const override { return dockeeId.GetPlayerNum(); }
    void Write(DataBuffer* buffer) const override;

    ObjId dockeeId = nullId;
    ObjId dockerId = nullId;
};

class DockInitiateAction : public DockingAction {
public:
    explicit DockInitiateAction(ActionType type) : DockingAction(type) {}
    explicit DockInitiateAction(const DockInitiateInfo& info) : DockingAction(info, info.dockeeId, info.dockerId) {}
    explicit DockInitiateAction(DataBuffer* buffer) : DockingAction(buffer) {}
    Action* Create(const ActionInfo& info) const override;
    bool Execute(PlayerUniverse* universe) override;
    SendableAction* Create(DataBuffer* buffer) const override { return new DockInitiateAction(buffer); }
};

class DockActualAction : public DockingAction {
public:
    explicit DockActualAction(ActionType type) : DockingAction(type) {}
    explicit DockActualAction(const DockActualInfo& info) : DockingAction(info, info.dockeeId, info.dockerId) {}
    explicit DockActualAction(DataBuffer* buffer) : DockingAction(buffer) {}
    Action* Create(const ActionInfo& info) const override;
    bool Execute(PlayerUniverse* universe) override;
    SendableAction* Create(DataBuffer* buffer) const override { return new DockActualAction(buffer); }
};

class SendableGameEventAction : public SendableAction {
public:
    explicit SendableGameEventAction(ActionType type) : SendableAction(type) {}
    explicit SendableGameEventAction(const GameEventActionInfo& info);
    explicit SendableGameEventAction(DataBuffer* buffer);
    ~SendableGameEventAction() override { delete gameEvent; }
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return fromId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new SendableGameEventAction(buffer); }

    ObjId targetId = nullId;
    ObjId fromId = nullId;
    GameEvent* gameEvent = nullptr;
};

// The pieces' ids are drawn when the action is made, in the program of the
// player who ejects, before the action is sent or recorded, and travel in its
// record: every universe of every program names the pieces alike. A program
// that reads the record takes the same ids off its free list the first time
// it runs the action, at the same point of the owner's universe's history
// as the maker drew them (just before that universe runs the cycle's
// actions). Ids that are not free there (a damaged or forged record, or a
// game already parted) make the ejection do nothing in that program.
class ShipEjectAction : public SendableAction {
public:
    explicit ShipEjectAction(ActionType type) : SendableAction(type) {}
    explicit ShipEjectAction(const ShipEjectInfo& info);
    explicit ShipEjectAction(DataBuffer* buffer);
    ~ShipEjectAction() override;
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return shipId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new ShipEjectAction(buffer); }

    ObjId shipId = nullId;
    ObjId baseId = nullId;
    ObjId podId = nullId;

private:
    // Whether this program holds the pieces' ids off its free lists: drawn
    // when made here, claimed at the first run when read from a record.
    bool TakeIds();
    // A universe that builds no pieces still counts their ids, so that they
    // are freed once every universe has.
    void ReleaseIds(PlayerUniverse* universe);
    void SettleDrawnIds();
    enum class Ids : int8_t { Unclaimed, Held, Refused };
    Ids ids = Ids::Unclaimed;
    // Drawn when made here, and not yet run: the game cannot be saved.
    bool drawnAhead = false;
};

class AddSubordinateAction : public SendableAction {
public:
    explicit AddSubordinateAction(ActionType type) : SendableAction(type) {}
    explicit AddSubordinateAction(const AddSubordinateInfo& info)
        : SendableAction(info), superiorId(info.superiorId), subordinateId(info.subordinateId) {}
    explicit AddSubordinateAction(DataBuffer* buffer);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return superiorId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    void Write(DataBuffer* buffer) const override;
    SendableAction* Create(DataBuffer* buffer) const override { return new AddSubordinateAction(buffer); }

    ObjId superiorId = nullId;
    ObjId subordinateId = nullId;
};

// Whether a record from the given player may do what it asks: the records
// that steer a ship or a thing (change ship, ship control, eject, launch,
// dock, add subordinate) must name something of the sender's own.
bool SenderMayIssue(const SendableAction& action, int player);
