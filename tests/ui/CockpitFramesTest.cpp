// The cockpit in the combat layer, fed by frame packets through the
// application manager: it follows the player's ship type (crosshair, damage
// view, three-dimensional cockpit, the ship's own model view) and marks what
// the packets' records select and target; and a picture of the heads-up
// display over the sample melee, drawn on the software device at 640x480
// with the sample game's fonts and instrument pictures, compared with the
// one kept in golden/. To take a new one after an intended change:
//   MERIDANE_UPDATE_GOLDENS=1 build/ui_tests --gtest_filter='CockpitFramesTest.*'
// and look at build/golden-out/cockpit_melee.png before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FontManager.h"
#include "app/GameModelCatalogue.h"
#include "app/Sim.h"
#include "foundation/AsyncLoader.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "platform/sys/Clock.h"
#include "platform/video/Machine.h"
#include "render/hud/M3DCockpit.h"
#include "render/scene/M3DRenderState.h"
#include "render/draw/M3DLinesDX.h"
#include "render/hud/M3DGuage.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTextureDX.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DBehaviours.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DSceneList.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"
#include "sim/Multiverse.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/WholeGame.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tests/ui/RectStackShell.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/layers/AppViewCombatLayer.h"
#include "ui/views/AppModelView.h"
#include "ui/views/AppViewCockpit.h"
#include "ui/views/AppViewImage.h"
#include "ui/views/AppViewInstruments.h"

namespace {

// A frame packet as the simulation fills it: the observer, then its region
// with one record a thing.
class FramePacket {
public:
    struct Thing {
        ObjId id;
        int type;
        double z;
        uint32_t flags = 0;
    };

    FramePacket(ObjId observer, int region, std::initializer_list<Thing> things) {
        data.BeginWriteChunk(CHUNK_OBSERVER);
        data.Write(observer, sizeof observer);
        data.EndWriteChunk();
        data.BeginWriteChunk(CHUNK_REGION);
        data.BeginWriteChunk(CHUNK_REGION_OBJECTS);
        data.Write(int32_t(region), 4);
        for (const Thing& t : things) {
            const uint32_t header[2] = {t.id.Word(), 0};
            data.WriteData(header, sizeof header);
            QevDoubleMatrix at;
            at.SetTranslation({0, 0, t.z});
            ObjectRenderRecordWriter w;
            w.SetExactType(t.type).SetTransform(at).SetBaseScale(10).SetFlags(t.flags);
            data.Write(w.GetKind(), 4);
            data.WriteData(w.Bytes(), w.GetSize());
        }
        const uint32_t end[2] = {ObjId().Word(), uint32_t(-1)};
        data.WriteData(end, sizeof end);
        data.EndWriteChunk();
        data.EndWriteChunk();
    }

    RiffDataBuffer data;
};

// Every type is drawable, with no model of its own here.
bool AnyType(int, RenderTypeInfo& out) {
    out = RenderTypeInfo{};
    return true;
}

// The game's pictures (models, sky, cockpits and instruments) and fonts,
// written once for the suite and read by a loader of each test's own.
class CockpitGameFiles {
public:
    static void Write() {
        directory = new TempDir;
        sampledata::ResourcePack pack({"data/models.rsc"});
        sampledata::WriteModels(pack);
        sampledata::WriteSpaceArt(pack);
        sampledata::WriteCockpits(pack);
        sampledata::WriteFonts(pack, directory->Path() / "fonts");
        pack.Write(directory->Path());
    }
    static void Remove() {
        delete directory;
        directory = nullptr;
    }
    static TempDir* directory;
};
TempDir* CockpitGameFiles::directory = nullptr;

// The capital ship of the melee's start region, which the player flies at.
constexpr int CAPITAL_SHIP = 28;

class CockpitFramesTest : public ProjectorFixture {
protected:
    static void SetUpTestSuite() { CockpitGameFiles::Write(); }
    static void TearDownTestSuite() { CockpitGameFiles::Remove(); }

