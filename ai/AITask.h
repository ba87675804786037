#pragma once
// Tasks: the middle layer of a ship's AI plan. A strategy stacks tasks and
// runs the one on top; a task runs one behaviour at a time and chooses the
// next when the current one finishes. The task never builds its behaviour:
// it names a category and hands a creation record to the behaviour
// database, which picks a behaviour for the ship's exact type, the pilot's
// skill and a value drawn from the pilot's own generator.
//
// Every task type has a static prototype registered with the object
// database under its type id; a task is made from a creation record (whose
// type, not the prototype's, it takes) or read back from a record.
#include <cstdint>
#include <memory>

class AIBehavior;
class AIBehaviorData;
class AIPhysicalController;
class DataBuffer;

enum AITaskType {
    INVALID_AI_TASK_TYPE = -1,
    GO_TO_LOCATION_TASK = 0,
    FORMATION_FLIGHT_TASK = 1,
    PATROL_LOOP_TASK = 3,
    FTR_FTR_ATTACK_TASK = 4,
    FTR_CAPSHIP_ATTACK_TASK = 5,
    DO_NOTHING_TASK = 8,
    AI_TEST_TASK = 9,
    AI_TEST_BEHAVIOR_TASK = 10,
    RANDOM_NAV_TASK = 11,
    JITTERBUG_NAV_TASK = 12,
    DEMO_PATROL_LOOP_TASK = 13,
    DEMO_SIMPLE_ATTACK_TASK = 14,
    NUMBER_OF_AI_TASK_TYPES = 15
};

// What a task's Execute answers; a strategy accepts no other value.
enum TaskStatus {
    TASK_COMPLETE = 1,
    TASK_RUNNING = 4,
};

// The base of the task creation records.
class AITaskData {
public:
    explicit AITaskData(int type) : type(type) {}
    virtual ~AITaskData() = default;

    int32_t type;
};

class AITask {
public:
    // A static prototype: registers itself under its type.
    explicit AITask(int type);
    // A new task: the record's type, no behaviour yet.
    explicit AITask(const AITaskData* data);
    // A copy with a clone of the other's behaviour and status -1.
    AITask(const AITask& other);
    // Read back in Write's order; a behaviour type without a prototype, or a
    // behaviour that is not of the type its record names, refuses the record.
    explicit AITask(DataBuffer* buffer);
    AITask& operator=(const AITask&) = delete;

    // ---- The virtual operations in their slot order. ----
    virtual ~AITask();
    // Type, reserved word, category, behaviour status, behaviour type (0 for
    // none), the behaviour; each class then writes its own fields.
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual AITask* Clone() const = 0;
    virtual int Execute(AIPhysicalController* controller);
    virtual bool IsValid(AIPhysicalController* controller) = 0;
    virtual void SetBehaviorStatus(int status) { behaviorStatus = status; }
    // Whether the task is complete once its behaviour completes.
    virtual bool CompletesWithBehavior(AIPhysicalController* /*controller*/) { return false; }
    // Installs the next behaviour with ChangeBehavior and answers true, or
    // answers false.
    virtual bool SelectBehavior(AIPhysicalController* controller) = 0;
    // A question and a step no caller uses yet.
    virtual bool CanRunFor(AIPhysicalController* /*controller*/) { return true; }
    virtual void Reset() {}
    virtual AITask* CreateFromData(const AITaskData* data) const = 0;
    virtual AITask* CreateFromBuffer(DataBuffer* buffer) const = 0;

    int GetType() const { return type; }
    AIBehavior* CurrentBehavior() const { return behavior.get(); }
    int BehaviorCategory() const { return behaviorCategory; }
    int BehaviorStatus() const { return behaviorStatus; }
    // Replaces the behaviour with one the database picks for the category;
    // the behaviour status stays.
    void ChangeBehavior(AIPhysicalController* controller, int category, const AIBehaviorData& newData);

protected:
    void WriteBase(DataBuffer* buffer) const;

private:
    // The status of a behaviour just installed and run.
    int RunNewBehavior(AIPhysicalController* controller);

    int32_t type;
    int32_t reserved;
    std::unique_ptr<AIBehavior> behavior;
    int32_t behaviorCategory = -1;
    int32_t behaviorStatus = -1;
};
