// The 3D projector: set-up on the device, the default states, the transforms
// it computes, immediate drawing, depth reads, and the failures it reports.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/Constants.h"
#include "platform/raster/SoftwareDevice3D.h"
#include "platform/sys/Clock.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/RecordingDevice3D.h"
#include "tests/render/ProjectorFixture.h"

using plat::Result;

// The fixture keeps a windowed Projector2DDX alive around each test, because a Projector3DDX draws
// into the back buffer that the 2D projector made. Tests that need another machine or mode drop
// projector2D, change the machine and build it again before making the 3D projector. Where the
// exact device calls matter, a RecordingDevice3D::Install is set up first and its log is compared;
// elsewhere the software device draws and the tests read back pixels, depths and matrices. The
// helpers reach the projector's surfaces and ask the device itself for its state.
class Projector3DDXTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
    }
    // Runs in the reverse order of SetUp: the 2D projector was built on the fixture's window, so
    // it has to go before the base class cleans up.
    void TearDown() override {
        projector2D.reset();
        ProjectorFixture::TearDown();
    }

    // Returned by reference so that a test can swap in another depth surface; whoever does so must
    // put the real one back.
    static plat::Surface*& ZBufferOf(Projector3DDX& p) { return p.ZBuffer; }
    static plat::Surface* BackBufferOf(Projector3DDX& p) { return p.BackBuffer; }

    // Asks the device rather than the projector, so a matrix that was computed but never sent
    // would fail the comparison.
    plat::Matrix4 Transform(Projector3DDX& p, plat::TransformKind kind) {
        plat::Matrix4 m{};
        EXPECT_EQ(Result::Ok, p.GetD3DDevice()->GetTransform(kind, m));
        return m;
    }
    uint32_t State(Projector3DDX& p, plat::RenderState s) {
        uint32_t v = 0;
        EXPECT_EQ(Result::Ok, p.GetD3DDevice()->GetRenderState(s, v));
        return v;
    }
    // Converts the pixel to 8 bits a channel, so expectations do not depend on the back buffer's
    // format, and masks off alpha. The surface is unlocked before returning, which later drawing
    // needs.
    uint32_t BackPixel(Projector3DDX& p, int x, int y) {
        plat::LockedBits bits;
        EXPECT_EQ(Result::Ok, BackBufferOf(p)->Lock(&bits));
        const int bpp = bits.format.BytesPerPixel();
        uint32_t v = plat::UnpackArgb(bits.format, plat::ReadPixel(bits.bits + y * bits.pitch + x * bpp, bpp));
        BackBufferOf(p)->Unlock();
        return v & 0xFFFFFF;
    }

    std::unique_ptr<Projector2DDX> projector2D;
};

