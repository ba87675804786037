// The render loop's skip and draw rules.
#include <gtest/gtest.h>

#include <string>

#include "app/FramePacing.h"

namespace {

// One pass per character: 'S' a packet taken and its frame skipped, 'D' drawn.
std::string Passes(int waiting, int count) {
    FramePacing pacing(0);
    uint32_t now = 1000;
    std::string result;
    for (int i = 0; i < count; ++i, now += 40) {
        double factor;
        const bool skip = pacing.TakePacket(waiting, now);
        result += !skip && pacing.ReadyToDraw(now, true, true, &factor) ? 'D' : 'S';
    }
    return result;
}

TEST(FramePacing, SkipTable) {
    struct Row {
        int waiting;
        const char* passes;
    } rows[] = {
        {1, "DDDDDDDDDD"},
        {2, "SSSSDSSSSD"},
        {3, "SSSSDSSSSD"},
        {5, "SSSSDSSSSD"},
        {6, "SSSSSSSSSS"},
        {9, "SSSSSSSSSS"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.passes, Passes(row.waiting, 10)) << row.waiting << " waiting";
}

TEST(FramePacing, ABacklogFallingToFiveIsShownOnceFourWereSkipped) {
    FramePacing pacing(0);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(pacing.TakePacket(6, 0));
    EXPECT_FALSE(pacing.TakePacket(5, 0));
    EXPECT_EQ(0, pacing.SkipCount());
}

TEST(FramePacing, WithoutPacketsFramesAreDrawnOnlyWhileTheLastIsAtMostOneCycleOld) {
    FramePacing pacing(1000);
    double factor;
    EXPECT_TRUE(pacing.ReadyToDraw(1040, true, true, &factor));
    EXPECT_DOUBLE_EQ(40 / 62.0, factor);
    EXPECT_TRUE(pacing.ReadyToDraw(1062, true, false, &factor));
    EXPECT_DOUBLE_EQ(1.0, factor);
    EXPECT_FALSE(pacing.ReadyToDraw(1063, true, false, &factor));
    pacing.TakePacket(1, 1100);
    EXPECT_TRUE(pacing.ReadyToDraw(1110, true, false, &factor));
}

TEST(FramePacing, CappedFramesAreAtLeast33msApart) {
    FramePacing pacing(0);
    double factor;
    std::string drawn;
    for (uint32_t now = 100; now < 200; now += 11) {
        pacing.TakePacket(1, now);
        drawn += pacing.ReadyToDraw(now, true, true, &factor) ? 'D' : '-';
    }
    EXPECT_EQ("D--D--D--D", drawn);
    FramePacing uncapped(0);
    for (uint32_t now = 100; now < 110; ++now) {
        uncapped.TakePacket(1, now);
        EXPECT_TRUE(uncapped.ReadyToDraw(now, true, false, &factor));
    }
}

TEST(FramePacing, WithoutInterpolationTheFactorIsZeroAndNeverBlocks) {
    FramePacing pacing(0);
    double factor = -1;
    EXPECT_TRUE(pacing.ReadyToDraw(5000, false, false, &factor));
    EXPECT_EQ(0.0, factor);
}

} // namespace
