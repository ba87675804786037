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
    if (cycle == modifiedCycle && setter != lastSetter) {
        ASSERT(false);
        return false;
    }
    modifiedCycle = cycle;
    lastSetter = setter;
    return true;
}

bool ControllerDataBase::ModifiedThisCycle() const { return modifiedCycle == CurrentGameCycle(); }
