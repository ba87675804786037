#pragma once
// A fighter's fight with another fighter: one attack behaviour at a time
// against the controller's current target (which only the strategy
// changes), each with a random lifetime, so that the fighter changes its
// manoeuvre every 15 to 30 seconds. When a behaviour ends, the task either
// takes the next one or declares the attack over and lets the strategy
// choose anew.
#include "ai/AITask.h"
#include "ai/tasks/AITaskRecords.h"

class AIFtrFtrAttackTask : public AITask {
public:
    static constexpr double ATTACK_THROTTLE = 1.0;
    // Beyond this stored target range the attack is given up.
    static constexpr double GIVE_UP_RANGE = 3000.0;
    // Locks on the target at which it is left to the others.
    static constexpr int CROWDING_LOCKS = 3;

    explicit AIFtrFtrAttackTask(int type) : AITask(type) {}
    explicit AIFtrFtrAttackTask(const AIFtrFtrAttackTaskData* data) : AITask(data) {}
    AIFtrFtrAttackTask(const AIFtrFtrAttackTask&) = default;
    explicit AIFtrFtrAttackTask(DataBuffer* buffer) : AITask(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new AIFtrFtrAttackTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    // True when the target is gone, not a ship, in another region, too far
    // away or already held by enough others.
    bool CompletesWithBehavior(AIPhysicalController* controller) override;
    bool SelectBehavior(AIPhysicalController* controller) override;
    AITask* CreateFromData(const AITaskData* data) const override;
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new AIFtrFtrAttackTask(buffer); }

    // The next behaviour's lifetime in think cycles, drawn from the
    // controller's generator: 16 per whole second of the constants' minimum
    // plus a random part of their variation, and 0 to 15 cycles more.
    static int32_t DrawLifetime(AIPhysicalController* controller);
};
