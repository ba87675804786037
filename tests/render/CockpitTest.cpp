// The cockpit: the species set and screens of every flyable ship type, read
// from the sample game's element files through the loader thread; where a
// screen's instrument lands; what a missing or short element file does; the
// cockpit's light and ambient colour; the record list; and pictures of the
// cockpits with their instruments drawn on the software device.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/FpStream.h"
#include "foundation/ResourceTypes.h"
#include "platform/sys/Clock.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/hud/M3DCockpit.h"
#include "render/hud/M3DCockpitRecordItem.h"
#include "render/hud/M3DDamageIndicator.h"
#include "render/hud/M3DRadar.h"
#include "render/hud/M3DStripGauges.h"
#include "render/model/M3DModel.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderableKinds.h"
#include "render/scene/M3DSceneList.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/SampleModelScene.h"
#include "world/ObjectTypes.h"

namespace {

// Five bytes short of one record, promising two.
std::vector<uint8_t> ShortElementFile() {
    std::vector<uint8_t> b(4 + 115, 0);
    b[0] = 2;
    return b;
}

// The sample models and cockpits and a blip picture, with a broken element
// file: written once for all the tests, read by a loader of each test's own.
class CockpitGame {
public:
    static void Write() {
        directory = new TempDir;
        sampledata::ResourcePack pack({"data/models.rsc"});
        sampledata::WriteModels(pack);
        sampledata::WriteCockpits(pack);
        // The radar's blip: a white disc standing in for the star picture.
        sampledata::AddPatternTexture(pack, 0, "wfx1801A.bmp", 3, [](uint32_t x, uint32_t y) {
            const int dx = int(x) - 16, dy = int(y) - 16;
            return dx * dx + dy * dy < 144 ? 0xFFFFFFu : 0u;
        });
        pack.Add(0, COCKPIT_RES, "SHORT.coc", ShortElementFile());
        pack.Write(directory->Path());
    }
    static void Remove() {
        delete directory;
        directory = nullptr;
    }

    CockpitGame() {
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0) TheThreadLibrary().RegisterAppThread();
        LoaderSetup setup;
        setup.gameDirectory = directory->Path().string();
        loader = std::make_unique<AsyncIO>(setup);
        M3DModelResource::SetCatalogueSource([] {
            ModelCatalogue c;
            for (const auto& m : sampledata::SampleModels()) c.types.push_back({m.code, 1, {}});
            return c;
        });
    }
    ~CockpitGame() {
        loader.reset();
        M3DModelResource::SetCatalogueSource(nullptr);
    }
    std::unique_ptr<AsyncIO> loader;

private:
    static TempDir* directory;
};
TempDir* CockpitGame::directory = nullptr;

// Every type is a fighter: the radar shows every component of the scene.
bool FighterTypes(int, RenderTypeInfo& out) {
    out = RenderTypeInfo{};
    out.generalType = FIGHTER_GENERAL_TYPE;
    return true;
}

class CockpitTest : public ProjectorFixture {
protected:
    static void SetUpTestSuite() { CockpitGame::Write(); }
    static void TearDownTestSuite() { CockpitGame::Remove(); }

    void SetUp() override {
        ProjectorFixture::SetUp();
        RendererAbstractFactory::Reset();
        M3DTextureDX::ResetFormats();
        game = std::make_unique<CockpitGame>();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        projector3D = std::make_unique<Projector3DDX>(false);
        textures = std::make_unique<M3DTextureManagerDX>();
        store = std::make_unique<M3DModelResource>(0);
        camera.reset(RendererAbstractFactory::CreateCamera());
        previousClock = plat::SetClockSource(&clock);
        previousTypes = SetRenderTypeSource(FighterTypes);
        keptInfo = HudCockpitInfo();
    }
    void TearDown() override {
        SetHudCockpitInfo(keptInfo);
        SetRenderTypeSource(previousTypes);
        plat::SetClockSource(previousClock);
        ReleaseTheRadar();
        ReleaseTheDamageIndicator();
        ReleaseTheVelocityGuage();
        ReleaseTheWeaponsChargeIndicator();
        camera.reset();
        store.reset();
        textures.reset();
        game.reset();
        projector3D.reset();
        projector2D.reset();
        M3DTextureDX::ResetFormats();
        RendererAbstractFactory::Reset();
        ProjectorFixture::TearDown();
    }

