#include "sim/PhysicalActions.h"

#include "ai/ControllerData.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/PlayerUniverse.h"
#include "sound/Sfx3DManager.h"
#include "world/PhysicalThing.h"

namespace {

// The physical thing an action is about, or null (with a trace) when the
// universe or the thing is missing.
PhysicalThing* PhysicalTarget(PlayerUniverse* universe, const ObjId& id, const char* who) {
    if (universe == nullptr) {
        Trace(TRACE_SIM, "%s: no universe\n", who);
        return nullptr;
    }
    LocationThing* thing = nullptr;
    if (!universe->GetPointer(id, &thing)) {
        Trace(TRACE_SIM, "%s: object %d not found in universe %d\n", who, id.Value(), universe->GetPlayerNum());
        return nullptr;
    }
    auto* physical = dynamic_cast<PhysicalThing*>(thing);
    if (physical == nullptr) Trace(TRACE_SIM, "%s: object %d is not physical\n", who, id.Value());
    return physical;
}

// The universe's sound manager plays the hit once it plays positional sounds.
template <class Manager>
bool PlayHit(Manager& manager, int sound, int spaceRegionId, const Vector3d<double>& where) {
    if constexpr (requires { manager.PlayHereAndForget(sound, spaceRegionId, where); })
        return manager.PlayHereAndForget(sound, spaceRegionId, where);
    else
        return true;
}

} // namespace

// ---- Force. ----

Action* ApplyForceAction::Create(const ActionInfo& info) const {
    const auto* force = dynamic_cast<const ApplyForceInfo*>(&info);
    ASSERT_AS(force, "dynamic_cast<const ApplyForceInfo*>(&info)");
    ASSERT_AS(force->id.IsCurrentUniverse(), "dynamic_cast<const ApplyForceInfo*>(&info)->id.IsCurrentUniverse()");
    return new ApplyForceAction(*force);
}

// A target that is gone by the time the force is applied (destroyed in the
// same cycle) is passed over.
bool ApplyForceAction::Execute(PlayerUniverse* universe) {
    PhysicalThing* thing = PhysicalTarget(universe, info.id, "ApplyForceAction");
    if (thing == nullptr) return true;
    thing->AddAccelerationImpulse(info.cycles, info.linear, info.angular);
    return true;
}

// ---- Collision. ----

ObjectCollideAction::HitSoundPlayer ObjectCollideAction::hitSoundPlayer = nullptr;

ObjectCollideInfo::ObjectCollideInfo() : ActionInfo(OBJECT_COLLIDE_ACTION_TYPE), id(nullId), attackerId(nullId) {}

ObjectCollideInfo::ObjectCollideInfo(const ObjId& id, const Vector3d<double>& linearChange,
                                     const Vector3d<double>& angularChange, float damage, uint8_t impulseLength,
                                     const Vector3d<double>& hitPoint, int32_t sectionType, int32_t hitSound,
                                     uint8_t playerNumber, const ObjId& attackerId)
    : ActionInfo(OBJECT_COLLIDE_ACTION_TYPE), id(id), linearChange(linearChange), angularChange(angularChange),
      damage(damage), playerNumber(playerNumber), impulseLength(impulseLength), hitPoint(hitPoint),
      sectionType(sectionType), hitSound(hitSound), outside(!id.IsCurrentUniverse()), attackerId(attackerId) {}

ObjectCollideInfo::ObjectCollideInfo(const ObjectCollideInfo& other)
    : ActionInfo(other), id(other.id), linearChange(other.linearChange), angularChange(other.angularChange),
      damage(other.damage), playerNumber(other.playerNumber), impulseLength(other.impulseLength),
      hitPoint(other.hitPoint), sectionType(other.sectionType), hitSound(other.hitSound), outside(false),
      attackerId(other.attackerId) {}

Action* ObjectCollideAction::Create(const ActionInfo& info) const {
    const auto* collide = dynamic_cast<const ObjectCollideInfo*>(&info);
    ASSERT_AS(collide, "dynamic_cast<const ObjectCollideInfo*>(&info)");
    return new ObjectCollideAction(*collide);
}

ObjectCollideAction::HitSoundPlayer ObjectCollideAction::SetHitSoundPlayer(HitSoundPlayer player) {
    HitSoundPlayer previous = hitSoundPlayer;
    hitSoundPlayer = player;
    return previous;
}

bool ObjectCollideAction::Execute(PlayerUniverse* universe) {
    if (universe == nullptr) {
        Trace(TRACE_SIM, "ObjectCollideAction: no universe\n");
        return true;
    }
    LocationThing* thing = nullptr;
    if (!universe->GetPointer(collideInfo.id, &thing)) return true;
    // A collision that names no sound (a weapon without a hit sound, or a
    // peer's record out of range) is silent: the push and the damage stay.
    const bool audible = collideInfo.hitSound > INVALID_SOUND_ENUM && collideInfo.hitSound < NUMBER_OF_SOUND_ENUMS;
    if (!audible && universe->IsLocal() && collideInfo.id.IsLocalUniverse())
        Trace(TRACE_AUDIO, "ObjectCollideAction: no hit sound %d\n", int(collideInfo.hitSound));
    if (audible && universe->IsLocal() && collideInfo.id.IsLocalUniverse()) {
        if (hitSoundPlayer)
            hitSoundPlayer(*universe, collideInfo.hitSound, thing->GetSpaceRegionId(), collideInfo.hitPoint);
        else
            ASSERT_AS(PlayHit(universe->SoundManager(), collideInfo.hitSound, thing->GetSpaceRegionId(),
                              collideInfo.hitPoint),
                      "universe->SoundManager().PlayHereAndForget(collideInfo.hitSound,thing->GetSpaceRegionId() , "
                      "collideInfo.hitPoint)");
    }
    if (!thing->IsPhysical()) return true;
    auto* physical = dynamic_cast<PhysicalThing*>(thing);
    ASSERT_AS(physical, "dynamic_cast<PhysicalThing*>(thing)");
    MarkChanged(physical);
    physical->AddAccelerationImpulse(collideInfo.impulseLength, collideInfo.linearChange, collideInfo.angularChange);
    physical->ApplyHit(collideInfo.attackerId, collideInfo.damage, collideInfo.playerNumber, collideInfo.sectionType);
    return true;
}

