// The software device's behaviour, pixel by pixel: fill rule, depth, blending,
// alpha test, culling, clipping, texturing, lighting, the vertex paths, the
// tiles, vertex buffers used across threads and the read-backs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "tests/fakes/RecordingDevice3D.h"
#include "tests/platform/RasterFixture.h"

using namespace plat;

namespace {

// Adds drawing helpers to the fixture. Blend and Camera change device states and leave them so:
// the draws that follow depend on them, and a test that draws several cases sets or restores what
// it changed. The members Rect and Blend hide the types of the same names, which is why the tests
// write plat::Rect and plat::Blend.
class RasterDeviceTest : public RasterFixture {
protected:
    // Two screen triangles covering [x0, x1) x [y0, y1).
    void Rect(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f) {
        // The corners go top left, top right, bottom left, bottom right, the order in which a
        // strip of four makes two triangles that meet on a diagonal.
        TransformedVertex q[4] = {Screen(x0, y0, z, color), Screen(x1, y0, z, color), Screen(x0, y1, z, color),
                                  Screen(x1, y1, z, color)};
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0));
    }
    void Blend(plat::Blend src, plat::Blend dst) {
        SetState(RenderState::AlphaBlendEnable, 1);
        SetState(RenderState::SrcBlend, uint32_t(src));
        SetState(RenderState::DestBlend, uint32_t(dst));
    }
    void Camera() {
        // A field of view of 90 degrees, 0.75 for the 160 x 120 target, and planes at z 1 and z
        // 100. With view and world left as identity, vertex positions are camera positions, with z
        // pointing into the picture.
        device->SetTransform(TransformKind::Projection, Perspective(90, 0.75f, 1, 100));
        device->SetTransform(TransformKind::View, Matrix4::Identity());
        device->SetTransform(TransformKind::World, Matrix4::Identity());
    }
};

TEST_F(RasterDeviceTest, RectanglesCoverExactlyTheirPixelsAndSharedEdgesOnce) {
    Scene([&] {
        Rect(2, 3, 6, 8, 0xFFFF0000u);
        // Two triangles meeting on a diagonal, added on top of black: a pixel
        // drawn twice would come out brighter.
        Blend(plat::Blend::One, plat::Blend::One);
        TransformedVertex t[4] = {Screen(20, 20, 0.5f, 0xFF404040u), Screen(40, 20, 0.5f, 0xFF404040u),
                                  Screen(20, 37, 0.5f, 0xFF404040u), Screen(40, 37, 0.5f, 0xFF404040u)};
        // A pixel hit by both triangles would come out as 0x808080 and be missing from the count
        // of 20 x 17 = 340. A gap along the diagonal would lower the count too.
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, t, 4, 0));
    });
    // Right and bottom edges are left out: (5, 7) is the last pixel of the rectangle, (6, 7) and
    // (5, 8) are the first ones beyond it.
    EXPECT_EQ(4 * 5, CountPixels(0xFFFF0000u));
    EXPECT_EQ(0xFFFF0000u, PixelAt(2, 3));
    EXPECT_EQ(0xFFFF0000u, PixelAt(5, 7));
    EXPECT_EQ(0xFF000000u, PixelAt(6, 7));
    EXPECT_EQ(0xFF000000u, PixelAt(5, 8));
    EXPECT_EQ(20 * 17, CountPixels(0xFF404040u));
}

TEST_F(RasterDeviceTest, DepthFunctionsDecideWhichOfTwoEqualDepthsWins) {
    struct Case {
        Compare func;
        uint32_t expected;
    } cases[] = {{Compare::Less, 0xFFFF0000u},
                 {Compare::LessEqual, 0xFF00FF00u},
                 {Compare::Greater, 0xFFFF0000u},
                 {Compare::Always, 0xFF00FF00u}};
    for (const Case& c : cases) {
        Clear();
        SetState(RenderState::ZFunc, uint32_t(c.func));
        Scene([&] {
            // The red rectangle is drawn with Always so that it lands in each case; Greater would
            // refuse 0.25 against the far depth left by Clear. Both rectangles have the same
            // depth, so the second shows what the function does with equality.
            SetState(RenderState::ZFunc, uint32_t(Compare::Always));
            Rect(0, 0, 10, 10, 0xFFFF0000u, 0.25f);
            SetState(RenderState::ZFunc, uint32_t(c.func));
            Rect(0, 0, 10, 10, 0xFF00FF00u, 0.25f);
        });
        EXPECT_EQ(c.expected, PixelAt(5, 5)) << int(c.func);
    }
}

TEST_F(RasterDeviceTest, DepthFillsCoverExactlyTheirRectangle) {
    const plat::Rect part{2, 3, 6, 8}, empty{0, 120, 160, 120};
    // Right and bottom are exclusive, so this writes 4 x 5 values. The empty rectangle below fills
    // with 0, which would stand out in the check against both 0x1234 and 0xFFFF.
    ASSERT_EQ(Result::Ok, depth->DepthFill(&part, 0x1234u));
    ASSERT_EQ(Result::Ok, depth->DepthFill(&empty, 0u)); // the row below the last: nothing to write
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            ASSERT_EQ(inside ? 0x1234u : 0xFFFFu, DepthAt(x, y)) << x << "," << y;
        }
}

