// The effects the running program draws come from the definitions the
// generator writes: a frame packet naming the generated types builds
// components carrying their engine flames, plasma balls, beam, gate show,
// vortex flash and sprite lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/DataBuffer.h"
#include "render/scene/M3DBehaviours.h"
#include "render/scene/M3DEffects.h"
#include "render/scene/M3DGateFlash.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DSceneList.h"
#include "render/scene/M3DTunnels.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "tests/render/SampleModelScene.h"
#include "tests/render/SceneBuilder.h"
#include "world/GeneratedContent.h"
#include "tests/world/GeneratedEffectTypes.h"

namespace {

// The lights the effects make need the 3D projector.
class GeneratedEffectsTest : public RecordingDeviceFixture, public GeneratedEffectTypes {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        ForgetRenderTypes(); // the generated definitions, not another test's
    }
    void TearDown() override {
        scene.DeleteChildren();
        ForgetRenderTypes();
        RecordingDeviceFixture::TearDown();
    }

    // One thing per type, in this order, as the simulation writes a region's frame.
    void Frame(std::initializer_list<int> types) {
        DataBuffer packet;
        uint32_t id = 1;
        for (int type : types) {
            const uint32_t header[2] = {ObjId(id).Word(), 0};
            packet.WriteData(header, sizeof header);
            ObjectRenderRecordWriter record;
            record.SetExactType(type).SetId(id++);
            const uint32_t kind = record.GetKind();
            packet.Write(kind, 4);
            packet.WriteData(record.Bytes(), record.GetSize());
        }
        const uint32_t end[2] = {ObjId().Word(), 0};
        packet.WriteData(end, sizeof end);
        ASSERT_TRUE(scene.ProcessBuffer(&packet, ObjId())) << scene.GetLastError();
        ASSERT_EQ(types.size(), scene.GetChildCount());
    }
    M3DRenderableComponent* Thing(uint32_t i) {
        return dynamic_cast<M3DRenderableComponent*>(static_cast<M3DGroup*>(scene.GetChild(i))->GetChild(0));
    }
    template <class B>
    B* Behaviour(uint32_t thing) {
        M3DRenderableComponent* c = Thing(thing);
        EXPECT_NE(nullptr, c);
        if (!c) return nullptr;
        EXPECT_EQ(1u, c->GetBehaviourCount()) << "type " << c->GetType();
        return dynamic_cast<B*>(c->GetBehaviour(0));
    }

    M3DSceneList scene;
};

TEST_F(GeneratedEffectsTest, ThePlasmaShotCarriesTwoBallsTheOtherBoltNone) {
    Frame({PLASMA_SHOT, BOLT});
    auto* balls = Behaviour<M3DPlasmaBehavior>(0);
    ASSERT_NE(nullptr, balls);
    EXPECT_NE(nullptr, dynamic_cast<M3DPlasmaComponent*>(Thing(0))) << "a plasma shot flickers itself too";
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(nullptr, balls->GetBall(i));
        EXPECT_EQ(plasmaShot.plasmaLayers[i].style, balls->GetBall(i)->GetType());
    }
    EXPECT_EQ(0u, Thing(1)->GetBehaviourCount());
}

TEST_F(GeneratedEffectsTest, TheGateTheVortexTheStationTheCapitalShipAndTheBeamEmitterGetTheirEffects) {
    Frame({GATE, VORTEX, STATION, CAPITAL_SHIP, BEAM_EMITTER, FIGHTER});
    auto* show = Behaviour<M3DGateFlashBehavior>(0);
    ASSERT_NE(nullptr, show);
    EXPECT_NE(nullptr, show->GetFlashComponent(M3DGateFlashBehavior::RINGS - 1, M3DGateFlashBehavior::STAGES - 1));
    EXPECT_NE(nullptr, show->GetWarningLight(gate.numberOfWarningLights - 1));
    auto* flash = Behaviour<M3DVortexBehavior>(1);
    ASSERT_NE(nullptr, flash);
    EXPECT_NE(nullptr, flash->GetFlash());
    auto* stationLights = Behaviour<M3DSpriteLightBehavior>(2);
    ASSERT_NE(nullptr, stationLights);
    EXPECT_EQ(station.numSpriteLights, stationLights->GetCount());
    auto* shipLights = Behaviour<M3DSpriteLightBehavior>(3);
    ASSERT_NE(nullptr, shipLights);
    EXPECT_EQ(capitalShip.numSpriteLights, shipLights->GetCount());
    EXPECT_NE(nullptr, Behaviour<M3DBeamBehavior>(4));
    EXPECT_NE(nullptr, Behaviour<M3DJetBehaviour>(5));
}

