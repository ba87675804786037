#pragma once
// The creation records of the ship tasks (the go-to-location record has a
// file of its own). A strategy builds one as a local value, pushes the task
// with it and drops it; the task copies what it needs and takes the record's
// type as its own.
#include <array>
#include <cstdint>

#include "ai/AITask.h"
#include "foundation/Vector3d.h"

// The slots of a patrol route; the hard-wired routes use at most nine.
inline constexpr int MAX_NUM_PATROL_WAYPOINTS = 16;

class AIPilotPatrolLoopTaskData : public AITaskData {
public:
    AIPilotPatrolLoopTaskData() : AITaskData(DEMO_PATROL_LOOP_TASK) { waypoints.fill(Vector3d<double>(0, 0, 0)); }

    int32_t numberOfWaypoints = 0;
    std::array<Vector3d<double>, MAX_NUM_PATROL_WAYPOINTS> waypoints;
    int32_t patrolRegionId = -1;
};

class AIRandomNavTaskData : public AITaskData {
public:
    AIRandomNavTaskData() : AITaskData(RANDOM_NAV_TASK) {}
    // Half-widths of the box the random offsets are drawn in.
    Vector3d<double> randomizationRanges{0, 0, 0};
};

// The records that carry nothing but their task's type.
template <int Type>
class AITypeOnlyTaskData : public AITaskData {
public:
    AITypeOnlyTaskData() : AITaskData(Type) {}
};

class AIJitterbugNavTaskData : public AITypeOnlyTaskData<JITTERBUG_NAV_TASK> {};
class AIDoNothingTaskData : public AITypeOnlyTaskData<DO_NOTHING_TASK> {};
class AITestTaskData : public AITypeOnlyTaskData<AI_TEST_TASK> {};
class AITestBehaviorTaskData : public AITypeOnlyTaskData<AI_TEST_BEHAVIOR_TASK> {};
class AIDemoSimpleAttackTaskData : public AITypeOnlyTaskData<DEMO_SIMPLE_ATTACK_TASK> {};
class AIFtrFtrAttackTaskData : public AITypeOnlyTaskData<FTR_FTR_ATTACK_TASK> {};
