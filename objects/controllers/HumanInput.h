#pragma once
// What a person's controller collects from the input devices between two of
// its steps: the pending helm (in its own navigation record), the pending
// target pick (in its own targeting record), the throttle keys' state and
// the helm keys held. The human controllers share the handling of the flight
// and targeting events; each adds the events of its own.
//
// Input only changes these records. The controller's step hands a changed
// helm to the data controller and applies a new pick, and its post-think
// step sends the helm to every program as an action: everything that changes
// the world travels through the messenger.
#include "ai/ControllerData.h"

struct GenericInputEvent;
class HumanPhysicalController;

class HumanInput {
public:
    enum ThrottleState { THROTTLE_STOPPED = 0, THROTTLE_FORWARD = 1, THROTTLE_REVERSE = 2 };
    static constexpr double KEY_RATE = 0.6;
    static constexpr double THROTTLE_DEAD_ZONE = 0.1;

    // The targeting modes: the filter of picks.
    enum TargetingMode { MODE_ALL = 1, MODE_FIGHTERS = 2, MODE_PLAYERS = 4, MODE_CAPITAL = 8 };

    // Handles the events both human controllers know; false for the others.
    bool Handle(const GenericInputEvent& event, HumanPhysicalController& controller);
    // The controller's step: the changed helm to the data controller, then a
    // pick of this cycle as the new target.
    void Apply(HumanPhysicalController& controller);
    // The next targeting mode of the mode key: 1, 2, 4, 8, 1, ...
    static int NextTargetingMode(int mode);
    // The trace line of a mode change.
    static void TraceModeChange(int mode);

    const Helm& PendingHelm() const { return navigationData.helm; }
    const ControllerTargetingData& PendingTarget() const { return targetingData; }
    int GetThrottleState() const { return throttleState; }

    ControllerNavigationData navigationData;
    ControllerTargetingData targetingData;
    ControllerDockData dockData;

private:
    void MarkNavigation(HumanPhysicalController& controller);
    void MarkTargeting(HumanPhysicalController& controller);
    void PitchFromKeys(HumanPhysicalController& controller);
    void YawFromKeys(HumanPhysicalController& controller);
    void RollFromKeys(HumanPhysicalController& controller);

    int throttleState = THROTTLE_STOPPED;
    bool yawLeftHeld = false, yawRightHeld = false;
    bool pitchUpHeld = false, pitchDownHeld = false;
    bool rollLeftHeld = false, rollRightHeld = false;
};
