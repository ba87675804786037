/*
 * Checks the rules and chunk records by which a model falls apart, from text to the choice made.
 * Rule text is parsed into rules, and ChooseChunkSet picks one of them by chunk count and damaged
 * chunk. Chunk lists and chunk files are parsed on their own first, then read together from a
 * temporary directory and handed to a collision model loader. The parsers answer false with an
 * error text, while the readers answer false for a missing top file and are fatal for broken
 * contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "world/FallApartRules.h"

namespace {

// Two rules for a model of three chunks: both wings when a wing is hit, the
// body alone when the body is.
const char* const WINGS =
    "numrules: 2\n"
    "# both wings\n"
    "ifhas: 0,1,2\n"
    "ignoredamaged: 0\n"
    "damaged: 1,2\n"
    "canbreakapart: 1\n"
    "numsets: 2\n"
    "set: 1 1\n"
    "set: 1 2\n"
    "# body hit\n"
    "ifhas: 0,1,2\n"
    "ignoredamaged: 0\n"
    "damaged: 0\n"
    "canbreakapart: 0\n"
    "numsets: 0\n";

std::vector<FallApartRule> Parse(const std::string& text) {
    std::vector<FallApartRule> rules;
    std::string error;
    EXPECT_TRUE(ParseFallApartRules(text, &rules, &error)) << error;
    return rules;
}

// One rule over chunks 0..2 with the given ignore and damaged lines.
std::string Rule(const std::string& ifHas, const std::string& ignore, const std::string& damaged) {
    return "# r\nifhas: " + ifHas + "\nignoredamaged: " + ignore + "\n" + damaged +
           "\ncanbreakapart: 1\nnumsets: 0\n";
}

} // namespace

TEST(FallApartRulesTest, TheRuleFollowedIsTheOneThatNamesTheDamagedChunk) {
    const std::vector<FallApartRule> rules = Parse(WINGS);
    ASSERT_EQ(2u, rules.size());
    EXPECT_TRUE(rules[0].canBreakApart);
    ASSERT_EQ(2u, rules[0].lists.size());
    EXPECT_EQ(std::vector<int32_t>{2}, rules[0].lists[1].items);
    // The damaged field has an entry per chunk and is not a list of numbers: "damaged: 1,2" sets
    // entry 2 to 1.
    EXPECT_EQ(1, rules[0].damaged[2]);
    EXPECT_FALSE(rules[1].canBreakApart);
    // The answer is the index of the rule. Chunk 2 stands in the first rule's damaged line, chunk
    // 0 in the second's, and -1 in neither, which gives -1.
    EXPECT_EQ(0, ChooseChunkSet(rules, 3, 2));
    EXPECT_EQ(1, ChooseChunkSet(rules, 3, 0));
    EXPECT_EQ(-1, ChooseChunkSet(rules, 3, -1));
}

TEST(FallApartRulesTest, ChoicesFollowTheEdgesOfTheRuleBase) {
    const struct {
        std::string text;
        unsigned chunks;
        int damaged;
        int chosen;
    } cases[] = {
        // Capitals, CR LF line ends and runs of spaces read alike.
        {"NUMRULES:   1\r\n# r\r\nIfHas: 0, 1,2\r\nIGNOREDAMAGED: 0\r\nDamaged: 1\r\nCANBREAKAPART: 1\r\nNUMSETS: 0\r\n", 3,
         1, 0},
        // An ignored damaged line is consumed whatever it holds.
        {"numrules: 1\n" + Rule("0,1,2", "1", "whatever is here"), 3, 7, 0},
        {"numrules: 1\n" + Rule("0,1,2", "1", "damaged: 0"), 3, -1, 0},
        // Two rules that match make no choice.
        {"numrules: 2\n" + Rule("0,1,2", "1", "x") + Rule("0,1,2", "0", "damaged: 1"), 3, 1, -1},
        // A rule that leaves out a chunk never matches an unbroken thing.
        {"numrules: 1\n" + Rule("0,2", "1", "x"), 3, 1, -1},
        // A damaged chunk of -1 matches no damaged list.
        {"numrules: 1\n" + Rule("0,1,2", "0", "damaged: 0,1,2"), 3, -1, -1},
        {"numrules: 0\n", 3, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.chosen, ChooseChunkSet(Parse(c.text), c.chunks, c.damaged)) << c.text;
}

TEST(FallApartRulesTest, TextOutsideTheFormatIsRefusedWithItsLineNamed) {
    const std::string longLine = "# " + std::string(97, 'x');
    const struct {
        std::string text;
        // Part of the expected message; it is searched for, so the words around it may differ.
        // Lines count from 1, the numrules line.
        const char* says;
    } cases[] = {
        {"rules: 1\n", "line 1 does not start with \"numrules:\""},
        {"numrules: 1\n", "line 2 is missing"},
        {"numrules: 1\nno hash\n", "line 2 does not start a rule with \"#\""},
        {"numrules: 1\n" + Rule("0,10", "1", "x"), "line 3 names chunk 10 (chunks are 0 to 9)"},
        {"numrules: 1\n" + Rule("0,-1", "1", "x"), "line 3 names chunk -1"},
        {"numrules: 1\n" + Rule("0", "0", "hit: 1"), "line 5 does not start with \"damaged:\""},
        {"numrules: 1\n# r\nifhas: 0\nignoredamaged: 1\nx\ncanbreakapart: 1\nnumsets: 1\nset: 3 1,2\n",
         "line 8 lists 2 of its 3 chunks"},
        {"numrules: 1\n# r\nifhas: 0\nignoredamaged: 1\nx\ncanbreakapart: 1\nnumsets: 1\nset: 1 12\n",
         "line 8 names chunk 12"},
        {"numrules: 1\n# r\nifhas: 0\nignoredamaged: 1\nx\ncanbreakapart: 1\nnumsets: 4000000000\n",
         "line 7 holds the count 4000000000"},
        {"numrules: 1\n# r\nifhas: 0\nignoredamaged: 1\nx\ncanbreakapart: 1\nnumsets: 2\nset: 1 1\n",
         "line 9 is missing"},
        {"numrules: 1\n" + longLine + "\n", "line 2 is longer than 98 characters"},
    };
    for (const auto& c : cases) {
        std::vector<FallApartRule> rules;
        std::string error;
        EXPECT_FALSE(ParseFallApartRules(c.text, &rules, &error)) << c.says;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        // Even a rule read halfway, such as one missing its second set line, is not handed out.
        EXPECT_TRUE(rules.empty());
    }
    // A line of 98 characters still fits.
    EXPECT_EQ(1u, Parse("numrules: 1\n" + Rule("0", "1", "# " + std::string(96, 'x'))).size());
}

TEST(FallApartRulesTest, AMissingFileGivesNoRulesAndABrokenOneIsFatalNamingIt) {
    TempDir dir;
    std::vector<FallApartRule> rules(1);
    EXPECT_FALSE(ReadFallApartRules(dir / "none.bar", &rules));
    EXPECT_TRUE(rules.empty());
    dir.Write("ok.bar", WINGS);
    // Written as ok.bar and asked for in capitals: the file must be found whatever the case of its
    // name.
    EXPECT_TRUE(ReadFallApartRules(dir / "OK.BAR", &rules));
    EXPECT_EQ(2u, rules.size());
    dir.Write("bad.bar", "numrules: 1\n");
    EXPECT_FATAL(ReadFallApartRules(dir / "bad.bar", &rules), "bad.bar: line 2 is missing");
}

TEST(FallApartRulesTest, AChunkListNamesAtMostTenChunksAllInsideTheModelDirectory) {
    const struct {
        std::string text;
        // Names handed back. A count above ten is cut to ten, and the names beyond are left out
        // without an error.
        size_t names;
        const char* says; // empty: accepted
    } cases[] = {
        {"chunks 2 a.txt b.txt", 2, ""},
        {"chunks 0 a.txt b.txt", 0, ""},
        {"chunks 12 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11", 10, ""},
        {"chunks 12 c0 c1", 0, "it ends before a chunk file name"},
        {"chunks", 0, "it ends before the chunk count"},
        {"chunks -1", 0, "the chunk count is not a number"},
        {"chunks two a", 0, "the chunk count is not a number"},
        {"chunks 1 ../secret", 0, "\"../secret\" is not a name within the model directory"},
        {"chunks 1 sub/a.txt", 0, "is not a name within"},
        {"chunks 1 sub\\a.txt", 0, "is not a name within"},
        {"chunks 1 " + std::string(100, 'n'), 0, "longer than 99 characters"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        std::string error;
        // A case with no expected text must be accepted. That text is found at position 0 of
        // whatever error holds, so the search below tests only the refusals.
        EXPECT_EQ(!*c.says, ParseChunkList(c.text, &names, &error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        // A refused list gives no names, even when some were there to read: "chunks 12 c0 c1" ends
        // after two and yields 0.
        EXPECT_EQ(c.names, names.size()) << c.text;
    }
}

TEST(FallApartRulesTest, AChunkFileGivesScaleCentreAndSubSystems) {
    FallApartChunkRecord chunk;
    std::string error;
    ASSERT_TRUE(ParseChunkFile("scale 1.0\ncentre 0.2 0.0 -0.1\ncount 2\nsub 3\nsub 7\n", &chunk, &error)) << error;
    EXPECT_EQ(1.0, chunk.scale);
    // Numbers are read as float and then widened, so 0.2 comes back as double(0.2f), which differs
    // from the double 0.2.
    EXPECT_EQ(double(0.2f), chunk.centre.x);
    EXPECT_EQ(double(-0.1f), chunk.centre.z);
    EXPECT_EQ((std::vector<int32_t>{3, 7}), chunk.subSystems);
    // Stays -1 until LoadChunkCollisionModels gives the chunk a model.
    EXPECT_EQ(-1, chunk.fallApartIndex);

    // Line breaks and spaces part the words alike. A count of 0, a scale of nan and a sub-system
    // too big for 32 bits are refused just as words that are no numbers.
    const struct {
        const char* text;
        const char* says;
    } refused[] = {
        {"scale 1 centre 0 0 0 count 0", "the sub-system count is not a number from 1"},
        {"scale 1 centre 0 0 0 count 3 sub 1", "it ends before a sub-system's label"},
        {"scale x centre 0 0 0 count 1 sub 1", "the scale is not a number"},
        {"scale nan centre 0 0 0 count 1 sub 1", "the scale is not a number"},
        {"scale 1 centre 0 0", "it ends before the centre"},
        {"scale 1 centre 0 0 0 count 1 sub 9999999999", "a sub-system is not a number"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ParseChunkFile(c.text, &chunk, &error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
    }
}

TEST(FallApartRulesTest, ChunksAreNamedByCodeAndIndexAndTheLevelPicksTheFiles) {
    EXPECT_EQ("ab3", ChunkName("ab", 3));
    EXPECT_EQ("ab12", ChunkName("ab", 12));
    // Level 0 gives the suffix C and level 1 gives K; list files end in U at level 0 and in H at
    // levels 1 and 2.
    EXPECT_EQ("ab3C", ChunkCollisionModelName("ab", 3, 0));
    EXPECT_EQ("ab3K", ChunkCollisionModelName("ab", 3, 1));
    EXPECT_EQ("mod/abU.chl", ChunkListPath("mod", "ab", 0));
    EXPECT_EQ("mod/abH.chl", ChunkListPath("mod", "ab", 2));

    TempDir dir;
    std::vector<FallApartChunkRecord> chunks;
    EXPECT_FALSE(ReadFallApartChunks(dir.Path().string(), "ab", 0, &chunks));
    dir.Write("abU.chl", "list 2 ab-left.txt ab-right.txt\n");
    dir.Write("ab-left.txt", "scale 1 centre 0 0 0 count 1 sub 3\n");
    dir.Write("ab-right.txt", "scale 2 centre 1 0 0 count 1 sub 4\n");
    ASSERT_TRUE(ReadFallApartChunks(dir.Path().string(), "ab", 0, &chunks));
    ASSERT_EQ(2u, chunks.size());
    // The name comes from the code and the place in the list, not from the file name.
    EXPECT_EQ("ab1", chunks[1].name);
    EXPECT_EQ(2.0, chunks[1].scale);
    std::vector<std::string> loaded;
    // A static can be named in a lambda without capture, which keeps the lambda convertible to a
    // plain function pointer. It points at a local, so it is good only within this test.
    static std::vector<std::string>* seen;
    seen = &loaded;
    LoadChunkCollisionModels("ab", 0, chunks, [](const char* name) {
        seen->push_back(name);
        // Returns 5 for the first model and 6 for the second; each is kept as its chunk's
        // fallApartIndex.
        return int(seen->size()) + 4;
    });
    EXPECT_EQ((std::vector<std::string>{"ab0C", "ab1C"}), loaded);
    EXPECT_EQ(6, chunks[1].fallApartIndex);

    dir.Write("abH.chl", "list 1 gone.txt\n");
    EXPECT_FATAL(ReadFallApartChunks(dir.Path().string(), "ab", 1, &chunks), "gone.txt");
    dir.Write("abH.chl", "list 1 ../abU.chl\n");
    EXPECT_FATAL(ReadFallApartChunks(dir.Path().string(), "ab", 1, &chunks), "abH.chl");
}
