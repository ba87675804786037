// The behaviour database's block of the saved game state: one count and one
// 755040-byte copy of the behaviour lists per universe. The time to write
// the block of n universes and to read it back (which replaces the copies),
// and its size; and the whole melee's saved state with one and two
// universes (about 1.1 MB of world and 0.76 MB of lists a universe), up to
// the 15 a full network game can hold, below the data buffer's 64 MiB.
#include <benchmark/benchmark.h>

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "tests/fakes/WholeGame.h"

namespace {

void BehaviorListsWrite(benchmark::State& state) {
    AIBehaviorDatabase::Activate(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        DataBuffer buffer(4000000);
        AIBehaviorDatabase::Write(&buffer);
        bytes = buffer.StoredDataSize();
        benchmark::DoNotOptimize(buffer.Data());
    }
    AIBehaviorDatabase::Deactivate();
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BehaviorListsWrite)->Arg(1)->Arg(2)->Arg(5)->Arg(15)->Unit(benchmark::kMicrosecond);

void BehaviorListsRead(benchmark::State& state) {
    AIBehaviorDatabase::Activate(int(state.range(0)));
    DataBuffer saved(4000000);
    AIBehaviorDatabase::Write(&saved);
    for (auto _ : state) {
        saved.Rewind();
        AIBehaviorDatabase::Read(&saved);
    }
    AIBehaviorDatabase::Deactivate();
    state.counters["bytes"] = double(saved.StoredDataSize());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(saved.StoredDataSize()));
}
BENCHMARK(BehaviorListsRead)->Arg(1)->Arg(2)->Arg(5)->Arg(15)->Unit(benchmark::kMicrosecond);

// The whole melee's saved state with n universes, the lists included.
void MeleeStateWriteUniverses(benchmark::State& state) {
    GameFolder folder;
    WholeGame game(int(state.range(0)));
    while (game.LocalCycle() < 3 * Messenger::CYCLE_DELAY)
        game.RunCycle();
    size_t bytes = 0;
    for (auto _ : state) {
        DataBuffer buffer(4000000);
        game.Write(&buffer);
        bytes = buffer.StoredDataSize();
        benchmark::DoNotOptimize(buffer.Data());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["lists bytes"] = double(4 + 4 + state.range(0) * (4 + sizeof(AIBehaviorListSet)));
}
BENCHMARK(MeleeStateWriteUniverses)->Arg(1)->Arg(2)->Arg(15)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
