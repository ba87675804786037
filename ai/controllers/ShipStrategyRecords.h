#pragma once
// The creation records the ship pilots and their strategies pass around.
#include <cfloat>

#include "ai/AIStrategy.h"
#include "ai/AITask.h"
#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/ObjId.h"
#include "world/ObjectTypes.h"

struct AIDoNothingStrategyData : AIStrategyData {
    AIDoNothingStrategyData() : AIStrategyData(DO_NOTHING_STRATEGY) {}
};

struct AIGotoLocationFighterStrategyData : AIStrategyData {
    AIGotoLocationFighterStrategyData() : AIStrategyData(GOTO_LOCATION_FIGHTER_STRATEGY) {}
    Vector3d<double> destinationLocation{0.0, -DBL_MAX, 0.0};
    int32_t destinationRegionId = INVALID_SPACE_REGION;
    double throttle = 0.0;
    bool stopAtDestination = false;
};

struct AIPatrolFighterStrategyData : AIStrategyData {
    AIPatrolFighterStrategyData() : AIStrategyData(PATROL_FIGHTER_STRATEGY) {}
    int32_t spaceRegionId = INVALID_SPACE_REGION;
    int32_t patrolId = -1;
};

struct AIAttackFactionFighterStrategyData : AIStrategyData {
    AIAttackFactionFighterStrategyData() : AIStrategyData(ATTACK_FACTION_FIGHTER_STRATEGY) {}
    int32_t enemyFaction = INVALID_FACTION;
    int32_t destinationRegionId = INVALID_SPACE_REGION;
};

struct AIAttackCapshipFighterStrategyData : AIStrategyData {
    AIAttackCapshipFighterStrategyData() : AIStrategyData(ATTACK_CAPSHIP_FIGHTER_STRATEGY) {}
    ObjId targetId = nullId;
    int32_t destinationRegionId = INVALID_SPACE_REGION;
    int32_t spareWord = -1;
};

struct AIEvadeToLocationFighterStrategyData : AIStrategyData {
    AIEvadeToLocationFighterStrategyData() : AIStrategyData(EVADE_TO_LOCATION_FIGHTER_STRATEGY) {}
    Vector3d<double> destinationLocation{0.0, -DBL_MAX, 0.0};
    int32_t destinationRegionId = INVALID_SPACE_REGION;
};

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
