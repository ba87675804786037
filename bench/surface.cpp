// Surface throughput at 640x480: plain and colour-keyed blits, colour fills,
// and presenting one frame through the headless backend.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/surface/Surface.h"
#include "platform/video/Display.h"
#include "platform/video/Machine.h"
#include "platform/video/Window.h"

namespace {

// Sets up a full-screen display with a primary surface, its one back buffer, and an off-screen
// source image in system memory. The benchmarks differ only in which of these they use.
struct Screen {
    explicit Screen(int depth) {
        // The last argument 1 overwrites any existing value, so the run is headless whatever the
        // environment says.
        setenv("MERIDANE_HEADLESS", "1", 1);
        plat::Display::Create(nullptr, &display);
        window = plat::Window::Create("bench", 0, 0, 644, 484);
        display->SetCooperativeLevel(window.get(), plat::CoopExclusive | plat::CoopFullScreen);
        display->SetDisplayMode(640, 480, depth);
        plat::SurfaceDesc desc;
        desc.caps = plat::CapsPrimary | plat::CapsFlip | plat::CapsComplex | plat::CapsVideoMemory;
        desc.backBufferCount = 1;
        display->CreateSurface(desc, &front);
        // The back buffer is not created separately; it is fetched from the primary's flipping
        // chain.
        front->GetAttachedSurface(plat::CapsBackBuffer, &back);
        plat::SurfaceDesc off;
        off.caps = plat::CapsOffscreen | plat::CapsSystemMemory;
        off.width = 640;
        off.height = 480;
        display->CreateSurface(off, &source);
        // Every other pixel of the source is the key colour.
        plat::LockedBits bits;
        source->Lock(&bits);
        const int bpp = bits.format.BytesPerPixel();
        // Rows are stepped by the pitch reported by the lock, as a row may be longer than its
        // pixels. With 2 bytes a pixel and a pitch of 1280, pixel (3, 2) lies at 2 * 1280 + 6 =
        // 2566; its sum 5 is odd, so it gets the key colour.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                plat::WritePixel(bits.bits + y * bits.pitch + x * bpp, bpp, (x + y) % 2 ? 0x1F : 0x1234);
        source->Unlock();
        // Low and high ends are equal, so the key matches exactly one value.
        source->SetColorKey(0x1F, 0x1F);
    }
    ~Screen() {
        back->Release();
        display->Release();
    }
    plat::Display* display = nullptr;
    std::unique_ptr<plat::Window> window;
    plat::Surface* front = nullptr;
    plat::Surface* back = nullptr;
    plat::Surface* source = nullptr;
};

void Blit(benchmark::State& state) {
    Screen s(int(state.range(0)));
    for (auto _ : state)
        s.back->BltFast(0, 0, s.source, nullptr, 0);
    // Items are pixels, 640 * 480 = 307,200 per iteration.
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}

void KeyedBlit(benchmark::State& state) {
    Screen s(int(state.range(0)));
    for (auto _ : state)
        s.back->BltFast(0, 0, s.source, nullptr, plat::BltSrcColorKey);
    // Counts all 307,200 source pixels, although half of them carry the key and are not copied.
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}

void Fill(benchmark::State& state) {
    Screen s(int(state.range(0)));
    // The colour changes with every fill, so no fill repeats the one before it.
    uint32_t colour = 0;
    for (auto _ : state)
        s.back->ColorFill(nullptr, ++colour);
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}

// Nothing is drawn between flips, so the time is that of presenting alone, without waiting for
// vertical sync.
void PresentFrame(benchmark::State& state) {
    Screen s(int(state.range(0)));
    for (auto _ : state)
        s.front->Flip(plat::FlipNoVSync);
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}

} // namespace

// The argument is the display depth in bits.
BENCHMARK(Blit)->Arg(16)->Arg(32);
BENCHMARK(KeyedBlit)->Arg(16)->Arg(32);
BENCHMARK(Fill)->Arg(16)->Arg(32);
BENCHMARK(PresentFrame)->Arg(16)->Arg(32);
BENCHMARK_MAIN();