namespace {

TEST_F(Projector3DDXTest, SetUpIssuesTheDefaultStatesInOrder) {
    settings->SetInt(SETTING_AmbientLightRed, 10);
    settings->SetInt(SETTING_AmbientLightGreen, 20);
    settings->SetInt(SETTING_AmbientLightBlue, 30);
    // Must exist before the projector, whose constructor is what asks for the device.
    RecordingDevice3D::Install install;
    Projector3DDX p(false);
    ASSERT_NE(nullptr, install.last);
    EXPECT_EQ((std::vector<plat::DeviceKind>{plat::DeviceKind::Hardware}), install.asked);
    // The whole log is compared, so a missing, extra or reordered call fails. In the ambient value
    // 0x3C0A141E the low three bytes are the settings: 10 is 0A, 20 is 14 and 30 is 1E.
    const std::vector<std::string> expected = {
        "AddViewport",
        "SetCurrentViewport",
        "SetLightState(Ambient,0x3C0A141E)",
        "SetRenderState(ShadeMode,2)",
        "SetRenderState(TexturePerspective,1)",
        "SetRenderState(ZEnable,1)",
        "SetRenderState(ZWriteEnable,1)",
        "SetTextureStageState(0,MinFilter,2)",
        "SetTextureStageState(0,MagFilter,2)",
        "SetRenderState(SrcBlend,5)",
        "SetRenderState(DestBlend,6)",
        "SetRenderState(ZFunc,2)",
        "SetRenderState(AlphaFunc,5)",
        "SetRenderState(AlphaRef,0)",
        "SetRenderState(CullMode,3)",
        "SetRenderState(SpecularEnable,1)",
    };
    EXPECT_EQ(expected, install.last->calls);
    EXPECT_EQ(TheProjector3DDX(), &p);
    EXPECT_EQ(Projector3DDX::VERTEX_BUFFER_SIZE, p.GetProcessedBuffer()->Count());
    // Alpha blending stays off until asked for.
    EXPECT_EQ(0u, State(p, plat::RenderState::AlphaBlendEnable));
}

TEST_F(Projector3DDXTest, TheDepthBufferMatchesTheBackBufferAndIsAttachedToIt) {
    Projector3DDX p(false);
    plat::Surface* back = BackBufferOf(p);
    plat::Surface* z = p.GetZBuffer();
    ASSERT_NE(nullptr, z);
    EXPECT_EQ(back->Width(), z->Width());
    EXPECT_EQ(back->Height(), z->Height());
    EXPECT_EQ(16, z->Format().bitsPerPixel); // the driver's 16 bits, below the back buffer's depth
    // Only the video memory bit is compared, since the other caps of a back buffer and a depth
    // buffer differ.
    EXPECT_EQ(back->Caps() & plat::CapsVideoMemory, z->Caps() & plat::CapsVideoMemory);
    EXPECT_EQ(z, static_cast<plat::SoftwareDevice3D*>(p.GetD3DDevice())->Depth());
    // GetAttachedSurface hands out a reference of its own, which the test gives back with Release.
    plat::Surface* attached = nullptr;
    ASSERT_EQ(Result::Ok, back->GetAttachedSurface(plat::CapsZBuffer, &attached));
    EXPECT_EQ(z, attached);
    attached->Release();
}

// The depth is the deepest the driver offers that does not exceed the display's. With 16, 24 and
// 32 on offer a 16-bit mode gets 16; with 16 and 32 a 32-bit mode gets 32; with 16 alone a 32-bit
// mode stays at 16.
TEST_F(Projector3DDXTest, TheDepthIsTheDriversLoweredToTheBackBuffers) {
    struct Case {
        uint32_t driverDepths;
        const char* resolution;
        int depthBits;
    } cases[] = {{plat::Depth16 | plat::Depth24 | plat::Depth32, "640x480x16", 16},
                 {plat::Depth16 | plat::Depth32, "1024x768x32", 32},
                 {plat::Depth16, "1024x768x32", 16}};
    for (const Case& c : cases) {
        // The old 2D projector goes before the machine is replaced. The 3D projector of the
        // previous round is already gone, as it lives inside the loop body.
        projector2D.reset();
        plat::DriverInfo d = plat::SoftwareDriver();
        d.zBufferDepths = c.driverDepths;
        // A machine with this one driver leaves the projector no other to choose.
        plat::SetMachine({{d}});
        settings->SetString(SETTING_Resolution, c.resolution);
        projector2D = std::make_unique<Projector2DDX>(window.get(), true);
        Projector3DDX p(false);
        EXPECT_EQ(c.depthBits, p.GetZBuffer()->Format().bitsPerPixel) << c.resolution;
        EXPECT_EQ(plat::PixelLayout::Depth, p.GetZBuffer()->Format().layout);
        p.ClearZBuffer();
        // A cleared depth has all bits set, so the value read also shows how many bits ReadZ took:
        // 0xFFFF for 16 bits, 0xFFFFFFFF for 32.
        EXPECT_EQ(c.depthBits == 32 ? 0xFFFFFFFFu : 0xFFFFu, p.ReadZ(1, 1));
    }
    // A driver without depth buffers: the prepared format holds no depth and the display refuses it.
    projector2D.reset();
    plat::DriverInfo d = plat::SoftwareDriver();
    // The resolution is still the last case's 1024x768x32, so the missing depths are the only
    // difference from a set-up that worked.
    d.zBufferDepths = 0;
    plat::SetMachine({{d}});
    projector2D = std::make_unique<Projector2DDX>(window.get(), true);
    EXPECT_ASSERTION(Projector3DDX p(false), "dd->CreateSurface(&ddsd, &ZBuffer, NULL)");
}

TEST_F(Projector3DDXTest, ABackBufferInSystemMemoryGetsASystemMemoryDepthBuffer) {
    projector2D.reset();
    plat::MachineInfo m = TwoDriverMachine();
    // Both drivers are cut down, so the outcome does not depend on which one is picked.
    for (plat::DriverInfo& d : m.drivers) d.videoMemoryBytes = 1024; // no room for a back buffer
    plat::SetMachine(m);
    projector2D = std::make_unique<Projector2DDX>(window.get(), false);
    Projector3DDX p(false);
    // Checks the premise first: the depth buffer's placement proves something only if the back
    // buffer really ended up in system memory.
    EXPECT_TRUE(BackBufferOf(p)->Caps() & plat::CapsSystemMemory);
    EXPECT_TRUE(p.GetZBuffer()->Caps() & plat::CapsSystemMemory);
}

TEST_F(Projector3DDXTest, SoftwareNeverAsksForTheHardwareDevice) {
    RecordingDevice3D::Install install;
    Projector3DDX p(true);
    // The list holds one entry, so hardware was not even tried before software.
    EXPECT_EQ((std::vector<plat::DeviceKind>{plat::DeviceKind::Software}), install.asked);
}

// No recording device is installed here, so the projector meets the fake machine's own devices and
// has to fall back to software by itself.
TEST_F(Projector3DDXTest, WithoutHardwareTheSoftwareDeviceIsUsed) {
    Projector3DDX p(false);
    EXPECT_NE(nullptr, dynamic_cast<plat::SoftwareDevice3D*>(p.GetD3DDevice()));
}

TEST_F(Projector3DDXTest, NoDeviceIsAFailureNeverANullDevice) {
    {
        RecordingDevice3D::Install fail(Result::Unsupported);
        EXPECT_ASSERTION(Projector3DDX p(false), "Initialize3D(software)");
        // Two requests: after the first kind of device was refused the constructor tried another,
        // and only then asserted.
        EXPECT_EQ(2u, fail.asked.size());
    }
    Projector3DDX p(false);
    // Kept to show below that releasing and rebuilding replaces the device but not the Direct3D
    // object.
    plat::Engine3D* d3d = p.GetDirect3D();
    plat::Device3D* before = p.GetD3DDevice();
    // A mode change: interfaces released, then built again.
    p.ReleaseInterfaces();
    // Between release and rebuild there is no device. Calls made then stop on an assertion instead
    // of going through a null pointer.
    EXPECT_ASSERTION(p.SetLinearFilter(), "d3dDevice");
    EXPECT_ASSERTION(p.BeginScene(), "d3dDevice");
    EXPECT_ASSERTION(p.DrawLine3D({0, 0, 0}, {1, 1, 1}, 255, 255, 255, 255), "d3dDevice");
    {
        RecordingDevice3D::Install fail(Result::Unsupported);
        // Initialize3D reports the failure and leaves the decision to its caller, while
        // Reinitialize3D treats the same failure as fatal.
        EXPECT_FALSE(p.Initialize3D(false));
        EXPECT_FATAL(p.Reinitialize3D(), "No 3D device can be made on the new display mode");
    }
    // The interfaces were released above and the attempts since then failed, so this call must
    // cope with having no device to release.
    p.ReleaseInterfaces();
    p.Reinitialize3D();
    EXPECT_NE(nullptr, p.GetD3DDevice());
    EXPECT_NE(nullptr, p.GetViewport());
    EXPECT_EQ(d3d, p.GetDirect3D());
    EXPECT_EQ(d3d, p.GetD3D());
    (void)before;
}

TEST_F(Projector3DDXTest, ScenesReportFailureAsFalse) {
    RecordingDevice3D::Install install;
    Projector3DDX p(false);
    EXPECT_TRUE(p.BeginScene());
    EXPECT_TRUE(p.EndScene());
    // A lost surface is an expected event, so both scene calls turn it into false and the caller
    // can skip the frame.
    install.last->Fail("BeginScene", Result::SurfaceLost);
    install.last->Fail("EndScene", Result::SurfaceLost);
    EXPECT_FALSE(p.BeginScene());
    EXPECT_FALSE(p.EndScene());
    // A scene begun inside another is a programming mistake, so this error asserts instead of
    // returning false.
    install.last->Fail("BeginScene", Result::SceneInScene);
    EXPECT_ASSERTION(p.BeginScene(), "d3dDevice->BeginScene()");
}

TEST_F(Projector3DDXTest, BlendingAndDepthOperationsSetOnlyTheirStates) {
    RecordingDevice3D::Install install;
    Projector3DDX p(false);
    // Clears the log first, so that each comparison sees only the calls of the operation passed
    // in, without the set-up states.
    auto calls = [&](const std::function<void()>& f) {
        install.last->calls.clear();
        f();
        return install.last->calls;
    };
    using V = std::vector<std::string>;
    // Enabling also sets the blend factors back to 5 and 6 and stops depth writes. Additive
    // blending therefore has to be chosen after this call, or its factors are overwritten.
    EXPECT_EQ((V{"SetRenderState(AlphaBlendEnable,1)", "SetRenderState(SrcBlend,5)", "SetRenderState(DestBlend,6)",
                 "SetRenderState(ZWriteEnable,0)"}),
              calls([&] { p.EnableAlphaBlending(); }));
    // Depth writes stay off after this. A caller that goes on to draw solid objects must call
    // EnableZWrite too.
    EXPECT_EQ((V{"SetRenderState(AlphaBlendEnable,0)"}), calls([&] { p.DisableAlphaBlending(); }));
    EXPECT_EQ(0u, State(p, plat::RenderState::ZWriteEnable)); // only EnableZWrite turns it back on
    // Only the two factors change; blending itself must already be enabled for them to have an
    // effect.
    EXPECT_EQ((V{"SetRenderState(SrcBlend,2)", "SetRenderState(DestBlend,2)"}),
              calls([&] { p.SetAdditiveBlending(); }));
    EXPECT_EQ((V{"SetTextureStageState(0,MinFilter,1)", "SetTextureStageState(0,MagFilter,1)"}),
              calls([&] { p.SetPointFilter(); }));
    EXPECT_EQ((V{"SetTexture(0,null)", "SetTexture(1,null)"}), calls([&] { p.DisableTextures(); }));
    // DisableZBuffer leaves ZWriteEnable alone, and EnableZWrite does not turn ZEnable back on;
    // the two states are handled separately.
    EXPECT_EQ((V{"SetRenderState(WrapU,1)", "SetRenderState(WrapV,0)", "SetRenderState(FillMode,2)",
                 "SetRenderState(ZEnable,0)", "SetRenderState(ZWriteEnable,1)"}),
              calls([&] {
                  p.SetWrapU(true);
                  p.SetWrapV(false);
                  p.SetWireframe();
                  p.DisableZBuffer();
                  p.EnableZWrite();
              }));
    install.last->Fail("SetRenderState", Result::InvalidParams);
    EXPECT_ASSERTION(p.SetSolid(), "d3dDevice->SetRenderState(D3DRENDERSTATE_FILLMODE,D3DFILL_SOLID)");
}

TEST_F(Projector3DDXTest, ProjectionMatricesFollowTheirFormulas) {
    Projector3DDX p(false);
    // The angle is the horizontal one: cot(45) = 1 in the first column, and the aspect only scales
    // the second, 1 / 0.75 = 1.3333. Depth uses 101 / (101 - 1) = 1.01, and -1.01 times the near
    // distance 1 in the last row.
    p.SetPerspective(90, 0.75, 1, 101);
    plat::Matrix4 m = Transform(p, plat::TransformKind::Projection);
    EXPECT_FLOAT_EQ(1.0f, m.m[0][0]);
    EXPECT_FLOAT_EQ(1.3333334f, m.m[1][1]);
    EXPECT_FLOAT_EQ(1.01f, m.m[2][2]);
    EXPECT_FLOAT_EQ(-1.01f, m.m[3][2]);
    EXPECT_FLOAT_EQ(1.0f, m.m[2][3]);
    EXPECT_FLOAT_EQ(0.0f, m.m[3][3]);
    // The height is width times aspect, 2 * 0.5 = 1, so the scales are 2 / 2 = 1 and 2 / 1 = 2.
    // Depth uses 1 / (11 - 1) = 0.1, and the near distance moves it by -0.1. The final 1 at [3][3]
    // keeps depth from dividing x and y.
    p.SetOrthographic(2, 0.5, 1, 11);
    m = Transform(p, plat::TransformKind::Projection);
    EXPECT_FLOAT_EQ(1.0f, m.m[0][0]);
    EXPECT_FLOAT_EQ(2.0f, m.m[1][1]);
    EXPECT_FLOAT_EQ(0.1f, m.m[2][2]);
    EXPECT_FLOAT_EQ(-0.1f, m.m[3][2]);
    EXPECT_FLOAT_EQ(1.0f, m.m[3][3]);
    // The limits are exclusive: at 0 degrees the cotangent has no finite value and at 180 it is
    // zero. A near plane at 0 or a far plane not beyond the near one would leave depth without a
    // usable range.
    EXPECT_ASSERTION(p.SetPerspective(0, 1, 1, 2), "_fov > 0.0");
    EXPECT_ASSERTION(p.SetPerspective(180, 1, 1, 2), "_fov < 180.0");
    EXPECT_ASSERTION(p.SetPerspective(60, 1, 0, 2), "_minZ > 0.0");
    EXPECT_ASSERTION(p.SetPerspective(60, 1, 2, 1), "_maxZ > _minZ");
    EXPECT_ASSERTION(p.SetOrthographic(0, 1, 1, 2), "_width > 0.0");
    EXPECT_ASSERTION(p.SetOrthographic(1, 1, 2, 2), "_maxZ > _minZ");
    // A matrix of the game: axes in rows 0 to 2, translation in row 3.
    QevDoubleMatrix world(0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7);
    p.SetWorldMatrix(world);
    m = Transform(p, plat::TransformKind::World);
    EXPECT_FLOAT_EQ(1.0f, m.m[0][1]);
    EXPECT_FLOAT_EQ(-1.0f, m.m[1][0]);
    EXPECT_FLOAT_EQ(7.0f, m.m[3][2]);
    EXPECT_FLOAT_EQ(1.0f, m.m[3][3]);
    EXPECT_FLOAT_EQ(0.0f, m.m[0][3]);
    p.SetMatrices();
    EXPECT_TRUE(Transform(p, plat::TransformKind::World) == plat::Matrix4::Identity());
    EXPECT_TRUE(Transform(p, plat::TransformKind::Projection) == plat::Matrix4::Identity());
}

// Callers give the corners in order round the edge, but a strip needs p0, p1, p3, p2. Sent in ring
// order, the two triangles would overlap and leave part of the square empty.
TEST_F(Projector3DDXTest, QuadsSendTheirCornersAsAStrip) {
    RecordingDevice3D::Install install;
    Projector3DDX p(false);
    install.last->calls.clear();
    p.DrawTexturedQuad3D({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1, 2, 3, 4);
    EXPECT_EQ((std::vector<std::string>{"Begin(TriangleStrip,Lit)", "Vertex", "Vertex", "Vertex", "Vertex", "End"}),
              install.last->calls);
    // Copies the vertices of the latest batch, so it has to be called again after each draw; the
    // copy stays valid when more batches follow.
    auto vertices = [&] {
        const auto& b = install.last->batches.back();
        return std::vector<plat::LitVertex>(reinterpret_cast<const plat::LitVertex*>(b.data()),
                                            reinterpret_cast<const plat::LitVertex*>(b.data() + b.size()));
    };
    std::vector<plat::LitVertex> v = vertices();
    ASSERT_EQ(4u, v.size());
    const float expectedUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const float expectedXY[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}}; // p0, p1, p3, p2
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expectedUV[i][0], v[i].tu);
        EXPECT_EQ(expectedUV[i][1], v[i].tv);
        EXPECT_EQ(expectedXY[i][0], v[i].x);
        EXPECT_EQ(expectedXY[i][1], v[i].y);
        // Colours are passed as red, green, blue, alpha and packed with alpha on top: 1, 2, 3, 4
        // becomes 0x04010203.
        EXPECT_EQ(0x04010203u, v[i].diffuse);
        EXPECT_EQ(0u, v[i].specular);
    }
    p.DrawPlanarQuad3D({0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, 255, 255, 255, 255);
    v = vertices();
    // Here the texture coordinates follow the size of the quad instead of running from 0 to 1, so
    // a side of 2 units spans the texture twice.
    const float planar[4][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(planar[i][0], v[i].tu);
        EXPECT_EQ(planar[i][1], v[i].tv);
    }
    install.last->calls.clear();
    p.DrawLine3D({1, 2, 3}, {4, 5, 6}, 255, 0, 0, 255);
    EXPECT_EQ((std::vector<std::string>{"Begin(LineList,Lit)", "Vertex", "Vertex", "End"}), install.last->calls);
    v = vertices();
    EXPECT_EQ(4.0f, v[1].x);
    EXPECT_EQ(0xFFFF0000u, v[1].diffuse);
}

