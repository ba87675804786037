// The model viewer on the sample game's definitions, headless: Viewer mode
// starts it, it builds every type of its list without a universe, turns the
// object and moves the camera on the manual clock, keeps the forced levels
// in range, captures switch points under the override and writes them, and
// the object database reads the file back into the definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/input/InputCodes.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "render/scene/M3DRenderableComponent.h"
#include "tests/fakes/StartedGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"
#include "ui/core/AppRootView.h"
#include "ui/layers/AppViewViewerLayer.h"
#include "ui/views/AppTextViews.h"
#include "ui/views/AppViewModelViewer.h"
#include "objects/HyperspaceVortex.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/SwitchPointsFile.h"
#include "tools/sampledata/SampleData.h"

namespace {

// The one listed type whose root component stays null when the viewer builds it alone, so the list
// test skips the remaining checks for it.
constexpr int MISSILE_RACK = 38;

// Runs the real manager in Viewer mode over the sample data. Tests mostly hand input straight to
// the layer and step time with Tick, while Frame runs the manager's own message handling.
class ViewerLayerTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        // The registration outlasts a single test, so it is made only when this process has no
        // application thread yet.
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        // The mode, the switch point setting and viewer.cfg are in place before the manager is
        // made and its first frame brings up the viewer layer.
        data = std::make_unique<GameData>();
        data->Settings().SetApplicationMode(APPLICATIONMODE_VIEWER);
        // The layer writes switch points when it goes away, so with this off the ordinary tests
        // leave no file behind.
        data->Settings().SetBool(SETTING_WriteSwitchPoints, false);
        std::filesystem::copy_file(MERIDANE_SOURCE_DIR "/gamedata/viewer.cfg", dir / "viewer.cfg");
        manager = std::make_unique<AppManager>(&overlay);
        Frame();
    }
    void TearDown() override {
        // The manager goes first because its end deletes the viewer layer, which still needs the
        // settings and definitions held by the game data.
        manager.reset();
        // The detail controls are static, so levels forced by one test would otherwise carry over
        // into the next.
        M3DRenderableComponent::Controls() = M3DRenderableComponent::DetailControls();
        data.reset();
        RecordingDeviceFixture::TearDown();
    }
    void Frame() {
        manager->ProcessEvents();
        // Read after the first pass, so that the message carries the epoch the root view has by
        // then; the second pass delivers it.
        const int32_t epoch = Root().GetInputEpoch();
        manager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
        manager->ProcessEvents();
    }
    AppRootView& Root() { return *manager->GetRootView(); }
    AppViewViewerLayer& Viewer() {
        auto* v = dynamic_cast<AppViewViewerLayer*>(Root().FindLayer(APPVIEW_VIEWER));
        EXPECT_NE(nullptr, v);
        return *v;
    }
    // Calls the layer's handler directly, past the queue and the key bindings. The byte is 1 for a
    // press and 0 for a release, and the kind is set by hand because this constructor is given
    // only a byte.
    void Send(int gie, bool down = true) {
        AppEvent e(gie, APPEVENT_TO_OWNER, uint8_t(down ? 1 : 0));
        e.kind = APPEVENT_KIND_GENERIC_INPUT;
        Viewer().HandleEvent(&e);
    }
    void Axis(int gie, double v) {
        AppEvent e(gie, APPEVENT_TO_OWNER, 0);
        e.kind = APPEVENT_KIND_GENERIC_INPUT;
        // An axis position travels as a double in the event's value. The layer goes on using the
        // last one it got, so a single call acts through all the ticks that follow.
        e.data.value.asDouble = v;
        Viewer().HandleEvent(&e);
    }
    // The layer's per-frame work without a screen to draw on.
    void Tick(uint32_t ms) {
        // Time moves before the update so that the update sees it pass. Tests that measure motion
        // call Tick(0) first, so that earlier time does not count.
        clock->Advance(ms);
        Viewer().Update();
    }

    plat::ScopedManualClock clock{1000};
    ScopedTempDirectory dir;
    std::unique_ptr<GameData> data;
    // Declared before the manager, which takes its address, so that the overlay is destroyed after
    // it.
    AppOverlay overlay;
    std::unique_ptr<AppManager> manager;
};

