/*
 * Checks a matrix of three axis rows and a translation row: rotations, products, inverse, vector
 * transforms, stored bytes and the conversion of a direction to angles. Vectors multiply from the
 * left, as in v * m, and the expected values are worked out for that order. Several tests also
 * follow the rotation counter: rotations raise it, assignment and storage carry it over, and
 * products, the inverse and the constructor that takes a new translation start it at 0.
 */
#include "foundation/QevDoubleMatrix.h"

#include <cmath>

#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

using V = Vector3d<double>;

void ExpectRows(const QevDoubleMatrix& m, const V& r0, const V& r1, const V& r2, const V& t) {
    EXPECT_EQ(r0, m[0]);
    EXPECT_EQ(r1, m[1]);
    EXPECT_EQ(r2, m[2]);
    EXPECT_EQ(t, m[3]);
}

// Looks at the three axis rows only: unit length and mutually perpendicular, within what isEqual
// and isZero accept. The translation row is not examined.
bool Orthonormal(const QevDoubleMatrix& m) {
    return isEqual(m[0].Length(), 1) && isEqual(m[1].Length(), 1) && isEqual(m[2].Length(), 1) &&
           isZero(m[0].Dot(m[1])) && isZero(m[1].Dot(m[2])) && isZero(m[2].Dot(m[0]));
}

TEST(QevDoubleMatrix, QuarterTurnAboutOwnZIsExact) {
    QevDoubleMatrix m;
    m.RotateAboutZAxis(90);
    // Exact zeros: cos(90 degrees) is flushed.
    EXPECT_EQ(0.0, m[0].x);
    ExpectRows(m, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    EXPECT_EQ(V(0, 1, 0), V(1, 0, 0) * m);
    EXPECT_EQ(1, m.RotationCount());
}

TEST(QevDoubleMatrix, OwnAxisRotationsKeepTheirAxis) {
    struct Case {
        void (QevDoubleMatrix::*rotate)(double);
        // The row of the axis being turned about. It must come through unchanged, while the next
        // row, (fixedRow + 1) % 3, must differ.
        int fixedRow;
    };
    const Case cases[] = {{&QevDoubleMatrix::RotateAboutXAxis, 0},
                          {&QevDoubleMatrix::RotateAboutYAxis, 1},
                          {&QevDoubleMatrix::RotateAboutZAxis, 2},
                          {&QevDoubleMatrix::RotateAboutOwnX, 0}};
    for (const auto& c : cases) {
        QevDoubleMatrix m;
        // Starts from a tilted matrix, so that its own axes differ from the world axes and a turn
        // about the wrong kind of axis would move the fixed row.
        m.RotateAboutYAxis(30);
        m.RotateAboutXAxis(20);
        m.SetTranslation({1, 2, 3});
        const QevDoubleMatrix before = m;
        (m.*c.rotate)(37);
        EXPECT_EQ(before[c.fixedRow], m[c.fixedRow]) << c.fixedRow;
        EXPECT_FALSE(before[(c.fixedRow + 1) % 3] == m[(c.fixedRow + 1) % 3]);
        EXPECT_EQ(before.Translation(), m.Translation());
        EXPECT_TRUE(Orthonormal(m));
        // Angles within the zero tolerance change nothing, not even the counter.
        const QevDoubleMatrix after = m;
        (m.*c.rotate)(9e-11);
        EXPECT_EQ(after.RotationCount(), m.RotationCount());
    }
}

TEST(QevDoubleMatrix, AnglesWrapAndAreBounded) {
    const V axis = V(1, 2, 3).Normalized();
    QevDoubleMatrix a, b, c;
    a.Rotate(axis, 370);
    // 370 - 360 and -350 + 360 both give this 10 degree turn. The 370 result is compared component
    // by component as plain doubles, so it must match exactly.
    b.Rotate(axis, 10);
    c.Rotate(axis, -350);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b[i].x, a[i].x);
        EXPECT_EQ(b[i].y, a[i].y);
        EXPECT_EQ(b[i].z, a[i].z);
        EXPECT_EQ(b[i], c[i]);
    }
    // The limit of ten full turns is exclusive and applies to both signs: 3600 and -3600 are
    // already refused.
    EXPECT_ASSERTION(a.Rotate(axis, 3600), "fabs(angle) < 360.0*10");
    EXPECT_ASSERTION(a.Rotate(axis, -3600), "fabs(angle) < 360.0*10");
    EXPECT_ASSERTION(a.SetAxisRotation(axis, 3600), "fabs(angle) < 360.0*10");
    // Just inside the limit, so this call has to go through without an assertion.
    a.Rotate(axis, 3599.9);
}

