/*
 * Checks the scalar helpers and shared constants at the inputs where their results change. The
 * first test gathers its calls in a table and loops over it, while the others compare one value at
 * a time. Comparison is exact even for doubles, so a constant has to match to the last bit.
 */
#include "foundation/Scalar.h"

#include "foundation/Constants.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(Scalar, ToleranceBoundsFallWhereTheyDo) {
    struct Case {
        const char* name;
        bool actual, expected;
    };
    // The calls run while this array is built; the loop only compares. At a difference of exactly
    // 1e-10 isZero is already false but isEqual still true.
    const Case cases[] = {
        {"isZero(0)", isZero(0.0), true},
        {"isZero(9.9e-11)", isZero(9.9e-11), true},
        {"isZero(1e-10) strict", isZero(1e-10), false},
        {"isZero(-1e-10) strict", isZero(-1e-10), false},
        {"isEqual(2e-10, 1e-10) inclusive", isEqual(2e-10, 1e-10), true},
        {"isEqual(0, 1e-10) inclusive", isEqual(0, 1e-10), true},
        {"isEqual(0, 1.1e-10)", isEqual(0, 1.1e-10), false},
        {"isNegligable(1e-6): bound is 1e-6f", isNegligable(1e-6), false},
        {"isNegligable(9.99e-7)", isNegligable(9.99e-7), true},
        {"isNegligable(-9.99e-7)", isNegligable(-9.99e-7), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual) << c.name;
    // The float nearest 1e-6 widens to a double just below 1e-6, which is why 1e-6 itself falls
    // outside the bound above.
    EXPECT_EQ(9.999999974752427e-7, TINY_DELTA_DOUBLE);
}

TEST(Scalar, SignsAndClamp) {
    EXPECT_EQ(1.0, sign(0.0));
    EXPECT_EQ(1.0, sign(-0.0));
    EXPECT_EQ(-1.0, sign(-1e-300));
    EXPECT_EQ(-1, Sign(-7));
    EXPECT_EQ(0, Sign(0));
    EXPECT_EQ(1, Sign(3));
    EXPECT_EQ(4.0, sqr(-2.0));
    EXPECT_EQ(2.0, Clamp(5.0, 1.0, 2.0));
    EXPECT_EQ(1.0, Clamp(-5.0, 1.0, 2.0));
    EXPECT_EQ(1.5, Clamp(1.5, 1.0, 2.0));
    EXPECT_ASSERTION(Clamp(1.5, 2.0, 1.0), "_min <= _max");
}

TEST(Constants, HeaderValues) {
    EXPECT_EQ(0.0625f, GAME_CYCLE_TIME_FLOAT);
    EXPECT_EQ(0.03125f, HALF_GAME_CYCLE_TIME_FLOAT);
    EXPECT_EQ(0.0625, GAME_CYCLE_TIME);
    EXPECT_EQ(0.0625, GAME_CYCLES_PER_SECOND_INVERSE);
    EXPECT_EQ(0.016, GAME_CYCLES_PER_MILLISECOND);
    EXPECT_EQ(180.0 / 3.141592653589793, RADIANS_TO_DEGREES);
    EXPECT_EQ(3.141592653589793 / 180.0, DEGREES_TO_RADIANS);
    EXPECT_EQ(RADIANS_TO_DEGREES, DEGREES_PER_RADIAN);
    EXPECT_EQ(DEGREES_TO_RADIANS, RADIANS_PER_DEGREE);
    EXPECT_EQ(-RADIANS_TO_DEGREES, SIGNED_RADIANS_TO_DEGREES[1]);
    EXPECT_EQ(&SIGNED_RADIANS_TO_DEGREES[0], &signsFloat[0]);
    EXPECT_EQ(32, CYCLES_IN_2_SECONDS);
    // At 16 cycles a second, 360 gives 22.5 with its fraction kept, while the value for 20 must be
    // 1, not 1.25.
    EXPECT_EQ(1, PER_CYCLE_20);
    EXPECT_EQ(22.5, PER_CYCLE_360);
    EXPECT_EQ(Vector3d<double>(5, 8, 5), DEFAULT_VECTOR);
    EXPECT_EQ(Vector3d<double>(1, 0, 0), identityMatrix.XAxis());
    EXPECT_EQ(Vector3d<double>(0, 0, 0), identityMatrix.Translation());
    EXPECT_EQ(0, identityMatrix.RotationCount());
}

} // namespace
