// Small scenes drawn at 160x120 and compared with reference pictures made by
// this renderer and checked by eye. MERIDANE_UPDATE_GOLDEN=1 rewrites them;
// a mismatch leaves the picture drawn in the build tree for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/platform/RasterFixture.h"

using namespace plat;

namespace {


// Squares of 4 texels over a red ramp along x and a green one along y, so a flipped texture shows.
// Texel (4, 0) is dark: red 64 + 24 = 0x58 becomes 0x78 with the 0x20 bit set, and the result is
// 0xFF786028.
uint32_t Checker(int x, int y) {
    bool dark = ((x / 4) + (y / 4)) & 1;
    uint32_t r = 64 + x * 6, g = 64 + y * 6, b = dark ? 40 : 230;
    return 0xFF000000u | (dark ? 0x202020u : 0u) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | b;
}

class RasterGoldenTest : public RasterFixture {
protected:
    void Compare(const std::string& name) {
        ExpectMatchesGolden(ReadSurface(target), "platform", name);
    }

    // The aspect is 120 / 160, to match the surface from SetUp. The world transform isn't touched
    // here.
    void Camera() {
        device->SetTransform(TransformKind::Projection, Perspective(60, 0.75f, 1, 100));
        device->SetTransform(TransformKind::View, Matrix4::Identity());
    }
};

// Vertices with normals go into mesh, ProcessVertices transforms and lights them into processed,
// and the indexed draw takes its vertices from there. Transforms, material and lights therefore
// have to be set before the scene starts.
TEST_F(RasterGoldenTest, LitTexturedCube) {
    Surface* texture = MakeTexture(32, Rgb565Format(), Checker);
    // 24 vertices: four a face, each face with its own normal.
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    VertexBuffer3D* mesh = nullptr;
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateVertexBuffer(VertexLayout::Normal, 24, &mesh));
    void* data = nullptr;
    ASSERT_EQ(Result::Ok, mesh->Lock(&data, nullptr));
    auto* v = static_cast<NormalVertex*>(data);
    std::vector<uint16_t> indices;
    for (int f = 0; f < 6; ++f) {
        // Two axes across the face, chosen so the corners run clockwise seen from outside.
        float nx = n[f][0], ny = n[f][1], nz = n[f][2];
        // For the faces that point along y, nx and nz are both 0 and (-nz, 0, nx) would have no
        // length, so the x axis is used instead.
        float ux = ny != 0 ? 1.0f : -nz, uy = 0, uz = ny != 0 ? 0.0f : nx;
        // This is the cross product of u and the normal. For normal (0, 0, -1), u is (1, 0, 0) and
        // v is (0, 1, 0), so corner 0 lands at (-1, 1, -1), top left for a viewer on that side,
        // with texture coordinates (0, 0).
        float vx = uy * nz - uz * ny, vy = uz * nx - ux * nz, vz = ux * ny - uy * nx;
        const float corner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int c = 0; c < 4; ++c) {
            float a = corner[c][0], b = corner[c][1];
            v[f * 4 + c] = NormalVertex{nx + a * ux + b * vx, ny + a * uy + b * vy, nz + a * uz + b * vz, nx, ny, nz,
                                        (a + 1) * 0.5f,       (1 - b) * 0.5f};
        }
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(f * 4 + k));
    }
    ASSERT_EQ(Result::Ok, mesh->Unlock());

    Material3D* material = nullptr;
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateMaterial(&material));
    MaterialValues m;
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    m.specular = {0.6f, 0.6f, 0.6f, 1};
    m.power = 20;
    material->SetMaterial(m);
    uint32_t handle = 0;
    ASSERT_EQ(Result::Ok, material->GetHandle(device, handle));

    Light3D* sun = nullptr;
    Light3D* lamp = nullptr;
    Engine3D::Instance().CreateLight(&sun);
    Engine3D::Instance().CreateLight(&lamp);
    LightValues l;
    l.kind = LightKind::Directional;
    l.color = {0.9f, 0.9f, 0.8f, 1};
    l.direction = {0.5f, -0.6f, 0.6f};
    l.active = true;
    sun->SetLight(l);
    // The lamp reuses the sun's values: active stays true, and the direction is left over.
    l.kind = LightKind::Point;
    l.color = {1.0f, 0.3f, 0.2f, 1};
    l.position = {2.5f, -1.5f, 2.0f};
    l.range = 10;
    l.attenuation0 = 0.2f;
    l.attenuation1 = 0.3f;
    lamp->SetLight(l);
    viewport->AddLight(sun);
    viewport->AddLight(lamp);

    VertexBuffer3D* processed = nullptr;
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateVertexBuffer(VertexLayout::Transformed, 1600, &processed));
    Clear(0xFF102040u);
    Camera();
    // The cube turns about its own centre first and then moves 5 along z. Its corners lie about
    // 1.73 from the centre, so no part comes nearer than z = 3.27 and the near plane at 1 cuts
    // nothing.
    device->SetTransform(TransformKind::World, RotationY(35) * RotationX(25) * Translation(0, 0, 5));
    device->SetLightState(LightState::Material, handle);
    device->SetLightState(LightState::Ambient, MakeColor(50, 50, 60, 60));
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, StageState::MinFilter, uint32_t(Filter::Linear));
    device->SetTextureStageState(0, StageState::MagFilter, uint32_t(Filter::Linear));
    Scene([&] {
        ASSERT_EQ(Result::Ok, processed->ProcessVertices(kProcessTransform | kProcessLight | kProcessClip, 0, 24, mesh,
                                                         0, device, 0));
        ASSERT_EQ(Result::Ok, device->DrawIndexedPrimitiveVB(Primitive::TriangleList, processed, indices.data(),
                                                             uint32_t(indices.size()), 0));
    });
    Compare("lit_textured_cube");
    device->SetTexture(0, nullptr);
    for (RefCounted3D* o : std::initializer_list<RefCounted3D*>{processed, mesh, material, sun, lamp}) o->Release();
    texture->Release();
}