TEST(QevDoubleMatrix, ReorthonormalisesAfter200Rotations) {
    QevDoubleMatrix m;
    for (int i = 0; i < 200; ++i) m.RotateAboutXAxis(1.7);
    EXPECT_EQ(200, m.RotationCount());
    // The counter stood at 200 without a reset; it is the next rotation, about whichever axis,
    // that cleans up the rows and leaves it at 0.
    m.RotateAboutYAxis(0.3);
    EXPECT_EQ(0, m.RotationCount());
    EXPECT_TRUE(Orthonormal(m));
}

TEST(QevDoubleMatrix, OrthoNormalizeKeepsTheZDirection) {
    // Axes that are neither of unit length nor quite perpendicular. Z may only be rescaled, so the
    // other two have to adjust to it.
    QevDoubleMatrix m(1.1, 0.1, 0, 0, 0.9, 0.05, 0, 0.02, 2.0, 5, 6, 7);
    const V z = m.ZAxis().Normalized();
    m.OrthoNormalize();
    EXPECT_EQ(z.x, m.ZAxis().x);
    EXPECT_EQ(z.y, m.ZAxis().y);
    EXPECT_EQ(z.z, m.ZAxis().z);
    EXPECT_TRUE(Orthonormal(m));
    EXPECT_EQ(V(5, 6, 7), m.Translation());
}

TEST(QevDoubleMatrix, TransposedCopyIsTheInverse) {
    QevDoubleMatrix m;
    m.RotateAboutXAxis(33);
    m.RotateAboutZAxis(-71);
    m.SetTranslation({10, -20, 5});
    const QevDoubleMatrix inverse = m.TransposedCopy();
    const V p(3, 4, -5);
    // The inverse has to undo the shift as well as the turn. A merely negated translation would
    // not do, since it must also be turned back.
    EXPECT_EQ(p, (p * m) * inverse);
    const QevDoubleMatrix identity = m * inverse;
    ExpectRows(identity, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    EXPECT_EQ(0, inverse.RotationCount());
}

TEST(QevDoubleMatrix, ProductsApplyTheLeftOperandFirst) {
    QevDoubleMatrix t1, t2;
    t1.SetTranslationMatrix({1, 2, 3});
    t2.SetTranslationMatrix({10, 20, 30});
    ExpectRows(t1 * t2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {11, 22, 33});
    // Unlike *, the ^ product combines the rotations only, so both translations drop out and zero
    // is left.
    ExpectRows(t1 ^ t2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});

    QevDoubleMatrix turn;
    turn.RotateAboutZAxis(90);
    // Translate, then turn: the translation is turned too.
    EXPECT_EQ(V(-2, 1, 3), (t1 * turn).Translation());
    // Turn first, then translate: nothing turns the translation afterwards, so it stays (1, 2, 3).
    EXPECT_EQ(V(1, 2, 3), (turn * t1).Translation());
    const V p(1, 0, 0);
    EXPECT_EQ((p * t1) * turn, p * (t1 * turn));
    EXPECT_EQ(0, (turn * t1).RotationCount());
}

TEST(QevDoubleMatrix, VectorTransforms) {
    QevDoubleMatrix m;
    m.RotateAboutZAxis(90);
    m.SetTranslation({5, 0, 0});
    // The turn takes (1, 0, 0) to (0, 1, 0) and the translation adds (5, 0, 0). Rotate() and
    // RotateBy() leave the translation out, which suits directions as opposed to points.
    EXPECT_EQ(V(5, 1, 0), V(1, 0, 0) * m);
    EXPECT_EQ(V(0, 1, 0), V(1, 0, 0).Rotate(m));
    V p(1, 0, 0), d(1, 0, 0);
    p *= m;
    d.RotateBy(m);
    EXPECT_EQ(V(5, 1, 0), p);
    EXPECT_EQ(V(0, 1, 0), d);
}

