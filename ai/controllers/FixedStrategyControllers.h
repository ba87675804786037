#pragma once
// Pilots that each run one fixed strategy whatever the commanders want: for
// trying out single strategies, tasks and behaviours and for demonstration
// scenes. Each installs its strategy on its first enabled think and again,
// from a fresh record, whenever it completes, writing its dump line (when it
// has one) each time; directives are deleted unread.
#include <memory>

#include "ai/controllers/AIShipController.h"

// What a class installs, and the dump line it writes each time (null for
// none).
struct FixedStrategyPlan {
    int strategyType;
    const char* dumpLine;
    const char* typeCheck;
    std::unique_ptr<AIStrategyData> (*makeRecord)();
};

// Installs the plan's strategy; true when a valid one is in force.
bool InstallFixedStrategy(AIPhysicalController& controller, const FixedStrategyPlan& plan);

template <class Self>
class AIFixedStrategyPilot : public AIShipControllerOf<Self> {
public:
    using AIShipControllerOf<Self>::AIShipControllerOf;
    bool SelectStrategy() override { return InstallFixedStrategy(*this, Self::PLAN); }
};

#define MERIDANE_FIXED_STRATEGY_PILOT(Name)                                                          \
    class Name final : public AIFixedStrategyPilot<Name> {                                           \
    public:                                                                                          \
        static const FixedStrategyPlan PLAN;                                                         \
        using AIFixedStrategyPilot<Name>::AIFixedStrategyPilot;                                      \
    }

MERIDANE_FIXED_STRATEGY_PILOT(AITestStrategyController);
MERIDANE_FIXED_STRATEGY_PILOT(AITestTaskController);
MERIDANE_FIXED_STRATEGY_PILOT(AIFighterPatrolLoopController);
MERIDANE_FIXED_STRATEGY_PILOT(AIFighterRandomNavController);
MERIDANE_FIXED_STRATEGY_PILOT(AIFighterJitterbugNavController);
MERIDANE_FIXED_STRATEGY_PILOT(AIDemoPatrolLoopController);
MERIDANE_FIXED_STRATEGY_PILOT(AIFighterDemoSimpleAttackController);
MERIDANE_FIXED_STRATEGY_PILOT(AIFighterDemoResponsePatrolController);

#undef MERIDANE_FIXED_STRATEGY_PILOT

// The test-behaviour pilot also answers the formation queries that the
// formation-flight and navigation behaviours ask, from its formation.
class AITestBehaviorController final : public AIFixedStrategyPilot<AITestBehaviorController> {
public:
    static const FixedStrategyPlan PLAN;
    using AIFixedStrategyPilot<AITestBehaviorController>::AIFixedStrategyPilot;

    bool GetFormationLeader(LocationThing** leader) override;
    // False when the formation has no flight leader.
    bool GetFormationLeaderId(ObjId* leaderId) override;
    bool IsFormationLeader() override;
    bool GetFormationType(int* patternType) override;
};

// Enters the prototypes of the nine classes, and of the strategies they and
// the capital-ship pilots install. Made at the first call; a later call
// enters again only what a test took out.
void RegisterFixedStrategyControllers();