TEST_F(RasterDeviceTest, RowsBehindTheDepthBufferDrawOnlyTheirUncoveredPixels) {
    // A far rectangle drawn behind a near one that leaves one column open
    // (at the start, inside or at the end of each row) or none.
    const uint32_t nearColor = 0xFF2040C0u, farColor = 0xFFE0A020u;
    // -1 leaves no gap; 0, 5 and 11 are the first, an inner and the last column of rows 12 pixels
    // wide.
    for (int gap : {-1, 0, 5, 11}) {
        Clear();
        Scene([&] {
            if (gap < 0) {
                Rect(0, 0, 12, 4, nearColor, 0.2f);
            } else {
                // The near rectangle is put together from the parts left and right of the gap: for
                // gap 5, columns 0 to 4 and 6 to 11. A part without width is not drawn.
                if (gap > 0) Rect(0, 0, float(gap), 4, nearColor, 0.2f);
                if (gap < 11) Rect(float(gap + 1), 0, 12, 4, nearColor, 0.2f);
            }
            Rect(0, 0, 12, 4, farColor, 0.8f);
        });
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(x == gap ? farColor : nearColor, PixelAt(x, y)) << "gap " << gap << " at " << x << "," << y;
        if (gap >= 0) {
            // The far pixel wrote its own depth in the gap. It is compared with a covered column
            // of the same row, which is column 1 when the gap is column 0.
            EXPECT_GT(DepthAt(gap, 2), DepthAt(gap == 0 ? 1 : 0, 2)) << "gap " << gap;
        }
    }
}

TEST_F(RasterDeviceTest, DepthWritesCanBeTurnedOffAndTheBufferReadsBack) {
    Scene([&] {
        SetState(RenderState::ZWriteEnable, 0);
        Rect(0, 0, 10, 10, 0xFFFF0000u, 0.25f);
        SetState(RenderState::ZWriteEnable, 1);
        Rect(20, 0, 30, 10, 0xFFFF0000u, 0.5f);
    });
    // With writes off, the depth is still the cleared 0xFFFF. The other rectangle stores 0.5 x
    // 65535 = 32767.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_EQ(0xFFFFu, DepthAt(5, 5));
    EXPECT_NEAR(double(DepthAt(25, 5)), 32767.5, 1.0);
}

TEST_F(RasterDeviceTest, BlendModesMixWithTheTarget) {
    struct Case {
        plat::Blend src, dst;
        // First case, alpha 0x80 or 0.502: red is 255 x 0.502 + 128 x 0.498 = 192 (0xC0), green 64
        // x 0.498 = 32 (0x20). In the second, red 0x80 + 0x80 passes 255 and stays at 0xFF, while
        // green is 0x40 + 0x80 = 0xC0. The third leaves the target as it was.
        uint32_t source, expected;
    } cases[] = {
        {plat::Blend::SrcAlpha, plat::Blend::InvSrcAlpha, 0x80FF0000u, 0xFFC02020u},
        {plat::Blend::One, plat::Blend::One, 0xFF808080u, 0xFFFFC0C0u},
        {plat::Blend::Zero, plat::Blend::One, 0xFFFFFFFFu, 0xFF804040u},
    };
    for (const Case& c : cases) {
        Clear(0xFF804040u);
        Scene([&] {
            Blend(c.src, c.dst);
            Rect(0, 0, 4, 4, c.source);
        });
        uint32_t got = PixelAt(1, 1);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double((got >> shift) & 0xFF), double((c.expected >> shift) & 0xFF), 2.0)
                << std::hex << c.expected;
    }
}

TEST_F(RasterDeviceTest, AlphaTestDropsPixelsAndTheirDepth) {
    // Columns 0 and 1 have alpha 0, columns 2 and 3 alpha 255. Spread over 8 pixels each texel is
    // two wide, so pixel 1 falls in the transparent half and pixel 6 in the opaque one.
    Surface* texture = MakeTexture(4, Argb8888Format(), [](int x, int) { return x < 2 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
    device->SetTexture(0, texture);
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::AlphaFunc, uint32_t(Compare::Greater));
    SetState(RenderState::AlphaRef, 0);
    Scene([&] {
        TransformedVertex q[4] = {Screen(0, 0, 0.5f, 0xFFFFFFFFu, 0, 0), Screen(8, 0, 0.5f, 0xFFFFFFFFu, 1, 0),
                                  Screen(0, 8, 0.5f, 0xFFFFFFFFu, 0, 1), Screen(8, 8, 0.5f, 0xFFFFFFFFu, 1, 1)};
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0));
    });
    EXPECT_EQ(0xFF000000u, PixelAt(1, 4));
    // A dropped pixel must leave the depth alone too, or it would hide whatever is drawn behind it
    // later.
    EXPECT_EQ(0xFFFFu, DepthAt(1, 4));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(6, 4));
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterDeviceTest, CullModesDropOneWinding) {
    struct Case {
        Cull cull;
        // A cull mode names the winding it drops, so CounterClockwise leaves the clockwise
        // triangle.
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{Cull::CounterClockwise, true, false}, {Cull::Clockwise, false, true}, {Cull::None, true, true}};
    for (const Case& c : cases) {
        Clear();
        SetState(RenderState::CullMode, uint32_t(c.cull));
        Scene([&] {
            // Clockwise on the screen (y grows downwards), then the same turned round.
            TransformedVertex cw[3] = {Screen(0, 0, 0.5f, 0xFFFFFFFFu), Screen(10, 0, 0.5f, 0xFFFFFFFFu),
                                       Screen(0, 10, 0.5f, 0xFFFFFFFFu)};
            TransformedVertex ccw[3] = {Screen(20, 0, 0.5f, 0xFFFFFFFFu), Screen(20, 10, 0.5f, 0xFFFFFFFFu),
                                        Screen(30, 0, 0.5f, 0xFFFFFFFFu)};
            device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed, cw, 3, 0);
            device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed, ccw, 3, 0);
        });
        // Both sides are bool: the pixel has to be white just when that winding should be drawn.
        // (2, 2) lies in the first triangle, (22, 2) in the second.
        EXPECT_EQ(c.clockwiseDrawn, PixelAt(2, 2) == 0xFFFFFFFFu) << int(c.cull);
        EXPECT_EQ(c.counterDrawn, PixelAt(22, 2) == 0xFFFFFFFFu) << int(c.cull);
    }
}

