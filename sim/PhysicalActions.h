#pragma once
// The internal actions that push things and apply hits: an acceleration
// impulse, the outcome of a collision for the thing that was hit, and the
// controller records a thing holds. The simulation decides them in one cycle;
// every universe carries them out in the next.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "sim/Action.h"
#include "sim/ActionInfo.h"
#include "sim/TurretFireState.h"

struct ControllerDockData;
struct ControllerNavigationData;
struct ControllerTargetingData;

class ApplyForceInfo : public ActionInfo {
public:
    ApplyForceInfo(const ObjId& id, uint8_t cycles, const Vector3d<double>& linear, const Vector3d<double>& angular)
        : ActionInfo(APPLY_FORCE_ACTION_TYPE), id(id), cycles(cycles), linear(linear), angular(angular) {}

    ObjId id;
    uint8_t cycles;
    Vector3d<double> linear;
    Vector3d<double> angular;
};

class ApplyForceAction : public InternalAction {
public:
    explicit ApplyForceAction(ActionType type) : InternalAction(type), info(nullId, 0, {0, 0, 0}, {0, 0, 0}) {}
    explicit ApplyForceAction(const ApplyForceInfo& info) : InternalAction(info), info(info) {}
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return info.id.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

private:
    ApplyForceInfo info;
};

// What a collision does to the thing that was hit.
class ObjectCollideInfo : public ActionInfo {
public:
    ObjectCollideInfo();
    // Sets the outside flag when the thing lies outside the current universe.
    ObjectCollideInfo(const ObjId& id, const Vector3d<double>& linearChange, const Vector3d<double>& angularChange,
                      float damage, uint8_t impulseLength, const Vector3d<double>& hitPoint, int32_t sectionType,
                      int32_t hitSound, uint8_t playerNumber, const ObjId& attackerId);
    // Copies everything but the outside flag, which it clears.
    ObjectCollideInfo(const ObjectCollideInfo& other);
    ObjectCollideInfo& operator=(const ObjectCollideInfo&) = delete;

    ObjId id;
    Vector3d<double> linearChange{0, 0, 0};
    Vector3d<double> angularChange{0, 0, 0};
    float damage = 0;
    uint8_t playerNumber = 255;
    uint8_t impulseLength = 0;
    Vector3d<double> hitPoint{0, 0, 0};
    int32_t sectionType = 0;
    int32_t hitSound = -1;
    bool outside = false;
    ObjId attackerId;
};

class ObjectCollideAction : public InternalAction {
public:
    explicit ObjectCollideAction(ActionType type) : InternalAction(type) {}
    explicit ObjectCollideAction(const ObjectCollideInfo& info) : InternalAction(info), collideInfo(info) {}
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* universe) override;
    const ObjectCollideInfo& Info() const { return collideInfo; }

    // Plays a hit sound where it happened instead of the universe's sound
    // manager (tests).
    using HitSoundPlayer = void (*)(PlayerUniverse& universe, int sound, int spaceRegionId,
                                    const Vector3d<double>& where);
    static HitSoundPlayer SetHitSoundPlayer(HitSoundPlayer player);

private:
    ObjectCollideInfo collideInfo;
    static HitSoundPlayer hitSoundPlayer;
};

// A turret's guns start or stop firing: their wish to fire travels as an
// action so that their weapons change at an action cycle. The second byte
// is kept for the record's form; nothing reads it.
class SetTurretFireStateInfo : public ActionInfo {
public:
    SetTurretFireStateInfo(const ObjId& turretId, uint8_t firing, uint8_t spare = 0)
        : ActionInfo(SET_TURRET_FIRE_STATE_ACTION_TYPE), turretId(turretId), firing(firing), spare(spare) {}

    ObjId turretId;
    uint8_t firing;
    uint8_t spare;
};

// Sets the trigger of the guns' primary weapon.
class SetTurretFireStateAction : public InternalAction {
public:
    explicit SetTurretFireStateAction(ActionType type) : InternalAction(type), info(nullId, 0) {}
    explicit SetTurretFireStateAction(const SetTurretFireStateInfo& info) : InternalAction(info), info(info) {}
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return info.turretId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    const SetTurretFireStateInfo& Info() const { return info; }

private:
    SetTurretFireStateInfo info;
};

// A capital ship's pilot commands the ship's turrets: a target for all of
// them, a fire state for all of them, or standing them down (target cleared,
// fire state 2). A pilot thinks in its ship's own universe only, so its
// commands travel as actions: the turrets of every universe's copy of the
// ship aim and fire alike.
class SetTurretsOrderInfo : public ActionInfo {
public:
    enum Order : uint8_t { TARGET, FIRE_STATE, STAND_DOWN };

    SetTurretsOrderInfo(const ObjId& shipId, Order order, const ObjId& targetId = nullId,
                        TurretFireState fireState = TURRET_STAND_DOWN)
        : ActionInfo(SET_TURRETS_ORDER_ACTION_TYPE), shipId(shipId), order(order), targetId(targetId),
          fireState(fireState) {}

    ObjId shipId;
    Order order;
    ObjId targetId;
    TurretFireState fireState;
};

class SetTurretsOrderAction : public InternalAction {
public:
    explicit SetTurretsOrderAction(ActionType type)
        : InternalAction(type), info(nullId, SetTurretsOrderInfo::STAND_DOWN) {}
    explicit SetTurretsOrderAction(const SetTurretsOrderInfo& info) : InternalAction(info), info(info) {}
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return info.shipId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    const SetTurretsOrderInfo& Info() const { return info; }

private:
    SetTurretsOrderInfo info;
};

// New controller records for a thing: which of them the flags say.
class UpdateObjectDataInfo : public ActionInfo {
public:
    static constexpr uint32_t TARGETING = 1;
    static constexpr uint32_t NAVIGATION = 2;
    static constexpr uint32_t DOCK = 4;
    static constexpr uint32_t REPORTED_ID = 8;

    UpdateObjectDataInfo() : ActionInfo(UPDATE_OBJECT_DATA_ACTION_TYPE) {}

    uint32_t flags = 0;
    ControllerNavigationData* navigationData = nullptr;
    ControllerTargetingData* targetingData = nullptr;
    ControllerDockData* dockData = nullptr;
    ObjId reportedId;
    ObjId objectId;
};

// Takes over the records its parameter record points to.
class UpdateObjectDataAction : public InternalAction {
public:
    explicit UpdateObjectDataAction(ActionType type) : InternalAction(type) {}
    explicit UpdateObjectDataAction(const UpdateObjectDataInfo& info) : InternalAction(info), info(info) {}
    ~UpdateObjectDataAction() override;
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return info.objectId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

private:
    UpdateObjectDataInfo info;
};
