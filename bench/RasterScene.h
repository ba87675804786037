#pragma once
// The reference scene of the 3D benchmarks: 40 panels of 128 lit, bilinear
// textured triangles (5,120 in all), a third of them alpha blended, covering
// the screen about three times, in a 5-6-5 target with a 16-bit depth buffer.
// The geometry, camera, light, material and texture are described once here
// so that every renderer measured draws the very same frame.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/raster/Device3D.h"
#include "platform/raster/SoftwareDevice3D.h"
#include "platform/video/Display.h"
#include "platform/video/Machine.h"

namespace bench {

using namespace plat;

constexpr int kPanels = 40;
constexpr int kOpaquePanels = kPanels * 2 / 3; // the rest blended, far to near, without depth writes
constexpr int kGrid = 8;                        // quads along a panel's edge: 128 triangles a panel
constexpr int kTextureSize = 128;
constexpr float kFieldOfView = 90, kNear = 1, kFar = 100; // horizontal, degrees
constexpr float kAmbient = 60.0f / 255.0f;
constexpr float kLightColor[3] = {1, 1, 0.9f};
constexpr float kLightDirection[3] = {0.3f, -0.4f, 1}; // where the light shines, in view space
constexpr float kDiffuseAlpha = 0.5f, kSpecular = 0.5f, kPower = 16;

// A texel of the checked texture, as 5-6-5.
inline uint16_t Texel(int x, int y) { return uint16_t(((x ^ y) & 16) ? 0xF81F ^ (x << 5) : 0x07E0 | (y >> 2)); }

// The panel mesh: a unit square in the plane z = 0 facing -z (the camera),
// the texture repeated twice across it.
inline std::vector<NormalVertex> PanelVertices() {
    std::vector<NormalVertex> v;
    const int n = kGrid + 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            v.push_back(NormalVertex{float(x) / kGrid - 0.5f, 0.5f - float(y) / kGrid, 0, 0, 0, -1,
                                     float(x) / kGrid * 2, float(y) / kGrid * 2});
    return v;
}

inline std::vector<uint16_t> PanelIndices() {
    std::vector<uint16_t> indices;
    const int n = kGrid + 1;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            for (uint16_t i : {a, b, c, b, d, c}) indices.push_back(i);
        }
    return indices;
}

// Where each panel stands, in the order drawn (row vectors: p' = p * M).
// Panels spread over the view, nearer ones first; each covers about 8% of
// the screen, so 40 of them draw about 3.3 screens of pixels.
inline std::vector<Matrix4> PanelWorlds() {
    std::vector<Matrix4> placed;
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
        placed.push_back(m);
    }
    std::vector<Matrix4> drawn;
    for (int i = 0; i < kPanels; ++i) drawn.push_back(placed[i < kOpaquePanels ? i : kPanels - 1 - (i - kOpaquePanels)]);
    return drawn;
}

// Depth 0..1 from near to far, x and y -1..1 across the view.
inline Matrix4 Perspective(float aspect) {
    float h = kNear * std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f), w = h * aspect, d = kFar - kNear;
    Matrix4 m{};
    m.m[0][0] = kNear / h, m.m[1][1] = kNear / w, m.m[2][2] = kFar / d, m.m[2][3] = 1.0f,
    m.m[3][2] = -kFar * kNear / d;
    return m;
}

// The scene on the software device.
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
    std::vector<uint16_t> indices = PanelIndices();
    std::vector<Matrix4> worlds = PanelWorlds();

    static Surface* Make(Display* display, int w, int h, const PixelFormat& format, uint32_t caps) {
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

    Scene(int w, int h, int threads) {
        setenv("MERIDANE_HEADLESS", "1", 0);
        Display::Create(nullptr, &display);
        target = Make(display, w, h, Rgb565Format(), CapsOffscreen | CapsDevice3D | CapsSystemMemory);
        depth = Make(display, w, h, DepthFormat(16), CapsZBuffer | CapsSystemMemory);
        texture = Make(display, kTextureSize, kTextureSize, Rgb565Format(), CapsTexture | CapsSystemMemory);
        LockedBits bits;
        texture->Lock(&bits);
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x) reinterpret_cast<uint16_t*>(bits.bits + y * bits.pitch)[x] = Texel(x, y);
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
        m.diffuse = {1, 1, 1, kDiffuseAlpha};
        m.ambient = {1, 1, 1, 1};
        m.specular = {kSpecular, kSpecular, kSpecular, 1};
        m.power = kPower;
        material->SetMaterial(m);
        uint32_t handle = 0;
        material->GetHandle(device, handle);
        device->SetLightState(LightState::Material, handle);
        const uint32_t ambient = uint32_t(kAmbient * 255.0f + 0.5f);
        device->SetLightState(LightState::Ambient, MakeColor(ambient, ambient, ambient, ambient));
        e.CreateLight(&light);
        LightValues l;
        l.kind = LightKind::Directional;
        l.color = {kLightColor[0], kLightColor[1], kLightColor[2], 1};
        l.direction = {kLightDirection[0], kLightDirection[1], kLightDirection[2]};
        l.active = true;
        light->SetLight(l);
        viewport->AddLight(light);

        const std::vector<NormalVertex> panel = PanelVertices();
        e.CreateVertexBuffer(VertexLayout::Normal, uint32_t(panel.size()), &mesh);
        void* data = nullptr;
        mesh->Lock(&data, nullptr);
        std::copy(panel.begin(), panel.end(), static_cast<NormalVertex*>(data));
        mesh->Unlock();
        for (auto& p : processed) e.CreateVertexBuffer(VertexLayout::Transformed, uint32_t(panel.size()), &p);

        device->SetTransform(TransformKind::Projection, Perspective(float(h) / float(w)));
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
        for (int i = 0; i < kPanels; ++i) {
            if (i == kOpaquePanels) {
                device->SetRenderState(RenderState::AlphaBlendEnable, 1);
                device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
                device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
                device->SetRenderState(RenderState::ZWriteEnable, 0);
            }
            device->SetTransform(TransformKind::World, worlds[size_t(i)]);
            VertexBuffer3D* pb = processed[i & 1];
            pb->ProcessVertices(kProcessTransform | kProcessLight | kProcessClip, 0, mesh->Count(), mesh, 0, device, 0);
            device->DrawIndexedPrimitiveVB(Primitive::TriangleList, pb, indices.data(), uint32_t(indices.size()), 0);
        }
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device->SetRenderState(RenderState::ZWriteEnable, 1);
        device->EndScene();
    }

    // The frame as 5-6-5 pixels, row by row from the top.
    std::vector<uint16_t> Pixels() {
        std::vector<uint16_t> out;
        LockedBits bits;
        if (Failed(target->Lock(&bits))) return out;
        for (int y = 0; y < bits.height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(bits.bits + ptrdiff_t(y) * bits.pitch);
            out.insert(out.end(), row, row + bits.width);
        }
        target->Unlock();
        return out;
    }
};

} // namespace bench
