// The records the simulation's physical things write, read by the scene
// list: the things become its ships, in order, each placed and moving as the
// thing is, and a vortex's record in its region's packet carries its count
// of ships sent in to the vortex's behaviours. (The test world's own things write nothing into a
// region's packet: the physical thing's writer is called here for each.)
#include <gtest/gtest.h>

#include "foundation/DataBuffer.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DSceneList.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"
#include "tests/objects/HyperspaceWorld.h"

namespace {

// A stand-in of the vortex flash: keeps the counts its records carry.
class CountKeeper : public M3DBehaviour {
public:
    bool ApplyState(const ObjectRenderRecord& c) override {
        counts.push_back(c.GetLinkedWord());
        return true;
    }
    static inline std::vector<int32_t> counts;
};

M3DBehaviour* MakeCountKeeper(const RenderTypeInfo*) { return new CountKeeper; }

class SimulationRecordsTest : public HyperspaceWorld {
protected:
    SimulationRecordsTest() {
        ForgetRenderTypes(); // this sandbox's definitions, not another test's
        vortexDefinition.word200 = 16;
        previousMaker = RendererAbstractFactory::SetBehaviourMaker(16, MakeCountKeeper);
        CountKeeper::counts.clear();
    }
    ~SimulationRecordsTest() override {
        scene.DeleteChildren();
        RendererAbstractFactory::SetBehaviourMaker(16, previousMaker);
        ForgetRenderTypes();
    }
    bool Frame(std::initializer_list<PhysicalThing*> things) {
        DataBuffer packet;
        for (PhysicalThing* thing : things) thing->PhysicalThing::WriteUpdate(&packet);
        const ObjectHeader end{nullId.Word(), INVALID_RACE_TYPE};
        packet.WriteData(&end, sizeof end);
        return scene.ProcessBuffer(&packet, nullId);
    }
    static M3DRenderableComponent* Hull(M3DNode* ship) {
        return dynamic_cast<M3DRenderableComponent*>(static_cast<M3DGroup*>(ship)->GetChild(0));
    }

    // The region's own part of the frame packet.
    bool RegionFrame() {
        DataBuffer packet;
        Region().WriteObjects(&packet);
        return scene.ProcessBuffer(&packet, nullId);
    }

    RendererAbstractFactory::BehaviourMaker previousMaker = nullptr;
    M3DSceneList scene;
};

TEST_F(SimulationRecordsTest, TheRegionsThingsBecomeShipsPlacedAndMovingAsTheThingsAre) {
    TestMover* a = Make(POLYGON_COLLISION, {10, 20, 30}, {1, 0, 0});
    TestMover* b = Make(POLYGON_COLLISION, {-40, 0, 5}, {0, 0, -2});
    ASSERT_TRUE(Frame({a, b})) << scene.GetLastError();
    ASSERT_EQ(2u, scene.GetChildCount());
    TestMover* things[] = {a, b};
    for (uint32_t i = 0; i < 2; ++i) {
        auto* ship = static_cast<M3DShip*>(scene.GetChild(i));
        EXPECT_EQ(things[i]->GetId(), ship->GetId());
        M3DRenderableComponent* hull = Hull(ship);
        ASSERT_NE(nullptr, hull);
        EXPECT_EQ(things[i]->GetExactType(), hull->GetType());
        EXPECT_EQ(things[i]->GetFrameTransform().Translation(), hull->GetBaseTransform().Translation());
        EXPECT_EQ(things[i]->GetLinearVelocity(), hull->GetLinearVelocity());
    }
    // The next frame finds the same ships and components.
    M3DRenderableComponent* first = Hull(scene.GetChild(0));
    ASSERT_TRUE(Frame({a, b}));
    EXPECT_EQ(first, Hull(scene.GetChild(0)));
}

TEST_F(SimulationRecordsTest, AVortexsRecordCarriesTheShipsSentIntoIt) {
    HyperspaceVortex* origin = OpenPair({1000, 0, 0}, Universe().GetInternalId());
    ASSERT_NE(nullptr, origin);
    ASSERT_TRUE(RegionFrame()) << scene.GetLastError();
    ASSERT_NE(nullptr, scene.FindShip(origin->GetId()));
    const int before = origin->GetJumpers();
    origin->AddJumper();
    origin->AddJumper();
    ASSERT_TRUE(RegionFrame());
    ASSERT_EQ(2u, CountKeeper::counts.size()) << "the behaviour was made once and given each record";
    EXPECT_EQ(before, CountKeeper::counts[0]);
    EXPECT_EQ(before + 2, CountKeeper::counts[1]);
}

} // namespace
