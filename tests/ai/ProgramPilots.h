#pragma once
// The program's own ship pilots, with the tasks and strategies they install,
// entered for the life of a test in place of the test program's stand-ins
// under the classes named; whatever held those places (and no more than this
// entered) is back at the end.
#include <initializer_list>
#include <map>
#include <span>

#include "ai/controllers/AIShipControllers.h"
#include "objects/controllers/BaseController.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "world/ObjectDatabase.h"

// Task and strategy prototypes entered while it lives are taken out again at
// its end; those that were there stay.
class TaskAndStrategyEntries {
public:
    TaskAndStrategyEntries() {
        for (int type = 0; type < NUMBER_OF_AI_TASK_TYPES; ++type)
            hadTask[type] = ObjectDatabase::HasTask(type);
        for (int type = 0; type < NUMBER_OF_AI_STRATEGY_TYPES; ++type)
            hadStrategy[type] = ObjectDatabase::HasStrategy(type);
    }
    ~TaskAndStrategyEntries() {
        for (int type = 0; type < NUMBER_OF_AI_TASK_TYPES; ++type)
            if (!hadTask[type])
                ObjectDatabaseTestAccess::ReplaceTask(type, nullptr);
        for (int type = 0; type < NUMBER_OF_AI_STRATEGY_TYPES; ++type)
            if (!hadStrategy[type])
                ObjectDatabaseTestAccess::ReplaceStrategy(type, nullptr);
    }
    TaskAndStrategyEntries(const TaskAndStrategyEntries&) = delete;
    TaskAndStrategyEntries& operator=(const TaskAndStrategyEntries&) = delete;

private:
    bool hadTask[NUMBER_OF_AI_TASK_TYPES] = {};
    bool hadStrategy[NUMBER_OF_AI_STRATEGY_TYPES] = {};
};

// Every class the sample melee's ships fly under, the people's ships' stand-in
// and the remote pilots among them: the set a whole game of the program needs.
inline constexpr int MELEE_PILOT_CLASSES[] = {
    AI_DO_NOTHING_CONTROLLER_CLASS,       AI_FIGHTER_CONTROLLER_CLASS,
    AI_TRANSPORT_CONTROLLER_CLASS,        AI_CAPITAL_SHIP_CONTROLLER_CLASS,
    AI_FIGHTER_TEST_CONTROLLER_CLASS,     AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS,
    AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS,
    REMOTE_FIGHTER_CONTROLLER_CLASS,      REMOTE_CAPITAL_CONTROLLER_CLASS,
    AI_CAPITAL_TEST_CONTROLLER_CLASS};

class ProgramPilots {
public:
    ProgramPilots(std::initializer_list<int> replaced) : ProgramPilots(std::span<const int>(replaced.begin(), replaced.size())) {}
    explicit ProgramPilots(std::span<const int> replaced) {
        for (int type : replaced)
            previous[type] = ObjectDatabaseTestAccess::ReplaceController(type, nullptr);
        for (int type = 0; type < NUMBER_OF_CONTROLLER_CLASS_TYPES; ++type)
            hadController[type] = ObjectDatabase::HasControllerClass(type);
        RegisterShipControllers();
    }
    ~ProgramPilots() {
        for (int type = 0; type < NUMBER_OF_CONTROLLER_CLASS_TYPES; ++type)
            if (!hadController[type])
                ObjectDatabaseTestAccess::ReplaceController(type, nullptr);
        for (const auto& [type, pilot] : previous)
            ObjectDatabaseTestAccess::ReplaceController(type, pilot);
    }
    ProgramPilots(const ProgramPilots&) = delete;
    ProgramPilots& operator=(const ProgramPilots&) = delete;

private:
    TaskAndStrategyEntries entries;
    bool hadController[NUMBER_OF_CONTROLLER_CLASS_TYPES] = {};
    std::map<int, BaseController*> previous;
};
