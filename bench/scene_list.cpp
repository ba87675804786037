// Frames per second of the running program's world drawing on the software
// device, in the 640x480 window and on the full screen at 1024x768, on one
// thread and on the tile threads:
// - SceneListFrames: a frame packet of 200 ships of the sample game's models
//   (spread over a field ahead of the observed one, moving);
// - MeleeFrames: the sample melee as the game plays it: the frame packets of
//   200 cycles of a one-player game (the player flying towards the capital
//   ship of the start region) recorded once as the simulation thread writes
//   them, each type drawn with the model and effects its definition names,
//   then drawn in turn.
// Each packet is read by the application manager into the region's scene
// list and drawn by the space-region view from behind the observer (its rear
// camera), around the far and near passes, as the running game does each frame. Reports
// the shares of the frame spent reading the packet into the scene list, in
// the rasterizer (the device's draws), and in the rest: the components'
// update walk, level choice and collection.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameModelCatalogue.h"
#include "app/Sim.h"
#include "bench/RenderBench.h"
#include "render/scene/M3DSceneList.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/views/AppSpaceRegionView.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/RiffDataBuffer.h"
#include "platform/video/Window.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTextureDX.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"
#include "sim/Multiverse.h"
#include "tests/fakes/WholeGame.h"
#include "tests/render/SampleModelScene.h"
#include "tools/sampledata/ModelData.h"

namespace {

using bench::Clock;
using bench::NoShell;
using bench::TimedDevice;
constexpr int kShips = 200;
constexpr int kMeleeCycles = 200;
// The melee layout's capital ship in the start region.
constexpr int kCapitalShip = 28;

// The frame packets of the sample melee, one a cycle, as the simulation
// thread writes them; the game's definitions stay loaded for their types.
struct RecordedMelee {
    GameFolder folder;
    std::vector<std::unique_ptr<RiffDataBuffer>> packets;
    int things = 0;

    RecordedMelee() {
        WholeGame game(1);
        game.OnFramePacket([this](MultiverseMelee& world) {
            packets.push_back(std::make_unique<RiffDataBuffer>());
            Sim::FillFramePacket(world, packets.back().get());
        });
        for (int cycle = 0; cycle < kMeleeCycles; ++cycle) {
            game.SteerTowards(kCapitalShip);
            game.RunCycle();
        }
        things = game.ThingCount(0);
    }
};

struct Bench {
    NoShell shell;
    ApplicationSettings settings{std::string()};
    RenderTypeSource previousTypes = nullptr;
    std::unique_ptr<RecordedMelee> melee;
    size_t next = 0;
    std::unique_ptr<plat::Window> window;
    std::unique_ptr<SampleModelGame> sampleGame;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DTextureManagerDX> textures;
    std::unique_ptr<M3DModelResource> store;
    TimedDevice* device = nullptr;
    std::unique_ptr<AppManager> manager;
    std::unique_ptr<AppSpaceRegionView> view;
    RiffDataBuffer packet;
    Clock::duration reading{};

    Bench(int width, int height, int threads, bool playMelee) {
        setenv("MERIDANE_HEADLESS", "1", 0);
        SetRendererServices(&shell);
        ApplicationSettings::Install(&settings);
        // The melee's game folder installs settings of its own.
        if (playMelee) melee = std::make_unique<RecordedMelee>();
        sampleGame = std::make_unique<SampleModelGame>();
        if (playMelee) M3DModelResource::SetCatalogueSource(&GameModelCatalogue);
        previousTypes = SetRenderTypeSource(playMelee ? nullptr : SampleModelGame::Types);
        window = plat::Window::Create("Meridane", 0, 0, width + 4, height + 4);
        // The window's back buffer is 640x480 whatever the window: a larger
        // picture is the full screen's, in the display mode of that size.
        const bool fullScreen = width != 640 || height != 480;
        const std::string mode = std::to_string(width) + "x" + std::to_string(height) + "x16";
        if (fullScreen) TheApplicationSettings().SetString(SETTING_Resolution, mode.c_str());
        projector2D = std::make_unique<Projector2DDX>(window.get(), fullScreen);
        plat::Engine3D::Instance().SetDeviceMaker(
            [this, threads](plat::DeviceKind, plat::Surface* target, plat::Surface* depth, plat::Device3D** made) {
                device = new TimedDevice(target, depth);
                device->SetTileThreads(threads);
                *made = device;
                return plat::Result::Ok;
            });
        projector3D = std::make_unique<Projector3DDX>(false);
        plat::Engine3D::Instance().SetDeviceMaker(nullptr);
        textures = std::make_unique<M3DTextureManagerDX>();
        store = std::make_unique<M3DModelResource>(0);
        manager = std::make_unique<AppManager>(nullptr);
        view = std::make_unique<AppSpaceRegionView>();
        view->SetCameraMode(AppSpaceRegionView::REAR);
        if (!melee) WritePacket();
    }

