/*
 * Checks vector arithmetic to the last bit by comparing the bytes of whole vectors, and then the
 * deliberately looser comparisons, which allow a small tolerance. The float vector is checked for
 * computing in double and rounding at the end.
 */
#include "foundation/Vector3d.h"

#include <cstring>

#include "tests/fakes/AssertionCatcher.h"

namespace {

using V = Vector3d<double>;

// Bitwise equality: these operations must be bit-identical everywhere.
void ExpectSame(const V& expected, const V& actual) {
    // Bytes also tell 0.0 from -0.0, which a numeric comparison treats as equal.
    EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(V)))
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST(Vector3d, Arithmetic) {
    const V a(1, 2, 3), b(4, -5, 6);
    ExpectSame(V(5, -3, 9), a + b);
    ExpectSame(V(-3, 7, -3), a - b);
    ExpectSame(V(-1, -2, -3), -a);
    ExpectSame(V(2, 4, 6), a * 2.0);
    EXPECT_EQ(1 * 4 - 2 * 5 + 3 * 6, a.Dot(b));
    ExpectSame(V(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4), a ^ b);
    ExpectSame(V(0, 0, 1), V(1, 0, 0) ^ V(0, 1, 0));
    EXPECT_EQ(14.0, a.LengthSquared());
    // Adding b and taking a away again leaves b exactly, as these small whole numbers do not
    // round.
    V c = a;
    c += b;
    c -= a;
    c *= 3.0;
    ExpectSame(b * 3.0, c);
}

TEST(Vector3d, DivisionMultipliesByTheReciprocal) {
    const V a(1, 2, 10);
    // Multiplying by a rounded reciprocal can differ from a true division in the last bit, so the
    // expected value is computed the same way.
    ExpectSame(a * (1.0 / 3.0), a / 3.0);
    V b = a;
    b /= 3.0;
    ExpectSame(a * (1.0 / 3.0), b);
}

TEST(Vector3d, NormalizeLeavesAZeroVectorAlone) {
    V zero(0, 0, 0);
    zero.Normalize();
    ExpectSame(V(0, 0, 0), zero);
    ExpectSame(V(0, 0, 0), zero.Normalized());
    const V v(3, 0, 4);
    ExpectSame(v * (1.0 / 5.0), v.Normalized());
    V w = v;
    w.SetLength(10);
    EXPECT_EQ(V(6, 0, 8), w);
}

TEST(Vector3d, ToleranceComparisons) {
    // Equality accepts a difference of 1e-10 in a component but not 1e-9, while IsZero already
    // refuses 1e-10 and IsNegligable refuses 1e-6.
    EXPECT_TRUE(V(0, 2, 0) == V(1e-10, 2, -1e-10));
    EXPECT_FALSE(V(1, 2, 3) == V(1, 2, 3 + 1e-9));
    EXPECT_TRUE(V(9e-11, -9e-11, 0).IsZero());
    EXPECT_FALSE(V(1e-10, 0, 0).IsZero());
    EXPECT_TRUE(V(9e-7, 0, -9e-7).IsNegligable());
    EXPECT_FALSE(V(0, 1e-6, 0).IsNegligable());
}

TEST(Vector3d, FloatVectorComputesInDouble) {
    const Vector3d<float> f(1.0f, 2.0f, 3.0f);
    const Vector3d<float> scaled = f * 0.1;
    EXPECT_EQ(float(1.0 * 0.1), scaled.x);
    EXPECT_EQ(float(3.0 * 0.1), scaled.z);
    const Vector3d<double> widened(f);
    EXPECT_EQ(2.0, widened.y);
    const Vector3d<float> narrowed(Vector3d<double>(0.1, 0.2, 0.3));
    EXPECT_EQ(0.1f, narrowed.x);
    Vector3d<float> zero(0.0f, 0.0f, 0.0f);
    zero.Normalize();
    EXPECT_EQ(0.0f, zero.Length());
    static_assert(sizeof(Vector3d<float>) == 12);
}

} // namespace
