/*
 * Checks how Helm packs its controls into six bytes, and how PlayerHelm extends them to nine. Byte
 * 0 holds the switches, the helm hold and the slides, byte 1 the trigger and weapon selections,
 * and bytes 2 to 5 pitch, yaw, roll and throttle as signed steps of 1/127. Setters work on these
 * stored values, so getters return the rounded form and the changed mark reacts only when a stored
 * value differs.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "sim/Helm.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

struct AxisCase {
    double value;
    int8_t stored;
};

std::array<uint8_t, Helm::SIZE> Bytes(const Helm& helm) {
    std::array<uint8_t, Helm::SIZE> out{};
    helm.ToBytes(out.data());
    return out;
}

} // namespace

TEST(HelmTest, AxesAreStoredAsTruncatedStepsOfOneHundredTwentySeventh) {
    const AxisCase cases[] = {{1.0, 127}, {-1.0, -127}, {0.999, 126}, {0.5, 63}, {-0.5, -63}, {0.0, 0},
                              {0.007, 0}, {0.008, 1}, {-0.999, -126}};
    for (const AxisCase& c : cases) {
        Helm helm;
        helm.SetPitch(c.value);
        helm.SetYaw(c.value);
        helm.SetRoll(c.value);
        helm.SetThrottle(c.value);
        const auto bytes = Bytes(helm);
        for (int axis = 2; axis < 6; ++axis)
            EXPECT_EQ(c.stored, static_cast<int8_t>(bytes[axis])) << c.value << " axis " << axis;
        EXPECT_DOUBLE_EQ(c.stored / 127.0, helm.GetPitch()) << c.value;
        EXPECT_DOUBLE_EQ(c.stored / 127.0, helm.GetThrottle()) << c.value;
    }
    Helm helm;
    helm.SetPitch(-1.0);
    // -127 in two's complement is 256 - 127 = 129, or 0x81.
    EXPECT_EQ(0x81, Bytes(helm)[2]);
}

TEST(HelmTest, EveryFieldHasItsOwnBits) {
    struct FieldCase {
        void (*set)(Helm&);
        int byte;
        uint8_t bits;
    };
    const FieldCase cases[] = {
        {[](Helm& h) { h.SetSwitch(true); }, 0, 0x02},
        {[](Helm& h) { h.SetSecondSwitch(true); }, 0, 0x04},
        {[](Helm& h) { h.SetHelmHold(true); }, 0, 0x08},
        {[](Helm& h) { h.SetLateralSlide(3); }, 0, 0x30},
        {[](Helm& h) { h.SetVerticalSlide(2); }, 0, 0x80},
        {[](Helm& h) { h.SetTrigger(1); }, 1, 0x01},
        {[](Helm& h) { h.SetPrimaryWeaponSelect(3); }, 1, 0x0C},
        {[](Helm& h) { h.SetSecondaryWeaponSelect(2); }, 1, 0x20},
        {[](Helm& h) { h.SetSecondaryWeaponSelect(7); }, 1, 0x30}, // only the low two bits are kept
    };
    for (const FieldCase& c : cases) {
        Helm helm;
        c.set(helm);
        // Setting a field also raises the changed mark; clearing it leaves only the field's own
        // bits to compare.
        helm.ClearChanged();
        auto expected = std::array<uint8_t, Helm::SIZE>{};
        expected[c.byte] = c.bits;
        EXPECT_EQ(expected, Bytes(helm)) << "byte " << c.byte << " bits " << int(c.bits);
    }
    // Neighbouring fields are now set together to show that no setter disturbs another. Byte 1,
    // for example, combines 3, 1 << 2 and 2 << 4 into 0x27.
    Helm helm;
    helm.SetLateralSlide(1);
    helm.SetVerticalSlide(2);
    helm.SetTrigger(3);
    helm.SetPrimaryWeaponSelect(1);
    helm.SetSecondaryWeaponSelect(2);
    helm.SetSwitch(true);
    EXPECT_EQ(1, helm.GetLateralSlide());
    EXPECT_EQ(2, helm.GetVerticalSlide());
    EXPECT_EQ(3, helm.GetTrigger());
    EXPECT_EQ(1, helm.GetPrimaryWeaponSelect());
    EXPECT_EQ(2, helm.GetSecondaryWeaponSelect());
    EXPECT_TRUE(helm.GetSwitch());
    EXPECT_FALSE(helm.GetSecondSwitch());
    EXPECT_FALSE(helm.GetHelmHold());
}

TEST(HelmTest, TheChangedMarkFollowsStoredValuesAndStaysUntilCleared) {
    Helm helm;
    helm.SetPitch(0.0);
    helm.SetSwitch(false);
    helm.SetTrigger(0);
    EXPECT_FALSE(helm.IsChanged());
    helm.SetPitch(0.004); // below one step: the stored byte stays 0
    EXPECT_FALSE(helm.IsChanged());
    helm.SetYaw(0.5);
    EXPECT_TRUE(helm.IsChanged());
    // Storing the same value again neither raises nor clears the mark; only ClearChanged takes it
    // away.
    helm.SetYaw(0.5);
    helm.SetSwitch(false);
    EXPECT_TRUE(helm.IsChanged());
    helm.ClearChanged();
    EXPECT_FALSE(helm.IsChanged());
    EXPECT_DOUBLE_EQ(63 / 127.0, helm.GetYaw());
    helm.SetHelmHold(true);
    EXPECT_TRUE(helm.IsChanged());
    EXPECT_TRUE(helm.GetHelmHold());
}

TEST(HelmTest, AnAxisOutsideTheUnitRangeIsRefused) {
    Helm helm;
    // There is no tolerance and no clamping: a value just above 1 is already refused.
    EXPECT_ASSERTION(helm.SetPitch(1.0000001), "fabs(t)<=1.0");
    EXPECT_ASSERTION(helm.SetThrottle(-1.5), "fabs(t)<=1.0");
}

TEST(HelmTest, ARecordFromOutsideKeepsItsAxesInRangeAndItsReservedBitsClear) {
    // As a signed byte 0x80 is -128, which would read as slightly less than -1, so it is raised to
    // -127 (0x81). The top two bits of byte 1 belong to no field and are dropped, turning 0xFF
    // into 0x3F.
    const uint8_t in[Helm::SIZE] = {0xFF, 0xFF, 0x80, 0x7F, 0x80, 0x00};
    const Helm helm = Helm::FromBytes(in);
    EXPECT_DOUBLE_EQ(-1.0, helm.GetPitch());
    EXPECT_DOUBLE_EQ(1.0, helm.GetYaw());
    EXPECT_DOUBLE_EQ(-1.0, helm.GetRoll());
    EXPECT_DOUBLE_EQ(0.0, helm.GetThrottle());
    const std::array<uint8_t, Helm::SIZE> expected = {0xFF, 0x3F, 0x81, 0x7F, 0x81, 0x00};
    EXPECT_EQ(expected, Bytes(helm));
    EXPECT_EQ(3, helm.GetSecondaryWeaponSelect());
}

TEST(HelmTest, ThePlayerHelmIsTheHelmAndThreeZeroBytes) {
    Helm helm;
    helm.SetRoll(-0.25);
    helm.SetSwitch(true);
    PlayerHelm player(helm);
    player.reserved[1] = 9; // never sent
    uint8_t out[PlayerHelm::SIZE];
    player.ToBytes(out);
    EXPECT_EQ(0, out[6] | out[7] | out[8]);
    EXPECT_EQ(helm, PlayerHelm::FromBytes(out).helm);
    // -0.25 * 127 is -31.75, cut toward zero to -31. Roll is the third axis, so it lands in byte
    // 4.
    EXPECT_EQ(static_cast<uint8_t>(int8_t(-31)), out[4]);
}
