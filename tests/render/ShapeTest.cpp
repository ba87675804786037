// Flat interface polygons: how corners are cut into triangles, mirrored and
// drawn through the normalised screen mapping.
#include <gtest/gtest.h>

#include <cstring>

#include "render/draw/M3DShape.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/RecordingDeviceFixture.h"

namespace {

using Corners = std::vector<std::pair<float, float>>;
using Triangles = std::vector<std::vector<std::pair<float, float>>>;

// All eight channel values differ, so a swapped channel or a swapped colour is noticed.
const ColorRGBA kFill(10, 20, 30, 40), kOutline(50, 60, 70, 80);

// Copies the triangles into plain nested pairs, in their order, so that two shapes can be compared
// with ==.
Triangles Cut(const M3DShape& s) {
    Triangles out;
    for (const triangle& t : s.Triangles()) out.push_back({{t.x0, t.y0}, {t.x1, t.y1}, {t.x2, t.y2}});
    return out;
}

// Corners may be added only between BeginShape and EndShape. The triangles are ready once EndShape
// has run.
M3DShape Shape(const Corners& corners) {
    M3DShape s(kFill, kOutline, true, true);
    s.BeginShape();
    for (const auto& [x, y] : corners) s.AddVertex(x, y);
    s.EndShape();
    return s;
}

// On screen (y down), positive when the corners run clockwise.
float Clockwise(const triangle& t) {
    // The cross product of the two edges leaving the first corner. For (0,0), (1,0), (0.5,1) it is
    // 1 x 1 - 0 x 0.5 = 1, so clockwise.
    return (t.x1 - t.x0) * (t.y2 - t.y0) - (t.y1 - t.y0) * (t.x2 - t.x0);
}

TEST(ShapeTest, CornersAreCutIntoTrianglesByTurnThenFromTheHead) {
    struct Case {
        const char* name;
        Corners corners;
        Triangles triangles;
    };
    // A square is cut across its second and fourth corners, and the first triangle begins with the
    // last corner added. Reversing the input reverses the triangles' winding too. Corners on a
    // line enclose no area and give no triangle.
    const Case cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0.5f, 1}}, {{{0, 0}, {1, 0}, {0.5f, 1}}}},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{{0, 1}, {0, 0}, {1, 0}}, {{1, 0}, {1, 1}, {0, 1}}}},
        {"square the other way", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{{1, 0}, {0, 0}, {0, 1}}, {{0, 1}, {1, 1}, {1, 0}}}},
        {"two corners", {{0, 0}, {1, 0}}, {}},
        {"corners on a line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const M3DShape s = Shape(c.corners);
        EXPECT_EQ(c.triangles, Cut(s));
        // Corners are kept even when they yield no triangles.
        EXPECT_EQ(c.corners.size(), s.Vertices().size());
        EXPECT_FALSE(s.IsFilling());
    }
}

TEST(ShapeTest, CornersKeepTheOrderTheyWereAddedIn) {
    const M3DShape s = Shape({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-0.5f, 0.5f}});
    int i = 0;
    for (const shape_vertex& v : s.Vertices()) EXPECT_EQ(i++, v.index);
    // Five corners give 5 - 2 = 3 triangles, and the working list used for the cutting is empty
    // afterwards.
    EXPECT_EQ(3u, s.Triangles().size());
    EXPECT_EQ(0u, s.WorkingCount());
    ASSERT_NE(nullptr, s.FindVertex(1, 1));
    EXPECT_EQ(2, s.FindVertex(1, 1)->index);
    EXPECT_EQ(nullptr, s.FindVertex(2, 2));
}

TEST(ShapeTest, MisuseIsReported) {
    M3DShape s(kFill, kOutline, true, true);
    // No shape has been begun yet, so both adding and ending must assert.
    EXPECT_ASSERTION(s.AddVertex(0, 0), "m_bFilling");
    EXPECT_ASSERTION(s.EndShape(), "m_bFilling");
    s.BeginShape();
    EXPECT_ASSERTION(s.BeginShape(), "!m_bFilling");
    s.AddVertex(0.25f, 0.5f);
    // A corner is recognised by its exact coordinates, and the same point may not be added twice.
    EXPECT_ASSERTION(s.AddVertex(0.25f, 0.5f), "FindVertex(x,y) == NULL");
}