TEST_F(Projector3DDXTest, ScreenProjectionMapsTheUnitSquareOntoTheRectangle) {
    Projector3DDX p(false);
    p.SetViewport(0, 0, 640, 480);
    // The depth buffer is not cleared in this test, so the depth test is off to keep its contents
    // from hiding the quad.
    p.DisableZBuffer();
    p.SetMatrices();
    // The first rectangle fills the whole view and has no outside point, which -1 marks. The
    // second is the upper right quarter, so 310,10 lies just left of it.
    struct Case {
        double l, t, r, b;
        int insideX, insideY, outsideX, outsideY;
    } cases[] = {{0, 0, 640, 480, 1, 1, -1, -1}, {320, 0, 640, 240, 630, 10, 310, 10}};
    for (const Case& c : cases) {
        // Black again for each case, so that white left by the full-view quad cannot pass for the
        // next one.
        ASSERT_EQ(Result::Ok, BackBufferOf(p)->ColorFill(nullptr, 0));
        p.SetScreenProjection(c.l, c.t, c.r, c.b);
        ASSERT_TRUE(p.BeginScene());
        p.DrawTexturedQuad3D({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 255, 255, 255, 255);
        ASSERT_TRUE(p.EndScene());
        EXPECT_EQ(0xFFFFFFu, BackPixel(p, c.insideX, c.insideY));
        // The last pixel inside the rectangle must be covered too: 639,479 in the first case and
        // 639,239 in the second.
        EXPECT_EQ(0xFFFFFFu, BackPixel(p, int(c.r) - 1, int(c.b) - 1));
        if (c.outsideX >= 0) {
            EXPECT_EQ(0u, BackPixel(p, c.outsideX, c.outsideY));
        }
        // Only the second case has room below the rectangle; in the first, row 481 would lie
        // outside the buffer.
        if (c.b < 480) {
            EXPECT_EQ(0u, BackPixel(p, int(c.r) - 1, int(c.b) + 1));
        }
    }
}

TEST_F(Projector3DDXTest, DepthReadsWrapAndSeeTheClearValue) {
    Projector3DDX p(false);
    p.ClearZBuffer();
    EXPECT_EQ(0xFFFFu, p.ReadZ(10, 10));
    plat::LockedBits bits;
    ASSERT_EQ(Result::Ok, p.GetZBuffer()->Lock(&bits));
    // Writes the depth of pixel 3,2 directly. The cast relies on the 16-bit depth buffer that this
    // windowed set-up gets.
    reinterpret_cast<uint16_t*>(bits.bits + 2 * bits.pitch)[3] = 0x1234;
    p.GetZBuffer()->Unlock();
    // Coordinates past the edge wrap round: 643 modulo 640 is 3 and 482 modulo 480 is 2, so both
    // reads find the value written above.
    EXPECT_EQ(0x1234u, p.ReadZ(640 + 3, 2));
    EXPECT_EQ(0x1234u, p.ReadZ(3, 480 + 2));
    // The rectangle covers pixel 3,2, so the value written by hand must give way to the clear
    // value.
    p.ClearZBufferRect(0, 0, 4, 4);
    EXPECT_EQ(0xFFFFu, p.ReadZ(3, 2));
}

TEST_F(Projector3DDXTest, DepthReadChecksTheFormatBeforeReading) {
    Projector3DDX p(false);
    plat::SurfaceDesc d;
    d.caps = plat::CapsTexture | plat::CapsSystemMemory;
    d.width = d.height = 8;
    d.hasPixelFormat = true;
    d.pixelFormat = plat::Dxt1Format(); // half a byte a pixel: no depth a read could take
    plat::Surface* odd = nullptr;
    ASSERT_EQ(Result::Ok, p.GetDDraw()->CreateSurface(d, &odd));
    plat::Surface* real = ZBufferOf(p);
    ZBufferOf(p) = odd;
    EXPECT_ASSERTION(p.ReadZ(1, 1), "ddsd.ddpfPixelFormat.dwZBufferBitDepth <= 32");
    // The assertion must not leave the surface locked, or every later lock of it would fail.
    EXPECT_FALSE(odd->IsLocked());
    // The projector gets its own depth buffer back before it is destroyed; the odd surface belongs
    // to the test, which releases it.
    ZBufferOf(p) = real;
    odd->Release();
}

TEST_F(Projector3DDXTest, FlushRenderingGivesUpOnABackBufferThatCannotBeLocked) {
    plat::ScopedManualClock clock;
    Projector3DDX p(false);
    EXPECT_TRUE(p.FlushRendering());
    p.GetDDraw()->LoseSurfaces();
    // Which way the loss shows depends on where the back buffer lives, so the test makes the lock
    // fail by one route or the other.
    if (plat::Failed(BackBufferOf(p)->IsLost())) {
        EXPECT_FALSE(p.FlushRendering());
    } else { // a back buffer in system memory is not lost: hold it locked instead
        plat::LockedBits bits;
        ASSERT_EQ(Result::Ok, BackBufferOf(p)->Lock(&bits));
        // The test's own lock is still held, so FlushRendering cannot get one and has to return
        // false.
        EXPECT_FALSE(p.FlushRendering());
        BackBufferOf(p)->Unlock();
    }
    projector2D->RestoreSurfaces();
}

TEST_F(Projector3DDXTest, ALostBackBufferDropsTheSceneQuietly) {
    Projector3DDX p(false);
    p.GetDDraw()->LoseSurfaces();
    if (plat::Failed(BackBufferOf(p)->IsLost())) {
        // While the surface is lost BeginScene returns false, clearing depth passes without an
        // assertion and a depth read gives 0.
        EXPECT_FALSE(p.BeginScene());
        p.ClearZBuffer();
        EXPECT_EQ(0u, p.ReadZ(0, 0));
    }
    // Restoring goes through the 2D projector. The same 3D projector then works again without
    // being rebuilt.
    projector2D->RestoreSurfaces();
    EXPECT_TRUE(p.BeginScene());
    EXPECT_TRUE(p.EndScene());
}

TEST_F(Projector3DDXTest, ProcessedBuffersAlternate) {
    Projector3DDX p(false);
    plat::VertexBuffer3D* first = p.GetProcessedBuffer();
    p.NextProcessedBuffer();
    EXPECT_NE(first, p.GetProcessedBuffer());
    p.NextProcessedBuffer();
    p.NextProcessedBuffer();
    // Three steps from index 0 give 1, 0, 1, which holds only for two buffers; with three the
    // index would be back at 0.
    EXPECT_EQ(1u, p.GetProcessedBufferIndex());
}

TEST_F(Projector3DDXTest, AccessorsAssertWithoutAProjectorOrOfTheWrongKind) {
    EXPECT_ASSERTION(TheProjector3D(), "projector3D");
    // The smallest concrete projector: it supplies only the scene calls, so whatever else is
    // called on it runs the base class defaults.
    class Plain : public Projector3D {
    public:
        bool BeginScene() override { return true; }
        bool EndScene() override { return true; }
    };
    {
        // Merely constructing it makes it the current projector, and leaving this block takes it
        // away again, as the last assertion checks.
        Plain plain;
        EXPECT_EQ(0u, plain.ReadZ(5, 5));
        plain.SetWireframe();
        plain.DrawLine3D({0, 0, 0}, {1, 1, 1}, 1, 2, 3, 4);
        EXPECT_EQ(&plain, TheProjector3D());
        // A projector of another kind trips the failed cast's assertion, so callers do not receive
        // a null pointer.
        EXPECT_ASSERTION(TheProjector3DDX(), "dynamic_cast<Projector3DDX*>(p)");
    }
    EXPECT_ASSERTION(TheProjector3D(), "projector3D");
}

TEST_F(Projector3DDXTest, TheFactoryMakesTheProjectorOnce) {
    // The factory remembers across tests that a projector was requested, so that memory is cleared
    // before the first request and between cases.
    RendererAbstractFactory::Reset();
    settings->SetString(SETTING_Renderer, "DirectX");
    std::unique_ptr<Projector3D> p(RendererAbstractFactory::CreateProjector3D());
    EXPECT_NE(nullptr, dynamic_cast<Projector3DDX*>(p.get()));
    // The request is refused while the first projector is still alive; the factory hands out one
    // until it is reset.
    EXPECT_ASSERTION(RendererAbstractFactory::CreateProjector3D(), "requestedProjector3D == false");
    // The caller owns what the factory made, so the projector is deleted here, before the factory
    // is reset for the next case.
    p.reset();
    RendererAbstractFactory::Reset();
    settings->SetString(SETTING_Renderer, "None");
    EXPECT_FATAL(RendererAbstractFactory::CreateProjector3D(), "invalid renderer selected");
    RendererAbstractFactory::Reset();
    settings->SetString(SETTING_Renderer, "");
    EXPECT_ASSERTION(RendererAbstractFactory::CreateProjector3D(), "p");
    // Leaves the factory ready for whichever test runs next.
    RendererAbstractFactory::Reset();
}

} // namespace