TEST_F(ViewerLayerTest, ViewerModeStartsTheViewerOnTheFirstTypeOfItsList) {
    AppViewViewerLayer& v = Viewer();
    EXPECT_EQ(14, v.GetExactType());
    ASSERT_NE(nullptr, v.GetRootComponent());
    EXPECT_EQ(14, v.GetRootComponent()->GetType());
    EXPECT_TRUE(Root().GetLastBindings().generic[GIE_VIEWER_NEXTMODEL].toApp);
    // The camera stands two radii behind the object, which is in no universe.
    const double radius = dynamic_cast<const PhysicalDefinition*>(ObjectDef(14))->size;
    EXPECT_DOUBLE_EQ(-2 * radius, v.GetCameraMatrix().Translation().z);
    EXPECT_STREQ("Model Override: Off", v.GetInfoLine(0));
    // At two radii the object's radius is a quarter of the screen's half-height over tan 18 degrees.
    EXPECT_NEAR(1.0 / (4.0 * std::tan(18.0 * 3.14159265358979323846 / 180.0)), v.GetScreenFraction(), 1e-12);
}

TEST_F(ViewerLayerTest, EveryTypeOfTheListIsBuiltAndTheListWrapsBothWays) {
    AppViewViewerLayer& v = Viewer();
    // Index 0 is already on show after the set-up, so the steps start at 1. The last pass has i
    // equal to MODEL_COUNT, and the remainder turns that into index 0, the wrap forwards.
    for (int i = 1; i <= AppViewViewerLayer::MODEL_COUNT; ++i) {
        const int expected = AppViewViewerLayer::VIEWER_MODEL_LIST[i % AppViewViewerLayer::MODEL_COUNT];
        SCOPED_TRACE(expected);
        if (expected == HYPERSPACE_VORTEX_EXACT_TYPE) {
            // A vortex asks the running simulation about the player's region.
            EXPECT_ANY_THROW(v.NextModel(true));
            // No extra step is needed: the list index has moved on although the build threw, so
            // the next call gives the type after the vortex.
            continue;
        }
        v.NextModel(true);
        ASSERT_EQ(expected, v.GetExactType());
        if (expected == MISSILE_RACK) {
            EXPECT_EQ(nullptr, v.GetRootComponent()) << "made only by its fighter";
            continue;
        }
        ASSERT_NE(nullptr, v.GetThing());
        ASSERT_NE(nullptr, v.GetRootComponent());
        EXPECT_EQ(expected, v.GetRootComponent()->GetType());
        EXPECT_EQ(v.GetRootComponent(), v.GetModelViewer()->GetComponent());
    }
    EXPECT_EQ(0, v.GetModelIndex());
    // One step back from index 0 wraps to the last entry, type 131.
    v.NextModel(false);
    EXPECT_EQ(131, v.GetExactType());
}