    void SetUp() override {
        ProjectorFixture::SetUp();
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        clock = std::make_unique<plat::ScopedManualClock>(10000);
        LoaderSetup setup;
        setup.gameDirectory = CockpitGameFiles::directory->Path().string();
        loader = std::make_unique<AsyncIO>(setup);
        M3DModelResource::SetCatalogueSource(&GameModelCatalogue);
        RendererAbstractFactory::Reset();
        M3DTextureDX::ResetFormats();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        projector3D = std::make_unique<Projector3DDX>(false);
        textures = std::make_unique<M3DTextureManagerDX>();
        store = std::make_unique<M3DModelResource>(0);
        fonts = std::make_unique<FontManager>((CockpitGameFiles::directory->Path() / "fonts").string(),
                                              [this](const std::string& name) { return store->GetTexture(name.c_str()); });
        shell.fonts = [this](int style, int pitch) { return fonts->GetFontInfo(style, pitch); };
        SetRendererServices(&shell);
        AppViewCockpit::ResetLastTarget();
        M3DJetBehaviour::RestartJetRandom();
    }
    void TearDown() override {
        manager.reset();
        AppViewCockpit::ResetLastTarget();
        SetRendererServices(&services);
        fonts.reset();
        store.reset();
        textures.reset();
        projector3D.reset();
        projector2D.reset();
        M3DTextureDX::ResetFormats();
        RendererAbstractFactory::Reset();
        M3DModelResource::SetCatalogueSource(nullptr);
        loader.reset();
        clock.reset();
        ProjectorFixture::TearDown();
    }

