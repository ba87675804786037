// The player's region on screen: frame packets through the application
// manager into the region's scene list, drawn by the combat layer's
// space-region view on the software device and presented; the camera
// modes, the region's sky or hyperspace, the questions the view answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/ScreenManager.h"
#include "app/ScreenOverlay.h"
#include "render/model/M3DDM.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/scene/M3DSceneList.h"
#include "render/space/M3DBackground.h"
#include "render/space/M3DHyperSpace.h"
#include "render/space/M3DLensFlare.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/layers/AppViewCombatLayer.h"
#include "ui/layers/AppViewEndGameLayer.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "platform/sys/Clock.h"
#include "render/draw/FontDescriptor.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/SceneBuilder.h"
#include "ui/views/AppSpaceRegionView.h"
#include "ui/views/AppViewCockpit.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/RiffDataBuffer.h"
#include "platform/video/Presenter.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"
#include "render/space/M3DStarfield.h"
#include "render/space/M3DWorldSpaceArt.h"
#include "tests/render/SampleModelScene.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

// A frame packet as the simulation fills it: the observer, then the region
// with its things (each one record: id, place, type).
class FramePacket {
public:
    struct Thing {
        ObjId id;
        int type;
        QevDoubleMatrix at;
        Vector3d<double> velocity{0, 0, 0};
    };

    // Hyperspace's header, when there is a flash: its start, duration, direction and intensity.
    struct Flash {
        uint32_t start, duration;
        double direction[3], intensity;
    };

    FramePacket(ObjId observer, int region, std::initializer_list<Thing> things, const Flash* flash = nullptr) {
        data.BeginWriteChunk(CHUNK_OBSERVER);
        data.Write(observer, sizeof observer);
        data.EndWriteChunk();
        data.BeginWriteChunk(CHUNK_REGION);
        data.BeginWriteChunk(CHUNK_REGION_OBJECTS);
        data.Write(int32_t(region), 4);
        for (const Thing& t : things) {
            const uint32_t header[2] = {t.id.Word(), 0};
            data.WriteData(header, sizeof header);
            ObjectRenderRecordWriter w;
            w.SetExactType(t.type).SetTransform(t.at).SetLinearVelocity(t.velocity).SetBaseScale(10);
            data.Write(w.GetKind(), 4);
            data.WriteData(w.Bytes(), w.GetSize());
        }
        const uint32_t end[2] = {ObjId().Word(), uint32_t(-1)};
        data.WriteData(end, sizeof end);
        data.EndWriteChunk();
        if (flash) {
            data.BeginWriteChunk(CHUNK_REGION_HEADER);
            data.Write(int32_t(region), 4);
            data.Write(flash->start, 4);
            data.Write(flash->duration, 4);
            for (const double& d : flash->direction) data.WriteData(&d, sizeof d);
            data.WriteData(&flash->intensity, sizeof flash->intensity);
            data.EndWriteChunk();
        }
        data.EndWriteChunk();
    }

    RiffDataBuffer data;
};

QevDoubleMatrix At(double x, double y, double z) {
    QevDoubleMatrix m;
    m.SetTranslation({x, y, z});
    return m;
}

