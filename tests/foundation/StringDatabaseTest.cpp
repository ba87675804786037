/*
 * Covers two kinds of text lookup: tables of key and value pairs loaded from .sdb files, and text
 * files read by line number. Each database test gets a temporary directory filled with sample
 * tables, and may replace, remove or rename one before it calls Load. The database is static, so
 * the fixture releases it afterwards; otherwise one test's tables would still be there for the
 * next.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/StringDatabase.h"
#include "foundation/StringLib.h"
#include "platform/archive/Archive.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "tools/sampledata/ResourcePack.h"
#include "tools/sampledata/SampleData.h"

namespace {

// Keeps the pairs in the order given, so a pair's position is its string index. The count is a
// separate field and must be set to agree with the two vectors.
StringTable Table(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    StringTable table;
    for (const auto& [key, value] : pairs) {
        table.keys.push_back(key);
        table.values.push_back(value);
    }
    table.tableSize = uint32_t(pairs.size());
    return table;
}

class StringDatabaseTest : public ::testing::Test {
protected:
    StringDatabaseTest() { sampledata::WriteStringTables(dir.Path()); }
    ~StringDatabaseTest() override { StringDatabase::Release(); }

    // ASSERT_TRUE returns only from this helper: a failed save is recorded, but the calling test
    // carries on.
    void Save(const StringTable& table, const char* name) { ASSERT_TRUE(table.Save(dir.Path().string(), name)); }
    // The player's fighter's sub-type table (named by its model code), and
    // one that no file has.
    void Load() { StringDatabase::Load(dir.Path().string(), {{34, "vft01"}, {2, "Missing"}}); }

    ScopedTempDirectory dir;
};

TEST_F(StringDatabaseTest, AnswersByIndexByNameAndBySubType) {
    Load();
    EXPECT_STREQ("Ara Reach", StringDatabase::GetString(0, 1));
    EXPECT_STREQ("Beta", StringDatabase::GetString(6, 1));
    unsigned index = 99;
    EXPECT_TRUE(StringDatabase::FindString(0, "BELON EXPANSE", &index));
    EXPECT_EQ(2u, index);
    // The odd starting value shows that a failed search leaves the caller's index untouched.
    index = 99;
    EXPECT_FALSE(StringDatabase::FindString(0, "Deneb", &index));
    EXPECT_EQ(99u, index);
    EXPECT_STREQ("Skyvane Mk II", StringDatabase::GetSubTypeString(34, 1));
    EXPECT_ASSERTION(StringDatabase::GetSubTypeString(2, 0), "subTypeTableIndex[et] != 0"); // no file: silent
    EXPECT_ASSERTION(StringDatabase::GetSubTypeString(34, 5), "static_cast<unsigned int>(st) < theTable->tableSize");
    EXPECT_ASSERTION(StringDatabase::GetString(7, 0), "arrayIndex < MAX_ARRAY_TYPES");
    EXPECT_ASSERTION(StringDatabase::GetString(0, 172), "stringIndex < stringTableArray[arrayIndex].tableSize");
    EXPECT_ASSERTION(StringDatabase::FindString(0, nullptr, &index), "string");
    // Sub-type 34 answered before this call; afterwards its index must be back at 0.
    StringDatabase::Release();
    EXPECT_ASSERTION(StringDatabase::GetSubTypeString(34, 0), "subTypeTableIndex[et] != 0");
}

TEST_F(StringDatabaseTest, TheFirstOfKeysEqualUpToCaseWins) {
    // ALPHA at 1 and alpha at 2 both match, and the lower index wins. Gamma fills index 0 so that
    // the expected 1 differs from the initial value.
    Save(Table({{"Gamma", ""}, {"ALPHA", "1"}, {"alpha", "2"}}), "test.sdb");
    Load();
    unsigned index = 0;
    EXPECT_TRUE(StringDatabase::FindString(6, "Alpha", &index));
    EXPECT_EQ(1u, index);
}

TEST_F(StringDatabaseTest, AnEmptyTableHasNoStrings) {
    Save(Table({}), "events.sdb");
    Load();
    EXPECT_EQ(0u, StringDatabase::stringTableArray[1].tableSize);
    EXPECT_ASSERTION(StringDatabase::GetString(1, 0), "stringIndex < stringTableArray[arrayIndex].tableSize");
}

TEST_F(StringDatabaseTest, ALongKeyUsesTheSixteenBitLength) {
    // 300 is more than one byte can count, so the length needs the wider form both when saved and
    // when loaded.
    const std::string key(300, 'k');
    Save(Table({{key, "v"}}), "test.sdb");
    Load();
    EXPECT_EQ(key, StringDatabase::GetString(6, 0));
}

TEST_F(StringDatabaseTest, AMissingTableIsTheAssertionWithTheReason) {
    std::filesystem::remove(dir.Path() / "dmgsect.sdb");
    // Caught by hand because the message is checked as well as the condition. FAIL is reached only
    // if Load raises nothing.
    try {
        Load();
        FAIL();
    } catch (const AssertionFailed& e) {
        EXPECT_EQ("stringTableArray[i].Load(StringArrayFiles[i])", e.condition);
        EXPECT_NE(std::string::npos, e.message.find("dmgsect.sdb: cannot open the file")) << e.message;
    }
}

TEST_F(StringDatabaseTest, ABadTableFailsClearlyAndStaysEmpty) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0x7F}, "count of string pairs (2147483647) exceeds the data left"},
        {{2, 0, 0, 0, 1, 'a', 1, 'b', 5, 'c'}, "unexpected end of data"},
        {{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}, "unexpected end of data"},
        {{1, 0}, "unexpected end of data"},
    };
    for (const Case& c : cases) {
        sampledata::WriteFile(dir.Path() / "bad.sdb", c.bytes);
        // The table starts with a pair in it, to show that a failed load also drops the earlier
        // contents.
        StringTable table = Table({{"old", "old"}});
        // This test loads a table directly, without the database's Load, so it has to set the
        // directory itself.
        StringTable::objectDataDirectory = dir.Path().string();
        EXPECT_FALSE(table.Load("bad.sdb"));
        EXPECT_EQ(0u, table.tableSize);
        EXPECT_TRUE(table.keys.empty());
        EXPECT_NE(std::string::npos, table.lastError.find("bad.sdb: ")) << table.lastError;
        EXPECT_NE(std::string::npos, table.lastError.find(c.error)) << table.lastError;
    }
}

TEST_F(StringDatabaseTest, TablesAreFoundIgnoringCase) {
    std::filesystem::rename(dir.Path() / "vft01.sdb", dir.Path() / "VFT01.SDB");
    Load();
    EXPECT_STREQ("Skyvane Mk I", StringDatabase::GetSubTypeString(34, 0));
}

class StringLibTest : public ::testing::Test {
protected:
    // Each call overwrites the same file and returns its full path.
    std::string Write(const std::string& text) {
        sampledata::WriteFile(dir.Path() / "strings.txt", text);
        return (dir.Path() / "strings.txt").string();
    }
    ScopedTempDirectory dir;
};

// A line counts only once its newline is read. The first text gives 4 lines, the empty one
// included and the carriage return dropped; in the second, "four" has no newline, so 3 remain and
// index 3 is refused.
TEST_F(StringLibTest, HoldsTheLinesThatEndInANewline) {
    StringLib withEnd(Write("one\r\ntwo\n\nfour\n"));
    EXPECT_EQ(4, withEnd.GetLineCount());
    EXPECT_STREQ("one", withEnd.GetString(0));
    EXPECT_STREQ("", withEnd.GetString(2));
    EXPECT_STREQ("four", withEnd.GetString(3));
    StringLib withoutEnd(Write("one\ntwo\n\nfour"));
    EXPECT_EQ(3, withoutEnd.GetLineCount());
    EXPECT_ASSERTION(withoutEnd.GetString(3), "i<nLines");
    EXPECT_ASSERTION(withoutEnd.GetString(-1), "i>=0");
}

TEST_F(StringLibTest, LongLinesAreKeptWhole) {
    const std::string line(1000, 'x');
    StringLib lib(Write(line + "\n"));
    EXPECT_EQ(line, lib.GetString(0));
}

TEST_F(StringLibTest, AMissingFileIsTheAssertion) {
    // The bare name is looked up in the working directory, not in the fixture's temporary one.
    EXPECT_ASSERTION(StringLib("strings.txt"), "fp != NULL");
}

} // namespace
