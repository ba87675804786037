#pragma once
// Strategies that only move the ship: each stacks one navigation task when
// its stack is empty and lets the base run it. The tasks never complete on
// their own, so each plans once and keeps its task while it stays installed;
// none looks at threats or takes a target.
#include "ai/AIStrategy.h"

// Shared by the four: the base record only, valid for every ship.
class AINavigationOnlyStrategy : public AIStrategy {
public:
    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    bool IsValid(AIPhysicalController* /*controller*/) override { return true; }

protected:
    using AIStrategy::AIStrategy;
    AINavigationOnlyStrategy(const AINavigationOnlyStrategy& other) = default;
};

// A fixed four-point loop (the route of squadron 2), wherever the ship is.
class AIPatrolLoopStrategy : public AINavigationOnlyStrategy {
public:
    explicit AIPatrolLoopStrategy(int type) : AINavigationOnlyStrategy(type) {}
    explicit AIPatrolLoopStrategy(const AIStrategyData* data) : AINavigationOnlyStrategy(data) {}
    explicit AIPatrolLoopStrategy(DataBuffer* buffer) : AINavigationOnlyStrategy(buffer) {}
    AIPatrolLoopStrategy(const AIPatrolLoopStrategy& other) = default;

    AIStrategy* Clone() const override { return new AIPatrolLoopStrategy(*this); }
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AIPatrolLoopStrategy(buffer); }
};

// Wanders to random points near the ship.
class AIRandomNavStrategy : public AINavigationOnlyStrategy {
public:
    explicit AIRandomNavStrategy(int type) : AINavigationOnlyStrategy(type) {}
    explicit AIRandomNavStrategy(const AIStrategyData* data) : AINavigationOnlyStrategy(data) {}
    explicit AIRandomNavStrategy(DataBuffer* buffer) : AINavigationOnlyStrategy(buffer) {}
    AIRandomNavStrategy(const AIRandomNavStrategy& other) = default;

    AIStrategy* Clone() const override { return new AIRandomNavStrategy(*this); }
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AIRandomNavStrategy(buffer); }
};

// The jitterbug manoeuvre.
class AIJitterbugNavStrategy : public AINavigationOnlyStrategy {
public:
    explicit AIJitterbugNavStrategy(int type) : AINavigationOnlyStrategy(type) {}
    explicit AIJitterbugNavStrategy(const AIStrategyData* data) : AINavigationOnlyStrategy(data) {}
    explicit AIJitterbugNavStrategy(DataBuffer* buffer) : AINavigationOnlyStrategy(buffer) {}
    AIJitterbugNavStrategy(const AIJitterbugNavStrategy& other) = default;

    AIStrategy* Clone() const override { return new AIJitterbugNavStrategy(*this); }
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AIJitterbugNavStrategy(buffer); }
};

// The wired route of the ship's squadron.
class AIDemoPatrolLoopStrategy : public AINavigationOnlyStrategy {
public:
    explicit AIDemoPatrolLoopStrategy(int type) : AINavigationOnlyStrategy(type) {}
    explicit AIDemoPatrolLoopStrategy(const AIStrategyData* data) : AINavigationOnlyStrategy(data) {}
    explicit AIDemoPatrolLoopStrategy(DataBuffer* buffer) : AINavigationOnlyStrategy(buffer) {}
    AIDemoPatrolLoopStrategy(const AIDemoPatrolLoopStrategy& other) = default;

    AIStrategy* Clone() const override { return new AIDemoPatrolLoopStrategy(*this); }
    bool SelectTask(AIPhysicalController* controller) override;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override;
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new AIDemoPatrolLoopStrategy(buffer); }
};

// Enters the four strategies' prototypes (see EnterStrategy).
void RegisterNavigationStrategies();