// Every type is drawn with the sample model of its number.
class SpaceRegionViewTest : public SampleModelFixture {
protected:
    static constexpr int kRegion = 54;
    SpaceRegionDefinition savedRegion;
    void SetUp() override {
        SampleModelFixture::SetUp();
        settings->SetApplicationMode(APPLICATIONMODE_COMBAT);
        previousTypes = SetRenderTypeSource(SampleModelGame::Types);
        std::ofstream("strings.txt") << "a line\n"; // the overlay's strings
        screen = std::make_unique<ScreenManager>(projector2D.get(), projector3D.get());
        overlay = std::make_unique<ScreenOverlay>(screen.get());
        manager = std::make_unique<AppManager>(overlay.get());
        manager->ProcessEvents(); // the system layer turns the overlay on: off again
        screen->SetTraceMode(TRACEMODE_OFF);
        screen->SetTabsMode(TABS_OFF);
        // These pictures are of the region alone: the heads-up display,
        // tested on its own, is stepped to its markers-only mode.
        if (AppViewLayer* combat = manager->GetRootView()->FindLayer(APPVIEW_COMBAT))
            for (uint32_t i = 0; i < combat->GetChildrenCount(); ++i)
                if (auto* cockpit = dynamic_cast<AppViewCockpit*>(combat->GetChild(i))) {
                    AppEvent key;
                    key.kind = APPEVENT_KIND_GENERIC_INPUT;
                    key.type = GIE_COCKPITDISPLAY;
                    key.state = APPEVENT_TO_OWNER;
                    key.data.bytes[0] = 1;
                    cockpit->Respond(&key);
                }
        // The region's sky without its nebula, so that what the things light
        // shows on black between the stars.
        savedRegion = SpaceRegionDef(kRegion);
        SpaceRegionDef(kRegion).SetNebulaName("");
    }
    void TearDown() override {
        SpaceRegionDef(kRegion) = savedRegion;
        manager.reset();
        overlay.reset();
        screen.reset();
        SetRenderTypeSource(previousTypes);
        SampleModelFixture::TearDown();
    }

    // Pixels of the last presented frame that are not black.
    static int Lit() {
        int lit = 0;
        for (uint32_t p : plat::LastPresentedFrame().pixels) lit += (p & 0xFFFFFF) != 0;
        return lit;
    }
    // Pixels of the presented frame's left and right halves that differ
    // from `sky` (a frame of the same view without the things counted).
    static std::pair<int, int> ChangedHalves(const std::vector<uint32_t>& sky) {
        const plat::PresentedFrame& f = plat::LastPresentedFrame();
        std::pair<int, int> halves{0, 0};
        for (size_t i = 0; i < f.pixels.size() && i < sky.size(); ++i)
            if ((f.pixels[i] & 0xFFFFFF) != (sky[i] & 0xFFFFFF))
                (int(i % f.width) < int(f.width) / 2 ? halves.first : halves.second) += 1;
        return halves;
    }

    void Show(FramePacket& packet, double interpolation = 0) {
        manager->ProcessPacket(&packet.data);
        manager->ProcessEvents();
        manager->Render(interpolation);
    }

    AppSpaceRegionView* View() {
        auto* combat = dynamic_cast<AppViewCombatLayer*>(manager->GetRootView()->FindLayer(APPVIEW_COMBAT));
        return combat ? combat->GetSpaceRegionView() : nullptr;
    }
    void SetCameraMode(int mode) {
        AppEvent event(APPEVENT_CAMERA_MODE, APPEVENT_TO_OWNER, mode);
        manager->GetRootView()->SendEvent(&event, APPVIEW_COMBAT);
    }

    RenderTypeSource previousTypes = nullptr;
    std::unique_ptr<ScreenManager> screen;
    std::unique_ptr<ScreenOverlay> overlay;
    std::unique_ptr<AppManager> manager;
};

TEST_F(SpaceRegionViewTest, TheCameraFollowsTheObserverInEachMode) {
    const ObjId player(7), other(8);
    FramePacket packet(player, 54, {{player, 1, At(1000, 0, 0)}, {other, 2, At(1000, 0, 300)}});
    Show(packet);
    AppSpaceRegionView* view = View();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(54, manager->GetPlayerSpaceRegion());
    ASSERT_EQ(2u, manager->GetPlayerSceneList()->GetChildCount());
    auto* ship = dynamic_cast<M3DRenderableComponent*>(manager->GetPlayerSceneList()->GetObserver()->GetChild(0));
    ASSERT_NE(nullptr, ship);
    // The cockpit: at the ship, looking along its +z; the ship itself is not drawn.
    Vector3d<double> eye = view->GetCamera()->GetPosition();
    EXPECT_NEAR(1000, eye.x, 0.01);
    EXPECT_NEAR(0, eye.z, 0.01);
    EXPECT_GT(view->GetCamera()->GetDirection().z, 0.99);
    EXPECT_NE(0, ship->GetStateFlags() & 0x08);
    EXPECT_GT(Lit(), 100) << "the other thing and the stars";
    // The rear camera: three ship sizes behind it, looking the same way.
    SetCameraMode(AppSpaceRegionView::REAR);
    Show(packet);
    eye = view->GetCamera()->GetPosition();
    EXPECT_NEAR(1000, eye.x, 0.01);
    EXPECT_NEAR(-3 * ship->GetSphere().radius, eye.z, 0.01);
    EXPECT_GT(view->GetCamera()->GetDirection().z, 0.99);
    // The camera query is answered with this camera; field of view 36 degrees.
    EXPECT_EQ(view->GetCamera(), manager->GetCombatCamera());
    EXPECT_NEAR(36.0, view->GetCamera()->GetFov(), 1e-6);
}

