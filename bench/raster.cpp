// Frames per second of the software 3D device on a reference scene: about
// 5,000 lit, textured triangles in 40 panels, a third of them alpha blended,
// covering the screen about three times, at 640x480 and 1024x768, drawn on
// one thread and with row bands on every core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/raster/Device3D.h"
#include "platform/raster/SoftwareDevice3D.h"
#include "platform/video/Display.h"
#include "platform/video/Machine.h"

using namespace plat;

namespace {

constexpr int kPanels = 40;
constexpr int kGrid = 8; // quads along a panel's edge: 128 triangles a panel

Surface* Make(Display* display, int w, int h, const PixelFormat& format, uint32_t caps) {
    SurfaceDesc d;
    d.caps = caps;
    d.width = w;
    d.height = h;
    d.hasPixelFormat = true;
    d.pixelFormat = format;
    Surface* s = nullptr;
    if (Failed(display->CreateSurface(d, &s))) std::abort();
    return s;
}

Matrix4 Perspective(float fov, float aspect, float n, float f) {
    float h = n * std::tan(fov * 0.5f * 3.14159265f / 180.0f), w = h * aspect, d = f - n;
    Matrix4 m{};
    m.m[0][0] = n / h, m.m[1][1] = n / w, m.m[2][2] = f / d, m.m[2][3] = 1.0f, m.m[3][2] = -f * n / d;
    return m;
}

struct Scene {
    Display* display = nullptr;
    Surface* target = nullptr;
    Surface* depth = nullptr;
    Surface* texture = nullptr;
    SoftwareDevice3D* device = nullptr;
    Viewport3D* viewport = nullptr;
    Material3D* material = nullptr;
    Light3D* light = nullptr;
    VertexBuffer3D* mesh = nullptr;
    VertexBuffer3D* processed[2] = {};
    std::vector<uint16_t> indices;
    std::vector<Matrix4> worlds;

    Scene(int w, int h, int threads) {
        setenv("MERIDANE_HEADLESS", "1", 0);
        Display::Create(nullptr, &display);
        target = Make(display, w, h, Rgb565Format(), CapsOffscreen | CapsDevice3D | CapsSystemMemory);
        depth = Make(display, w, h, DepthFormat(16), CapsZBuffer | CapsSystemMemory);
        texture = Make(display, 128, 128, Rgb565Format(), CapsTexture | CapsSystemMemory);
        LockedBits bits;
        texture->Lock(&bits);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                reinterpret_cast<uint16_t*>(bits.bits + y * bits.pitch)[x] =
                    uint16_t(((x ^ y) & 16) ? 0xF81F ^ (x << 5) : 0x07E0 | (y >> 2));
        texture->Unlock();

        Engine3D& e = Engine3D::Instance();
        Device3D* made = nullptr;
        e.CreateDevice(DeviceKind::Software, target, depth, &made);
        device = static_cast<SoftwareDevice3D*>(made);
        device->SetTileThreads(threads);
        e.CreateViewport(&viewport);
        viewport->SetViewport(ViewportRect{0, 0, uint32_t(w), uint32_t(h), 0, 1});
        device->AddViewport(viewport);
        device->SetCurrentViewport(viewport);
        e.CreateMaterial(&material);
        MaterialValues m;
        m.diffuse = {1, 1, 1, 0.5f};
        m.ambient = {1, 1, 1, 1};
        m.specular = {0.5f, 0.5f, 0.5f, 1};
        m.power = 16;
        material->SetMaterial(m);
        uint32_t handle = 0;
        material->GetHandle(device, handle);
        device->SetLightState(LightState::Material, handle);
        device->SetLightState(LightState::Ambient, MakeColor(60, 60, 60, 60));
        e.CreateLight(&light);
        LightValues l;
        l.kind = LightKind::Directional;
        l.color = {1, 1, 0.9f, 1};
        l.direction = {0.3f, -0.4f, 1};
        l.active = true;
        light->SetLight(l);
        viewport->AddLight(light);

        // One panel mesh, a unit square facing the camera.
        const int n = kGrid + 1;
        e.CreateVertexBuffer(VertexLayout::Normal, n * n, &mesh);
        void* data = nullptr;
        mesh->Lock(&data, nullptr);
        auto* v = static_cast<NormalVertex*>(data);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                v[y * n + x] = NormalVertex{float(x) / kGrid - 0.5f, 0.5f - float(y) / kGrid, 0, 0, 0, -1,
                                            float(x) / kGrid * 2,    float(y) / kGrid * 2};
        mesh->Unlock();
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
                for (uint16_t i : {a, b, c, b, d, c}) indices.push_back(i);
            }
        for (auto& p : processed) e.CreateVertexBuffer(VertexLayout::Transformed, 1600, &p);

        // Panels spread over the view, nearer ones first; each covers about
        // 8% of the screen, so 40 of them draw about 3.3 screens of pixels.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < kPanels; ++i) {
            float z = 4.0f + 12.0f * float(i) / kPanels;
            float size = z * 0.5f; // a quarter of the width, a third of the height
            Matrix4 m = Matrix4::Identity();
            m.m[0][0] = size, m.m[1][1] = size;
            m.m[3][0] = (next() - 0.5f) * z * 1.2f;
            m.m[3][1] = (next() - 0.5f) * z * 0.8f;
            m.m[3][2] = z;
            worlds.push_back(m);
        }
        device->SetTransform(TransformKind::Projection, Perspective(90, float(h) / float(w), 1, 100));
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, StageState::MinFilter, uint32_t(Filter::Linear));
        device->SetTextureStageState(0, StageState::MagFilter, uint32_t(Filter::Linear));
    }

    ~Scene() {
        device->SetTexture(0, nullptr);
        for (RefCounted3D* o :
             std::initializer_list<RefCounted3D*>{processed[0], processed[1], mesh, light, material, viewport, device})
            o->Release();
        texture->Release();
        depth->Release();
        target->Release();
        display->Release();
    }

    void Frame() {
        target->ColorFill(nullptr, 0);
        depth->DepthFill(nullptr, 0xFFFFFFFFu);
        device->BeginScene();
        const int opaque = kPanels * 2 / 3;
        for (int i = 0; i < kPanels; ++i) {
            if (i == opaque) { // the blended third, far to near, without depth writes
                device->SetRenderState(RenderState::AlphaBlendEnable, 1);
                device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
                device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
                device->SetRenderState(RenderState::ZWriteEnable, 0);
            }
            int panel = i < opaque ? i : kPanels - 1 - (i - opaque);
            device->SetTransform(TransformKind::World, worlds[panel]);
            VertexBuffer3D* pb = processed[i & 1];
            pb->ProcessVertices(kProcessTransform | kProcessLight | kProcessClip, 0, mesh->Count(), mesh, 0, device, 0);
            device->DrawIndexedPrimitiveVB(Primitive::TriangleList, pb, indices.data(), uint32_t(indices.size()), 0);
        }
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device->SetRenderState(RenderState::ZWriteEnable, 1);
        device->EndScene();
    }
};

void Frames(benchmark::State& state) {
    const int threads = state.range(2) ? int(std::thread::hardware_concurrency()) : 1;
    Scene scene(int(state.range(0)), int(state.range(1)), threads);
    for (auto _ : state) scene.Frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

BENCHMARK(Frames)
    ->ArgNames({"w", "h", "tiles"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1024, 768, 0})
    ->Args({1024, 768, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
