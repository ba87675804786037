// The sample game directory, as the build writes it, loads through the game's
// own readers.
#include "tests/foundation/LoaderFixture.h"

#include "foundation/AsyncMemFile.h"
#include "foundation/StringDatabase.h"
#include "foundation/StringLib.h"
#include "tools/sampledata/SampleData.h"

namespace {

class SampleGameDirectoryTest : public LoaderTest {
protected:
    SampleGameDirectoryTest() { sampledata::WriteGameDirectory(dir.Path(), MERIDANE_SOURCE_DIR "/gamedata"); }
};

TEST_F(SampleGameDirectoryTest, LoadsThroughTheLoaderAndTheStringTables) {
    LoaderSetup setup;
    setup.gameDirectory = dir.Path().string();
    loader = std::make_unique<AsyncIO>(setup);
    EXPECT_EQ(sampledata::SampleStreamNames(), loader->GetStreamNames(HD_THREAD));
    // The loose file and the loose texture are applied.
    EXPECT_TRUE(loader->GetResourceHeader(HD_THREAD, AVI_RES, loader->FindIndex(AVI_RES, "patched.avi")).patch);
    const int stripes = loader->FindIndex(TEXTURE_RES, "stripes.bmp");
    for (int level = 0; level < 4; ++level)
        EXPECT_TRUE(loader->GetResourceHeader(HD_THREAD, TEXTURE_RES, stripes - level).patch);
    EXPECT_EQ(TEXTURE_FLAG_UNCOMPRESSED, loader->GetResourceHeader(HD_THREAD, TEXTURE_RES, stripes).flags);
    {
        AsyncMemFile patched("patched.avi", 0, 1);
        std::vector<uint8_t> bytes(1000);
        EXPECT_EQ(1000u, patched.Read(bytes.data(), 1000));
        EXPECT_EQ(sampledata::PatternBytes(1000, 4), bytes);
    }

    std::vector<SubTypeTableSource> sources;
    for (const sampledata::SampleSubTypeTable& t : sampledata::SampleSubTypeTables())
        sources.push_back({t.exactType, t.name});
    StringDatabase::Load((dir.Path() / "data").string(), sources);
    for (unsigned i = 0; i < StringDatabase::MAX_ARRAY_TYPES; ++i)
        EXPECT_GT(StringDatabase::stringTableArray[i].tableSize, 0u) << StringDatabase::StringArrayFiles[i];
    // Every sample table is read: the sub-types of each type have their names.
    ASSERT_FALSE(sources.empty());
    for (const SubTypeTableSource& source : sources)
        EXPECT_EQ(sampledata::SampleSubTypeNames(source.exactType)[0],
                  StringDatabase::GetSubTypeString(source.exactType, 0))
            << source.name;
    StringDatabase::Release();

    StringLib strings; // "strings.txt" in the working directory, the game directory
    EXPECT_GT(strings.GetLineCount(), 0);
}

} // namespace
