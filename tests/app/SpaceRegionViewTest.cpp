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
#include <vector>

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
    // How far the chase camera keeps behind the observed ship.
    double ChaseDistance() {
        return AppManager::CHASE_DISTANCE * manager->GetPlayerRegionInfo().viewDistance;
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

// The chase camera keeps a fixed way behind its ship along the way the ship
// flew: straight behind a ship that stands still (not inside it), straight
// behind on a straight flight, round the corner just after a sharp turn.
TEST_F(SpaceRegionViewTest, TheChaseCameraLooksFromWhereTheShipWasPacketsAgo) {
    SetCameraMode(AppSpaceRegionView::CHASE);
    enum Flight { STILL, STRAIGHT, TURNED };
    for (Flight flight : {STILL, STRAIGHT, TURNED}) {
        SCOPED_TRACE(int(flight));
        const ObjId ship(10 + int(flight)); // a new ship: a path of its own
        double back = 0;                     // the chase distance, once the ship is seen
        Vector3d<double> at;
        for (int k = 0; k < 5; ++k) {
            at = {0, 0, flight == STILL ? 0.0 : 100.0 * k};
            FramePacket packet(ship, 54, {{ship, 1, At(at.x, at.y, at.z)}});
            Show(packet);
            back = ChaseDistance();
        }
        ASSERT_GT(back, 1.0);
        ASSERT_LT(back, 400.0) << "shorter than the straight way";
        Vector3d<double> eye = at - Vector3d<double>(0, 0, back);
        if (flight == TURNED) {
            at += Vector3d<double>(back / 2, 0, 0);
            FramePacket packet(ship, 54, {{ship, 1, At(at.x, at.y, at.z)}});
            Show(packet);
            eye = {0, 0, 400 - back / 2};
        }
        const Vector3d<double> seen = View()->GetCamera()->GetPosition();
        EXPECT_NEAR(eye.x, seen.x, 0.01);
        EXPECT_NEAR(eye.y, seen.y, 0.01);
        EXPECT_NEAR(eye.z, seen.z, 0.01);
        EXPECT_GT(View()->GetCamera()->GetDirection().Dot((at - seen).Normalized()), 0.999) << "towards the ship";
    }
}

// However fast the ship flies, the chase camera keeps it at one size. A ship
// at full throttle from a standstill to far past a fighter's top speed (60
// units a packet against a fighter's 9), straight on and then in a wide
// turn: at every packet and between packets the camera stays the chase
// distance from where the ship is drawn, looking at it.
TEST_F(SpaceRegionViewTest, TheChaseCameraKeepsItsDistanceToItsShipAtFullThrottle) {
    SetCameraMode(AppSpaceRegionView::CHASE);
    const ObjId ship(7);
    QevDoubleMatrix at; // heading +z, at the origin
    Vector3d<double> velocity{0, 0, 0};
    double nearest = 1e9, farthest = 0, leastAimed = 1;
    for (int k = 0; k < 160; ++k) {
        if (k >= 100)
            at.RotateAboutYAxis(0.025); // about a degree and a half a packet
        const double speed = std::min(0.5 * k, 60.0);
        velocity = at.ZAxis().Normalized() * speed;
        FramePacket packet(ship, 54, {{ship, 1, at, velocity}});
        manager->ProcessPacket(&packet.data);
        manager->ProcessEvents();
        for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            manager->Render(f);
            const Vector3d<double> drawn = at.Translation() + velocity * f;
            const Vector3d<double> eye = View()->GetCamera()->GetPosition();
            const double distance = (drawn - eye).Length() / ChaseDistance();
            nearest = std::min(nearest, distance), farthest = std::max(farthest, distance);
            leastAimed = std::min(leastAimed, View()->GetCamera()->GetDirection().Dot((drawn - eye).Normalized()));
        }
        at.SetTranslation(at.Translation() + velocity);
    }
    EXPECT_GT(nearest, 0.9) << "in chase distances";
    EXPECT_LT(farthest, 1.05) << "in chase distances";
    EXPECT_GT(leastAimed, 0.999);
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
    // When the simulation says the player's ship lives again: not at all,
    // before the packet that shows it, or after it (before the frame).
    enum Revived { NOT, BEFORE, AFTER };
    const struct {
        const char* name;
        ObjId ship;
        int region;
        Revived revived;
    } cases[] = {
        {"a new fighter", second, kRegion, NOT},
        {"the same fighter in another region", first, 12, NOT},
        {"the same fighter alive again elsewhere", first, kRegion, BEFORE},
        {"the same fighter alive again, said after its packet", first, kRegion, AFTER},
        {"the same fighter flying on", first, kRegion, NOT},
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
        // The chase distance behind it, along the way it came.
        const Vector3d<double> expected = at - moving.Normalized() * ChaseDistance();
        const Vector3d<double> eye = View()->GetCamera()->GetPosition();
        EXPECT_NEAR(expected.x, eye.x, 0.01);
        EXPECT_NEAR(expected.y, eye.y, 0.01);
        EXPECT_NEAR(expected.z, eye.z, 0.01);
        const Vector3d<double> towards = (at - eye).Normalized();
        EXPECT_GT(View()->GetCamera()->GetDirection().Dot(towards), 0.999) << "looking at the ship";
    }
}

