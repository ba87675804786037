// The abstract mesh's stream form and triangle operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "foundation/FpStream.h"
#include "render/model/M3DAbstractMesh.h"

namespace {

// Every test writes its stream to one file named after the running test, so tests do not read each
// other's data, and TearDown removes it.
class MeshStreamTest : public ::testing::Test {
protected:
    std::string path = (std::filesystem::temp_directory_path() /
                        ("meridane-mesh-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                           .string();
    void TearDown() override { std::filesystem::remove(path); }
    template <class F>
    void Write(F f) {
        // The stream is local, so it is gone before Write returns; Size and the ifpstreams opened
        // later depend on the file being complete.
        ofpstream os(path.c_str());
        f(os);
    }
    uintmax_t Size() const { return std::filesystem::file_size(path); }
};

// Only the first corner's x varies, so x alone tells one triangle from another in FindTriangle.
M3DTriangle Tri(float x) {
    M3DTriangle t{};
    t.v[0].x = x, t.v[1].y = 1, t.v[2].z = 1;
    return t;
}

TEST_F(MeshStreamTest, AMeshRoundTrips) {
    M3DAbstractMesh m;
    // Room for 30 vertices is ten triangles of three; the eleventh add must answer false.
    m.Reset(30);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(m.AddTriangle(Tri(float(i))));
    EXPECT_EQ(30u, m.GetVertexCount());
    // Corners are not shared between triangles, although two of the three are alike in all ten, so
    // the last index is 29.
    EXPECT_EQ(29, m.GetIndices()[29]);
    EXPECT_FALSE(m.AddTriangle(Tri(99))); // full
    Write([&](ofpstream& os) { os << &m; });
    // Two 32-bit counts take 8 bytes, 30 vertices of 32 bytes take 960 and 30 16-bit indices take
    // 60: 1028 in all.
    EXPECT_EQ(8u + 30 * 32 + 30 * 2, Size());
    M3DAbstractMesh back;
    ifpstream is(path.c_str());
    ASSERT_TRUE(back.Load(is));
    EXPECT_EQ(10u, back.GetTriangleCount());
    EXPECT_TRUE(back.FindTriangle(Tri(7)));
    EXPECT_FALSE(back.FindTriangle(Tri(70)));
}

TEST_F(MeshStreamTest, EmptyAndVertexlessMeshes) {
    M3DAbstractMesh empty;
    Write([&](ofpstream& os) { os << &empty; });
    EXPECT_EQ(8u, Size());
    // A vertex count of 0xFFFFFFFF is the NO_VERTICES mark, not a size: no vertex data follows it
    // and the load succeeds.
    Write([](ofpstream& os) { os << 0xFFFFFFFFu << 0u; });
    M3DAbstractMesh none;
    ifpstream is(path.c_str());
    EXPECT_TRUE(none.Load(is));
    EXPECT_EQ(M3DAbstractMesh::NO_VERTICES, none.GetVertexCount());
    EXPECT_EQ(0u, none.GetIndexCount());
}

TEST_F(MeshStreamTest, BadStreamsAreRefusedAndLeaveTheMeshEmpty) {
    struct Case {
        const char* what;
        std::function<void(ofpstream&)> write;
    } cases[] = {
        {"truncated vertices", [](ofpstream& os) { os << 3u << 1.0f; }},
        {"no index count", [](ofpstream& os) { os << 0u; }},
        {"truncated indices", [](ofpstream& os) { os << 0u << 6u << uint16_t(0); }},
        {"huge vertex count", [](ofpstream& os) { os << 0x7FFFFFFFu; }},
        {"huge index count", [](ofpstream& os) { os << 0u << 0xFFFFFFF0u; }},
        {"index past the vertices", [](ofpstream& os) {
             // One vertex of eight floats, then indices 0, 0 and 1. Index 1 equals the vertex
             // count, so it is the first value out of range.
             os << 1u;
             for (int i = 0; i < 8; ++i) os << 0.0f;
             os << 3u << uint16_t(0) << uint16_t(0) << uint16_t(1);
         }},
    };
    for (const Case& c : cases) {
        Write(c.write);
        M3DAbstractMesh m;
        ifpstream is(path.c_str());
        EXPECT_FALSE(m.Load(is)) << c.what;
        // A refused load must not leave the count it read from the stream behind, or later code
        // would trust it without any vertices.
        EXPECT_EQ(0u, m.GetVertexCount()) << c.what;
        EXPECT_EQ(nullptr, m.GetIndices()) << c.what;
    }
}

TEST_F(MeshStreamTest, VerticesCompareByPositionWithinATenThousandth) {
    M3DVertex a{}, b{};
    b.x = 0.00005f;
    b.nx = 1; // normals are not compared
    EXPECT_TRUE(M3DAbstractMesh::VerticesEqual(a, b));
    b.x = 0.0002f;
    EXPECT_FALSE(M3DAbstractMesh::VerticesEqual(a, b));
    // Triangles are compared corner by corner in order, so the same three corners starting from
    // another one do not match.
    M3DTriangle t = Tri(0), rotated{{t.v[1], t.v[2], t.v[0]}};
    EXPECT_FALSE(M3DAbstractMesh::TrianglesEqual(t, rotated));
}

} // namespace
