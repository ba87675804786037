#pragma once
// Three small strategies of the test and demonstration set: one keeps the
// ship idle (and stands for the strategy types without a class of their
// own), one runs the test behaviour, and one keeps the ship on a ship of
// another squadron with the demonstration attack. None has fields of its
// own: each saves the base record only.
#include "ai/AIStrategy.h"

class AIDoNothingStrategy : public AIStrategy {
public:
    explicit AIDoNothingStrategy(int type) : AIStrategy(type) {}
    explicit AIDoNothingStrategy(const AIStrategyData* data) : AIStrategy(data) {}
    AIDoNothingStrategy(const AIDoNothingStrategy&) = default;
    explicit AIDoNothingStrategy(DataBuffer* buffer) : AIStrategy(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AIStrategy* Clone() const override { return new AIDoNothingStrategy(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    // A do-nothing task, which ends with its first behaviour: the next pass
    // pops it and pushes a fresh one.
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AIDoNothingStrategy(buffer); }
};

class AITestBehaviorStrategy : public AIStrategy {
public:
    explicit AITestBehaviorStrategy(int type) : AIStrategy(type) {}
    explicit AITestBehaviorStrategy(const AIStrategyData* data) : AIStrategy(data) {}
    AITestBehaviorStrategy(const AITestBehaviorStrategy&) = default;
    explicit AITestBehaviorStrategy(DataBuffer* buffer) : AIStrategy(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AIStrategy* Clone() const override { return new AITestBehaviorStrategy(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AITestBehaviorStrategy(buffer); }

    // Targets the first ship of another squadron in the all-nearby list;
    // a list without one is reported. Nothing calls it in play.
    virtual bool SelectPatrolTarget(AIPhysicalController* controller);
};

class AIDemoSimpleAttackStrategy : public AIStrategy {
public:
    explicit AIDemoSimpleAttackStrategy(int type) : AIStrategy(type) {}
    explicit AIDemoSimpleAttackStrategy(const AIStrategyData* data) : AIStrategy(data) {}
    AIDemoSimpleAttackStrategy(const AIDemoSimpleAttackStrategy&) = default;
    explicit AIDemoSimpleAttackStrategy(DataBuffer* buffer) : AIStrategy(buffer) {}

    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AIStrategy* Clone() const override { return new AIDemoSimpleAttackStrategy(*this); }
    // Keeps a target that is still there; otherwise drops it and takes the
    // first ship of another squadron nearby. Then the base pass.
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override {
        return new AIDemoSimpleAttackStrategy(buffer);
    }

    // Targets the first ship of another squadron in the refreshed all-nearby
    // list; false when there is none.
    virtual bool SelectAttackTarget(AIPhysicalController* controller);
};

// Enters the three strategies' prototypes: the do-nothing strategy under
// its own type and under 13 and 17, which have no class of their own. Made
// at the first call; a later call enters again only what a test took out.
void RegisterSimpleStrategies();
