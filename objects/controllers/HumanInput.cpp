/*
 * Turns input events into a pending helm and a pending target pick. Handle takes one event at a
 * time and answers whether it knew it, so that the controller can try its own keys after a false.
 * Changes of the targeting mode and of the selections go to the controller at once, while helm and
 * pick wait until the controller's Think calls Apply. The held keys and the throttle state are
 * kept between events, because one event tells what changed but not what else is held.
 */
#include "objects/controllers/HumanInput.h"

#include <cmath>

#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/Trace.h"
#include "objects/controllers/HumanPhysicalController.h"
#include "sim/Multiverse.h"
#include "sim/SimulationHooks.h"

namespace {

// A button's byte: a press acts when it is not 0, a release when it is not 1.
bool Pressed(const GenericInputEvent& event) { return event.value.pressed != 0; }
// Not the exact opposite of Pressed: a byte of 2 passes both tests.
bool Released(const GenericInputEvent& event) { return event.value.pressed != 1; }

struct Slide {
    int gie;
    int lateral;
    int vertical;
};
// A diagonal joins the values of its two neighbours: north (2, 0) and east (0, 1) give northeast
// (2, 1). Each event sets both slides, so a new direction replaces the old one whole.
constexpr Slide SLIDES[] = {
    {GIE_SLEW_OFF, 0, 0},       {GIE_SLEW_NORTH, 2, 0},     {GIE_SLEW_NORTHEAST, 2, 1},
    {GIE_SLEW_EAST, 0, 1},      {GIE_SLEW_SOUTHEAST, 1, 1}, {GIE_SLEW_SOUTH, 1, 0},
    {GIE_SLEW_SOUTHWEST, 1, 2}, {GIE_SLEW_WEST, 0, 2},      {GIE_SLEW_NORTHWEST, 2, 2},
};

// An axis from its two keys: the first key alone, the second alone, or none.
double FromKeys(bool first, bool second, double firstValue) {
    // Both keys held cancel each other, with the same result as none held.
    if (first == second)
        return 0.0;
    return first ? firstValue : -firstValue;
}

} // namespace

void HumanInput::MarkNavigation(HumanPhysicalController& controller) { navigationData.CheckModified(&controller); }

void HumanInput::MarkTargeting(HumanPhysicalController& controller) { targetingData.CheckModified(&controller); }

void HumanInput::PitchFromKeys(HumanPhysicalController& controller) {
    // Pitch turns the sign: up alone gives -0.6, down alone 0.6, both or neither 0.
    navigationData.helm.SetPitch(FromKeys(pitchUpHeld, pitchDownHeld, -KEY_RATE));
    MarkNavigation(controller);
}

void HumanInput::YawFromKeys(HumanPhysicalController& controller) {
    // Yaw keeps the sign: left alone gives 0.6, right alone -0.6.
    navigationData.helm.SetYaw(FromKeys(yawLeftHeld, yawRightHeld, KEY_RATE));
    MarkNavigation(controller);
}

void HumanInput::RollFromKeys(HumanPhysicalController& controller) {
    // Roll turns the sign as pitch does: left alone gives -0.6, right alone 0.6.
    navigationData.helm.SetRoll(FromKeys(rollLeftHeld, rollRightHeld, -KEY_RATE));
    MarkNavigation(controller);
}

// Doubling moves the single mode bit up by one: 4 becomes 8. The capital bit is the last, so 8
// goes back to 1 instead of reaching 16, which no filter knows.
int HumanInput::NextTargetingMode(int mode) { return (mode & MODE_CAPITAL) ? MODE_ALL : mode * 2; }

void HumanInput::TraceModeChange(int mode) {
    if (mode & MODE_FIGHTERS)
        Trace(TRACE_SIM, "Targeting Mode Changed to Fighter Targeting\n");
    else if (mode & MODE_CAPITAL)
        Trace(TRACE_SIM, "Targeting Mode Changed to CapitalShip Navigation\n");
    else
        Trace(TRACE_SIM, "Targeting Mode %d\n", mode);
}

