/*
 * Plans the task of each navigation strategy and makes the strategies from their creation records.
 * Three of them fill a local task record and hand it to PushChecked, which pushes it and confirms
 * the type on top; the squadron patrol leaves both steps to PushSquadronPatrol. The local records
 * end with SelectTask, so nothing may hold on to their addresses after the push.
 */
#include "ai/strategies/NavigationStrategies.h"

#include "ai/AIPhysicalController.h"
#include "ai/AITask.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "ai/strategies/StrategyRegistration.h"
#include "ai/strategies/ThreatResponseStrategies.h"
#include "ai/tasks/AITaskRecords.h"
#include "foundation/AssertAs.h"

namespace {

// Pushes a task and checks that it is the one on top.
void PushChecked(AIStrategy& strategy, int taskType, const AITaskData& record, const char* typeCheck) {
    strategy.PushTask(taskType, &record);
    ASSERT_AS(strategy.CurrentTask(), "CurrentTask()");
    // The pointer is tested again because the check above only reports: with no task on top, this
    // one must fail without reading a type.
    ASSERT_AS(strategy.CurrentTask() && strategy.CurrentTask()->GetType() == taskType, typeCheck);
}

} // namespace

// The loop is flown by the patrol-loop task its record names: the type
// registered for plain patrol loops only idles.
bool AIPatrolLoopStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    AIPilotPatrolLoopTaskData record;
    const Vector3d<double> loop[] = {{500, 100, 2000}, {1000, -100, -1000}, {-500, -500, -1500}, {-1000, 300, 1000}};
    // The count, the loop bound and the length of the array above must stay equal when the route
    // changes.
    record.numberOfWaypoints = 4;
    for (int i = 0; i < 4; ++i)
        record.waypoints[i] = loop[i];
    PushChecked(*this, DEMO_PATROL_LOOP_TASK, record, "CurrentTask()->GetType() == DEMO_PATROL_LOOP_TASK");
    return true;
}

AIStrategy* AIPatrolLoopStrategy::CreateFromData(const AIStrategyData* data) const {
    // Only reports a record of another kind; the strategy is made all the same, as its constructor
    // takes the base record type.
    ASSERT_AS(dynamic_cast<const AIPatrolLoopStrategyData*>(data),
              "dynamic_cast<const AIPatrolLoopStrategyData*>(data)");
    return new AIPatrolLoopStrategy(data);
}

bool AIRandomNavStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    AIRandomNavTaskData record;
    // The vertical range is a third of the other two, 1000 against 3000.
    record.randomizationRanges = Vector3d<double>(3000.0, 1000.0, 3000.0);
    PushChecked(*this, RANDOM_NAV_TASK, record, "CurrentTask()->GetType() == RANDOM_NAV_TASK");
    return true;
}

AIStrategy* AIRandomNavStrategy::CreateFromData(const AIStrategyData* data) const {
    ASSERT_AS(dynamic_cast<const AIRandomNavStrategyData*>(data), "dynamic_cast<const AIRandomNavStrategyData*>(data)");
    return new AIRandomNavStrategy(data);
}

bool AIJitterbugNavStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    const AIJitterbugNavTaskData record;
    PushChecked(*this, JITTERBUG_NAV_TASK, record, "CurrentTask()->GetType() == JITTERBUG_NAV_TASK");
    return true;
}

AIStrategy* AIJitterbugNavStrategy::CreateFromData(const AIStrategyData* data) const {
    ASSERT_AS(dynamic_cast<const AIJitterbugNavStrategyData*>(data),
              "dynamic_cast<const AIJitterbugNavStrategyData*>(data)");
    return new AIJitterbugNavStrategy(data);
}

bool AIDemoPatrolLoopStrategy::SelectTask(AIPhysicalController* controller) {
    // The answer is not passed on: a squadron without a route pushes nothing, and SelectTask still
    // says true.
    PushSquadronPatrol(*this, controller);
    return true;
}

AIStrategy* AIDemoPatrolLoopStrategy::CreateFromData(const AIStrategyData* data) const {
    ASSERT_AS(dynamic_cast<const AIDemoPatrolLoopStrategyData*>(data),
              "dynamic_cast<const AIDemoPatrolLoopStrategyData*>(data)");
    return new AIDemoPatrolLoopStrategy(data);
}

void RegisterNavigationStrategies() {
    EnterStrategy<AIPatrolLoopStrategy>(PATROL_LOOP_STRATEGY);
    EnterStrategy<AIRandomNavStrategy>(RANDOM_NAV_STRATEGY);
    EnterStrategy<AIJitterbugNavStrategy>(JITTERBUG_NAV_STRATEGY);
    EnterStrategy<AIDemoPatrolLoopStrategy>(DEMO_PATROL_LOOP_STRATEGY);
}