// All quads have the same depth and the depth test is off, so the order of drawing alone decides
// what covers what. Positions are already in pixels, so no camera is set.
TEST_F(RasterGoldenTest, OverlappingBlendedQuads) {
    Clear();
    SetState(RenderState::ZEnable, 0);
    SetState(RenderState::CullMode, uint32_t(Cull::None));
    auto quad = [&](float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1) {
        TransformedVertex q[4] = {Screen(x0, y0, 0.5f, c0), Screen(x1, y0, 0.5f, c0), Screen(x0, y1, 0.5f, c1),
                                  Screen(x1, y1, 0.5f, c1)};
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0));
    };
    Scene([&] {
        quad(0, 0, 160, 120, 0xFF303060u, 0xFF806030u); // background, Gouraud from top to bottom
        SetState(RenderState::AlphaBlendEnable, 1);
        SetState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
        SetState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
        // Alpha 0x80 is 128 / 255, so about half of the red mixes with half of the background. The
        // next two quads change alpha from top to bottom, green from 0xC0 to 0x20 and blue from
        // 0x60 to 0xE0.
        quad(10, 10, 90, 80, 0x80FF0000u, 0x80FF0000u);
        quad(50, 30, 130, 100, 0xC000FF00u, 0x2000FF00u);
        quad(30, 50, 110, 115, 0x600000FFu, 0xE00000FFu);
        SetState(RenderState::SrcBlend, uint32_t(Blend::One));
        SetState(RenderState::DestBlend, uint32_t(Blend::One));
        quad(100, 5, 155, 60, 0xFF606000u, 0xFF000060u);
    });
    Compare("overlapping_blended_quads");
}