bool HumanInput::Handle(const GenericInputEvent& event, HumanPhysicalController& controller) {
    Helm& helm = navigationData.helm;
    const double axis = event.value.asDouble;
    switch (event.gie) {
    case GIE_PRIMARYGUN:
        helm.SetSwitch(Pressed(event));
        MarkNavigation(controller);
        return true;
    case GIE_SECONDARYGUN:
        helm.SetSecondSwitch(Pressed(event));
        MarkNavigation(controller);
        return true;
    case GIE_DEACTIVATETHRUSTERS:
        // Toggles on the press only. If the release toggled too, the hold would last just as long
        // as the key is down.
        if (Pressed(event)) {
            helm.SetHelmHold(!helm.GetHelmHold());
            MarkNavigation(controller);
        }
        return true;
    case GIE_MATCH_SPEED:
        if (Pressed(event)) {
            const double t = controller.MatchSpeed();
            // A result outside -1 to 1, or NaN, leaves the pending throttle as it was.
            if (t >= -1.0 && t <= 1.0)
                helm.SetThrottle(t);
        }
        return true;
    case GIE_PITCH:
        // A held key outranks the axis. The axis value is dropped, not stored, so once the keys
        // are let go the pitch stays 0 until the next axis event; yaw and roll work alike.
        if (!pitchUpHeld && !pitchDownHeld) {
            helm.SetPitch(axis);
            MarkNavigation(controller);
        }
        return true;
    case GIE_YAW:
        if (!yawLeftHeld && !yawRightHeld) {
            helm.SetYaw(axis);
            MarkNavigation(controller);
        }
        return true;
    case GIE_ROLL:
        if (!rollLeftHeld && !rollRightHeld) {
            helm.SetRoll(axis);
            MarkNavigation(controller);
        }
        return true;
    case GIE_PITCH_UP:
        pitchUpHeld = Pressed(event);
        PitchFromKeys(controller);
        return true;
    case GIE_PITCH_DOWN:
        pitchDownHeld = Pressed(event);
        PitchFromKeys(controller);
        return true;
    case GIE_YAW_LEFT:
        yawLeftHeld = Pressed(event);
        YawFromKeys(controller);
        return true;
    case GIE_YAW_RIGHT:
        yawRightHeld = Pressed(event);
        YawFromKeys(controller);
        return true;
    case GIE_ROLL_LEFT:
        rollLeftHeld = Pressed(event);
        RollFromKeys(controller);
        return true;
    case GIE_ROLL_RIGHT:
        rollRightHeld = Pressed(event);
        RollFromKeys(controller);
        return true;
    case GIE_THROTTLE:
        if (std::fabs(axis) < THROTTLE_DEAD_ZONE) {
            helm.SetThrottle(0.0);
            throttleState = THROTTLE_STOPPED;
        } else {
            // The cube keeps the sign and makes small pushes finer: 0.5 gives 0.125 and -0.5 gives
            // -0.125, while 1 stays 1.
            helm.SetThrottle(axis * axis * axis);
            // By the stored byte: a small push truncates to 0 and reads as reverse.
            throttleState = helm.GetThrottle() > 0.0 ? THROTTLE_FORWARD : THROTTLE_REVERSE;
        }
        MarkNavigation(controller);
        return true;
    case GIE_THROTTLE_UP:
        // One press moves one state up, from reverse to stopped or from stopped to forward. A
        // partial forward throttle set by the axis already counts as forward, so the key leaves it
        // alone.
        if (Pressed(event) && throttleState != THROTTLE_FORWARD) {
            const bool fromReverse = throttleState == THROTTLE_REVERSE;
            helm.SetThrottle(fromReverse ? 0.0 : 1.0);
            throttleState = fromReverse ? THROTTLE_STOPPED : THROTTLE_FORWARD;
            MarkNavigation(controller);
        }
        return true;
    case GIE_THROTTLE_DOWN:
        // The same steps downwards: from a throttle of 1.0 the first press gives 0.0, the second
        // -1.0, and a third does nothing.
        if (Pressed(event) && throttleState != THROTTLE_REVERSE) {
            const bool fromForward = throttleState == THROTTLE_FORWARD;
            helm.SetThrottle(fromForward ? 0.0 : -1.0);
            throttleState = fromForward ? THROTTLE_STOPPED : THROTTLE_REVERSE;
            MarkNavigation(controller);
        }
        return true;
    case GIE_SLEW_FORWARD:
        // Both slew keys write the same trigger value, so the latest event decides: letting go of
        // either one sets 0.
        helm.SetTrigger(Pressed(event) ? 2 : 0);
        MarkNavigation(controller);
        return true;
    case GIE_SLEW_BACKWARD:
        helm.SetTrigger(Pressed(event) ? 1 : 0);
        MarkNavigation(controller);
        return true;
    case GIE_TARGETNEXT:
        if (Pressed(event)) {
            TargetCycleMemory::SetCommand(TargetCycleMemory::TARGET_NEXT);
            controller.TargetNext(targetingData.currentTarget, targetingData.currentTargetRange, true);
            MarkTargeting(controller);
        }
        return true;
    case GIE_TARGETPREVIOUS:
        if (Pressed(event)) {
            TargetCycleMemory::SetCommand(TargetCycleMemory::TARGET_PREVIOUS);
            controller.TargetPrevious(targetingData.currentTarget, targetingData.currentTargetRange, true);
            MarkTargeting(controller);
        }
        return true;
    case GIE_TARGETPLAYERS:
        if (Pressed(event)) {
            // Set before the pick because the mode is its filter. It stays in force afterwards,
            // until another key changes the mode.
            controller.SetTargetingMode(MODE_PLAYERS);
            TargetCycleMemory::SetCommand(TargetCycleMemory::TARGET_PLAYERS);
            controller.TargetNext(targetingData.currentTarget, targetingData.currentTargetRange, true);
            MarkTargeting(controller);
        }
        return true;
    case GIE_TARGETTARGETING:
        if (Pressed(event)) {
            controller.SetTargetingMode(MODE_ALL);
            controller.TargetTargeting(targetingData.currentTarget, true);
            MarkTargeting(controller);
        }
        return true;
    case GIE_TARGETFRONT:
        if (Pressed(event)) {
            // Mode 1 lifts a filter left by an earlier key before the pick is made.
            controller.SetTargetingMode(MODE_ALL);
            TargetCycleMemory::Reset();
            controller.TargetFront(targetingData.currentTarget);
            MarkTargeting(controller);
        }
        return true;
    case GIE_CHANGETARGETINGMODE:
        // Every program must filter targets alike: no mode changes in a
        // network game.
        if (Released(event) && !TheMultiverse().IsNetworked()) {
            const int mode = NextTargetingMode(controller.GetTargetingMode());
            controller.SetTargetingMode(mode);
            TraceModeChange(mode);
        }
        return true;
    case GIE_SELECTCURRENTTARGET:
        if (Released(event)) {
            // Takes the target the data controller holds now, not a pick still pending in
            // targetingData.
            controller.SelectThing(controller.Data()->GetCurrentTarget());
            MarkTargeting(controller);
        }
        return true;
    case GIE_CLEARSELECTIONS:
        if (Released(event))
            controller.ClearSelections();
        return true;
    case GIE_TESTKEY:
        if (Released(event))
            SimulationHooks::PostMessage(SIM_MSG_TOGGLE_DEBUG);
        return true;
    default:
        for (const Slide& slide : SLIDES)
            if (slide.gie == event.gie) {
                helm.SetLateralSlide(slide.lateral);
                helm.SetVerticalSlide(slide.vertical);
                MarkNavigation(controller);
                return true;
            }
        return false;
    }
}

void HumanInput::Apply(HumanPhysicalController& controller) {
    Helm& helm = navigationData.helm;
    // Without the right to navigate, the changed flag stays set, so a helm changed meanwhile is
    // handed over once the right is there. Clearing the flag keeps an unchanged helm from being
    // handed over again in each step.
    if (controller.AllowedToNavigate() && helm.IsChanged()) {
        controller.SetHelm(helm);
        helm.ClearChanged();
    }
    // The pick leaves as the target events (the held target let go first);
    // the ship takes it when they run.
    if (controller.AllowedToTarget() && targetingData.ModifiedThisCycle()) {
        // A null pick is an order to let the target go, not the absence of a pick;
        // ModifiedThisCycle tells the two apart.
        if (targetingData.currentTarget == nullId)
            controller.ClearTarget();
        else
            controller.SetTarget(targetingData.currentTarget, targetingData.currentTargetRange);
    }
}
