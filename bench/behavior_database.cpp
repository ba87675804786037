// The behaviour database's block of the saved game state: one count and one
// 755040-byte copy of the behaviour lists per universe. The time to write
// the block of n universes and to read it back (which replaces the copies),
// and its size. A data buffer stays below 4 MiB, so a block of more than 5
// universes cannot be written at all: 15 universes would need 11.3 MB.
#include <benchmark/benchmark.h>

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "foundation/DataBuffer.h"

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
BENCHMARK(BehaviorListsWrite)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BehaviorListsRead)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