TEST_F(RasterGoldenTest, ZFightingPair) {
    Clear(0xFF000000u);
    Camera();
    // A name before :: is looked up among types and namespaces only, so the method Compare of this
    // class doesn't hide the type used here.
    SetState(RenderState::ZFunc, uint32_t(Compare::Less));
    SetState(RenderState::CullMode, uint32_t(Cull::None));
    auto quad = [&](const Matrix4& world, float x0, float y0, float x1, float y1, uint32_t c) {
        device->SetTransform(TransformKind::World, world);
        LitVertex q[4] = {Lit(x0, y1, 0, c), Lit(x1, y1, 0, c), Lit(x0, y0, 0, c), Lit(x1, y0, 0, c)};
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Lit, q, 4, 0));
    };
    Scene([&] {
        const Matrix4 plane = RotationX(-20) * Translation(0, 0, 6);
        // Two coplanar quads: with "less" the first one keeps the overlap.
        quad(plane, -3, -2, 1, 2, 0xFFD03030u);
        // Overlaps the first quad from x = -1 to 1 and shows green from 1 to 3. Its corners
        // differ, so the overlap stays red only where the depth interpolated for this quad isn't
        // less than the first one's.
        quad(plane, -1, -1.5f, 3, 1.5f, 0xFF30D030u);
        // A third quad cuts through both at an angle.
        quad(RotationY(50) * Translation(0.5f, 0, 6), -2.5f, -1, 2.5f, 1, 0xFF3060E0u);
    });
    Compare("z_fighting_pair");
}

// Two corners lie at z = -4, behind the camera, where w is negative and dividing by it would
// mirror them, so the long edges have to be cut at the near plane first. The cut at z = 1 is 5 /
// 34 of the way along: the left edge starts at x of about -5.1 with v of about 1.76.
TEST_F(RasterGoldenTest, TriangleCrossingTheNearPlane) {
    Surface* texture = MakeTexture(32, Rgb565Format(), Checker);
    Clear(0xFF000020u);
    Camera();
    SetState(RenderState::CullMode, uint32_t(Cull::None));
    device->SetTexture(0, texture);
    Scene([&] {
        // A floor triangle reaching from behind the camera far into the distance.
        LitVertex t[3] = {Lit(-6, -1, -4, 0xFFFFFFFFu, 0, 0), Lit(6, -1, -4, 0xFFFF8080u, 4, 0),
                          Lit(0, -1, 30, 0xFF8080FFu, 2, 12)};
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Lit, t, 3, 0));
    });
    Compare("triangle_crossing_near_plane");
    device->SetTexture(0, nullptr);
    texture->Release();
}

// The mesh is a sphere of radius 1 made of 9 rings of 13 vertices, 117 in all. The last vertex of
// a ring repeats the position of its first, with a colour of its own.
TEST_F(RasterGoldenTest, WireframeMesh) {
    Clear(0xFF000000u);
    Camera();
    SetState(RenderState::FillMode, uint32_t(Fill::Wireframe));
    const int rings = 8, segments = 12;
    std::vector<LitVertex> vertices;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            // Latitude runs from -90 to 90 degrees. At both ends the cosine is practically 0, so
            // the ring shrinks to a point and half of the triangles next to it have no area.
            float lat = 3.14159265f * (float(r) / rings - 0.5f), lon = 6.2831853f * float(s) / segments;
            uint32_t c = MakeColor(80 + r * 20, 255 - r * 20, 120 + s * 10, 255);
            vertices.push_back(Lit(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon), c));
        }
    std::vector<uint16_t> indices;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b lie on ring r, c and d on ring r + 1. For r = 1 and s = 2 they are 15, 16,
            // 28 and 29; the step between rings is 13 because of the repeated vertex.
            uint16_t a = uint16_t(r * (segments + 1) + s), b = uint16_t(a + 1), c = uint16_t(a + segments + 1),
                     d = uint16_t(c + 1);
            for (uint16_t i : {a, c, b, b, c, d}) indices.push_back(i);
        }
    device->SetTransform(TransformKind::World, RotationX(20) * RotationY(15) * Translation(0, 0, 3.2f));
    Scene([&] {
        ASSERT_EQ(Result::Ok,
                  device->DrawIndexedPrimitive(Primitive::TriangleList, VertexLayout::Lit, vertices.data(),
                                               uint32_t(vertices.size()), indices.data(), uint32_t(indices.size()), 0));
    });
    Compare("wireframe_mesh");
}

} // namespace
