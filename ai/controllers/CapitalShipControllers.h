#pragma once
// The computer pilots of capital ships. The plain capital-ship controller
// never takes a strategy; the capital-test controller turns the one
// capital-ship goal its commander holds for the ship into a strategy; the
// demonstration response-patrol controller always flies the response patrol
// and lets that strategy aim the ship's turrets, whose guns it asks every
// think whether their wish to fire changed.
#include "ai/controllers/AIShipController.h"

class AICapitolShipController final : public AIShipControllerOf<AICapitolShipController> {
public:
    static constexpr const char* SHIP_CHECK = "theShip";
    using AIShipControllerOf::AIShipControllerOf;

    // A fresh controller: nothing of this one's state is copied.
    BaseController* Clone(AbstractThing* newOwner) const override;
    bool SelectStrategy() override { return false; }
    bool StrategyIsValid() override { return true; }
};

class AIDemoResponsePatrolController final : public AIShipControllerOf<AIDemoResponsePatrolController> {
public:
    using AIShipControllerOf::AIShipControllerOf;
    using AIPhysicalController::ClearTarget;
    using AIPhysicalController::SetTarget;

    // The turrets first, enabled or not, then the think of every pilot.
    void Think() override;
    // The target is the turrets' too; dropping it stands them down.
    void SetTarget(AIStrategy* pStrategy, const ObjId& target, double distance) override;
    void ClearTarget(AIStrategy* pStrategy) override;
    void ProcessDirectives() override;
    bool SelectStrategy() override;

    virtual void SetTargetAndTurrets(const ObjId& target, double distance);
    virtual void ClearTargetAndTurrets();
    // Every turret's guns send their changed wish to fire.
    void UpdateTurrets();
};

// Enters the three classes' prototypes, and those of the fixed-strategy
// pilots and the strategies they install (see RegisterFixedStrategyControllers).
void RegisterCapitalShipControllers();