// At a death in the chase view the camera changes once. The fighter flies,
// is hit, burns on for some packets, then is gone (the packets observe no
// one) while the screen is red; then it lives again elsewhere, the news
// coming before the packet that shows it, with it, or after it, and the
// program drawing frames between packets as it does. While the screen is red
// and no ship is shown the camera holds still; every frame without the red
// is the new fighter seen from behind, the first one included: never the
// old place without the red.
TEST_F(SpaceRegionViewTest, AtADeathTheChaseCameraCutsOnceFromTheRedToTheNewShip) {
    const ObjId ship(7), other(8);
    const Vector3d<double> velocity{30, 0, 40}, reborn{5000, 0, 0};
    enum News { BEFORE, WITH, AFTER };
    for (News news : {BEFORE, WITH, AFTER}) {
        SCOPED_TRACE(int(news));
        SetCameraMode(AppSpaceRegionView::CHASE);
        AppRootView* root = manager->GetRootView();
        // Where the camera was after each frame of the last pass.
        std::vector<Vector3d<double>> eyes;
        // A pass of the program's loop: the packet, if one came, the queue
        // (with the news posted before it), then a frame or two.
        auto pass = [&](FramePacket* packet, bool alive) {
            if (packet)
                manager->ProcessPacket(&packet->data);
            if (alive)
                manager->PostMessage(APP_MSG_PLAYER_ALIVE, 0, 0, 0);
            manager->ProcessEvents();
            eyes.clear();
            for (double f : {0.0, 0.5}) {
                manager->Render(f);
                eyes.push_back(View()->GetCamera()->GetPosition());
            }
        };
        for (int k = 0; k < 20; ++k) {
            FramePacket flying(ship, kRegion, {{ship, 1, At(0, 0, 100.0 * k), {0, 0, 100}}, {other, 2, At(900, 0, 0)}});
            pass(&flying, false);
        }
        manager->PostMessage(APP_MSG_PLAYER_DEAD, 0, 0, 0);
        for (int k = 20; k < 24; ++k) {
            FramePacket burning(ship, kRegion, {{ship, 1, At(0, 0, 100.0 * k), {0, 0, 100}}, {other, 2, At(900, 0, 0)}});
            pass(&burning, false);
        }
        ASSERT_TRUE(root->IsLayerPresent(APPVIEW_DEATH));
        FramePacket gone(ObjId(), kRegion, {{other, 2, At(900, 0, 0)}});
        pass(&gone, false);
        const Vector3d<double> held = View()->GetCamera()->GetPosition();
        FramePacket shown(ship, kRegion, {{ship, 1, At(reborn.x, reborn.y, reborn.z), velocity}, {other, 2, At(900, 0, 0)}});
        // Frames from the news on, each either red or of the new ship.
        std::vector<std::pair<bool, Vector3d<double>>> frames;
        auto look = [&] {
            frames.emplace_back(root->IsLayerPresent(APPVIEW_DEATH), View()->GetCamera()->GetPosition());
        };
        // Every frame of every pass, not only the last of each: a camera
        // moving on between packets would come back at the next one.
        for (int k = 0; k < 3; ++k) {
            pass(&gone, false);
            for (size_t f = 0; f < eyes.size(); ++f)
                EXPECT_NEAR(0, (eyes[f] - held).Length(), 1e-6) << "held still: pass " << k << ", frame " << f;
        }
        if (news == BEFORE) {
            pass(&gone, true), look();
            pass(&gone, false), look();
            pass(nullptr, false), look();
        }
        pass(&shown, news == WITH), look();
        if (news == AFTER)
            pass(nullptr, true), look();
        for (int k = 0; k < 3; ++k) pass(nullptr, false), look();
        // Where the last frame of a pass (half a packet on) has the camera.
        const Vector3d<double> behind = reborn - velocity.Normalized() * ChaseDistance() + velocity * 0.5;
        bool seen = false;
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto& [red, eye] = frames[i];
            if (red) {
                EXPECT_FALSE(seen) << "red again after the new ship, frame " << i;
                continue;
            }
            seen = true;
            EXPECT_NEAR(0, (eye - behind).Length(), 0.01) << "frame " << i << " is not of the new ship";
        }
        EXPECT_TRUE(seen);
        if (news == BEFORE) {
            EXPECT_FALSE(frames[3].first) << "the packet that shows the ship ends the red";
        }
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