    ~Bench() {
        view.reset();
        manager.reset();
        store.reset();
        textures.reset();
        projector3D.reset();
        projector2D.reset();
        sampleGame.reset();
        SetRenderTypeSource(previousTypes);
        melee.reset();
        ApplicationSettings::Install(nullptr);
        SetRendererServices(nullptr);
    }

    // The observer at the origin, the others spread over a field ahead of it.
    void WritePacket() {
        const int types = int(sampledata::SampleModels().size());
        const ObjId observer(1);
        packet.BeginWriteChunk(CHUNK_OBSERVER);
        packet.Write(observer, sizeof observer);
        packet.EndWriteChunk();
        packet.BeginWriteChunk(CHUNK_REGION);
        packet.BeginWriteChunk(CHUNK_REGION_OBJECTS);
        packet.Write(int32_t(54), 4);
        uint32_t seed = 4711;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return double((seed >> 8) & 0xFFFF) / 65535.0;
        };
        for (int i = 0; i < kShips; ++i) {
            const uint32_t header[2] = {ObjId(i + 1).Word(), 0};
            packet.WriteData(header, sizeof header);
            QevDoubleMatrix at;
            if (i > 0) at.RotateAboutYAxis(next() * 360 - 180);
            const double z = i == 0 ? 0 : 40 + 400 * next();
            at.SetTranslation({i == 0 ? 0 : (next() - 0.5) * z, i == 0 ? 0 : (next() - 0.5) * z * 0.6, z});
            ObjectRenderRecordWriter w;
            w.SetExactType(i % types).SetTransform(at).SetLinearVelocity({next() - 0.5, 0, next()}).SetBaseScale(2);
            packet.Write(w.GetKind(), 4);
            packet.WriteData(w.Bytes(), w.GetSize());
        }
        const uint32_t end[2] = {ObjId().Word(), uint32_t(-1)};
        packet.WriteData(end, sizeof end);
        packet.EndWriteChunk();
        packet.EndWriteChunk();
    }

    // The field's one packet is read every frame; the melee's next cycle
    // every fourth frame (a cycle is 62 ms, about four frames of the
    // display), the frames between drawn on by the interpolation factor.
    void Frame(int frame) {
        const double interpolation = (frame % 4) * 0.25;
        const auto start = Clock::now();
        if (!melee)
            manager->ProcessPacket(&packet);
        else if (frame % 4 == 0)
            manager->ProcessPacket(melee->packets[next++ % melee->packets.size()].get());
        reading += Clock::now() - start;
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        manager->GetRootView()->Render(interpolation); // no layers: the factor only
        projector3D->BeginScene();
        view->Draw();
        projector3D->EndScene();
    }
};

void Frames(benchmark::State& state, bool playMelee) {
    const int threads = state.range(2) ? int(std::thread::hardware_concurrency()) : 1;
    Bench bench(int(state.range(0)), int(state.range(1)), threads, playMelee);
    // The models come in: every packet once.
    const int warming = playMelee ? 4 * kMeleeCycles : 1;
    for (int frame = 0; frame < warming; frame += playMelee ? 4 : 1) bench.Frame(frame);
    bench.device->drawing = bench.reading = {};
    int frame = 0;
    const auto start = Clock::now();
    for (auto _ : state) bench.Frame(frame++);
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    const double drawing = std::chrono::duration<double>(bench.device->drawing).count();
    const double reading = std::chrono::duration<double>(bench.reading).count();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.counters["packet_%"] = 100.0 * reading / total;
    state.counters["raster_%"] = 100.0 * drawing / total;
    state.counters["components_%"] = 100.0 * (total - drawing - reading) / total;
    state.counters["width"] = bench.projector2D->GetBackSurface()->Width();
    state.counters["things"] = bench.manager->GetPlayerSceneList()->GetChildCount();
}

void SceneListFrames(benchmark::State& state) { Frames(state, false); }
void MeleeFrames(benchmark::State& state) { Frames(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "tiles"})
        ->Args({640, 480, 0})
        ->Args({640, 480, 1})
        ->Args({1024, 768, 0})
        ->Args({1024, 768, 1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
BENCHMARK(SceneListFrames)->Apply(Sizes);
BENCHMARK(MeleeFrames)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
