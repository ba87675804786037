// Fires on screen: a fire's description becomes layers of particles that are
// released during the attack, live, move and start again from the fire until
// the sustain is over, on the effect clock; a reload of the fire database
// reaches every fire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "foundation/RandomNumberGenerator.h"
#include "objects/FireDatabase.h"
#include "platform/sys/Clock.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DParticle.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableKinds.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderListItems.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/SampleModelScene.h"
#include "tests/render/SceneBuilder.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"

namespace {

struct LayerText {
    std::string model = "fire01";
    int particles = 4;
    double lifetime = 0.5, lifetimeHigh = 0.0;
    bool indexed = false;
    double attack = 1.0, sustain = 2.0, delay = 0.5;
    double speed = 2.0, accel = 0.0;
    bool sprite = false;
};

std::string FireFile(std::initializer_list<LayerText> layers) {
    std::ostringstream s;
    s << "appliesTo: default\norganicHull: 0\nnonOrganicHull: 1\ndamageAmount: 1\n";
    for (const LayerText& l : layers)
        s << "# layer\ntype: fire\nmodel: " << l.model << "\nskin: flame\nsprite: " << (l.sprite ? 1 : 0)
          << "\nsprite_model: " << l.model << "\nsprite_skin: flame\nswitch_point: 0.001\nparticles: " << l.particles
          << "\nsize: 1.0 0.0 0.0\ngrowth: 0.5 0.0 0.0\nallowFade: 1\nfade: 0.2 0.0 0.0\n"
          << "xSpeed: 0.0 0.0 0.0\nySpeed: 0.0 0.0 0.0\nzSpeed: " << l.speed << " 0.0 0.0\n"
          << "speed_absolute_scale: 1\nxAccel: 0.0 0.0 0.0\nyAccel: 0.0 0.0 0.0\nzAccel: " << l.accel
          << " 0.0 0.0\naccel_absolute_scale: 1\nangular_velocity: 0.0 0.0 0.0\nlifetime: " << l.lifetime
          << " 0.0 " << l.lifetimeHigh << "\nindexed: " << (l.indexed ? 1 : 0) << "\nattack: " << l.attack
          << "\nsustain: " << l.sustain << "\ndelay: " << l.delay << "\n";
    return s.str();
}

// A fire's frame record: the long form with its fire table offset.
ObjectRenderRecordWriter FireRecord(uint32_t tableOffset) {
    ObjectRenderRecordWriter w(ObjectRenderRecord::LONG_SIZE);
    w.SetExactType(136).SetType(ObjectRenderRecord::FIRE_RENDERCOMPONENT_TYPE);
    w.Set(ObjectRenderRecord::OFFSET_EXTRA_WORD, uint32_t(1));
    w.Set(ObjectRenderRecord::OFFSET_EXTRA_WORD + 4, tableOffset);
    return w;
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override { AimCamera(camera, -50, 1, 1, 0.5, 1000); }
    void TearDown() override { TheFireDatabase().ReleaseDatabase(); }

    void Load(const std::string& text) {
        dir.Write("FIR01.txt", text);
        TheFireDatabase().LoadDatabase(dir.Path().string(), {});
        ASSERT_EQ(1, TheFireDatabase().FireCount());
    }
    // A fire component at `at` carrying the behaviour of the first fire.
    M3DParticleBehaviour* MakeFire(M3DRenderableFire& fire, const QevDoubleMatrix& at = QevDoubleMatrix()) {
        const ObjectRenderRecordWriter record = FireRecord(1);
        const ObjectRenderRecord view = record.View();
        auto* b = new M3DParticleBehaviour(&view);
        fire.AddBehaviour(b);
        fire.setObjectToWorld(at);
        return b;
    }
    void Draw(M3DParticleBehaviour* b) {
        M3DRenderingList::SetCurrentList(M3DRenderingList::NEAR_PASS);
        b->AddToRenderingList(list, camera);
        list.Clear();
    }

    TempDir dir;
    M3DCamera camera;
    M3DRenderingList list;
};

TEST_F(ParticleTest, LayersReleaseTheirParticlesOneByOneDuringTheAttackAndStopAfterTheSustain) {
    Load(FireFile({{}, {.particles = 3, .attack = 0, .sustain = 1, .delay = 0}}));
    plat::ScopedManualClock clock(10000);
    M3DRenderableFire fire;
    M3DParticleBehaviour* b = MakeFire(fire);
    EXPECT_EQ(4u, b->GetCount(0));
    EXPECT_DOUBLE_EQ(0.25, b->GetInterval(0));
    EXPECT_EQ(3u, b->GetCount(1));
    EXPECT_EQ(0u, b->GetCount(2)) << "no third layer";
    EXPECT_TRUE(b->IsLayerActive(2));

    // Elapsed seconds -> released particles of layer 0 (delay 0.5, one every 0.25 s).
    const struct {
        uint32_t ms;
        uint32_t released;
        bool active0, active1;
    } steps[] = {{0, 0, true, true},     {500, 0, true, true},   {740, 0, true, true},   {750, 1, true, true},
                 {1000, 2, true, true},  {1490, 3, true, false}, {1500, 4, true, false}, {3500, 4, true, false},
                 {3510, 4, false, false}};
    for (const auto& s : steps) {
        clock->Set(10000 + s.ms);
        Draw(b);
        EXPECT_EQ(s.released, b->Released(0)) << s.ms;
        EXPECT_EQ(0u, b->Released(1)) << "an attack of 0 releases nothing";
        EXPECT_EQ(s.active0, b->IsLayerActive(0)) << s.ms;
        EXPECT_EQ(s.active1, b->IsLayerActive(1)) << s.ms;
    }
    EXPECT_DOUBLE_EQ(10.0, b->GetStartTime()) << "the first draw starts the clock";
}

TEST_F(ParticleTest, AParticleFliesFromTheFireAndStartsAgainThereUntilItsLayerStops) {
    Load(FireFile({{.particles = 1, .lifetime = 0.5, .attack = 0.1, .sustain = 0.6, .delay = 0, .speed = 4,
                    .accel = 2}}));
    plat::ScopedManualClock clock(20000);
    M3DRenderableFire fire;
    M3DParticleBehaviour* b = MakeFire(fire, Placed(100, 0, 0));
    Draw(b); // starts the clock
    clock->Set(20110);
    Draw(b); // released (the attack is read as a float): the first life starts
    M3DParticle* p = b->GetParticle(0, 0);
    ASSERT_NE(nullptr, p);
    EXPECT_DOUBLE_EQ(20.11, p->GetBirthTime());
    EXPECT_FALSE(p->GetStateFlags() & M3DRenderableComponent::RC_HIDDEN);

    // A quarter second on: 4 * 0.25 + 2 * 0.25^2 along the fire's z.
    clock->Set(20360);
    Draw(b);
    const Vector3d<double> at = p->GetObjectToWorld().Translation();
    EXPECT_NEAR(100, at.x, 1e-9);
    EXPECT_NEAR(1.125, at.z, 1e-9);
    EXPECT_NEAR(1.0 + 0.25 * 0.5, p->GetScale(), 1e-9) << "size + age * growth";

    // The fire has moved; the next life starts where it is now.
    fire.setObjectToWorld(Placed(-40, 0, 0));
    clock->Set(20650);
    Draw(b);
    EXPECT_DOUBLE_EQ(20.65, p->GetBirthTime());
    EXPECT_NEAR(-40, p->GetObjectToWorld().Translation().x, 1e-9);

    // After delay + attack + sustain the layer stops; at its next life's
    // start the particle hides and is not moved again.
    clock->Set(20750);
    Draw(b);
    EXPECT_FALSE(b->IsLayerActive(0));
    clock->Set(21200);
    Draw(b);
    EXPECT_TRUE(p->GetStateFlags() & M3DRenderableComponent::RC_HIDDEN);
    EXPECT_DOUBLE_EQ(21.2, p->GetBirthTime());
    clock->Set(22000);
    Draw(b);
    EXPECT_DOUBLE_EQ(21.2, p->GetBirthTime());
}

TEST_F(ParticleTest, OnlyTheFirstOfAnIndexedLayerLivesExactlyTheBaseLifetime) {
    Load(FireFile({{.particles = 5, .lifetime = 1.0, .lifetimeHigh = 0.5, .indexed = true}}));
    M3DRenderableFire fire;
    M3DParticleBehaviour* b = MakeFire(fire);
    EXPECT_DOUBLE_EQ(1.0, b->GetParticle(0, 0)->GetLifetime());
    for (uint32_t i = 1; i < 5; ++i) {
        EXPECT_GE(b->GetParticle(0, i)->GetLifetime(), 1.0);
        EXPECT_LT(b->GetParticle(0, i)->GetLifetime(), 1.0 + 0.5 * i);
    }
}

TEST_F(ParticleTest, SpriteLayersFaceTheViewerAndOthersDoNot) {
    Load(FireFile({{.particles = 2, .sprite = true}, {.particles = 2}}));
    M3DRenderableFire fire;
    M3DParticleBehaviour* b = MakeFire(fire);
    EXPECT_TRUE(b->GetParticle(0, 1)->GetStateFlags() & M3DRenderableComponent::RC_BILLBOARD);
    EXPECT_FALSE(b->GetParticle(1, 1)->GetStateFlags() & M3DRenderableComponent::RC_BILLBOARD);
    EXPECT_TRUE(b->GetParticle(1, 1)->GetStateFlags() & M3DRenderableComponent::RC_ATTACHMENT);
}

TEST_F(ParticleTest, AfterAReloadTheFirstFireDrawnRestartsAndEveryOtherReadsTheNewDescription) {
    Load(FireFile({{.model = "oldmodel"}}));
    plat::ScopedManualClock clock(30000);
    M3DRenderableFire first, second;
    M3DParticleBehaviour* a = MakeFire(first);
    M3DParticleBehaviour* b = MakeFire(second);
    Draw(a);
    Draw(b);
    EXPECT_EQ("oldmodel", b->GetLayerModelName(0));

    // The combat screen's reload: the old load is released.
    TheFireDatabase().ReleaseDatabase();
    Load(FireFile({{.model = "newmodel", .particles = 6}}));
    M3DParticleBehaviour::RequestRestart();
    clock->Set(31000);
    Draw(a);
    Draw(b);
    EXPECT_DOUBLE_EQ(31.0, a->GetStartTime()) << "the first drawn restarts";
    EXPECT_EQ(6u, a->GetCount(0));
    EXPECT_DOUBLE_EQ(30.0, b->GetStartTime()) << "the other keeps its clock";
    EXPECT_EQ(4u, b->GetCount(0)) << "and its particles";
    EXPECT_EQ("newmodel", b->GetLayerModelName(0)) << "but reads the present load";
}

TEST_F(ParticleTest, AFireWithoutADescriptionBurnsNothing) {
    Load(FireFile({{}}));
    for (uint32_t offset : {7u, 0u}) {
        M3DRenderableFire fire;
        const ObjectRenderRecordWriter record = FireRecord(offset);
        const ObjectRenderRecord view = record.View();
        auto* b = new M3DParticleBehaviour(&view);
        fire.AddBehaviour(b);
        for (uint32_t layer = 0; layer < 3; ++layer) EXPECT_EQ(0u, b->GetCount(layer)) << offset;
        EXPECT_EQ("", b->GetLayerModelName(0));
        Draw(b);
    }
}

// Particles drawn through a rendering list on the software device, with a
// model of the sample game as the layer's model.
class ParticleDrawTest : public SampleModelFixture {
protected:
    void SetUp() override {
        SampleModelFixture::SetUp();
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, -40, 1, 1, 0.5, 1000);
    }
    void TearDown() override {
        TheFireDatabase().ReleaseDatabase();
        camera.reset();
        SampleModelFixture::TearDown();
    }
    // Lit pixels of a frame holding the fire's particles.
    int Frame(M3DParticleBehaviour* b) {
        EXPECT_TRUE(projector3D->BeginScene());
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        projector3D->ClearZBuffer();
        M3DRenderingList list;
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            M3DRenderingList::SetCurrentList(M3DRenderingList::NEAR_PASS);
            b->AddToRenderingList(list, *camera);
            items = 0;
            for (M3DListObject* t : {static_cast<M3DListObject*>(list.GetOpaqueList()),
                                     static_cast<M3DListObject*>(list.GetBlendedList())})
                for (; t; t = t->GetNext())
                    for (M3DListObject* i = t->GetFirstChild(); i; i = i->GetNext()) items += 1;
            list.RenderScene(*camera, M3DRenderingList::NEAR_PASS);
        }
        EXPECT_TRUE(projector3D->EndScene());
        list.Clear();
        const RgbImage image = ReadSurface(projector2D->GetBackSurface());
        int lit = 0;
        for (size_t p = 0; p + 2 < image.rgb.size(); p += 3) lit += (image.rgb[p] | image.rgb[p + 1] | image.rgb[p + 2]) != 0;
        return lit;
    }
    RgbImage Picture(M3DParticleBehaviour* b) {
        Frame(b);
        return ReadSurface(projector2D->GetBackSurface());
    }
    static int Brightest(const RgbImage& image) { return *std::max_element(image.rgb.begin(), image.rgb.end()); }

    TempDir dir;
    std::unique_ptr<M3DCamera> camera;
    int items = 0;
};

