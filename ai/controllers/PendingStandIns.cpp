// Stand-ins for the simple strategies and patrol routes, until their own
// classes are entered.
#include "ai/controllers/ShipStrategyRecords.h"
#include "foundation/DataBuffer.h"
#include "world/ObjectDatabase.h"

// Supplies placeholders that let pilots run before the real classes exist. The patrol lookup
// reports no route, clearing both outputs so that a caller never reads stale values. The idle
// strategy and idle task count as valid, stay running for ever and do nothing to the controller.
// RegisterPendingStandIns enters one prototype for each listed type that is still free.
bool AssignHardwiredPatrolData(const ObjId& /*squadronId*/, int /*spaceRegionId*/, int& taskType,
                               AITaskData** taskData) {
    taskType = INVALID_AI_TASK_TYPE;
    *taskData = nullptr;
    return false;
}

namespace {

class IdleStrategy final : public AIStrategy {
public:
    explicit IdleStrategy(int type) : AIStrategy(type) {}
    explicit IdleStrategy(const AIStrategyData* data) : AIStrategy(data) {}
    // Reads the base record alone, matching Write below; the two must change together or whatever
    // follows in the buffer is read out of step.
    explicit IdleStrategy(DataBuffer* buffer) : AIStrategy(buffer) {}
    IdleStrategy(const IdleStrategy&) = default;
    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AIStrategy* Clone() const override { return new IdleStrategy(*this); }
    // Never reports completion, so a pilot keeps this strategy until something else replaces it.
    int Execute(AIPhysicalController* /*controller*/) override { return STRATEGY_RUNNING; }
    bool IsValid(AIPhysicalController* /*controller*/) override { return true; }
    bool SelectTask(AIPhysicalController* /*controller*/) override { return true; }
    // Builds the new strategy from the record, taking nothing from the prototype it is called on.
    AIStrategy* CreateFromData(const AIStrategyData* data) const override { return new IdleStrategy(data); }
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new IdleStrategy(buffer); }
};

class IdleTask final : public AITask {
public:
    explicit IdleTask(int type) : AITask(type) {}
    explicit IdleTask(const AITaskData* data) : AITask(data) {}
    explicit IdleTask(DataBuffer* buffer) : AITask(buffer) {}
    IdleTask(const IdleTask&) = default;
    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new IdleTask(*this); }
    // As with the idle strategy, the task never finishes by itself.
    int Execute(AIPhysicalController* /*controller*/) override { return TASK_RUNNING; }
    bool IsValid(AIPhysicalController* /*controller*/) override { return true; }
    bool SelectBehavior(AIPhysicalController* /*controller*/) override { return true; }
    AITask* CreateFromData(const AITaskData* data) const override { return new IdleTask(data); }
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new IdleTask(buffer); }
};

// The type is a template argument so that each type gets its own static prototype. As a plain
// parameter, one static would serve all calls and keep the type of the first: entering
// DO_NOTHING_TASK and then AI_TEST_TASK would register the same object twice.
template <int Type>
void EnterIdleTask() {
    if (ObjectDatabase::HasTask(Type))
        return;
    static IdleTask prototype(Type);
    if (!ObjectDatabase::HasTask(Type))
        RegisterAITask(Type, &prototype);
}

template <int Type>
void EnterIdle() {
    if (ObjectDatabase::HasStrategy(Type))
        return;
    static IdleStrategy prototype(Type);
    if (!ObjectDatabase::HasStrategy(Type))
        RegisterAIStrategy(Type, &prototype);
}

} // namespace

// A type that already has a strategy or task keeps it, so classes entered before this call take
// precedence.
void RegisterPendingStandIns() {
    EnterIdle<DO_NOTHING_STRATEGY>();
    EnterIdle<FOLLOW_ID_CAPSHIP_STRATEGY>();
    EnterIdle<DEFEND_VS_FACTION_CAPSHIP_STRATEGY>();
    EnterIdleTask<DO_NOTHING_TASK>();
    EnterIdleTask<FTR_CAPSHIP_ATTACK_TASK>();
    EnterIdleTask<GO_TO_LOCATION_TASK>();
    EnterIdleTask<FTR_FTR_ATTACK_TASK>();
    EnterIdleTask<AI_TEST_TASK>();
}
