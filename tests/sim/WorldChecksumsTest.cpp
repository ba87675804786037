// The things a game holds for whoever compares two runs: a cycle asked for
// is answered with every thing of that universe's cycle, whose universe line
// carries the cycle's checksum as the checksum log has it; a cycle not yet
// run is answered once it is, and one too old for the cycles held says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Trace.h"
#include "sim/WorldChecksums.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/WholeGame.h"

namespace {

class HeldThings : public ::testing::Test {
protected:
    // After the game's start, which opens its own checksum log.
    void Hold() const { WorldChecksums::HoldThings(answers); }
    void TearDown() override { WorldChecksums::HoldThings(""); }

    void Ask(int universe, int cycle) const {
        std::ofstream(answers + WorldChecksums::THING_ASK_SUFFIX)
            << "universe " << universe << " cycle " << cycle << "\n";
    }
    ThingRecords Answer(int universe, int cycle) const { return ThingRecords::Read(answers, universe, cycle); }

    GameFolder folder;
    const std::string answers = (folder.Path() / "things.txt").string();
};

TEST_F(HeldThings, ACycleAskedForIsAnsweredWithItsThingsOrWhyNot) {
    WholeGame game(2);
    Hold();
    ASSERT_TRUE(game.RunUntil(40));
    // Universe 1 runs a cycle delay behind the local one: at cycle 20 now.
    Ask(1, 20);
    ASSERT_TRUE(game.RunCycle());
    const ThingRecords held = Answer(1, 20);
    ASSERT_EQ("held", held.answer);
    char sum[40];
    std::snprintf(sum, sizeof sum, "checksum %08x ", game.ChecksumsByCycle(1).at(20));
    EXPECT_EQ(0u, held.universe.find(sum)) << held.universe;
    EXPECT_GT(held.things.size(), 100u) << "the melee's things";
    int located = 0;
    for (const auto& [index, line] : held.things) {
        EXPECT_NE(std::string::npos, line.find(" record ")) << index << ": " << line;
        located += line.find(" position ") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(located, 100);

    // A cycle ahead is answered when it is run.
    Ask(0, 45);
    ASSERT_TRUE(game.RunUntil(45));
    EXPECT_EQ("", Answer(0, 45).answer);
    ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ("held", Answer(0, 45).answer);

    // The first cycles are gone once the cycles held have moved past them.
    ASSERT_TRUE(game.RunUntil(50 + WorldChecksums::THINGS_HELD));
    Ask(0, 3);
    ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ(0u, Answer(0, 3).answer.find("not held (cycles ")) << Answer(0, 3).answer;
    EXPECT_TRUE(Answer(0, 3).things.empty());
}

// The asker may be caught writing: a question whose line has not ended is
// taken once it has.
TEST_F(HeldThings, AQuestionStillBeingWrittenIsTakenOnceItsLineEnds) {
    WholeGame game(2);
    Hold();
    ASSERT_TRUE(game.RunUntil(40));
    const std::string question = answers + WorldChecksums::THING_ASK_SUFFIX;
    for (const char* part : {"", "universe 1 cyc", "universe 1 cycle 30"}) {
        std::ofstream(question) << part;
        ASSERT_TRUE(game.RunCycle());
        EXPECT_EQ("", Answer(1, 30).answer) << "after \"" << part << "\"";
        EXPECT_TRUE(std::filesystem::exists(question)) << "after \"" << part << "\"";
    }
    std::ofstream(question) << "universe 1 cycle 30\n";
    ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ("held", Answer(1, 30).answer);
    EXPECT_FALSE(std::filesystem::exists(question));
}

// A first line longer than any question (126 characters and its end) is
// none, whether it has ended or not: it is put away, not waited on, and the
// question written after it is answered.
TEST_F(HeldThings, AFirstLineLongerThanAnyQuestionIsPutAwayAndTheNextOneAnswered) {
    WholeGame game(2);
    Hold();
    ASSERT_TRUE(game.RunUntil(40));
    const std::string question = answers + WorldChecksums::THING_ASK_SUFFIX;
    const std::string asked = "universe 1 cycle 30";
    const std::string longest = asked + std::string(126 - asked.size(), ' ');
    for (const std::string& line : {longest + " ", longest + std::string(80, ' ') + "\n"}) {
        std::ofstream(question) << line;
        ASSERT_TRUE(game.RunCycle());
        EXPECT_FALSE(std::filesystem::exists(question)) << "a line of " << line.size() << " characters";
        EXPECT_EQ("", Answer(1, 30).answer) << "a line of " << line.size() << " characters";
    }
    std::ofstream(question) << longest << "\n";
    ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ("held", Answer(1, 30).answer);
    EXPECT_FALSE(std::filesystem::exists(question));
}

// A checksum log on a FIFO whose reader goes: the program, which ignores
// SIGPIPE as the game does, says so once and writes no more.
TEST(ChecksumLog, ALogWhoseReaderLeftIsEndedSayingSo) {
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, sigaction(SIGPIPE, &ignore, &before));
    GameFolder folder;
    const std::string fifo = (folder.Path() / "sums").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::FILE* log = std::fopen(fifo.c_str(), "w");
    ASSERT_NE(nullptr, log);
    {
        WholeGame game(1);
        WorldChecksums::WriteTo(log);
        ASSERT_TRUE(game.RunUntil(3));
        char read[256] = {};
        ASSERT_GT(::read(reader, read, sizeof read - 1), 0);
        EXPECT_EQ(0, std::strncmp(read, "universe 0 cycle", 16)) << read;
        close(reader);
        ASSERT_TRUE(game.RunUntil(6));
    }
    const std::string trace = RecentDebugTrace();
    const std::string said = "World checksums: the log cannot be written (Broken pipe); no more checksums are written";
    const size_t at = trace.find(said);
    EXPECT_NE(std::string::npos, at) << trace;
    EXPECT_EQ(std::string::npos, trace.find(said, at + 1)) << "said once";
    std::fclose(log);
    sigaction(SIGPIPE, &before, nullptr);
}

} // namespace