TEST_F(RasterDeviceTest, TrianglesAreClippedAtTheNearAndFarPlanes) {
    Camera();
    // Without culling, a missing triangle can only have been clipped, whatever its winding.
    SetState(RenderState::CullMode, uint32_t(Cull::None));
    Scene([&] {
        // A wall standing across the near plane, and one beyond the far plane.
        LitVertex near[3] = {Lit(-1, -0.5f, -3, 0xFFFF0000u), Lit(1, -0.5f, 5, 0xFFFF0000u), Lit(0, 2, 5, 0xFFFF0000u)};
        // At z 150 this triangle is wholly behind the far plane at 100, so no green pixel may
        // appear. The red one runs from z -3 to 5 and loses the part that lies before z 1.
        LitVertex far[3] = {Lit(-50, -50, 150, 0xFF00FF00u), Lit(50, -50, 150, 0xFF00FF00u),
                            Lit(0, 50, 150, 0xFF00FF00u)};
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, near, 3, 0));
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, far, 3, 0));
    });
    const int red = CountPixels(0xFFFF0000u);
    EXPECT_GT(red, 200);
    EXPECT_LT(red, width * height);
    EXPECT_EQ(0, CountPixels(0xFF00FF00u));
    // What was drawn lies between the planes: no depth below 0 or above 1 was written.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The far plane is stored as 0xFFFF, so a red pixel, at z 5 or nearer, has to lie
            // below it.
            if (PixelAt(x, y) == 0xFFFF0000u) {
                ASSERT_LT(DepthAt(x, y), 0xFFFFu);
            }
        }
}

TEST_F(RasterDeviceTest, TexturesWrapOrClampAndFilterByPointOrLinear) {
    // 2x2: red, green / blue, white.
    Surface* texture = MakeTexture(2, Rgb565Format(), [](int x, int y) {
        // The table is read as c[y][x], the row first. Its channels are all 0 or 255, which a
        // 5-6-5 texture keeps exactly.
        const uint32_t c[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
        return c[y][x];
    });
    device->SetTexture(0, texture);
    SetState(RenderState::TextureMapBlend, uint32_t(TexBlend::Decal));
    auto draw = [&] {
        Clear();
        Scene([&] {
            // u and v run from 0 to 2 over 32 pixels.
            TransformedVertex q[4] = {Screen(0, 0, 0.5f, 0xFFFFFFFFu, 0, 0), Screen(32, 0, 0.5f, 0xFFFFFFFFu, 2, 0),
                                      Screen(0, 32, 0.5f, 0xFFFFFFFFu, 0, 2), Screen(32, 32, 0.5f, 0xFFFFFFFFu, 2, 2)};
            device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0);
        });
    };
    draw();
    EXPECT_EQ(0xFFFF0000u, PixelAt(1, 1));
    // 16 pixels cover one repeat and 8 one texel. Pixel 12 is at u 0.75, the green texel; pixel 17
    // is at u 1.06, which wraps to 0.06, red.
    EXPECT_EQ(0xFF00FF00u, PixelAt(12, 1));
    EXPECT_EQ(0xFFFF0000u, PixelAt(17, 1)); // the second repeat
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(28, 28));
    // Clamped, u 1.06 is held at the last texel, so pixel 17 changes from red to green while the
    // far corner stays white.
    device->SetTextureStageState(0, StageState::AddressU, uint32_t(Address::Clamp));
    device->SetTextureStageState(0, StageState::AddressV, uint32_t(Address::Clamp));
    draw();
    EXPECT_EQ(0xFF00FF00u, PixelAt(17, 1)); // the last column stretched
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(30, 30));
    device->SetTextureStageState(0, StageState::MagFilter, uint32_t(Filter::Linear));
    draw();
    // Half-way between the red and green texel centres: a mix of both.
    uint32_t mixed = PixelAt(8, 0);
    // Pixel 8 is at u 0.5, between the centres at 0.25 and 0.75, so red and green should each be
    // about 0x80; the limit of 0x40 leaves room for the precision of the filter.
    EXPECT_GT((mixed >> 16) & 0xFF, 0x40u);
    EXPECT_GT((mixed >> 8) & 0xFF, 0x40u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterDeviceTest, WrappedCoordinatesTakeTheShortWayAcrossTheSeam) {
    // Eight texels, each its own colour; u runs from 0.9 to 0.1 over 32 pixels.
    Surface* texture = MakeTexture(8, Rgb565Format(), [](int x, int) { return 0xFF000000u | uint32_t(x * 32) << 16; });
    device->SetTexture(0, texture);
    SetState(RenderState::TextureMapBlend, uint32_t(TexBlend::Decal));
    auto draw = [&] {
        Clear();
        Scene([&] {
            TransformedVertex q[4] = {
                Screen(0, 0, 0.5f, 0xFFFFFFFFu, 0.9f, 0), Screen(32, 0, 0.5f, 0xFFFFFFFFu, 0.1f, 0),
                Screen(0, 4, 0.5f, 0xFFFFFFFFu, 0.9f, 1), Screen(32, 4, 0.5f, 0xFFFFFFFFu, 0.1f, 1)};
            device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0);
        });
        return PixelAt(16, 1) >> 16 & 0xFF; // the middle of the run
    };
    // Texel 4 was written with red 4 x 32 = 128. In five bits that is 16, and widening it by
    // repeating its top bits gives 128 + 4 = 0x84.
    EXPECT_EQ(0x84u, draw()); // texel 4 (u 0.5): the long way back through the texture
    // With wrapping on, 0.1 is taken as 1.1, since a step of 0.2 is shorter than one of 0.8, and
    // the middle of the run becomes u 1.0.
    SetState(RenderState::WrapU, 1);
    EXPECT_EQ(0x00u, draw()); // texel 0 (u 1.0 = 0.0): across the seam
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterDeviceTest, LinearFogFadesToTheFogColourWithDistance) {
    Camera();
    SetState(RenderState::FogEnable, 1);
    SetState(RenderState::FogColor, 0xFF0000FFu);
    float start = 0, end = 20;
    uint32_t startBits, endBits;
    // SetLightState takes 32-bit values, so a float goes in as its bit pattern; a cast to uint32_t
    // would convert 20.0 to the integer 20.
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    device->SetLightState(LightState::FogMode, uint32_t(FogMode::Linear));
    device->SetLightState(LightState::FogStart, startBits);
    device->SetLightState(LightState::FogEnd, endBits);
    Scene([&] {
        // The square stands at z 10, so (20 - 10) / (20 - 0) = 0.5 of its own red remains: 255 x
        // 0.5 is 127.5, with as much blue from the fog.
        LitVertex q[4] = {Lit(-20, 20, 10, 0xFFFF0000u), Lit(20, 20, 10, 0xFFFF0000u), Lit(-20, -20, 10, 0xFFFF0000u),
                          Lit(20, -20, 10, 0xFFFF0000u)};
        device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Lit, q, 4, 0);
    });
    const uint32_t got = PixelAt(80, 60); // half way into the fog: half red, half blue
    EXPECT_NEAR(double((got >> 16) & 0xFF), 128.0, 3.0);
    EXPECT_NEAR(double(got & 0xFF), 128.0, 3.0);
}

