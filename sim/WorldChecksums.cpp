#include "sim/WorldChecksums.h"

#include <cstdlib>

#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

namespace {

std::FILE* file = nullptr;
bool ownsFile = false;
int lastCycle[Multiverse::MAX_PLAYERS];

void Forget() {
    for (int& cycle : lastCycle)
        cycle = -1;
}

} // namespace

void WorldChecksums::StartGame() {
    EndGame();
    Forget();
    const char* name = std::getenv(FILE_VARIABLE);
    if (!name || !*name)
        return;
    file = std::fopen(plat::ResolvePath(name).c_str(), "w");
    ownsFile = file != nullptr;
    if (!file)
        DebugTrace("World checksums: cannot write %s\n", name);
}

void WorldChecksums::EndGame() {
    if (file && ownsFile)
        std::fclose(file);
    file = nullptr;
    ownsFile = false;
}

void WorldChecksums::WriteTo(std::FILE* target) {
    EndGame();
    Forget();
    file = target;
}

void WorldChecksums::Record(Multiverse& world) {
    for (int u = 0; u < world.UniverseCount(); ++u) {
        const int completed = world.GetUniverse(u).GameCycle() - 1;
        if (completed < 0 || completed == lastCycle[u])
            continue;
        lastCycle[u] = completed;
        const uint32_t sum = world.UniverseChecksum(u);
        if (file)
            std::fprintf(file, "universe %d cycle %d checksum %08x\n", u, completed, sum);
        if (completed % DUMP_PERIOD == 0)
            Dump("Universe %d completed cycle %d, checksum %08x\n", u, completed, sum);
    }
    if (file)
        std::fflush(file);
}
