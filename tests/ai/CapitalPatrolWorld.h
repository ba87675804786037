#pragma once
// A small world of the sample game's ships flown by their real computer
// pilots: the program's object database loaded from the sample data, the
// ship tasks, strategies and pilots entered (and taken out again at the end,
// as far as this world entered them), one melee universe with its regions
// and nothing in them. A ship type's computer pilot can be changed for the
// fixture's life, so that any pilot class can fly a sample hull.
#include <map>
#include <memory>

#include "ai/controllers/AIShipControllers.h"
#include "net/Messenger.h"
#include "objects/CapitalShip.h"
#include "objects/Fighter.h"
#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/ProgramPilots.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/StartedGame.h"
#include "world/AbstractThing.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/ObjectTypes.h"

class CapitalPatrolWorld {
public:
    // Exact types of the sample game.
    static constexpr int DESTROYER = 28; // fourteen turrets
    static constexpr int CARRIER = 22;   // eight turrets
    static constexpr int FIGHTER = 39;
    static constexpr int REGION = 3;

    CapitalPatrolWorld() {
        ObjectArray::ResetIds();
        Messenger::Create(1);
        melee = new MultiverseMelee(1, 0);
        InstallMultiverse(melee);
        melee->StartWithoutWorld();
        melee->SetCurrentUniverse(0);
    }
    ~CapitalPatrolWorld() {
        melee->DestroyUniverses();
        delete melee;
        Messenger::Destroy();
        InstallMultiverse(nullptr);
        ObjectArray::ResetIds();
        ObjId::SetNumPlayers(1);
        AbstractThing::ClearSuperiorKeyMap();
        BaseController::ResetSampleSchedule();
        for (const auto& [type, pilot] : pilots)
            ObjectDef(type)->aiControllerClass = pilot;
    }
    CapitalPatrolWorld(const CapitalPatrolWorld&) = delete;
    CapitalPatrolWorld& operator=(const CapitalPatrolWorld&) = delete;

    PlayerUniverse& Universe() { return melee->GetUniverse(0); }
    MultiverseMelee& Melee() { return *melee; }

    // Ships of this type made from now on get this computer pilot.
    void Pilot(int exactType, int controllerClass) {
        ObjectDefinition* def = ObjectDef(exactType);
        pilots.emplace(exactType, def->aiControllerClass);
        def->aiControllerClass = controllerClass;
    }

    // One cycle as the simulation thread runs it; the universe is current
    // again afterwards.
    bool RunCycle() {
        melee->ClearCurrentUniverse();
        melee->Process();
        const bool ran = !melee->MustWait();
        if (ran) {
            melee->Update();
            melee->Generate();
            melee->Finish();
        }
        melee->SetCurrentUniverse(0);
        return ran;
    }

    // A computer-piloted ship of a sample type, made as the game makes it.
    Ship* Make(int exactType, const Vector3d<double>& position, int squadron, int faction) {
        std::unique_ptr<ShipInitialState> state;
        if (exactType == DESTROYER || exactType == CARRIER)
            state = std::make_unique<CapitalShipInitialState>();
        else
            state = std::make_unique<FighterInitialState>();
        state->exactType = exactType;
        state->pilot = COMPUTER_PILOT;
        state->spaceRegionId = REGION;
        state->raceType = faction;
        state->squadronId = ObjId(squadron);
        state->transform.SetTranslation(position);
        state->addToUniverse = 1;
        melee->SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, *state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&Universe());
        Universe().GetSpaceRegion(REGION).SortLists();
        Ship* ship = nullptr;
        Universe().GetTypedPointer(id, &ship);
        return ship;
    }
    Ship* Find(const ObjId& id) {
        Ship* ship = nullptr;
        return Universe().GetTypedPointer(id, &ship) ? ship : nullptr;
    }

private:
    GameData data;
    // The test program's stand-ins give way to the capital-ship and
    // demonstration pilots.
    ProgramPilots own{AI_CAPITAL_SHIP_CONTROLLER_CLASS,          AI_CAPITAL_TEST_CONTROLLER_CLASS,
                      AI_TEST_STRATEGY_CONTROLLER_CLASS,         AI_TEST_TASK_CONTROLLER_CLASS,
                      AI_TEST_BEHAVIOR_CONTROLLER_CLASS,         AI_FIGHTER_PATROL_LOOP_CONTROLLER_CLASS,
                      AI_FIGHTER_RANDOM_NAV_CONTROLLER_CLASS,    AI_FIGHTER_JITTERBUG_NAV_CONTROLLER_CLASS,
                      AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS,      AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS,
                      AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS,    AI_DEMO_FTR_RESPONSE_PATROL_CONTROLLER_CLASS};
    std::map<int, int32_t> pilots;
    MultiverseMelee* melee = nullptr;
};
