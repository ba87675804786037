/*
 * Checks the trace log by filling in settings, building a TraceLog over them, writing lines, and
 * reading them back from the in-memory ring or from the dump file. Settings go in before the log
 * is constructed. Tests that read the dump first close it, either with CloseDumpFile or by ending
 * the log's scope. The last tests call free functions instead, one of them against the log the
 * whole program shares.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "tests/fakes/CaseName.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The search moves on by one character, not by the length of the match, so overlapping matches
// count: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Index m counts back from the latest line, which is 0. The copy stops at the reported length, so
// a closing line feed is not part of the result.
std::string Newest(TraceLog& log, int m = 0) {
    const char* text;
    int length, thread;
    log.GetTraceMessage(m, &text, &length, &thread);
    return std::string(text, size_t(length));
}

// A trace log over a table of its own, with the dump file in a fresh directory.
struct TraceFixture : testing::Test {
    TempDir dir;
    ApplicationSettings settings{std::string()};

    // The setting names a directory, which the fixture does not create; the log makes it and
    // writes dump.log inside.
    TraceFixture() { settings.SetString(SETTING_DumpFiles, (dir / "dump").c_str()); }
    std::string DumpText() { return ReadFile(dir / "dump/dump.log"); }
};

struct FilterCase {
    const char* filter;
    unsigned mask;
};

// CTest names a case by how it prints: by its words, as one word, rather
// than by raw bytes that hold an address.
void PrintTo(const FilterCase& c, std::ostream* os) {
    // An empty filter would print as nothing and leave the case without a name of its own.
    PrintAsOneWord(*c.filter ? c.filter : "no_words", os);
}

class TraceFilter : public TraceFixture, public testing::WithParamInterface<FilterCase> {};

TEST_P(TraceFilter, WordsGiveTheMask) {
    settings.SetString(SETTING_TraceFilter, GetParam().filter);
    TraceLog log(&settings);
    EXPECT_EQ(GetParam().mask, log.GetTraceFilterMask());
}

// Each known word adds one bit, in the order of the long list: "AI Sim" is 2 + 4 = 6 and "USER
// Layout" is 128 + 64 = 192. Unknown words add nothing, so "system  bogus audio" is 1 + 256 = 257.
// A comma does not separate words, which makes "system,ai" a single unknown word and the mask 0.
INSTANTIATE_TEST_SUITE_P(
    Words, TraceFilter,
    testing::Values(FilterCase{"AI Sim", 6}, FilterCase{"system ai sim renderer app viewer layout user audio mission", 1023},
                    FilterCase{"mission", 512}, FilterCase{"system,ai", 0}, FilterCase{"system  bogus audio", 257},
                    FilterCase{"", 0}, FilterCase{"USER Layout", 192}));

TEST_F(TraceFixture, OnlyLinesSharingABitWithTheFilterPass) {
    settings.SetString(SETTING_TraceFilter, "AI Sim");
    // The mask is 6, so lines with 2 and 4 pass, while 1 and 0 share no bit with it.
    TraceLog log(&settings);
    log.Trace(2, "ai line\n");
    log.Trace(4, "sim line\n");
    log.Trace(1, "system line\n");
    log.Trace(0, "silenced line\n");
    log.Trace(TRACE_ALWAYS, "always\n");
    // The filter's own line comes first, with mask -1.
    ASSERT_EQ(4, log.GetNumTraceMsgs());
    EXPECT_EQ("always", Newest(log, 0));
    EXPECT_EQ("sim line", Newest(log, 1));
    EXPECT_EQ("ai line", Newest(log, 2));
    EXPECT_EQ("TRACE FILTER: AI Sim", Newest(log, 3));
}

TEST_F(TraceFixture, AnEmptyFilterTracesOnlyMaskMinusOne) {
    settings.SetString(SETTING_TraceFilter, "");
    TraceLog log(&settings);
    log.Trace(TRACE_SYSTEM | TRACE_MISSION, "never\n");
    // With a filter mask of 0 no line can share a bit, so this one passes by being exempt from the
    // filter rather than by matching it.
    log.Trace(TRACE_ALWAYS, "always\n");
    // The two lines are the filter's own, written at construction, and "always".
    EXPECT_EQ(2, log.GetNumTraceMsgs());
    EXPECT_EQ("always", Newest(log));
}

TEST_F(TraceFixture, TheRingKeepsTheLast256Lines) {
    // No filter is set here, so the log adds no line of its own and the total below is exactly
    // 300.
    TraceLog log(&settings);
    for (int i = 1; i <= 300; ++i)
        log.Trace(TRACE_ALWAYS, "line %d\n", i);
    EXPECT_EQ(256, log.GetNumTraceMsgs());
    EXPECT_EQ(300, log.GetTotalTraceMsgs());
    EXPECT_EQ("line 300", Newest(log, 0));
    // Of 300 lines the ring holds 45 to 300, and the oldest index, 255, gives 300 - 255 = 45.
    EXPECT_EQ("line 45", Newest(log, 255));
    EXPECT_ASSERTION(Newest(log, 256), "m < MeridaneApp::numTraceMsgs");
    EXPECT_ASSERTION(Newest(log, -1), "0 <= m");
}

TEST_F(TraceFixture, LengthLeavesOutTheLineFeedAndThreadNamesTheWriter) {
    TraceLog log(&settings);
    log.Trace(TRACE_ALWAYS, "abc\n");
    log.Trace(TRACE_ALWAYS, "abcd");
    const char* text;
    int length, thread;
    log.GetTraceMessage(1, &text, &length, &thread);
    // The stored text keeps its line feed; only the length leaves it out, 3 for the four
    // characters here.
    EXPECT_STREQ("abc\n", text);
    EXPECT_EQ(3, length);
    EXPECT_EQ(ThreadLibrary::CurrentThreadName(), thread);
    log.GetTraceMessage(0, &text, &length, &thread);
    EXPECT_EQ(4, length);
}

TEST_F(TraceFixture, LinesFromAThreadTheLibraryDoesNotKnowCarryMinusOne) {
    TraceLog log(&settings);
    // The async policy forces a new thread; a deferred call would run on this one inside wait().
    // Waiting also makes sure the line is written before it is read.
    std::async(std::launch::async, [&] { log.Trace(TRACE_ALWAYS, "stranger\n"); }).wait();
    const char* text;
    int length, thread;
    log.GetTraceMessage(0, &text, &length, &thread);
    EXPECT_EQ(THREAD_INVALID, thread);
}

// The length is that of the body alone; a line end comes on top of it.
struct LongLineCase {
    size_t length;
    bool newline;
};

void PrintTo(const LongLineCase& c, std::ostream* os) {
    *os << c.length << (c.newline ? "_with_line_end" : "_without_line_end");
}

class TraceLongLine : public TraceFixture, public testing::WithParamInterface<LongLineCase> {};

// Lines carry player and game names chosen by players and peers: a line of
// any length is kept, cut to the overlay's width with its line end, and the
// dump file holds it whole.
TEST_P(TraceLongLine, IsCutToTheWidthKeepingItsLineEndAndDumpedWhole) {
    settings.SetBool(SETTING_TraceDump, true);
    std::string body(GetParam().length, 'x');
    // A last character that differs lets the comparison below tell the start of the body from its
    // tail, which a run of equal characters could not.
    body[GetParam().length - 1] = 'y';
    const std::string text = body + (GetParam().newline ? "\n" : "");
    {
        // The log lives only in this block, so the dump file is closed before it is read below.
        TraceLog log(&settings);
        log.Trace(TRACE_ALWAYS, "%s", text.c_str());
        ASSERT_EQ(1, log.GetTotalTraceMsgs());
        const char* raw;
        int length, thread;
        log.GetTraceMessage(0, &raw, &length, &thread);
        const size_t kept = std::min(text.size(), size_t(TraceLog::MAX_TRACE_LENGTH));
        EXPECT_EQ(kept, std::strlen(raw));
        // A line cut short gives its last place to the line feed, so it keeps one body character
        // fewer than a cut line without one.
        EXPECT_EQ(GetParam().newline, raw[kept - 1] == '\n');
        EXPECT_EQ(body.substr(0, size_t(length)), std::string(raw, size_t(length)));
    }
    EXPECT_EQ(1, Count(DumpText(), text));
}

// Counting the line end, the first two cases are 100 characters long and the next two 101, so each
// size is met with and without a line end.
INSTANTIATE_TEST_SUITE_P(Lengths, TraceLongLine,
                         testing::Values(LongLineCase{100, false}, LongLineCase{99, true}, LongLineCase{101, false},
                                         LongLineCase{100, true}, LongLineCase{300, true}, LongLineCase{300, false}));

TEST_F(TraceFixture, TheDumpFileStartsWithItsHeaderAndAppendsAcrossRuns) {
    // Each pass builds a new log over the same settings and closes it at the end of the pass, as
    // two runs of the program would.
    for (int run = 1; run <= 2; ++run) {
        TraceLog log(&settings);
        log.Dump("run %d\n", run);
    }
    std::string text = DumpText();
    EXPECT_EQ(2, Count(text, "--------------------------------\nDump File opened on "));
    EXPECT_EQ(0u, text.find("--------------------------------\nDump File opened on "));
    // The header ends with a second row of dashes, and the first dumped line follows it directly.
    EXPECT_NE(std::string::npos, text.find("--------------------------------\nrun 1\n"));
    EXPECT_NE(std::string::npos, text.find("--------------------------------\nrun 2\n"));
    EXPECT_LT(text.find("run 1"), text.find("run 2"));
}

TEST_F(TraceFixture, TheDumpDirectoryAndFileAreFoundIgnoringCase) {
    // Both names differ from the configured ones only in case, so the log has to find the existing
    // entries instead of making new ones.
    std::filesystem::create_directory(dir / "DUMP");
    WriteFile(dir / "DUMP/Dump.Log", "earlier run\n");
    settings.SetString(SETTING_DumpFiles, (dir / "dump").c_str());
    TraceLog log(&settings);
    log.Dump("this run\n");
    log.CloseDumpFile();
    EXPECT_EQ(0u, ReadFile(dir / "DUMP/Dump.Log").find("earlier run\n----"));
    // This can hold only on a file system that tells "DUMP" from "dump".
    EXPECT_FALSE(std::filesystem::exists(dir / "dump"));
}

TEST_F(TraceFixture, OverwriteDumpStartsTheFileAfresh) {
    settings.SetBool(SETTING_OverwriteDump, true);
    for (int run = 1; run <= 2; ++run) {
        TraceLog log(&settings);
        log.Dump("run %d\n", run);
    }
    std::string text = DumpText();
    // Opening the second log discards the first run together with its header.
    EXPECT_EQ(1, Count(text, "Dump File opened on "));
    EXPECT_EQ(std::string::npos, text.find("run 1"));
    EXPECT_NE(std::string::npos, text.find("run 2"));
}

TEST_F(TraceFixture, HeaderCarriesDateAndTime) {
    TraceLog log(&settings);
    log.Dump("x\n");
    log.CloseDumpFile();
    std::string text = DumpText();
    int month, day, year, hour, minute, second;
    ASSERT_EQ(6, std::sscanf(text.c_str(), "--------------------------------\nDump File opened on %d/%d/%d at %d:%d:%d",
                             &month, &day, &year, &hour, &minute, &second))
        << text;
}

TEST_F(TraceFixture, TracedLinesReachTheDumpUnchangedWhenTraceDumpIsOn) {
    settings.SetBool(SETTING_TraceDump, true);
    TraceLog log(&settings);
    // The percent signs arrive as an argument, so they survive only if the finished line is never
    // used as a format again on its way to the dump.
    log.Trace(TRACE_ALWAYS, "%s\n", "100% done %d %s");
    log.Trace(0, "filtered out\n");
    log.CloseDumpFile();
    std::string text = DumpText();
    EXPECT_NE(std::string::npos, text.find("\n100% done %d %s\n"));
    EXPECT_EQ(std::string::npos, text.find("filtered out"));
}

TEST_F(TraceFixture, TracedLinesStayOutOfTheDumpWhenTraceDumpIsOff) {
    TraceLog log(&settings);
    log.Trace(TRACE_ALWAYS, "ring only\n");
    log.CloseDumpFile();
    // An absent file and an empty one both read as "", so this shows that neither the line nor a
    // header was written.
    EXPECT_EQ("", DumpText());
}

TEST_F(TraceFixture, AnEmptyDumpLineFailsAfterReleasingTheDumpLock) {
    TraceLog log(&settings);
    EXPECT_ASSERTION(log.Dump("%s", ""), "nBuf");
    // This dump runs on another thread because a lock still held by the first one would block it
    // there.
    auto other = std::async(std::launch::async, [&] { log.Dump("from another thread\n"); });
    ASSERT_EQ(std::future_status::ready, other.wait_for(std::chrono::seconds(30)));
    log.CloseDumpFile();
    EXPECT_NE(std::string::npos, DumpText().find("from another thread\n"));
}

TEST_F(TraceFixture, NothingIsDumpedAfterTheFileIsClosed) {
    TraceLog log(&settings);
    log.Dump("before\n");
    log.CloseDumpFile();
    // Closing is final for this log: a later Dump does not reopen the file, and a second close is
    // allowed.
    log.Dump("after\n");
    log.CloseDumpFile();
    std::string text = DumpText();
    EXPECT_NE(std::string::npos, text.find("before\n"));
    EXPECT_EQ(std::string::npos, text.find("after"));
}

TEST_F(TraceFixture, AnUnopenableDumpFileSilentlyDisablesDumping) {
    // The parent "missing" does not exist. The log makes the last directory of the path but not
    // the ones above it, so no file can be opened, and the ring must still work.
    settings.SetString(SETTING_DumpFiles, (dir / "missing/deeper").c_str());
    TraceLog log(&settings);
    log.Dump("lost\n");
    log.Trace(TRACE_ALWAYS, "still traced\n");
    EXPECT_EQ("still traced", Newest(log));
}

TEST(TraceCategoryBit, MatchesTheTenWordsIgnoringCase) {
    EXPECT_EQ(1u, TraceCategoryBit("System"));
    EXPECT_EQ(8u, TraceCategoryBit("RENDERER"));
    EXPECT_EQ(512u, TraceCategoryBit("mission"));
    // The whole word has to match; a known word with a letter added gives no bit.
    EXPECT_EQ(0u, TraceCategoryBit("missions"));
    EXPECT_EQ(0u, TraceCategoryBit(""));
}

TEST(DebugTrace, KeepsItsRecentTextForTests) {
    DebugTrace("debug channel line %d\n", 42);
    EXPECT_NE(std::string::npos, RecentDebugTrace().find("debug channel line 42\n"));
}

TEST(TraceFunctions, TheProgramsLogUsesTheProgramsTable) {
    // Other code may have written to this shared log already, so only the growth in the total is
    // checked.
    int before = GetTotalTraceMsgs();
    Trace(TRACE_ALWAYS, "program line %d\n", 7);
    TraceIf(TRACE_ALWAYS, false, "not written\n");
    TraceIf(TRACE_ALWAYS, true, "written\n");
    EXPECT_EQ(before + 2, GetTotalTraceMsgs());
    LockTrace();
    const char* text;
    int length, thread;
    // Index 0 is "written"; the TraceIf with a false condition took up no place, so the program
    // line is at 1.
    GetTraceMessage(1, &text, &length, &thread);
    UnlockTrace();
    EXPECT_STREQ("program line 7\n", text);
}

} // namespace
