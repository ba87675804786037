// The model store's catalogue of the game: the model code of every physical
// type, each one a model of the sample game, and the chunks of the
// definitions that carry them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/GameModelCatalogue.h"
#include "tools/sampledata/ModelData.h"
#include "world/GeneratedContent.h"

namespace {

TEST(GameModelCatalogueTest, EveryPhysicalTypeIsNamedByItsCodeAndTheSampleGameHasEachModel) {
    const ModelCatalogue catalogue = GameModelCatalogue();
    ASSERT_EQ(size_t(M3DModelResource::NUMBER_OF_EXACT_TYPES), catalogue.types.size());
    std::set<std::string> sample;
    for (const sampledata::SampleModel& m : sampledata::SampleModels()) sample.insert(m.code);
    int named = 0;
    for (int type = 0; type < M3DModelResource::NUMBER_OF_EXACT_TYPES; ++type) {
        const ModelCatalogueEntry& entry = catalogue.types[size_t(type)];
        const PhysicalContent* content = PhysicalTypeContent(type);
        EXPECT_EQ(content ? content->modelCode : "", entry.modelCode) << type;
        EXPECT_EQ(1, entry.animationCells) << type;
        if (content) {
            ++named;
            EXPECT_EQ(1u, sample.count(entry.modelCode)) << entry.modelCode;
        }
    }
    EXPECT_EQ(134, named);
    EXPECT_EQ("vft01", catalogue.types[34].modelCode);
    EXPECT_EQ("jpg01", catalogue.types[58].modelCode);
    EXPECT_EQ("", catalogue.types[11].modelCode); // not a physical type
}

struct FakeChunk {
    int fallApartIndex;
};
struct FakeDefinitionWithChunks {
    unsigned numFallApartChunks = 3;
    FakeChunk fallApartChunks[3] = {{4}, {-1}, {7}};
};
struct FakeDefinitionWithoutChunks {};

TEST(GameModelCatalogueTest, ChunksAreNamedAfterTheCodeAndKeptAtTheirFallApartIndex) {
    ModelCatalogue catalogue;
    ModelCatalogueEntry entry;
    AddFallApartChunks(FakeDefinitionWithChunks{}, "cap01", catalogue, entry);
    ASSERT_EQ(2u, entry.chunks.size()); // the chunk without a collision model is left out
    EXPECT_EQ(4u, entry.chunks[0].fallApartIndex);
    EXPECT_EQ("cap010", entry.chunks[0].modelName);
    EXPECT_EQ(7u, entry.chunks[1].fallApartIndex);
    EXPECT_EQ("cap012", entry.chunks[1].modelName);
    EXPECT_EQ(8u, catalogue.fallApartModels);

    ModelCatalogueEntry none;
    AddFallApartChunks(FakeDefinitionWithoutChunks{}, "ftr01", catalogue, none);
    EXPECT_TRUE(none.chunks.empty());
}

} // namespace