    // The manager in the Combat mode, its layers built from the game's
    // files in the working directory.
    void StartManager() {
        TheApplicationSettings().SetApplicationMode(APPLICATIONMODE_COMBAT);
        for (const char* file : {"system.cfg", "combat.cfg", "Default.config"})
            std::filesystem::copy_file(std::string(MERIDANE_SOURCE_DIR "/gamedata/") + file,
                                       std::filesystem::current_path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        manager = std::make_unique<AppManager>(nullptr);
        manager->ProcessEvents();
    }
    AppViewCockpit* Cockpit() {
        auto* combat = dynamic_cast<AppViewCombatLayer*>(manager->GetRootView()->FindLayer(APPVIEW_COMBAT));
        for (uint32_t i = 0; combat && i < combat->GetChildrenCount(); ++i)
            if (auto* cockpit = dynamic_cast<AppViewCockpit*>(combat->GetChild(i)))
                return cockpit;
        return nullptr;
    }
    void Show(FramePacket& packet) {
        manager->ProcessPacket(&packet.data);
        manager->ProcessEvents();
    }

    // The interface follows two seconds of the sample melee, the player
    // steering at the capital ship and targeting it half-way; the store's
    // catalogue is the game's, made again now that its tables are read. The
    // render types in use before go to `previous`, for the test to put back.
    std::unique_ptr<WholeGame> FollowTheMeleeToATarget(RenderTypeSource& previous) {
        fonts.reset();
        store.reset();
        store = std::make_unique<M3DModelResource>(0);
        fonts = std::make_unique<FontManager>((CockpitGameFiles::directory->Path() / "fonts").string(),
                                              [this](const std::string& name) { return store->GetTexture(name.c_str()); });
        previous = SetRenderTypeSource(nullptr);
        StartManager();
        auto game = std::make_unique<WholeGame>(1);
        RiffDataBuffer packet;
        bool written = false;
        game->OnFramePacket([&](MultiverseMelee& world) {
            packet.ResetWrite();
            Sim::FillFramePacket(world, &packet);
            written = true;
        });
        for (int cycle = 1; cycle <= 60; ++cycle) {
            written = false;
            game->SteerTowards(CAPITAL_SHIP);
            if (cycle == 30)
                game->Press(GIE_TARGETNEXT);
            if (cycle == 31)
                game->Press(GIE_TARGETNEXT, false);
            game->RunCycle();
            clock->operator*().Advance(Sim::CYCLE_MS);
            if (written) {
                manager->ProcessPacket(&packet);
                manager->ProcessEvents();
            }
        }
        game->OnFramePacket(nullptr); // its packet and flag end here
        return game;
    }

    RectStackShell shell;
    std::unique_ptr<plat::ScopedManualClock> clock;
    std::unique_ptr<AsyncIO> loader;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DTextureManagerDX> textures;
    std::unique_ptr<M3DModelResource> store;
    std::unique_ptr<FontManager> fonts;
    std::unique_ptr<AppManager> manager;
};

TEST_F(CockpitFramesTest, TheCockpitFollowsThePlayersShipFromTypeToTypeAndMarksWhatTheRecordsSay) {
    const RenderTypeSource previousTypes = SetRenderTypeSource(AnyType);
    StartManager();
    AppViewCockpit* cockpit = Cockpit();
    ASSERT_NE(cockpit, nullptr);
    const ObjId player(7), other(8), picked(9);
    const uint32_t targeted = ObjectRenderRecord::FLAG_STATE_6, selected = ObjectRenderRecord::FLAG_SELECTED;

    FramePacket skyvane(player, 54, {{player, 34, 0}, {other, 101, 300, targeted}, {picked, 86, 500, selected}});
    Show(skyvane);
    cockpit->UpdateObserver();
    EXPECT_EQ(cockpit->GetObserverType(), 34);
    ASSERT_NE(cockpit->GetCrosshair(), nullptr);
    EXPECT_EQ(cockpit->GetCrosshair()->GetImageName(), "cpi0415.bmp");
    ASSERT_NE(cockpit->GetDamageView(), nullptr);
    EXPECT_EQ(cockpit->GetDamageView()->GetShipType(), 34);
    EXPECT_NE(cockpit->Get3DCockpit(), nullptr);
    M3DRenderableComponent* ship = cockpit->GetInertialView()->GetComponent();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->GetType(), 34);
    EXPECT_EQ(cockpit->GetInertialView()->GetTargetedImage()->GetImageName(), "cpi0416.bmp");
    // The selected thing's brackets, the target's two markers and arrow, its model.
    AppViewGroup* markers = cockpit->GetSelections();
    ASSERT_EQ(markers->GetChildrenCount(), 4u);
    const int kinds[] = {1, 2, 3, 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<AppSelectorView*>(markers->GetChild(i))->GetKind(), kinds[i]) << i;
    EXPECT_EQ(static_cast<AppSelectorView*>(markers->GetChild(3))->GetComponent()->GetType(), 86);
    ASSERT_NE(cockpit->GetTargetingView(), nullptr);
    EXPECT_EQ(cockpit->GetTargetingView()->GetComponent()->GetType(), 101);
    EXPECT_EQ(AppViewCockpit::GetLastTargetType(), 101);

    // The next frame of the same ship rebuilds nothing but the markers.
    AppViewImage* crosshair = cockpit->GetCrosshair();
    AppViewDamage* damage = cockpit->GetDamageView();
    M3DCockpit* cabin = cockpit->Get3DCockpit();
    Show(skyvane);
    cockpit->UpdateObserver();
    EXPECT_EQ(cockpit->GetCrosshair(), crosshair);
    EXPECT_EQ(cockpit->GetDamageView(), damage);
    EXPECT_EQ(cockpit->Get3DCockpit(), cabin);
    EXPECT_EQ(markers->GetChildrenCount(), 4u);

