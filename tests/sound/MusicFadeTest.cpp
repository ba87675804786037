// Fade-outs: progress through a range of samples and the volume it gives.
#include <gtest/gtest.h>

#include "sound/music/MusicFade.h"

// A percentage is cut down, not rounded: at 1499, 499 of 1000 samples are done, 49.9%, and the
// fade answers 49. Both ends count as not fading, with 0% at 1000 and 100% at 2000, and positions
// outside the range stay at those two values.
TEST(MusicFade, ProgressAndActivityOverARange) {
    struct Case {
        int current, pct;
        bool fading;
    } cases[] = {{999, 0, false},  {1000, 0, false},  {1001, 0, true},   {1499, 49, true},
                 {1500, 50, true}, {1999, 99, true},  {2000, 100, false}, {5000, 100, false}};
    MusicFade fade;
    EXPECT_FALSE(fade.IsFading());
    fade.SetTimes(Samples(1000), Samples(2000));
    for (const Case& c : cases) {
        fade.SetCurrent(Samples(c.current));
        EXPECT_EQ(fade.GetPctOfTime(), c.pct) << c.current;
        EXPECT_EQ(fade.IsFading(), c.fading) << c.current;
        EXPECT_DOUBLE_EQ(fade.GetVolumeFactor(), (100.0 - c.pct) / 100.0) << c.current;
    }
}

TEST(MusicFade, EdgeRanges) {
    MusicFade empty;
    // The start equals the end, so there is no length to divide by, and no position may count as
    // fading.
    empty.SetTimes(Samples(10), Samples(10));
    for (int current : {9, 10, 11}) {
        empty.SetCurrent(Samples(current));
        EXPECT_FALSE(empty.IsFading()) << current;
    }
    // Late in a long wave: the percentage must not overflow.
    MusicFade late;
    late.SetTimes(Samples(2000000000), Samples(2100000000));
    // 50,000,000 samples into the range, times 100, is 5,000,000,000, more than a signed 32-bit
    // integer holds.
    late.SetCurrent(Samples(2050000000));
    EXPECT_EQ(late.GetPctOfTime(), 50);
    EXPECT_DOUBLE_EQ(MusicFadeDatabase::Instance().GetVolumeFactor(NORMAL_FADE, 0), 1.0);
    EXPECT_DOUBLE_EQ(MusicFadeDatabase::Instance().GetVolumeFactor(NORMAL_FADE, 100), 0.0);
    EXPECT_DOUBLE_EQ(MusicFadeDatabase::Instance().GetVolumeFactor(NORMAL_FADE, 37), 0.63);
}
