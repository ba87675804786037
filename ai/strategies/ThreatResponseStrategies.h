#pragma once
// Patrol strategies that answer threats while the ship flies its squadron's
// wired route. The fighter side (the test strategy, the test-task strategy
// and the fighter demonstration) runs one three-state machine: a ship that
// hits us is attacked at once (lethal), a ship that holds a lock on us is
// attacked when it comes close (lock-on kill), and a response that drags on
// past the hostile-state lifetime is dropped. The response is the test task
// stacked on the patrol, so ending it resumes the patrol.
//
// The capital-ship demonstration never stacks a task: it keeps flying its
// route and answers by retargeting the ship and switching the fire state of
// every turret, within a response range of 15000.
#include <cstdint>

#include "ai/AIStrategy.h"
#include "ai/strategies/AIStrategyRecords.h"

class Ship;

enum AITestThreatResponseState {
    AI_INVALID_TEST_THREAT_RESPONSE_STATE = -1,
    AI_TEST_THREAT_RESPONSE_PATROLLING = 0,
    AI_TEST_THREAT_RESPONSE_LOCKON_KILL = 1,
    AI_TEST_THREAT_RESPONSE_LETHAL = 2,
    AI_NUMBER_OF_TEST_THREAT_RESPONSE_STATE = 3
};

enum AIFtrDemoThreatResponseState {
    AI_INVALID_FTR_DEMO_THREAT_RESPONSE_STATE = -1,
    AI_FTR_DEMO_THREAT_RESPONSE_PATROLLING = 0,
    AI_FTR_DEMO_THREAT_RESPONSE_LOCKON_KILL = 1,
    AI_FTR_DEMO_THREAT_RESPONSE_LETHAL = 2,
    AI_NUMBER_OF_FTR_DEMO_THREAT_RESPONSE_STATES = 3
};

enum AIDemoThreatResponseState {
    AI_INVALID_DEMO_THREAT_RESPONSE_STATE = -1,
    AI_DEMO_THREAT_RESPONSE_PATROLLING = 0,
    AI_DEMO_THREAT_RESPONSE_COUNTER_TARGETING = 1,
    AI_DEMO_THREAT_RESPONSE_LETHAL = 2,
    AI_NUMBER_OF_DEMO_THREAT_RESPONSE_STATE = 3
};

// The capital-ship demonstration's record: its type only.
class AIDemoResponsePatrolStrategyData : public AITypeOnlyStrategyData<DEMO_RESPONSE_PATROL_STRATEGY> {};

// Pushes the task of the squadron's wired route, as every patrol strategy
// plans it; false (and nothing pushed) for a squadron without a route.
bool PushSquadronPatrol(AIStrategy& strategy, AIPhysicalController* controller);

// The machine shared by the three fighter-side classes; each class only
// names itself in its reports.
class AIFighterThreatResponseStrategy : public AIStrategy {
public:
    // The condition texts of a class's checks.
    struct Texts {
        const char* aboveInvalid;
        const char* belowCount;
        const char* onlyLethalAgain;
        const char* noStepDown;
    };

    static constexpr double LETHAL_LOCK_RESPONSE_RADIUS = 500.0;
    static constexpr double COUNTER_LOCK_RESPONSE_RADIUS = 2000.0;

    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController* /*controller*/) override { return true; }
    bool SelectTask(AIPhysicalController* controller) override;
    void Write(DataBuffer* buffer) const override;

    // Targets the first ship of another squadron in the nearby list; nothing
    // calls it.
    virtual bool SelectPatrolTarget(AIPhysicalController* controller);

    void ChangeState(int newState);
    // Counts the pass; true once a response state has outlived its time.
    bool StateTimedOut();

    int State() const { return strategyState; }
    uint32_t HostileStateLifetime() const { return hostileStateLifetime; }
    uint32_t StateCycleCount() const { return stateCycleCount; }
    double LethalLockResponseRadius() const { return lethalLockResponseRadius; }
    double CounterLockResponseRadius() const { return counterLockResponseRadius; }

