// The immediate-mode drawing functions as the device sees them: which
// batches they open and the vertices they send, recorded by the recording
// device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

#include "render/draw/M3DLinesDX.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/RecordingDeviceFixture.h"

namespace {

using plat::LitVertex;
using plat::TransformedVertex;

// The tests call M3DLinesDX functions against a recording device, then read back what it stored:
// the calls in order and the raw vertex bytes of each batch. The fixture turns those bytes into
// typed vertices or into Points, and ClockwiseArea gives the winding of a result. Batches pile up
// in the order they were opened, so a test that draws repeatedly either clears the record first or
// picks its batches by drawing order. Points compare exactly, which suits coordinates a float
// holds without rounding; distances along curves are checked within a tolerance.
struct Point {
    float x, y;
    bool operator==(const Point&) const = default;
};
// gtest prints a failed comparison through this, as coordinates rather than raw bytes; it finds
// the operator because it shares a namespace with Point.
std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << ", " << p.y << ")"; }

class LinesDrawTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        // Whatever the base set-up sent to the device is dropped, so batch 0 is the first one the
        // test itself opens.
        device->calls.clear();
        device->batches.clear();
    }

    // V must be the vertex type the batch was opened with, since the bytes carry no type of their
    // own. They are copied rather than cast, which avoids reading them at a wrong alignment. A
    // batch that was never opened makes at() throw instead of reading past the end.
    template <class V>
    std::vector<V> Vertices(size_t batch) const {
        const auto& bytes = device->batches.at(batch);
        std::vector<V> out(bytes.size() / sizeof(V));
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
    // Keeps the screen position alone and so works for Transformed batches only; Lit ones have to
    // be read through Vertices<LitVertex>.
    std::vector<Point> Points(size_t batch) const {
        std::vector<Point> out;
        for (const TransformedVertex& v : Vertices<TransformedVertex>(batch)) out.push_back({v.sx, v.sy});
        return out;
    }
    std::vector<std::string> Begins() const { return device->CallsStartingWith("Begin"); }
    // Both vertex formats take 32 bytes, so one divisor counts the vertices of any mix of batches.
    size_t VertexCount() const {
        size_t n = 0;
        for (const auto& b : device->batches) n += b.size() / 32;
        return n;
    }
};

// Twice the signed area of a polygon on screen (y down): positive when its
// points run clockwise as seen on the screen.
double ClockwiseArea(const std::vector<Point>& p) {
    // The shoelace sum, with the modulo joining the last point back to the first. For (10,20),
    // (30,20), (10,40) the terms are -400, 1000 and -200, which add up to 400: twice the
    // triangle's area of 200, and positive because y grows downwards.
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum;
}

