/*
 * Builds small meshes, turns them into bytes with WriteCollisionModel, loads them into a
 * CollisionModel and checks what its loader and its hit queries answer. The loader tests damage
 * single fields of a good image and expect a named refusal. The query tests set a scale first,
 * because segments and offsets are given in scaled units, and then read point, normal and section
 * from a CollisionInfo. In that record, side 1 holds the struck model's section for a segment, and
 * side 0 holds this model's section for model against model. The last tests cover the record
 * itself and its saved layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/RandomNumberGenerator.h"
#include "platform/sys/Files.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/CollisionModelWriter.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

using V = Vector3d<double>;
using F = Vector3d<float>;
using CM = CollisionModel;

// Cube c's centre along an axis, in normalised units.
float CubeCentre(int c) { return c / 16.0f - 0.5f + 1 / 32.0f; }

// A small box inside cube (i, j, k) of the given section, and a speck in the
// far corner so that the model's extents reach nearly 0.5 on every axis.
CollisionMesh BoxInCube(int i, int j, int k, int section = 5) {
    CollisionMesh mesh;
    // A half size of 0.01 stays within the cube's half width of 1/32 = 0.03125, so the box touches
    // no neighbouring cube.
    mesh.AddBox(F(CubeCentre(i), CubeCentre(j), CubeCentre(k)), F(0.01f, 0.01f, 0.01f), section);
    mesh.AddBox(F(0.48f, 0.48f, 0.48f), F(0.005f, 0.005f, 0.005f), 9);
    return mesh;
}

// A model centred in the cube: a box of half 0.25 on every axis.
CollisionMesh CentredBox(int section = 5) {
    CollisionMesh mesh;
    // The faces fall on cube borders: -0.25 is where cube 4 starts (4/16 - 0.5) and 0.25 is where
    // cube 12 starts.
    mesh.AddBox(F(0, 0, 0), F(0.25f, 0.25f, 0.25f), section);
    return mesh;
}

// EXPECT_TRUE is used because the fatal ASSERT macros cannot stand in a function that returns a
// value. After a failed read the caller still receives the model.
CM Loaded(const std::vector<uint8_t>& bytes) {
    CM model;
    std::string error;
    EXPECT_TRUE(model.Read(bytes.data(), bytes.size(), error)) << error;
    return model;
}

// Overwrites bytes in place and does not grow the vector, so at + sizeof(T) must stay within it.
// The explicit template argument sets the width of the field. Copying with memcpy allows offsets
// that are not aligned for T.
template <class T>
void Poke(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}
template <class T>
T Peek(const std::vector<uint8_t>& bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Byte offsets of the blocks that follow the header and the cube table. Each block starts where
// the one before it ends, so its place depends on the 16-bit counts at bytes 0 (vertexes), 2
// (triangles) and 4 (words of hit lists).
struct Layout {
    size_t vertexes, triangles, hits, nodes;
    explicit Layout(const std::vector<uint8_t>& b) {
        vertexes = CM::HEADER_SIZE + CM::CUBES_SIZE;
        triangles = vertexes + Peek<uint16_t>(b, 0) * CM::VERTEX_SIZE;
        hits = triangles + Peek<uint16_t>(b, 2) * CM::TRIANGLE_SIZE;
        nodes = hits + Peek<uint16_t>(b, 4) * 2;
    }
};

// Rows 0 to 2 are the other model's axes as seen by this one. Row 3 stays zero, and the queries
// take the offset between the models as a separate argument.
ModelMatrix Identity() {
    ModelMatrix m;
    m.rows[0] = F(1, 0, 0);
    m.rows[1] = F(0, 1, 0);
    m.rows[2] = F(0, 0, 1);
    m.rows[3] = F(0, 0, 0);
    return m;
}

} // namespace

// Each box adds 8 vertexes and 12 triangles, hence 16 and 24. Extents are the largest reach from
// the origin on each axis: x gets 0.4 + 0.05 = 0.45 from the small box, y gets 0.25 from the
// centred one. Section types run from 0 to 121, so 122 is the first one refused.
TEST(CollisionModelTest, WhatTheWriterWritesLoadsWithItsExtentsAndSections) {
    CollisionMesh mesh = CentredBox(7);
    mesh.AddBox(F(0.4f, 0, 0), F(0.05f, 0.05f, 0.05f), 121);
    const auto bytes = WriteCollisionModel(mesh);
    CM model = Loaded(bytes);
    EXPECT_TRUE(model.HasTriangles());
    EXPECT_EQ(16u, model.GetVertexCount());
    EXPECT_EQ(24u, model.GetTriangleCount());
    EXPECT_FLOAT_EQ(0.45f, float(model.GetExtents().x));
    EXPECT_FLOAT_EQ(0.25f, float(model.GetExtents().y));
    EXPECT_EQ(2, model.GetDamageableSectionCount());
    EXPECT_TRUE(model.HasSectionType(7));
    EXPECT_TRUE(model.HasSectionType(121));
    EXPECT_FALSE(model.HasSectionType(61));
    EXPECT_ASSERTION(model.HasSectionType(122), "sectionType < NUMBER_OF_DAMAGEABLE_SECTION_TYPES");
}

TEST(CollisionModelTest, LoadFindsTheFileIgnoringCaseAndAMissingOneIsNoError) {
    TempDir dir;
    const auto bytes = WriteCollisionModel(CentredBox());
    ASSERT_TRUE(plat::WriteWholeFile(dir / "Ship1k.col", bytes.data(), bytes.size()));
    CM model;
    // The path is given without its extension, and "ship1K" must still find "Ship1k.col".
    EXPECT_TRUE(model.Load(dir / "ship1K"));
    EXPECT_EQ(12u, model.GetTriangleCount());
    CM missing;
    EXPECT_FALSE(missing.Load(dir / "ship2k"));
}

TEST(CollisionModelTest, ABrokenFileEndsTheLoadWithTheFileAndTheCheckNamed) {
    TempDir dir;
    auto bytes = WriteCollisionModel(CentredBox());
    bytes.resize(40);
    ASSERT_TRUE(plat::WriteWholeFile(dir / "bad.col", bytes.data(), bytes.size()));
    CM model;
    // The exception is caught by hand because the test also looks at the kind of the assertion and
    // at two separate parts of its message.
    try {
        model.Load(dir / "bad");
        FAIL() << "a broken model loaded";
    } catch (const AssertionFailed& failed) {
        EXPECT_EQ(AssertKind::ReleaseFatal, failed.kind);
        EXPECT_NE(std::string::npos, failed.message.find("bad.col")) << failed.message;
        EXPECT_NE(std::string::npos, failed.message.find("shorter than 44 bytes")) << failed.message;
    }
}

// Each broken model is refused whole, with the check it failed named.
TEST(CollisionModelTest, EveryBrokenModelIsRefusedWithItsCheckNamed) {
    const auto good = WriteCollisionModel(CentredBox());
    // Offsets are taken from the undamaged bytes, so a case that overwrites a count does not move
    // the place where it or another case pokes.
    const Layout at(good);
    // One kind of damage: breakIt edits a copy of the good bytes, and check is a piece of the
    // error that must result. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    struct Case {
        const char* check;
        void (*breakIt)(std::vector<uint8_t>&, const Layout&);
    };
    // Many values are the first illegal one. The box has vertexes 0 to 7 and triangles 0 to 11, so
    // 8 and 12 are just past the end. A triangle's section sits above bit 0 of its word, hence 122
    // << 1. In the header's bit set of sections, bit 26 of the word at byte 40 stands for 3 * 32 +
    // 26 = 122. Node 1 is made its own child to be reached twice.
    const Case cases[] = {
        {"shorter than 44", [](auto& b, auto&) { b.resize(43); }},
        {"data size does not match", [](auto& b, auto&) { Poke<uint32_t>(b, 8, Peek<uint32_t>(b, 8) + 2); }},
        {"data block is shorter", [](auto& b, auto&) { b.pop_back(); }},
        {"bytes follow", [](auto& b, auto&) { b.push_back(0); }},
        {"more than 15300 vertexes", [](auto& b, auto&) { Poke<uint16_t>(b, 0, 15301); }},
        {"more than 5100 triangles", [](auto& b, auto&) { Poke<uint16_t>(b, 2, 5101); }},
        {"a vertex lies outside", [](auto& b, auto& l) { Poke<float>(b, l.vertexes + 4, 0.50003f); }},
        {"names a vertex past", [](auto& b, auto& l) { Poke<uint16_t>(b, l.triangles + 18, 8); }},
        {"section type is 122", [](auto& b, auto& l) { Poke<uint16_t>(b, l.triangles + 22, 122 << 1); }},
        {"section type of 122 or more is listed", [](auto& b, auto&) { Poke<uint32_t>(b, 40, 1u << 26); }},
        {"offset 0 is not empty", [](auto& b, auto& l) { Poke<uint16_t>(b, l.hits, 1); }},
        {"starts past the hit lists",
         [](auto& b, auto&) { Poke<uint16_t>(b, CM::HEADER_SIZE, Peek<uint16_t>(b, 4)); }},
        {"runs past the hit lists",
         [](auto& b, auto& l) {
             // A hit list is a count followed by that many triangle indices. Turning the last word
             // into a count of 9 leaves no room for the indices, and pointing the corner cube at
             // it makes the loader see that list.
             const uint16_t last = uint16_t(Peek<uint16_t>(b, 4) - 1);
             Poke<uint16_t>(b, l.hits + 2 * last, 9);
             Poke<uint16_t>(b, CM::HEADER_SIZE, last);
         }},
        {"names a triangle past", [](auto& b, auto& l) { Poke<uint16_t>(b, l.hits + 4, 12); }},
        {"reaches a node twice", [](auto& b, auto& l) { Poke<uint16_t>(b, l.nodes + 8 + 4, 1); }},
        {"index lies outside the tree", [](auto& b, auto& l) { Poke<uint16_t>(b, l.nodes + 4, 0xFFFF); }},
        {"covers more than one cube", [](auto& b, auto& l) { Poke<uint16_t>(b, l.nodes + 4, 0); }},
        {"reached by no tree leaf",
         [](auto& b, auto&) {
             // The corner cube, empty, takes the list of a cube of the box.
             const size_t boxCube = CM::HEADER_SIZE + 2 * ((4 * 16 + 4) * 16 + 4);
             // Cube (4, 4, 4) spans -0.25 to -0.1875 on each axis, so it holds a corner of the box
             // and has a list. Its entry is number (4 * 16 + 4) * 16 + 4 = 1092, at two bytes an
             // entry.
             Poke<uint16_t>(b, CM::HEADER_SIZE, Peek<uint16_t>(b, boxCube));
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.breakIt(bytes, at);
        CM model;
        std::string error;
        EXPECT_FALSE(model.Read(bytes.data(), bytes.size(), error)) << c.check;
        EXPECT_NE(std::string::npos, error.find(c.check)) << c.check << ": " << error;
        // A refused model must stay empty; a partly loaded one would answer queries from data that
        // failed its checks.
        EXPECT_FALSE(model.HasTriangles());
        EXPECT_EQ(0u, model.GetTriangleCount());
    }
}

TEST(CollisionModelTest, VertexesWithinTheToleranceOfTheCubePass) {
    const auto good = WriteCollisionModel(CentredBox());
    const size_t x = CM::HEADER_SIZE + CM::CUBES_SIZE;
    // The bound has a small tolerance: 0.500015 still passes, while 0.50003 is refused in the test
    // above. Only the vertex moves here, so the loader evidently does not compare the hit lists
    // with the geometry.
    for (float c : {0.5f, -0.5f, 0.500015f, -0.500015f}) {
        auto bytes = good;
        Poke<float>(bytes, x, c);
        CM model;
        std::string error;
        EXPECT_TRUE(model.Read(bytes.data(), bytes.size(), error)) << c << ": " << error;
    }
}

TEST(CollisionModelTest, AModelWithoutTrianglesLoadsAndHasNoSurfacePoint) {
    const auto bytes = WriteCollisionModel(CollisionMesh{});
    CM model = Loaded(bytes);
    EXPECT_EQ(0u, model.GetNodeCount());
    RandomNumberGenerator random(1, 2, 3);
    // The sevens are markers: a call that returns false must leave the caller's point as it was.
    F point(7, 7, 7), normal(7, 7, 7);
    EXPECT_FALSE(model.GetRandomSurfacePoint(random, point, normal));
    EXPECT_EQ(7.0f, point.x);
    CollisionInfo record;
    model.SetScale(1);
    EXPECT_FALSE(model.SegmentHit(F(-1, 0, 0), F(1, 0, 0), record, false));
}

TEST(CollisionModelTest, TheSurfacePointComesFromTheGivenGeneratorAsAVertexOfTheModel) {
    CM model = Loaded(WriteCollisionModel(CentredBox()));
    // Equal seeds must give equal points, which holds only if the model draws from no other source
    // of chance.
    RandomNumberGenerator first(11, 22, 33), second(11, 22, 33);
    for (int n = 0; n < 20; ++n) {
        F p1, n1, p2, n2;
        ASSERT_TRUE(model.GetRandomSurfacePoint(first, p1, n1));
        ASSERT_TRUE(model.GetRandomSurfacePoint(second, p2, n2));
        EXPECT_TRUE(p1 == p2 && n1 == n2);
        // No scale is set, so the point is in the file's units. A point from inside a y or z face
        // could have a smaller x; only vertexes have 0.25 every time.
        EXPECT_FLOAT_EQ(0.25f, std::fabs(p1.x));
        EXPECT_FLOAT_EQ(1.0f, float(V(n1).Length()));
    }
}

TEST(CollisionModelTest, TheMostCommonSectionOfACubeIsTheFirstToLeadFromTheListsEnd) {
    // Three triangles in one cube: sections 3, 3, 7 (3 wins); then 3, 7
    // (7 is met first from the end and leads first).
    auto cube = [](std::vector<int> sections) {
        CollisionMesh mesh;
        const float c = CubeCentre(8);
        mesh.vertexes = {F(c - 0.01f, c, c), F(c + 0.01f, c, c), F(c, c + 0.01f, c)};
        // The faces share the same three vertexes, so they land in the same cube's list and differ
        // only in section.
        for (int s : sections) mesh.faces.push_back({{0, 1, 2}, s, false});
        return Loaded(WriteCollisionModel(mesh));
    };
    // Walking back through 3, 3, 7, section 7 leads with one, the next 3 only ties, and the last 3
    // takes the lead with two. A tie does not change the leader, so 3, 7 gives 7.
    EXPECT_EQ(3, cube({3, 3, 7}).MostCommonSection(8, 8, 8));
    EXPECT_EQ(7, cube({3, 7}).MostCommonSection(8, 8, 8));
    EXPECT_EQ(CM::BOX_SECTION, cube({3}).MostCommonSection(0, 0, 0));
}

TEST(CollisionModelTest, SettingTheSameScaleTwiceChangesNothing) {
    CM model = Loaded(WriteCollisionModel(CentredBox()));
    model.SetScale(10);
    const float inverse = model.GetInverseScale();
    // The two values differ as floats too, so the scale stays exactly 10 only because a change
    // this small is ignored. The scaled extent is 0.25 * 10 = 2.5, and the margin extent is a
    // tenth larger, 2.75.
    model.SetScale(10.00001);
    EXPECT_EQ(10.0f, model.GetScale());
    EXPECT_EQ(inverse, model.GetInverseScale());
    EXPECT_DOUBLE_EQ(2.5, model.GetScaledExtents().x);
    EXPECT_NEAR(2.75, model.GetMarginExtents().x, 1e-6);
}

// ---- Segments. ----

TEST(CollisionModelTest, ASegmentHitsTheNearestFaceWithItsNormalAndSection) {
    CM model = Loaded(WriteCollisionModel(CentredBox(12)));
    model.SetScale(4); // the box's faces at +-1
    CollisionInfo record;
    // The offsets 0.1 and 0.2 keep the segment off the diagonals of the face, where two triangles
    // meet and an exact test finds neither.
    ASSERT_TRUE(model.SegmentHit(F(3, 0.1f, 0.2f), F(-3, 0.1f, 0.2f), record, false));
    EXPECT_NEAR(1.0, record.GetPoint().x, 1e-5);
    EXPECT_NEAR(0.1, record.GetPoint().y, 1e-5);
    EXPECT_TRUE(record.GetNormal() == V(1, 0, 0));
    EXPECT_EQ(12, record.GetCollisionTypeOfSide(1));
    // The same segment the other way hits the face at -1.
    ASSERT_TRUE(model.SegmentHit(F(-3, 0.1f, 0.2f), F(3, 0.1f, 0.2f), record, false));
    EXPECT_NEAR(-1.0, record.GetPoint().x, 1e-5);
}

TEST(CollisionModelTest, AOneSidedFaceIsNotHitFromBehind) {
    CM model = Loaded(WriteCollisionModel(CentredBox()));
    model.SetScale(4);
    CollisionInfo record;
    // From the centre outwards: every face is met from behind.
    EXPECT_FALSE(model.SegmentHit(F(0, 0.1f, 0.2f), F(3, 0.1f, 0.2f), record, false));
}

TEST(CollisionModelTest, ASegmentBeyondOneFaceOfTheBoxMissesAtOnce) {
    CM model = Loaded(WriteCollisionModel(CentredBox()));
    model.SetScale(4);
    CollisionInfo record;
    // The whole segment has x between 1.2 and 1.5, beyond the face at 1, so both the exact and the
    // coarse query must miss whatever y does.
    EXPECT_FALSE(model.SegmentHit(F(1.5f, -3, 0), F(1.2f, 3, 0), record, false));
    EXPECT_FALSE(model.SegmentHit(F(1.5f, -3, 0), F(1.2f, 3, 0), record, true));
}

TEST(CollisionModelTest, CoarseSegmentsStopAtTheFirstNonEmptyCubeAtASquaredDistanceRatio) {
    CM model = Loaded(WriteCollisionModel(BoxInCube(8, 8, 6, 33)));
    model.SetScale(1);
    const float c = CubeCentre(8);
    CollisionInfo record;
    // Four cubes along z, the non-empty one two from the start: t = 4/16.
    ASSERT_TRUE(model.SegmentHit(F(c, c, CubeCentre(4)), F(c, c, CubeCentre(8)), record, true));
    // The ratio is of squared distances, 2 * 2 / (4 * 4) = 0.25, not the plain 0.5. Multiplied by
    // the segment's length of 0.25 it gives 0.0625, so the reported point is one cube past the
    // start, not in the non-empty cube.
    EXPECT_NEAR(CubeCentre(4) + 0.25 * 0.25, record.GetPoint().z, 1e-6);
    EXPECT_TRUE(record.GetNormal() == V(0, 0, 1));
    EXPECT_EQ(33, record.GetCollisionTypeOfSide(1));
    // Starting inside the non-empty cube: the start, against the direction.
    ASSERT_TRUE(model.SegmentHit(F(c, c, CubeCentre(6)), F(c, c, CubeCentre(6) + 0.01f), record, true));
    EXPECT_NEAR(CubeCentre(6), record.GetPoint().z, 1e-6);
    // In this case the normal is the reversed segment itself, 0.01 long, so a caller must not
    // count on unit length.
    EXPECT_NEAR(-0.01, record.GetNormal().z, 1e-6);
    // The exact test finds the box's face (off its diagonal, which lies on
    // the edge of both its triangles and so inside neither).
    const float d = c + 0.003f;
    ASSERT_TRUE(model.SegmentHit(F(d, c, CubeCentre(4)), F(d, c, CubeCentre(8)), record, false));
    EXPECT_NEAR(CubeCentre(6) - 0.01, record.GetPoint().z, 1e-6);
    EXPECT_TRUE(record.GetNormal() == V(0, 0, -1));
}

TEST(CollisionModelTest, ATriangleListedInManyCubesIsTestedOncePerQueryAndTheBitsAreClearAfter) {
    // A big two-sided triangle spanning many cubes: a segment along it meets
    // it in several cubes; the second query finds it again.
    CollisionMesh mesh;
    // The fourth vertex belongs to no face. The triangle is flat at z = 0, and this vertex alone
    // gives the model depth along z.
    mesh.vertexes = {F(-0.5f, -0.5f, 0), F(0.5f, -0.5f, 0), F(0, 0.5f, 0), F(0.4f, 0.4f, 0.4f)};
    mesh.faces.push_back({{0, 1, 2}, 4, true});
    CM model = Loaded(WriteCollisionModel(mesh));
    model.SetScale(1);
    // A mark left over from the first pass would make the second one skip the triangle and miss.
    for (int n = 0; n < 2; ++n) {
        CollisionInfo record;
        ASSERT_TRUE(model.SegmentHit(F(0, -0.2f, -0.4f), F(0, -0.1f, 0.4f), record, false)) << n;
        EXPECT_NEAR(0.0, record.GetPoint().z, 1e-6);
        EXPECT_EQ(4, record.GetCollisionTypeOfSide(1));
    }
}

// ---- Models against models. ----

TEST(CollisionModelTest, BoxesOfTwoLeavesThatJustTouchOverlap) {
    CM a = Loaded(WriteCollisionModel(BoxInCube(8, 8, 8, 21)));
    CM b = Loaded(WriteCollisionModel(BoxInCube(8, 8, 8, 22)));
    a.SetScale(1);
    b.SetScale(1);
    CollisionInfo record;
    // One cube apart along x: the leaf boxes touch.
    ASSERT_TRUE(a.ModelHit(Identity(), F(0.0625f, 0, 0), &b, record, true));
    EXPECT_EQ(21, record.GetCollisionTypeOfSide(0));
    EXPECT_NEAR(0.0625, record.GetPoint().x, 1e-7);
    EXPECT_FALSE(a.ModelHit(Identity(), F(0.0626f, 0, 0), &b, record, true));
    // The triangles themselves are 0.0425 apart.
    EXPECT_FALSE(a.ModelHit(Identity(), F(0.0625f, 0, 0), &b, record, false));
}

TEST(CollisionModelTest, CrossingTrianglesHitAndGiveTheSectionOfThisModel) {
    CM a = Loaded(WriteCollisionModel(CentredBox(40)));
    CM b = Loaded(WriteCollisionModel(CentredBox(41)));
    a.SetScale(2);
    b.SetScale(2);
    CollisionInfo record;
    // At scale 2 each box reaches 0.5 from its centre. Offsets below 1 on every axis let the
    // surfaces cross, and 1.1 along x separates them.
    EXPECT_TRUE(a.ModelHit(Identity(), F(0.7f, 0.3f, 0.1f), &b, record, false));
    EXPECT_EQ(40, record.GetCollisionTypeOfSide(0));
    EXPECT_FALSE(a.ModelHit(Identity(), F(1.1f, 0, 0), &b, record, false));
    // A turned model: b's x axis along a's y.
    ModelMatrix turned = Identity();
    turned.rows[0] = F(0, 1, 0);
    // The second row is negated so that the matrix is a quarter turn about z and not a mirror
    // image. The box looks the same after it, so the limit along y is still 1.
    turned.rows[1] = F(-1, 0, 0);
    EXPECT_TRUE(a.ModelHit(turned, F(0, 0.9f, 0.2f), &b, record, false));
    EXPECT_FALSE(a.ModelHit(turned, F(0, 1.05f, 0), &b, record, false));
    // Two identical queries give identical results: the work areas are clear.
    CollisionInfo again;
    a.ModelHit(Identity(), F(0.7f, 0.3f, 0.1f), &b, record, false);
    a.ModelHit(Identity(), F(0.7f, 0.3f, 0.1f), &b, again, false);
    EXPECT_TRUE(record.GetPoint() == again.GetPoint());
}

TEST(CollisionModelTest, TheBoxSideOfASampledTestIgnoresTrianglesFacingAlongTheMotion) {
    // Built from half extents alone, this model has no triangles and reports BOX_SECTION as its
    // own section.
    CM box(V(0.5, 0.5, 0.5));
    box.SetScale(1);
    CM b = Loaded(WriteCollisionModel(CentredBox(50)));
    b.SetScale(1);
    CollisionInfo record;
    // b's -x face lies inside the box; it faces against a motion along +x.
    ASSERT_TRUE(box.ModelHitSampled(Identity(), F(0.7f, 0, 0), &b, record, F(1, 0, 0), false));
    EXPECT_EQ(CM::BOX_SECTION, record.GetCollisionTypeOfSide(0));
    EXPECT_TRUE(record.GetNormal() == V(-1, 0, 0));
    EXPECT_FALSE(box.ModelHitSampled(Identity(), F(0.7f, 0, 0), &b, record, F(0, 0, 0), false));
    EXPECT_FALSE(box.ModelHitSampled(Identity(), F(1.3f, 0, 0), &b, record, F(1, 0, 0), false));
}

TEST(CollisionModelTest, ANullOtherModelIsReported) {
    CM a = Loaded(WriteCollisionModel(CentredBox()));
    CollisionInfo record;
    EXPECT_ASSERTION(a.ModelHit(Identity(), F(0, 0, 0), nullptr, record, false), "otherModel");
}

// ---- The record. ----

TEST(CollisionInfoTest, AFreshRecordIsEmpty) {
    CollisionInfo record;
    EXPECT_EQ(0, record.GetSide());
    EXPECT_EQ(nullId, record.GetComponentId());
    EXPECT_EQ(0, record.GetCollisionTypeOfSide(0));
    EXPECT_EQ(0, record.GetCollisionTypeOfSide(1));
    EXPECT_TRUE(record.GetPoint() == V(0, 0, 0));
    EXPECT_EQ(0.0, record.GetImpactMagnitude());
}

TEST(CollisionInfoTest, TheSavedFormHoldsEveryFieldAtItsOffset) {
    CollisionInfo record;
    // With side 1 chosen, SetVelocity fills side 1's slot and SetOtherVelocity side 0's. The
    // offsets checked below depend on this choice.
    record.SetSide(1);
    record.SetComponentId(0, ObjId::FromWord(0x12345));
    record.SetComponentId(1, ObjId::FromWord(0x678));
    record.SetCollisionType(0, 7);
    record.SetCollisionType(1, 61);
    record.SetHitPoint(V(1, 2, 3));
    record.SetHitNormal(V(0, 0, -1));
    record.SetVelocity(V(4, 5, 6));
    record.SetOtherVelocity(V(-4, -5, -6));
    record.SetAngularVelocity(V(0.5, 0, 0));
    record.SetOtherAngularVelocity(V(0, 0.25, 0));
    record.SetTime(9.5);
    // The record is written at 8 instead of 0, so an offset that ignored the given base would be
    // caught.
    RecordImage image(CollisionInfo::SAVED_SIZE + 8);
    RecordWriter writer = image.Writer();
    record.Write(writer, 8);
    const RecordReader in = image.Reader();
    EXPECT_EQ(1u, in.Get<uint32_t>(8));
    EXPECT_EQ(0x12345u, in.Get<uint32_t>(12));
    EXPECT_EQ(0x678u, in.Get<uint32_t>(16));
    EXPECT_EQ(7, in.Get<int32_t>(20));
    EXPECT_EQ(61, in.Get<int32_t>(24));
    // The doubles begin 24 bytes into the record. From there point, normal, two linear and two
    // angular vectors take 24 bytes each, and the time follows at 24 + 6 * 24 = 168.
    EXPECT_EQ(1.0, in.Get<double>(32));
    EXPECT_EQ(-1.0, in.Get<double>(8 + 64));
    EXPECT_EQ(-4.0, in.Get<double>(8 + 72)); // side 0's linear impulse is the other side's here
    EXPECT_EQ(4.0, in.Get<double>(8 + 96));
    EXPECT_EQ(0.25, in.Get<double>(8 + 128));
    EXPECT_EQ(9.5, in.Get<double>(8 + 168));

    CollisionInfo back;
    back.Read(in, 8);
    EXPECT_EQ(1, back.GetSide());
    EXPECT_EQ(0x678u, back.GetComponentId().Word());
    // GetObjectId returns the current side's collision type, and GetImpactMagnitude below returns
    // what SetTime stored.
    EXPECT_EQ(61, back.GetObjectId());
    EXPECT_TRUE(back.GetLinearImpulse() == V(4, 5, 6));
    EXPECT_TRUE(back.GetAngularImpulse() == V(0.5, 0, 0));
    EXPECT_EQ(9.5, back.GetImpactMagnitude());
}

TEST(CollisionInfoTest, ASavedSideOtherThanZeroOrOneReadsAsZero) {
    RecordImage image(CollisionInfo::SAVED_SIZE);
    // The side chooses between two slots, so a stored 7 must not survive the read.
    image.Writer().Put<uint32_t>(0, 7);
    CollisionInfo record;
    record.Read(image.Reader(), 0);
    EXPECT_EQ(0, record.GetSide());
}
