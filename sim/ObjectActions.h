#pragma once
// The internal actions that make, end, split and revive things: creation of
// located and non-located things, destruction, breaking apart (into chunks,
// or an explosion when the type has none), detaching a component, and the
// countdown that gives a dead player a new fighter.
//
// Every id a new thing takes is drawn when the action is made, in the
// universe that makes it, and carried by the action: every universe then
// builds the thing under the same id.
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"
#include "sim/Action.h"
#include "sim/ActionInfo.h"

class InitialState;
class LocationInitialState;
class PhysicalThing;

// Builds a located thing from its creation record on every universe.
class CreateObjectAction : public InternalAction {
public:
    explicit CreateObjectAction(ActionType type) : InternalAction(type) {}
    // Takes a copy of the record; a record without an id is given one from
    // the current universe (its internal list when the record asks for it).
    explicit CreateObjectAction(const LocationInitialState& state);
    ~CreateObjectAction() override;
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override;
    bool Execute(PlayerUniverse* universe) override;
    const InitialState* GetInitialState() const { return initialState; }

private:
    InitialState* initialState = nullptr;
};

// Builds a non-located thing (a commander, a faction) on every universe.
class CreateNonLocationAction : public InternalAction {
public:
    explicit CreateNonLocationAction(ActionType type) : InternalAction(type) {}
    explicit CreateNonLocationAction(const InitialState& state);
    ~CreateNonLocationAction() override;
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override;
    bool Execute(PlayerUniverse* universe) override;
    const InitialState* GetInitialState() const { return initialState; }

private:
    InitialState* initialState = nullptr;
};

class DestroyObjectAction : public InternalAction {
public:
    explicit DestroyObjectAction(ActionType type) : InternalAction(type), id(nullId) {}
    explicit DestroyObjectAction(const DestroyObjectInfo& info) : InternalAction(info), id(info.objectId) {}
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return id.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

private:
    ObjId id;
};

class BlowApartObjectInfo : public ActionInfo {
public:
    BlowApartObjectInfo(const ObjId& id, int32_t damagedChunk)
        : ActionInfo(INVALID_ACTION_TYPE), id(id), damagedChunk(damagedChunk) {}
    ObjId id;
    int32_t damagedChunk;
};

// Breaks a thing into its chunks, or lets it explode when its type does not
// fall apart. The ids of the containers (or of the explosion) are drawn when
// the action is made.
class BlowApartObjectAction : public InternalAction {
public:
    static constexpr int EXPLOSION_EXACT_TYPE = 75;

    explicit BlowApartObjectAction(ActionType type) : InternalAction(type), id(nullId), damagedChunk(-1) {}
    explicit BlowApartObjectAction(const BlowApartObjectInfo& info);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return id.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    const std::vector<ObjId>& GetNewIds() const { return newIds; }

    // The creation record of the explosion that replaces a thing, filled as
    // the explosion's class wants it: a location record of exact type 75 at
    // the thing, with a quarter of its radius as scale and the given id.
    // The caller deletes it; null when no explosion can be made.
    using ExplosionMaker = LocationInitialState* (*)(PhysicalThing& thing, const ObjId& id);
    static ExplosionMaker SetExplosionMaker(ExplosionMaker maker);

private:
    ObjId id;
    int32_t damagedChunk;
    std::vector<ObjId> newIds;
    static ExplosionMaker explosionMaker;
};

class DetatchComponentInfo : public ActionInfo {
public:
    DetatchComponentInfo(const ObjId& objectId, const ObjId& componentId, bool destroy)
        : ActionInfo(DETATCH_COMPONENT_ACTION_TYPE), objectId(objectId), componentId(componentId), destroy(destroy) {}
    ObjId objectId;
    ObjId componentId;
    uint8_t destroy;
};

class DetatchComponentAction : public InternalAction {
public:
    explicit DetatchComponentAction(ActionType type)
        : InternalAction(type), objectId(nullId), componentId(nullId), destroy(0), newId(nullId) {}
    // A freed component with a component part takes a fresh internal id of
    // its own, drawn here.
    explicit DetatchComponentAction(const DetatchComponentInfo& info);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return objectId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;
    const ObjId& GetNewId() const { return newId; }

private:
    ObjId objectId;
    ObjId componentId;
    uint8_t destroy;
    ObjId newId;
};

class ResurectPlayerInfo : public ActionInfo {
public:
    explicit ResurectPlayerInfo(PhysicalThing* ship) : ActionInfo(RESURECT_PLAYER_ACTION_TYPE), ship(ship) {}
    PhysicalThing* ship;
};

// Counts three seconds down after a player's ship died, on that player's
// universe only, then asks for a new fighter.
class ResurectPlayerAction : public InternalAction {
public:
    static constexpr int32_t COUNTDOWN = 48;
    static constexpr int PLAYER_FIGHTER_TYPE = 34;

    explicit ResurectPlayerAction(ActionType type)
        : InternalAction(type), playerNum(0), countdown(0), shipId(nullId), spaceRegionId(0) {}
    explicit ResurectPlayerAction(const ResurectPlayerInfo& info);
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* universe) override;
    int32_t GetCountdown() const { return countdown; }
    // The countdown re-files itself every cycle, so a game saved in those
    // seconds holds it.
    bool IsSaveable() const override { return true; }
    void WriteSaved(DataBuffer* buffer) const override;
    InternalAction* CreateSaved(DataBuffer* buffer) const override;

    // The creation record of a player's fighter, as the fighter's class
    // wants it (by default a fighter record flown by the player, with those
    // values).
    using FighterStateMaker = LocationInitialState* (*)(int exactType, const Vector3d<double>& position,
                                                         int spaceRegionId, uint32_t physicalTag, int playerNum);
    static FighterStateMaker SetFighterStateMaker(FighterStateMaker maker);

private:
    ResurectPlayerAction(const ResurectPlayerAction& from, int32_t countdown);
    explicit ResurectPlayerAction(DataBuffer* buffer);

    int32_t playerNum;
    int32_t countdown;
    ObjId shipId;
    int32_t spaceRegionId;
    static FighterStateMaker fighterStateMaker;
};
