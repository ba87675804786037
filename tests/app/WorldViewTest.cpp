// The world on screen as the shell draws it: frame packets through the
// application manager into the region's scene list, drawn behind the
// observed ship on the software device, and presented.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/ScreenManager.h"
#include "app/ShellAppManager.h"
#include "app/WorldView.h"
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
            ObjectRenderRecordWriter w;
            w.SetExactType(t.type).SetTransform(t.at).SetLinearVelocity(t.velocity).SetBaseScale(10);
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

QevDoubleMatrix At(double x, double y, double z) {
    QevDoubleMatrix m;
    m.SetTranslation({x, y, z});
    return m;
}

// Every type is drawn with the sample model of its number.
class WorldViewTest : public SampleModelFixture {
protected:
    static constexpr int kRegion = 54;
    SpaceRegionDefinition savedRegion;
    void SetUp() override {
        SampleModelFixture::SetUp();
        settings->SetApplicationMode(APPLICATIONMODE_VIEWER);
        previousTypes = SetRenderTypeSource(SampleModelGame::Types);
        std::ofstream("strings.txt") << "a line\n"; // the overlay's strings
        screen = std::make_unique<ScreenManager>(projector2D.get(), projector3D.get());
        manager = std::make_unique<ShellAppManager>(screen.get());
        manager->ProcessEvents(); // the system layer turns the overlay on: off again
        screen->SetTraceMode(TRACEMODE_OFF);
        screen->SetTabsMode(TABS_OFF);
        // The region's sky without its nebula, so that what the things light
        // shows on black between the stars.
        savedRegion = SpaceRegionDef(kRegion);
        SpaceRegionDef(kRegion).SetNebulaName("");
    }
    void TearDown() override {
        SpaceRegionDef(kRegion) = savedRegion;
        manager.reset();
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

    RenderTypeSource previousTypes = nullptr;
    std::unique_ptr<ScreenManager> screen;
    std::unique_ptr<ShellAppManager> manager;
};

TEST_F(WorldViewTest, TheObservedShipAndWhatLiesAheadOfItAreDrawnFromBehindIt) {
    const ObjId player(7), other(8);
    FramePacket packet(player, 54, {{player, 1, At(1000, 0, 0)}, {other, 2, At(1000, 0, 300)}});
    Show(packet);
    WorldView* view = manager->GetWorldView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(54, view->GetRegion());
    EXPECT_EQ(player, view->GetObserverId());
    ASSERT_EQ(2u, view->GetSceneList().GetChildCount());
    ASSERT_NE(nullptr, view->GetSceneList().GetObserver());
    // Behind the ship (its -z) and above it, looking along its +z.
    const Vector3d<double> eye = view->GetCamera().GetPosition();
    EXPECT_DOUBLE_EQ(1000, eye.x);
    EXPECT_GT(eye.y, 0);
    EXPECT_LT(eye.z, 0);
    EXPECT_GT(view->GetCamera().GetDirection().z, 0.99);
    EXPECT_GE(view->GetItemsDrawn(), 2) << "both things, in one pass or the other";
    EXPECT_GT(Lit(), 640 * 480 / 100);
}

TEST_F(WorldViewTest, ThingsMoveOnBetweenPacketsByTheInterpolationFactor) {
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

TEST_F(WorldViewTest, AnotherRegionStartsAnEmptySceneAndAnEmptyPacketKeepsTheLast) {
    const ObjId player(7);
    FramePacket first(player, 54, {{player, 1, At(0, 0, 0)}});
    Show(first);
    WorldView* view = manager->GetWorldView();
    M3DNode* ship = view->GetSceneList().GetChild(0);

    RiffDataBuffer empty; // a packet committed without a frame
    manager->ProcessPacket(&empty);
    EXPECT_EQ(ship, view->GetSceneList().GetChild(0));

    FramePacket elsewhere(player, 12, {});
    Show(elsewhere);
    EXPECT_EQ(12, view->GetRegion());
    EXPECT_EQ(0u, view->GetSceneList().GetChildCount());
    EXPECT_EQ(0, view->GetItemsDrawn());
    // Nothing in the region: only its sky is drawn.
    auto* stars = dynamic_cast<M3DStarfieldDX*>(view->GetStarfield());
    ASSERT_NE(nullptr, stars);
    EXPECT_GT(stars->GetStarsDrawn(), 0);
}

TEST_F(WorldViewTest, APacketTheSceneListRefusesKeepsTheFrameGoing) {
    const ObjId player(7);
    FramePacket good(player, 54, {{player, 1, At(0, 0, 0)}});
    Show(good);
    // A thing of a type without a definition: that frame is dropped.
    FramePacket bad(player, 54, {{player, 1, At(0, 0, 0)}, {ObjId(9), 999, At(0, 0, 50)}});
    manager->ProcessPacket(&bad.data);
    EXPECT_FALSE(manager->GetWorldView()->GetSceneList().GetLastError().empty());
    const uint64_t before = plat::LastPresentedFrame().count;
    manager->Render(0);
    EXPECT_EQ(before + 1, plat::LastPresentedFrame().count);
    Show(good);
    EXPECT_TRUE(manager->GetWorldView()->GetSceneList().GetLastError().empty());
    EXPECT_EQ(1u, manager->GetWorldView()->GetSceneList().GetChildCount());
}

TEST_F(WorldViewTest, APacketsArtBecomesTheArtGroupAndARecordOfAnotherSizeIsRefused) {
    struct Case {
        int lines, spheres;
        unsigned sphereSize;
        bool read;
        uint32_t children;
    };
    const Case cases[] = {
        {2, 1, 48, true, 3},
        {0, 0, 48, true, 0}, // a packet without art leaves the group empty
        {1, 1, 40, false, 1},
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
        WorldView view;
        EXPECT_EQ(c.read, view.ReadPacket(&whole)) << c.lines << " " << c.spheres << " " << c.sphereSize;
        EXPECT_EQ(c.children, view.GetWorldSpaceArt().GetChildCount()) << c.lines << " " << c.spheres;
    }
}

} // namespace