    // Draws the cockpit on a cleared back surface and reads the picture back.
    RgbImage Draw(M3DCockpit& cockpit) {
        EXPECT_TRUE(projector3D->BeginScene());
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        projector3D->ClearZBuffer();
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            cockpit.Render(camera.get());
        }
        EXPECT_TRUE(projector3D->EndScene());
        return ReadSurface(projector2D->GetBackSurface());
    }

    // The picture shrunk by `factor` (pixels averaged), of rows `top` to `top + height` of the shrunk picture.
    static RgbImage Shrunk(const RgbImage& whole, int factor, int top, int height) {
        RgbImage out;
        out.width = whole.width / factor;
        out.height = height;
        for (int y = top; y < top + height; ++y)
            for (int x = 0; x < out.width; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int k = 0; k < factor * factor; ++k) {
                        const size_t px = size_t(factor * x + k % factor), py = size_t(factor * y + k / factor);
                        sum += whole.rgb[(py * size_t(whole.width) + px) * 3 + c];
                    }
                    out.rgb.push_back(uint8_t(sum / (factor * factor)));
                }
        return out;
    }
    // The whole view at 160 x 120.
    static RgbImage Whole(const RgbImage& picture) { return Shrunk(picture, 4, 0, 120); }
    // The console's screens at 320 x 64.
    static RgbImage Screens(const RgbImage& picture) { return Shrunk(picture, 2, 136, 64); }

    static std::vector<M3DInterface*> Elements(M3DCockpitLayer* layer) {
        std::vector<M3DInterface*> out;
        for (uint32_t i = 0; i < layer->GetChildCount(); ++i) {
            auto* c = dynamic_cast<M3DRenderableInterfaceComponent*>(layer->GetChild(i));
            EXPECT_NE(nullptr, c);
            out.push_back(c ? c->GetInterface() : nullptr);
        }
        return out;
    }

    std::unique_ptr<CockpitGame> game;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DTextureManagerDX> textures;
    std::unique_ptr<M3DModelResource> store;
    std::unique_ptr<M3DCamera> camera;
    plat::ManualClock clock{10000};
    plat::ClockSource* previousClock = nullptr;
    RenderTypeSource previousTypes = nullptr;
    CockpitInfo keptInfo;
};

