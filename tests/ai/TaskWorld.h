#pragma once
// The sample game started as the simulation thread starts it (its regions'
// jump gates and planets, the hyperspace beacons, the player's fighter),
// with the ship tasks, the simple strategies and the ship behaviours
// registered, and a task pilot standing in for the fighters' computer
// pilot. A task pilot runs a task given to it directly every think (after
// the base controller's strategy pass, when it has a strategy); the task
// travels in the controller's record, so a saved game carries it.
#include <memory>
#include <vector>

#include "ai/AIPhysicalController.h"
#include "ai/AITask.h"
#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "ai/strategies/SimpleStrategies.h"
#include "ai/tasks/ShipTaskPrototypes.h"
#include "foundation/DataBuffer.h"
#include "objects/Fighter.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/ProgramPilots.h"
#include "tests/fakes/RecordPilot.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/StartedGame.h"
#include "world/ObjectDatabase.h"

class TaskPilot : public AIPhysicalController {
public:
    explicit TaskPilot(int classType) : AIPhysicalController(classType) { SetSampleFrequency(SAMPLE_EVERY_CYCLE); }
    TaskPilot(const TaskPilot& prototype, AbstractThing* owner) : AIPhysicalController(prototype, owner) {}
    TaskPilot(const TaskPilot& source, AbstractThing* owner, CopyTag)
        : AIPhysicalController(source, owner, COPY), task(source.task ? source.task->Clone() : nullptr),
          status(source.status) {}
    TaskPilot(AbstractThing* owner, DataBuffer* buffer) : AIPhysicalController(owner, buffer) {
        buffer->Read(status);
        char has = 0;
        buffer->Read(has);
        if (has)
            task.reset(ObjectDatabase::ReadTask(buffer->Peek<int32_t>(), buffer));
    }

    void Write(DataBuffer* buffer) const override {
        AIPhysicalController::Write(buffer);
        buffer->Write(status, 4);
        buffer->WriteChar(task ? 1 : 0, 1);
        if (task)
            task->Write(buffer);
    }
    BaseController* Clone(AbstractThing* owner) const override { return new TaskPilot(*this, owner, COPY); }
    BaseController* CreateFor(AbstractThing* owner) const override { return new TaskPilot(*this, owner); }
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override {
        return new TaskPilot(owner, buffer);
    }
    void UserHook(int, int) override {}
    bool SelectStrategy() override { return false; }
    bool StrategyIsValid() override { return true; }
    void Think() override {
        AIPhysicalController::Think();
        if (task && status != TASK_COMPLETE)
            status = task->Execute(this);
    }

    std::unique_ptr<AITask> task;
    int32_t status = 0;
};

class TaskWorld {
public:
    static constexpr int FIGHTER = 39;
    static constexpr int OTHER_FIGHTER = 53;

    TaskWorld() {
        RegisterShipTasks();
        RegisterSimpleStrategies();
        game = std::make_unique<StartedGame>(data, 1);
        // The start's gates, planets and beacons are made by the first
        // cycle's actions.
        for (int i = 0; i < 2; ++i)
            RunCycle();
    }
    // The registrations this world made are taken out again after the game.
    ~TaskWorld() { game.reset(); }
    TaskWorld(const TaskWorld&) = delete;
    TaskWorld& operator=(const TaskWorld&) = delete;

    MultiverseMelee& World() { return game->World(); }
    PlayerUniverse& Universe() { return World().GetUniverse(0); }

    bool RunCycle() {
        World().ClearCurrentUniverse();
        const bool ran = game->RunCycle();
        World().SetCurrentUniverse(0);
        return ran;
    }

    // A computer-piloted fighter of a sample type at rest, sorted into its
    // region; the universe stays current.
    Ship* Make(int exactType, int region, const Vector3d<double>& position, ObjId squadron = ObjId(), int side = 0) {
        FighterInitialState state;
        state.exactType = exactType;
        state.raceType = side;
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = region;
        state.squadronId = squadron;
        state.transform.SetTranslation(position);
        state.addToUniverse = 1;
        World().SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&Universe());
        Universe().GetSpaceRegion(region).SortLists();
        return Find(id);
    }
    Ship* Find(ObjId id) {
        Ship* ship = nullptr;
        Universe().GetTypedPointer(id, &ship);
        return ship;
    }
    // The ship's task pilot, under whatever controllers lie over it (a
    // vortex passage lays one on).
    static TaskPilot* PilotOf(Ship* ship) {
        BaseController* c = ship ? ship->GetMyController() : nullptr;
        while (c) {
            if (auto* pilot = dynamic_cast<TaskPilot*>(c))
                return pilot;
            auto* layer = dynamic_cast<AbstractController*>(c);
            c = layer ? layer->GetInnerController() : nullptr;
        }
        return nullptr;
    }
    // Gives the ship's pilot a task made from a record, as a strategy's push
    // would make it.
    static AITask* Give(Ship* ship, int type, const AITaskData& record) {
        TaskPilot* pilot = PilotOf(ship);
        pilot->task.reset(ObjectDatabase::CreateTask(type, &record));
        pilot->status = 0;
        return pilot->task.get();
    }

private:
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
        TaskPilot pilot;
    };

    TaskAndStrategyEntries entries;
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes prototypes;
    GameData data;
    StandIn fighters{SAMPLE_FIGHTER_PILOT_CLASS};
    std::unique_ptr<StartedGame> game;
};
