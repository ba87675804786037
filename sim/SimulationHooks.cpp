/*
 * Forwards calls through one table of function pointers. An empty slot yields false, 0 or no
 * action, except that a multiverse is then replaced here; posted messages bypass the table.
 */
#include "sim/SimulationHooks.h"

#include "foundation/InputReceivers.h"
#include "sim/Multiverse.h"

namespace {
SimulationHooks::Hooks installed;
} // namespace

// The table is copied, so the caller's own need not outlive the call.
void SimulationHooks::Install(const Hooks* hooks) { installed = hooks ? *hooks : Hooks{}; }

bool SimulationHooks::IsRecording() { return installed.isRecording && installed.isRecording(); }

bool SimulationHooks::GetCurrentVcrNumber(int* number) {
    return installed.getCurrentVcrNumber && installed.getCurrentVcrNumber(number);
}

void SimulationHooks::MarkActivity() {
    if (installed.markActivity)
        installed.markActivity();
}

unsigned SimulationHooks::GetResetCount() { return installed.getResetCount ? installed.getResetCount() : 0; }

void SimulationHooks::ReplaceMultiverse(Multiverse* multiverse) {
    if (installed.replaceMultiverse) {
        installed.replaceMultiverse(multiverse);
        return;
    }
    delete TheMultiversePtr();
    InstallMultiverse(multiverse);
}

void SimulationHooks::PostMessage(int type) { InputReceivers::PostToSim(type, 0, 0, 0); }