TEST_F(CockpitTest, EveryShipTypeGetsItsSetAndTheInstrumentsOfItsScreens) {
    M3DInterface* radar = TheRadar();
    M3DInterface* speed = TheVelocityGuage();
    M3DInterface* charge = TheWeaponsChargeIndicator();
    M3DInterface* damage = TheDamageIndicator();
    struct Case {
        int type;
        const char* species;
        float fieldOfView;
        std::vector<std::vector<M3DInterface*>> layers; // per layer, its screens' instruments
    };
    const Case cases[] = {
        {34, "Kordan", 40.0f, {{speed, radar, charge}}},
        {39, "Kordan", 40.0f, {{speed, radar, charge}}},
        {86, "Drovan", 55.02f, {{}, {speed, radar, damage, charge}}},
        {101, "Quelvar", 66.41f, {{}, {speed}, {radar}, {damage, charge}}},
        // The Ithari and every other type show nothing on their screens.
        {78, "Ithari", 59.35f, {{nullptr, nullptr, nullptr}}},
        {5, "Kordan", 40.0f, {{nullptr, nullptr, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        M3DCockpit cockpit(c.type, camera.get());
        EXPECT_STREQ(c.species, cockpit.GetSpecies().species);
        EXPECT_FLOAT_EQ(c.fieldOfView, camera->GetFieldOfView());
        EXPECT_EQ(double(0.06f), camera->GetNearClip());
        EXPECT_EQ(100.0, camera->GetFarClip());
        ASSERT_EQ(int(c.layers.size()), cockpit.GetLayerCount());
        for (int i = 0; i < cockpit.GetLayerCount(); ++i) {
            M3DCockpitLayer* layer = cockpit.GetLayer(i);
            EXPECT_EQ(std::string(cockpit.GetSpecies().layers[i].name) + ".mod", layer->GetModelFileName());
            EXPECT_EQ(cockpit.GetSpecies().layers[i].scale, layer->GetScale());
            EXPECT_EQ(cockpit.GetSpecies().layerOffset.y, layer->GetObjectToOwner().Translation().y);
            EXPECT_EQ(cockpit.GetSpecies().layerOffset.z, layer->GetObjectToOwner().Translation().z);
            EXPECT_EQ(c.layers[size_t(i)], Elements(layer)) << "layer " << i;
            // Every layer's model is in the game and reads.
            M3DModel* model = layer->GetModel();
            ASSERT_NE(nullptr, model);
            model->WaitUntilLoaded();
            EXPECT_FALSE(model->WasRefused());
            EXPECT_LT(0u, model->GetFragmentCount());
        }
        EXPECT_EQ(M3DLight::POINT, cockpit.GetCockpitLight()->GetType());
        EXPECT_EQ(cockpit.GetSpecies().light.range, cockpit.GetCockpitLight()->GetRange());
    }
}

TEST_F(CockpitTest, AScreenIsPlacedWithItsAxesMirroredInXAndScaledToItsSize) {
    M3DCockpit cockpit(86, camera.get());
    M3DCockpitLayer* layer = cockpit.GetLayer(0); // scale 1.496, no screens of its own
    ASSERT_EQ(0u, layer->GetChildCount());
    CockpitElementRecord r;
    r.reserved = 12345; // never looked at
    r.elementId = 9;    // the Drovan's radar
    r.width = 2;
    r.height = 0.5;
    const double frame[12] = {0.6, 0.8, 0, 0, 0, 1, 0.8, -0.6, 0, 1, 2, 3};
    std::memcpy(r.frame, frame, sizeof frame);
    cockpit.PlaceElement(r, 0);
    ASSERT_EQ(1u, layer->GetChildCount());
    auto* c = dynamic_cast<M3DRenderableInterfaceComponent*>(layer->GetChild(0));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(TheRadar(), c->GetInterface());
    EXPECT_EQ(1.496, c->GetScale());
    const QevDoubleMatrix m = c->GetObjectToOwner();
    const double s = 1.496;
    struct Row {
        int row;
        Vector3d<double> want;
    };
    const Row rows[] = {
        {0, {-0.6 * 2, 0.8 * 2, 0}},    // x negated, times the width
        {1, {0, 0, 0.5}},               // times the height
        {2, {-0.8, -0.6, 0}},           // x negated only
        {3, {1 * s, 2 * s, 3 * s}},     // the corner, times the layer's scale
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(row.want.x, m.Row(row.row).x) << row.row;
        EXPECT_DOUBLE_EQ(row.want.y, m.Row(row.row).y) << row.row;
        EXPECT_DOUBLE_EQ(row.want.z, m.Row(row.row).z) << row.row;
    }
    EXPECT_EQ(0.0, c->GetLeft());
    EXPECT_EQ(1.0, c->GetRight());
    // An element id the ship type does not use still makes an (empty) screen.
    r.elementId = 7;
    cockpit.PlaceElement(r, 0);
    ASSERT_EQ(2u, layer->GetChildCount());
    EXPECT_EQ(nullptr, dynamic_cast<M3DRenderableInterfaceComponent*>(layer->GetChild(1))->GetInterface());
}

TEST_F(CockpitTest, AMissingOrShortElementFileLeavesTheLayerWithoutScreens) {
    M3DCockpit cockpit(34, camera.get());
    M3DCockpitLayer* layer = cockpit.GetLayer(0);
    const uint32_t screens = layer->GetChildCount();
    ASSERT_EQ(3u, screens);

    // A name the game does not have: the layer is skipped.
    EXPECT_FALSE(cockpit.LoadLayerFile("NOTHERE.coc", 0));
    EXPECT_EQ(screens, layer->GetChildCount());

    // A count beyond the resource's bytes: the read fails, nothing is placed.
    EXPECT_FALSE(cockpit.LoadLayerFile("SHORT.coc", 0));
    EXPECT_EQ(screens, layer->GetChildCount());

    // The same from bytes; a count of 0 places nothing and is no error.
    const std::vector<uint8_t> shortFile = ShortElementFile();
    EXPECT_FALSE(cockpit.ReadLayerFile(shortFile.data(), shortFile.size(), 0));
    const uint8_t empty[4] = {0, 0, 0, 0};
    EXPECT_TRUE(cockpit.ReadLayerFile(empty, sizeof empty, 0));
    EXPECT_EQ(screens, layer->GetChildCount());
    // A layer the set does not have.
    std::vector<uint8_t> one(4 + 120, 0);
    one[0] = 1;
    EXPECT_ASSERTION(cockpit.ReadLayerFile(one.data(), one.size(), 3), "layer[layerNum]");
}

TEST_F(CockpitTest, RenderingUsesTheSetsAmbientAndLeavesTheSettingsOne) {
    M3DCockpit cockpit(101, camera.get());
    plat::Device3D* device = projector3D->GetD3DDevice();
    ASSERT_EQ(plat::Result::Ok, device->SetLightState(plat::LightState::Ambient, 0x01020304u));
    CockpitInfo info;
    info.lockWarning = 1;
    SetHudCockpitInfo(info);
    Draw(cockpit);
    uint32_t ambient = 0;
    ASSERT_EQ(plat::Result::Ok, device->GetLightState(plat::LightState::Ambient, ambient));
    const ApplicationSettings& s = TheApplicationSettings();
    EXPECT_EQ(plat::MakeColor(unsigned(s.GetAmbientRed()), unsigned(s.GetAmbientGreen()),
                              unsigned(s.GetAmbientBlue()), 60),
              ambient);
    EXPECT_FALSE(cockpit.GetCockpitLight()->IsSwitchedOn());
    // The light rides along with the cockpit's orientation: turned half round
    // about y, (0, -6, -6) goes to (0, -6, 6).
    QevDoubleMatrix turned;
    turned.RotateAboutYAxis(180);
    cockpit.setObjectToOwner(turned);
    Draw(cockpit);
    EXPECT_NEAR(0.0, cockpit.GetCockpitLight()->GetLightPosition().x, 1e-9);
    EXPECT_NEAR(-6.0, cockpit.GetCockpitLight()->GetLightPosition().y, 1e-9);
    EXPECT_NEAR(6.0, cockpit.GetCockpitLight()->GetLightPosition().z, 1e-9);
}

TEST_F(CockpitTest, TheFightersCockpitShowsItsGaugesAtRestHalfAndFullSpeed) {
    M3DCockpit cockpit(34, camera.get());
    struct Case {
        double speed, charge;
        const char* picture;
    };
    const Case cases[] = {
        {0.0, 0.2, "cockpit_speed_0"},
        {0.5, 0.6, "cockpit_speed_half"},
        {1.0, 1.0, "cockpit_speed_full"},
    };
    for (const Case& c : cases) {
        CockpitInfo info;
        info.forwardSpeed = c.speed;
        info.weaponCharge = c.charge;
        SetHudCockpitInfo(info);
        const RgbImage picture = Draw(cockpit);
        ExpectMatchesGolden(Screens(picture), "render", c.picture);
        if (c.speed == 0.5) ExpectMatchesGolden(Whole(picture), "render", "cockpit_fighter");
    }
}

// Five fighters about the main camera (one marked far beyond range, one
// behind), and one out of range that does not show.
void FillRadarScene(M3DSceneList& scene) {
    struct Contact {
        Vector3d<double> at;
        bool marked;
    };
    const Contact contacts[] = {
        {{2500, 600, 5000}, false},  {{-4000, -900, 3000}, false}, {{5500, 300, -2500}, false},
        {{0, 3000, 30000}, true},    {{-2500, 400, 7000}, false},  {{9000, 0, 9000}, false},
    };
    for (const Contact& c : contacts) {
        auto* ship = new M3DShip;
        auto* component = new M3DRenderableComponent;
        component->SetType(0);
        QevDoubleMatrix m;
        m.SetTranslation(c.at);
        component->setObjectToWorld(m);
        if (c.marked) component->SetStateFlags(M3DRenderableComponent::RC_EXTRAPOLATE_ALL);
        ship->AddChild(component);
        scene.AddChild(ship);
    }
}

TEST_F(CockpitTest, TheDrovanCockpitShowsRadarContactsAndTheHullFading) {
    M3DSceneList scene;
    FillRadarScene(scene);
    std::unique_ptr<M3DCamera> mainCamera(RendererAbstractFactory::CreateCamera());
    mainCamera->SetObserverMatrix(QevDoubleMatrix());
    TheRadar()->Update(&scene, mainCamera.get());
    ASSERT_EQ(5u, TheRadar()->GetBlips().size());
    TheRadar()->ChooseDish(86);
    TheDamageIndicator()->SetPicturesForShipType(86);

    M3DCockpit cockpit(86, camera.get());
    struct Case {
        double hull;
        const char* picture;
    };
    const Case cases[] = {{1.0, "cockpit_drovan_hull_1"}, {0.5, "cockpit_drovan_hull_half"},
                          {0.1, "cockpit_drovan_hull_0_1"}};
    for (const Case& c : cases) {
        CockpitInfo info;
        info.hullFraction = c.hull;
        info.lockWarning = 1;
        info.forwardSpeed = 0.3;
        info.weaponCharge = 0.8;
        SetHudCockpitInfo(info);
        TheDamageIndicator()->SetDamage(c.hull);
        // Drawn in the half second of its blink in which the lock symbol shows.
        for (int turn = 0; turn < 3 && !TheDamageIndicator()->LockSymbolVisible(); ++turn) {
            Draw(cockpit);
            clock.Advance(M3DDamageIndicator::BLINK_MS);
        }
        ASSERT_TRUE(TheDamageIndicator()->LockSymbolVisible());
        ExpectMatchesGolden(Screens(Draw(cockpit)), "render", c.picture);
    }
}

TEST_F(CockpitTest, EveryCockpitOfTheSampleGameDraws) {
    // The Ithari, the Quelvar and the Stormvane draw (no picture kept: the
    // others above stand for them); nothing is reported on the way.
    for (int type : {78, 101, 39}) {
        M3DCockpit cockpit(type, camera.get());
        const RgbImage picture = Whole(Draw(cockpit));
        size_t lit = 0;
        for (size_t i = 0; i < picture.rgb.size(); i += 3)
            if (picture.rgb[i] + picture.rgb[i + 1] + picture.rgb[i + 2] > 30) ++lit;
        EXPECT_LT(picture.rgb.size() / 3 / 5, lit) << type; // the cabin fills a good part of the view
    }
}

class CockpitRecordTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string Path(const char* name) { return (dir.Path() / name).string(); }
};

TEST_F(CockpitRecordTest, AnElementFileReadsIntoItemsInItsOrder) {
    const M3DCockpitRecordItem a(Vector3d<double>(0, 0, 0), Vector3d<double>(2, 0, 0), Vector3d<double>(0, 1, 0), 0,
                                 4);
    const M3DCockpitRecordItem b(Vector3d<double>(1, 1, 1), Vector3d<double>(1, 1, 4), Vector3d<double>(1, 3, 1), 7,
                                 9);
    {
        ofpstream os(Path("two.coc").c_str());
        os << 2u << a << b;
    }
    ASSERT_EQ(4 + 2 * 120, std::filesystem::file_size(Path("two.coc")));
    M3DCockpitRecord list(Path("two.coc").c_str());
    ASSERT_EQ(2u, list.GetItemCount());
    const M3DCockpitRecordItem* items[2] = {&a, &b};
    for (unsigned i = 0; i < 2; ++i) {
        const M3DCockpitRecordItem* got = list.GetItem(i);
        EXPECT_EQ(items[i]->GetTag(), got->GetTag());
        EXPECT_EQ(items[i]->GetNumber(), got->GetNumber());
        EXPECT_EQ(items[i]->GetWidth(), got->GetWidth());
        EXPECT_EQ(items[i]->GetHeight(), got->GetHeight());
        for (int r = 0; r < 4; ++r) EXPECT_EQ(items[i]->GetFrame().Row(r), got->GetFrame().Row(r)) << i << " " << r;
    }
    EXPECT_ASSERTION(list.GetItem(2), "index < item_count");
}

TEST_F(CockpitRecordTest, AFilePromisingMoreThanItHoldsIsRefusedWhole) {
    {
        ofpstream os(Path("short.coc").c_str());
        os << 1000000u << M3DCockpitRecordItem();
    }
    M3DCockpitRecord list(Path("short.coc").c_str());
    EXPECT_EQ(0u, list.GetItemCount());
    EXPECT_ASSERTION(M3DCockpitRecord(Path("none.coc").c_str()), "is.good()");
}

} // namespace