protected:
    AIFighterThreatResponseStrategy(int type, const Texts& texts);
    AIFighterThreatResponseStrategy(const AIStrategyData* data, const Texts& texts);
    AIFighterThreatResponseStrategy(const AIFighterThreatResponseStrategy& other) = default;
    AIFighterThreatResponseStrategy(DataBuffer* buffer, const Texts& texts);

private:
    void CheckRadii() const;
    // The test task on top of the patrol.
    void PushResponseTask(AIPhysicalController* controller);
    void EndResponse(AIPhysicalController* controller);
    // Back to patrolling when a response is left with no task.
    void EndResponseWithoutTasks(AIPhysicalController* controller);

    const Texts* texts;
    int32_t strategyState;
    uint32_t hostileStateLifetime;
    uint32_t stateCycleCount;
    double lethalLockResponseRadius;
    double counterLockResponseRadius;
};

class AITestStrategy : public AIFighterThreatResponseStrategy {
public:
    explicit AITestStrategy(int type);
    explicit AITestStrategy(const AIStrategyData* data);
    AITestStrategy(const AITestStrategy& other) = default;
    explicit AITestStrategy(DataBuffer* buffer);

    AIStrategy* Clone() const override { return new AITestStrategy(*this); }
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AITestStrategy(buffer); }
};

class AITestTaskStrategy : public AIFighterThreatResponseStrategy {
public:
    explicit AITestTaskStrategy(int type);
    explicit AITestTaskStrategy(const AIStrategyData* data);
    AITestTaskStrategy(const AITestTaskStrategy& other) = default;
    explicit AITestTaskStrategy(DataBuffer* buffer);

    AIStrategy* Clone() const override { return new AITestTaskStrategy(*this); }
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AITestTaskStrategy(buffer); }
};

class AIFighterDemoThreatResponsePatrolStrategy : public AIFighterThreatResponseStrategy {
public:
    explicit AIFighterDemoThreatResponsePatrolStrategy(int type);
    explicit AIFighterDemoThreatResponsePatrolStrategy(const AIStrategyData* data);
    AIFighterDemoThreatResponsePatrolStrategy(const AIFighterDemoThreatResponsePatrolStrategy& other) = default;
    explicit AIFighterDemoThreatResponsePatrolStrategy(DataBuffer* buffer);

    AIStrategy* Clone() const override { return new AIFighterDemoThreatResponsePatrolStrategy(*this); }
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override {
        return new AIFighterDemoThreatResponsePatrolStrategy(buffer);
    }
};

class AIDemoResponsePatrolStrategy : public AIStrategy {
public:
    // The range within which lockers and attackers are answered.
    static constexpr double RESPONSE_RANGE = 15000.0;

    explicit AIDemoResponsePatrolStrategy(int type);
    explicit AIDemoResponsePatrolStrategy(const AIStrategyData* data);
    AIDemoResponsePatrolStrategy(const AIDemoResponsePatrolStrategy& other) = default;
    explicit AIDemoResponsePatrolStrategy(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AIStrategy* Clone() const override { return new AIDemoResponsePatrolStrategy(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController* /*controller*/) override { return true; }
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AIDemoResponsePatrolStrategy(buffer); }

    void ChangeState(int newState);
    int State() const { return strategyState; }

private:
    // The state's rules for this pass; false when the pass must skip to the
    // plan (an attacker that no longer resolves).
    void Respond(AIPhysicalController* controller, Ship& ship);
    // Retargets on a valid attacker: false when the attacker is gone.
    bool AnswerAttack(AIPhysicalController* controller, Ship& ship);
    void CounterTargetOrStandDown(AIPhysicalController* controller, Ship& ship);

    int32_t strategyState;
};

// Enters the four strategies' prototypes (see EnterStrategy).
void RegisterThreatResponseStrategies();
