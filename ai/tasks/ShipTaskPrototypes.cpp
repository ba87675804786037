/*
 * Gives the object database a prototype for each ship task type, passing over the types it already
 * holds.
 */
#include "ai/tasks/ShipTaskPrototypes.h"

#include "ai/tasks/AIFtrFtrAttackTask.h"
#include "ai/tasks/DemoTasks.h"
#include "ai/tasks/NavigationTasks.h"
#include "world/ObjectDatabase.h"

namespace {

template <class Task, int Type>
void Enter() {
    if (ObjectDatabase::HasTask(Type))
        return;
    // Type is a template argument, so the six types sharing AIDoNothingTask still get six separate
    // objects. Static, because the database is handed its address.
    static Task prototype(Type);
    // Asked again after the construction, so that a type entered meanwhile is not registered
    // twice.
    if (!ObjectDatabase::HasTask(Type))
        RegisterAITask(Type, &prototype);
}

} // namespace

void RegisterShipTasks() {
    Enter<AIPilotToLocationTask, GO_TO_LOCATION_TASK>();
    Enter<AIFormationFlightTask, FORMATION_FLIGHT_TASK>();
    Enter<AIDoNothingTask, 2>();
    Enter<AIDoNothingTask, PATROL_LOOP_TASK>();
    Enter<AIFtrFtrAttackTask, FTR_FTR_ATTACK_TASK>();
    Enter<AIDoNothingTask, FTR_CAPSHIP_ATTACK_TASK>();
    Enter<AIDoNothingTask, 6>();
    Enter<AIDoNothingTask, 7>();
    Enter<AIDoNothingTask, DO_NOTHING_TASK>();
    Enter<AITestTask, AI_TEST_TASK>();
    Enter<AITestBehaviorTask, AI_TEST_BEHAVIOR_TASK>();
    Enter<AIRandomNavTask, RANDOM_NAV_TASK>();
    Enter<AIJitterbugNavTask, JITTERBUG_NAV_TASK>();
    Enter<AIDemoPatrolLoopTask, DEMO_PATROL_LOOP_TASK>();
    Enter<AIDemoSimpleAttackTask, DEMO_SIMPLE_ATTACK_TASK>();
}