    // The player changes to a Quelvar fighter; nothing is targeted.
    FramePacket quelvar(player, 54, {{player, 101, 0}, {other, 34, 300}});
    Show(quelvar);
    cockpit->UpdateObserver();
    EXPECT_EQ(cockpit->GetObserverType(), 101);
    EXPECT_EQ(cockpit->GetCrosshair()->GetImageName(), "cpi0310.bmp");
    EXPECT_EQ(cockpit->GetDamageView()->GetShipType(), 101);
    EXPECT_NE(cockpit->Get3DCockpit(), nullptr);
    EXPECT_EQ(cockpit->GetInertialView()->GetComponent()->GetType(), 101);
    EXPECT_EQ(cockpit->GetInertialView()->GetTargetedImage()->GetImageName(), "cpi0313.bmp");
    EXPECT_EQ(markers->GetChildrenCount(), 0u);
    EXPECT_EQ(cockpit->GetTargetingView(), nullptr);
    // Each group holds the one crosshair, the last of its children.
    AppViewHUD* groups[] = {cockpit->GetInstrumentHUD(), cockpit->GetCockpitHUD()};
    for (AppViewHUD* group : groups) {
        int crosshairs = 0;
        for (uint32_t i = 0; i < group->GetChildrenCount(); ++i)
            crosshairs += dynamic_cast<AppViewImage*>(group->GetChild(i)) != nullptr;
        EXPECT_EQ(crosshairs, 1);
    }