// The name panel names what is shown from the game's name tables: every
// type of the list by its display name, every sub-type by its own.
TEST_F(ViewerLayerTest, TheNamePanelNamesEveryTypeAndSubTypeOfTheList) {
    AppViewViewerLayer& v = Viewer();
    for (int i = 0; i < AppViewViewerLayer::MODEL_COUNT; ++i) {
        const int type = AppViewViewerLayer::VIEWER_MODEL_LIST[i];
        SCOPED_TRACE(type);
        // The first entry is shown without a step, so only later ones can throw here.
        if (i > 0 && type == HYPERSPACE_VORTEX_EXACT_TYPE) {
            EXPECT_ANY_THROW(v.NextModel(true)); // it asks the running simulation
            continue;
        }
        if (i > 0)
            v.NextModel(true);
        // The text lines are refreshed by the layer's update, not by the step itself.
        Tick(10);
        ASSERT_TRUE(ObjectDatabase::HasObjectName(type));
        const std::string name = ObjectDatabase::GetObjectName(type);
        EXPECT_FALSE(name.empty());
        EXPECT_EQ("Model: " + name, std::string(v.GetNameLine(0)));
        const int subTypes = dynamic_cast<const PhysicalDefinition*>(ObjectDef(type))->numSubTypes;
        for (int k = 0; k < subTypes; ++k) {
            const char* skin = ObjectDatabase::FindObjectSubTypeName(type, k);
            ASSERT_NE(nullptr, skin) << "sub-type " << k;
            EXPECT_LT(std::string(skin).size(), 30u) << "the cockpit's target line holds 29 characters";
        }
    }
    // The sub-type line follows the skin steps.
    while (v.GetExactType() != 34)
        v.NextModel(true);
    Tick(10);
    EXPECT_STREQ("Skin: Skyvane Mk I", v.GetNameLine(1));
    Send(GIE_VIEWER_SKINMODETOGGLE);
    Send(GIE_VIEWER_NEXTMODEL);
    Tick(10);
    EXPECT_STREQ("Skin: Skyvane Mk II", v.GetNameLine(1));
}

TEST_F(ViewerLayerTest, SkinModeStepsThroughTheSubTypesAndWraps) {
    AppViewViewerLayer& v = Viewer();
    const int count = dynamic_cast<const PhysicalDefinition*>(ObjectDef(14))->numSubTypes;
    // In skin mode the previous and next keys step the sub-type instead of the type. Back from 0
    // gives count - 1, forward again gives 0, and the type stays 14.
    Send(GIE_VIEWER_SKINMODETOGGLE);
    Send(GIE_VIEWER_PREVIOUSMODEL);
    EXPECT_EQ(count - 1, v.GetSkinIndex());
    Send(GIE_VIEWER_NEXTMODEL);
    EXPECT_EQ(0, v.GetSkinIndex());
    EXPECT_EQ(14, v.GetExactType());
}

TEST_F(ViewerLayerTest, KeysTurnTheObjectAndAxesMoveTheCamera) {
    AppViewViewerLayer& v = Viewer();
    Tick(0);
    Send(GIE_VIEWER_POSYANGLE);
    // The object turns 100 degrees a second, so 4.5 seconds make 450, and taking off a full turn
    // leaves 90.
    Tick(4500);
    EXPECT_NEAR(90.0, v.GetCurrentAngles()[1], 1e-9) << "450 degrees, shown as 90";
    // The angle grows for as long as the key counts as held; without this release the next second
    // would add another 100 degrees.
    Send(GIE_VIEWER_POSYANGLE, false);
    Tick(1000);
    EXPECT_NEAR(90.0, v.GetCurrentAngles()[1], 1e-9) << "a released key keeps its angle";

    const double z = v.GetCameraMatrix().Translation().z;
    Axis(GIE_VIEWER_MOVEZ, 0.1); // inside the dead zone
    Tick(1000);
    EXPECT_DOUBLE_EQ(z, v.GetCameraMatrix().Translation().z);
    // The camera starts at a negative z, so full deflection forwards brings it closer to the
    // object.
    Axis(GIE_VIEWER_MOVEZ, 1.0);
    Tick(100);
    EXPECT_GT(v.GetCameraMatrix().Translation().z, z);
    // The layer has its own camera matrix and hands it on to the view that draws; the two must
    // match exactly.
    EXPECT_EQ(v.GetCameraMatrix().Translation().z, v.GetModelViewer()->GetCameraMatrix().Translation().z);
}

