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
#include "tests/render/SampleModelScene.h"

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
    }
    void TearDown() override {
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
    // Lit pixels of the presented frame's left and right halves.
    static std::pair<int, int> LitHalves() {
        const plat::PresentedFrame& f = plat::LastPresentedFrame();
        std::pair<int, int> halves{0, 0};
        for (size_t i = 0; i < f.pixels.size(); ++i)
            if ((f.pixels[i] & 0xFFFFFF) != 0) (int(i % f.width) < int(f.width) / 2 ? halves.first : halves.second) += 1;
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
    // The ship below the middle of the screen is the same in both frames.
    Show(packet, 0);
    const auto atStart = LitHalves();
    manager->Render(1.0);
    const auto atEnd = LitHalves();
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
    EXPECT_EQ(0, Lit()) << "nothing in the region, nothing but black";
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

} // namespace
