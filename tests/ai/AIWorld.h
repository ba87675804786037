#pragma once
// The behaviour tests' one-universe world with the scripted ship AI: the
// script pilot stands for the fighters' computer pilot, the script strategy,
// the status strategy, the script task and the status task are registered,
// and the actions the AI posts (records, target events, reports) run, the
// records' ones counted.
#include "sim/CommandActions.h"
#include "sim/PhysicalActions.h"
#include "tests/ai/BehaviorWorld.h"
#include "tests/ai/ScriptedAI.h"

// The send-report action, counted with its addressee.
class CountedReportAction : public SendReportAction {
public:
    inline static int sent = 0;
    inline static ObjId lastTo;
    using SendReportAction::SendReportAction;
    Action* Create(const ActionInfo& info) const override {
        const auto& report = static_cast<const SendReportInfo&>(info);
        ++sent;
        lastTo = report.toId;
        return new CountedReportAction(report);
    }
    static void Reset() {
        sent = 0;
        lastTo = nullId;
    }
};

class AIWorld : public BehaviorWorld {
protected:
    static constexpr int PILOT_CLASS = AI_FIGHTER_TEST_CONTROLLER_CLASS;
    static constexpr int STATUS_STRATEGY = AI_TEST_TASK_STRATEGY;
    static constexpr int STATUS_TASK = AI_TEST_BEHAVIOR_TASK;
    static constexpr int FACTION = 3;

    AIWorld() {
        ScriptPilot::ResetScripts();
        CountedUpdate::Reset();
        CountedReportAction::Reset();
        def.aiControllerClass = PILOT_CLASS;
        def.humanControllerClass = PILOT_CLASS;
        def.remoteControllerClass = PILOT_CLASS;
    }
    ~AIWorld() override {
        game.world().DestroyUniverses();
        ScriptPilot::ResetScripts();
    }

    // A computer-piloted ship of the test faction, in a region of choice.
    Ship* MakeAIShip(const V& position, int region = REGION) {
        ShipInitialState state;
        state.exactType = SHIP_TYPE;
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = region;
        state.raceType = FACTION;
        state.transform.SetTranslation(position);
        state.addToUniverse = 1;
        game.world().SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&game.Universe(0));
        game.Universe(0).GetSpaceRegion(region).SortLists();
        Ship* ship = nullptr;
        game.Universe(0).GetTypedPointer(id, &ship);
        return ship;
    }
    static ScriptPilot* AIOf(Ship* ship) { return dynamic_cast<ScriptPilot*>(ship->GetMyController()); }
    // A whole cycle of the game, the universe left current.
    void Cycle() {
        ASSERT_TRUE(game.RunCycle());
        game.world().SetCurrentUniverse(0);
    }

    PrototypeSlot<AIStrategy> scriptSlot{AI_TEST_STRATEGY};
    PrototypeSlot<AIStrategy> statusSlot{STATUS_STRATEGY};
    PrototypeSlot<AITask> scriptTaskSlot{AI_TEST_TASK};
    PrototypeSlot<AITask> statusTaskSlot{STATUS_TASK};
    ScriptStrategy scriptStrategy{AI_TEST_STRATEGY};
    StatusStrategy statusStrategy{STATUS_STRATEGY};
    ScriptTask scriptTask{AI_TEST_TASK};
    StatusTask statusTask{STATUS_TASK};
    ScriptPilot scriptPilot{PILOT_CLASS};
    InternalGameEventAction eventPrototype{INTERNAL_GAME_EVENT_ACTION_TYPE};
    CountedReportAction reportPrototype{SEND_REPORT_ACTION_TYPE};
};
