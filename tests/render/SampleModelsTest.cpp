// The sample game's models: every one loads through the loader thread, and
// three of them, drawn on the software device, match their reference pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "render/model/M3DDM.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DSkin.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/SampleModelScene.h"
#include "tests/render/SceneBuilder.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

class SampleModelsTest : public SampleModelFixture {
protected:
    // The model turned by `turnY`, then `turnX` degrees, `distance` before
    // the camera, over `background` (a pixel of the surface's format).
    RgbImage Draw(M3DModel* model, double distance, double turnY, double turnX, uint32_t background = 0) {
        M3DGroup scene;
        auto* ship = new M3DShip;
        scene.AddChild(ship);
        M3DRenderableComponent* c = Component(model, Placed(0, 0, 0, turnY, turnX), model->GetRadius());
        ship->AddChild(c);
        M3DLight* light = RendererAbstractFactory::CreateLight();
        light->SetType(M3DLight::DIRECTIONAL);
        light->SetColor({1, 1, 1, 1});
        light->SetDirection({-0.3f, -0.5f, 1.0f});
        c->SetLight(light);
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, -distance, 0.25f, 0.25f, 0.1, 5000);
        RgbImage whole = DrawNearPass(scene, *camera, background);
        RgbImage part;
        part.width = kWidth;
        part.height = kHeight;
        for (int y = 0; y < kHeight; ++y)
            part.rgb.insert(part.rgb.end(), whole.rgb.begin() + (size_t(y) * whole.width) * 3,
                            whole.rgb.begin() + (size_t(y) * whole.width + kWidth) * 3);
        return part;
    }

    void Compare(const RgbImage& actual, const std::string& name) {
        ExpectMatchesGolden(actual, "render", name);
    }
    void TearDown() override {
        camera.reset();
        SampleModelFixture::TearDown();
    }

    // The camera of the last Draw, which draws over the top-left 160 x 120.
    std::unique_ptr<M3DCamera> camera;
};

TEST_F(SampleModelsTest, EveryModelOfTheSampleGameLoadsWithItsSkin) {
    const auto models = sampledata::SampleModels();
    ASSERT_LE(models.size(), size_t(M3DModelResource::NUMBER_OF_EXACT_TYPES));
    for (size_t i = 0; i < models.size(); ++i) {
        M3DModel* m = store->GetModel(models[i].code.c_str(), 0, 0);
        ASSERT_NE(nullptr, m) << models[i].code;
        EXPECT_EQ(3u, m->GetFragmentCount()) << models[i].code;
        for (uint32_t f = 0; f < m->GetFragmentCount(); ++f)
            EXPECT_NE(-1, m->GetFragment(f)->GetTextureIndex()) << models[i].code;
        // A skin per sub-type, each naming a texture per fragment.
        for (int sub = 0; sub < models[i].subTypes; ++sub) {
            M3DSkinRecord* skin = store->GetSkin(uint32_t(i), 0, uint32_t(sub));
            ASSERT_NE(nullptr, skin) << models[i].code << " " << sub;
            ASSERT_EQ(3u, skin->GetDefinitionCount());
            for (uint32_t f = 0; f < 3; ++f) EXPECT_LE(0, skin->GetDefinition(f)->GetCurrentTexture());
        }
        EXPECT_EQ(nullptr, store->GetSkin(uint32_t(i), 0, uint32_t(models[i].subTypes))) << models[i].code;
    }
    // Sub-types differ in the colour of their second fragment.
    const uint32_t capital = uint32_t(std::find_if(models.begin(), models.end(),
                                                   [](const auto& m) { return m.code == "cap01"; }) - models.begin());
    EXPECT_NE(store->GetSkin(capital, 0, 0)->GetDefinition(1)->GetCurrentTexture(),
              store->GetSkin(capital, 0, 1)->GetDefinition(1)->GetCurrentTexture());
    for (uint32_t jet = 0; jet < M3DModelResource::NUMBER_OF_JET_TYPES; ++jet) {
        M3DModel* m = store->GetAttachmentModel(jet);
        ASSERT_NE(nullptr, m) << jet;
        EXPECT_EQ(1u, m->GetFragmentCount());
        EXPECT_NE(nullptr, store->GetAttachmentSkin(jet, 0));
    }
    EXPECT_EQ(M3DTexture::FLAG_ADDITIVE, store->GetTexture("enginea.bmp")->GetFlags());
}

