#pragma once
// The goal-driven capital-ship pilot: the one capital-ship goal the ship's
// commander holds for it becomes the attack-faction strategy, steering for
// the goal's region, or the do-nothing strategy; a new-goals directive
// selects again at once, and reports marked for the superior go up.
#include "ai/controllers/AIShipController.h"

class AICapitalTestController final : public AIShipControllerOf<AICapitalTestController> {
public:
    using AIShipControllerOf::AIShipControllerOf;

    // A new-goals directive selects again at once; every directive is deleted.
    void ProcessDirectives() override;
    void ProcessReports() override;
    bool SelectStrategy() override;
};

// Enters the class's prototype (made at the first call; a later call enters
// it again only when a test took it out).
void RegisterCapitalTestController();