TEST(ShapeTest, MirroringNegatesAndKeepsTrianglesClockwise) {
    M3DShape s = Shape({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    M3DShape both(s);
    // Bits 1 and 2 each choose one axis, so 3 mirrors both.
    both.Mirror(3);
    const Triangles before = Cut(s), after = Cut(both);
    ASSERT_EQ(before.size(), after.size());
    for (size_t t = 0; t < before.size(); ++t)
        for (size_t i = 0; i < 3; ++i) {
            // Both axes: a half turn, which keeps the winding and the order.
            EXPECT_EQ(-before[t][i].first, after[t][i].first);
            EXPECT_EQ(-before[t][i].second, after[t][i].second);
        }
    EXPECT_EQ(-1.0f, std::next(both.Vertices().begin())->x);
    // Mirroring one axis turns a clockwise triangle round, so the corner order has to be swapped
    // as well to keep the result positive.
    for (int flags : {1, 2}) {
        M3DShape m(s);
        m.Mirror(flags);
        for (const triangle& t : m.Triangles()) EXPECT_GT(Clockwise(t), 0) << flags;
    }
    M3DShape none(s);
    none.Mirror(0);
    EXPECT_EQ(before, Cut(none));
}

TEST(ShapeTest, CopiesTakeCornersTrianglesColoursAndOffset) {
    M3DShape s = Shape({{0, 0}, {1, 0}, {0.5f, 1}});
    s.Offset(0.25f, 0.5f);
    // Offsets add up: 0.25 + 0.25 across and 0.5 + 0 down give (0.5, 0.5).
    s.Offset(0.25f, 0.0f);
    const M3DShape copy(s);
    EXPECT_EQ(Cut(s), Cut(copy));
    EXPECT_EQ(3u, copy.Vertices().size());
    float x, y;
    // The start point is the first corner with the offset added, while GetFirstVertex returns the
    // corner as it was entered.
    EXPECT_TRUE(copy.GetStartPoint(&x, &y));
    EXPECT_EQ(std::make_pair(0.5f, 0.5f), std::make_pair(x, y));
    EXPECT_TRUE(copy.GetFirstVertex(&x, &y));
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), std::make_pair(x, y));
    M3DShape empty(kFill, kOutline, true, false);
    // The 9s show that the outputs are set to zero even when there is no corner to return.
    x = y = 9;
    EXPECT_FALSE(empty.GetStartPoint(&x, &y));
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), std::make_pair(x, y));
    // The setters hand back the colour they replace.
    EXPECT_EQ(kFill, empty.SetFillColor(kOutline));
    EXPECT_EQ(kOutline, empty.SetOutlineColor(kFill));
}

class ShapeDrawTest : public RecordingDeviceFixture {
protected:
    std::vector<std::pair<float, float>> Points(size_t batch) const {
        const auto& bytes = device->batches.at(batch);
        // A recorded vertex takes 32 bytes, and the copy relies on TransformedVertex having that
        // size.
        std::vector<plat::TransformedVertex> v(bytes.size() / 32);
        std::memcpy(v.data(), bytes.data(), bytes.size());
        std::vector<std::pair<float, float>> out;
        for (const auto& a : v) out.emplace_back(a.sx, a.sy);
        return out;
    }
};

TEST_F(ShapeDrawTest, TrianglesThenTheClosedOutlineInScreenPixels) {
    M3DShape s = Shape({{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}});
    s.Offset(0.25f, 0.25f);
    // Drops what the set-up recorded, so the batch numbers below start with this drawing.
    device->calls.clear();
    device->batches.clear();
    s.Draw();
    // The windowed screen is 640 x 480 across the whole normalised square.
    ASSERT_EQ(6u, device->batches.size());
    // With the offset the fourth corner is (0.25, 0.75), which lands at 0.25 x 640 = 160 and 0.75
    // x 480 = 360.
    EXPECT_EQ((std::vector<std::pair<float, float>>{{160, 360}, {160, 120}, {480, 120}}), Points(0));
    EXPECT_EQ((std::vector<std::pair<float, float>>{{480, 120}, {480, 360}, {160, 360}}), Points(1));
    EXPECT_EQ((std::vector<std::pair<float, float>>{{160, 120}, {480, 120}}), Points(2));
    // The last line runs from the fourth corner back to the first and closes the outline.
    EXPECT_EQ((std::vector<std::pair<float, float>>{{160, 360}, {160, 120}}), Points(5));
    EXPECT_EQ(2u, device->CallsStartingWith("Begin(TriangleList").size());
    EXPECT_EQ(4u, device->CallsStartingWith("Begin(LineList").size());
    uint32_t fill;
    // The vertex colour sits 16 bytes in. It is packed as alpha, red, green, blue: 40, 10, 20, 30
    // are 28, 0A, 14, 1E in hex.
    std::memcpy(&fill, device->batches[0].data() + 16, 4);
    EXPECT_EQ(0x280A141Eu, fill);
}

TEST_F(ShapeDrawTest, ShapesWithoutTrianglesDrawNothingAtAll) {
    for (const Corners& corners : {Corners{{0, 0}, {1, 0}}, Corners{{0, 0}, {0.5f, 0.5f}, {1, 1}}}) {
        device->calls.clear();
        // The outline is left out too, although these corners could be joined by lines.
        Shape(corners).Draw();
        EXPECT_TRUE(device->calls.empty());
    }
}

} // namespace
