// The clip-space polygon clipper.
#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/ClipPolygon.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

void Put(ClipVertexBuffer& vb, int i, float x, float y, float z, float w = 1, float red = 0, float u = 0) {
    vb.position[i][0] = x, vb.position[i][1] = y, vb.position[i][2] = z, vb.position[i][3] = w;
    vb.colour[i][0] = red, vb.colour[i][1] = vb.colour[i][2] = vb.colour[i][3] = 0;
    vb.texture[i][0] = u, vb.texture[i][1] = 0;
}

TEST(ClipPolygonTest, InsideStaysAndOutsideGoes) {
    ClipVertexBuffer vb{};
    Put(vb, 0, 0, 0, 0), Put(vb, 1, 0.5f, 0, 0), Put(vb, 2, 0, 0.5f, 0);
    int idx[CLIP_SLOTS] = {0, 1, 2};
    ASSERT_EQ(3, ClipPolygon(&vb, idx, 3));
    EXPECT_EQ(0, idx[0]);
    EXPECT_EQ(1, idx[1]);
    EXPECT_EQ(2, idx[2]);
    Put(vb, 0, 2, 0, 0), Put(vb, 1, 3, 0, 0), Put(vb, 2, 2, 0.5f, 0);
    int out[CLIP_SLOTS] = {0, 1, 2};
    EXPECT_EQ(0, ClipPolygon(&vb, out, 3));
}

TEST(ClipPolygonTest, ACornerBeyondAPlaneMakesAQuadOnThePlane) {
    ClipVertexBuffer vb{};
    Put(vb, 0, 0, 0, 0, 1, 0, 0), Put(vb, 1, 3, 0, 0, 1, 1, 1), Put(vb, 2, 0, 0.5f, 0, 1, 0, 0);
    int idx[CLIP_SLOTS] = {0, 1, 2};
    ASSERT_EQ(4, ClipPolygon(&vb, idx, 3));
    int onPlane = 0;
    for (int k = 0; k < 4; ++k) {
        const int i = idx[k];
        if (i < 3) continue;
        ++onPlane;
        EXPECT_FLOAT_EQ(vb.position[i][3], vb.position[i][0]);
        // Colour and texture follow the same parameter as the position.
        EXPECT_FLOAT_EQ(vb.position[i][0] / 3.0f, vb.colour[i][0]);
        EXPECT_FLOAT_EQ(vb.colour[i][0], vb.texture[i][0]);
    }
    EXPECT_EQ(2, onPlane);
}

TEST(ClipPolygonTest, AVertexOnAPlaneIsKeptOnce) {
    ClipVertexBuffer vb{};
    Put(vb, 0, 1, 0, 0), Put(vb, 1, 2, 0.5f, 0), Put(vb, 2, 0, 0.5f, 0);
    int idx[CLIP_SLOTS] = {0, 1, 2};
    const int n = ClipPolygon(&vb, idx, 3);
    ASSERT_EQ(3, n); // the corner on x = w, one crossing, the third corner
    int zeros = 0;
    for (int k = 0; k < n; ++k) zeros += idx[k] == 0;
    EXPECT_EQ(1, zeros);
}

TEST(ClipPolygonTest, TheLargestPolygonCutByEveryPlaneStaysInTheBuffer) {
    // 75 corners on a circle that pokes out through all four sides, and
    // through near and far: each plane adds vertices, none is written past the end.
    ClipVertexBuffer vb{};
    const int n = VB_SIZE - 1;
    int idx[CLIP_SLOTS];
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        Put(vb, i, 1.3f * std::cos(a), 1.3f * std::sin(a), 1.3f * std::cos(a + 0.7f));
        idx[i] = i;
    }
    const int m = ClipPolygon(&vb, idx, n);
    EXPECT_GT(m, 3);
    for (int k = 0; k < m; ++k) EXPECT_LT(idx[k], CLIP_SLOTS);
    int tooMany[CLIP_SLOTS] = {};
    EXPECT_ASSERTION(ClipPolygon(&vb, tooMany, VB_SIZE), "n < VB_SIZE");
}

} // namespace
