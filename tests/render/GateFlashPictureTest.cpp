// A jump gate coming alive, drawn on the software device with the sample
// game's gate and flash models: the first stage of lights on the rim, the
// rings closing on the centre, and the swollen last stage as it surges.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/sys/Clock.h"
#include "render/scene/M3DGateFlash.h"
#include "render/scene/M3DLight.h"
#include "tests/render/SampleModelScene.h"
#include "tests/render/SceneBuilder.h"
#include "render/scene/ObjectRenderRecord.h"

namespace {

constexpr int GATE = 58;
// Smaller than the game's, so that the whole gate lies in the near pass.
constexpr double GATE_SIZE = 40;

// The sample game's gate: four rings of six stages each, from the rim
// towards the centre along the diagonals, in model units that the gate's
// size scales.
bool GateTypes(int exactType, RenderTypeInfo& out) {
    out = RenderTypeInfo{};
    if (exactType != GATE) return false;
    out.isJumpGate = true;
    out.size = GATE_SIZE;
    out.behaviourMask = 8;
    RenderGateFlash& g = out.gate;
    g.stageCycles = 4;
    for (int r = 0; r < RenderGateFlash::RINGS; ++r) {
        const double angle = (45.0 + 90.0 * r) * std::numbers::pi / 180.0;
        g.rings[r].stageCount = 6;
        g.rings[r].size = 0.03 * GATE_SIZE;
        for (int s = 0; s < 6; ++s) {
            const double along = 0.38 + (0.06 - 0.38) * s / 5.0;
            g.rings[r].stagePoints[s] = {std::cos(angle) * along, std::sin(angle) * along, 0};
        }
    }
    g.lightType = M3DLight::POINT;
    g.lightColour[0] = 0.7f, g.lightColour[1] = 0.85f, g.lightColour[2] = 1.0f, g.lightColour[3] = 1.0f;
    g.lightRange = float(GATE_SIZE * 0.5);
    g.lightFalloff = 1.0f;
    g.lightAttenuation[0] = 1.0f;
    return true;
}

class GateFlashPictureTest : public SampleModelFixture {
protected:
    void SetUp() override {
        SampleModelFixture::SetUp();
        plat::SetClockSource(&clock);
        previous = SetRenderTypeSource(GateTypes);
        // The gate faces the camera, which looks down +z at it.
        M3DModel* model = store->GetModel("jpg01", 0, 0);
        ASSERT_NE(nullptr, model);
        gate = Component(model, Placed(0, 0, 0), model->GetRadius());
        gate->SetBaseScale(GATE_SIZE);
        M3DLight* light = RendererAbstractFactory::CreateLight();
        light->SetType(M3DLight::DIRECTIONAL);
        light->SetColor({1, 1, 1, 1});
        light->SetDirection({0.2f, -0.3f, 1.0f});
        gate->SetLight(light);
        flash = static_cast<M3DGateFlashBehavior*>(RendererAbstractFactory::CreateBehaviour(8, RenderTypeOf(GATE)));
        ASSERT_NE(nullptr, flash);
        gate->AddBehaviour(flash);
        auto* object = new M3DShip; // the node of the game object the gate is
        scene.AddChild(object);
        object->AddChild(gate);
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, -1.4 * GATE_SIZE, 0.25f, 0.25f, 1, 4 * GATE_SIZE);
        Draw(); // the first pass places the rings
    }
    void TearDown() override {
        camera.reset();
        SetRenderTypeSource(previous);
        plat::SetClockSource(nullptr);
        SampleModelFixture::TearDown();
    }

    void Record(int32_t state) {
        ObjectRenderRecordWriter w;
        w.SetExactType(GATE).SetLinkedWord(state);
        flash->ApplyState(w.View());
    }

    // The top-left 160 x 120, which the camera's quarter viewport covers.
    RgbImage Draw() {
        const RgbImage whole = DrawNearPass(scene, *camera);
        RgbImage part;
        part.width = 160;
        part.height = 120;
        for (int y = 0; y < part.height; ++y)
            part.rgb.insert(part.rgb.end(), whole.rgb.begin() + (size_t(y) * whole.width) * 3,
                            whole.rgb.begin() + (size_t(y) * whole.width + part.width) * 3);
        return part;
    }

    // Pixels much brighter in blue than the unlit gate: the flashes.
    static int Bright(const RgbImage& image) {
        int n = 0;
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
            n += image.rgb[i] > 200 && image.rgb[i + 1] > 200 && image.rgb[i + 2] > 200;
        return n;
    }

    plat::ManualClock clock{5000};
    RenderTypeSource previous = nullptr;
    M3DGroup scene;
    M3DRenderableComponent* gate = nullptr;
    M3DGateFlashBehavior* flash = nullptr;
    std::unique_ptr<M3DCamera> camera;
};

TEST_F(GateFlashPictureTest, TheRingsLightUpCloseInAndSurge) {
    const int resting = Bright(Draw());

    Record(M3DGateFlashBehavior::GATE_ACTIVATED);
    Record(M3DGateFlashBehavior::GATE_FLASH_1);
    const RgbImage first = Draw();
    EXPECT_GT(Bright(first), resting) << "the first stage's lights show on the rim";
    ExpectMatchesGolden(first, "render", "gate_flash_first");

    for (int stage = 1; stage < 5; ++stage) Record(M3DGateFlashBehavior::GATE_FLASH_1 + stage);
    const RgbImage closing = Draw();
    EXPECT_GT(Bright(closing), resting);
    ExpectMatchesGolden(closing, "render", "gate_flash_closing");

    for (int n = 0; n < 3; ++n) Record(M3DGateFlashBehavior::GATE_FLASH_6);
    Draw(); // the surge starts from where the last stage was drawn
    Record(M3DGateFlashBehavior::GATE_SURGE);
    Record(M3DGateFlashBehavior::GATE_SURGE);
    const RgbImage surge = Draw();
    EXPECT_GT(Bright(surge), resting);
    ExpectMatchesGolden(surge, "render", "gate_flash_surge");
}

} // namespace
