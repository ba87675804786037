// Frames per second of the renderer's own drawing path on the software
// device at 640x480: a scene list of 200 components, each a mesh of 300
// triangles (20 models shared by ten components each, a quarter of them
// blended), walked, collected into a rendering list and drawn through the 3D
// projector. Reports the share of the frame spent outside the rasterizer
// (the device's indexed draws) and the share of vertex processing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/RenderBench.h"
#include "foundation/ApplicationSettings.h"
#include "platform/video/Machine.h"
#include "platform/video/Window.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DCameraDX.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "tests/render/SceneBuilder.h"

namespace {

using bench::Clock;
using bench::NoShell;
using bench::TimedDevice;

// The constructor builds everything a frame needs, Frame draws one picture, and the destructor
// takes it all down in an explicit order. The raw pointers differ: device is only borrowed and
// never deleted here, while checker is a reference this struct must release.
struct Bench {
    NoShell shell;
    ApplicationSettings settings{std::string()};
    std::unique_ptr<plat::Window> window;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    TimedDevice* device = nullptr;
    plat::Surface* checker = nullptr;
    std::unique_ptr<M3DModelResource> resource;
    std::vector<std::unique_ptr<M3DModel>> models;
    M3DGroup scene;
    std::unique_ptr<M3DCamera> camera;
    M3DRenderingList list;

    Bench() {
        // The last argument 0 keeps a value already set in the environment.
        setenv("MERIDANE_HEADLESS", "1", 0);
        SetRendererServices(&shell);
        ApplicationSettings::Install(&settings);
        window = plat::Window::Create("Meridane", 0, 0, 644, 484);
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        // The maker has to be in place before Projector3DDX is constructed, as that is when the
        // timed device is made and its pointer kept. It is taken out again straight afterwards
        // because the lambda holds this.
        plat::Engine3D::Instance().SetDeviceMaker(
            [this](plat::DeviceKind, plat::Surface* target, plat::Surface* depth, plat::Device3D** made) {
                *made = device = new TimedDevice(target, depth);
                return plat::Result::Ok;
            });
        projector3D = std::make_unique<Projector3DDX>(false);
        plat::Engine3D::Instance().SetDeviceMaker(nullptr);

        plat::SurfaceDesc d;
        d.caps = plat::CapsTexture | plat::CapsSystemMemory;
        d.width = d.height = 64;
        d.hasPixelFormat = true;
        d.pixelFormat = plat::Rgb565Format();
        projector2D->GetDDraw()->CreateSurface(d, &checker);
        plat::LockedBits bits;
        checker->Lock(&bits);
        // Squares of 8 pixels: bit 3 of x ^ y is set when just one of the two has it, so (8, 0)
        // gets 0xFD20 and (8, 8) gets 0x39E7. Rows are stepped by the pitch, in bytes, which may
        // be more than 64 pixels take.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                reinterpret_cast<uint16_t*>(bits.bits + y * bits.pitch)[x] = ((x ^ y) & 8) ? 0xFD20 : 0x39E7;
        checker->Unlock();

        resource = std::make_unique<M3DModelResource>();
        // All five textures wrap the one checker surface; the order of adding gives the indices
        // the models use below, with the alpha one at 4.
        for (int t = 0; t < 4; ++t) resource->AddTexture(new SurfaceTexture(checker));
        resource->AddTexture(new SurfaceTexture(checker, M3DTexture::FLAG_ALPHA));
        for (int m = 0; m < 20; ++m) {
            // Models 3, 7, 11, 15 and 19 are blended, with texture 4 and alpha 0.5; model 6, say,
            // is opaque with texture 2.
            const bool blended = m % 4 == 3;
            const uint32_t texture = blended ? 4 : uint32_t(m % 4);
            models.emplace_back(Model(texture, 1, [=] { return Material(0.9f, 0.8f, 0.7f, blended ? 0.5f : 1); },
                                      [] { return GridMesh(15, 10, 3.0f); }));
        }
        auto* ship = new M3DShip;
        scene.AddChild(ship);
        // A fixed seed gives the same numbers on every run; next() scales 16 bits of the state to
        // 0..1.
        uint32_t seed = 4711;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return double((seed >> 8) & 0xFFFF) / 65535.0;
        };
        for (int i = 0; i < 200; ++i) {
            // The sideways spread grows with depth, so near and far components fill a similar part
            // of the view: x reaches 4.4 either way at z = 8 and 26.4 at z = 48.
            const double z = 8 + 40 * next();
            ship->AddChild(Component(models[size_t(i % 20)].get(),
                                     Placed((next() - 0.5) * z * 1.1, (next() - 0.5) * z * 0.8, z, next() * 50 - 25),
                                     2.2f, uint32_t(i % 3)));
        }
        M3DLight* light = RendererAbstractFactory::CreateLight();
        light->SetType(M3DLight::DIRECTIONAL);
        light->SetColor({1, 1, 0.9f, 1});
        light->SetDirection({0.3f, -0.4f, -1});
        // The cast is unchecked, so the ship's first child must be an M3DRenderableComponent.
        static_cast<M3DRenderableComponent*>(ship->GetChild(0))->SetLight(light);
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, 0, 1, 1, 1, 1000);
    }

    ~Bench() {
        // The list and the scene go before the models, since the components were given plain
        // pointers to them. Settings and services are uninstalled last, but still before the
        // members they point to are destroyed.
        list.Clear();
        scene.DeleteChildren();
        models.clear();
        resource.reset();
        checker->Release();
        projector3D.reset();
        projector2D.reset();
        ApplicationSettings::Install(nullptr);
        SetRendererServices(nullptr);
    }

    void Frame() {
        M3DMatrixStack stack(16);
        stack.Push(QevDoubleMatrix());
        scene.UpdateSphere(0, stack);
        projector3D->BeginScene();
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        projector3D->ClearZBuffer();
        {
            // The inner block ends this state's life before EndScene.
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            list.Build(scene, *camera, M3DRenderingList::NEAR_PASS);
            list.RenderScene(*camera, M3DRenderingList::NEAR_PASS);
        }
        projector3D->EndScene();
        list.Clear();
    }
};

void RenderingListFrames(benchmark::State& state) {
    Bench bench;
    // Keeps first-time work out of the measurement and leaves a picture whose coverage can be
    // counted.
    bench.Frame(); // warm
    int covered = 0;
    plat::LockedBits bits;
    plat::Surface* back = bench.projector2D->GetBackSurface();
    back->Lock(&bits);
    const int bpp = bits.format.BytesPerPixel();
    // Frame clears the back surface to 0, so a pixel that is not 0 was drawn; one drawn pure black
    // counts as uncovered.
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x) covered += plat::ReadPixel(bits.bits + y * bits.pitch + x * bpp, bpp) != 0;
    back->Unlock();
    // Drops what the warm frame added to the device's timers.
    bench.device->drawing = bench.device->processing = {};
    const auto start = Clock::now();
    for (auto _ : state) bench.Frame();
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    const double drawing = std::chrono::duration<double>(bench.device->drawing).count();
    const double processing = std::chrono::duration<double>(bench.device->processing).count();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Both shares are of the whole loop's time: 2 s in all with 1.5 s drawing gives 25 % outside
    // the rasterizer.
    state.counters["outside_raster_%"] = 100.0 * (total - drawing) / total;
    state.counters["vertex_processing_%"] = 100.0 * processing / total;
    state.counters["covered_%"] = 100.0 * covered / (640.0 * 480.0);
}

BENCHMARK(RenderingListFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
