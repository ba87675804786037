// What the space around the player costs a frame on the software device at
// 1024x768: the region's nebula, the 2,000 stars and the 500 dust points,
// alone and together, each frame a whole scene from BeginScene to EndScene,
// on one drawing thread and on all cores. Times are per frame (wall); the
// all_threads_ms counter is the process's CPU time per frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "foundation/ApplicationSettings.h"
#include "platform/raster/SoftwareDevice3D.h"
#include "platform/video/Window.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"
#include "render/space/M3DBackground.h"
#include "render/space/M3DParticles.h"
#include "render/space/M3DStarfield.h"
#include "tests/fakes/SampleGameRenderer.h"
#include "tools/sampledata/SampleData.h"
#include "world/GeneratedContent.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kRegion = 54;

// Adds user and system time over all threads of the process. Seconds are scaled up and
// microseconds down: 1 s and 250,000 us give 1000 + 250 = 1250 ms.
double ProcessMilliseconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The fixture is itself the renderer services object it installs, so it must stay in place until
// the destructor withdraws it.
struct Space : RendererServices {
    ApplicationSettings settings{std::string()};
    std::unique_ptr<plat::Window> window;
    std::unique_ptr<SampleGameRenderer> renderer;
    std::unique_ptr<M3DCamera> camera;
    std::unique_ptr<M3DBackground> background;
    std::unique_ptr<M3DStarfield> stars;
    std::unique_ptr<M3DParticles> dust;
    // Copy of the region's table entry as it was before the constructor changed it.
    SpaceRegionDefinition saved;

    std::string ImageFileName(int) override { return {}; }
    void SetScreenMapping(int, int) override {}

    explicit Space(int threads) {
        // The last argument 0 keeps a value already in the environment, so a caller can override
        // this default. It has to be set before the window is created.
        setenv("MERIDANE_HEADLESS", "1", 0);
        SetRendererServices(this);
        ApplicationSettings::Install(&settings);
        window = plat::Window::Create("Meridane", 0, 0, kWidth + 4, kHeight + 4);
        // Written after Install and before the renderer is built, so the resolution is in place by
        // the time the renderer starts.
        TheApplicationSettings().SetString(SETTING_Resolution, "1024x768x16");
        renderer = std::make_unique<SampleGameRenderer>(
            window.get(), true, [](sampledata::ResourcePack& pack, const std::filesystem::path&) {
                sampledata::WriteSpaceArt(pack);
            });
        // Tile threads exist only on the software device. For any other device the cast gives null
        // and the thread count is left alone.
        if (auto* device = dynamic_cast<plat::SoftwareDevice3D*>(renderer->projector3D->GetD3DDevice()))
            device->SetTileThreads(threads);

        // The next line takes a reference into the shared table, so the edits below change the
        // entry itself. The copy must be made first, or there would be nothing to restore for the
        // next fixture.
        saved = SpaceRegionDef(kRegion);
        SpaceRegionDefinition& def = SpaceRegionDef(kRegion);
        def.SetNebulaName(SpaceRegionBackgroundName(kRegion).c_str());
        def.numberOfLights = 1;
        def.lightColors[0] = {1, 1, 1, 1};
        def.lightDirections[0] = {-0.5, -0.3, 0.8};

        // The camera is placed once and Frame never moves it, so all frames show the same view.
        camera.reset(RendererAbstractFactory::CreateCamera());
        camera->SetViewport(0, 0, 1, 1);
        camera->SetFieldOfView(60);
        camera->SetClipPlanes(0.5, 105);
        camera->SetObserverMatrix(QevDoubleMatrix());
        camera->Extrapolate(0);
        background.reset(RendererAbstractFactory::CreateBackground());
        background->SetFarClip(1000);
        background->Load(kRegion);
        stars.reset(RendererAbstractFactory::CreateStarfield());
        dust.reset(RendererAbstractFactory::CreateParticles());
    }
    // Everything that draws is released before the renderer, and the renderer before the settings
    // and services are withdrawn. The window, a plain member, outlives this body and so goes after
    // the renderer.
    ~Space() override {
        dust.reset();
        stars.reset();
        background.reset();
        camera.reset();
        SpaceRegionDef(kRegion) = saved;
        renderer.reset();
        ApplicationSettings::Install(nullptr);
        SetRendererServices(nullptr);
    }

    // What to draw: bit 0 the nebula, bit 1 the stars, bit 2 the dust.
    void Frame(int what) {
        Projector3DDX* projector3D = renderer->projector3D.get();
        projector3D->BeginScene();
        {
            // The inner block ends the life of this render state before EndScene is called.
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            projector3D->ClearZBuffer();
            camera->Activate();
            // The bits are tested independently, so 7 (1 + 2 + 4) draws all three and 2 draws the
            // stars alone.
            if (what & 1) background->Draw(camera.get());
            if (what & 2) stars->Draw(camera.get());
            if (what & 4) dust->Draw(*camera);
        }
        projector3D->EndScene();
    }
};

// Arguments: what to draw (bits as in Space::Frame), all cores (1) or one thread (0).
void SpaceFrame(benchmark::State& state) {
    const int threads = state.range(1) ? int(std::thread::hardware_concurrency()) : 1;
    Space space(threads);
    // One frame is drawn before the CPU reading and the timed loop, so costs met only on a first
    // draw stay out of both figures.
    space.Frame(int(state.range(0)));
    const double before = ProcessMilliseconds();
    for (auto _ : state) space.Frame(int(state.range(0)));
    // CPU time over the loop divided by its frames: 900 ms over 100 frames is 9 ms each. Against a
    // wall time of 3 ms that would mean about three cores busy.
    state.counters["all_threads_ms"] = (ProcessMilliseconds() - before) / double(state.iterations());
    state.counters["threads"] = threads;
}

} // namespace

// Wall time is used because the library's default CPU clock follows the main thread and would miss
// work done on the other drawing threads.
BENCHMARK(SpaceFrame)
    ->ArgNames({"what", "all_cores"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({7, 0})
    ->Args({7, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
