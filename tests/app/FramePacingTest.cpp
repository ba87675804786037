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

// The capped loop rests until the next frame is due; it never rests past
// the moment a frame could be drawn, so the frames come when they did.
TEST(FramePacing, TheCappedLoopRestsUntilTheNextFrameIsDue) {
    struct Row {
        uint32_t now;
        bool interpolation;
        bool cap;
        uint32_t rest;
    } rows[] = {
        {1000, true, true, 33},  // a frame was just drawn
        {1010, true, true, 23},
        {1032, true, true, 1},
        {1033, true, true, 0},   // due
        {1050, true, true, 0},
        {1010, true, false, 0},  // uncapped: never rests
        {1063, true, false, 0},
        {1063, true, true, 33},  // the last packet is over a cycle old: rest until one comes
        {1063, false, true, 0},  // without interpolation no packet is awaited
    };
    for (const Row& row : rows) {
        FramePacing pacing(0);
        double factor;
        pacing.TakePacket(1, 1000);
        ASSERT_TRUE(pacing.ReadyToDraw(1000, true, true, &factor));
        EXPECT_EQ(row.rest, pacing.RestBefore(row.now, row.interpolation, row.cap)) << row.now;
        if (row.cap && row.rest == 0) {
            EXPECT_TRUE(pacing.ReadyToDraw(row.now, row.interpolation, true, &factor)) << row.now;
        }
        if (row.rest > 0 && row.rest < 33) {
            EXPECT_FALSE(pacing.ReadyToDraw(row.now + row.rest - 1, row.interpolation, true, &factor)) << row.now;
            EXPECT_TRUE(pacing.ReadyToDraw(row.now + row.rest, row.interpolation, true, &factor)) << row.now;
        }
    }
}

} // namespace