TEST_F(LinesDrawTest, StraightPrimitivesSendTheirPointsInOrder) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        const char* begin;
        std::vector<Point> points;
    };
    // Rectangles are given by two opposite corners, not by a corner and a size: 10, 20, 30, 40
    // ends at (30,40). Corner marks run 8 units from their corner along each side. The arrow's
    // head goes back 0.25 * 100 = 25 units from the tip to x = 75 and spreads 12.5 to each side.
    // Shapes without extent still send their full number of vertices.
    const Case cases[] = {
        {"line", [] { M3DLinesDX::DrawLine(1, 2, 30, 40, 9, 9, 9, 9); }, "Begin(LineList,Transformed)",
         {{1, 2}, {30, 40}}},
        {"line of one point", [] { M3DLinesDX::DrawLine(5, 5, 5, 5, 9, 9, 9, 9); }, "Begin(LineList,Transformed)",
         {{5, 5}, {5, 5}}},
        {"rect", [] { M3DLinesDX::DrawRect(10, 20, 30, 40, 9, 9, 9, 9); }, "Begin(LineStrip,Transformed)",
         {{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}}},
        {"rect of one point", [] { M3DLinesDX::DrawRect(7, 7, 7, 7, 9, 9, 9, 9); }, "Begin(LineStrip,Transformed)",
         {{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}}},
        {"fill", [] { M3DLinesDX::FillRect(10, 20, 30, 40, 9, 9, 9, 9); }, "Begin(TriangleStrip,Transformed)",
         {{10, 20}, {30, 20}, {10, 40}, {30, 40}}},
        {"fill packed", [] { M3DLinesDX::FillRectColor(10, 20, 30, 40, 0x80FF0000); },
         "Begin(TriangleStrip,Transformed)", {{10, 20}, {30, 20}, {10, 40}, {30, 40}}},
        {"triangle", [] { M3DLinesDX::FillTriangle(1, 2, 3, 4, 5, 6, 9, 9, 9, 9); }, "Begin(TriangleList,Transformed)",
         {{1, 2}, {3, 4}, {5, 6}}},
        {"corner top left", [] { M3DLinesDX::DrawCornerTopLeft(50, 60, 8, 9, 9, 9, 9); },
         "Begin(LineStrip,Transformed)", {{50, 68}, {50, 60}, {58, 60}}},
        {"corner top right", [] { M3DLinesDX::DrawCornerTopRight(50, 60, 8, 9, 9, 9, 9); },
         "Begin(LineStrip,Transformed)", {{42, 60}, {50, 60}, {50, 68}}},
        {"corner bottom left", [] { M3DLinesDX::DrawCornerBottomLeft(50, 60, 8, 9, 9, 9, 9); },
         "Begin(LineStrip,Transformed)", {{50, 52}, {50, 60}, {58, 60}}},
        {"corner bottom right", [] { M3DLinesDX::DrawCornerBottomRight(50, 60, 8, 9, 9, 9, 9); },
         "Begin(LineStrip,Transformed)", {{50, 52}, {50, 60}, {42, 60}}},
        // A head of a quarter of the line's length, as wide as it is long.
        {"arrow", [] { M3DLinesDX::DrawArrow(0, 0, 100, 0, 0.25f, 9, 9, 9, 9); }, "Begin(LineList,Transformed)",
         {{0, 0}, {100, 0}, {75, -12.5f}, {100, 0}, {75, 12.5f}, {100, 0}}},
        {"arrow of no head", [] { M3DLinesDX::DrawArrow(0, 0, 100, 0, 0, 9, 9, 9, 9); },
         "Begin(LineList,Transformed)", {{0, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}}},
        {"arrow head", [] { M3DLinesDX::FillArrowHead(0, 0, 100, 0, 0.25f, 9, 9, 9, 9); },
         "Begin(TriangleList,Transformed)", {{100, 0}, {75, 12.5f}, {75, -12.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is emptied for each case, so the single Begin and batch 0 below belong to
        // this case.
        device->calls.clear();
        device->batches.clear();
        c.draw();
        EXPECT_EQ(std::vector<std::string>{c.begin}, Begins());
        // Stops the test if the batch count is wrong, because the next check reads batch 0.
        ASSERT_EQ(1u, device->batches.size());
        EXPECT_EQ(c.points, Points(0));
        // The batch has to be closed, and nothing may be sent to the device after it.
        EXPECT_EQ("End", device->calls.back());
    }
}

TEST_F(LinesDrawTest, FillsAndArrowHeadsAreWoundClockwiseInEveryDirection) {
    M3DLinesDX::FillRect(10, 20, 30, 40, 1, 1, 1, 1);
    const std::vector<Point> strip = Points(0);
    // The first three points settle the winding of the whole strip. The second triangle, taken by
    // index, runs the other way, but Direct3D reverses every second triangle of a strip when it
    // decides which way one faces.
    EXPECT_GT(ClockwiseArea({strip[0], strip[1], strip[2]}), 0);
    // Thirteen directions from 0 to 6 radians, so that the head's side points are tried in every
    // quadrant. Under Direct3D's default culling a counter-clockwise head would vanish for some
    // directions only.
    for (float angle = 0; angle < 6.28f; angle += 0.5f) {
        device->batches.clear();
        M3DLinesDX::FillArrowHead(50, 50, 50 + 40 * std::cos(angle), 50 + 40 * std::sin(angle), 0.3f, 1, 1, 1, 1);
        EXPECT_GT(ClockwiseArea(Points(0)), 0) << angle;
    }
}

TEST_F(LinesDrawTest, ScreenVerticesCarryDepthZeroHalfRhwAndTheChannelsLowBytes) {
    M3DLinesDX::DrawLine(0, 0, 1, 1, 256, 0x1FF, 0x12, 0x180);
    M3DLinesDX::FillRectColor(0, 0, 1, 1, 0x80FF0010);
    M3DLinesDX::DrawTexturedRect(0, 0, 1, 1);
    M3DLinesDX::DrawTintedTexturedRect(0, 0, 1, 1, 1, 2, 3, 4);
    // One colour for each call above, in order, packed as alpha, red, green, blue. The line's 256,
    // 0x1FF, 0x12, 0x180 keep their low bytes 00, FF, 12, 80 and give 0x8000FF12. The untinted
    // texture is drawn in opaque white, which leaves its colours unchanged when the device
    // multiplies the two.
    const uint32_t colors[] = {0x8000FF12, 0x80FF0010, 0xFFFFFFFF, 0x04010203};
    for (size_t b = 0; b < 4; ++b)
        for (const TransformedVertex& v : Vertices<TransformedVertex>(b)) {
            EXPECT_EQ(0.0f, v.sz);
            EXPECT_EQ(0.5f, v.rhw);
            EXPECT_EQ(colors[b], v.diffuse) << b;
            EXPECT_EQ(0u, v.specular);
        }
    // The textured rectangle maps the texture once over it, whatever its size.
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Batches 2 and 3 are the plain and the tinted textured rectangle. Their vertices come in
    // strip order: top left, top right, bottom left, bottom right.
    for (size_t b : {2u, 3u}) {
        const auto v = Vertices<TransformedVertex>(b);
        ASSERT_EQ(4u, v.size());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(std::make_pair(uv[i][0], uv[i][1]), std::make_pair(v[i].tu, v[i].tv));
    }
}

TEST_F(LinesDrawTest, DashedLinesDrawWholeDashesOnly) {
    struct Case {
        float solid, blank;
        std::vector<std::pair<float, float>> dashes; // in fractions of the line
    };
    // Each dash starts solid + blank after the one before. With 0.25 and 0.125 the starts are 0,
    // 0.375 and 0.75, and the last dash counts because it ends exactly at 1. With 0.5 and 0.25 the
    // second would run from 0.75 to 1.25, so it is left out altogether, not cut short. The
    // fractions are sums of powers of two, so adding them up brings no rounding.
    const Case cases[] = {
        {0.25f, 0.25f, {{0, 0.25f}, {0.5f, 0.75f}}},
        {0.25f, 0.125f, {{0, 0.25f}, {0.375f, 0.625f}, {0.75f, 1.0f}}},
        {0.5f, 0.25f, {{0, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solid);
        device->calls.clear();
        device->batches.clear();
        M3DLinesDX::DrawDashedLine(0, 10, 200, 10, c.solid, c.blank, 1, 2, 3, 4);
        // Every dash is a batch of its own. The count is asserted first, since the loop below
        // indexes the batches by dash.
        ASSERT_EQ(c.dashes.size(), device->batches.size());
        EXPECT_EQ(c.dashes.size(), Begins().size());
        for (size_t i = 0; i < c.dashes.size(); ++i)
            EXPECT_EQ((std::vector<Point>{{200 * c.dashes[i].first, 10}, {200 * c.dashes[i].second, 10}}), Points(i));
    }
}

// A step too small to move the pen near the line's end would loop for ever;
// a fraction out of range is reported before anything is drawn.
TEST_F(LinesDrawTest, DashedLinesThatCouldNeverEndDrawNothing) {
    // Floats just below 1 lie about 6e-8 apart, so adding a step of 2e-9 there gives the same
    // number again. Both fractions are within their limits, so the call has to return quietly
    // without touching the device.
    M3DLinesDX::DrawDashedLine(0, 0, 100, 0, 1e-9f, 1e-9f, 1, 1, 1, 1);
    EXPECT_TRUE(device->calls.empty());
    // Both fractions are out of range here, and the report expected is the one about the solid
    // part.
    EXPECT_ASSERTION(M3DLinesDX::DrawDashedLine(0, 0, 100, 0, 0.0f, 0.0f, 1, 1, 1, 1), "solid > 0.0f");
    EXPECT_ASSERTION(M3DLinesDX::DrawDashedLine(0, 0, 100, 0, 0.5f, -0.5f, 1, 1, 1, 1), "blank > 0.0f");
    // The upper limit is strict: a dash as long as the whole line is refused.
    EXPECT_ASSERTION(M3DLinesDX::DrawDashedLine(0, 0, 100, 0, 1.0f, 0.5f, 1, 1, 1, 1), "solid < 1.0f");
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(LinesDrawTest, DisableTexturesUnbindsBothStages) {
    M3DLinesDX::DisableTextures();
    // The entire call list is compared, so the function may do nothing else, and stage 0 goes
    // first.
    EXPECT_EQ((std::vector<std::string>{"SetTexture(0,null)", "SetTexture(1,null)"}), device->calls);
}

TEST_F(LinesDrawTest, AFailedDeviceCallIsReportedWithItsText) {
    // Makes the device's Begin fail, so that the assertion raised in the drawing code can be read.
    // The expected text is the call as the source spells it, down to the space before a comma;
    // rewording that call means changing this string too.
    device->Fail("Begin", plat::Result::Generic);
    EXPECT_ASSERTION(M3DLinesDX::DrawRect(0, 0, 1, 1, 1, 1, 1, 1),
                     "d3dDevice->Begin(D3DPT_LINESTRIP,D3DFVF_TLVERTEX ,D3DDP_DONOTUPDATEEXTENTS)");
}

TEST_F(LinesDrawTest, QuarterArcsRunFromTheVerticalSideToTheHorizontalOne) {
    struct Case {
        const char* name;
        // Takes the corner of the square round the arc, its radius and four colour channels. The
        // four functions share this signature, so plain pointers are enough.
        void (*draw)(float, float, float, unsigned, unsigned, unsigned, unsigned);
        Point first, last;
    };
    // The given point is the outer corner, and the circle's centre lies one radius inwards from
    // it. For top left at (100,100) with radius 10 the centre is (110,110), the arc starts at
    // (100,110) on the left side and ends at (110,100) on the top.
    const Case cases[] = {
        {"top left", M3DLinesDX::DrawArcTopLeft, {100, 110}, {110, 100}},
        {"top right", M3DLinesDX::DrawArcTopRight, {100, 110}, {90, 100}},
        {"bottom left", M3DLinesDX::DrawArcBottomLeft, {100, 90}, {110, 100}},
        {"bottom right", M3DLinesDX::DrawArcBottomRight, {100, 90}, {90, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->calls.clear();
        device->batches.clear();
        c.draw(100, 100, 10, 1, 1, 1, 1);
        EXPECT_EQ(std::vector<std::string>{"Begin(LineStrip,Transformed)"}, Begins());
        const std::vector<Point> p = Points(0);
        // A quarter of 90 degrees in six steps of 15 has seven points, both ends included.
        ASSERT_EQ(7u, p.size());
        EXPECT_NEAR(c.first.x, p.front().x, 1e-4);
        EXPECT_NEAR(c.first.y, p.front().y, 1e-4);
        EXPECT_NEAR(c.last.x, p.back().x, 1e-4);
        EXPECT_NEAR(c.last.y, p.back().y, 1e-4);
        // Every point at 15-degree steps on the circle round the inner centre.
        const float cx = c.last.x, cy = c.first.y;
        for (const Point& q : p) EXPECT_NEAR(10.0, std::hypot(q.x - cx, q.y - cy), 1e-4);
    }
    // With a radius of zero, corner and centre coincide: the arc still sends its seven vertices,
    // all of them on the corner.
    device->batches.clear();
    M3DLinesDX::DrawArcTopLeft(5, 6, 0, 1, 1, 1, 1);
    EXPECT_EQ(std::vector<Point>(7, Point{5, 6}), Points(0));
}

TEST_F(LinesDrawTest, QuarterDiscsAreFansFromTheCentreWoundClockwise) {
    void (*pies[])(float, float, float, unsigned, unsigned, unsigned, unsigned) = {
        M3DLinesDX::FillPieTopLeft, M3DLinesDX::FillPieTopRight, M3DLinesDX::FillPieBottomLeft,
        M3DLinesDX::FillPieBottomRight};
    // Each centre is the given corner (100,100) moved 10 units into the shape along both axes.
    const Point centres[] = {{110, 110}, {90, 110}, {110, 90}, {90, 90}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        device->calls.clear();
        device->batches.clear();
        pies[i](100, 100, 10, 1, 1, 1, 1);
        EXPECT_EQ(std::vector<std::string>{"Begin(TriangleFan,Transformed)"}, Begins());
        const std::vector<Point> p = Points(0);
        // The centre comes first, followed by the seven points of the arc.
        ASSERT_EQ(8u, p.size());
        EXPECT_EQ(centres[i], p[0]);
        // The centre and the rim together outline the quarter, so one area covers the whole fan.
        // The top right and bottom left arcs, as the line functions run them, go
        // counter-clockwise; their discs have to take the rim in the opposite direction to pass.
        EXPECT_GT(ClockwiseArea(p), 0);
    }
}

TEST_F(LinesDrawTest, RoundedRectanglesAreMadeOfArcsLinesDiscsAndStrips) {
    M3DLinesDX::DrawRoundRect(10, 20, 110, 80, 8, 1, 2, 3, 4);
    EXPECT_EQ(8u, device->batches.size());
    // Four arcs of seven vertices and four edges of two: 28 + 8 = 36. The edges are the odd
    // batches, with an arc before each.
    EXPECT_EQ(36u, VertexCount());
    // The straight edges run clockwise round the rectangle.
    EXPECT_EQ((std::vector<Point>{{18, 20}, {102, 20}}), Points(1));
    EXPECT_EQ((std::vector<Point>{{110, 28}, {110, 72}}), Points(3));
    EXPECT_EQ((std::vector<Point>{{102, 80}, {18, 80}}), Points(5));
    // The order within a pair counts, as the vectors are compared element by element: the left
    // edge goes down, from 28 to 72.
    EXPECT_EQ((std::vector<Point>{{10, 28}, {10, 72}}), Points(7));

    device->calls.clear();
    device->batches.clear();
    M3DLinesDX::FillRoundRect(10, 20, 110, 80, 8, 255, 0, 0, 128);
    const std::vector<std::string> begins = Begins();
    // A copy, because the record is cleared before the packed form is drawn.
    const std::vector<std::vector<uint8_t>> fill = device->batches;
    EXPECT_EQ((std::vector<std::string>{"Begin(TriangleFan,Transformed)", "Begin(TriangleStrip,Transformed)",
                                        "Begin(TriangleFan,Transformed)", "Begin(TriangleStrip,Transformed)",
                                        "Begin(TriangleStrip,Transformed)", "Begin(TriangleFan,Transformed)",
                                        "Begin(TriangleFan,Transformed)"}),
              begins);
    // The middle strip takes the full height between x = 18 and 102; the two side strips fill only
    // y = 28 to 72, leaving the corner squares to the discs. The strips meet without overlapping,
    // so a half transparent fill does not blend twice over an area they share.
    EXPECT_EQ((std::vector<Point>{{18, 20}, {102, 20}, {18, 80}, {102, 80}}), Points(1));
    EXPECT_EQ((std::vector<Point>{{10, 28}, {18, 28}, {10, 72}, {18, 72}}), Points(3));
    EXPECT_EQ((std::vector<Point>{{102, 28}, {110, 28}, {102, 72}, {110, 72}}), Points(4));

    // The packed form fills exactly the same.
    device->batches.clear();
    // 0x80FF0000 is alpha 128, red 255, the same colour as above, so the batches have to match
    // byte for byte, order included.
    M3DLinesDX::FillRoundRectColor(10, 20, 110, 80, 8, 0x80FF0000);
    EXPECT_EQ(fill, device->batches);
}

TEST_F(LinesDrawTest, EllipsesAreTwelveSidedThroughEveryThirtyDegrees) {
    M3DLinesDX::DrawEllipse(100, 50, 20, 20, 1, 1, 1, 1);
    ASSERT_EQ(4u, device->batches.size());
    // The first two numbers are the centre and the next two the radii. Equal radii make a circle,
    // which lets the checks below use one distance of 20.
    EXPECT_EQ(Point({120, 50}), Points(0)[0]);
    std::set<std::pair<long, long>> corners;
    for (size_t b = 0; b < 4; ++b) {
        const std::vector<Point> p = Points(b);
        ASSERT_EQ(4u, p.size());
        for (const Point& q : p) {
            EXPECT_NEAR(20.0, std::hypot(q.x - 100, q.y - 50), 1e-4);
            const double degrees = std::atan2(q.y - 50, q.x - 100) * 180 / M_PI;
            // std::remainder measures to the nearest multiple of 30, on either side of it, so an
            // angle of 29.9999 passes where fmod would leave almost 30.
            EXPECT_NEAR(0.0, std::remainder(degrees, 30.0), 1e-3);
            // Neighbouring quarters repeat their shared end points. Rounding to hundredths makes
            // such a pair one entry even if the two differ by a rounding error.
            corners.insert({std::lround(q.x * 100), std::lround(q.y * 100)});
        }
    }
    // Four quarters of four points make 16, less the four shared ends.
    EXPECT_EQ(12u, corners.size());
    // Lower right first, then upper left, lower left, upper right.
    EXPECT_GT(Points(0)[2].y, 50);
    // The third point of a quarter lies between the axes, so its side of the centre tells which
    // quarter the batch holds.
    EXPECT_LT(Points(1)[2].x, 100);
    EXPECT_LT(Points(1)[2].y, 50);
    EXPECT_LT(Points(2)[2].x, 100);
    EXPECT_GT(Points(3)[2].x, 100);
}

TEST_F(LinesDrawTest, WorldLinesUseLitVerticesAndTheLineUnbindsTextures) {
    M3DLinesDX::DrawLine3D({1, 2, 3}, {4, 5, 6}, 10, 20, 30, 40);
    EXPECT_EQ((std::vector<std::string>{"SetTexture(0,null)", "SetTexture(1,null)", "Begin(LineList,Lit)", "Vertex",
                                        "Vertex", "End"}),
              device->calls);
    const auto v = Vertices<LitVertex>(0);
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ(std::make_tuple(4.0f, 5.0f, 6.0f), std::make_tuple(v[1].x, v[1].y, v[1].z));
    // Alpha 40, red 10, green 20, blue 30 in hexadecimal: 28, 0A, 14, 1E.
    EXPECT_EQ(0x280A141Eu, v[0].diffuse);

    device->batches.clear();
    // Zero radii fold every point onto the centre, which shows that z reaches all the vertices and
    // that the four batches are sent all the same.
    M3DLinesDX::DrawEllipse3D(1, 2, 3, 0, 0, 1, 1, 1, 1);
    ASSERT_EQ(4u, device->batches.size());
    for (size_t b = 0; b < 4; ++b)
        for (const LitVertex& l : Vertices<LitVertex>(b))
            EXPECT_EQ(std::make_tuple(1.0f, 2.0f, 3.0f), std::make_tuple(l.x, l.y, l.z));

    device->batches.clear();
    M3DLinesDX::DrawArc3DBottomRight(100, 100, 10, 1, 1, 1, 1);
    const auto arc = Vertices<LitVertex>(0);
    ASSERT_EQ(7u, arc.size());
    // The same starting point as the screen arc of this corner, placed in the plane z = 0.
    EXPECT_EQ(std::make_tuple(100.0f, 90.0f, 0.0f), std::make_tuple(arc[0].x, arc[0].y, arc[0].z));
}

TEST_F(LinesDrawTest, TheUnitCubeDrawsEachOfItsTwelveEdgesOnce) {
    M3DLinesDX::DrawUnitCube3D(1, 1, 1, 1);
    EXPECT_EQ((std::vector<std::string>{"Begin(LineStrip,Lit)", "Begin(LineStrip,Lit)", "Begin(LineList,Lit)"}),
              Begins());
    // The list's four vertices give two edges. The other twelve are spread over two strips, each
    // with one edge fewer than its vertices, which gives the remaining ten.
    EXPECT_EQ(16u, VertexCount());
    // A multiset keeps repeats, so its size counts the edges drawn, while the set made from it
    // later counts the different ones. Twelve in both means that none is drawn twice.
    std::multiset<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>> edges;
    auto add = [&](const LitVertex& a, const LitVertex& b) {
        auto p = std::make_tuple(a.x, a.y, a.z), q = std::make_tuple(b.x, b.y, b.z);
        // The smaller end goes first, so an edge drawn backwards is recognised as the same edge.
        edges.insert(p < q ? std::make_pair(p, q) : std::make_pair(q, p));
    };
    for (size_t b = 0; b < 2; ++b) {
        const auto v = Vertices<LitVertex>(b);
        for (size_t i = 1; i < v.size(); ++i) add(v[i - 1], v[i]);
    }
    const auto list = Vertices<LitVertex>(2);
    add(list[0], list[1]);
    add(list[2], list[3]);
    EXPECT_EQ(12u, edges.size());
    std::set<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>> distinct(edges.begin(),
                                                                                                   edges.end());
    EXPECT_EQ(12u, distinct.size());
    for (const auto& [p, q] : distinct) {
        // An edge of the cube joins corners that differ on one axis only.
        int differing = (std::get<0>(p) != std::get<0>(q)) + (std::get<1>(p) != std::get<1>(q)) +
                        (std::get<2>(p) != std::get<2>(q));
        EXPECT_EQ(1, differing);
    }
}

} // namespace
