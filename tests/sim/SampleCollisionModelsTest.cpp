#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "tests/fakes/TempDirectory.h"
#include "tools/sampledata/CollisionData.h"
#include "world/FallApartRules.h"
#include "world/GeneratedContent.h"
#include "world/ObjectTypes.h"

// Every physical type with a collision model gets one at both model levels,
// made of the triangles of its sample shape, and the reader takes it whole.
TEST(SampleCollisionModelsTest, EveryTypeWithAModelHasOneTheReaderTakes) {
    TempDir dir;
    sampledata::WriteCollisionModels(dir.Path() / "collide", dir.Path() / "mod");
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        const PhysicalContent* content = PhysicalTypeContent(type);
        if (!content || !content->hasCollisionModel) continue;
        const std::vector<sampledata::FragmentData> drawnShape = sampledata::SampleShapeOfCode(content->modelCode);
        for (const char* level : {"k", "c"}) {
            CollisionModel model;
            ASSERT_TRUE(model.Load(dir / ("collide/" + std::string(content->modelCode) + level))) << content->modelCode;
            unsigned drawn = 0;
            for (const auto& fragment : drawnShape)
                for (const auto& block : fragment.blocks) drawn += unsigned(block.mesh.indices.size() / 3);
            EXPECT_EQ(drawn, model.GetTriangleCount()) << content->modelCode;
            const Vector3d<double> e = model.GetExtents();
            EXPECT_NEAR(0.5, std::max({e.x, e.y, e.z}), 1e-6) << content->modelCode;
        }
    }
}

// A segment through the fighter's nose meets the hull where it is drawn:
// the fuselage's nose lies on +z at half the model's length.
TEST(SampleCollisionModelsTest, AHitLandsOnTheDrawnHull) {
    TempDir dir;
    const CollisionMesh mesh = sampledata::CollisionMeshOf(sampledata::SampleShape("fighter"));
    const std::vector<uint8_t> bytes = WriteCollisionModel(mesh);
    CollisionModel model;
    std::string error;
    ASSERT_TRUE(model.Read(bytes.data(), bytes.size(), error)) << error;
    model.SetScale(1);
    CollisionInfo record;
    // From in front of the nose towards the tail, and across a wing.
    EXPECT_TRUE(model.SegmentHit(Vector3d<float>(0.01f, 0.01f, 0.9f), Vector3d<float>(0.01f, 0.01f, -0.9f), record,
                                 false));
    EXPECT_TRUE(model.SegmentHit(Vector3d<float>(0.35f, 0.3f, -0.22f), Vector3d<float>(0.35f, -0.3f, -0.22f), record,
                                 false));
    // Faces look outwards: leaving the hull from inside meets none.
    EXPECT_FALSE(model.SegmentHit(Vector3d<float>(0.01f, 0.01f, 0), Vector3d<float>(0.01f, 0.01f, 0.9f), record,
                                  false));
    // Beside the wing tip there is nothing.
    EXPECT_FALSE(model.SegmentHit(Vector3d<float>(0.3f, 0.3f, 0.3f), Vector3d<float>(0.3f, -0.3f, 0.3f), record,
                                  false));
}

TEST(SampleCollisionModelsTest, CodesThatFallApartHaveChunksModelsAndRules) {
    TempDir dir;
    sampledata::WriteCollisionModels(dir.Path() / "collide", dir.Path() / "mod");
    const std::vector<std::string> codes = sampledata::SampleFallApartCodes();
    ASSERT_FALSE(codes.empty());
    for (const std::string& code : codes) {
        for (int level : {0, 1}) {
            std::vector<FallApartChunkRecord> chunks;
            ASSERT_TRUE(ReadFallApartChunks((dir.Path() / "mod").string(), code, level, &chunks)) << code;
            ASSERT_EQ(size_t(sampledata::SAMPLE_CHUNKS), chunks.size());
            for (int i = 0; i < sampledata::SAMPLE_CHUNKS; ++i) {
                CollisionModel model;
                EXPECT_TRUE(model.Load(dir / ("collide/" + ChunkCollisionModelName(code, i, level)))) << code << i;
                EXPECT_EQ(std::vector<int32_t>{i}, chunks[size_t(i)].subSystems);
            }
        }
        std::vector<FallApartRule> rules;
        ASSERT_TRUE(ReadFallApartRules(dir / ("mod/" + code + ".bar"), &rules));
        EXPECT_EQ(0, ChooseChunkSet(rules, sampledata::SAMPLE_CHUNKS, 2));
        EXPECT_EQ(1, ChooseChunkSet(rules, sampledata::SAMPLE_CHUNKS, 0));
    }
}
