/*
 * Sets up a software 3D device on an off-screen colour surface and a depth surface, both in system
 * memory, and reads results back by locking them. Open fills the pointers that the drawing and
 * reading helpers use, so it has to run before them, and Close gives the objects back. The matrix
 * helpers put translation in the bottom row, which suits row vectors.
 */
#include "tests/platform/RasterFixture.h"

using namespace plat;

Surface* RasterFixture::MakeSurface(int w, int h, const PixelFormat& format, uint32_t caps) {
    SurfaceDesc d;
    d.caps = caps;
    d.width = w;
    d.height = h;
    d.hasPixelFormat = true;
    d.pixelFormat = format;
    Surface* s = nullptr;
    EXPECT_EQ(Result::Ok, display->CreateSurface(d, &s));
    return s;
}

// A failed ASSERT returns from here with the later pointers still null, which Close allows for.
// Pointers from an earlier Open are overwritten, so Close must come first.
void RasterFixture::Open(int w, int h, const PixelFormat& format) {
    width = w, height = h;
    SetMachine(DefaultMachine());
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &display));
    target = MakeSurface(w, h, format, CapsOffscreen | CapsDevice3D | CapsSystemMemory);
    depth = MakeSurface(w, h, DepthFormat(16), CapsZBuffer | CapsSystemMemory);
    Device3D* made = nullptr;
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateDevice(DeviceKind::Software, target, depth, &made));
    device = static_cast<SoftwareDevice3D*>(made);
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateViewport(&viewport));
    ASSERT_EQ(Result::Ok, viewport->SetViewport(ViewportRect{0, 0, uint32_t(w), uint32_t(h), 0, 1}));
    ASSERT_EQ(Result::Ok, device->AddViewport(viewport));
    ASSERT_EQ(Result::Ok, device->SetCurrentViewport(viewport));
    Clear();
}

// Releases in the reverse of the order in which Open made things, and nulls the pointers so that a
// second call releases nothing.
void RasterFixture::Close() {
    if (viewport) viewport->Release();
    if (device) device->Release();
    if (depth) depth->Release();
    if (target) target->Release();
    if (display) display->Release();
    viewport = nullptr, device = nullptr, depth = nullptr, target = nullptr, display = nullptr;
    SetMachine(DefaultMachine());
}

void RasterFixture::Clear(uint32_t argb) {
    EXPECT_EQ(Result::Ok, target->ColorFill(nullptr, PackArgb(target->Format(), argb)));
    EXPECT_EQ(Result::Ok, depth->DepthFill(nullptr, 0xFFFFFFFFu));
}

uint32_t RasterFixture::PixelAt(int x, int y) {
    LockedBits bits;
    EXPECT_EQ(Result::Ok, target->Lock(&bits));
    const int bpp = bits.format.BytesPerPixel();
    uint32_t v = UnpackArgb(bits.format, ReadPixel(bits.bits + y * bits.pitch + x * bpp, bpp));
    target->Unlock();
    // Forced opaque so that formats without alpha compare equal to ordinary colours.
    return v | 0xFF000000u;
}

uint32_t RasterFixture::DepthAt(int x, int y) {
    LockedBits bits;
    EXPECT_EQ(Result::Ok, depth->Lock(&bits));
    uint32_t v = ReadPixel(bits.bits + y * bits.pitch + x * 2, 2);
    depth->Unlock();
    return v;
}

int RasterFixture::CountPixels(uint32_t argb) {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += PixelAt(x, y) == (argb | 0xFF000000u);
    return n;
}

void RasterFixture::Scene(const std::function<void()>& draw) {
    ASSERT_EQ(Result::Ok, device->BeginScene());
    // An ASSERT that fails inside draw leaves only the callback, so EndScene still runs.
    draw();
    ASSERT_EQ(Result::Ok, device->EndScene());
}

Matrix4 RasterFixture::Perspective(float fov, float aspect, float n, float f) {
    // Horizontal field of view; aspect is height over width.
    float h = n * std::tan(fov * 0.5f * 3.14159265f / 180.0f), w = h * aspect, d = f - n;
    Matrix4 m{};
    // h is half the width of the near plane and w half its height. For 60 degrees, aspect 0.75 and
    // n = 1 they are about 0.577 and 0.433, giving scales of 1.732 and 2.309.
    m.m[0][0] = n / h;
    m.m[1][1] = n / w;
    m.m[2][2] = f / d;
    m.m[2][3] = 1.0f;
    // After the divide by z, z = n gives depth 0 and z = f gives 1.
    m.m[3][2] = -f * n / d;
    return m;
}

Matrix4 RasterFixture::Translation(float x, float y, float z) {
    Matrix4 m = Matrix4::Identity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

Matrix4 RasterFixture::RotationY(float degrees) {
    float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Matrix4 m = Matrix4::Identity();
    // A positive angle turns +z towards +x; in RotationX it turns +y towards +z.
    m.m[0][0] = c, m.m[0][2] = -s, m.m[2][0] = s, m.m[2][2] = c;
    return m;
}

Matrix4 RasterFixture::RotationX(float degrees) {
    float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Matrix4 m = Matrix4::Identity();
    m.m[1][1] = c, m.m[1][2] = s, m.m[2][1] = -s, m.m[2][2] = c;
    return m;
}
