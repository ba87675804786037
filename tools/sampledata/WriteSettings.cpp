// The sample game's own settings, beside the program's defaults: a player's
// game starts clean and its trace keeps to what a player reads. The debug
// overlay (the trace on the left, the counter tabs on the right) starts off;
// its keys bring it. The per-hit and per-shot lines of the simulation, the
// pilots' reasoning and the sound manager's misses stay out of the trace; the
// start-up, renderer and interface lines, the mission's messages and the
// answers to the player's keys stay in.
#include <stdexcept>
#include <string>

#include "platform/sys/Profile.h"
#include "tools/sampledata/SampleData.h"

namespace sampledata {

const char* const SAMPLE_TRACE_FILTER = "system renderer app viewer layout user mission";

namespace {

// A value already there was chosen by the player (or saved by the program):
// rewriting the directory keeps it.
void WriteUnlessChosen(const std::string& ini, const char* key, const char* value) {
    std::string chosen;
    if (plat::ProfileFindValue("Application", key, ini, &chosen)) return;
    if (!plat::ProfileWriteString("Application", key, value, ini))
        throw std::runtime_error("cannot write " + ini);
}

} // namespace

void WriteSampleSettings(const std::filesystem::path& game) {
    const std::string ini = (game / "Meridane.ini").string();
    WriteUnlessChosen(ini, "TraceFilter", SAMPLE_TRACE_FILTER);
    WriteUnlessChosen(ini, "DebugOverlay", "0");
}

} // namespace sampledata