TEST_F(RasterDeviceTest, PerspectiveCorrectTexturingFollowsDepth) {
    // A 2-texel texture on a floor receding from z 1 to z 3: with 1/w
    // interpolation the seam between the texels lies where the floor is at
    // z 2 (u = 0.5), which is a third of the way up from the near edge.
    Surface* texture = MakeTexture(2, Rgb565Format(), [](int x, int) { return x ? 0xFFFFFFFFu : 0xFFFF0000u; });
    device->SetTexture(0, texture);
    SetState(RenderState::TextureMapBlend, uint32_t(TexBlend::Decal));
    SetState(RenderState::CullMode, uint32_t(Cull::None));
    Camera();
    Scene([&] {
        LitVertex q[4] = {Lit(-1, -1, 1, 0xFFFFFFFFu, 0, 0), Lit(1, -1, 1, 0xFFFFFFFFu, 0, 0),
                          Lit(-1, -1, 3, 0xFFFFFFFFu, 1, 0), Lit(1, -1, 3, 0xFFFFFFFFu, 1, 0)};
        device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Lit, q, 4, 0);
    });
    // Screen rows: z 1 at y 120, z 2 at y 100, z 3 at y ~93.
    EXPECT_EQ(0xFFFF0000u, PixelAt(80, 103));
    // The two rows lie three pixels on either side of the seam at row 100. Plain interpolation
    // across the screen would put the seam lower down, and row 103 would already be white.
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(80, 97));
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterDeviceTest, LightsColourVerticesByMaterial) {
    Material3D* material = nullptr;
    Engine3D::Instance().CreateMaterial(&material);
    MaterialValues m;
    m.diffuse = {1, 0.5f, 0.25f, 1};
    m.ambient = {1, 1, 1, 1};
    material->SetMaterial(m);
    uint32_t handle = 0;
    material->GetHandle(device, handle);
    // The lighting state names the material by a handle, so the handle is first asked for with
    // this device.
    device->SetLightState(LightState::Material, handle);
    device->SetLightState(LightState::Ambient, MakeColor(32, 32, 32, 255));
    Light3D* light = nullptr;
    Engine3D::Instance().CreateLight(&light);
    LightValues l;
    l.color = {1, 1, 1, 1};
    l.active = true;
    Camera();
    SetState(RenderState::SpecularEnable, 0);
    // A square facing the camera at z 5, normal towards it.
    auto draw = [&] {
        Clear();
        // The normals are (0, 0, -1), towards the camera at the origin, so a light shining along
        // +z meets the square head on.
        NormalVertex q[4] = {{-1, 1, 5, 0, 0, -1, 0, 0},
                             {1, 1, 5, 0, 0, -1, 0, 0},
                             {-1, -1, 5, 0, 0, -1, 0, 0},
                             {1, -1, 5, 0, 0, -1, 0, 0}};
        Scene([&] { device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Normal, q, 4, 0); });
        return PixelAt(80, 60);
    };
    // Ambient adds 32 to each channel. Head on: red 255 + 32 stays at 255, green 127.5 + 32 =
    // 0xA0, blue 63.75 + 32 = 0x60. The point light gives 1 / 2 x 5 / 5.196 = 0.481, so red is
    // 0.481 x 255 + 32 = 0x9A. The last light reaches 4, short of the 5.2 to the corners.
    struct Case {
        const char* what;
        LightKind kind;
        Vec3f position, direction;
        float range, a0, a1;
        uint32_t expected;
    } cases[] = {
        {"ambient only", LightKind::Directional, {}, {0, 0, -1}, 0, 0, 0, 0xFF202020u}, // facing away
        {"directional head on", LightKind::Directional, {}, {0, 0, 1}, 0, 0, 0, 0xFFFFA060u},
        // Lit at the corners, 5.2 away and at a slant: 0.5 x 0.962 of the colour.
        {"point in range, attenuated by half", LightKind::Point, {0, 0, 0}, {}, 10, 2, 0, 0xFF9A5D3Eu},
        {"point out of range", LightKind::Point, {0, 0, 0}, {}, 4, 1, 0, 0xFF202020u},
    };
    for (const Case& c : cases) {
        l.kind = c.kind, l.position = c.position, l.direction = c.direction;
        l.range = c.range, l.attenuation0 = c.a0, l.attenuation1 = c.a1;
        ASSERT_EQ(Result::Ok, light->SetLight(l));
        viewport->AddLight(light);
        uint32_t got = draw();
        // The light is removed again so that exactly one counts in each picture.
        viewport->DeleteLight(light);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double((got >> shift) & 0xFF), double((c.expected >> shift) & 0xFF), 3.0) << c.what;
    }
    light->Release();
    material->Release();
}