// The generated types drawn with the sample game's models on the software
// device, each type with the model its code names.
class GeneratedEffectsDrawing : public SampleModelFixture, public GeneratedEffectTypes {
protected:
    void SetUp() override {
        SampleModelFixture::SetUp();
        store.reset();
        M3DModelResource::SetCatalogueSource([] {
            ModelCatalogue c;
            c.types.resize(M3DModelResource::NUMBER_OF_EXACT_TYPES);
            for (int type = 0; type < M3DModelResource::NUMBER_OF_EXACT_TYPES; ++type)
                if (const PhysicalContent* content = PhysicalTypeContent(type)) c.types[size_t(type)].modelCode = content->modelCode;
            return c;
        });
        store = std::make_unique<M3DModelResource>(0);
        ForgetRenderTypes();
    }
    void TearDown() override {
        ForgetRenderTypes();
        store.reset();
        SampleModelFixture::TearDown(); // the sample game puts the catalogue source back
    }

    // Five frames of one thing of the type at the origin, turned by `at`,
    // into `scene`.
    static void ShowOneThing(M3DSceneList& scene, int type, const QevDoubleMatrix& at, float speed = 0) {
        DataBuffer packet;
        const uint32_t header[2] = {ObjId(1).Word(), 0};
        packet.WriteData(header, sizeof header);
        ObjectRenderRecordWriter record;
        // Scaled as the simulation writes a thing of scale 1: by its size.
        record.SetExactType(type).SetId(1).SetTransform(at).SetBaseScale(RenderTypeOf(type)->size);
        // The speed the engine flames burn by (a record a frame: the flame
        // takes the average of the last five).
        if (speed != 0) record.Set(M3DJetBehaviour::OFFSET_THRUST, speed);
        const uint32_t kind = record.GetKind();
        packet.Write(kind, 4);
        packet.WriteData(record.Bytes(), record.GetSize());
        const uint32_t end[2] = {ObjId().Word(), 0};
        packet.WriteData(end, sizeof end);
        for (int frame = 0; frame < 5; ++frame) {
            packet.Rewind();
            EXPECT_TRUE(scene.ProcessBuffer(&packet, ObjId())) << scene.GetLastError();
        }
    }

    // The pixels of a frame of one thing of the type, seen from the side
    // `distance` away, that are lit above a dim grey.
    int LitPixels(int type, double distance, float speed = 0) {
        M3DSceneList scene;
        ShowOneThing(scene, type, Placed(0, 0, 0, 90), speed);
        std::unique_ptr<M3DCamera> camera(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, -distance, 1, 1, 0.5, 1000);
        const RgbImage image = DrawNearPass(scene, *camera);
        scene.DeleteChildren();
        int lit = 0;
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
            if (image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2] > 3 * 48) ++lit;
        return lit;
    }
};

TEST_F(GeneratedEffectsDrawing, APlasmaShotGlowsWithItsTwoBalls) {
    const int withBalls = LitPixels(PLASMA_SHOT, 8);
    plasmaShot.word200 = 0; // the bare shot
    ForgetRenderTypes();
    const int bare = LitPixels(PLASMA_SHOT, 8);
    EXPECT_GT(withBalls, bare + 100) << "with its balls " << withBalls << ", bare " << bare;
}

