// Frames per second of the software 3D device on the reference scene at
// 640x480 and 1024x768, drawn on one thread and on every core, and on one
// thread with spans drawn one pixel at a time (eight:0), to weigh the eight
// pixels at a time against it in one run.
#include <benchmark/benchmark.h>

#include <thread>

#include "bench/RasterScene.h"

namespace {

void Frames(benchmark::State& state) {
    const int threads = state.range(2) ? int(std::thread::hardware_concurrency()) : 1;
    const bool was = plat::Rasterizer::SetEightAtATime(state.range(3) != 0);
    bench::Scene scene(int(state.range(0)), int(state.range(1)), threads);
    for (auto _ : state) scene.Frame();
    plat::Rasterizer::SetEightAtATime(was);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

BENCHMARK(Frames)
    ->ArgNames({"w", "h", "tiles", "eight"})
    ->Args({640, 480, 0, 0})
    ->Args({640, 480, 0, 1})
    ->Args({640, 480, 1, 1})
    ->Args({1024, 768, 0, 0})
    ->Args({1024, 768, 0, 1})
    ->Args({1024, 768, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
