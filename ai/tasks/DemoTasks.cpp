/*
 * Each task here runs one fixed behaviour category. CreateFromData turns a task record of the
 * matching class into a new task, and SelectBehavior fills a behaviour record, hands it to
 * ChangeBehavior and lets task_frame::Installed check what is then current. The record has to be
 * complete before ChangeBehavior, since nothing is set on the behaviour afterwards. The tasks add
 * no state of their own, so every selection starts afresh.
 */
#include "ai/tasks/DemoTasks.h"

#include <cmath>

#include "ai/AIConstants.h"
#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/tasks/TaskFrame.h"
#include "foundation/AssertAs.h"

AITask* AITestTask::CreateFromData(const AITaskData* data) const {
    // The cast gives null for a null pointer as well as for a record of another class, so both end
    // in the assertion and a null task.
    auto* record = dynamic_cast<const AITestTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AITestTaskData*>(data)");
    return record ? new AITestTask(record) : nullptr;
}

int32_t AITestTask::DrawLifetime(AIPhysicalController* controller) {
    // The sum is truncated, not its parts: a minimum of 10.5 with a draw of 0.6 makes 11.1, so 11
    // seconds and 176 cycles.
    const double t = controller->Random().RandomRange(0.0, aiConstants.fighterBehaviorTimeoutVariation);
    return 16 * static_cast<int32_t>(std::trunc(t + aiConstants.fighterMinBehaviorTimeout));
}

bool AITestTask::SelectBehavior(AIPhysicalController* controller) {
    AIFtr4DOFFtrAttackBehaviorData data(1.0, controller);
    // Drawn anew for each selection, so successive attacks differ in length.
    data.lifetime = DrawLifetime(controller);
    ChangeBehavior(controller, FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, data);
    return task_frame::Installed(this, controller, FTR_FTR_ATTACK_BEHAVIOR_CATEGORY,
                                 "CurrentBehavior()->GetCategory() == FTR_FTR_ATTACK_BEHAVIOR_CATEGORY");
}

AITask* AITestBehaviorTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AITestBehaviorTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AITestBehaviorTaskData*>(data)");
    return record ? new AITestBehaviorTask(record) : nullptr;
}

bool AITestBehaviorTask::SelectBehavior(AIPhysicalController* controller) {
    // Throttle comes from the shared navigation default, not from the task's record.
    AITestBehaviorData data(aiConstants.defaultNavigationalThrottleSetting, controller);
    ChangeBehavior(controller, AI_TEST_BEHAVIOR_CATEGORY, data);
    return task_frame::Installed(this, controller, AI_TEST_BEHAVIOR_CATEGORY,
                                 "CurrentBehavior()->GetCategory() == AI_TEST_BEHAVIOR_CATEGORY");
}

AITask* AIDemoSimpleAttackTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AIDemoSimpleAttackTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIDemoSimpleAttackTaskData*>(data)");
    return record ? new AIDemoSimpleAttackTask(record) : nullptr;
}

bool AIDemoSimpleAttackTask::SelectBehavior(AIPhysicalController* controller) {
    // The record's lifetime stays -1: the simple attack never times out.
    AIDemoSimpleAttackBehaviorData data(ATTACK_THROTTLE, controller);
    ChangeBehavior(controller, SIMPLE_ATTACK_BEHAVIOR_CATEGORY, data);
    return task_frame::Installed(this, controller, SIMPLE_ATTACK_BEHAVIOR_CATEGORY,
                                 "CurrentBehavior()->GetCategory() == SIMPLE_ATTACK_BEHAVIOR_CATEGORY");
}