TEST_F(ViewerLayerTest, SlewDirectionsCombineAsTheKeysSay) {
    AppViewViewerLayer& v = Viewer();
    Tick(0);
    const auto start = v.GetCameraMatrix().Translation();
    // East lowers the camera's x and north raises its y. No releases are sent here, so each new
    // direction key decides by itself which of the earlier ones stay on.
    Send(GIE_SLEW_EAST);
    Send(GIE_SLEW_NORTH); // east stays on
    Tick(100);
    const auto diagonal = v.GetCameraMatrix().Translation();
    EXPECT_LT(diagonal.x, start.x);
    EXPECT_GT(diagonal.y, start.y);
    // South cancels east as well as north: x must stay exactly where it was while y falls.
    Send(GIE_SLEW_SOUTH); // straight south
    Tick(100);
    EXPECT_DOUBLE_EQ(diagonal.x, v.GetCameraMatrix().Translation().x);
    EXPECT_LT(v.GetCameraMatrix().Translation().y, diagonal.y);
}

TEST_F(ViewerLayerTest, ForcedLevelsStayInRangeHoweverOftenTheKeysArePressed) {
    // A reference to the shared controls, so the checks below see each key's effect without
    // fetching them again.
    const auto& controls = M3DRenderableComponent::Controls();
    Send(GIE_VIEWER_OVERRIDESWITCH);
    EXPECT_TRUE(controls.forceModelLevel && controls.forceTextureLevel);
    // The previous keys raise the level number and the next keys lower it. Nine presses are more
    // than either range holds, so the model level stops at 4, the texture level at 3, and both at
    // 0 on the way back.
    for (int i = 0; i < 9; ++i) Send(GIE_VIEWER_PREVIOUSMODELLEVEL), Send(GIE_VIEWER_PREVIOUSTEXTURELEVEL);
    EXPECT_EQ(4, controls.forcedModelLevel);
    EXPECT_EQ(3, controls.forcedTextureLevel);
    Tick(10);
    EXPECT_STREQ("Model Level: 4", Viewer().GetInfoLine(20));
    for (int i = 0; i < 9; ++i) Send(GIE_VIEWER_NEXTMODELLEVEL), Send(GIE_VIEWER_NEXTTEXTURELEVEL);
    EXPECT_EQ(0, controls.forcedModelLevel);
    EXPECT_EQ(0, controls.forcedTextureLevel);
}

TEST_F(ViewerLayerTest, FullScreenTakesTheInfoPanelAwayAndTheLayerStillFreesIt) {
    AppViewViewerLayer& v = Viewer();
    // The pointer is taken while the panel is still a child, because the child list no longer
    // leads to it after the switch to full screen.
    AppTextView* panel = v.GetInfoPanel();
    EXPECT_GE(v.IndexOf(static_cast<AppView*>(panel)), 0);
    Send(GIE_VIEWER_RESIZEWINDOW);
    EXPECT_FALSE(v.IsSmallWindow());
    EXPECT_LT(v.IndexOf(static_cast<AppView*>(panel)), 0);
    EXPECT_EQ(AppNormalizedRect(0, 0, 1, 1), v.GetModelViewer()->GetRect());
    // The manager's end deletes the layer; the sanitizer build sees a leak if not freed.
}

