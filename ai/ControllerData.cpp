#include "ai/ControllerData.h"

#include "foundation/Assert.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

namespace {
// Records written outside any universe's cycle (tests, tools) share cycle -1.
int CurrentGameCycle() {
    const PlayerUniverse* universe = TheCurrentUniversePtr();
    return universe ? universe->GameCycle() : -1;
}
} // namespace

bool ControllerDataBase::CheckModified(const void* setter) {
    const int cycle = CurrentGameCycle();
    // Only a write of this same cycle counts: writes outside any cycle (a
    // ship's end, with no universe current) follow whatever came before.
    if (modifiedCycle == cycle) {
        if (setter == lastSetter)
            return true;
        ASSERT(false);
        return false;
    }
    modifiedCycle = cycle;
    lastSetter = setter;
    return true;
}

bool ControllerDataBase::ModifiedThisCycle() const { return modifiedCycle == CurrentGameCycle(); }

ControllerNavigationData::ControllerNavigationData(const ControllerNavigationData& other)
    : ControllerDataBase(other), navigationMode(other.navigationMode), currentBeaconId(other.currentBeaconId),
      secondNavigationId(other.secondNavigationId), navigationFlag(other.navigationFlag),
      thirdNavigationId(other.thirdNavigationId), helm(other.helm) {}

ControllerTargetingData::ControllerTargetingData(const ControllerTargetingData& other)
    : ControllerDataBase(other), currentTarget(other.currentTarget), lockedTarget(other.lockedTarget),
      currentTargetRange(other.currentTargetRange) {}