TEST(QevDoubleMatrix, SetAxisRotationReplacesTheMatrix) {
    QevDoubleMatrix m;
    m.RotateAboutYAxis(90);
    m.SetTranslation({1, 1, 1});
    // Own X is now (0, 0, -1): the matrix becomes a quarter turn about it.
    ASSERT_EQ(Vector3d<double>(0, 0, -1), m.XAxis());
    // A turn of 90 about -z equals one of -90 about z: x goes to (0, -1, 0) and y to (1, 0, 0).
    // The old translation (1, 1, 1) is dropped.
    m.SetRotationAboutOwnX(90);
    ExpectRows(m, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    QevDoubleMatrix n;
    n.SetRotationAboutOwnY(0);
    ExpectRows(n, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
}

TEST(QevDoubleMatrix, ConstructorsAndAssignment) {
    QevDoubleMatrix counted;
    counted.RotateAboutXAxis(10);
    QevDoubleMatrix assigned;
    assigned = counted;
    EXPECT_EQ(1, assigned.RotationCount());
    const QevDoubleMatrix placed(counted, {7, 8, 9});
    EXPECT_EQ(0, placed.RotationCount());
    EXPECT_EQ(counted.YAxis(), placed.YAxis());
    EXPECT_EQ(V(7, 8, 9), placed.Translation());
    QevDoubleMatrix cleared = placed;
    cleared.Clear();
    ExpectRows(cleared, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    // IsValid() does not ask for unit axes: a matrix of zeros passes.
    EXPECT_TRUE(cleared.IsValid());
}

TEST(QevDoubleMatrix, StoredFormIs106TaggedBytes) {
    QevDoubleMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    for (int i = 0; i < 3; ++i) m.RotateAboutZAxis(1e-3); // counter 3
    DataBuffer buffer;
    m.Write(&buffer);
    ASSERT_EQ(106u, buffer.StoredDataSize());
    // Each item sits behind its 4-byte size: 2 bytes of counter (3, low byte first), then 96 bytes
    // for twelve doubles, so 4 + 2 + 4 + 96 = 106.
    const unsigned char head[] = {2, 0, 0, 0, 3, 0, 96, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(head, buffer.Data(), sizeof head));
    double t0;
    // The doubles begin at byte 10, and nine axis components come before the x of the translation.
    std::memcpy(&t0, buffer.Data() + 10 + 9 * 8, 8);
    EXPECT_EQ(m.Translation().x, t0);

    QevDoubleMatrix back(&buffer);
    EXPECT_EQ(3, back.RotationCount());
    // Compares raw bytes, so the doubles must survive bit for bit and not just nearly.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, std::memcmp(&m[i], &back[i], sizeof(V))) << i;
    EXPECT_TRUE(buffer.IsReadDone());
}

TEST(QevDoubleMatrix, DirectionToAnglesUsesSignedSquaredCosines) {
    struct Case {
        V direction;
        V angles;
    };
    // The cosine is squared with its sign kept before the arc cosine is taken. At 45 degrees,
    // 0.7071 squared is 0.5, which gives 60 and not 45; a cosine of -1 stays -1 and gives 180. A
    // zero direction gives zero angles.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}},
        {{0, 0, -1}, {180, 180, 0}},
        {{1, 0, 1}, {0, 60, -90}},   // a 45 degree direction gives 60
        {{-1, 0, 1}, {0, -60, 90}},
        {{0, 1, 1}, {-60, 0, 0}},
        {{0, -1, 1}, {60, 0, 180}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Qev3dAngle a = QevDoubleMatrix::DirectionToAngles(c.direction);
        EXPECT_EQ(c.angles, a) << c.direction.x << " " << c.direction.y << " " << c.direction.z << " -> "
                               << a.x << " " << a.y << " " << a.z;
    }
}

} // namespace
