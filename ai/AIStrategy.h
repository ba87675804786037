#pragma once
// Strategies: the top layer of a ship's AI plan. The ship controller holds
// one strategy, chosen from the goal its commander keeps for the ship; the
// strategy keeps a stack of tasks, runs the one on top every think, pops the
// finished and the no longer valid ones and asks its class for the next task
// when the stack runs empty. A strategy is also the only road by which the AI
// changes the ship's target.
//
// Every strategy type has a static prototype registered with the object
// database under its type id; a strategy is made from a creation record
// (whose type, not the prototype's, it takes) or read back from a record.
#include <array>
#include <cstdint>
#include <memory>

#include "world/ObjId.h"

class AIPhysicalController;
class AITask;
class AITaskData;
class DataBuffer;

enum AIStrategyType {
    INVALID_AI_STRATEGY_TYPE = -1,
    DO_NOTHING_STRATEGY = 0,
    PATROL_LOOP_STRATEGY,
    AI_TEST_STRATEGY,
    AI_TEST_TASK_STRATEGY,
    AI_TEST_BEHAVIOR_STRATEGY,
    RANDOM_NAV_STRATEGY,
    JITTERBUG_NAV_STRATEGY,
    GOTO_LOCATION_FIGHTER_STRATEGY,
    PATROL_FIGHTER_STRATEGY,
    ATTACK_FACTION_FIGHTER_STRATEGY,
    ATTACK_CAPSHIP_FIGHTER_STRATEGY,
    EVADE_TO_LOCATION_FIGHTER_STRATEGY,
    GOTO_LOCATION_CAPSHIP_STRATEGY,
    FOLLOW_ID_CAPSHIP_STRATEGY,
    PATROL_CAPSHIP_STRATEGY,
    ATTACK_FACTION_CAPSHIP_STRATEGY,
    ATTACK_CAPSHIP_CAPSHIP_STRATEGY,
    DEFEND_VS_FACTION_CAPSHIP_STRATEGY,
    EVADE_TO_LOCATION_CAPSHIP_STRATEGY,
    DEMO_PATROL_LOOP_STRATEGY,
    DEMO_RESPONSE_PATROL_STRATEGY,
    DEMO_FTR_RESPONSE_PATROL_STRATEGY,
    DEMO_SIMPLE_ATTACK_STRATEGY,
    NUMBER_OF_AI_STRATEGY_TYPES
};

// What a strategy's Execute answers; the ship controller accepts only the
// first two.
enum StrategyStatus {
    STRATEGY_RUNNING = 1,
    STRATEGY_COMPLETE = 2,
    STRATEGY_NO_TASK = 3,
};

// The base of the strategy creation records: built by the caller, handed to
// the creation and discarded.
class AIStrategyData {
public:
    explicit AIStrategyData(int type) : type(type) {}
    virtual ~AIStrategyData() = default;

    int32_t type;
};

class AIStrategy {
public:
    // Entry 0 of the stack stays empty, so at most 19 tasks are stacked.
    static constexpr int TASK_STACK_SIZE = 20;

    // A static prototype: registers itself under its type.
    explicit AIStrategy(int type);
    // A new strategy: the record's type, an empty stack.
    explicit AIStrategy(const AIStrategyData* data);
    // A copy with clones of the other's tasks.
    AIStrategy(const AIStrategy& other);
    // Read back in Write's order. A task count beyond the stack, or a task
    // type without a registered prototype, refuses the record (an error on
    // a checked buffer, the end of the program otherwise).
    explicit AIStrategy(DataBuffer* buffer);
    AIStrategy& operator=(const AIStrategy&) = delete;

    // ---- The virtual operations in their slot order. ----
    virtual ~AIStrategy();
    // Type, reserved word, task count, task status, then the tasks bottom
    // first; each class then writes its own fields.
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual AIStrategy* Clone() const = 0;
    virtual int Execute(AIPhysicalController* controller);
    virtual bool IsValid(AIPhysicalController* controller) = 0;
    virtual void SetTaskStatus(int status) { taskStatus = status; }
    // Whether the strategy ends when its current task does (never, here).
    virtual bool CompletesWithTask(AIPhysicalController* /*controller*/) { return false; }
    // Pushes the next task and answers true, or answers false.
    virtual bool SelectTask(AIPhysicalController* controller) = 0;
    // Two questions no caller asks yet; every strategy answers them alike.
    virtual bool CanRunFor(AIPhysicalController* /*controller*/) { return true; }
    virtual bool IsFinished() const { return false; }
    virtual void SetTarget(const ObjId& targetId, AIPhysicalController* controller);
    virtual void ClearTarget(AIPhysicalController* controller);
    virtual AIStrategy* CreateFromData(const AIStrategyData* data) const = 0;
    virtual AIStrategy* CreateFromBuffer(DataBuffer* buffer) const = 0;

    int GetType() const { return type; }
    // The task on top; null on an empty stack.
    AITask* CurrentTask() const { return taskStack[currentTaskIndex].get(); }
    int TaskCount() const { return currentTaskIndex; }
    // The task at a stack entry, 1 (bottom) to TaskCount (top).
    AITask* TaskAt(int entry) const;
    int TaskStatus() const { return taskStatus; }
    bool TaskStackFull() const { return currentTaskIndex == TASK_STACK_SIZE - 1; }
    // Stacks a new task of the type made from the record. A full stack, or a
    // type the object database cannot make, stacks nothing (false).
    bool PushTask(int taskType, const AITaskData* data);
    // Deletes the top task; nothing on an empty stack.
    void PopTask();

protected:
    // The base part of Write.
    void WriteBase(DataBuffer* buffer) const;

private:
    int32_t type;
    int32_t reserved;
    uint8_t currentTaskIndex = 0;
    std::array<std::unique_ptr<AITask>, TASK_STACK_SIZE> taskStack;
    int32_t taskStatus = -1;
};
