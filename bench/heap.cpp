// The debugging heap's new/delete against plain malloc/free: small blocks
// allocated and released at once, and a working set of mixed sizes where
// each step replaces one live block. Compare the pairs as ratios; on a busy
// machine trust the SideBySide cases' `ratio`, which times both in turns on
// the same thread. Run from a directory whose memmgr.ini has Passthrough=1 in
// [Options] to measure the pass-through mode instead.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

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

// The same work through both allocators in turns of a few thousand steps,
// each turn timed on the thread's own CPU clock. A busy machine (other
// processes on the cores, their caches) slows both sides of a pair alike, so
// the median of the turns' ratios holds where separate runs scatter by a
// fifth. Counters: CPU ns per step of each side, and that median ratio.
uint64_t ThreadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

template <typename Alloc>
struct SmallTurn {
    explicit SmallTurn(const benchmark::State& state) : size(static_cast<size_t>(state.range(0))) {}
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            void* p = Alloc::Get(size);
            benchmark::DoNotOptimize(p);
            Alloc::Put(p);
        }
    }
    size_t size;
};

template <typename Alloc>
struct MixedTurn {
    static constexpr size_t kLive = 1024;
    explicit MixedTurn(const benchmark::State& state) : step(static_cast<size_t>(state.thread_index()) * 7919) {}
    ~MixedTurn() {
        for (void* p : live) Alloc::Put(p);
    }
    void Run(int steps) {
        static constexpr size_t kSizes[] = {8, 24, 40, 64, 96, 128, 200, 256, 512, 1024, 16, 48};
        for (int i = 0; i < steps; ++i, ++step) {
            size_t slot = (step * 2654435761u) % kLive;
            Alloc::Put(live[slot]);
            live[slot] = Alloc::Get(kSizes[step % std::size(kSizes)]);
            benchmark::DoNotOptimize(live[slot]);
        }
    }
    void* live[kLive] = {};
    size_t step;
};

template <template <typename> class Turn>
void SideBySide(benchmark::State& state) {
    constexpr int kSteps = 2048;
    Turn<ViaNew> heap(state);
    Turn<ViaMalloc> plain(state);
    heap.Run(kSteps); // warm both
    plain.Run(kSteps);
    std::vector<double> ratios;
    uint64_t heapNs = 0, plainNs = 0;
    bool heapFirst = true;
    for (auto _ : state) {
        uint64_t t0 = ThreadCpuNs();
        // Each side goes first in every other turn.
        if (heapFirst) {
            heap.Run(kSteps);
        } else {
            plain.Run(kSteps);
        }
        uint64_t t1 = ThreadCpuNs();
        if (heapFirst) {
            plain.Run(kSteps);
        } else {
            heap.Run(kSteps);
        }
        uint64_t t2 = ThreadCpuNs();
        uint64_t h = heapFirst ? t1 - t0 : t2 - t1;
        uint64_t m = heapFirst ? t2 - t1 : t1 - t0;
        heapNs += h;
        plainNs += m;
        if (m) ratios.push_back(double(h) / double(m));
        heapFirst = !heapFirst;
    }
    double steps = double(state.iterations()) * kSteps;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    auto avg = benchmark::Counter::kAvgThreads;
    state.counters["new_ns"] = benchmark::Counter(double(heapNs) / steps, avg);
    state.counters["malloc_ns"] = benchmark::Counter(double(plainNs) / steps, avg);
    state.counters["ratio"] = benchmark::Counter(ratios.empty() ? 0 : ratios[ratios.size() / 2], avg);
}

BENCHMARK_TEMPLATE(SmallBlocks, ViaNew)->Arg(16)->Arg(64)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(SmallBlocks, ViaMalloc)->Arg(16)->Arg(64)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(MixedWorkingSet, ViaNew)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(MixedWorkingSet, ViaMalloc)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(SideBySide, SmallTurn)->Arg(16)->Arg(64)->Threads(1)->Threads(4);
BENCHMARK_TEMPLATE(SideBySide, MixedTurn)->Threads(1)->Threads(4);

} // namespace

BENCHMARK_MAIN();