    // No ship of the player's in the frame: no crosshair, cabin or damage view.
    FramePacket gone(ObjId(), 54, {{other, 34, 300}});
    Show(gone);
    cockpit->UpdateObserver();
    EXPECT_EQ(cockpit->GetObserverType(), -1);
    EXPECT_EQ(cockpit->GetDamageView(), nullptr);
    EXPECT_EQ(cockpit->Get3DCockpit(), nullptr);
    EXPECT_EQ(cockpit->GetInertialView()->GetComponent(), nullptr);
    for (AppViewHUD* group : groups)
        for (uint32_t i = 0; i < group->GetChildrenCount(); ++i)
            EXPECT_NE(group->GetChild(i), cockpit->GetCrosshair());
    manager.reset();
    SetRenderTypeSource(previousTypes);
}

// The cabins built since the trace held `since` lines (each says so once).
int CabinsBuiltSince(int since) {
    int cabins = 0;
    LockTrace();
    for (int m = std::min(GetTotalTraceMsgs() - since, GetNumTraceMsgs()) - 1; m >= 0; --m) {
        const char* text = nullptr;
        int length = 0, thread = 0;
        GetTraceMessage(m, &text, &length, &thread);
        cabins += std::string(text, size_t(std::max(length, 0))).find("cockpit initializing") != std::string::npos;
    }
    UnlockTrace();
    return cabins;
}

// After End the pilot flies on in the pod among new shots and pieces: a
// thing that comes before the pod in a frame makes the scene build the pod's
// nodes anew. The cabin is built once for the ship; the model view follows
// the new nodes; another ship, of the same type, gets a cabin of its own.
TEST_F(CockpitFramesTest, TheSameShipInNewNodesKeepsItsCabin) {
    const RenderTypeSource previousTypes = SetRenderTypeSource(AnyType);
    StartManager();
    AppViewCockpit* cockpit = Cockpit();
    ASSERT_NE(cockpit, nullptr);
    ASSERT_NE(0u, GetTraceFilterMask() & TRACE_RENDERER);
    const ObjId pod(7), other(8), shot(5), piece(6), next(9);
    const int since = GetTotalTraceMsgs();
    FramePacket alone(pod, 54, {{pod, 34, 0}, {other, 101, 300}});
    // Two new things in front: the pod's new nodes do not take the memory
    // its old ones left, so that the pod shows as new nodes.
    FramePacket behindShots(pod, 54, {{shot, 101, 50}, {piece, 101, 60}, {pod, 34, 0}, {other, 101, 300}});
    std::vector<const M3DNode*> nodes;
    for (FramePacket* frame : {&alone, &behindShots, &alone, &behindShots}) {
        Show(*frame);
        cockpit->UpdateObserver();
        const M3DSceneList* scene = manager->GetRegionInfo(54).sceneList.get();
        ASSERT_NE(scene->GetObserver(), nullptr);
        nodes.push_back(scene->GetObserver()->GetChild(0));
        EXPECT_EQ(cockpit->GetInertialView()->GetComponent(), nodes.back());
        EXPECT_EQ(cockpit->GetObserverType(), 34);
        EXPECT_NE(cockpit->Get3DCockpit(), nullptr);
    }
    EXPECT_NE(nodes[0], nodes[1]) << "the frames make the pod's nodes anew";
    EXPECT_EQ(1, CabinsBuiltSince(since));

    FramePacket respawned(next, 54, {{next, 34, 0}, {other, 101, 300}});
    Show(respawned);
    cockpit->UpdateObserver();
    EXPECT_EQ(2, CabinsBuiltSince(since));
    manager.reset();
    SetRenderTypeSource(previousTypes);
}

TEST_F(CockpitFramesTest, TheHeadsUpDisplayOverTheSampleMeleeLooksAsItDid) {
    GameFolder folder; // the game's tables, settings and working directory
    RenderTypeSource previousTypes;
    const std::unique_ptr<WholeGame> game = FollowTheMeleeToATarget(previousTypes);
    projector2D->GetBackSurface()->ColorFill(nullptr, 0);
    manager->Render(0);
    AppViewCockpit* cockpit = Cockpit();
    ASSERT_NE(cockpit, nullptr);
    EXPECT_NE(cockpit->GetObserverType(), -1);
    EXPECT_NE(cockpit->GetSelections()->GetChildrenCount(), 0u) << "a target is marked";
    ExpectMatchesKeptPicture(ReadSurface(projector2D->GetBackSurface()), "ui/golden", "cockpit_melee");
    manager.reset();
    SetRenderTypeSource(previousTypes);
}

// The gauges' title and labels share the heads-up display's green with the
// nebulae: drawn over a bright green sky and a pale one, each letter has a
// dark rim that the sky has not, and the green letters are still there.
TEST_F(CockpitFramesTest, TheGaugeLabelsReadOnABrightSky) {
    const ColorRGBA skies[] = {ColorRGBA(60, 200, 120, 255), ColorRGBA(220, 240, 230, 255)};
    M3DGuageVelocity gauge(20, ColorRGBA(50, 50, 0, 255), ColorRGBA(255, 0, 0, 255), 3, 3, 6, 2, true);
    projector3D->SetViewport(0, 0, 640, 480); // the whole screen's, as each frame starts
    for (const ColorRGBA& sky : skies) {
        SCOPED_TRACE(int(sky.r));
        ASSERT_TRUE(projector3D->BeginScene());
        {
            M3DRenderState state(RS_NO_TEXTURES);
            M3DLinesDX::FillRect(0, 0, 640, 480, sky.r, sky.g, sky.b, 255);
        }
        gauge.Draw(160, 451, 288, 475); // the cockpit's place for it on a 640x480 screen
        ASSERT_TRUE(projector3D->EndScene());
        const RgbImage picture = ReadSurface(projector2D->GetBackSurface());
        int rim = 0, letters = 0;
        for (int y = 400; y < 480; ++y)
            for (int x = 100; x < 350; ++x) {
                const uint32_t p = picture.At(x, y);
                const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                rim += std::max({r, g, b}) < 40;
                letters += g > 200 && r < 100 && b < 100;
            }
        EXPECT_GT(letters, 20) << "the title's letters";
        EXPECT_GT(rim, letters) << "a dark rim round them";
    }
}

// The ends of both bars ("0%", "100%", "-", "+") are drawn no smaller than
// the smallest of the fonts' pitches at every display mode the game offers,
// where the bar itself is as low as 6 pixels; at 640x480, "100%" stands as
// tall as its font is, beside the bar.
TEST_F(CockpitFramesTest, TheGaugeLabelsAreDrawnAtAReadableSizeInEveryOfferedMode) {
    const int smallestPitch = fonts->GetFontInfo(0, 1)->pitch;
    M3DGuageWeaponCharge charge(20, ColorRGBA(50, 50, 0, 255), ColorRGBA(0, 255, 0, 255), 3, 3, 6, 2, true);
    M3DGuageVelocity velocity(20, ColorRGBA(50, 50, 0, 255), ColorRGBA(255, 0, 0, 255), 3, 3, 6, 2, true);
    std::vector<std::pair<int, int>> sizes;
    for (const plat::DisplayMode& mode : plat::SoftwareDriver().modes)
        if (std::find(sizes.begin(), sizes.end(), std::pair{mode.width, mode.height}) == sizes.end())
            sizes.push_back({mode.width, mode.height});
    ASSERT_GE(sizes.size(), 4u);
    for (const auto& [W, H] : sizes) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        // The cockpit's places for the two gauges on that screen.
        const struct {
            M3DGuage* gauge;
            double left, right;
        } gauges[] = {{&charge, 0.58, 0.75}, {&velocity, 0.25, 0.45}, {&velocity.Reverse(), 0.25, 0.35}};
        for (const auto& g : gauges) {
            const GuageLayout layout =
                g.gauge->ComputeLayout(int(g.left * W), int(0.94 * H), int(g.right * W), int(0.99 * H), W, H);
            EXPECT_GE(layout.labelHeight, smallestPitch);
            EXPECT_GE(layout.labelHeight, layout.blHeight) << "the bar's own height where that is more";
        }
    }

