#pragma once
// The ship AI controller as the behaviours see it: the pilot's skill, the
// refresh of the nearby-object lists that the navigation modes ask for
// first, and the helm intake through which a behaviour steers.
//
// Stand-in: the ship AI controller issue replaces it with the whole
// controller (strategies, tasks, sensing, its own generator). Until then it
// sits on the stand-in data controller, keeps the helm and targets there,
// and sends the helm in its post-think phase as every physical controller
// does.
#include "foundation/AssertAs.h"
#include "objects/controllers/NullPilotController.h"
#include "sim/Helm.h"

class AIPhysicalController : public NullPilotController {
public:
    using NullPilotController::NullPilotController;

    bool IsAI() const override { return true; }
    // Sends the helm when it changed (the stand-in data controller does not).
    void PostThink() override { SendControls(); }

    // 0 .. 100.
    int SkillLevel() const { return skillLevel; }
    void SetSkillLevel(int level) { skillLevel = level; }
    // Rebuilds the nearby-object lists when the region's collision pass ran
    // again since the last rebuild; nothing to rebuild until sensing exists.
    virtual void UpdateNearbyObjects() {}
    // A behaviour's helm, as the ship's current helm.
    void SetAIHelm(const Helm& helm) {
        ASSERT_AS(AllowedToNavigate(), "AllowedToNavigate()");
        PhysicalController::SetHelm(helm);
    }

private:
    int skillLevel = 0;
};