TEST_F(ParticleDrawTest, ReleasedParticlesAreDrawnGlowingAndFadeOut) {
    const std::string code = sampledata::SampleModels()[1].code;
    dir.Write("FIR01.txt", FireFile({{.model = code, .particles = 3, .lifetime = 4, .attack = 0.3, .sustain = 9,
                                      .delay = 0, .speed = 0.5}}));
    TheFireDatabase().LoadDatabase(dir.Path().string(), {});
    plat::ScopedManualClock clock(40000);
    M3DRenderableFire fire;
    const ObjectRenderRecordWriter record = FireRecord(1);
    const ObjectRenderRecord view = record.View();
    auto* b = new M3DParticleBehaviour(&view);
    fire.AddBehaviour(b);
    EXPECT_EQ(0, Frame(b)) << "nothing released yet";
    clock->Set(40350);
    Frame(b); // all three born now
    EXPECT_EQ(3, items / 3) << "three particles of three fragments";
    // Only the emissive colour shows: from the fade start (0.2 s) it is set,
    // bright at first and going toward black at the end of the life.
    clock->Set(40350 + 300);
    const RgbImage early = Picture(b);
    clock->Set(40350 + 3900);
    const RgbImage late = Picture(b);
    // (Their brightest pixel: a glow grows as it fades, so the dim late
    // glow covers more of the picture than the bright early one.)
    EXPECT_GT(Brightest(early), 4 * Brightest(late));
    EXPECT_GT(Brightest(late), 0);
}