// Far things are drawn from coarser models of the same shape: fewer
// vertices at each level, the same extent, and a skin per sub-type at each.
TEST_F(SampleModelsTest, EachLevelOfDetailIsTheSameShapeAtFewerVertices) {
    const auto models = sampledata::SampleModels();
    for (size_t i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(models[i].code);
        uint32_t previous = 0;
        for (uint32_t level = 0; level < M3DModelResource::MAX_NO_OF_DETAIL_LEVELS; ++level) {
            const uint32_t vertices = store->GetVertexCount(int(i), level, 0);
            // What has no look of its own has nothing at any level.
            if (models[i].kind == std::string("unseen")) {
                EXPECT_EQ(0u, vertices) << level;
                continue;
            }
            ASSERT_GT(vertices, 0u) << level;
            if (level > 0) {
                EXPECT_LE(vertices, previous) << level;
            }
            previous = vertices;
            M3DModel* m = store->GetModel(models[i].code.c_str(), level, 0);
            ASSERT_NE(nullptr, m) << level;
            EXPECT_EQ(3u, m->GetFragmentCount()) << level;
            EXPECT_NEAR(store->GetModel(models[i].code.c_str(), 0, 0)->GetRadius(), m->GetRadius(), 0.08) << level;
            EXPECT_NE(nullptr, store->GetSkin(uint32_t(i), level, uint32_t(models[i].subTypes - 1))) << level;
        }
    }
    // The levels that things filling a good part of the view get keep every
    // facet; a fighter at the coarsest keeps less than three fifths of them.
    const auto fighter = std::find_if(models.begin(), models.end(), [](const auto& m) { return m.code == "vft01"; });
    ASSERT_NE(models.end(), fighter);
    const int type = int(fighter - models.begin());
    EXPECT_EQ(store->GetVertexCount(type, 0, 0), store->GetVertexCount(type, 2, 0));
    EXPECT_LE(5 * store->GetVertexCount(type, 4, 0), 3 * store->GetVertexCount(type, 0, 0));
}

TEST_F(SampleModelsTest, EveryModelAndSkinTheSampleFiresNameIsInTheGame) {
    TempDir fires;
    sampledata::WriteFireDescriptions(fires.Path());
    std::set<std::string> models, skins;
    for (const auto& entry : std::filesystem::directory_iterator(fires.Path())) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
            if (key == "model" || key == "sprite_model") models.insert(value);
            if (key == "skin" || key == "sprite_skin") skins.insert(value);
        }
    }
    ASSERT_FALSE(models.empty());
    ASSERT_FALSE(skins.empty());
    for (const std::string& name : models)
        EXPECT_TRUE(store->GetModel(name.c_str(), 0, 0) || store->GetAttachmentModel(name.c_str())) << name;
    // Particles show only their own light: the flames glow.
    M3DModel* flame = store->GetModel("fire01", 0, 0);
    ASSERT_NE(nullptr, flame);
    EXPECT_EQ(1.0f, flame->GetFragment(0)->GetBlock(0)->GetMaterial()->GetEmissive().r);
    // Every sample shape has three fragments: a skin names a texture for each.
    for (const std::string& name : skins) {
        M3DSkinRecord skin;
        ASSERT_TRUE(skin.Load((name + ".skb").c_str())) << name;
        ASSERT_EQ(3u, skin.GetDefinitionCount()) << name;
        for (uint32_t f = 0; f < 3; ++f) EXPECT_LE(0, skin.GetDefinition(f)->GetCurrentTexture()) << name;
    }
}

TEST_F(SampleModelsTest, DebrisAndTheEffectsGlowByThemselves) {
    // A fire's debris shows only its own light, as every particle does: it
    // is seen before it fades. The chunks a hull breaks into are lit.
    M3DModel* debris = store->GetModel("chunk", 0, 0);
    ASSERT_NE(nullptr, debris);
    for (uint32_t f = 0; f < debris->GetFragmentCount(); ++f) {
        const ColorValue glow = debris->GetFragment(f)->GetBlock(0)->GetMaterial()->GetEmissive();
        EXPECT_EQ(1.0f, glow.r) << f;
        EXPECT_EQ(1.0f, glow.g) << f;
        EXPECT_EQ(1.0f, glow.b) << f;
    }
    for (const sampledata::FragmentData& f : sampledata::SampleShape("chunk"))
        EXPECT_EQ(0.0f, f.blocks[0].emissive[0]);
    // The engine flames, plasma balls, sprite lights, vortex flash and gate
    // flashes glow, added to what is behind them.
    for (uint32_t attachment = 0; attachment < M3DModelResource::NUMBER_OF_JET_TYPES; ++attachment) {
        M3DModel* m = store->GetAttachmentModel(attachment);
        ASSERT_NE(nullptr, m) << attachment;
        EXPECT_EQ(1.0f, m->GetFragment(0)->GetBlock(0)->GetMaterial()->GetEmissive().r) << attachment;
        M3DTexture* texture = store->GetTextureByIndex(uint32_t(m->GetFragment(0)->GetTextureIndex()));
        EXPECT_EQ(M3DTexture::FLAG_ADDITIVE, texture->GetFlags()) << attachment;
    }
}