TEST_F(RasterDeviceTest, AllVertexPathsDrawTheSamePicture) {
    Camera();
    // A quad in view, and quads with a corner where it is clipped: beyond
    // the guard band at the side, and behind the camera. The clipped
    // triangles share their other corners with parts in view.
    struct Shape {
        const char* what;
        std::vector<LitVertex> v;
    } shapes[] = {
        {"in view",
         {Lit(-1, 1, 4, 0xFFFF0000u), Lit(1, 1, 4, 0xFF00FF00u), Lit(-1, -1, 4, 0xFF0000FFu),
          Lit(1, -1, 4, 0xFFFFFFFFu)}},
        {"a corner far beyond the side",
         {Lit(-1, 1, 4, 0xFFFF0000u), Lit(60, 1, 4, 0xFF00FF00u), Lit(-1, -1, 4, 0xFF0000FFu),
          Lit(1, -1, 4, 0xFFFFFFFFu)}},
        {"a corner behind the camera",
         {Lit(-1, 1, 4, 0xFFFF0000u), Lit(1, 1, -3, 0xFF00FF00u), Lit(-1, -1, 4, 0xFF0000FFu),
          Lit(1, -1, 4, 0xFFFFFFFFu)}},
    };
    // The second triangle is 1, 3, 2 rather than 1, 2, 3 so that it turns the same way as the
    // first, as a strip does for its second triangle. The plain list below uses the same corner
    // order.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    auto picture = [&](const std::function<void()>& draw) {
        Clear();
        Scene(draw);
        return ReadSurface(target);
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const std::vector<LitVertex>& v = shape.v;
        RgbImage list = picture([&] {
            LitVertex t[6] = {v[0], v[1], v[2], v[1], v[3], v[2]};
            device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, t, 6, 0);
        });
        // Some of the picture is the shape, some the black around it.
        EXPECT_GT(CountPixels(0xFF000000u), 0);
        // CountPixels looks at the target, so this check has to come before the next picture
        // clears it.
        EXPECT_GT(list.width * list.height, CountPixels(0xFF000000u));
        RgbImage indexed = picture([&] {
            device->DrawIndexedPrimitive(Primitive::TriangleList, VertexLayout::Lit, v.data(), 4, indices, 6, 0);
        });
        RgbImage immediate = picture([&] {
            device->Begin(Primitive::TriangleStrip, VertexLayout::Lit, 0);
            for (const LitVertex& x : v) device->Vertex(&x);
            device->End(0);
        });
        VertexBuffer3D* source = nullptr;
        VertexBuffer3D* processed = nullptr;
        Engine3D::Instance().CreateVertexBuffer(VertexLayout::Lit, 4, &source);
        Engine3D::Instance().CreateVertexBuffer(VertexLayout::Transformed, 16, &processed);
        void* data = nullptr;
        source->Lock(&data, nullptr);
        // The source keeps the lit, untransformed vertices, 32 bytes each. ProcessVertices, called
        // inside the scene, writes transformed ones to the second buffer, and the draw then uses
        // that buffer alone.
        std::memcpy(data, v.data(), 4 * 32);
        source->Unlock();
        RgbImage buffered = picture([&] {
            ASSERT_EQ(Result::Ok,
                      processed->ProcessVertices(kProcessTransform | kProcessClip, 0, 4, source, 0, device, 0));
            device->DrawIndexedPrimitiveVB(Primitive::TriangleList, processed, indices, 6, 0);
        });
        EXPECT_EQ(0, CountDifferences(list, indexed, 0));
        EXPECT_EQ(0, CountDifferences(list, immediate, 0));
        EXPECT_LE(CountDifferences(list, buffered, 2), 0); // colours pass through 8 bits
        source->Release();
        processed->Release();
    }
}

TEST_F(RasterDeviceTest, TilesOnSeveralThreadsDrawTheSamePicture) {
    Camera();
    SetState(RenderState::CullMode, uint32_t(Cull::None));
    // Batches large enough to be shared out: overlapping triangles, opaque,
    // then blended, then as wireframe.
    std::vector<LitVertex> triangles;
    for (int i = 0; i < 12; ++i) {
        float z = 3.0f + float(i) * 0.5f;
        triangles.push_back(Lit(-2.0f + 0.3f * i, -1.5f, z, 0x80FF8000u + uint32_t(i) * 0x1020));
        triangles.push_back(Lit(2.0f, -1.0f + 0.2f * i, z + 1, 0xC000FFFFu));
        triangles.push_back(Lit(0.0f, 2.0f, z, 0xFFFF00FFu));
    }
    auto picture = [&] {
        Clear();
        Scene([&] {
            const uint32_t n = uint32_t(triangles.size());
            device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, triangles.data(), n, 0);
            // Blending mixes with what is already there, so a tile that took its overlapping
            // triangles in another order would give other colours.
            SetState(RenderState::AlphaBlendEnable, 1);
            SetState(RenderState::SrcBlend, uint32_t(plat::Blend::SrcAlpha));
            SetState(RenderState::DestBlend, uint32_t(plat::Blend::InvSrcAlpha));
            device->SetTransform(TransformKind::World, Translation(0.3f, 0.2f, -0.5f));
            device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, triangles.data(), n, 0);
            SetState(RenderState::FillMode, uint32_t(Fill::Wireframe));
            device->SetTransform(TransformKind::World, Translation(-0.3f, 0.1f, 0));
            device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, triangles.data(), n, 0);
        });
        // The states are put back so that each picture starts from the same ones; a transform left
        // over would shift the next picture.
        SetState(RenderState::AlphaBlendEnable, 0);
        SetState(RenderState::FillMode, uint32_t(Fill::Solid));
        device->SetTransform(TransformKind::World, Matrix4::Identity());
        return ReadSurface(target);
    };
    // The first picture is the reference; the same calls with 2, 3 and 8 threads must match it
    // with no tolerance.
    RgbImage single = picture();
    for (int threads : {2, 3, 8}) {
        device->SetTileThreads(threads);
        EXPECT_EQ(0, CountDifferences(single, picture(), 0)) << threads << " threads";
    }
    device->SetTileThreads(1);
}

