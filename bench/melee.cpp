// The whole melee as the simulation thread runs it: one cycle (Process,
// Update, Generate, Finish and the world checksums) of a game built by the
// game's own start, with 1 and 8 universes, on the calling thread; and the
// saved state of a one-player game: the time to write it and to read it back
// (which replaces the game), and its size.
//
// The game starts in a game directory of its own (string and region tables,
// collision models, fires, the generated definitions) and runs until every
// universe runs and what the start queued exists, before anything is timed.
// The local player flies with its stick held over, so the world keeps moving.
#include <benchmark/benchmark.h>

#include "foundation/DataBuffer.h"
#include "foundation/GenericInputEventId.h"
#include "net/Messenger.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/WholeGame.h"

namespace {

// Until every universe has run the start's creation lists.
constexpr int SETTLE_CYCLES = 3 * Messenger::CYCLE_DELAY;

void Settle(WholeGame& game) {
    game.Axis(GIE_PITCH, 0.3);
    game.Press(GIE_THROTTLE_UP);
    while (game.LocalCycle() < SETTLE_CYCLES)
        game.RunCycle();
}

int ThingsIn(WholeGame& game) {
    int things = 0;
    for (int u = 0; u < game.UniverseCount(); ++u)
        things += game.ThingCount(u);
    return things;
}

void MeleeCycle(benchmark::State& state) {
    GameFolder folder;
    WholeGame game(int(state.range(0)));
    Settle(game);
    for (auto _ : state)
        game.RunCycle();
    state.counters["universes"] = double(game.UniverseCount());
    state.counters["things/universe"] = double(game.ThingCount(0));
    state.counters["things/s"] = benchmark::Counter(double(ThingsIn(game)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(MeleeCycle)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void MeleeStateWrite(benchmark::State& state) {
    GameFolder folder;
    WholeGame game(1);
    Settle(game);
    size_t bytes = 0;
    for (auto _ : state) {
        DataBuffer buffer(1500000);
        game.Write(&buffer);
        bytes = buffer.StoredDataSize();
        benchmark::DoNotOptimize(buffer.Data());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["things"] = double(game.ThingCount(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(MeleeStateWrite)->Unit(benchmark::kMicrosecond);

// Reading the saved state back replaces the whole game each time.
void MeleeStateRead(benchmark::State& state) {
    GameFolder folder;
    DataBuffer saved(1500000);
    {
        WholeGame game(1);
        Settle(game);
        game.Write(&saved);
    }
    WholeGame game(1);
    if (!game.Read(&saved)) {
        state.SkipWithError("this multiverse reads no saved state");
        return;
    }
    for (auto _ : state)
        game.Read(&saved);
    state.counters["bytes"] = double(saved.StoredDataSize());
    state.counters["things"] = double(game.ThingCount(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(saved.StoredDataSize()));
}
BENCHMARK(MeleeStateRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
