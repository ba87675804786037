// The heads-up radar: which contacts show, how marked ones are pulled in,
// the order blips are drawn in and the dish per observer type.
#include <gtest/gtest.h>

#include <memory>

#include "render/hud/M3DRadar.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/RecordingDeviceFixture.h"

namespace {

using V = Vector3d<double>;

// The test gives blips with equal depths a fixed result, so a change of sorting method shows up
// here. A stable sort, or one that lets an equal depth replace the best so far, would end as c, a,
// b.
TEST(RadarBlipTest, EqualDepthsKeepTheFirstFoundAsTheBestSoFar) {
    // a, b, c at view-space z 1, 1, 2: c swaps with a, then b stays.
    std::vector<RadarBlip> blips(3);
    const uint8_t names[] = {'a', 'b', 'c'};
    const double z[] = {1, 1, 2};
    for (int i = 0; i < 3; ++i) {
        blips[i].position = V(0, 0, z[i]);
        // The colour serves as a name tag, since position alone can't tell a from b.
        blips[i].red = names[i];
    }
    M3DRadar::SortBlips(blips);
    EXPECT_EQ(blips[0].red, 'c');
    EXPECT_EQ(blips[1].red, 'b');
    EXPECT_EQ(blips[2].red, 'a');

    // Five in mixed order come out farthest first.
    std::vector<RadarBlip> five(5);
    const double depths[] = {3, -7, 12, 0, 5};
    for (int i = 0; i < 5; ++i) five[i].position = V(0, 0, depths[i]);
    M3DRadar::SortBlips(five);
    // Only the order is checked: 3, -7, 12, 0, 5 must become 12, 5, 3, 0, -7, with the negative
    // depth last.
    for (int i = 1; i < 5; ++i) EXPECT_GE(five[i - 1].position.z, five[i].position.z);
}

TEST(RadarBlipTest, RangeMarksAndTheCameraPosition) {
    // An eye away from the origin shows that distances are measured from the camera and not from
    // the world's zero point.
    const V eye(100, 200, 300);
    struct Case {
        const char* what;
        V offset;
        bool marked;
        bool shown;
        V pulledOffset;
        uint8_t r, g, b;
        double size;
    };
    // The marked contact beyond the range is 50000 away (a 3-4-5 triangle) and is pulled to 9500:
    // a factor of 0.19 turns 30000 and 40000 into 5700 and 7600. A contact at the camera turns red
    // even when marked, but a marked one keeps the doubled size. Colour and size are expected to
    // be filled in for the hidden contact too.
    const Case cases[] = {
        {"at the range", V(0, 0, 10000), false, true, V(0, 0, 10000), 0, 255, 255, 0.035},
        {"just beyond", V(0, 0, 10000.001), false, false, V(0, 0, 10000.001), 0, 255, 255, 0.035},
        {"marked beyond", V(0, 30000, 40000), true, true, V(0, 5700, 7600), 252, 255, 29, 0.07},
        {"marked inside", V(300, 0, 400), true, true, V(300, 0, 400), 252, 255, 29, 0.07},
        {"at the camera", V(0, 0, 0), false, true, V(0, 0, 0), 255, 0, 0, 0.035},
        {"marked at the camera", V(0, 0, 0), true, true, V(0, 0, 0), 255, 0, 0, 0.07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // MakeBlip may move the position it is given, so each case starts from its own copy.
        V world = eye + c.offset;
        RadarBlip blip;
        EXPECT_EQ(M3DRadar::MakeBlip(eye, world, c.marked, blip), c.shown);
        const V moved = world - eye;
        EXPECT_NEAR(moved.x, c.pulledOffset.x, 1e-6);
        EXPECT_NEAR(moved.y, c.pulledOffset.y, 1e-6);
        EXPECT_NEAR(moved.z, c.pulledOffset.z, 1e-6);
        EXPECT_EQ(blip.red, c.r);
        EXPECT_EQ(blip.green, c.g);
        EXPECT_EQ(blip.blue, c.b);
        EXPECT_DOUBLE_EQ(blip.size, c.size);
    }
}

class CountingTexture : public M3DTexture {
public:
    // The count goes up before the comparison, so the first call already reports success.
    bool Apply(uint32_t) override { return ++applied > 0; }
    int applied = 0;
};

class RadarTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        resource = std::make_unique<M3DModelResource>();
        // The order of the names fixes the indices used below: 1 is the dish the radar starts
        // with, 2 belongs to type 86 and 3 to type 101.
        for (const char* name : {"wfx1801A.bmp", "cpi0412.bmp", "cpi0108.bmp", "cpi0311.bmp"}) {
            auto* t = new CountingTexture;
            resource->AddTexture(t, name);
            textures.push_back(t);
        }
    }
    void TearDown() override {
        // The radar hands out pointers to these textures, so it goes before their resource, and
        // both go before the base fixture takes down the projectors. Releasing it also keeps a
        // dish chosen in one test out of the next.
        ReleaseTheRadar();
        resource.reset();
        RecordingDeviceFixture::TearDown();
    }

    std::unique_ptr<M3DModelResource> resource;
    std::vector<CountingTexture*> textures;
};

TEST_F(RadarTest, TheDishFollowsTheObserversTypeAndStaysForOthers) {
    M3DRadar* radar = TheRadar();
    EXPECT_EQ(radar, TheRadar());
    EXPECT_EQ(radar->GetDishTexture(), textures[1]);
    radar->ChooseDish(86);
    EXPECT_EQ(radar->GetDishTexture(), textures[2]);
    // Type 7 has no dish of its own, so the one chosen for 86 stays; there is no return to the
    // starting dish.
    radar->ChooseDish(7);
    EXPECT_EQ(radar->GetDishTexture(), textures[2]);
    radar->ChooseDish(101);
    EXPECT_EQ(radar->GetDishTexture(), textures[3]);
    radar->ChooseDish(34);
    EXPECT_EQ(radar->GetDishTexture(), textures[1]);
}

TEST_F(RadarTest, WithoutContactsOnlyTheTwoDishHalvesDraw) {
    TheRadar()->Draw(0, 0, 1, 1);
    EXPECT_EQ(textures[1]->applied, 2);
    EXPECT_EQ(textures[0]->applied, 0);
}

} // namespace
