/*
 * Checks that AIEmotionalState and AIStdOppProcedure keep their values through a fixed byte image,
 * and that values out of range raise an assertion. The tests write raw numbers at set offsets,
 * build an object with FromImage, query its getters, then compare the bytes ToImage gives back.
 * Junk is put in bytes outside the fields, so that using them or passing them on would show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ai/AIEmotionalState.h"
#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(AIEmotionalStateTest, FactionsStartLevelAndOthersAreReported) {
    // Faction -1 is accepted like 0 and 25; the nearest values outside on either side, -2 and 26,
    // must assert.
    for (int faction : {-1, 0, 25}) {
        const AIEmotionalState state(faction);
        EXPECT_TRUE(state.GetFlag());
        EXPECT_EQ(0.0, state.FearAndCourage());
        EXPECT_EQ(0.0, state.FearAndCourageDefault());
        EXPECT_EQ(0.0, state.CautionAndRage());
        EXPECT_EQ(0.0, state.CautionAndRageDefault());
    }
    EXPECT_ASSERTION(AIEmotionalState(26), "fType < NUMBER_OF_FACTION_TYPES");
    EXPECT_ASSERTION(AIEmotionalState(-2), "fType >= INVALID_FACTION_TYPE");
}

TEST(AIEmotionalStateTest, ImagesCarryTheFieldsAndOnlyTheFields) {
    AIEmotionalState::Image image{};
    const double values[4] = {0.5, -0.25, 1.0, -1.0};
    for (int i = 0; i < 4; ++i)
        std::memcpy(&image[16 + 8 * i], &values[i], 8);
    // A new state reports true for this flag, so a zero here shows that FromImage takes it from
    // the image.
    image[8] = 0;
    // Whatever the ignored bytes hold does not matter.
    std::memset(&image[0], 0xAB, 8);
    std::memset(&image[9], 0xCD, 7);
    const AIEmotionalState read = AIEmotionalState::FromImage(image.data());
    EXPECT_FALSE(read.GetFlag());
    EXPECT_EQ(0.5, read.FearAndCourage());
    EXPECT_EQ(-0.25, read.FearAndCourageDefault());
    EXPECT_EQ(1.0, read.CautionAndRage());
    EXPECT_EQ(-1.0, read.CautionAndRageDefault());
    // Written back, the ignored bytes are zeros.
    const AIEmotionalState::Image back = read.ToImage();
    for (int i : {0, 7, 9, 15})
        EXPECT_EQ(0, back[i]) << i;
    EXPECT_EQ(0, std::memcmp(&back[16], &image[16], 32));
    EXPECT_TRUE(read.IsInRange());

    // Only the double at offset 16 changes; the other three stay valid, so the failing check must
    // be the one on mFearAndCourage.
    const double tooBrave = 1.5;
    std::memcpy(&image[16], &tooBrave, 8);
    EXPECT_ASSERTION(AIEmotionalState::FromImage(image.data()), "(mFearAndCourage >= -1.0) && (mFearAndCourage <= 1.0)");

    DataBuffer out;
    std::unique_ptr<AIEmotionalState>(read.Clone())->Write(&out);
    EXPECT_EQ(1u + 4 * 8 + 5 * 4, out.StoredDataSize()); // five tagged items
}

TEST(AIEmotionalStateTest, ProcedureImagesRoundTrip) {
    const AIStdOppProcedure fresh;
    EXPECT_EQ(-1, fresh.ProcedureIndex());
    EXPECT_EQ(0.0f, fresh.PrimaryTargetPriority());
    AIStdOppProcedure::Image image = fresh.ToImage();
    // Bytes 16 to 19 hold the index, which is -1 in a fresh object and so not made of zero bytes.
    for (unsigned i = 0; i < AIStdOppProcedure::IMAGE_SIZE; ++i)
        if (i < 16 || i > 19) {
            EXPECT_EQ(0, image[i]) << i;
        }

    const float priority = 0.75f, retreat = 0.5f;
    const int32_t index = 3;
    std::memcpy(&image[8], &priority, 4);
    std::memcpy(&image[12], &retreat, 4);
    std::memcpy(&image[16], &index, 4);
    // The switches lie in two runs: byte 5 answers as Switch(1), byte 22 as Switch(4).
    image[5] = 1;
    image[22] = 1;
    image[0] = image[6] = image[23] = 0xEE; // ignored
    const AIStdOppProcedure read = AIStdOppProcedure::FromImage(image.data());
    EXPECT_EQ(0.75f, read.PrimaryTargetPriority());
    EXPECT_EQ(0.5f, read.RetreatDamageLevel());
    EXPECT_EQ(3, read.ProcedureIndex());
    EXPECT_FALSE(read.Switch(0));
    EXPECT_TRUE(read.Switch(1));
    EXPECT_TRUE(read.Switch(4));
    const AIStdOppProcedure::Image back = read.ToImage();
    EXPECT_EQ(0, back[0]);
    EXPECT_EQ(0, back[23]);
    // The two comparisons cover bytes 4 to 5 and 8 to 22, leaving out the junk at 0, 6 and 23.
    EXPECT_EQ(0, std::memcmp(&back[4], &image[4], 2));
    EXPECT_EQ(0, std::memcmp(&back[8], &image[8], 15));

    const float tooHigh = 2.0f;
    std::memcpy(&image[12], &tooHigh, 4);
    EXPECT_ASSERTION(AIStdOppProcedure::FromImage(image.data()),
                     "(proto.mRetreatDamageLevel >=0.0) && (proto.mRetreatDamageLevel <=1.0)");
}

} // namespace
