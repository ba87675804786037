// Frames per second of the software 3D device on the reference scene at
// 640x480 and 1024x768, drawn on one thread and on every core, and on one
// thread with spans drawn one pixel at a time (eight:0), to weigh the eight
// pixels at a time against it in one run; and on every core with bands of
// several heights (rows:0 the device's choice), to weigh them against each
// other.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <thread>

#include "bench/RasterScene.h"

namespace {

double ProcessMilliseconds();

void Frames(benchmark::State& state) {
    const int threads = state.range(2) ? int(std::thread::hardware_concurrency()) : 1;
    const bool was = plat::Rasterizer::SetEightAtATime(state.range(3) != 0);
    bench::Scene scene(int(state.range(0)), int(state.range(1)), threads);
    scene.Frame();
    const double before = ProcessMilliseconds();
    for (auto _ : state) scene.Frame();
    state.counters["all_threads_ms"] = (ProcessMilliseconds() - before) / double(state.iterations());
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

// The processor time of every thread of the process, in milliseconds.
double ProcessMilliseconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(use.ru_utime) + ms(use.ru_stime);
}

void Bands(benchmark::State& state) {
    const int threads = int(std::thread::hardware_concurrency());
    bench::Scene scene(int(state.range(0)), int(state.range(1)), threads);
    scene.device->SetBandRows(int(state.range(2)));
    scene.Frame();
    const double before = ProcessMilliseconds();
    for (auto _ : state) scene.Frame();
    // What sharing the work out costs shows as more of it than on one thread.
    state.counters["all_threads_ms"] = (ProcessMilliseconds() - before) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

BENCHMARK(Bands)
    ->ArgNames({"w", "h", "rows"})
    ->ArgsProduct({{640}, {480}, {0, 8, 16, 32}})
    ->ArgsProduct({{1024}, {768}, {0, 8, 16, 32}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