TEST_F(ViewerLayerTest, CapturedSwitchPointsAreWrittenAndReadBackIntoTheDefinitions) {
    AppViewViewerLayer& v = Viewer();
    // The captures write straight into the loaded definition, so this pointer shows them at once,
    // but it is good only until the database is released.
    auto* def = dynamic_cast<PhysicalDefinition*>(ObjectDef(14));
    const float before = def->modelSwitchPoints[1];
    Send(GIE_VIEWER_SETMDBENTRY1); // the override is off: nothing
    EXPECT_EQ(before, def->modelSwitchPoints[1]);
    Send(GIE_VIEWER_OVERRIDESWITCH);
    Axis(GIE_VIEWER_MOVEZ, -1.0);
    // The empty tick sets the starting time, and the 200 ms after it move the camera away with the
    // axis held at -1.
    Tick(0);
    Tick(200); // back off a little: a smaller picture
    const double fraction = v.GetScreenFraction();
    EXPECT_GT(fraction, 0.0);
    Send(GIE_VIEWER_SETMDBENTRY1);
    Send(GIE_VIEWER_SETTDBENTRY2);
    // Switch points are stored as floats, so the double has to be narrowed in the same way before
    // an exact comparison.
    EXPECT_EQ(float(fraction), def->modelSwitchPoints[1]);
    EXPECT_EQ(float(fraction), def->textureSwitchPoints[2]);

    // The viewer writes on leaving, into the object data directory.
    TempDir out;
    DatabaseFiles files = GeneratorDirectory(out.Path());
    // The database's file locations are shared by the whole program. They point into the temporary
    // directory just for the write and are put back right after it.
    const DatabaseFiles kept = ObjectDatabase::GetDatabaseFiles();
    ObjectDatabase::UseDatabaseFiles(files);
    data->Settings().SetBool(SETTING_WriteSwitchPoints, true);
    // Deleting the manager deletes the layer, and that is what writes the file, so both the
    // redirected paths and the setting must be in force here. The reset in TearDown then finds
    // nothing to do.
    manager.reset();
    ObjectDatabase::UseDatabaseFiles(kept);
    const auto bytes = plat::ReadWholeFile((out.Path() / "data" / "SwitchPoints.lod").string());
    ASSERT_TRUE(bytes);
    int32_t count = 0;
    std::vector<SwitchPointsFile::Record> records;
    std::string error;
    ASSERT_TRUE(SwitchPointsFile::Parse(bytes->data(), bytes->size(), count, records, error)) << error;
    // The count covers the whole range of exact types, not just the one whose points were
    // captured.
    EXPECT_EQ(NUMBER_OF_EXACT_TYPES, count);
    // Copied out now, because the release below ends the life of the definition.
    const int id = def->definitionId;

    // The game's next start reads it back when asked.
    ObjectDatabase::ReleaseDatabase();
    // The paths still lead to the temporary directory, which lives until the end of the test; this
    // flag makes the load take the switch points from there.
    files.readSwitchPoints = true;
    ObjectDatabase::LoadDatabase(files);
    const auto* again = dynamic_cast<const PhysicalDefinition*>(ObjectDef(14));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(id, again->definitionId);
    EXPECT_EQ(float(fraction), again->modelSwitchPoints[1]);
    EXPECT_EQ(float(fraction), again->textureSwitchPoints[2]);
    // Later tests expect the plain sample database, so the one with the captured points is
    // released before the sample is loaded again.
    ObjectDatabase::ReleaseDatabase();
    LoadSampleDatabase();
}

TEST(ModelViewerRegions, StepsCycleThroughTheRegionsWithANebula) {
    EXPECT_EQ(171, AppViewModelViewer::CheckedInitialRegion(171));
    EXPECT_EQ(1, AppViewModelViewer::CheckedInitialRegion(1));
    // Regions 1 to 171 are kept as they are. The first two values here lie just outside those
    // ends, and anything out of range falls back to the default region.
    for (int bad : {0, 172, -1, 1000})
        EXPECT_EQ(AppViewModelViewer::DEFAULT_REGION, AppViewModelViewer::CheckedInitialRegion(bad)) << bad;
}

} // namespace

namespace {

TEST_F(ViewerLayerTest, RegionStepsNeverShowHyperspace) {
    AppViewModelViewer& m = *Viewer().GetModelViewer();
    // The steps run through 1 to 171 as a ring: forward from 171 gives 1 and back from 1 gives
    // 171, so region 0 is never reached.
    const struct {
        int from;
        bool next;
        int to;
    } cases[] = {{171, true, 1}, {1, false, 171}, {60, true, 61}, {2, false, 1}};
    for (const auto& c : cases) {
        while (m.GetRegion() != c.from) m.NextRegion();
        c.next ? m.NextRegion() : m.PreviousRegion();
        EXPECT_EQ(c.to, m.GetRegion()) << c.from;
        // The info column names the region whose nebula is shown.
        Tick(10);
        // The name table is indexed by the region number itself, with no shift by one.
        EXPECT_EQ("Nebula: " + sampledata::SampleRegionNames().at(size_t(c.to)), Viewer().GetInfoLine(22));
    }
}

} // namespace