TEST_F(RasterDeviceTest, VertexBuffersAreFilledOnAnotherThreadWhileTheMainThreadDraws) {
    Camera();
    VertexBuffer3D* drawn = nullptr;
    VertexBuffer3D* loaded = nullptr;
    Engine3D::Instance().CreateVertexBuffer(VertexLayout::Lit, 3, &drawn);
    Engine3D::Instance().CreateVertexBuffer(VertexLayout::Lit, 3, &loaded);
    LitVertex t[3] = {Lit(-1, -1, 4, 0xFFFFFFFFu), Lit(0, 1, 4, 0xFFFFFFFFu), Lit(1, -1, 4, 0xFFFFFFFFu)};
    void* data = nullptr;
    drawn->Lock(&data, nullptr);
    std::memcpy(data, t, sizeof t);
    drawn->Unlock();
    const uint16_t indices[3] = {0, 1, 2};
    // Both are shared between the threads, hence atomic: the main thread ends the loader with
    // stop, and the loader counts its filled buffers in fills.
    std::atomic<bool> stop{false};
    std::atomic<int> fills{0};
    std::thread loader([&] {
        while (!stop) {
            void* p = nullptr;
            if (!Failed(loaded->Lock(&p, nullptr))) {
                std::memcpy(p, t, sizeof t);
                loaded->Unlock();
                ++fills;
            }
        }
    });
    // The loader works on its own buffer while the other one is drawn; the wait for 10 fills makes
    // sure that it has really filled it before being stopped.
    Scene([&] {
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(Result::Ok, device->DrawIndexedPrimitiveVB(Primitive::TriangleList, drawn, indices, 3, 0));
        while (fills < 10) std::this_thread::yield();
    });
    // An ASSERT that fails in the lambda returns only from the lambda, so stop and join are still
    // reached; destroying a thread that has not been joined would end the program.
    stop = true;
    loader.join();
    // A buffer still locked by its filler is not drawn.
    loaded->Lock(&data, nullptr);
    Scene([&] {
        EXPECT_EQ(Result::VertexBufferLocked,
                  device->DrawIndexedPrimitiveVB(Primitive::TriangleList, loaded, indices, 3, 0));
    });
    loaded->Unlock();
    drawn->Release();
    loaded->Release();
}

TEST_F(RasterDeviceTest, BadCallsFailWithoutDrawing) {
    LitVertex t[3] = {Lit(-1, -1, 4, 0xFFFFFFFFu), Lit(0, 1, 4, 0xFFFFFFFFu), Lit(1, -1, 4, 0xFFFFFFFFu)};
    EXPECT_EQ(Result::SceneNotInScene, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, t, 3, 0));
    // Index 3 is one past the last of the three vertices, 0 to 2.
    const uint16_t outside[3] = {0, 1, 3};
    VertexBuffer3D* buffer = nullptr;
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateVertexBuffer(VertexLayout::Lit, 3, &buffer));
    void* data = nullptr;
    ASSERT_EQ(Result::Ok, buffer->Lock(&data, nullptr));
    std::memcpy(data, t, sizeof(t));
    ASSERT_EQ(Result::Ok, buffer->Unlock());
    Scene([&] {
        // The refused second BeginScene leaves the open scene usable; the Scene helper ends it,
        // and the EndScene further down finds none open.
        EXPECT_EQ(Result::SceneInScene, device->BeginScene());
        EXPECT_EQ(Result::InvalidParams,
                  device->DrawIndexedPrimitive(Primitive::TriangleList, VertexLayout::Lit, t, 3, outside, 3, 0));
        EXPECT_EQ(Result::InvalidParams, device->DrawIndexedPrimitiveVB(Primitive::TriangleList, buffer, outside, 3, 0));
        // Without a Begin there is no primitive for Vertex to add to or for End to finish.
        EXPECT_EQ(Result::InvalidParams, device->Vertex(t));
        EXPECT_EQ(Result::InvalidParams, device->End(0));
    });
    EXPECT_EQ(Result::SceneNotInScene, device->EndScene());
    // A device that has no current viewport has nowhere to project vertices to.
    Device3D* bare = nullptr;
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateDevice(DeviceKind::Software, target, depth, &bare));
    ASSERT_EQ(Result::Ok, bare->BeginScene());
    const uint16_t all[3] = {0, 1, 2};
    EXPECT_EQ(Result::InvalidCurrentViewport, bare->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, t, 3, 0));
    EXPECT_EQ(Result::InvalidCurrentViewport,
              bare->DrawIndexedPrimitive(Primitive::TriangleList, VertexLayout::Lit, t, 3, all, 3, 0));
    EXPECT_EQ(Result::InvalidCurrentViewport, bare->DrawIndexedPrimitiveVB(Primitive::TriangleList, buffer, all, 3, 0));
    ASSERT_EQ(Result::Ok, bare->Begin(Primitive::LineList, VertexLayout::Lit, 0));
    ASSERT_EQ(Result::Ok, bare->Vertex(&t[0]));
    ASSERT_EQ(Result::Ok, bare->Vertex(&t[1]));
    // Begin and Vertex only collect; the missing viewport is noticed at End, where the vertices
    // have to be projected.
    EXPECT_EQ(Result::InvalidCurrentViewport, bare->End(0));
    ASSERT_EQ(Result::Ok, bare->EndScene());
    bare->Release();
    // The target is black throughout: none of the failed calls, on either device, left a pixel.
    EXPECT_EQ(width * height, CountPixels(0xFF000000u));
    buffer->Release();
    // The other tests use stages 0 and 1; 2 is refused, as is a material handle that came from no
    // material.
    EXPECT_EQ(Result::InvalidParams, device->SetTextureStageState(2, StageState::MinFilter, 1));
    EXPECT_EQ(Result::InvalidParams, device->SetLightState(LightState::Material, 12345));
}

