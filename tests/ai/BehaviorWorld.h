#pragma once
// A one-universe melee game for the behaviour tests: a ship class, a ship
// definition (exact type 34, turn rates 90 degrees a cycle) and the test
// pilot registered in the game's object database sandbox, the probe
// behaviour in a behaviour database sandbox of its own (registered before
// the game starts, so the universe's copy holds it), and the creation and
// ship-control actions. Ships are made as the game makes them.
#include <gtest/gtest.h>

#include <memory>

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "objects/Ship.h"
#include "objects/ShipDefinition.h"
#include "sim/ObjectActions.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SendableActions.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/ProbeBehavior.h"
#include "tests/ai/TestPilot.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/MeleeGame.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

class PilotedShip : public Ship {
public:
    explicit PilotedShip(int classType) : Ship(classType) {}
    explicit PilotedShip(const ShipInitialState* state) : Ship(INVALID_CLASS_TYPE, state) {}
    PilotedShip(const PilotedShip&) = default;
    explicit PilotedShip(DataBuffer* buffer) : Ship(buffer) {}

    AbstractThing* Clone() const override { return new PilotedShip(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* info) const override {
        auto ship = std::make_unique<PilotedShip>(dynamic_cast<const ShipInitialState*>(info));
        ship->ApplyDefinition();
        PilotedShip* made = ship.release();
        if (info->addToUniverse)
            TheCurrentUniverse().AddObject(made);
        return made;
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new PilotedShip(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new ShipInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new ShipInitialState; }
};

class PilotedShipDefinition : public ShipDefinition {
public:
    using ShipDefinition::ShipDefinition;
    unsigned GetSize() const override { return RECORD_SIZE; }
};

// The update-object-data action that carries a computer pilot's records to
// its ship, counted by the records it carries.
class CountedUpdate : public UpdateObjectDataAction {
public:
    inline static int targeting = 0, navigation = 0, dock = 0;
    using UpdateObjectDataAction::UpdateObjectDataAction;
    Action* Create(const ActionInfo& info) const override {
        const auto& update = static_cast<const UpdateObjectDataInfo&>(info);
        targeting += (update.flags & UpdateObjectDataInfo::TARGETING) ? 1 : 0;
        navigation += (update.flags & UpdateObjectDataInfo::NAVIGATION) ? 1 : 0;
        dock += (update.flags & UpdateObjectDataInfo::DOCK) ? 1 : 0;
        return new CountedUpdate(update);
    }
    static void Reset() { targeting = navigation = dock = 0; }
};

class BehaviorWorld : public testing::Test {
protected:
    using V = Vector3d<double>;
    static constexpr int REGION = 3;
    static constexpr int SHIP_TYPE = 34;
    static constexpr double RATE = 90.0;

    BehaviorWorld() {
        ProbeBehavior::goal = V(0, 0, 10000);
        ProbeBehavior::scripted.clear();
        ProbeBehavior::executions = 0;
        TestPilot::throttle = 0.8;
        TestPilot::lifetime = -1;
        def.objectClass = TRANSPORT_SHIP_CLASS;
        def.genericType = SHIP_GENERIC_TYPE;
        def.generalType = FIGHTER_GENERAL_TYPE;
        def.size = 4.0;
        def.baseMaxSpeed = 10.0;
        def.baseMaxAcceleration = 1.0;
        def.mass = 5.0;
        def.damagePoints = 200.0;
        def.maxPitchRate = def.maxYawRate = def.maxRollRate = RATE;
        def.aiControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
        def.humanControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
        def.remoteControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
        def.Prepare();
        if (game.Universe(0).GameCycle() < 0)
            game.Universe(0).IncrementGameCycle();
    }
    ~BehaviorWorld() override {
        game.world().DestroyUniverses();
        ProbeBehavior::scripted.clear();
    }

    // A computer-piloted ship, made in the universe and left current.
    Ship* MakeShip(const V& position = V(0, 0, 0), const QevDoubleMatrix* orientation = nullptr) {
        ShipInitialState state;
        state.exactType = SHIP_TYPE;
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = REGION;
        if (orientation)
            state.transform = *orientation;
        state.transform.SetTranslation(position);
        state.addToUniverse = 1;
        game.world().SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&game.Universe(0));
        // Sorted into the region's lists, as its next update would: the
        // pilots' nearby queries walk them.
        game.Universe(0).GetSpaceRegion(REGION).SortLists();
        Ship* ship = nullptr;
        game.Universe(0).GetTypedPointer(id, &ship);
        return ship;
    }
    static TestPilot* PilotOf(Ship* ship) { return dynamic_cast<TestPilot*>(ship->GetMyController()); }

    // A working probe behaviour as the database makes it.
    std::unique_ptr<ProbeBehavior> MakeProbe(double throttle, int32_t lifetime = -1) {
        AITestBehaviorData data(throttle, nullptr);
        data.lifetime = lifetime;
        game.world().SetCurrentUniverse(0);
        return std::unique_ptr<ProbeBehavior>(static_cast<ProbeBehavior*>(
            AIBehaviorDatabase::SelectBehavior(SHIP_TYPE, AI_TEST_BEHAVIOR_CATEGORY, 0, 50, &data)));
    }

    BehaviorDatabaseSandbox behaviors;
    ProbeBehavior probePrototype{ProbeBehavior::TYPE, -1, AI_TEST_BEHAVIOR_CATEGORY};
    MeleeGame game{1};
    PilotedShip shipPrototype{TRANSPORT_SHIP_CLASS};
    TestPilot pilotPrototype{AI_FIGHTER_CONTROLLER_CLASS};
    CreateObjectAction createPrototype{CREATE_OBJECT_ACTION_TYPE};
    PlayerShipControlAction controlPrototype{PLAYER_SHIP_CONTROL_ACTION_TYPE};
    CountedUpdate updatePrototype{UPDATE_OBJECT_DATA_ACTION_TYPE};
    PilotedShipDefinition def{SHIP_TYPE, 521000};
};
