#pragma once
// Patrol with a threat response: the ship flies its squadron's patrol route
// and answers threats in three steps. While patrolling it strikes back at
// whoever hits it (lethal) and at a ship that locks on from close range
// (lock-on kill); a lock from further out only makes the locker its target.
// A response pushes an attack task on top of the patrol, so the patrol
// resumes where it was when the response ends: when the target lets go of
// its lock or is gone, or after a fixed number of passes.
//
// The fighters' patrol answers with the fighter attack task; the capital
// ships' twin with the test task.
#include <cstdint>

#include "ai/controllers/ShipStrategyRecords.h"
#include "ai/strategies/AIShipStrategy.h"

enum PatrolResponseState {
    AI_INVALID_RESPONSE_FTR_PATROL_STATE = -1,
    AI_PATROLLING_RESPONSE_FTR_PATROL_STATE = 0,
    AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE = 1,
    AI_LETHAL_RESPONSE_FTR_PATROL_STATE = 2,
    AI_NUMBER_OF_RESPONSE_FTR_PATROL_STATES = 3
};

struct AIPatrolCapShipStrategyData : AIStrategyData {
    AIPatrolCapShipStrategyData() : AIStrategyData(PATROL_CAPSHIP_STRATEGY) {}
    int32_t spaceRegionId = INVALID_SPACE_REGION;
    int32_t patrolId = -1;
};

// The machine both patrols share. Self names its record and answers with
// its own response task.
template <class Self, class Data>
class AIPatrolStrategyOf : public AIShipStrategyOf<Self, Data> {
    using Base = AIShipStrategyOf<Self, Data>;

public:
    static constexpr double LETHAL_LOCK_RESPONSE_RADIUS = 500.0;
    static constexpr double COUNTER_LOCK_RESPONSE_RADIUS = 2000.0;

    explicit AIPatrolStrategyOf(int type) : Base(type) {}
    explicit AIPatrolStrategyOf(const Data* data);
    explicit AIPatrolStrategyOf(DataBuffer* buffer);
    AIPatrolStrategyOf(const AIPatrolStrategyOf&) = default;

    void Write(DataBuffer* buffer) const override;
    // The threat machine, then the task stack.
    int Execute(AIPhysicalController* controller) override;
    // The squadron's patrol route in the ship's region.
    bool SelectTask(AIPhysicalController* controller) override;
    // The first ship of another squadron in the nearby list becomes the
    // target; nothing calls it.
    bool SelectPatrolTarget(AIPhysicalController* controller);
    bool ExtraQuery(AIPhysicalController* /*controller*/) { return false; }

    int StrategyState() const { return strategyState; }
    uint32_t HostileStateLifetime() const { return hostileStateLifetime; }
    uint32_t StateCycleCount() const { return stateCycleCount; }
    int32_t SpaceRegionId() const { return spaceRegionId; }
    int32_t PatrolId() const { return patrolId; }

protected:
    // Counts a pass; true once the count exceeds the lifetime.
    bool StateTimedOut() { return ++stateCycleCount > hostileStateLifetime; }
    void ChangeState(int newState);
    void PushResponseTask();
    void EndResponse(AIPhysicalController* controller);
    // Back to patrolling when a response is left with no task.
    void EndResponseWithoutTasks(AIPhysicalController* controller);
    void CheckRadii() const;

    int32_t strategyState = AI_INVALID_RESPONSE_FTR_PATROL_STATE;
    uint32_t hostileStateLifetime = 0;
    uint32_t stateCycleCount = 0;
    double lethalLockResponseRadius = -1.0;
    double counterLockResponseRadius = -1.0;
    int32_t spaceRegionId = INVALID_SPACE_REGION;
    int32_t patrolId = -1;
};

class AIPatrolFighterStrategy final : public AIPatrolStrategyOf<AIPatrolFighterStrategy, AIPatrolFighterStrategyData> {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIPatrolFighterStrategyData*>(data)";
    static constexpr int RESPONSE_TASK = FTR_FTR_ATTACK_TASK;
    static constexpr const char* RESPONSE_CHECK = "CurrentTask()->GetType() == FTR_FTR_ATTACK_TASK";
    static constexpr bool REPORTS_PLANNING = false;
    using AIPatrolStrategyOf::AIPatrolStrategyOf;
    AIPatrolFighterStrategy(const AIPatrolFighterStrategy&) = default;
    static AIFtrFtrAttackTaskData ResponseData() { return {}; }
};

class AIPatrolCapShipStrategy final : public AIPatrolStrategyOf<AIPatrolCapShipStrategy, AIPatrolCapShipStrategyData> {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIPatrolCapShipStrategyData*>(data)";
    static constexpr int RESPONSE_TASK = AI_TEST_TASK;
    static constexpr const char* RESPONSE_CHECK = "CurrentTask()->GetType() == AI_TEST_TASK";
    static constexpr bool REPORTS_PLANNING = true;
    using AIPatrolStrategyOf::AIPatrolStrategyOf;
    AIPatrolCapShipStrategy(const AIPatrolCapShipStrategy&) = default;
    static AITestTaskData ResponseData() { return {}; }
};

extern template class AIPatrolStrategyOf<AIPatrolFighterStrategy, AIPatrolFighterStrategyData>;
extern template class AIPatrolStrategyOf<AIPatrolCapShipStrategy, AIPatrolCapShipStrategyData>;