TEST_F(RasterDeviceTest, StatesFiltersTexturesAndTransformsReadBack) {
    Surface* texture = MakeTexture(4, Rgb565Format(), [](int, int) { return 0xFFFFFFFFu; });
    SetState(RenderState::ZFunc, uint32_t(Compare::Less));
    // Set on stage 1 alone: stage 0 must go on reading Point, which shows that the stages keep
    // their states apart.
    device->SetTextureStageState(1, StageState::MagFilter, uint32_t(Filter::Linear));
    device->SetTexture(1, texture);
    Matrix4 m = Translation(1, 2, 3);
    device->SetTransform(TransformKind::View, m);
    uint32_t v = 0;
    EXPECT_EQ(Result::Ok, device->GetRenderState(RenderState::ZFunc, v));
    EXPECT_EQ(uint32_t(Compare::Less), v);
    EXPECT_EQ(Result::Ok, device->GetRenderState(RenderState::ZEnable, v));
    EXPECT_EQ(1u, v); // on from the start: a depth buffer is attached
    EXPECT_EQ(Result::Ok, device->GetTextureStageState(1, StageState::MagFilter, v));
    EXPECT_EQ(uint32_t(Filter::Linear), v);
    EXPECT_EQ(Result::Ok, device->GetTextureStageState(0, StageState::MagFilter, v));
    EXPECT_EQ(uint32_t(Filter::Point), v);
    Surface* bound = nullptr;
    EXPECT_EQ(Result::Ok, device->GetTexture(1, bound));
    EXPECT_EQ(texture, bound);
    Matrix4 back{};
    EXPECT_EQ(Result::Ok, device->GetTransform(TransformKind::View, back));
    EXPECT_TRUE(back == m);
    device->SetTexture(1, nullptr);
    texture->Release();
}

TEST_F(RasterDeviceTest, SixteenBitTargetsGetPackedPixels) {
    // The fixture already has a target open, so that one is closed before another of a different
    // format is opened.
    Close();
    Open(32, 32, Rgb565Format());
    Scene([&] { Rect(0, 0, 8, 8, 0xFFFF8000u); });
    // Green 0x80 is 32 in six bits; widened, 32 x 4 = 128 plus its top two bits, 2, gives 0x82.
    // Red at 0xFF and blue at 0 come back unchanged.
    EXPECT_EQ(0xFFFF8200u, PixelAt(3, 3)); // 5-6-5 keeps the top bits, widened again by repetition
}

TEST_F(RasterDeviceTest, OnlyTheSoftwareDeviceExistsAndItTakesSixteenAndThirtyTwoBitDepth) {
    Device3D* other = nullptr;
    EXPECT_EQ(Result::Unsupported, Engine3D::Instance().CreateDevice(DeviceKind::Hardware, target, depth, &other));
    EXPECT_EQ(nullptr, other);
    std::vector<int> depths;
    Engine3D::Instance().EnumZBufferFormats([&](const PixelFormat& f) {
        depths.push_back(f.bitsPerPixel);
        return true;
    });
    EXPECT_EQ((std::vector<int>{16, 32}), depths);
}

TEST_F(RasterDeviceTest, FlatShadingTakesTheFirstVertexColour) {
    auto draw = [&] {
        Clear();
        Scene([&] {
            TransformedVertex t[3] = {Screen(0, 0, 0.5f, 0xFFFF0000u), Screen(40, 0, 0.5f, 0xFF00FF00u),
                                      Screen(0, 40, 0.5f, 0xFF0000FFu)};
            device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed, t, 3, 0);
        });
    };
    draw();
    EXPECT_NE(PixelAt(2, 2), PixelAt(30, 2)); // Gouraud: the colour changes across the triangle
    SetState(RenderState::ShadeMode, uint32_t(ShadeMode::Flat));
    draw();
    // The pixels lie near the red, the green and the blue corner in turn; with flat shading all
    // three show vertex 0.
    EXPECT_EQ(0xFFFF0000u, PixelAt(2, 2));
    EXPECT_EQ(0xFFFF0000u, PixelAt(30, 2));
    EXPECT_EQ(0xFFFF0000u, PixelAt(2, 30));
}

TEST_F(RasterDeviceTest, PointsAndLineStripsDrawTheirPixels) {
    Scene([&] {
        TransformedVertex points[3] = {Screen(5, 5, 0.5f, 0xFFFFFFFFu), Screen(150, 100, 0.5f, 0xFFFFFFFFu),
                                       Screen(-3, 7, 0.5f, 0xFFFFFFFFu)}; // the last one off the target
        device->DrawPrimitive(Primitive::PointList, VertexLayout::Transformed, points, 3, 0);
        TransformedVertex strip[3] = {Screen(20, 50, 0.5f, 0xFF00FF00u), Screen(60, 50, 0.5f, 0xFF00FF00u),
                                      Screen(60, 90, 0.5f, 0xFF00FF00u)};
        device->DrawPrimitive(Primitive::LineStrip, VertexLayout::Transformed, strip, 3, 0);
    });
    // The third point, at x -3, draws nothing and does not spill into another row.
    EXPECT_EQ(2, CountPixels(0xFFFFFFFFu));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(5, 5));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(150, 100));
    // 40 pixels along, 40 down; a line leaves out its last pixel.
    EXPECT_EQ(80, CountPixels(0xFF00FF00u));
    // The corner (60, 50) belongs to the second line: the first leaves it out as its last pixel,
    // so it is drawn once and 40 + 40 stays 80.
    EXPECT_EQ(0xFF00FF00u, PixelAt(40, 50));
    EXPECT_EQ(0xFF00FF00u, PixelAt(60, 70));
    EXPECT_EQ(0xFF000000u, PixelAt(60, 90));
}

