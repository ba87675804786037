/*
 * Drives one behaviour at a time and turns its status into the task's own. Execute runs the
 * current behaviour; when there is none, or it has finished without ending the task, the derived
 * class's SelectBehavior is asked for another, which then runs within the same call.
 * CompletesWithBehavior decides whether a finished behaviour also ends the task. WriteBase and the
 * buffer constructor must keep the same field order, or saved tasks cannot be read back.
 */
#include "ai/AITask.h"

#include <string>

#include "ai/AIPhysicalController.h"
#include "ai/AIRecordCheck.h"
#include "ai/behaviors/AIBehavior.h"
#include "ai/behaviors/AIBehaviorDatabase.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "world/AbstractThing.h"
#include "world/ObjectDatabase.h"

AITask::AITask(int type) : type(type), reserved(0) { ObjectDatabase::RegisterAITask(type, this); }

AITask::AITask(const AITaskData* data) : type(data ? data->type : INVALID_AI_TASK_TYPE), reserved(-1) {}

AITask::AITask(const AITask& other)
    : type(other.type), reserved(other.reserved), behavior(other.behavior ? other.behavior->Clone() : nullptr),
      behaviorCategory(other.behaviorCategory) {}

AITask::AITask(DataBuffer* buffer) {
    buffer->Read(type);
    buffer->Read(reserved);
    buffer->Read(behaviorCategory);
    buffer->Read(behaviorStatus);
    int32_t behaviorType = 0;
    buffer->Read(behaviorType);
    if (behaviorType == INVALID_AI_BEHAVIOR_TYPE)
        return;
    if (behaviorType < 0 || behaviorType >= NUMBER_OF_AI_BEHAVIOR_TYPES)
        RefuseAIRecord(buffer, "a task's behaviour of type " + std::to_string(behaviorType));
    behavior.reset(AIBehaviorDatabase::CreateFromBuffer(behaviorType, buffer));
    // The type stands twice in the stream: once here to pick the prototype, then again as the
    // first field of the behaviour's own record. The two must agree.
    if (!behavior || behavior->GetType() != behaviorType)
        RefuseAIRecord(buffer, "a task's behaviour that is not of type " + std::to_string(behaviorType));
}

AITask::~AITask() = default;

void AITask::WriteBase(DataBuffer* buffer) const {
    buffer->Write(type, 4);
    buffer->Write(reserved, 4);
    buffer->Write(behaviorCategory, 4);
    buffer->Write(behaviorStatus, 4);
    const int32_t behaviorType = behavior ? behavior->GetType() : int32_t{INVALID_AI_BEHAVIOR_TYPE};
    buffer->Write(behaviorType, 4);
    if (behavior)
        behavior->Write(buffer);
}

void AITask::ChangeBehavior(AIPhysicalController* controller, int category, const AIBehaviorData& newData) {
    ASSERT_AS(category == newData.category, "category == newData.category");
    behaviorCategory = category;
    // The old behaviour is destroyed before the new one is chosen, so newData must not refer to
    // anything it owns.
    behavior.reset();
    // The order of the arguments is the order of the draws: the selection
    // value comes from the pilot's own generator.
    const int exactType = controller->GetOwner()->GetExactType();
    const int skill = controller->SkillLevel();
    const int selection = controller->SelectionValue();
    // A creation record of the wrong class yields nullptr here; the task then has no behaviour and
    // the next Execute selects again.
    behavior.reset(AIBehaviorDatabase::SelectBehavior(exactType, category, skill, selection, &newData));
}

int AITask::RunNewBehavior(AIPhysicalController* controller) {
    SetBehaviorStatus(behavior->Execute(controller));
    return behaviorStatus;
}

int AITask::Execute(AIPhysicalController* controller) {
    if (!behavior) {
        if (!SelectBehavior(controller) || !behavior)
            return TASK_RUNNING;
        RunNewBehavior(controller);
        ASSERT_AS(behaviorStatus == BEHAVIOR_RUNNING || behaviorStatus == BEHAVIOR_COMPLETE,
                  "(behaviorStatus == BEHAVIOR_RUNNING) || (behaviorStatus == BEHAVIOR_COMPLETE)");
        // A first behaviour that completes at once ends the task as a later
        // one would, instead of answering its own status as the task's.
        if (behaviorStatus == BEHAVIOR_COMPLETE && CompletesWithBehavior(controller))
            return TASK_COMPLETE;
        return TASK_RUNNING;
    }
    SetBehaviorStatus(behavior->Execute(controller));
    switch (behaviorStatus) {
    case BEHAVIOR_RUNNING:
        return TASK_RUNNING;
    case BEHAVIOR_COMPLETE:
        if (CompletesWithBehavior(controller))
            return TASK_COMPLETE;
        // A false answer leaves the finished behaviour installed, and the next call executes it
        // again. A replacement runs once here, but its status does not change this call's answer,
        // so even one that completes at once leaves the task running.
        if (SelectBehavior(controller) && behavior)
            RunNewBehavior(controller);
        return TASK_RUNNING;
    default:
        ASSERT_AS(false, "!\"AI behavior return invalid\\n\"");
        // An unknown status leads to a new selection without asking CompletesWithBehavior, so it
        // cannot end the task.
        if (SelectBehavior(controller) && behavior)
            RunNewBehavior(controller);
        return TASK_RUNNING;
    }
}
