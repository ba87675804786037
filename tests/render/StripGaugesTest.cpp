// The textured strip instruments: where their bars end for the cockpit
// record's values, the bands of the picture they show, and a missing picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/hud/HudCockpitInfo.h"
#include "render/hud/M3DStripGauges.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "tests/render/RecordingDeviceFixture.h"

namespace {

// Checks two strip gauges by the vertices they send to a recording device. Each test stores a
// speed and a charge in the shared cockpit record, draws a gauge and reads the recorded batches
// back, the frame first and the bar second. Since the record outlives a test, the fixture saves it
// at the start and puts it back at the end.
class CountingTexture : public M3DTexture {
public:
    bool Apply(uint32_t) override { return ++applied > 0; }
    int applied = 0;
};

class StripGaugesTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        saved = HudCockpitInfo();
        resource = std::make_unique<M3DModelResource>();
    }
    void TearDown() override {
        // Both gauges are released while the resource and its picture still exist.
        ReleaseTheVelocityGuage();
        ReleaseTheWeaponsChargeIndicator();
        SetHudCockpitInfo(saved);
        resource.reset();
        RecordingDeviceFixture::TearDown();
    }
    // The picture has to be added before the test first asks for a gauge; the plain pointer is
    // kept only to read the count.
    void WithPicture() { resource->AddTexture(picture = new CountingTexture, "CPI0414.bmp"); }
    void SetRecord(double speed, double charge) {
        CockpitInfo info;
        info.forwardSpeed = speed;
        info.weaponCharge = charge;
        SetHudCockpitInfo(info);
    }
    std::vector<plat::LitVertex> Batch(size_t i) const {
        const auto& bytes = device->batches.at(i);
        std::vector<plat::LitVertex> out(bytes.size() / sizeof(plat::LitVertex));
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }

    CockpitInfo saved;
    std::unique_ptr<M3DModelResource> resource;
    CountingTexture* picture = nullptr;
};

TEST_F(StripGaugesTest, TheVelocityBarGrowsFromTheCentre) {
    WithPicture();
    struct Case {
        double speed;
        float left, right;
    };
    // The moving end lies at 0.5 + speed / 2: speed -0.5 puts the left end at 0.25, speed 0.5 the
    // right end at 0.75. At zero both ends meet, yet four vertices are still sent.
    const Case cases[] = {{-1, 0, 0.5f}, {0, 0.5f, 0.5f}, {1, 0.5f, 1}, {0.5, 0.5f, 0.75f}, {-0.5, 0.25f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SetRecord(c.speed, 0);
        // Without this, Batch(0) and Batch(1) would still be those of the first case.
        device->batches.clear();
        TheVelocityGuage()->Draw(0, 0.25, 1, 0.75);
        ASSERT_EQ(device->batches.size(), 2u);
        const auto frame = Batch(0), bar = Batch(1);
        ASSERT_EQ(bar.size(), 4u);
        EXPECT_EQ(frame[3].x, 1.0f);
        EXPECT_EQ(frame[3].y, 0.75f);
        EXPECT_EQ(frame[0].tv, 0.6953125f);
        EXPECT_EQ(bar[0].x, c.left);
        EXPECT_EQ(bar[1].x, c.right);
        // Texture and screen positions agree across, so a shorter bar shows less of the picture
        // instead of squeezing it.
        EXPECT_EQ(bar[1].tu, c.right);
        EXPECT_EQ(bar[0].y, 0.25f);
        EXPECT_EQ(bar[2].y, 0.75f);
        EXPECT_EQ(bar[0].tv, 0.390625f);
        EXPECT_EQ(bar[3].tv, 0.6875f);
        EXPECT_EQ(bar[0].diffuse, 0xFFFFFFFFu);
    }
    // Five cases of two batches each: the picture is applied once a draw, not once a batch.
    EXPECT_EQ(picture->applied, 5);
}

TEST_F(StripGaugesTest, TheChargeBarRunsFromTheLeftEdge) {
    WithPicture();
    // These values convert to float without rounding, so exact comparison holds.
    for (double charge : {0.0, 0.5, 1.0}) {
        SetRecord(0, charge);
        device->batches.clear();
        TheWeaponsChargeIndicator()->Draw(0, 0.2, 1, 0.8);
        ASSERT_EQ(device->batches.size(), 2u);
        const auto bar = Batch(1);
        EXPECT_EQ(bar[0].x, 0.0f);
        EXPECT_EQ(bar[1].x, float(charge));
        EXPECT_EQ(bar[1].tu, float(charge));
        EXPECT_EQ(bar[0].tv, 0.0859375f);
        EXPECT_EQ(bar[2].tv, 0.3828125f);
    }
}

TEST_F(StripGaugesTest, AMissingPictureDrawsTheBarsUntextured) {
    SetRecord(0.5, 0.5);
    EXPECT_EQ(TheVelocityGuage()->GetTexture(), nullptr);
    device->batches.clear();
    TheVelocityGuage()->Draw(0, 0, 1, 1);
    TheWeaponsChargeIndicator()->Draw(0, 0, 1, 1);
    // Two gauges with a frame and a bar each, counted together.
    EXPECT_EQ(device->batches.size(), 4u);
}

} // namespace
