#pragma once
// A located world for the turrets' tests: the turret and gun prototypes, one
// turret type that carries guns and one without, the fire-state action, and
// a ship (a box of edge 2 centred on its position) to mount turrets on.
#include <vector>

#include "objects/Turret.h"
#include "sim/PhysicalActions.h"
#include "tests/world/LocatedWorld.h"
#include "world/CollisionType.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

class TurretWorld : public LocatedWorld {
protected:
    static constexpr int TURRET_TYPE = 23;
    static constexpr int BARE_TURRET_TYPE = 50;
    static constexpr int GUNS_TYPE = 27;
    static constexpr float TURN_RATE = 3.0f;
    static constexpr float PITCH_RATE = 2.5f;
    // The guns stand this high above their turret.
    static constexpr double GUN_HEIGHT = 0.5;

    TurretWorld() {
        for (TurretDefinition* def : {&turretDefinition, &bareTurretDefinition}) {
            Define(*def, TURRET_CLASS, 1.0);
            def->turnRate = TURN_RATE;
        }
        turretDefinition.gunType = GUNS_TYPE;
        turretDefinition.gunOffset = Vector3d<double>(0, GUN_HEIGHT, 0);
        Define(gunsDefinition, TURRET_GUNS_CLASS, 0.4);
        gunsDefinition.turnRate = PITCH_RATE;
        if (Universe().GameCycle() < 0) Universe().IncrementGameCycle();
    }
    ~TurretWorld() override { EndWorld(); }

    // A ship of edge 2 at the origin, facing +z, in the test region.
    TestMover* MakeShip() { return Make(OBB_COLLISION, Vector3d<double>(0, 0, 0)); }

    // A turret of `type` mounted on `ship` at `position` (its frame),
    // turned by `heading` degrees, with the limits given.
    Turret* Mount(TestMover* ship, const Vector3d<double>& position, float minYaw = -90, float maxYaw = 90,
                  float minPitch = -45, float maxPitch = 45, int type = TURRET_TYPE, double heading = 0) {
        ObjectArray::SetBaseComponentId(ship->GetId());
        TurretInitialState state(ship->GetTransform());
        state.exactType = type;
        state.objectId = ObjectArray::NextComponentId();
        state.spaceRegionId = REGION;
        state.minYaw = minYaw;
        state.maxYaw = maxYaw;
        state.gunMinPitch = minPitch;
        state.gunMaxPitch = maxPitch;
        state.initialYaw = float(heading);
        state.localTransform.SetTranslationMatrix(position);
        state.localTransform.RotateAboutYAxis(heading);
        state.addToUniverse = 0;
        auto* turret = dynamic_cast<Turret*>(ObjectDatabase::CreateMoveableInstance(TURRET_CLASS, &state));
        ship->AddComponent(turret);
        // A new component takes its place in the world at its first update.
        ship->Update();
        return turret;
    }

    // Something to shoot at, that nothing collides with.
    TestMover* MakeTarget(const Vector3d<double>& at, int region = REGION) {
        return Make(NO_COLLISION, at, Vector3d<double>(0, 0, 0), region);
    }

    // One cycle of the ship and its turrets, as the simulation and the
    // capital ships' AI run them: the update, then each turret sends what
    // its guns want. Answers the fire-state actions filed in the cycle.
    std::vector<SetTurretFireStateInfo> Cycle(TestMover* ship, const std::vector<Turret*>& turrets) {
        ship->Update();
        for (Turret* turret : turrets) turret->UpdateFireState();
        std::vector<SetTurretFireStateInfo> sent;
        for (Action* action : world.Pending())
            if (auto* fireState = dynamic_cast<SetTurretFireStateAction*>(action)) sent.push_back(fireState->Info());
        world.ClearPending();
        return sent;
    }

    template <class D>
    static void Define(D& def, int objectClass, double size) {
        def.objectClass = objectClass;
        def.size = size;
        def.halfSize = size / 2;
        def.collisionType = NO_COLLISION;
        def.mass = def.damagePoints = 1.0;
        def.Prepare();
    }

    Turret turretPrototype{TURRET_CLASS};
    TurretGuns gunsPrototype{TURRET_GUNS_CLASS};
    TurretDefinition turretDefinition{TURRET_TYPE, 603205};
    TurretDefinition bareTurretDefinition{BARE_TURRET_TYPE, 603200};
    TurretGunsDefinition gunsDefinition{GUNS_TYPE, 603100};
    SetTurretFireStateAction fireStateAction{SET_TURRET_FIRE_STATE_ACTION_TYPE};
};
