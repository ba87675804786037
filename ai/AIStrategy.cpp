/*
 * Runs a ship's strategy as a stack of tasks, where the top one acts and the ones below wait.
 * Execute drops tasks that are finished or no longer valid and asks SelectTask for another when
 * none is left; SelectTask is expected to use PushTask. Entry 0 stays null, so the index of the
 * top task is also the number of tasks, and copying, reading and writing all run from 1 to that
 * index.
 */
#include "ai/AIStrategy.h"

#include <string>

#include "ai/AIPhysicalController.h"
#include "ai/AIRecordCheck.h"
#include "ai/AITask.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"

AIStrategy::AIStrategy(int type) : type(type), reserved(0) { ObjectDatabase::RegisterAIStrategy(type, this); }

// A null record gives the invalid type instead of failing.
AIStrategy::AIStrategy(const AIStrategyData* data) : type(data ? data->type : INVALID_AI_STRATEGY_TYPE), reserved(-1) {}

AIStrategy::AIStrategy(const AIStrategy& other)
    : type(other.type), reserved(other.reserved), currentTaskIndex(other.currentTaskIndex),
      taskStatus(other.taskStatus) {
    // Tasks are cloned because each strategy owns its own; entries above the top are empty and
    // need no copy.
    for (int i = 1; i <= currentTaskIndex; ++i)
        if (other.taskStack[i])
            taskStack[i].reset(other.taskStack[i]->Clone());
}

AIStrategy::AIStrategy(DataBuffer* buffer) {
    buffer->Read(type);
    buffer->Read(reserved);
    buffer->Read(currentTaskIndex);
    buffer->Read(taskStatus);
    // Tested before the loop, since the count indexes the array: 19 is the highest that fits, and
    // 20 is refused.
    if (currentTaskIndex >= TASK_STACK_SIZE)
        RefuseAIRecord(buffer, "a strategy of " + std::to_string(currentTaskIndex) + " tasks");
    for (int i = 1; i <= currentTaskIndex; ++i) {
        // Peek leaves the type in the buffer, because ReadTask is given the same buffer and the
        // type opens the task's own record.
        const int32_t taskType = buffer->Peek<int32_t>();
        if (!ObjectDatabase::HasTask(taskType))
            RefuseAIRecord(buffer, "a task of type " + std::to_string(taskType) + " without a prototype");
        taskStack[i].reset(ObjectDatabase::ReadTask(taskType, buffer));
    }
}

AIStrategy::~AIStrategy() = default;

// Entry 0 and entries above the top answer null.
AITask* AIStrategy::TaskAt(int entry) const {
    return entry >= 1 && entry <= currentTaskIndex ? taskStack[entry].get() : nullptr;
}

void AIStrategy::WriteBase(DataBuffer* buffer) const {
    buffer->Write(type, 4);
    buffer->Write(reserved, 4);
    // The count takes one byte, matching the 8-bit field it is read back into.
    buffer->WriteChar(char(currentTaskIndex), 1);
    buffer->Write(taskStatus, 4);
    for (int i = 1; i <= currentTaskIndex; ++i)
        taskStack[i]->Write(buffer);
}

bool AIStrategy::PushTask(int taskType, const AITaskData* data) {
    // A full stack keeps its tasks: the push is reported and dropped.
    ASSERT_AS(currentTaskIndex + 1 < TASK_STACK_SIZE, "currentTaskIndex < TASK_STACK_SIZE");
    // With 18 tasks the next one goes to entry 19; with 19 the sum reaches 20 and the push is
    // dropped.
    if (currentTaskIndex + 1 >= TASK_STACK_SIZE)
        return false;
    // The task is made before the index moves, so a failed creation leaves the stack as it was.
    AITask* task = ObjectDatabase::CreateTask(taskType, data);
    if (!task)
        return false;
    ++currentTaskIndex;
    taskStack[currentTaskIndex].reset(task);
    return true;
}

void AIStrategy::PopTask() {
    if (currentTaskIndex == 0)
        return;
    taskStack[currentTaskIndex].reset();
    --currentTaskIndex;
}

// Loops until a task reports that it is running, the strategy completes or no task can be found.
// With A below B, B completing pops it and A is checked and run within the same call.
int AIStrategy::Execute(AIPhysicalController* controller) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    for (;;) {
        AITask* task = CurrentTask();
        if (!task) {
            // The stack is looked at again after SelectTask, so an answer of true with nothing
            // pushed still counts as no task.
            if (!SelectTask(controller) || !CurrentTask())
                return STRATEGY_NO_TASK;
            // A task just chosen runs once whatever it answers.
            SetTaskStatus(CurrentTask()->Execute(controller));
            return STRATEGY_RUNNING;
        }
        // Validity is asked before each run of a stacked task, as the world may have changed since
        // its last turn.
        if (!task->IsValid(controller)) {
            PopTask();
            continue;
        }
        SetTaskStatus(task->Execute(controller));
        // The switch reads the stored status, so an override of SetTaskStatus that stores
        // something else also steers the loop.
        switch (taskStatus) {
        case TASK_RUNNING:
            return STRATEGY_RUNNING;
        case TASK_COMPLETE:
            if (CompletesWithTask(controller))
                return STRATEGY_COMPLETE;
            PopTask();
            break;
        default:
            // An unknown status is reported and its task popped, so the loop cannot run the same
            // task forever.
            ASSERT_AS(false, "!\"AI task return invalid\\n\"");
            PopTask();
            break;
        }
    }
}

void AIStrategy::SetTarget(const ObjId& targetId, AIPhysicalController* controller) {
    ASSERT_AS(controller, "controller");
    ASSERT_AS(TheCurrentUniverse().IsValid(targetId), "TheCurrentUniverse().IsValid(targetId)");
    // A pilot that a controller above forbids to target (a vortex's, while
    // the ship is in transit) keeps its target as it is; its strategy runs on.
    if (!controller->AllowedToTarget())
        return;
    // The old target is cleared before the new one is set, with this strategy named as the writer
    // of both steps.
    controller->ClearTarget(this);
    controller->SetTarget(this, targetId, 0.0);
}

void AIStrategy::ClearTarget(AIPhysicalController* controller) {
    ASSERT_AS(controller, "controller");
    if (!controller->AllowedToTarget())
        return;
    controller->ClearTarget(this);
}