TEST_F(SampleModelsTest, AFighterAStationAndAGateMakeTheirPictures) {
    // Every model fits a cube of edge one.
    Compare(Draw(store->GetModel("ftr01", 0, 0), 1.6, 140, 25), "sample_fighter");
    Compare(Draw(store->GetModel("mer01", 0, 0), 1.7, 20, 30), "sample_station");
    Compare(Draw(store->GetModel("jpg01", 0, 0), 1.6, 25, 10), "sample_gate");
}

// What a player can meet is drawn as what it is. A ship's explosion is seen
// as the fires it spreads over the ship, a launch dummy as the ship it
// carries out of its bay, a point not at all: their models hold nothing, and
// drawn over grey they leave every pixel as it was. A hyperspace beacon is a
// light: it only adds to the grey. Every other model of the game has a shape
// of its own kind.
TEST_F(SampleModelsTest, WhatHasNoLookOfItsOwnDrawsNothingAndABeaconIsALight) {
    const std::set<std::string> unseen = {"exp01", "exp02", "dummy", "point"};
    for (const sampledata::SampleModel& m : sampledata::SampleModels()) {
        SCOPED_TRACE(m.code);
        EXPECT_EQ(unseen.count(m.code) != 0, m.kind == std::string("unseen")) << m.kind;
    }
    EXPECT_EQ(std::string("beacon"), sampledata::SampleKindOfCode("hsb01"));
    constexpr int kGrey = 96;
    const uint32_t grey = projector2D->MakePixelColor(kGrey, kGrey, kGrey);
    const struct {
        const char* code;
        bool glows;
    } cases[] = {{"exp01", false}, {"exp02", false}, {"dummy", false}, {"point", false}, {"hsb01", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        M3DModel* model = store->GetModel(c.code, 0, 0);
        ASSERT_NE(nullptr, model);
        // Drawn close: any shape the model held, however small, would cover
        // pixels.
        const RgbImage p = Draw(model, 4, 30, 20, grey);
        if (const char* keep = std::getenv("MERIDANE_KEEP_PICTURES"))
            WritePng(std::string(keep) + "/" + c.code + ".png", p);
        int changed = 0, darker = 0, glowing = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t px = p.At(x, y);
                changed += px != grey;
                darker += int(px >> 16 & 0xFF) < kGrey || int(px >> 8 & 0xFF) < kGrey || int(px & 0xFF) < kGrey;
                glowing += int(px & 0xFF) > kGrey + 60;
            }
        EXPECT_EQ(0, darker) << "pixels darker than the grey behind";
        if (c.glows) {
            EXPECT_GT(glowing, 100);
        } else {
            EXPECT_EQ(0, changed) << "pixels changed";
        }
    }
}

