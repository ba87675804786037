// The debugging heap's new/delete against plain malloc/free: small blocks
// allocated and released at once, and a working set of mixed sizes where
// each step replaces one live block. Compare the pairs as ratios. Run from a
// directory whose memmgr.ini has Passthrough=1 in [Options] to measure the
// pass-through mode instead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "platform/heap/Heap.h"

namespace {

struct ViaNew {
    static void* Get(size_t n) { return ::operator new(n); }
    static void Put(void* p) { ::operator delete(p); }
};

struct ViaMalloc {
    static void* Get(size_t n) { return std::malloc(n); }
    static void Put(void* p) { std::free(p); }
};

template <typename Alloc>
void SmallBlocks(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = Alloc::Get(size);
        benchmark::DoNotOptimize(p);
        Alloc::Put(p);
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename Alloc>
void MixedWorkingSet(benchmark::State& state) {
    constexpr size_t kLive = 1024;
    static constexpr size_t kSizes[] = {8, 24, 40, 64, 96, 128, 200, 256, 512, 1024, 16, 48};
    void* live[kLive] = {};
    size_t step = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state) {
        size_t slot = (step * 2654435761u) % kLive;
        Alloc::Put(live[slot]);
        live[slot] = Alloc::Get(kSizes[step % std::size(kSizes)]);
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
    for (void* p : live) Alloc::Put(p);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(SmallBlocks, ViaNew)->Arg(16)->Arg(64)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(SmallBlocks, ViaMalloc)->Arg(16)->Arg(64)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(MixedWorkingSet, ViaNew)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(MixedWorkingSet, ViaMalloc)->Threads(1)->Threads(4);

} // namespace

BENCHMARK_MAIN();