    // Drawn at 640x480: the green letters right of the bar's end, from the
    // rectangle's top down, stand as tall as the smallest font's letters.
    projector3D->SetViewport(0, 0, 640, 480);
    projector2D->GetBackSurface()->ColorFill(nullptr, 0);
    ASSERT_TRUE(projector3D->BeginScene());
    charge.Draw(371, 451, 480, 475);
    ASSERT_TRUE(projector3D->EndScene());
    const RgbImage picture = ReadSurface(projector2D->GetBackSurface());
    const GuageLayout layout = charge.ComputeLayout(371, 451, 480, 475, 640, 480);
    const int barEnd = 371 + 20 * (layout.blWidth + layout.gap);
    int top = 480, bottom = -1;
    for (int y = 440; y < 480; ++y)
        for (int x = barEnd; x < barEnd + layout.endLabelWidth; ++x) {
            const uint32_t p = picture.At(x, y);
            if ((p >> 8 & 0xFF) > 150 && (p >> 16 & 0xFF) < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(bottom, top) << "no letters right of the bar";
    EXPECT_GE(bottom - top + 1, smallestPitch * 6 / 10) << "the letters' height, in pixels";
    EXPECT_LE(bottom, 475) << "no lower than the bar's foot";
}

// A display-mode switch in the middle of a fight: the two ship pictures (the
// target's at the lower left, the player's own fighter at the lower right)
// stay in their panels at every size the screen takes, as do the markers
// over the target. Each picture alone is drawn over black: what it lights is
// inside its panel, and the whole cockpit shows the same pixels there.
TEST_F(CockpitFramesTest, TheShipPicturesStayInTheirPanelsAcrossDisplayModeSwitches) {
    GameFolder folder;
    // A full-screen projector, which can switch modes; started at 640x480.
    textures.reset();
    projector3D.reset();
    projector2D.reset();
    settings->SetResolution(640, 480, 16);
    projector2D = std::make_unique<Projector2DDX>(window.get(), true);
    projector3D = std::make_unique<Projector3DDX>(false);
    textures = std::make_unique<M3DTextureManagerDX>();
    RenderTypeSource previousTypes;
    const std::unique_ptr<WholeGame> game = FollowTheMeleeToATarget(previousTypes);
    manager->Render(0);
    AppViewCockpit* cockpit = Cockpit();
    ASSERT_NE(cockpit, nullptr);
    ASSERT_NE(cockpit->GetTargetingView(), nullptr) << "a target";
    ASSERT_NE(cockpit->GetInertialView()->GetComponent(), nullptr) << "the player's fighter";

    auto modeOf = [&](int width, int height) {
        for (int i = 0; i < projector2D->GetNumDisplayModes(); ++i) {
            int w = 0, h = 0, d = 0;
            projector2D->GetDisplayModeInfo(i, &w, &h, &d);
            if (w == width && h == height && d == 16)
                return i;
        }
        return -1;
    };
    // As the screen manager switches: the device and textures live on the old back buffer.
    auto switchTo = [&](int mode) {
        textures->Deallocate();
        projector3D->ReleaseInterfaces();
        projector2D->SelectDisplayMode(mode);
        projector3D->Reinitialize3D();
        textures->Allocate();
    };
    struct Picture {
        const char* name;
        AppModelView* view;
        AppNormalizedRect place; // on the whole screen
    };
    const Picture pictures[] = {
        {"target", cockpit->GetTargetingView(), AppNormalizedRect(0.013, 0.855, 0.12, 0.97)},
        {"own fighter", cockpit->GetInertialView(), AppNormalizedRect(0.89, 0.87, 0.98, 0.98)},
    };
    const struct {
        int width, height;
    } sizes[] = {{640, 480}, {1024, 768}, {640, 480}, {1024, 768}};
    std::vector<std::pair<float, float>> at640; // the markers' places, 0..1 of the screen
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const int mode = modeOf(size.width, size.height);
        ASSERT_GE(mode, 0);
        if (mode != projector2D->GetCurrentDisplayMode())
            switchTo(mode);
        EXPECT_EQ(double(size.width), AppNormalizedRect::GetScreenWidth());
        EXPECT_EQ(double(size.height), AppNormalizedRect::GetScreenHeight());
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        manager->Render(0);
        const RgbImage whole = ReadSurface(projector2D->GetBackSurface());
        ASSERT_EQ(size.width, whole.width);
        ASSERT_EQ(size.height, whole.height);
        for (const Picture& picture : pictures) {
            SCOPED_TRACE(picture.name);
            projector2D->GetBackSurface()->ColorFill(nullptr, 0);
            ASSERT_TRUE(projector3D->BeginScene());
            picture.view->Draw();
            ASSERT_TRUE(projector3D->EndScene());
            const RgbImage alone = ReadSurface(projector2D->GetBackSurface());
            const int left = int(picture.place.left * size.width), right = int(picture.place.right * size.width) + 1;
            const int top = int(picture.place.top * size.height), bottom = int(picture.place.bottom * size.height) + 1;
            int inside = 0, outside = 0, shown = 0;
            for (int y = 0; y < alone.height; ++y)
                for (int x = 0; x < alone.width; ++x) {
                    if (alone.At(x, y) == 0)
                        continue;
                    if (x < left || x >= right || y < top || y >= bottom) {
                        ++outside;
                        continue;
                    }
                    ++inside;
                    shown += whole.At(x, y) == alone.At(x, y);
                }
            const int area = (right - left) * (bottom - top);
            EXPECT_GT(inside, area / 60) << "the picture is drawn in its panel";
            EXPECT_EQ(outside, 0) << "and nowhere else";
            EXPECT_GT(shown, inside * 9 / 10) << "the cockpit shows it";
        }
        // The markers over the target stand where they stood, on the screen's new scale.
        AppViewGroup* markers = cockpit->GetSelections();
        ASSERT_NE(markers->GetChildrenCount(), 0u);
        for (uint32_t i = 0; i < markers->GetChildrenCount(); ++i) {
            auto* marker = static_cast<AppSelectorView*>(markers->GetChild(i));
            if (at640.size() <= i)
                at640.push_back({marker->GetScreenX() / 640, marker->GetScreenY() / 480});
            EXPECT_NEAR(marker->GetScreenX(), at640[i].first * size.width, 1.0) << i;
            EXPECT_NEAR(marker->GetScreenY(), at640[i].second * size.height, 1.0) << i;
        }
    }
    manager.reset();
    SetRenderTypeSource(previousTypes);
}

} // namespace
