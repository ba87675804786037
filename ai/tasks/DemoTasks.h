#pragma once
// Tasks that run one behaviour category for trying behaviours out and for
// demonstration scenes: attack behaviours with a random lifetime, the test
// behaviour, and the simple attack. None ever completes: when its behaviour
// ends it takes a new one at once, until its strategy pops it.
#include "ai/AITask.h"
#include "ai/tasks/AITaskRecords.h"

class AITestTask : public AITask {
public:
    explicit AITestTask(int type) : AITask(type) {}
    explicit AITestTask(const AITestTaskData* data) : AITask(data) {}
    AITestTask(const AITestTask&) = default;
    explicit AITestTask(DataBuffer* buffer) : AITask(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new AITestTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AITestTask(buffer); }

    // Whole seconds only: 16 cycles for each second of the constants'
    // minimum plus a random part of their variation.
    static int32_t DrawLifetime(AIPhysicalController* controller);
};

class AITestBehaviorTask : public AITask {
public:
    explicit AITestBehaviorTask(int type) : AITask(type) {}
    explicit AITestBehaviorTask(const AITestBehaviorTaskData* data) : AITask(data) {}
    AITestBehaviorTask(const AITestBehaviorTask&) = default;
    explicit AITestBehaviorTask(DataBuffer* buffer) : AITask(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new AITestBehaviorTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AITestBehaviorTask(buffer); }
};

class AIDemoSimpleAttackTask : public AITask {
public:
    static constexpr double ATTACK_THROTTLE = 1.0;

    explicit AIDemoSimpleAttackTask(int type) : AITask(type) {}
    explicit AIDemoSimpleAttackTask(const AIDemoSimpleAttackTaskData* data) : AITask(data) {}
    AIDemoSimpleAttackTask(const AIDemoSimpleAttackTask&) = default;
    explicit AIDemoSimpleAttackTask(DataBuffer* buffer) : AITask(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new AIDemoSimpleAttackTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIDemoSimpleAttackTask(buffer); }
};
