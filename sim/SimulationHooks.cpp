#include "sim/SimulationHooks.h"

#include "foundation/InputReceivers.h"

namespace {
SimulationHooks::Hooks installed;
} // namespace

void SimulationHooks::Install(const Hooks* hooks) { installed = hooks ? *hooks : Hooks{}; }

bool SimulationHooks::IsRecording() { return installed.isRecording && installed.isRecording(); }

bool SimulationHooks::GetCurrentVcrNumber(int* number) {
    return installed.getCurrentVcrNumber && installed.getCurrentVcrNumber(number);
}

void SimulationHooks::MarkActivity() {
    if (installed.markActivity)
        installed.markActivity();
}

void SimulationHooks::PostMessage(int type) { InputReceivers::PostToSim(type, 0, 0, 0); }