// ---- Turret fire state. ----

Action* SetTurretFireStateAction::Create(const ActionInfo& info) const {
    const auto* fireState = dynamic_cast<const SetTurretFireStateInfo*>(&info);
    ASSERT_AS(fireState, "dynamic_cast<const SetTurretFireStateInfo*>(&_info)");
    return new SetTurretFireStateAction(*fireState);
}

// Guns whose ship was destroyed while the action was on its way are passed
// over. Only the universe the guns belong to pulls their trigger, as for a
// ship flown by a player: their shots travel to the other universes as
// actions of their own, and a trigger pulled in every universe fired every
// shot once more from each of them.
bool SetTurretFireStateAction::Execute(PlayerUniverse* universe) {
    if (universe != nullptr && info.turretId.GetPlayerNum() != universe->GetPlayerNum()) return true;
    PhysicalThing* guns = PhysicalTarget(universe, info.turretId, "SetTurretFireStateAction");
    if (guns == nullptr) return true;
    guns->SetPrimaryFiring(info.firing != 0);
    return true;
}

// ---- Turret orders. ----

Action* SetTurretsOrderAction::Create(const ActionInfo& info) const {
    const auto* order = dynamic_cast<const SetTurretsOrderInfo*>(&info);
    ASSERT_AS(order, "dynamic_cast<const SetTurretsOrderInfo*>(&info)");
    return new SetTurretsOrderAction(*order);
}

// A ship destroyed, or a target gone, while the order was on its way is
// passed over, as is a ship without turrets (its pilot reported that when it
// gave the order).
bool SetTurretsOrderAction::Execute(PlayerUniverse* universe) {
    auto* ship = dynamic_cast<Ship*>(PhysicalTarget(universe, info.shipId, "SetTurretsOrderAction"));
    if (ship == nullptr || ship->GetGunPlacementList().IsEmpty()) return true;
    switch (info.order) {
    case SetTurretsOrderInfo::TARGET:
        if (universe->IsValid(info.targetId)) ship->SetTurretsTarget(info.targetId);
        break;
    case SetTurretsOrderInfo::FIRE_STATE: ship->SetTurretsFireState(info.fireState); break;
    case SetTurretsOrderInfo::STAND_DOWN: ship->ResetTurrets(); break;
    }
    return true;
}

// ---- Controller records. ----

UpdateObjectDataAction::~UpdateObjectDataAction() {
    delete info.dockData;
    delete info.navigationData;
    delete info.targetingData;
}

Action* UpdateObjectDataAction::Create(const ActionInfo& info) const {
    const auto* update = dynamic_cast<const UpdateObjectDataInfo*>(&info);
    ASSERT_AS(update, "dynamic_cast<const UpdateObjectDataInfo*>(&info)");
    return new UpdateObjectDataAction(*update);
}

bool UpdateObjectDataAction::Execute(PlayerUniverse* universe) {
    if (universe == nullptr) {
        Trace(TRACE_SIM, "UpdateObjectDataAction: no universe\n");
        return true;
    }
    LocationThing* thing = nullptr;
    if (!universe->GetPointer(info.objectId, &thing) || !thing->IsPhysical()) return true;
    auto* physical = dynamic_cast<PhysicalThing*>(thing);
    ASSERT_AS(physical, "dynamic_cast<PhysicalThing*>(thing)");
    if ((info.flags & UpdateObjectDataInfo::TARGETING) && info.targetingData)
        physical->SetTargetingData(info.targetingData);
    if ((info.flags & UpdateObjectDataInfo::NAVIGATION) && info.navigationData)
        physical->SetNavigationData(info.navigationData);
    if ((info.flags & UpdateObjectDataInfo::DOCK) && info.dockData) physical->SetDockData(info.dockData);
    if (info.flags & UpdateObjectDataInfo::REPORTED_ID) physical->SetReportedId(info.reportedId);
    return true;
}

// The prototypes, one per type.
namespace {
ApplyForceAction applyForcePrototype(APPLY_FORCE_ACTION_TYPE);
ObjectCollideAction objectCollidePrototype(OBJECT_COLLIDE_ACTION_TYPE);
UpdateObjectDataAction updateObjectDataPrototype(UPDATE_OBJECT_DATA_ACTION_TYPE);
SetTurretFireStateAction setTurretFireStatePrototype(SET_TURRET_FIRE_STATE_ACTION_TYPE);
SetTurretsOrderAction setTurretsOrderPrototype(SET_TURRETS_ORDER_ACTION_TYPE);
} // namespace
