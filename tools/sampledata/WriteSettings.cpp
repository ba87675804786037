// The sample game's own settings, beside the program's defaults: the trace
// overlay keeps to what a player reads. The per-hit and per-shot lines of
// the simulation, the pilots' reasoning and the sound manager's misses stay
// out; the start-up, renderer and interface lines, the mission's messages
// and the answers to the player's keys stay in.
#include <stdexcept>
#include <string>

#include "platform/sys/Profile.h"
#include "tools/sampledata/SampleData.h"

namespace sampledata {

const char* const SAMPLE_TRACE_FILTER = "system renderer app viewer layout user mission";

void WriteSampleSettings(const std::filesystem::path& game) {
    const std::string ini = (game / "Meridane.ini").string();
    // A filter already there was chosen by the player (or saved by the
    // program): rewriting the directory keeps it.
    std::string chosen;
    if (plat::ProfileFindValue("Application", "TraceFilter", ini, &chosen)) return;
    if (!plat::ProfileWriteString("Application", "TraceFilter", SAMPLE_TRACE_FILTER, ini))
        throw std::runtime_error("cannot write " + ini);
}

} // namespace sampledata
