/*
 * Checks the helper that picks an axis for a vector, and the plane built from a triangle's three
 * corners. The plane cases use axis-parallel legs of whole lengths, so results can be compared
 * exactly and worked out by hand. The last test sends a plane through ofpstream and ifpstream and
 * then cuts the file short to see that a failed read changes nothing.
 */
#include "foundation/Geometry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/fakes/AssertionCatcher.h"

namespace {

using V = Vector3d<double>;

// The axis follows the component with the smallest absolute value, and a tie goes to the earlier
// one: {-2, 2, 5} ties x with y and gives x, {5, -2, 2} ties y with z and gives y.
TEST(Geometry, LeastAlignedAxis) {
    struct Case {
        V v, axis;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 0, 0}},      {{3, -1, 2}, {0, 1, 0}},  {{0.5, 2, 0.1}, {0, 0, 1}},
        {{-2, 2, 5}, {1, 0, 0}},     {{5, -2, 2}, {0, 1, 0}},  {{0, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.axis, LeastAlignedAxis(c.v)) << c.v.x << " " << c.v.y << " " << c.v.z;
}

TEST(TrianglePlane, FindsTheRightAngleAtEachCorner) {
    struct Case {
        const char* name;
        V a, b, c;
        double width, height;
        V r0, r1, r2, corner;
    };
    // Legs of 2 and 3 would show a swap of width and height. Row 0 runs along the width leg, row 1
    // against the height leg, row 2 is the normal and row 3 the corner with the right angle. Here
    // row 0 cross row 1 is the opposite of row 2.
    const Case cases[] = {
        {"at a", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, 2, 3, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}},
        {"at c", {0, 3, 0}, {2, 0, 0}, {0, 0, 0}, 2, 3, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}},
        {"at b", {0, 3, 1}, {0, 0, 1}, {2, 0, 1}, 2, 3, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const TrianglePlane plane(c.a, c.b, c.c);
        EXPECT_EQ(c.width, plane.GetWidth()) << c.name;
        EXPECT_EQ(c.height, plane.GetHeight()) << c.name;
        EXPECT_EQ(c.r0, plane.GetFrame()[0]) << c.name;
        EXPECT_EQ(c.r1, plane.GetFrame()[1]) << c.name;
        EXPECT_EQ(c.r2, plane.GetFrame()[2]) << c.name;
        EXPECT_EQ(c.corner, plane.GetFrame()[3]) << c.name;
    }
    const TrianglePlane unset;
    EXPECT_EQ(V(0, 0, 1), unset.GetFrame().ZAxis());
}

TEST(TrianglePlane, WithoutARightAngleTheLegsRunFromTheFirstCorner) {
    // None of the three corners has a zero dot product (1, 3 and 0.25). Row 1 still comes out
    // square to the first leg instead of following the slanted one to {0.5, 1, 0}.
    const TrianglePlane plane({0, 0, 0}, {2, 0, 0}, {0.5, 1, 0});
    EXPECT_EQ(2.0, plane.GetWidth());
    EXPECT_EQ(V(0, 0, 1), plane.GetFrame()[2]);
    EXPECT_EQ(V(0, -1, 0), plane.GetFrame()[1]);
}

TEST(TrianglePlane, StreamFormIs14Doubles) {
    const auto path = std::filesystem::temp_directory_path() / ("meridane_plane_" + std::to_string(getpid()));
    const TrianglePlane plane({1, 1, 1}, {1, 5, 1}, {1, 1, -2});
    {
        ofpstream os(path.c_str());
        os << plane;
    }
    // 14 doubles of 8 bytes: four rows of three, plus width and height.
    ASSERT_EQ(112u, std::filesystem::file_size(path));
    TrianglePlane back;
    {
        ifpstream is(path.c_str());
        is >> back;
        EXPECT_TRUE(is.good());
    }
    EXPECT_EQ(plane.GetWidth(), back.GetWidth());
    EXPECT_EQ(plane.GetHeight(), back.GetHeight());
    // Compares bits, so a zero that changed its sign would be noticed, which == would miss.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, std::memcmp(&plane.GetFrame()[i], &back.GetFrame()[i], sizeof(V)));

    // A file cut short fails the stream and leaves the plane as it was.
    std::filesystem::resize_file(path, 100);
    // 100 bytes hold 12 whole doubles and half of the next, so the read fails late, after most
    // values were available.
    TrianglePlane untouched;
    {
        ifpstream is(path.c_str());
        is >> untouched;
        EXPECT_TRUE(is.fail());
    }
    EXPECT_EQ(0.0, untouched.GetWidth());
    EXPECT_EQ(V(1, 0, 0), untouched.GetFrame()[0]);
    std::filesystem::remove(path);
}

} // namespace
