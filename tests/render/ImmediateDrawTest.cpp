// Components drawn at once on the software device, outside any rendering
// list: Draw tests visibility and chooses a level, DrawForced draws whatever
// the camera sees and leaves the levels as they were, RenderTree draws a tree
// from its owner's place under the current device state.
#include <gtest/gtest.h>

#include <memory>

#include "render/model/M3DModelResource.h"
#include "render/model/M3DTextureDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DTunnels.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tests/render/SceneBuilder.h"

namespace {

class ImmediateDrawTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        RendererAbstractFactory::Reset();
        M3DTextureDX::ResetFormats();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        projector3D = std::make_unique<Projector3DDX>(false);
        store = std::make_unique<M3DModelResource>();
        store->AddTexture(new SurfaceTexture(nullptr));
        cube.reset(Model(0, 1, [] { return Material(0.9f, 0.5f, 0.2f); }, [] { return CubeMesh(1.0f); }));
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, 0, 1, 1, 1, 1000); // at the origin, looking along +z
        light.reset(RendererAbstractFactory::CreateLight());
        light->SetType(M3DLight::DIRECTIONAL);
        light->SetColor({1, 1, 1, 1});
        light->SetDirection({0, 0, 1});
    }
    void TearDown() override {
        light.reset();
        camera.reset();
        cube.reset();
        store.reset();
        projector3D.reset();
        projector2D.reset();
        M3DTextureDX::ResetFormats();
        RendererAbstractFactory::Reset();
        ProjectorFixture::TearDown();
    }

    // Draws one frame with `draw` and answers the lit pixels of the left
    // half, the right half and their sum's green-only share.
    struct Picture {
        int left = 0, right = 0, greenOnly = 0;
        int Lit() const { return left + right; }
    };
    template <class F>
    Picture Frame(F draw) {
        EXPECT_TRUE(projector3D->BeginScene());
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        projector3D->ClearZBuffer();
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            camera->Activate();
            light->SwitchOn(camera.get());
            // Draw and DrawForced draw meshes alone, under the material in force.
            cube->GetFragment(0)->GetBlock(0)->GetMaterial()->Apply();
            draw();
            light->SwitchOff();
        }
        EXPECT_TRUE(projector3D->EndScene());
        const RgbImage image = ReadSurface(projector2D->GetBackSurface());
        Picture p;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* rgb = &image.rgb[(size_t(y) * image.width + x) * 3];
                if (!(rgb[0] | rgb[1] | rgb[2])) continue;
                (x < image.width / 2 ? p.left : p.right) += 1;
                p.greenOnly += rgb[0] == 0 && rgb[2] == 0;
            }
        return p;
    }
    M3DRenderableComponent* Cube(const QevDoubleMatrix& at, float radius = 1.8f) {
        return Component(cube.get(), at, radius);
    }

    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DModelResource> store;
    std::unique_ptr<M3DModel> cube;
    std::unique_ptr<M3DCamera> camera;
    std::unique_ptr<M3DLight> light;
};

TEST_F(ImmediateDrawTest, DrawShowsAVisibleComponentAndItsChildrenButNotHiddenOnes) {
    std::unique_ptr<M3DRenderableComponent> parent(Cube(Placed(0, 0, 10)));
    // The child sits to the parent's +x, which the camera looking along +z shows on the left.
    M3DRenderableComponent* child = Cube(Placed(3, 0, 0));
    parent->AddChild(child);
    M3DMatrixStack stack(4);
    stack.Push(QevDoubleMatrix());
    parent->UpdateSphere(0, stack);

    const Picture both = Frame([&] { parent->Draw(*camera); });
    EXPECT_GT(both.left, 500);
    EXPECT_GT(both.right, 500);
    child->Hide();
    const Picture alone = Frame([&] { parent->Draw(*camera); });
    EXPECT_LT(alone.left, both.left);
    EXPECT_GT(alone.Lit(), 500);
    parent->Hide();
    EXPECT_EQ(0, Frame([&] { parent->Draw(*camera); }).Lit()) << "a hidden component hides its children too";
}

TEST_F(ImmediateDrawTest, DrawTestsTheSphereButDrawForcedDrawsWhatTheCameraSees) {
    // A large cube whose bounding sphere, given too small, lies outside the
    // view while the cube's lit face reaches into it.
    std::unique_ptr<M3DRenderableComponent> c(Component(cube.get(), Placed(-14, 0, 20), 0.1f));
    c->SetBaseScale(10);
    M3DMatrixStack stack(4);
    stack.Push(QevDoubleMatrix());
    c->UpdateSphere(0, stack);
    c->SetModelLevel(3);
    EXPECT_EQ(0, Frame([&] { c->Draw(*camera); }).Lit());
    const uint32_t level = c->GetModelLevel();
    EXPECT_GT(Frame([&] { c->DrawForced(*camera); }).Lit(), 1000);
    EXPECT_EQ(level, c->GetModelLevel()) << "the forced draw keeps the chosen levels";
}

TEST_F(ImmediateDrawTest, RenderTreeDrawsFromTheOwnersPlaceUnderTheDeviceState) {
    // A tunnel of the tree, its owner moved 30 units ahead of the camera.
    M3DRenderableComponent owner;
    owner.SetBaseTransform(Placed(0, 0, 30));
    auto* tunnel = new M3DTunnel({0, 0, 0}, {0, 0, -400}, 5);
    owner.AddChild(tunnel);
    const Picture p = Frame([&] { owner.RenderTree(*camera); });
    EXPECT_GT(p.Lit(), 100);
    EXPECT_EQ(p.Lit(), p.greenOnly) << "tunnels are green lines";
    EXPECT_NEAR(30, tunnel->GetObjectToWorld().Translation().z, 1e-9);
    owner.Hide();
    EXPECT_EQ(0, Frame([&] { owner.RenderTree(*camera); }).Lit());
}

} // namespace
