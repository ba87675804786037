#pragma once
// A located world for the carriers' tests: the located test world with the
// door, bay and launch dummy prototypes and the definitions of the station's
// doors registered in its sandbox, valued as the definition generator writes
// them; a fighter of a squadron and a carrier with a generic bay watcher.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/BayWatcher.h"
#include "objects/Door.h"
#include "objects/DummyComponent.h"
#include "objects/ShipBay.h"
#include "objects/Fighter.h"
#include "sim/RegisterShipWithBayAction.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/objects/RoundTrip.h"
#include "tests/world/TestThings.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

// A fighter's creation record: the moveable record and its squadron.
class SquadronShipInitialState : public MoveableInitialState {
public:
    SquadronShipInitialState() = default;
    explicit SquadronShipInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) { buffer->Read(squadronId); }
    void Write(DataBuffer* buffer) const override {
        MoveableInitialState::Write(buffer);
        buffer->Write(squadronId, 4);
    }
    InitialState* Clone() const override { return new SquadronShipInitialState(*this); }
    int32_t squadronId = 0;
};

// A fighter that knows its squadron (the ship class's stand-in).
class SquadronShip : public Ship {
public:
    explicit SquadronShip(int classType) : Ship(classType) {}
    explicit SquadronShip(const SquadronShipInitialState* state)
        : Ship(INVALID_CLASS_TYPE, state, ObjId(state->squadronId)) {}
    SquadronShip(const SquadronShip&) = default;
    explicit SquadronShip(DataBuffer* buffer) : Ship(buffer) {}