// A fighter's explosion of the sample game a few metres before the camera,
// over a grey background: each of its fires drawn as the game draws them,
// frame after frame from its start. Every particle is a light added to what
// is behind it (nothing hides the background, nothing darkens it) and fades
// to nothing before the edges of its card: no square shows.
TEST_F(ParticleDrawTest, AFightersExplosionNearTheCameraIsLightNotTiles) {
    sampledata::WriteFireDescriptions(dir.Path());
    TheFireDatabase().LoadDatabase(dir.Path().string(), FireDatabase::ModelCodes());
    int fighter = -1;
    for (const FireModelCode& c : FireDatabase::ModelCodes())
        if (c.code == "ftr01") fighter = c.exactType;
    RandomNumberGenerator picks(7, 7007, 17017);
    const std::shared_ptr<const ExplosionEntry> explosion =
        TheFireDatabase().GetExplosion(TheFireDatabase().PickExplosion(fighter, picks));
    ASSERT_TRUE(explosion);
    constexpr double kDistance = 14;
    AimCamera(*camera, -kDistance, 1, 1, 0.5, 1000);
    constexpr uint8_t kGrey = 96;
    const uint32_t grey = projector2D->MakePixelColor(kGrey, kGrey, kGrey);
    // Draws the list's content over the grey background and reads it back.
    auto draw = [&](const std::function<void(M3DRenderingList&)>& add) {
        EXPECT_TRUE(projector3D->BeginScene());
        projector2D->GetBackSurface()->ColorFill(nullptr, grey);
        projector3D->ClearZBuffer();
        M3DRenderingList list;
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            M3DRenderingList::SetCurrentList(M3DRenderingList::NEAR_PASS);
            add(list);
            list.RenderScene(*camera, M3DRenderingList::NEAR_PASS);
        }
        EXPECT_TRUE(projector3D->EndScene());
        list.Clear();
        return ReadSurface(projector2D->GetBackSurface());
    };
    const RgbImage empty = draw([](M3DRenderingList&) {});
    const uint32_t background = empty.At(0, 0);
    auto channel = [](uint32_t c, int k) { return int(c >> (16 - 8 * k) & 0xFF); };
    auto brightness = [&](const RgbImage& image, double x, double y) {
        const uint32_t c = image.At(int(x), int(y));
        return std::max({channel(c, 0), channel(c, 1), channel(c, 2)});
    };
    const int backgroundBrightness = brightness(empty, 0, 0);

    int fires = 0;
    for (const auto& layer : explosion->layers) {
        if (!layer || !layer->fireOffset) continue;
        const std::string name = TheFireDatabase().GetFire(layer->fireOffset)->name;
        SCOPED_TRACE(name);
        fires += 1;
        plat::ScopedManualClock clock(50000);
        M3DRenderableFire fire;
        const ObjectRenderRecordWriter record = FireRecord(uint32_t(layer->fireOffset));
        const ObjectRenderRecord view = record.View();
        auto* b = new M3DParticleBehaviour(&view);
        fire.AddBehaviour(b);
        // Frames of 50 ms for the first 0.4 s of the fire.
        RgbImage whole;
        for (uint32_t ms = 0; ms <= 400; ms += 50) {
            clock->Set(50000 + ms);
            whole = draw([&](M3DRenderingList& list) { b->AddToRenderingList(list, *camera); });
        }
        if (const char* keep = std::getenv("MERIDANE_KEEP_PICTURES"))
            WritePng(std::string(keep) + "/explosion_" + name + ".png", whole);
        // Added light only: no channel of any pixel falls below the background.
        int lit = 0;
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x < whole.width; ++x) {
                const uint32_t c = whole.At(x, y);
                for (int k = 0; k < 3; ++k)
                    ASSERT_GE(channel(c, k), channel(background, k)) << "at " << x << ", " << y << " channel " << k;
                lit += brightness(whole, x, y) > backgroundBrightness + 40;
            }
        EXPECT_GT(lit, 50) << "the fire shows";

        // Each particle alone: bright in the middle of its card, the
        // background as it is all round the card's border.
        int checked = 0, particles = 0;
        for (uint32_t l = 0; l < M3DParticleBehaviour::MAX_NO_OF_FIRE_LAYERS; ++l)
            for (uint32_t i = 0; i < b->Released(l); ++i) {
                M3DParticle* p = b->GetParticle(l, i);
                if (p->GetStateFlags() & M3DRenderableComponent::RC_HIDDEN) continue; // its layer is over
                particles += 1;
                const RgbImage alone = draw([&](M3DRenderingList& list) { p->AddToRenderingList(list, *camera); });
                const QevDoubleMatrix& at = p->GetObjectToWorld();
                Vector3d<double> centre, side;
                camera->ProjectToScreen(at.Translation(), centre);
                camera->ProjectToScreen(at.Translation() + at.XAxis() * (0.5 * p->GetScale()), side);
                const double cx = (centre.x + 1) / 2 * alone.width, cy = (1 - centre.y) / 2 * alone.height;
                const double half = std::fabs(side.x - centre.x) / 2 * alone.width;
                if (half < 8 || cx - half < 0 || cy - half < 0 || cx + half >= alone.width ||
                    cy + half >= alone.height)
                    continue;
                checked += 1;
                EXPECT_GT(brightness(alone, cx, cy), backgroundBrightness + 16)
                    << "layer " << l << " particle " << i << " glows at its middle " << cx << ", " << cy;
                for (double t = 0; t <= 1.0; t += 0.05)
                    for (const double along : {t, -t})
                        for (const double across : {0.92, -0.92})
                            for (const auto& [dx, dy] : {std::pair{along, across}, std::pair{across, along}})
                                EXPECT_NEAR(backgroundBrightness, brightness(alone, cx + dx * half, cy + dy * half), 4)
                                    << "layer " << l << " particle " << i << " at " << dx << ", " << dy
                                    << " of its card of half " << half << " pixels round " << cx << ", " << cy;
            }
        EXPECT_GT(particles, 0) << "every fire of the explosion shows particles";
        EXPECT_GT(checked, 0) << "of " << particles;
    }
    EXPECT_EQ(2, fires);
}

} // namespace