TEST_F(RasterDeviceTest, VerticesFarOffOrNotNumbersAreLeftOutQuickly) {
    const float nan = std::nanf("");
    Scene([&] {
        // A line a billion pixels long crossing the target: only its visible part is walked.
        TransformedVertex line[2] = {Screen(-1e5f, 10, 0.5f, 0xFFFFFFFFu), Screen(1e5f, 10, 0.5f, 0xFFFFFFFFu)};
        EXPECT_EQ(Result::Ok, device->DrawPrimitive(Primitive::LineList, VertexLayout::Transformed, line, 2, 0));
        TransformedVertex bad[3] = {Screen(nan, 0, 0.5f, 0xFFFF0000u), Screen(40, 0, 0.5f, 0xFFFF0000u),
                                    Screen(0, 1e30f, 0.5f, 0xFFFF0000u)};
        // As a triangle or a line strip, each part touches a vertex that is not a number or lies
        // at 1e30, so nothing is drawn, and the result is still Ok. As points, only (40, 0) is
        // left.
        EXPECT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed, bad, 3, 0));
        EXPECT_EQ(Result::Ok, device->DrawPrimitive(Primitive::LineStrip, VertexLayout::Transformed, bad, 3, 0));
        EXPECT_EQ(Result::Ok, device->DrawPrimitive(Primitive::PointList, VertexLayout::Transformed, bad, 3, 0));
    });
    EXPECT_EQ(width, CountPixels(0xFFFFFFFFu));
    EXPECT_EQ(1, CountPixels(0xFFFF0000u)); // the one real point
}

TEST_F(RasterDeviceTest, AnEdgeCrossingRowsFarOffTheTargetLeavesThemWhole) {
    SetState(RenderState::CullMode, uint32_t(Cull::None));
    // The top edge rises one sixteenth of a pixel over 900,000 pixels: on
    // the lower rows it crosses them more than a billion pixels away, and
    // every pixel of the target lies inside it.
    TransformedVertex t[3] = {Screen(0, 0, 0.5f, 0xFFFFFFFFu), Screen(900000, 0.0625f, 0.5f, 0xFFFFFFFFu),
                              Screen(0, 100, 0.5f, 0xFFFFFFFFu)};
    Scene([&] {
        EXPECT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed, t, 3, 0));
    });
    // Row 0 is not checked: from its first pixel on, the top edge runs just below it. On row 99
    // that edge is met at x = 99 / 0.0625 x 900,000, about 1.4 billion.
    for (int y = 1; y < 100; ++y) {
        int white = 0;
        for (int x = 0; x < width; ++x) white += PixelAt(x, y) == 0xFFFFFFFFu;
        EXPECT_EQ(width, white) << "row " << y;
    }
}

TEST_F(RasterDeviceTest, MinifiedTexturesUseTheMinificationFilter) {
    // A fine red and white checker squeezed onto a few pixels.
    Surface* texture =
        MakeTexture(64, Rgb565Format(), [](int x, int y) { return ((x ^ y) & 1) ? 0xFFFFFFFFu : 0xFFFF0000u; });
    device->SetTexture(0, texture);
    SetState(RenderState::TextureMapBlend, uint32_t(TexBlend::Decal));
    // Four texels fall to each pixel, so the texture is minified. With magnification set to Point,
    // a mixed colour can only come from the minification filter.
    device->SetTextureStageState(0, StageState::MagFilter, uint32_t(Filter::Point));
    auto draw = [&] {
        Clear();
        Scene([&] {
            TransformedVertex q[4] = {Screen(0, 0, 0.5f, 0xFFFFFFFFu, 0, 0), Screen(16, 0, 0.5f, 0xFFFFFFFFu, 1, 0),
                                      Screen(0, 16, 0.5f, 0xFFFFFFFFu, 0, 1), Screen(16, 16, 0.5f, 0xFFFFFFFFu, 1, 1)};
            device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0);
        });
        return PixelAt(7, 7);
    };
    device->SetTextureStageState(0, StageState::MinFilter, uint32_t(Filter::Point));
    const uint32_t point = draw();
    EXPECT_TRUE(point == 0xFFFF0000u || point == 0xFFFFFFFFu);
    device->SetTextureStageState(0, StageState::MinFilter, uint32_t(Filter::Linear));
    const uint32_t linear = draw();
    // Pixel 7 samples at texel position 28, on the border between texels: two red and two white
    // ones give a green of about 127.
    EXPECT_NEAR(double((linear >> 8) & 0xFF), 128.0, 40.0); // red and white mixed
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterDeviceTest, WireframeDrawsOnlyTheEdges) {
    SetState(RenderState::FillMode, uint32_t(Fill::Wireframe));
    // Rect is two triangles, so their common diagonal from (30, 10) to (10, 30) is drawn as well
    // as the outline. The two black pixels checked below lie on either side of it, inside the
    // triangles.
    Scene([&] { Rect(10, 10, 30, 30, 0xFFFFFFFFu); });
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(10, 10));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(20, 10));
    EXPECT_EQ(0xFF000000u, PixelAt(15, 12));
    EXPECT_EQ(0xFF000000u, PixelAt(25, 18));
}

} // namespace
