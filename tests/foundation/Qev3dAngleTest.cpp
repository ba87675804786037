/*
 * Checks Normalize() against a table of angle triples, comparing both its changed flag and the
 * result left in place, then default construction and vector arithmetic.
 */
#include "foundation/Qev3dAngle.h"

#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(Qev3dAngle, NormalizeTakesOneTurnOffPitchAndRollAndTheRemainderOfYaw) {
    struct Case {
        Qev3dAngle in;
        Qev3dAngle out;
        bool changed;
    };
    // x and z lose a single turn (725 becomes 365, -725 becomes -365), so they can stay beyond
    // 360; y keeps the remainder, 725 - 2 * 360 = 5.
    const Case cases[] = {
        {{370, 370, 370}, {10, 10, 10}, true},
        {{725, 725, -725}, {365, 5, -365}, true},
        {{10, 20, 30}, {10, 20, 30}, false},
        {{360, -360, -360}, {0, 0, 0}, true},
        {{360 - 1e-11, 0, 0}, {-1e-11, 0, 0}, true}, // near 360 counts as 360
        {{359.9, -359.9, 0}, {359.9, -359.9, 0}, false},
    };
    for (const auto& c : cases) {
        Qev3dAngle a = c.in;
        EXPECT_EQ(c.changed, a.Normalize()) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_EQ(c.out, a) << a.x << " " << a.y << " " << a.z;
    }
}

TEST(Qev3dAngle, DefaultsToZeroAndAddsAsAVector) {
    const Qev3dAngle zero;
    EXPECT_EQ(Vector3d<double>(0, 0, 0), zero);
    const Qev3dAngle sum(Qev3dAngle(1, 2, 3) * 2.0 + Qev3dAngle(10, 20, 30));
    EXPECT_EQ(Vector3d<double>(12, 24, 36), sum);
}

} // namespace