    AbstractThing* Clone() const override { return new SquadronShip(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        auto* ship = new SquadronShip(static_cast<const SquadronShipInitialState*>(state));
        ship->ApplyDefinition();
        return ship;
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new SquadronShip(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new SquadronShipInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new SquadronShipInitialState; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
};

// A carrier: a moveable thing with a generic bay watcher of one squadron
// of seven, written after its moveable record.
class BayCarrier : public MoveableThing {
public:
    explicit BayCarrier(int classType) : MoveableThing(classType) {}
    explicit BayCarrier(const MoveableInitialState* state)
        : MoveableThing(INVALID_CLASS_TYPE, state), watcher(std::make_unique<GenericBayWatcher>(1, 7)) {}
    BayCarrier(const BayCarrier& other)
        : MoveableThing(other), watcher(other.watcher ? other.watcher->Clone() : nullptr) {}
    explicit BayCarrier(DataBuffer* buffer)
        : MoveableThing(buffer), watcher(std::make_unique<GenericBayWatcher>(buffer)) {}
    // The watcher, and the ships it holds, go before the bays.
    ~BayCarrier() override { watcher.reset(); }

    AbstractThing* Clone() const override { return new BayCarrier(*this); }
    void Write(DataBuffer* buffer) const override {
        MoveableThing::Write(buffer);
        watcher->Write(buffer);
    }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        return new BayCarrier(static_cast<const MoveableInitialState*>(state));
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new BayCarrier(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
    BayWatcher* GetBayWatcher() const override { return watcher.get(); }
    GenericBayWatcher& Watcher() { return static_cast<GenericBayWatcher&>(*watcher); }

    std::unique_ptr<BayWatcher> watcher;
};

class CarrierWorld : public testing::Test {
protected:
    static constexpr int REGION = 1;

    CarrierWorld() : world(1) {
        world.SetCurrent(0);
        for (BayDoorDefinition* def : {&outerDoor, &outerDoorPartner})
            Define(*def, BAYDOOR_CLASS, 2 * 8000.0 * 0.007609891002232, 10000.0);
        for (BayDoorDefinition* def : {&innerDoor, &innerDoorPartner})
            Define(*def, BAYDOOR_CLASS, 2 * 8000.0 * 0.007609891002232, 10000.0);
        Define(doubleDoorDefinition, DOUBLEDOOR_CLASS, double(0.1f), 1.0);
        Define(bayDefinition, BAY_CLASS, 60.0, 1.0);
        Define(dummyDefinition, DUMMY_COMPONENT_CLASS, 1.0, 1.0);
        Define(fighterDefinition, FIGHTER_CLASS, 10.0, 100.0);
        fighterDefinition.isShip = true;
        fighterDefinition.baseMaxSpeed = 8.0;
        fighterDefinition.baseMaxAcceleration = 0.5;
        fighterDefinition.Prepare();
        Define(carrierDefinition, CAPITAL_SHIP_CLASS, 900.0, 1000.0);
        carrierDefinition.isShip = true;
    }
    ~CarrierWorld() override { EndWorld(); }

    // Ends the universe while every definition is still there: a region
    // deletes the things it still holds, and finds them through their types.
    void EndWorld() {
        if (ended)
            return;
        ended = true;
        world.multiverse().DestroyUniverses();
    }

    PlayerUniverse& Universe() { return world.Universe(0); }
    SpaceRegion& Region(int id = REGION) { return Universe().GetSpaceRegion(id); }

    template <class D>
    static void Define(D& def, int objectClass, double size, double mass) {
        def.objectClass = objectClass;
        def.generalType = BAY_GENERAL_TYPE;
        def.genericType = BAY_GENERIC_TYPE;
        def.size = size;
        def.mass = mass;
        def.damagePoints = 10000000.0;
        def.Prepare();
    }

    // A free double door of the station's outer kind, made as a bay makes
    // it: a component id of a root drawn from the universe.
    DoubleDoor* MakeDoubleDoor(int doorType = STATION_OUTER_DOOR_EXACT_TYPE, int axis = 1) {
        UseBase(Universe().GetInternalId());
        DoubleDoorInitialState state{QevDoubleMatrix()};
        state.exactType = DOUBLE_DOOR_EXACT_TYPE;
        state.scale = 1.0;
        state.doorType = doorType;
        state.doorAxis = axis;
        state.objectId = ObjectArray::NextComponentId();
        state.addToUniverse = 0;
        return dynamic_cast<DoubleDoor*>(ObjectDatabase::CreateMoveableInstance(DOUBLEDOOR_CLASS, &state));
    }

    // A carrier at `at` in the test region, entered in the universe.
    BayCarrier* MakeCarrier(const Vector3d<double>& at = Vector3d<double>(0, 0, 0)) {
        MoveableInitialState state;
        state.exactType = CARRIER_TYPE;
        state.scale = 1.0;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = REGION;
        state.transform.SetTranslation(at);
        auto* carrier = dynamic_cast<BayCarrier*>(ObjectDatabase::CreateClassInstance(CAPITAL_SHIP_CLASS, &state));
        carrier->ApplyDefinition();
        Universe().AddObject(carrier);
        return carrier;
    }

    // A bay of the carrier, placed at `at` in its frame, with a double door
    // when asked; the bay registers with the carrier's watcher.
    ShipBay* AddBay(BayCarrier* carrier, const Vector3d<double>& at, bool withDoor, int mode = 1,
                    int doorOpenCycles = 3, int idleCycles = 4, int releaseCycles = 10) {
        UseBase(carrier->GetId());
        DoubleDoorInitialState door{QevDoubleMatrix()};
        door.exactType = DOUBLE_DOOR_EXACT_TYPE;
        door.scale = 1.0;
        door.doorType = STATION_OUTER_DOOR_EXACT_TYPE;
        BayInitialState state{QevDoubleMatrix()};
        state.localTransform.SetTranslation(at);
        state.exactType = BAY_EXACT_TYPE;
        state.scale = 1.0;
        state.objectId = ObjectArray::NextComponentId();
        state.isDoubleDoor = withDoor;
        state.doorInitialState = withDoor ? &door : nullptr;
        state.bayMode = mode;
        state.doorOpenCycles = doorOpenCycles;
        state.idleCycles = idleCycles;
        state.releaseCycles = releaseCycles;
        auto* bay = dynamic_cast<ShipBay*>(ObjectDatabase::CreateMoveableInstance(BAY_CLASS, &state));
        carrier->AddComponent(bay);
        return bay;
    }

    // The record of a new fighter of a squadron in the test region.
    SquadronShipInitialState ShipRecord(int squadron) {
        SquadronShipInitialState record;
        record.exactType = FIGHTER_TYPE;
        record.scale = 1.0;
        record.objectId = Universe().GetExternalId();
        record.spaceRegionId = REGION;
        record.squadronId = squadron;
        return record;
    }

    // A fighter of a squadron, made but entered nowhere.
    SquadronShip* MakeShip(int squadron, const Vector3d<double>& at = Vector3d<double>(0, 0, 0)) {
        SquadronShipInitialState record = ShipRecord(squadron);
        record.transform.SetTranslation(at);
        return dynamic_cast<SquadronShip*>(ObjectDatabase::CreateClassInstance(FIGHTER_CLASS, &record));
    }

    // Posts nothing: runs the register action at once, as every universe does.
    void Register(BayCarrier* carrier, int squadron, ObjId* id = nullptr) {
        SquadronShipInitialState state = ShipRecord(squadron);
        state.addToUniverse = 0;
        if (id) *id = state.objectId;
        base = state.objectId;
        RegisterShipWithBayAction action(RegisterShipWithBayInfo(carrier->GetId(), &state));
        action.Execute(&Universe());
    }

    // Components take the ids of the root being built; making another root
    // the base starts the previous one's count again, so the base moves
    // only when the root changes.
    void UseBase(const ObjId& root) {
        if (root == base)
            return;
        ObjectArray::SetBaseComponentId(root);
        base = root;
    }

    ObjectDatabaseSandbox sandbox;
    TestInternalAction destroyAction{DESTROY_OBJECT_ACTION_TYPE};
    BayDoor bayDoorPrototype{BAYDOOR_CLASS};
    DoubleDoor doubleDoorPrototype{DOUBLEDOOR_CLASS};
    BayDoorDefinition outerDoor{STATION_OUTER_DOOR_EXACT_TYPE, 601002};
    BayDoorDefinition outerDoorPartner{STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, 601003};
    BayDoorDefinition innerDoor{STATION_INNER_DOOR_EXACT_TYPE, 601004};
    BayDoorDefinition innerDoorPartner{STATION_INNER_DOOR_PARTNER_EXACT_TYPE, 601005};
    DoubleDoorDefinition doubleDoorDefinition{DOUBLE_DOOR_EXACT_TYPE, DOUBLE_DOOR_DEFINITION_ID};
    static constexpr int FIGHTER_TYPE = 34;
    static constexpr int CARRIER_TYPE = 22;
    ShipBay bayPrototype{BAY_CLASS};
    DummyComponent dummyPrototype{DUMMY_COMPONENT_CLASS};
    SquadronShip shipPrototype{FIGHTER_CLASS};
    BayCarrier carrierPrototype{CAPITAL_SHIP_CLASS};
    BayDefinition bayDefinition{BAY_EXACT_TYPE, BAY_DEFINITION_ID};
    DummyComponentDefinition dummyDefinition{DUMMY_COMPONENT_EXACT_TYPE, DUMMY_COMPONENT_DEFINITION_ID};
    FighterDefinition fighterDefinition{FIGHTER_TYPE, 511000};
    MoveableDefinition carrierDefinition{CARRIER_TYPE, 501001};
    RegisterShipWithBayAction registerPrototype{REGISTER_SHIP_WITH_BAY_ACTION_TYPE};
    TestWorld world;
    bool ended = false;
    ObjId base;
};
