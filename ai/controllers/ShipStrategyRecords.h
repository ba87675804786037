#pragma once
// The creation records the ship pilots and their strategies pass around:
// the strategies' (shared) and, until the tasks are entered, the tasks'.
#include <cfloat>

#include "ai/AIStrategy.h"
#include "ai/AITask.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/ObjId.h"
#include "world/ObjectTypes.h"

struct AIDoNothingTaskData : AITaskData {
    AIDoNothingTaskData() : AITaskData(DO_NOTHING_TASK) {}
};

struct AIFtrFtrAttackTaskData : AITaskData {
    AIFtrFtrAttackTaskData() : AITaskData(FTR_FTR_ATTACK_TASK) {}
};

struct AITestTaskData : AITaskData {
    AITestTaskData() : AITaskData(AI_TEST_TASK) {}
};

// The route of a squadron's patrol in a region: the task to push and its
// record (the caller deletes it); false when the squadron has none.
bool AssignHardwiredPatrolData(const ObjId& squadronId, int spaceRegionId, int& taskType, AITaskData** taskData);
void RegisterPendingStandIns();