// The hyperspace vortex is a swirl of light. Drawn over grey, seen into its
// mouth a little from aside and from well aside, it only adds light (nothing
// behind it is hidden or darkened); no patch of it is one flat colour; where
// it meets the grey it has faded to almost nothing (a box's or a card's edge
// would stand out against it); and it is bright within and fades to nothing
// before its rim.
TEST_F(SampleModelsTest, TheVortexIsASwirlOfLightFadingToNothingAtItsRim) {
    M3DModel* vortex = store->GetModel("vtx01", 0, 0);
    ASSERT_NE(nullptr, vortex);
    constexpr int kGrey = 96;
    const uint32_t grey = projector2D->MakePixelColor(kGrey, kGrey, kGrey);
    auto brightness = [](const RgbImage& p, double x, double y) {
        const uint32_t c = p.At(std::clamp(int(std::lround(x)), 0, p.width - 1),
                                std::clamp(int(std::lround(y)), 0, p.height - 1));
        return std::max({int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)});
    };
    // The mouth faces the vortex's +z: turned half round, it faces the camera.
    for (const double turn : {160.0, 120.0}) {
        SCOPED_TRACE(testing::Message() << "turned " << turn);
        const RgbImage p = Draw(vortex, 1.6, turn, 10, grey);
        if (const char* keep = std::getenv("MERIDANE_KEEP_PICTURES"))
            WritePng(std::string(keep) + "/vortex_" + std::to_string(int(turn)) + ".png", p);
        int darker = 0, glowing = 0, flat = 0, edge = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = p.At(x, y);
                darker += int(c >> 16 & 0xFF) < kGrey || int(c >> 8 & 0xFF) < kGrey || int(c & 0xFF) < kGrey;
                const int b = brightness(p, x, y);
                glowing += b > kGrey + 60;
                // A lit patch of 4 x 4 pixels all of this colour.
                bool same = b > kGrey + 24 && x + 4 <= p.width && y + 4 <= p.height;
                for (int k = 0; same && k < 16; ++k) same = p.At(x + k % 4, y + k / 4) == c;
                flat += same;
                // Lit next to the untouched grey.
                if (c != grey && b > kGrey + 24)
                    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                        if (x + dx >= 0 && x + dx < p.width && y + dy >= 0 && y + dy < p.height &&
                            p.At(x + dx, y + dy) == grey) {
                            edge += 1;
                            break;
                        }
            }
        EXPECT_EQ(0, darker) << "pixels darker than the grey behind";
        EXPECT_GT(glowing, 300) << "the swirl shows";
        EXPECT_EQ(0, flat) << "patches of one colour";
        EXPECT_EQ(0, edge) << "lit pixels next to the untouched grey";
        // Brightness above the grey round circles of the vortex's plane,
        // from within out to its rim (radius one half).
        const QevDoubleMatrix at = Placed(0, 0, 0, turn, 10);
        auto round = [&](double radius) {
            double sum = 0;
            int most = 0;
            for (int k = 0; k < 64; ++k) {
                const double a = 6.283185307 * k / 64;
                Vector3d<double> screen;
                camera->ProjectToScreen(Vector3d<double>(radius * std::cos(a), radius * std::sin(a), 0).Rotate(at),
                                        screen);
                const int above = brightness(p, (screen.x + 1) / 2 * kWidth, (1 - screen.y) / 2 * kHeight) - kGrey;
                sum += above, most = std::max(most, above);
            }
            return std::pair{sum / 64, most};
        };
        const double within = round(0.2).first, out = round(0.38).first;
        const int rim = round(0.49).second;
        EXPECT_GT(within, 30);
        EXPECT_GT(within, 2 * out) << "fading outwards";
        EXPECT_LE(rim, 3) << "nothing at the rim";
    }
}

} // namespace

// A station's beacon, a gate's throat and the three layers of a hyperspace
// beacon are lights: every face of their box shows the whole of a glow
// texture, drawn additively, whose black rim lies on the face's edges, so
// that no edge of the box shows.
TEST(SampleBeaconLights, EveryFaceShowsAWholeGlow) {
    const struct {
        const char* kind;
        std::vector<size_t> lights; // the fragments that are lights
    } cases[] = {{"station", {2}}, {"gate", {2}}, {"beacon", {0, 1, 2}}};
    for (const auto& c : cases)
        for (size_t light : c.lights) {
            SCOPED_TRACE(testing::Message() << c.kind << " " << light);
            const std::vector<sampledata::FragmentData> shape = sampledata::SampleShape(c.kind);
            ASSERT_EQ(3u, shape.size());
            const sampledata::FragmentData& beacon = shape[light];
            ASSERT_GE(beacon.texture.size(), 5u);
            EXPECT_EQ('a', beacon.texture[beacon.texture.size() - 5]) << beacon.texture;
            EXPECT_EQ(1.0f, beacon.blocks[0].emissive[0]);
            const sampledata::MeshData& box = beacon.blocks[0].mesh;
            ASSERT_EQ(36u, box.indices.size()) << "a box";
            for (size_t face = 0; face < 6; ++face) {
                float lo[2] = {1, 1}, hi[2] = {0, 0};
                for (size_t i = face * 6; i < face * 6 + 6; ++i) {
                    const sampledata::MeshVertex& v = box.vertices[box.indices[i]];
                    lo[0] = std::min(lo[0], v.u), hi[0] = std::max(hi[0], v.u);
                    lo[1] = std::min(lo[1], v.v), hi[1] = std::max(hi[1], v.v);
                }
                EXPECT_FLOAT_EQ(0, lo[0]) << face;
                EXPECT_FLOAT_EQ(1, hi[0]) << face;
                EXPECT_FLOAT_EQ(0, lo[1]) << face;
                EXPECT_FLOAT_EQ(1, hi[1]) << face;
            }
        }
}
