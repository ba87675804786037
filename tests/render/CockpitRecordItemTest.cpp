// Cockpit panels: built from a model block's first triangle, numbered by
// the block's name, and written and read in their 120-byte form.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/FpStream.h"
#include "render/hud/M3DCockpitRecordItem.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "tests/fakes/TempDirectory.h"

namespace {

using V = Vector3d<double>;

// Checks cockpit panels from both of their sources: FromBlock, which reads a model block's first
// triangle and its name, and the stream operators. The blocks are built from copies of one known
// triangle, so the expected size and frame come from a TrianglePlane over the same three corners.
// FromBlock gives null when the mesh or the name is too short.
M3DVertex At(float x, float y, float z) { return M3DVertex{x, y, z, 0, 0, 1, 0, 0}; }

// A block whose mesh holds `triangles` copies of a right triangle with its
// corner at (1, 2, 3) and legs 4 and 3 long.
M3DMaterialBlock* Block(int triangles) {
    auto* mesh = new M3DAbstractMesh;
    // With no triangles the mesh is left as constructed, the empty case that FromBlock has to turn
    // away.
    if (triangles > 0) {
        mesh->Reset(3 * triangles);
        for (int i = 0; i < triangles; ++i)
            mesh->AddTriangle(M3DTriangle{{At(1, 2, 3), At(5, 2, 3), At(1, 5, 3)}});
    }
    return new M3DMaterialBlock(new M3DMaterial, mesh, 0);
}

TEST(CockpitRecordItemTest, ItemsComeFromTheFirstTriangleAndTheNamesThirdCharacter) {
    std::unique_ptr<M3DMaterialBlock> block(Block(2));
    struct Case {
        const char* name;
        unsigned number;
    };
    // The number is the third character minus '0' with no check for a digit, so 'a' gives 97 - 48
    // = 49.
    for (const Case& c : {Case{"CP7SCREEN", 7}, Case{"ab0", 0}, Case{"CPa", unsigned('a' - '0')}}) {
        const auto item = M3DCockpitRecordItem::FromBlock(*block, c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->GetNumber(), c.number) << c.name;
        EXPECT_EQ(item->GetTag(), 0);
        const TrianglePlane plane(V(1, 2, 3), V(5, 2, 3), V(1, 5, 3));
        EXPECT_DOUBLE_EQ(item->GetWidth(), plane.GetWidth());
        EXPECT_DOUBLE_EQ(item->GetHeight(), plane.GetHeight());
        // The four rows are compared exactly, as both sides work from the same corners.
        for (int r = 0; r < 4; ++r) EXPECT_EQ(item->GetFrame()[r], plane.GetFrame()[r]);
    }
    EXPECT_GT(M3DCockpitRecordItem::FromBlock(*block, "CPa")->GetNumber(), 9u);
}

TEST(CockpitRecordItemTest, BlocksWithoutThreeVerticesAndShortNamesAreSkipped) {
    std::unique_ptr<M3DMaterialBlock> empty(Block(0)), full(Block(1));
    EXPECT_FALSE(M3DCockpitRecordItem::FromBlock(*empty, "CP1"));
    // Two characters leave no third one to number the panel by.
    EXPECT_FALSE(M3DCockpitRecordItem::FromBlock(*full, "CP"));
    EXPECT_FALSE(M3DCockpitRecordItem::FromBlock(*full, nullptr));
    EXPECT_TRUE(M3DCockpitRecordItem::FromBlock(*full, "CP1"));
}

TEST(CockpitRecordItemTest, TheStreamFormIs120BytesAndReadsBackEqual) {
    TempDir dir;
    const M3DCockpitRecordItem item(V(1, 2, 3), V(5, 2, 3), V(1, 5, 3), -4, 9);
    const M3DCockpitRecordItem blank;
    {
        // The inner scope closes the file, so all bytes are written before its size is taken.
        ofpstream os((dir / "items").c_str());
        os << item << blank;
    }
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "items"), 2 * M3DCockpitRecordItem::STREAM_SIZE);
    ifpstream is((dir / "items").c_str());
    // back2 starts with 3 and 3, so the zeros checked below must have come from the blank item in
    // the file.
    M3DCockpitRecordItem back, back2(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 3, 3);
    is >> back >> back2;
    ASSERT_TRUE(is);
    EXPECT_EQ(back.GetTag(), -4);
    EXPECT_EQ(back.GetNumber(), 9u);
    EXPECT_EQ(back.GetWidth(), item.GetWidth());
    EXPECT_EQ(back.GetHeight(), item.GetHeight());
    for (int r = 0; r < 4; ++r) EXPECT_EQ(back.GetFrame()[r], item.GetFrame()[r]);
    EXPECT_EQ(back2.GetTag(), 0);
    EXPECT_EQ(back2.GetNumber(), 0u);
}

} // namespace