TEST_F(SpaceRegionViewTest, TheChaseCameraLooksFromWhereTheShipWasPacketsAgo) {
    const ObjId player(7);
    SetCameraMode(AppSpaceRegionView::CHASE);
    for (int k = 0; k < 5; ++k) {
        FramePacket packet(player, 54, {{player, 1, At(0, 0, 100.0 * k)}});
        Show(packet);
    }
    const Vector3d<double> eye = View()->GetCamera()->GetPosition();
    EXPECT_NEAR(0, eye.z, 0.01) << "the flight path's oldest step";
    EXPECT_GT(View()->GetCamera()->GetDirection().z, 0.99) << "towards the ship";
}

// A fighter flies steadily up +z at 100 a packet; then comes a new fighter
// elsewhere, the same one in another region, or the same one made alive
// again elsewhere (a new fighter keeps its number). The chase camera's first
// frame is already behind the new place where steady flight at its velocity
// would have put it, looking at it, not at the old path across the region;
// the same ship flying on keeps its path.
TEST_F(SpaceRegionViewTest, TheChaseCameraStartsBehindANewShipRatherThanOnTheOldPath) {
    const ObjId first(7), second(9);
    const Vector3d<double> velocity{30, 0, 40};
    const int back = AppManager::FLIGHT_PATH_STEPS - 1;
    // When the simulation says the player's ship lives again: not at all,
    // before the packet that shows it, or after it (before the frame).
    enum Revived { NOT, BEFORE, AFTER };
    const struct {
        const char* name;
        ObjId ship;
        int region;
        Vector3d<double> eye; // where the camera is on the first frame
        Revived revived;
    } cases[] = {
        {"a new fighter", second, kRegion, Vector3d<double>(5000, 0, 0) - velocity * double(back), NOT},
        {"the same fighter in another region", first, 12, Vector3d<double>(5000, 0, 0) - velocity * double(back), NOT},
        {"the same fighter alive again elsewhere", first, kRegion,
         Vector3d<double>(5000, 0, 0) - velocity * double(back), BEFORE},
        {"the same fighter alive again, said after its packet", first, kRegion,
         Vector3d<double>(5000, 0, 0) - velocity * double(back), AFTER},
        {"the same fighter flying on", first, kRegion, {0, 0, 100.0 * (20 - back)}, NOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCameraMode(AppSpaceRegionView::CHASE);
        for (int k = 0; k < 20; ++k) {
            FramePacket packet(first, kRegion, {{first, 1, At(0, 0, 100.0 * k), {0, 0, 100}}});
            Show(packet);
        }
        const bool flyingOn = c.ship == first && c.region == kRegion && c.revived == NOT;
        const Vector3d<double> at = flyingOn ? Vector3d<double>(0, 0, 2000) : Vector3d<double>(5000, 0, 0);
        const Vector3d<double> moving = flyingOn ? Vector3d<double>(0, 0, 100) : velocity;
        FramePacket next(c.ship, c.region, {{c.ship, 1, At(at.x, at.y, at.z), moving}});
        if (c.revived == BEFORE) {
            manager->PostMessage(APP_MSG_PLAYER_ALIVE, 0, 0, 0);
            manager->ProcessEvents();
        }
        manager->ProcessPacket(&next.data);
        if (c.revived == AFTER)
            manager->PostMessage(APP_MSG_PLAYER_ALIVE, 0, 0, 0);
        manager->ProcessEvents();
        manager->Render(0);
        const Vector3d<double> eye = View()->GetCamera()->GetPosition();
        EXPECT_NEAR(c.eye.x, eye.x, 0.01);
        EXPECT_NEAR(c.eye.y, eye.y, 0.01);
        EXPECT_NEAR(c.eye.z, eye.z, 0.01);
        const Vector3d<double> towards = (at - eye).Normalized();
        EXPECT_GT(View()->GetCamera()->GetDirection().Dot(towards), 0.999) << "looking at the ship";
    }
}

TEST_F(SpaceRegionViewTest, ThingsMoveOnBetweenPacketsByTheInterpolationFactor) {
    SetCameraMode(AppSpaceRegionView::REAR);
    const ObjId player(7), other(8);
    // The camera rides on a still ship looking along +z, so +x is on the
    // left of the screen; the other thing crosses from left to right.
    FramePacket packet(player, 54, {{player, 1, At(0, 0, 0)}, {other, 2, At(20, 27, 100), {-40, 0, 0}}});
    // The ship below the middle of the screen is the same in both frames;
    // the sky behind is that of the ship alone.
    FramePacket alone(player, 54, {{player, 1, At(0, 0, 0)}});
    Show(alone, 0);
    const std::vector<uint32_t> sky = plat::LastPresentedFrame().pixels;
    Show(packet, 0);
    const auto atStart = ChangedHalves(sky);
    manager->Render(1.0);
    const auto atEnd = ChangedHalves(sky);
    EXPECT_GT(atStart.first - atEnd.first, 50);
    EXPECT_GT(atEnd.second - atStart.second, 50);
}

TEST_F(SpaceRegionViewTest, ARegionShowsItsSkyAndHyperspaceItsOwnLook) {
    const ObjId player(7);
    FramePacket first(player, 54, {{player, 1, At(0, 0, 0)}});
    Show(first);
    AppSpaceRegionView* view = View();
    auto* stars = dynamic_cast<M3DStarfieldDX*>(view->GetStarfield());
    ASSERT_NE(nullptr, stars);
    EXPECT_GT(stars->GetStarsDrawn(), 0);
    EXPECT_EQ(54, view->GetBackground()->GetRegion());

    // Hyperspace: the flash of its header reaches the look of hyperspace;
    // no stars are drawn and the nebula's images are let go.
    const FramePacket::Flash flash{12345, 500, {0, 1, 0}, 0.75};
    FramePacket hyper(player, 0, {{player, 1, At(0, 0, 0)}}, &flash);
    Show(hyper);
    EXPECT_EQ(0, manager->GetPlayerSpaceRegion());
    EXPECT_EQ(12345u, manager->GetHyperspaceInfo()->startTime);
    EXPECT_EQ(500u, manager->GetHyperspaceInfo()->duration);
    EXPECT_DOUBLE_EQ(0.75, manager->GetHyperspaceInfo()->intensity);
    const int starsBefore = stars->GetStarsDrawn();
    Show(hyper);
    EXPECT_EQ(starsBefore, stars->GetStarsDrawn()) << "no stars drawn in hyperspace";
    EXPECT_GT(Lit(), 640 * 480 / 10) << "the tunnel of hyperspace";

    // The surfaces were made anew: the view lets the nebula's images go,
    // and the region's next frame brings them back.
    AppEvent restored(APPEVENT_SURFACES_RESTORED, APPEVENT_TO_OWNER, 0);
    manager->GetRootView()->SendEvent(&restored, APPVIEW_MAX);
    Show(first);
    EXPECT_EQ(54, view->GetBackground()->GetRegion());
}

// The simulation's heads-up table reaches the model store as the game
// starts: the marked types are asked of the store before the first frame.
TEST_F(SpaceRegionViewTest, TheHeadsUpTableHasTheStoreReadItsModelsBeforeTheFirstFrame) {
    struct Table {
        uint8_t present[M3DModelResource::NUMBER_OF_EXACT_TYPES][M3DModelResource::PRELOAD_SUBTYPES];
    };
    static_assert(sizeof(Table) == 28400);
    auto table = std::make_unique<Table>();
    std::memset(table.get(), 0, sizeof(Table));
    table->present[1][0] = 1;
    ASSERT_EQ(store.get(), ModelResource());
    ASSERT_NE(nullptr, store->GetDetailModel(1));
    ASSERT_NE(nullptr, store->GetDetailModel(2));
    M3DModel* marked = store->GetDetailModel(1)->GetModel(0);
    M3DModel* unmarked = store->GetDetailModel(2)->GetModel(0);
    ASSERT_FALSE(marked->IsReadRequested());

    // A table of another size is refused whole.
    manager->PostMessage(APP_MSG_HEADS_UP, NewMessageBlock(table.get()), int(sizeof(Table)) - 1, 1);
    manager->ProcessEvents();
    EXPECT_FALSE(marked->IsReadRequested());

    manager->PostMessage(APP_MSG_HEADS_UP, NewMessageBlock(table.get()), int(sizeof(Table)), 1);
    manager->ProcessEvents();
    EXPECT_EQ(0, manager->FramesRendered());
    EXPECT_TRUE(marked->IsReadRequested() || marked->GetLocation() == m3dmMemory);
    EXPECT_FALSE(unmarked->IsReadRequested());
}

TEST_F(SpaceRegionViewTest, NothingIsDrawnBeforeThePlayersRegionHasAScene) {
    manager->Render(0);
    EXPECT_EQ(0, Lit());
    const ObjId player(7);
    FramePacket first(player, 54, {{player, 1, At(0, 0, 0)}});
    Show(first);
    EXPECT_GT(Lit(), 0);
}

TEST_F(SpaceRegionViewTest, APacketTheSceneListRefusesKeepsTheFrameGoing) {
    const ObjId player(7);
    FramePacket good(player, 54, {{player, 1, At(0, 0, 0)}});
    Show(good);
    // A thing of a type without a definition: that frame is dropped.
    FramePacket bad(player, 54, {{player, 1, At(0, 0, 0)}, {ObjId(9), 999, At(0, 0, 50)}});
    manager->ProcessPacket(&bad.data);
    EXPECT_FALSE(manager->GetPlayerSceneList()->GetLastError().empty());
    const uint64_t before = plat::LastPresentedFrame().count;
    manager->Render(0);
    EXPECT_EQ(before + 1, plat::LastPresentedFrame().count);
    Show(good);
    EXPECT_TRUE(manager->GetPlayerSceneList()->GetLastError().empty());
    EXPECT_EQ(1u, manager->GetPlayerSceneList()->GetChildCount());
}

TEST_F(SpaceRegionViewTest, APacketsArtBecomesTheArtGroupAndARecordOfAnotherSizeIsRefused) {
    struct Case {
        int lines, spheres;
        unsigned sphereSize;
        bool read; // not refused as a whole
        uint32_t children;
    };
    const Case cases[] = {
        {2, 1, 48, true, 3},
        {0, 0, 48, true, 0}, // a packet without art leaves the group empty
        {1, 1, 40, false, 1}, // the packet's art stops at the short record
    };
    for (const Case& c : cases) {
        // The observer, then the art (no region: the art stands alone).
        RiffDataBuffer whole;
        whole.BeginWriteChunk(CHUNK_OBSERVER);
        const ObjId observer(7);
        whole.Write(observer, sizeof observer);
        whole.EndWriteChunk();
        if (c.lines + c.spheres > 0) {
            whole.BeginWriteChunk(CHUNK_WORLD_ART);
            uint8_t record[64] = {255, 255, 0, 255};
            for (int i = 0; i < c.lines; ++i) {
                whole.BeginWriteChunk(CHUNK_WORLD_LINE);
                whole.WriteData(record, 64);
                whole.EndWriteChunk();
            }
            for (int i = 0; i < c.spheres; ++i) {
                whole.BeginWriteChunk(CHUNK_WORLD_SPHERE);
                whole.WriteData(record, c.sphereSize);
                whole.EndWriteChunk();
            }
            whole.EndWriteChunk();
        }
        manager->ProcessPacket(&whole);
        EXPECT_EQ(c.children, manager->GetWorldSpaceArt().GetChildCount()) << c.lines << " " << c.spheres;
        EXPECT_EQ(c.children, manager->GetWorldSpaceLines().size() + manager->GetWorldSpaceSpheres().size());
    }
}

} // namespace