// The player's shot as it leaves the guns: flying straight away from a
// camera a few metres behind it, over a grey background. Each of its balls
// is a camera-facing square; the ball must read as a round glow, added to
// what is behind it and fading to nothing before the square's edges.
TEST_F(GeneratedEffectsDrawing, APlasmaShotNearTheCameraIsARoundGlowNotASquare) {
    const RenderTypeInfo* type = RenderTypeOf(PLASMA_SHOT);
    ASSERT_NE(nullptr, type);
    M3DSceneList scene;
    ShowOneThing(scene, PLASMA_SHOT, Placed(0, 0, 0));
    ASSERT_EQ(1u, scene.GetChildCount());
    auto* shot = dynamic_cast<M3DRenderableComponent*>(static_cast<M3DGroup*>(scene.GetChild(0))->GetChild(0));
    ASSERT_NE(nullptr, shot);
    auto* balls = shot->GetBehaviourCount() == 1 ? dynamic_cast<M3DPlasmaBehavior*>(shot->GetBehaviour(0)) : nullptr;
    ASSERT_NE(nullptr, balls);

    const double behind = 6 * type->size;
    std::unique_ptr<M3DCamera> camera(RendererAbstractFactory::CreateCamera());
    AimCamera(*camera, -behind, 1, 1, 0.5, 1000);
    constexpr uint8_t kGrey = 72;
    const RgbImage image = DrawNearPass(scene, *camera, projector2D->MakePixelColor(kGrey, kGrey, kGrey));

    // The nearer ball's square on the screen (the field of view, 60 degrees,
    // spans the width; the camera looks down +z through the middle).
    M3DPlasmaComponent* nearer = balls->GetBall(0);
    for (int i = 1; i < 2; ++i)
        if (balls->GetBall(i)->GetObjectToWorld().Translation().z < nearer->GetObjectToWorld().Translation().z)
            nearer = balls->GetBall(i);
    const Vector3d<double> at = nearer->GetObjectToWorld().Translation();
    const double depth = at.z + behind;
    ASSERT_GT(depth, 0.5);
    const double pixelsPerUnit = (image.width / 2.0) / std::tan(30 * 3.14159265358979 / 180) / depth;
    const double cx = image.width / 2.0 + at.x * pixelsPerUnit, cy = image.height / 2.0 - at.y * pixelsPerUnit;
    const double half = 0.5 * nearer->GetScale() * pixelsPerUnit;
    ASSERT_GT(half, 12) << "the ball is large on the screen";
    ASSERT_LT(cx + half, image.width);
    ASSERT_LT(cy + half, image.height);
    auto brightness = [&](double x, double y) {
        const uint32_t c = image.At(int(x), int(y));
        return std::max({int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)});
    };
    EXPECT_GT(brightness(cx, cy), kGrey + 100) << "the centre glows";
    // Near the square's corners, and on its edges between them, the glow
    // has faded to nothing: the background shows as it is.
    for (const auto& [dx, dy] : {std::pair{-0.85, -0.85}, {0.85, -0.85}, {-0.85, 0.85}, {0.85, 0.85}, {0.0, -0.95},
                                 {0.95, 0.0}, {0.0, 0.95}, {-0.95, 0.0}})
        EXPECT_NEAR(kGrey, brightness(cx + dx * half, cy + dy * half), 4)
            << "at " << dx << ", " << dy << " of the square of half " << half << " pixels round " << cx << ", " << cy;
    // Half-way out, it is still lit: a glow, not a dot.
    EXPECT_GT(brightness(cx + 0.3 * half, cy), kGrey + 24);
    scene.DeleteChildren();
}

TEST_F(GeneratedEffectsDrawing, AFighterFlyingForwardShowsItsMainDriveFlame) {
    const int still = LitPixels(FIGHTER, 90);
    const int flying = LitPixels(FIGHTER, 90, 8.0f);
    // Seen from the side behind its tail; the hull's near wall hides the
    // flame's root, which starts inside it.
    EXPECT_GT(flying, still + 30) << "flying " << flying << ", still " << still;
}

} // namespace
