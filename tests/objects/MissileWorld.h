#pragma once
// A one-player game for the missiles' tests: ships and targets (plain
// moveable things with a box model that weapons can strike), a missile type,
// and the actions a launch and a hit need; cycles run as the simulation
// thread runs them, the world's checksum kept after each.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/Missile.h"
#include "sim/CollisionModel.h"
#include "sim/LaunchMissileAction.h"
#include "sim/ObjectActions.h"
#include "sim/PhysicalActions.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/world/HullWorld.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace missile_world {

using V = Vector3d<double>;

constexpr int SHIP_TYPE = 40;
constexpr int TARGET_TYPE = 41;
constexpr int MISSILE_TYPE = 9;
constexpr int REGION = 3;

// A ship or a target: a moveable thing that enters the current universe
// when it is created, if its state asks to be added.
class Hull : public MoveableThing {
public:
    explicit Hull(int classType) : MoveableThing(classType) {}
    explicit Hull(const MoveableInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    Hull(const Hull&) = default;
    explicit Hull(DataBuffer* buffer) : MoveableThing(buffer) {}

    AbstractThing* Clone() const override { return new Hull(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        auto* hull = new Hull(static_cast<const MoveableInitialState*>(state));
        hull->ApplyDefinition();
        if (hull->TestFlag11()) {
            hull->Move();
            TheCurrentUniverse().AddObject(hull);
        }
        return hull;
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Hull(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
};

// A one-player game in region 3 with ships, targets and missiles; cycles
// run as the simulation thread runs them.
struct MissileGame {
    MissileGame() : game(1), model(hull_world::BoxModel()) {
        ObjectDatabaseTestAccess::SetCollisionModel(SHIP_TYPE, model.get());
        ObjectDatabaseTestAccess::SetCollisionModel(TARGET_TYPE, model.get());
        for (MoveableDefinition* def : {&ship, &target}) {
            hull_world::DefineHull(*def);
            def->Prepare();
        }
        missile.objectClass = MISSILE_CLASS;
        missile.collisionType = VECTOR_COLLISION;
        missile.size = 2.0;
        missile.damageable = true;
        missile.mass = 1.0;
        missile.damagePoints = 10.0;
        missile.baseMaxSpeed = 20.0;
        missile.baseMaxAcceleration = 2.0;
        missile.maxPitchRate = missile.maxYawRate = missile.maxRollRate = 5.625;
        missile.aiControllerClass = AI_DO_NOTHING_CONTROLLER_CLASS;
        missile.damage = 60;
        missile.impactStrength = 0.4;
        missile.lifetime = 160;
        missile.Prepare();
        game.world().SetCurrentUniverse(0);
    }
    ~MissileGame() {
        game.world().DestroyUniverses();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    PlayerUniverse& Universe() { return game.Universe(0); }

    Hull* MakeHull(int type, const V& position, const V& velocity = V(0, 0, 0)) {
        MoveableInitialState state;
        state.exactType = type;
        state.objectId = Universe().GetInternalId();
        state.transform.SetTranslation(position);
        state.velocity = velocity;
        state.spaceRegionId = REGION;
        return static_cast<Hull*>(ObjectDatabase::CreateClassInstance(FIGHTER_CLASS, &state));
    }

    // A missile waiting on the ship at a place in the ship's frame, built
    // as a rack builds its missiles.
    Missile* Arm(Hull* carrier, const V& onShip) {
        MissileInitialState state;
        state.exactType = MISSILE_TYPE;
        state.objectId = ObjectArray::NextComponentIdOf(carrier->GetId());
        state.ownerId = carrier->GetId();
        state.spaceRegionId = carrier->GetSpaceRegionId();
        state.transform = carrier->GetTransform();
        state.localTransform.SetTranslationMatrix(onShip);
        state.locationFlag = 1;
        state.addToUniverse = 0;
        auto* made = static_cast<Missile*>(ObjectDatabase::CreateMoveableInstance(MISSILE_CLASS, &state));
        carrier->AddComponent(made);
        return made;
    }

    // Fires the missile at the target and detaches it, as a rack does.
    ObjId Launch(Hull* carrier, Missile* missile, const ObjId& targetId) {
        missile->Fire(carrier->GetId(), targetId);
        std::unique_ptr<Action> detach(ObjectDatabase::CreateAction(
            DETATCH_COMPONENT_ACTION_TYPE, DetatchComponentInfo(carrier->GetId(), missile->GetId(), false)));
        const ObjId freed = static_cast<DetatchComponentAction&>(*detach).GetNewId();
        detach->Run(&Universe());
        return freed;
    }

    void RunCycles(int cycles) {
        for (int c = 0; c < cycles; ++c) {
            ASSERT_TRUE(game.RunCycle());
            sums.push_back(game.world().UniverseChecksum(0));
            game.world().SetCurrentUniverse(0);
        }
    }

    MeleeGame game;
    std::unique_ptr<CollisionModel> model;
    Hull hullPrototype{FIGHTER_CLASS};
    Missile missilePrototype{MISSILE_CLASS};
    ObjectCollideAction collidePrototype{OBJECT_COLLIDE_ACTION_TYPE};
    DetatchComponentAction detachPrototype{DETATCH_COMPONENT_ACTION_TYPE};
    LaunchMissileAction launchPrototype{LAUNCH_MISSILE_ACTION_TYPE};
    MoveableDefinition ship{SHIP_TYPE, 1};
    MoveableDefinition target{TARGET_TYPE, 2};
    MissileDefinition missile{MISSILE_TYPE, 302091};
    std::vector<uint32_t> sums;
};

} // namespace missile_world
