/*
 * Pins the generator to known sequences and checks its ranges and rounding. The draws depend on
 * the global seed as well as on the three constructor numbers, so a test that changes the seed
 * does so through SeedScope.
 */
#include "foundation/RandomNumberGenerator.h"

#include "tests/fakes/AssertionCatcher.h"

namespace {

// Restores the global seed that every other test expects.
struct SeedScope {
    explicit SeedScope(uint16_t seed) { SetRandomSeed(seed); }
    ~SeedScope() { SetRandomSeed(0xFFFF); }
};

double Unit(unsigned r) { return r * (1.0 / 65535.0); }

TEST(RandomNumberGenerator, SameSeedsGiveTheSameSequenceEverywhere) {
    struct Case {
        uint16_t seed;
        unsigned a, b, c;
        unsigned first[3];
    };
    const Case cases[] = {
        {0xFFFF, 1, 2, 3, {0, 17870, 36618}},
        {0, 100, 200, 300, {55217, 28824, 39170}},
    };
    for (const auto& c : cases) {
        // Lives for one case only, so the seed is back at 0xFFFF once the loop is done.
        SeedScope scope(c.seed);
        RandomNumberGenerator rng(c.a, c.b, c.c);
        for (unsigned r : c.first) EXPECT_EQ(Unit(r), rng.RandomUnit()) << r;
    }
    EXPECT_EQ(0xFFFF, GetRandomSeed());
}

TEST(RandomNumberGenerator, StaysInItsRanges) {
    RandomNumberGenerator rng(7, 8, 9);
    for (int i = 0; i < 20000; ++i) {
        const double u = rng.RandomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const double r = rng.RandomRange(-2.0, 3.0);
        ASSERT_GE(r, -2.0);
        ASSERT_LT(r, 3.0);
        const int n = rng.RandomInt(0, 5);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 5);
    }
    // RandomInt includes both ends, so equal bounds are valid and leave one result; RandomRange
    // excludes its upper end.
    EXPECT_EQ(5, rng.RandomInt(5, 5));
    EXPECT_ASSERTION(rng.RandomInt(6, 5), "min <= max");
    EXPECT_ASSERTION(rng.RandomRange(1.0, 0.5), "min <= max");
}

TEST(RandomNumberGenerator, RandomIntTruncatesTowardZero) {
    // Under seed 0xFFFF, (1, 2, 3) draws 0 first: -3 + 0 * 7 = -3 exactly,
    // then 17870/65535 * 7 - 3 = -1.09, truncated to -1 (not floored to -2).
    RandomNumberGenerator rng(1, 2, 3);
    EXPECT_EQ(-3, rng.RandomInt(-3, 3));
    EXPECT_EQ(-1, rng.RandomInt(-3, 3));
}

} // namespace
