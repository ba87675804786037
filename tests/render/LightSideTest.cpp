// Which side of a thing a light brightens, drawn on the software device
// through the game's own camera, component and light classes: a white cube
// at the origin is looked at square-on from each of the six axis directions,
// with a light on the near or on the far side, and the face seen must be lit
// exactly when the light is on its side. Point lights, directional lights and
// a spot carried by a component (as the engine jets carry theirs) all agree
// with where the geometry is drawn.
#include <gtest/gtest.h>

#include <memory>

#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCameraDX.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/RenderTypeInfo.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tests/render/SceneBuilder.h"

namespace {

constexpr int kSize = 64; // the corner of the screen the camera draws into

enum class Kind { Point, Directional, ComponentSpot };

struct Case {
    Kind kind;
    int axis;      // 0 x, 1 y, 2 z
    double side;   // +1 or -1: the face seen is the one on this side
    bool nearSide; // the light is on the seen face's side
};

Vector3d<double> Axis(int axis, double s) {
    return Vector3d<double>(axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0);
}

// A camera frame at `eye` looking at the origin: rows x, y, z (z the view).
QevDoubleMatrix LookingAtOrigin(const Vector3d<double>& eye) {
    const Vector3d<double> z = (eye * -1.0).Normalized();
    const Vector3d<double> up = std::abs(z.y) > 0.9 ? Vector3d<double>(0, 0, 1) : Vector3d<double>(0, 1, 0);
    const Vector3d<double> x = (up ^ z).Normalized();
    const Vector3d<double> y = (z ^ x).Normalized();
    QevDoubleMatrix m;
    m.Row(0) = x;
    m.Row(1) = y;
    m.Row(2) = z;
    m.SetTranslation(eye);
    return m;
}

class LightSideTest : public ProjectorFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        RendererAbstractFactory::Reset();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        projector3D = std::make_unique<Projector3DDX>(false);
        cube.reset(Model(0, 1, [] { return Material(1, 1, 1); }, [] { return CubeMesh(1.0f); }));
        resource = std::make_unique<M3DModelResource>();
        resource->AddTexture(new SurfaceTexture(nullptr));
    }
    void TearDown() override {
        scene.reset();
        resource.reset();
        projector3D.reset();
        projector2D.reset();
        RendererAbstractFactory::Reset();
        ProjectorFixture::TearDown();
    }

    // The brightness (0..255, green) at the middle of the face seen.
    int Drawn(const Case& c) {
        scene = std::make_unique<M3DGroup>();
        auto* ship = new M3DGroup; // the scene holds ships, the ships their components
        scene->AddChild(ship);
        ship->AddChild(Component(cube.get(), QevDoubleMatrix(), 2.0f));
        const Vector3d<double> seen = Axis(c.axis, c.side);
        const Vector3d<double> lightSide = seen * (c.nearSide ? 1.0 : -1.0);
        std::unique_ptr<M3DLight> light;
        if (c.kind == Kind::ComponentSpot) {
            // A spot carried by a component, shining along the component's z
            // axis from six units out towards the cube.
            RenderTypeInfo def;
            def.size = 1.0;
            def.light.type = M3DLight::SPOT;
            def.light.range = 100;
            def.light.theta = 0.5f;
            def.light.phi = 1.0f;
            def.light.falloff = 1;
            auto* holder = new M3DRenderableComponent(&def);
            holder->SetBaseTransform(LookingAtOrigin(lightSide * 6.0));
            holder->SetStateFlags(holder->GetStateFlags() | M3DRenderableComponent::RC_NO_MODEL);
            ship->AddChild(holder);
        } else {
            light.reset(RendererAbstractFactory::CreateLight());
            light->SetColor({1, 1, 1, 1});
            light->SetRange(1000);
            light->SetAttenuation0(1);
            if (c.kind == Kind::Point) {
                light->SetType(M3DLight::POINT);
                light->SetPosition(lightSide * 10.0);
            } else {
                light->SetType(M3DLight::DIRECTIONAL);
                const Vector3d<double> shines = lightSide * -1.0; // from the light towards the cube
                light->SetDirection({float(shines.x), float(shines.y), float(shines.z)});
            }
        }
        camera.reset(RendererAbstractFactory::CreateCamera());
        camera->SetViewport(0, 0, float(kSize) / 640.0f, float(kSize) / 480.0f);
        camera->SetFieldOfView(60);
        camera->SetClipPlanes(1, 1000);
        camera->SetObserverMatrix(LookingAtOrigin(seen * 5.0));
        camera->Extrapolate(0);

        M3DMatrixStack stack(16);
        stack.Push(QevDoubleMatrix());
        scene->UpdateSphere(0, stack);
        EXPECT_TRUE(projector3D->BeginScene());
        const plat::Rect area{0, 0, kSize, kSize};
        projector2D->GetBackSurface()->ColorFill(&area, 0);
        projector3D->ClearZBuffer();
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            camera->Activate();
            list.Build(*scene, *camera, M3DRenderingList::NEAR_PASS);
            if (light) list.AddLight(light.get());
            EXPECT_EQ(1, list.GetLightCount());
            list.RenderScene(*camera, M3DRenderingList::NEAR_PASS);
        }
        EXPECT_TRUE(projector3D->EndScene());
        list.Clear();
        const RgbImage image = ReadSurface(projector2D->GetBackSurface());
        const size_t middle = (size_t(kSize / 2) * size_t(image.width) + size_t(kSize / 2)) * 3;
        return image.rgb[middle + 1];
    }

    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DModelResource> resource;
    std::unique_ptr<M3DModel> cube;
    std::unique_ptr<M3DGroup> scene;
    std::unique_ptr<M3DCamera> camera;
    M3DRenderingList list;
};

TEST_P(LightSideTest, OnlyTheFaceTowardsTheLightIsLit) {
    const Case c = GetParam();
    const int brightness = Drawn(c);
    if (c.nearSide)
        EXPECT_GT(brightness, 150) << "lit";
    else
        EXPECT_LT(brightness, 70) << "no more than the ambient light";
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Kind kind : {Kind::Point, Kind::Directional, Kind::ComponentSpot})
        for (int axis = 0; axis < 3; ++axis)
            for (double side : {1.0, -1.0})
                for (bool nearSide : {true, false}) cases.push_back({kind, axis, side, nearSide});
    return cases;
}

std::string CaseName(const Case& c) {
    static const char* kinds[] = {"Point", "Directional", "ComponentSpot"};
    return std::string(kinds[int(c.kind)]) + (c.side > 0 ? "Plus" : "Minus") + "XYZ"[c.axis] +
           (c.nearSide ? "LightNear" : "LightFar");
}

// Printed, as CTest shows it, by its name: its raw bytes hold padding.
void PrintTo(const Case& c, std::ostream* os) { *os << CaseName(c); }

INSTANTIATE_TEST_SUITE_P(Faces, LightSideTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

} // namespace
