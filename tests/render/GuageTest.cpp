// The bar gauges of the heads-up display: which segments light up, the
// colours they take and how the bar shares a small rectangle.
#include <gtest/gtest.h>

#include <cstring>

#include "render/hud/HudCockpitInfo.h"
#include "render/hud/M3DGuage.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/ColorPrinting.h"
#include "tests/render/RecordingDeviceFixture.h"

namespace {

const ColorRGBA kUnlit(50, 50, 0, 255);
const ColorRGBA kRed(255, 0, 0, 255);
const ColorRGBA kGreen(0, 255, 0, 255);

// The cockpit record is process-wide: every test leaves it as it found it.
class CockpitRecordScope {
public:
    explicit CockpitRecordScope(const CockpitInfo& info) : saved(HudCockpitInfo()) { SetHudCockpitInfo(info); }
    ~CockpitRecordScope() { SetHudCockpitInfo(saved); }

private:
    CockpitInfo saved;
};

// The gauges as the cockpit view builds them.
M3DGuageVelocity Velocity() { return M3DGuageVelocity(20, kUnlit, kRed, 3, 3, 6, 2, true); }
M3DGuageWeaponCharge Charge() { return M3DGuageWeaponCharge(20, kUnlit, kGreen, 3, 3, 6, 2, true); }

TEST(GuageTest, VelocityLightsEachHalfFromTheMiddle) {
    M3DGuageVelocity gauge = Velocity();
    ASSERT_EQ(gauge.GetSegmentCount(), 10);
    ASSERT_EQ(gauge.Reverse().GetSegmentCount(), 10);
    struct Case {
        float v;
        int forward, reverse; // lit index; -1 lights none, 9 or more all ten
    };
    const Case cases[] = {
        {0.0f, -1, -1}, {0.05f, 0, -1}, {-0.05f, -1, 0}, {0.5f, 4, -1}, {1.5f, 11, -1}, {-1.5f, -1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(gauge.LitIndex(c.v), c.forward);
        EXPECT_EQ(gauge.Reverse().LitIndex(c.v), c.reverse);
    }
    EXPECT_GE(gauge.LitIndex(1.0f), 9);
    EXPECT_GE(gauge.Reverse().LitIndex(-1.0f), 9);
}

TEST(GuageTest, ValuesComeFromTheCockpitRecordAndTheReverseHalfFollows) {
    CockpitInfo info;
    info.forwardSpeed = -0.25;
    info.weaponCharge = 0.75;
    CockpitRecordScope scope(info);
    M3DGuageVelocity velocity = Velocity();
    EXPECT_FLOAT_EQ(velocity.GetValue(), -0.25f);
    EXPECT_FLOAT_EQ(velocity.Reverse().GetValue(), -0.25f);
    EXPECT_FLOAT_EQ(Charge().GetValue(), 0.75f);
}

TEST(GuageTest, WeaponChargeFadesFromRedThroughYellowToTheLitColour) {
    const M3DGuageWeaponCharge gauge = Charge();
    struct Case {
        int L;
        ColorRGBA colour;
    };
    // Thresholds at 2 and 10 of the 20 segments.
    const Case cases[] = {
        {0, kRed},
        {2, kRed},
        {3, ColorRGBA(255, 31, 0, 255)},
        {6, ColorRGBA(255, 127, 0, 255)},
        {10, ColorRGBA(255, 255, 0, 255)},
        {15, ColorRGBA(127, 255, 0, 255)},
        {20, kGreen},
    };
    for (const Case& c : cases) EXPECT_EQ(gauge.BaseSegmentColor(c.L), c.colour) << "L = " << c.L;
}

TEST(GuageTest, LitSegmentsBrightenFromAThirdOfTheirColour) {
    const M3DGuageWeaponCharge gauge = Charge();
    // L = 20: green 255, a third 85, steps of (255 - 85) / 20 = 8.
    EXPECT_EQ(gauge.GetSegmentColor(0, 20), ColorRGBA(0, 85, 0, 255));
    EXPECT_EQ(gauge.GetSegmentColor(1, 20), ColorRGBA(0, 93, 0, 255));
    EXPECT_EQ(gauge.GetSegmentColor(20, 20), ColorRGBA(0, 245, 0, 255));
    // With one segment lit nothing is dimmed.
    EXPECT_EQ(gauge.GetSegmentColor(0, 0), kRed);
    // Without fading, the lit colour is ramped the same way.
    const M3DGuage plain(4, kUnlit, ColorRGBA(90, 30, 3, 200), 3, 3, 6, 2, true);
    EXPECT_EQ(plain.BaseSegmentColor(2), ColorRGBA(90, 30, 3, 200));
    EXPECT_EQ(plain.GetSegmentColor(1, 2), ColorRGBA(60, 20, 2, 200));
}

TEST(GuageTest, ASmallRectangleSharesItsRoomInTheRatioOfTheParts) {
    const M3DGuage gauge(20, kUnlit, kGreen, 3, 3, 6, 2, true);
    // Room enough: the sizes scale with the screen.
    GuageLayout g = gauge.ComputeLayout(0, 0, 400, 100, 1280, 960);
    EXPECT_EQ(g.blWidth, 6);
    EXPECT_EQ(g.gap, 4);
    EXPECT_EQ(g.blHeight, 12);
    EXPECT_EQ(g.capHeight, 24);
    // 20 segments need 100 pixels; 50 give 2 a segment, split 3 : 2 and rounded.
    g = gauge.ComputeLayout(0, 0, 50, 100, 640, 480);
    EXPECT_EQ(g.blWidth, 1);
    EXPECT_EQ(g.gap, 1);
    // Bar 6 and caption 12 in 9 pixels: 3 and 6.
    g = gauge.ComputeLayout(0, 0, 400, 9, 640, 480);
    EXPECT_EQ(g.blHeight, 3);
    EXPECT_EQ(g.capHeight, 6);
}

TEST(GuageTest, RangesAndThresholdsAreChecked) {
    M3DGuage right(4, kUnlit, kGreen, 3, 3, 6, 2, true);
    M3DGuage left(4, kUnlit, kGreen, 1, 3, 6, 2, true);
    EXPECT_ASSERTION(right.SetRange(1, 1), "_begin != _end");
    EXPECT_ASSERTION(right.SetRange(1, 0), "_begin < _end");
    EXPECT_ASSERTION(left.SetRange(0, 1), "_begin > _end");
    EXPECT_ASSERTION(right.SetThresholds(10, 50), "_high < _low");
    left.SetRange(-0.05f, -1.0f);
    EXPECT_EQ(left.LitIndex(-0.5f), 1);
}

class GuageDrawTest : public RecordingDeviceFixture {};

TEST_F(GuageDrawTest, SegmentsUpToTheValueTakeTheLitColour) {
    // No title or labels: the bar alone, four segments, half full.
    M3DGuage gauge(4, kUnlit, ColorRGBA(200, 100, 0, 255), 3, 3, 6, 2, false);
    gauge.SetValue(0.5f);
    device->batches.clear();
    gauge.Draw(10, 0, 400, 100);
    ASSERT_EQ(device->batches.size(), 4u);
    int W = 0, H = 0;
    projector2D->GetScreenSize(&W, &H);
    const int width = 3 * std::max(W, 640) / 640, step = width + 2 * std::max(W, 640) / 640;
    for (size_t s = 0; s < 4; ++s) {
        const auto& bytes = device->batches[s];
        ASSERT_GE(bytes.size(), sizeof(plat::TransformedVertex));
        plat::TransformedVertex v;
        std::memcpy(&v, bytes.data(), sizeof v);
        const uint32_t expected = s <= 2 ? 0xFFC86400u : 0xFF323200u;
        EXPECT_EQ(uint32_t(v.diffuse), expected) << "segment " << s;
        float minX = 1e9f;
        for (size_t i = 0; i < bytes.size() / sizeof v; ++i) {
            plat::TransformedVertex w;
            std::memcpy(&w, bytes.data() + i * sizeof w, sizeof w);
            minX = std::min(minX, w.sx);
        }
        EXPECT_FLOAT_EQ(minX, float(10 + int(s) * step)) << "segment " << s;
    }
}

} // namespace
