#pragma once
// A small world of the sample game's own ships: the program's object
// database loaded from the sample data (its fighter and capital ship
// definitions, weapons and projectiles), one melee universe with its
// regions and nothing in them, and the test pilot standing in for the
// computer pilots of fighters and capital ships, so that every ship made
// here carries the fake neighbourhood the steering reads. The benchmarks use
// it too.
#include <memory>

#include "net/Messenger.h"
#include "objects/CapitalShip.h"
#include "objects/Fighter.h"
#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/TestPilot.h"
#include "tests/fakes/RecordPilot.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/StartedGame.h"
#include "world/AbstractThing.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

class SampleShipWorld {
public:
    // Exact types of the sample game.
    static constexpr int FIGHTER = 39;
    static constexpr int OTHER_FIGHTER = 53;
    static constexpr int DESTROYER = 28;
    static constexpr int REGION = 3;

    SampleShipWorld() {
        ObjectArray::ResetIds();
        Messenger::Create(1);
        melee = new MultiverseMelee(1, 0);
        InstallMultiverse(melee);
        melee->StartWithoutWorld();
        melee->SetCurrentUniverse(0);
    }
    ~SampleShipWorld() {
        melee->DestroyUniverses();
        delete melee;
        Messenger::Destroy();
        InstallMultiverse(nullptr);
        ObjectArray::ResetIds();
        ObjId::SetNumPlayers(1);
        AbstractThing::ClearSuperiorKeyMap();
        BaseController::ResetSampleSchedule();
    }
    SampleShipWorld(const SampleShipWorld&) = delete;
    SampleShipWorld& operator=(const SampleShipWorld&) = delete;

    PlayerUniverse& Universe() { return melee->GetUniverse(0); }
    MultiverseMelee& Melee() { return *melee; }

    // One cycle as the simulation thread runs it: Process, then unless it
    // must wait the update, generate and finish phases. The universe is
    // current again afterwards.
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

    // A computer-piloted ship of a sample type, made as the game makes it,
    // at rest; the universe stays current.
    Ship* Make(int exactType, const Vector3d<double>& position, ObjId squadron = ObjId()) {
        std::unique_ptr<ShipInitialState> state;
        if (exactType == DESTROYER)
            state = std::make_unique<CapitalShipInitialState>();
        else
            state = std::make_unique<FighterInitialState>();
        state->exactType = exactType;
        state->pilot = COMPUTER_PILOT;
        state->spaceRegionId = REGION;
        state->squadronId = squadron;
        state->transform.SetTranslation(position);
        state->addToUniverse = 1;
        melee->SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, *state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&Universe());
        // Sorted into the region's lists, as its next update would: the
        // pilots' nearby queries walk them.
        Universe().GetSpaceRegion(REGION).SortLists();
        Ship* ship = nullptr;
        Universe().GetTypedPointer(id, &ship);
        return ship;
    }
    static TestPilot* PilotOf(Ship* ship) { return dynamic_cast<TestPilot*>(ship->GetMyController()); }

private:
    // Takes a controller class's prototype out while a test pilot stands in.
    class StandIn {
    public:
        explicit StandIn(int type)
            : type(type), previous(ObjectDatabaseTestAccess::ReplaceController(type, nullptr)), pilot(type) {}
        ~StandIn() { ObjectDatabaseTestAccess::ReplaceController(type, previous); }
        StandIn(const StandIn&) = delete;
        StandIn& operator=(const StandIn&) = delete;

    private:
        int type;
        BaseController* previous;
        TestPilot pilot;
    };

    GameData data;
    StandIn fighters{SAMPLE_FIGHTER_PILOT_CLASS};
    StandIn capitalShips{AI_CAPITAL_SHIP_CONTROLLER_CLASS};
    StandIn responsePatrols{AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS}; // the destroyer's
    MultiverseMelee* melee = nullptr;
};