namespace {

// The screens over the region as the player sees them: the pause box, the
// red of death and the scores at the end, in a font of 8 by 16 blocks.
class GameScreensTest : public SpaceRegionViewTest {
protected:
    void SetUp() override {
        SpaceRegionViewTest::SetUp();
        desc = std::make_unique<FontDescriptor>(16, 10, ' ', 'z', 256);
        for (char c = ' '; c <= 'z'; ++c) desc->SetCharRect(c, 0, 0, 8, 16, 0);
        font = FontInfo{16, desc.get(), &texture};
        services.fonts = [this](int, int) { return &font; };
    }
    // The presented frame's mean colour in a rectangle of pixels.
    static std::array<double, 3> Mean(int x1, int y1, int x2, int y2) {
        const plat::PresentedFrame& f = plat::LastPresentedFrame();
        std::array<double, 3> sum{0, 0, 0};
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                const uint32_t p = f.pixels[size_t(y) * f.width + size_t(x)];
                sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
            }
        for (double& s : sum) s /= double((x2 - x1) * (y2 - y1));
        return sum;
    }
    // With MERIDANE_PICTURES_OUT set, the frame is kept there to be looked at.
    static void Keep(const std::string& name) {
        const char* out = std::getenv("MERIDANE_PICTURES_OUT");
        if (!out)
            return;
        const plat::PresentedFrame& f = plat::LastPresentedFrame();
        RgbImage image{int(f.width), int(f.pixels.size() / f.width), {}};
        for (uint32_t p : f.pixels) image.rgb.insert(image.rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        WritePng(std::string(out) + "/" + name + ".png", image);
    }

    std::unique_ptr<FontDescriptor> desc;
    SurfaceTexture texture;
    FontInfo font;
};

TEST_F(GameScreensTest, PauseDeathAndGameOverOverTheRegion) {
    plat::ScopedManualClock clock(20000);
    const ObjId player(7), other(8);
    FramePacket packet(player, 54, {{player, 1, At(0, 0, 0)}, {other, 2, At(0, 0, 60)}});
    Show(packet);
    manager->GetRootView()->RequestPush(APPVIEW_PAUSE);
    Show(packet);
    Keep("pause");
    // The box, (0.35, 0.35)-(0.65, 0.45), is a see-through dark blue left of its text.
    const auto box = Mean(232, 180, 252, 205);
    EXPECT_GT(box[2], 10);
    EXPECT_LT(box[0] + box[1], box[2]);

    manager->GetRootView()->RequestPop(APPVIEW_PAUSE);
    manager->PostMessage(APP_MSG_PLAYER_DEAD, 0, 0, 1);
    manager->ProcessEvents();
    for (int frame = 0; frame < 200; ++frame) {
        clock->Advance(20);
        Show(packet);
    }
    Keep("death");
    const auto dead = Mean(0, 0, 640, 480);
    EXPECT_GT(dead[0], 100) << "half red over the whole frame";
    EXPECT_GT(dead[0], 2 * dead[1]);

    settings->SetInt(SETTING_NumPlayers, 2);
    manager->SetPlayerName(0, "Ada");
    manager->SetPlayerName(1, "Grace");
    struct Record {
        int32_t deaths, kills;
    } const records[2] = {{1, 7}, {3, 12}};
    manager->PostMessage(APP_MSG_PLAYER_RECORDS, NewMessageBlock(records, 2), int(sizeof records[0]), 2);
    manager->ProcessEvents();
    Show(packet);
    Keep("game_over");
    auto* end = dynamic_cast<AppViewEndGameLayer*>(manager->GetRootView()->FindLayer(APPVIEW_END_GAME));
    ASSERT_NE(nullptr, end);
    EXPECT_STREQ("Grace", end->GetNameLine(1));
    EXPECT_STREQ("12", end->GetScoreLine(1));
    const auto over = Mean(0, 0, 640, 480);
    EXPECT_LT(over[0] + over[1] + over[2], 60) << "black but for the table";
    EXPECT_GT(Mean(100, 23, 540, 26)[0], 50) << "the orange frame's top edge";
}

} // namespace
