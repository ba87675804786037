// The first picture drawn by the game's own renderer classes: a ship of two
// cubes (one opaque and textured, one blended), a camera and a light, built
// into a rendering list and drawn through the 3D projector on the software
// device, compared with a reference picture. The same frame on the recording
// device shows the render-state stack changing only the bits that differ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCameraDX.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "tests/fakes/RecordingDevice3D.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tests/render/SceneBuilder.h"

namespace {

constexpr int kWidth = 160, kHeight = 120; // a quarter of the 640x480 screen

class RenderingListOutcomeTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        RendererAbstractFactory::Reset();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
    }
    void TearDown() override {
        scene.reset();
        resource.reset();
        if (checker) checker->Release();
        projector3D.reset();
        projector2D.reset();
        RendererAbstractFactory::Reset();
        ProjectorFixture::TearDown();
    }

    void Build() {
        projector3D = std::make_unique<Projector3DDX>(false);
        checker = MakeChecker();
        resource = std::make_unique<M3DModelResource>();
        resource->AddTexture(new SurfaceTexture(checker));
        resource->AddTexture(new SurfaceTexture(nullptr, M3DTexture::FLAG_ALPHA));
        opaque.reset(Model(0, 1, [] { return Material(1, 1, 1); }, [] { return CubeMesh(1.4f); }));
        blended.reset(Model(1, 1, [] { return Material(0.2f, 0.6f, 1.0f, 0.5f); }, [] { return CubeMesh(1.0f); }));
        scene = std::make_unique<M3DGroup>();
        auto* ship = new M3DShip;
        scene->AddChild(ship);
        M3DRenderableComponent* a = Component(opaque.get(), Placed(-1.0, 0, 0, 35, 20), 2.5f);
        ship->AddChild(a);
        ship->AddChild(Component(blended.get(), Placed(1.4, 0.6, -1.5, -25, 30), 1.8f));
        M3DLight* light = RendererAbstractFactory::CreateLight();
        light->SetType(M3DLight::DIRECTIONAL);
        light->SetColor({1, 0.95f, 0.85f, 1});
        light->SetDirection({0.4f, -0.6f, 1.0f}); // from above left of the camera, into the scene
        a->SetLight(light);
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, -9, 0.25f, 0.25f);
    }

    plat::Surface* MakeChecker() {
        plat::SurfaceDesc d;
        d.caps = plat::CapsTexture | plat::CapsSystemMemory;
        d.width = d.height = 32;
        d.hasPixelFormat = true;
        d.pixelFormat = plat::Rgb565Format();
        plat::Surface* s = nullptr;
        EXPECT_EQ(plat::Result::Ok, projector2D->GetDDraw()->CreateSurface(d, &s));
        plat::LockedBits bits;
        EXPECT_EQ(plat::Result::Ok, s->Lock(&bits));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                reinterpret_cast<uint16_t*>(bits.bits + y * bits.pitch)[x] =
                    (((x / 8) + (y / 8)) & 1) ? 0xFD20 : 0x39E7; // orange and grey
        s->Unlock();
        return s;
    }

    // One frame as the space-region view draws its near pass.
    void DrawFrame() {
        M3DMatrixStack stack(16);
        stack.Push(QevDoubleMatrix());
        scene->UpdateSphere(0, stack);
        ASSERT_TRUE(projector3D->BeginScene());
        const plat::Rect area{0, 0, kWidth, kHeight};
        projector2D->GetBackSurface()->ColorFill(&area, 0);
        projector3D->ClearZBuffer();
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            list.Build(*scene, *camera, M3DRenderingList::NEAR_PASS);
            EXPECT_FALSE(list.IsEmpty());
            EXPECT_EQ(1, list.GetLightCount());
            list.RenderScene(*camera, M3DRenderingList::NEAR_PASS);
        }
        ASSERT_TRUE(projector3D->EndScene());
        list.Clear();
    }

    RgbImage Drawn() {
        RgbImage whole = ReadSurface(projector2D->GetBackSurface());
        RgbImage part;
        part.width = kWidth;
        part.height = kHeight;
        for (int y = 0; y < kHeight; ++y)
            part.rgb.insert(part.rgb.end(), whole.rgb.begin() + (size_t(y) * whole.width) * 3,
                            whole.rgb.begin() + (size_t(y) * whole.width + kWidth) * 3);
        return part;
    }

    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    plat::Surface* checker = nullptr;
    std::unique_ptr<M3DModelResource> resource;
    std::unique_ptr<M3DModel> opaque, blended;
    std::unique_ptr<M3DGroup> scene;
    std::unique_ptr<M3DCamera> camera;
    M3DRenderingList list;
};

TEST_F(RenderingListOutcomeTest, TwoCubesACameraAndALightMakeThePicture) {
    Build();
    DrawFrame();
    ExpectMatchesGolden(Drawn(), "render", "two_cubes");
}

TEST_F(RenderingListOutcomeTest, TheBlendedPassChangesOnlyTheStatesThatDiffer) {
    RecordingDevice3D::Install install;
    Build();
    RecordingDevice3D* device = install.last;
    device->calls.clear();
    DrawFrame();
    std::vector<std::string> states;
    for (const std::string& call : device->calls)
        if (call.rfind("SetRenderState", 0) == 0 || call.rfind("DrawIndexedPrimitiveVB", 0) == 0)
            states.push_back(call);
    const std::vector<std::string> frameScope(states.begin(), states.begin() + 8);
    const std::vector<std::string> rest(states.begin() + 8, states.end());
    EXPECT_EQ((std::vector<std::string>{
                  // The blended pass is opened over the frame's depth-tested, depth-written state:
                  "DrawIndexedPrimitiveVB(TriangleList,1600,36)",
                  "SetRenderState(AlphaBlendEnable,1)", "SetRenderState(SrcBlend,5)", "SetRenderState(DestBlend,6)",
                  "SetRenderState(ZWriteEnable,0)", // switching blending on
                  "SetRenderState(ZWriteEnable,0)", // the depth-write bit itself
                  "DrawIndexedPrimitiveVB(TriangleList,1600,36)",
                  // closed again: blending off, depth writes back on; nothing else is touched
                  "SetRenderState(AlphaBlendEnable,0)", "SetRenderState(ZWriteEnable,1)",
                  // closing the frame's scope leaves the device in its state
              }),
              rest);
    EXPECT_EQ(2u, device->CallsStartingWith("ProcessVertices").size());
}

} // namespace
