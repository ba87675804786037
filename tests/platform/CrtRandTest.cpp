/*
 * Checks CrtRand against the known output of the Visual C++ runtime's rand, for a generator of its
 * own and for the process-wide one.
 */
#include "platform/sys/CrtRand.h"

#include <gtest/gtest.h>

namespace {

TEST(CrtRand, ReproducesTheRuntimeSequence) {
    plat::CrtRand rand(1);
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464})
        EXPECT_EQ(expected, rand.Next());
    // Seeding again must restart the sequence, not continue it.
    rand.Seed(1);
    EXPECT_EQ(41, rand.Next());
}

TEST(CrtRand, StaysWithinRandMax) {
    plat::CrtRand rand(12345);
    for (int i = 0; i < 100000; ++i) {
        int v = rand.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, plat::kCrtRandMax);
    }
}

TEST(CrtRand, ProcessWideGeneratorFollowsSrand) {
    plat::CrtSrand(1);
    EXPECT_EQ(41, plat::CrtRandom());
    EXPECT_EQ(18467, plat::CrtRandom());
    plat::CrtSrand(1);
    EXPECT_EQ(41, plat::CrtRandom());
}

} // namespace
