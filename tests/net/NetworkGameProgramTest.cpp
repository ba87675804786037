// Whole network games: two and four `meridane` programs started headless in
// AutoStart mode on loopback (one host), each in a game directory of its own.
// They find each other, start one game and run it in lock-step: every
// program writes each universe's world checksum every cycle, and wherever
// two programs have the same universe at the same cycle the checksums must
// be equal. Everything waits by polling the programs' files; a wait ends,
// saying where each program stands, when the game stalls or its deadline
// passes, before CTest's limit. The simulation runs its cycles back to back
// (MERIDANE_UNPACED).
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/input/InputCodes.h"
#include "sim/WorldChecksums.h"
#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/CaseName.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSpeedDivisor = 4;
#else
constexpr int kSpeedDivisor = 1;
#endif

// Cycles a test plays: MERIDANE_NET_TEST_CYCLES asks for longer games by hand.
int Cycles(int usual) {
    if (const char* asked = std::getenv("MERIDANE_NET_TEST_CYCLES"))
        return std::max(1, std::atoi(asked));
    return std::max(50, usual / kSpeedDivisor);
}

// A game's deadline: far beyond the longest game on a quiet machine (the
// every-key game, about a minute), because every test program run at once
// slows each game several times, yet before CTest's limit for a test
// (MERIDANE_TEST_TIMEOUT_SECONDS), which would end the test without a word
// of where its programs stood.
constexpr auto kGameTime = std::chrono::seconds(MERIDANE_TEST_TIMEOUT_SECONDS - 40);

// No program of a running game completing a cycle for this long is a stall:
// the game will not go on. A pause of the every-key game lasts a few input
// ticks, and a program held back longer than its partners' PlayerTimeout
// (15 s) is dropped, which ends their game.
constexpr auto kStallTime = std::chrono::seconds(60);

struct Checksums {
    std::map<std::pair<int, int>, unsigned> byUniverseAndCycle;
    std::map<int, int> lastCycle; // per universe

    // Takes one line of a checksum file; other lines are passed over.
    void Add(const std::string& line) {
        int u = 0, c = 0;
        unsigned sum = 0;
        if (std::sscanf(line.c_str(), "universe %d cycle %d checksum %x", &u, &c, &sum) != 3)
            return;
        byUniverseAndCycle[{u, c}] = sum;
        lastCycle[u] = std::max(lastCycle[u], c);
    }
    // The lowest cycle every universe has completed; -1 before the game.
    int Completed(int universes) const {
        int lowest = -1;
        for (int u = 0; u < universes; ++u) {
            const auto it = lastCycle.find(u);
            if (it == lastCycle.end())
                return -1;
            lowest = u == 0 ? it->second : std::min(lowest, it->second);
        }
        return lowest;
    }
};

Checksums ReadChecksums(const std::string& path) {
    Checksums sums;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        sums.Add(line);
    return sums;
}

// Where two programs' checksums first differ: the earliest cycle (then the
// lowest universe) that both hold with two checksums.
struct Difference {
    size_t a = 0, b = 0; // the programs
    int universe = -1, cycle = -1;
};

// The first difference among the programs' checksums up to cycle `upTo`
// (none: universe -1); `compared` counts the universe-cycles two programs
// both hold.
Difference FirstDifference(const std::vector<Checksums>& all, int upTo, int* compared = nullptr) {
    Difference first;
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            for (const auto& [key, sum] : all[a].byUniverseAndCycle) {
                if (key.second > upTo)
                    continue;
                const auto other = all[b].byUniverseAndCycle.find(key);
                if (other == all[b].byUniverseAndCycle.end())
                    continue;
                if (compared)
                    *compared += 1;
                const bool earlier = first.universe < 0 || key.second < first.cycle ||
                                     (key.second == first.cycle && key.first < first.universe);
                if (other->second != sum && earlier)
                    first = {a, b, key.first, key.second};
            }
    return first;
}

// Two programs' things of one universe and cycle, paired by object index: the
// things whose records differ (or that only one holds) marked with "*", and
// with `everyThing` the equal ones too. The universe's own lines first.
std::string SideBySide(const ThingRecords& first, const ThingRecords& second, const std::string& firstName,
                       const std::string& secondName, bool everyThing) {
    std::ostringstream text;
    const size_t width = std::max(firstName.size(), secondName.size());
    const auto line = [&](const std::string& name, const std::string& what) {
        text << "  " << name << std::string(width - name.size(), ' ') << ": " << what << "\n";
    };
    text << (first.universe == second.universe ? "  " : "* ") << "the universe (checksum, counters and players):\n";
    line(firstName, first.universe);
    line(secondName, second.universe);
    std::map<int, std::pair<const std::string*, const std::string*>> paired;
    for (const auto& [index, record] : first.things)
        paired[index].first = &record;
    for (const auto& [index, record] : second.things)
        paired[index].second = &record;
    int differ = 0;
    for (const auto& [index, records] : paired) {
        const auto [mine, theirs] = records;
        const bool differs = !mine || !theirs || ThingRecords::Differ(*mine, *theirs);
        differ += differs ? 1 : 0;
        if (!differs && !everyThing)
            continue;
        text << (differs ? "* " : "  ") << "thing " << index << ":\n";
        line(firstName, mine ? *mine : "(none)");
        line(secondName, theirs ? *theirs : "(none)");
    }
    text << differ << " of " << paired.size() << " things differ\n";
    return text.str();
}

// A file of the build tree named after the running test, `what` and this
// process (two runs of the test at once keep a file each).
std::filesystem::path KeptPath(const std::string& what) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "no-test";
    name += "-" + what + "-process-" + std::to_string(getpid());
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            c = '_';
    return std::filesystem::path(MERIDANE_BINARY_DIR) / "net-test-partings" / (name + ".txt");
}

// What a failed comparison says of the programs' things where they first
// differ (`asked`: whether the programs were asked for that cycle while they
// ran): the things that differ, and every thing, side by side, in a file of
// the build tree that it names (the programs' directories go with the test).
std::string ReportThings(const ThingRecords& first, const ThingRecords& second, const Difference& at, bool asked) {
    if (first.answer != "held" || second.answer != "held") {
        const auto said = [](const ThingRecords& r) { return r.answer.empty() ? "no answer" : r.answer; };
        return "; no things to show (program " + std::to_string(at.a) + ": " + said(first) + ", program " +
               std::to_string(at.b) + ": " + said(second) + (asked ? "" : "; not asked while they ran") + ")";
    }
    const std::string a = "program " + std::to_string(at.a), b = "program " + std::to_string(at.b);
    const std::string where = "universe " + std::to_string(at.universe) + " cycle " + std::to_string(at.cycle);
    const std::filesystem::path kept = KeptPath(where);
    std::error_code ignored;
    std::filesystem::create_directories(kept.parent_path(), ignored);
    std::ofstream(kept) << where << ", " << a << " and " << b << ":\n" << SideBySide(first, second, a, b, true);
    return ", where their things differ (all of them: " + kept.string() + "):\n" +
           SideBySide(first, second, a, b, false);
}

// A program's output for a failure message: the start (the session and the
// game's set-up) and the end (why it stopped), so a long trace cannot hide
// the last lines.
std::string Excerpt(const std::string& out, size_t head = 4000, size_t tail = 16000) {
    if (out.size() <= head + tail)
        return out;
    return out.substr(0, head) + "\n[... " + std::to_string(out.size() - head - tail) + " characters ...]\n" +
           out.substr(out.size() - tail);
}

// The end of a program's output: why it stopped, or where it stands.
std::string LastLines(const std::string& out) { return out.substr(out.size() > 3000 ? out.size() - 3000 : 0); }

// One tick of input: the events of a frame of "file1.rec".
struct Tick {
    std::vector<GenericInputEvent> events;
    // `view`: the index of the user-interface layer the event goes to (the
    // simulation gets every event whatever the layer).
    void Key(int gie, bool pressed, int view = 0) {
        GenericInputEvent event;
        event.gie = gie;
        event.value.pressed = pressed ? 1 : 0;
        event.view = view;
        events.push_back(event);
    }
    void Axis(int gie, double value, int view) {
        GenericInputEvent event;
        event.gie = gie;
        event.value.asDouble = value;
        event.view = view;
        events.push_back(event);
    }
    void AppendTo(std::string* file) const {
        const uint32_t count = uint32_t(events.size());
        const uint32_t size = 4 + 32 * count;
        file->append(reinterpret_cast<const char*>(&size), 4);
        file->append(reinterpret_cast<const char*>(&count), 4);
        for (const GenericInputEvent& event : events)
            file->append(reinterpret_cast<const char*>(&event), sizeof event);
    }
};

class Player {
public:
    // With a script, the program plays it as its input ("file1.rec"), so
    // that the events take the road of real keys. Fed, "file1.rec" is a pipe
    // the program reads its input from a tick at a time, as the test writes
    // it (Feed).
    Player(const std::string& game, int index, bool host, int numPlayers, uint16_t scanPort,
           const std::string& sessionExtra, const std::string& script = "", bool fed = false)
        : index(index) {
        CopyGameDirectory(dir.Path());
        dir.Write("Meridane.ini", "[Multiplayer]\r\nHost=" + std::to_string(host ? 1 : 0) +
                                      "\r\nNumPlayers=" + std::to_string(numPlayers) + "\r\nGameName=" + game +
                                      "\r\nPlayerName=Pilot" + std::to_string(index) +
                                      "\r\n[Application]\r\nMode=AutoStart\r\nShowSettingsDialog=0\r\n"
                                      "SplashScreen=0\r\n" + (script.empty() && !fed ? "" : "PlaybackAllInput=1\r\n"));
        if (!script.empty())
            dir.Write("file1.rec", script);
        if (fed) {
            // Read and write: opening the pipe waits for neither end, and the
            // program's end sees no writer but this one. Without it the
            // program would play on with no input until the deadline: the
            // test ends here, saying why.
            const std::string pipe = dir / "file1.rec";
            if (mkfifo(pipe.c_str(), 0600) == 0)
                input = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
            if (input < 0)
                throw std::runtime_error("the input pipe " + pipe + ": " + std::strerror(errno));
        }
        // A player is dropped when nothing of it arrives for PlayerTimeout
        // milliseconds: long enough that a program a busy machine holds back
        // for a while (or whose pings a lossy link drops) is not taken for
        // gone. A program that quits says so and goes at once.
        dir.Write("ENSEMMGR.INI", "[DPLAY]\nScanPort=" + std::to_string(scanPort) +
                                      "\nScanAddress=127.255.255.255\nPlayerTimeout=15000\n" + sessionExtra);
        pid = ForkEndingWithTestProgram();
        if (pid < 0)
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid == 0)
            ExecProgramIn(dir.Path(), {{"MERIDANE_UNPACED", "1"},
                                       {"MERIDANE_ENSEMMGR_INI", dir / "ENSEMMGR.INI"},
                                       {"MERIDANE_CHECKSUMS", dir / "sums.txt"},
                                       {"MERIDANE_THING_CHECKSUMS", dir / "things.txt"}});
    }
    ~Player() { Stop(); }

    std::string SumsPath() const { return dir / "sums.txt"; }
    // The program's answers about the things of a universe's cycle.
    std::string ThingsPath() const { return dir / "things.txt"; }
    void AskForThings(int universe, int cycle) const {
        dir.Write(std::string("things.txt") + WorldChecksums::THING_ASK_SUFFIX,
                  "universe " + std::to_string(universe) + " cycle " + std::to_string(cycle) + "\n");
    }
    ThingRecords Things(int universe, int cycle) const { return ThingRecords::Read(ThingsPath(), universe, cycle); }
    std::string OutputPath() const { return dir / "out.txt"; }
    Checksums Sums() const { return ReadChecksums(SumsPath()); }
    std::string Output() const { return ReadWholeFile(OutputPath()); }

    // Whether the program has read all its fed input.
    bool InputTaken() const {
        int unread = 0;
        return input >= 0 && ioctl(input, FIONREAD, &unread) == 0 && unread == 0;
    }
    void Feed(const Tick& tick) const {
        std::string bytes;
        tick.AppendTo(&bytes);
        // A tick is far smaller than the pipe, which is empty when it comes.
        EXPECT_EQ(ssize_t(bytes.size()), write(input, bytes.data(), bytes.size()));
    }
    // The end of the fed input: the program plays on with none.
    void EndInput() {
        if (input >= 0)
            close(input);
        input = -1;
    }
    std::string DumpPath() const { return dir / "dump/dump.log"; }
    std::string DumpFile() const { return ReadWholeFile(DumpPath()); }
    // The lowest cycle every universe has completed; -1 before the game.
    int CompletedCycle(int universes) const { return Sums().Completed(universes); }
    bool Running() { return ChildRunning(pid, &exitStatus); }
    // Ends the program as a terminal's Ctrl+C would, then for good.
    void Stop() {
        EndInput(); // the input thread reading the pipe would hold the program's end
        EndChild(pid, &exitStatus);
    }
    int ExitStatus() const { return exitStatus; }
    // Stops the program where it stands (it does nothing until let go) and
    // lets it go on.
    void Hold() const { kill(pid, SIGSTOP); }
    void LetGo() const { kill(pid, SIGCONT); }

    const int index;

private:
    TempDir dir;
    pid_t pid = -1;
    int exitStatus = 0;
    int input = -1; // the write end of a fed program's input
};

// Below the system's ephemeral ports (32768 and up): a port any other socket
// of the machine was given first would leave the host unable to answer scans,
// and the players would wait for it to the deadline. Sixteen a process, one
// for each of its games.
uint16_t ScanPortFor(int test) { return uint16_t(12000 + (getpid() % 1000) * 16 + test); }

// A game whose players' input the test feeds as it goes.
struct FedInputs {};

struct Game {
    std::vector<std::unique_ptr<Player>> players;
    int universes = 0;
    // Every wait of the game ends by then, and once no program has completed
    // a cycle for `stallTime`.
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kGameTime;
    std::chrono::steady_clock::duration stallTime = kStallTime;
    // What the test itself waits for besides the programs (the keys it
    // feeds), told where a wait ends unmet.
    std::function<std::string()> testSide;

    Game(int numPlayers, int test, const std::string& dropExtra = "", int droppingPlayer = -1,
         const std::string& script = "")
        : Game(test, std::vector<std::string>(size_t(numPlayers), script), dropExtra, droppingPlayer) {}

    // Each player plays a script of its own (the host the first).
    Game(int test, const std::vector<std::string>& scripts, const std::string& dropExtra = "",
         int droppingPlayer = -1)
        : universes(int(scripts.size())) {
        for (int i = 0; i < universes; ++i)
            players.push_back(std::make_unique<Player>(Name(test), i, i == 0, universes, ScanPortFor(test),
                                                       i == droppingPlayer ? dropExtra : "", scripts[size_t(i)]));
    }

    // Each player's input is fed by the test as the game goes (Player::Feed).
    Game(int test, int numPlayers, FedInputs) : universes(numPlayers) {
        for (int i = 0; i < universes; ++i)
            players.push_back(
                std::make_unique<Player>(Name(test), i, i == 0, universes, ScanPortFor(test), "", "", true));
    }

    static std::string Name(int test) { return "nwtest-" + std::to_string(getpid()) + "-" + std::to_string(test); }

    // Polls until `seen` holds, every program (or the first `alive`) still
    // running. A stall or the deadline only ends a hung game: what the test
    // waits for is an event of the game, however fast or slow the machine
    // runs it.
    ::testing::AssertionResult PlayUntilSeen(const std::function<bool()>& seen, const std::string& what,
                                             size_t alive = 0,
                                             std::chrono::milliseconds poll = std::chrono::milliseconds(100)) {
        auto lastLook = std::chrono::steady_clock::now(), lastCycle = lastLook;
        std::vector<uintmax_t> sums = SumsSizes();
        auto watched = lastLook;
        for (;;) {
            // The programs hold the things of their last cycles only: a
            // parting is asked about soon after it is written.
            if (std::chrono::steady_clock::now() - watched > kWatchPeriod) {
                WatchForParting();
                watched = std::chrono::steady_clock::now();
            }
            for (size_t i = 0; i < players.size(); ++i) {
                if (alive && i >= alive)
                    continue;
                Player& p = *players[i];
                if (!p.Running()) {
                    std::ostringstream others;
                    for (auto& other : players)
                        if (other.get() != &p)
                            others << "---- program " << other->index << " printed last:\n"
                                   << LastLines(other->Output()) << "\n";
                    return ::testing::AssertionFailure()
                           << "program " << p.index << " ended early (wait status " << p.ExitStatus()
                           << ") while waiting for " << what << ":\n"
                           << Excerpt(p.Output()) << "\n"
                           << others.str();
                }
            }
            if (seen())
                return ::testing::AssertionSuccess();
            // A cycle completed anywhere adds to a checksum file.
            const auto now = std::chrono::steady_clock::now();
            if (now - lastLook >= std::chrono::seconds(1)) {
                lastLook = now;
                if (std::vector<uintmax_t> grown = SumsSizes(); grown != sums)
                    sums = std::move(grown), lastCycle = now;
            }
            const bool running = std::any_of(sums.begin(), sums.end(), [](uintmax_t size) { return size > 0; });
            if (running && now - lastCycle > stallTime)
                return ::testing::AssertionFailure()
                       << "no program completed a cycle for "
                       << std::chrono::duration_cast<std::chrono::seconds>(stallTime).count()
                       << " s (the game stalled) while waiting for " << what << ":\n"
                       << WhereEachStands();
            if (now > deadline)
                return ::testing::AssertionFailure()
                       << "the game's deadline passed waiting for " << what << ":\n" << WhereEachStands();
            std::this_thread::sleep_for(poll);
        }
    }

    // The size of each program's checksum file (0 before its game).
    std::vector<uintmax_t> SumsSizes() const {
        std::vector<uintmax_t> sizes;
        for (const auto& p : players) {
            std::error_code missing;
            const uintmax_t size = std::filesystem::file_size(p->SumsPath(), missing);
            sizes.push_back(missing ? 0 : size);
        }
        return sizes;
    }

    // The cycle each program has completed, what the test waits for besides
    // them, and the last lines each printed.
    std::string WhereEachStands() {
        std::ostringstream where;
        for (auto& p : players)
            where << "program " << p->index << " at cycle " << p->CompletedCycle(universes)
                  << (p->Running() ? "" : " (ended)") << "\n";
        if (testSide)
            where << testSide();
        for (auto& p : players)
            where << "---- program " << p->index << " printed last:\n" << LastLines(p->Output()) << "\n";
        return where.str();
    }

    // Polls until every program's universes have all completed `cycles`.
    ::testing::AssertionResult PlayUntil(int cycles, size_t alive = 0) {
        return PlayUntilSeen(
            [&] {
                for (size_t i = 0; i < players.size(); ++i)
                    if ((!alive || i < alive) && players[i]->CompletedCycle(universes) < cycles)
                        return false;
                return true;
            },
            "cycle " + std::to_string(cycles), alive);
    }

    // The highest cycle any universe of any program has completed: what a
    // program has told by now happened in no later cycle than the one after.
    int ReachedCycle() const {
        int highest = -1;
        for (const auto& p : players)
            for (const auto& [universe, cycle] : p->Sums().lastCycle)
                highest = std::max(highest, cycle);
        return highest;
    }

    // Plays until every program has completed `cycles`, stops them all, and
    // answers whether every (universe, cycle) that two programs both hold,
    // at least two a cycle, has one checksum.
    ::testing::AssertionResult PlayAndCompare(int cycles) {
        if (::testing::AssertionResult played = PlayUntil(cycles); !played)
            return played;
        StopAll();
        std::string difference;
        const int compared = CompareAll(&difference, cycles);
        if (!difference.empty() || compared < 2 * cycles)
            return ::testing::AssertionFailure() << compared << " universe-cycles compared; " << difference;
        return ::testing::AssertionSuccess();
    }

    // Every (universe, cycle) two programs both hold has one checksum;
    // answers how many universe-cycles were compared. A difference says
    // where the programs first differ and which things differ there.
    // Only cycles up to `upTo`: a program stopped while it waited may have
    // finished one more cycle without the packets it waited for.
    int CompareAll(std::string* difference, int upTo) const {
        int compared = 0;
        const Difference first = FirstDifference(AllSums(), upTo, &compared);
        if (first.universe >= 0 && difference->empty()) {
            char line[160];
            std::snprintf(line, sizeof line, "programs %zu and %zu differ at universe %d cycle %d", first.a, first.b,
                          first.universe, first.cycle);
            *difference = line + ThingsThatDiffer(first);
        }
        return compared;
    }

    // Compares what the programs have told so far; at the first difference,
    // asks each program for the things of that universe's cycle while it
    // still holds them (it holds the last cycles only).
    void WatchForParting() {
        if (asked.universe >= 0)
            return;
        const Difference first = FirstDifference(AllSums(), INT_MAX);
        if (first.universe >= 0)
            AskForThings(first);
    }

    // Asks every program for the things of a universe's cycle; StopAll waits
    // for the answers.
    void AskForThings(const Difference& at) {
        asked = at;
        for (const auto& p : players)
            p->AskForThings(at.universe, at.cycle);
    }

    // Stops every program, once those asked for things have answered.
    void StopAll() {
        WatchForParting();
        const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
        for (auto& p : players) {
            while (asked.universe >= 0 && p->Things(asked.universe, asked.cycle).answer.empty() && p->Running() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            p->Stop();
        }
    }

private:
    // How long a program may take to answer for its things: it answers at
    // the end of its next cycle.
    static constexpr auto kAnswerDeadline = std::chrono::seconds(60);
    // How often a game played is compared as it goes.
    static constexpr auto kWatchPeriod = std::chrono::milliseconds(300);

    std::vector<Checksums> AllSums() const {
        std::vector<Checksums> all;
        for (const auto& p : players)
            all.push_back(p->Sums());
        return all;
    }

    std::string ThingsThatDiffer(const Difference& at) const {
        return ReportThings(players[at.a]->Things(at.universe, at.cycle), players[at.b]->Things(at.universe, at.cycle),
                            at, asked.universe == at.universe && asked.cycle == at.cycle);
    }

    Difference asked; // the difference the programs were asked about
};

// Both programs also answer for their things of a cycle they hold: the
// same things in both.
TEST(NetworkGame, TwoProgramsMatchStartAndRunInLockStep) {
    const int cycles = Cycles(600);
    Game game(2, 0);
    ASSERT_TRUE(game.PlayUntil(cycles));
    const Difference asked{0, 1, 1, cycles - 2};
    game.AskForThings(asked);
    game.StopAll();
    std::string difference;
    EXPECT_GE(game.CompareAll(&difference, cycles), 2 * cycles);
    EXPECT_EQ("", difference);
    for (auto& p : game.players)
        EXPECT_TRUE(WIFEXITED(p->ExitStatus()) && WEXITSTATUS(p->ExitStatus()) == 0) << p->Output().substr(0, 5000);
    const ThingRecords host = game.players[0]->Things(asked.universe, asked.cycle);
    const ThingRecords joiner = game.players[1]->Things(asked.universe, asked.cycle);
    ASSERT_EQ("held", host.answer);
    ASSERT_EQ("held", joiner.answer);
    EXPECT_GT(host.things.size(), 100u) << "the melee's things";
    const std::string sideBySide = SideBySide(host, joiner, "host", "joiner", false);
    EXPECT_NE(std::string::npos, sideBySide.find("0 of " + std::to_string(host.things.size()) + " things differ"))
        << sideBySide;
}

// A comparison that fails shows both programs' things where they first
// differ: the universe's lines, the things that differ (one only one
// program holds, one whose record differs), and every thing in a file of
// the build tree that it names; made-up answers here.
TEST(NetworkGameComparison, AFailedComparisonShowsBothProgramsThingsSideBySide) {
    TempDir dir;
    const std::string universe = "universe 1 cycle 109 checksum %s head 0000abcd things 3\n";
    const std::string same = "universe 1 cycle 109 thing 7 34:Skyvane record 11111111 pilot 00000000 region 54 "
                             "position 1 2 3 velocity 0 0 1\n";
    const std::string other = "universe 1 cycle 110 thing 9 1:Plasma_Bolt record 99999999 pilot 00000000\n";
    char first[128], second[128];
    std::snprintf(first, sizeof first, universe.c_str(), "aaaaaaaa");
    std::snprintf(second, sizeof second, universe.c_str(), "bbbbbbbb");
    dir.Write("0.txt", std::string(first) + same +
                           "universe 1 cycle 109 thing 12 96:Raider record 22222222 pilot 33333333 target 7\n" +
                           "universe 1 cycle 109 answer held\n" + other);
    dir.Write("1.txt", other + second + same +
                           "universe 1 cycle 109 thing 12 96:Raider record 22222222 pilot 44444444 target 0\n" +
                           "universe 1 cycle 109 thing 15 1:Plasma_Bolt record 55555555 pilot 00000000\n" +
                           "universe 1 cycle 109 answer held\n");
    const Difference at{0, 1, 1, 109};
    const std::string report =
        ReportThings(ThingRecords::Read(dir / "0.txt", 1, 109), ThingRecords::Read(dir / "1.txt", 1, 109), at, true);
    for (const char* shown : {"* the universe", "checksum aaaaaaaa", "checksum bbbbbbbb", "* thing 12:",
                              "pilot 33333333 target 7", "pilot 44444444 target 0", "* thing 15:", "(none)",
                              "2 of 3 things differ"})
        EXPECT_NE(std::string::npos, report.find(shown)) << shown << " in:\n" << report;
    EXPECT_EQ(std::string::npos, report.find("thing 7:")) << "an equal thing is left out:\n" << report;
    EXPECT_EQ(std::string::npos, report.find("thing 9")) << "another cycle's thing:\n" << report;
    const std::filesystem::path kept = KeptPath("universe 1 cycle 109");
    EXPECT_NE(std::string::npos, report.find(kept.string())) << report;
    const std::string all = ReadWholeFile(kept);
    EXPECT_NE(std::string::npos, all.find("  thing 7:")) << all;
    EXPECT_NE(std::string::npos, all.find("* thing 15:")) << all;
    std::filesystem::remove(kept);

    // A program that no longer held the cycle says so.
    dir.Write("1.txt", "universe 1 cycle 109 answer not held (cycles 200 to 327 are)\n");
    EXPECT_EQ("; no things to show (program 0: held, program 1: not held (cycles 200 to 327 are))",
              ReportThings(ThingRecords::Read(dir / "0.txt", 1, 109), ThingRecords::Read(dir / "1.txt", 1, 109), at,
                           true));
}

// Long enough for the fires of the first hits (near cycle 150): each program
// runs its own universe ahead of the others, and the components a root adds
// later must be numbered alike in every universe, whichever runs first.
TEST(NetworkGame, FourProgramsRunInLockStep) {
    const int cycles = Cycles(200);
    Game game(4, 1);
    ASSERT_TRUE(game.PlayUntil(cycles));
    game.StopAll();
    std::string difference;
    EXPECT_GE(game.CompareAll(&difference, cycles), 6 * 4 * cycles);
    EXPECT_EQ("", difference);
}

// One program's session drops a tenth of its datagrams, both ways: the
// resend requests bring back every lost packet and the checksums stay equal.
TEST(NetworkGame, ResendRequestsRecoverDroppedDatagrams) {
    const int cycles = Cycles(400);
    Game game(2, 2, "DropPerThousand=100\n", 1);
    ASSERT_TRUE(game.PlayUntil(cycles));
    game.StopAll();
    std::string difference;
    EXPECT_GE(game.CompareAll(&difference, cycles), 2 * cycles);
    EXPECT_EQ("", difference);
    const std::string out = game.players[1]->Output() + game.players[0]->Output();
    EXPECT_NE(std::string::npos, out.find("resent")) << "no packet was lost and resent";
}

// A program that quits mid-game is reported gone; the others stop waiting
// for it, end their game in order and agree on everything before.
TEST(NetworkGame, AProgramThatQuitsIsReportedGoneAndTheOthersEndInOrder) {
    const int cycles = Cycles(120);
    Game game(3, 3);
    ASSERT_TRUE(game.PlayUntil(cycles));
    game.players[2]->Stop();
    for (int i = 0; i < 2; ++i) {
        Player& p = *game.players[size_t(i)];
        while (p.Running() && std::chrono::steady_clock::now() < game.deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(p.Running()) << "program " << i << " went on waiting";
        const std::string out = p.Output();
        EXPECT_NE(std::string::npos, out.find(": a player has left")) << out.substr(0, 8000);
        EXPECT_TRUE(WIFEXITED(p.ExitStatus()) && WEXITSTATUS(p.ExitStatus()) == 0);
    }
    std::string difference;
    game.CompareAll(&difference, cycles);
    EXPECT_EQ("", difference);
}

// A game that goes no further ends the wait long before its deadline,
// telling the cycle each program completed and the last lines each
// printed. One program is held, as a frozen one would stand; its partner
// waits for its packets.
TEST(NetworkGame, AStalledGameEndsTheWaitWithEachProgramsCycleAndLastLines) {
    Game game(2, 11);
    ASSERT_TRUE(game.PlayUntil(Cycles(50)));
    game.stallTime = std::chrono::seconds(3);
    const Player& held = *game.players[1];
    held.Hold();
    const struct LetGo {
        const Player& player;
        ~LetGo() { player.LetGo(); }
    } letGo{held};
    const ::testing::AssertionResult waited = game.PlayUntil(1000000);
    ASSERT_FALSE(waited) << "the game went on with a program held";
    const std::string report = waited.message();
    EXPECT_NE(std::string::npos, report.find("no program completed a cycle for 3 s")) << report;
    for (const auto& p : game.players) {
        const int cycle = p->CompletedCycle(game.universes);
        EXPECT_GE(cycle, Cycles(50));
        EXPECT_NE(std::string::npos,
                  report.find("program " + std::to_string(p->index) + " at cycle " + std::to_string(cycle) + "\n"))
            << report;
    }
    // The held program has printed nothing since: its last line closes its part.
    const std::string out = held.Output();
    const std::string lastLine = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_NE(std::string::npos, report.find("---- program 1 printed last:\n")) << report;
    EXPECT_NE(std::string::npos, report.find(lastLine)) << report;
}

// ---- People flying, fighting and pressing every key over the network. ----

enum class Script { FlyAndFire, EveryTargetKey, Fight, ComputersAttack };

// The input of every tick. Keys pressed before the game starts are dropped,
// and the lobby lasts a while: the script repeats a period of 120 ticks, and
// what must hold (throttle, guns) is pressed again in every period.
std::string ScriptFile(Script script) {
    static const int kTargetKeys[] = {GIE_TARGETNEXT,    GIE_TARGETPLAYERS,     GIE_TARGETPREVIOUS,
                                      GIE_TARGETFRONT,   GIE_TARGETTARGETING,   GIE_TARGETLOCK,
                                      GIE_SELECTCURRENTTARGET, GIE_CLEARSELECTIONS, GIE_CHANGETARGETINGMODE,
                                      GIE_MATCH_SPEED,   GIE_TARGETNEXT,        GIE_CAMERAREAR,
                                      GIE_CAMERAFRONT,   GIE_TARGETVIEW,        GIE_NEXTPRIMARYWEAPON,
                                      GIE_NEXTSECONDARYWEAPON, GIE_SECONDARYGUN, GIE_DEACTIVATETHRUSTERS,
                                      GIE_DEACTIVATETHRUSTERS};
    constexpr int kKeys = int(sizeof kTargetKeys / sizeof kTargetKeys[0]);
    std::string file;
    for (int frame = 0; frame < 20000; ++frame) {
        Tick tick;
        const int p = frame % 120;
        // In the fights the people wait at the start for their attackers.
        const bool flies = script == Script::FlyAndFire || script == Script::EveryTargetKey;
        if (flies && p == 0)
            tick.Key(GIE_THROTTLE_UP, true);
        if (flies && p == 1)
            tick.Key(GIE_THROTTLE_UP, false);
        if (script != Script::ComputersAttack && p == 2)
            tick.Key(GIE_PRIMARYGUN, true);
        if (script == Script::FlyAndFire || script == Script::EveryTargetKey) {
            // Weaving: left, up, right, down and rolling.
            const int turns[][2] = {{10, GIE_YAW_LEFT}, {30, GIE_PITCH_UP}, {50, GIE_YAW_RIGHT},
                                    {70, GIE_PITCH_DOWN}, {70, GIE_ROLL_LEFT}};
            for (const auto& turn : turns) {
                if (p == turn[0])
                    tick.Key(turn[1], true);
                if (p == turn[0] + 20)
                    tick.Key(turn[1], false);
            }
        }
        if (script == Script::EveryTargetKey) {
            const int key = kTargetKeys[(frame / 7) % kKeys];
            if (frame % 7 == 3)
                tick.Key(key, true);
            if (frame % 7 == 5)
                tick.Key(key, false);
        }
        if (script == Script::Fight) {
            // Each takes the other's ship as target and sweeps the sky with
            // its guns, turning in place.
            if (p == 5)
                tick.Key(GIE_TARGETPLAYERS, true);
            if (p == 6)
                tick.Key(GIE_TARGETPLAYERS, false);
            if (p == 10)
                tick.Key(GIE_YAW_LEFT, true);
            if (p == 10 + 60 * ((frame / 120) % 2))
                tick.Key((frame / 120) % 4 < 2 ? GIE_PITCH_UP : GIE_PITCH_DOWN, true);
            if (p == 100)
                tick.Key(GIE_PITCH_UP, false), tick.Key(GIE_PITCH_DOWN, false);
        }
        tick.AppendTo(&file);
    }
    return file;
}

struct PeopleCase {
    const char* name;
    Script script;
    bool lossy;   // program 1 drops a tenth of its datagrams
    bool fight;   // a fight: longer, and the hits on people's ships are told
    int scanPort; // which of this process's scan ports (4 .. 7)
};

void PrintTo(const PeopleCase& c, std::ostream* os) { PrintAsOneWord(c.name, os); }

// The hits people's ships took, as the program's summary gives them.
int PeopleHits(const std::string& dump) {
    const size_t at = dump.rfind("people's ships: ");
    return at == std::string::npos ? 0 : std::atoi(dump.c_str() + at + 16);
}

class PeopleOverTheNetwork : public ::testing::TestWithParam<PeopleCase> {};

// Two programs, each playing its script: every universe they both hold has
// one checksum at every cycle, no check finds the worlds parted, both end in
// order. In the fights the hits people's ships took are told (the test
// property "people_hits"): whether the computers' fighters reach the people
// within the game varies from run to run, so it is not required.
TEST_P(PeopleOverTheNetwork, KeepEveryUniverseInLockStep) {
    const PeopleCase& c = GetParam();
    const int cycles = Cycles(c.fight ? 1200 : 600);
    Game game(2, c.scanPort, c.lossy ? "DropPerThousand=100\n" : "", c.lossy ? 1 : -1, ScriptFile(c.script));
    ASSERT_TRUE(game.PlayUntil(cycles));
    game.StopAll();
    std::string difference;
    EXPECT_GE(game.CompareAll(&difference, cycles), 2 * cycles);
    EXPECT_EQ("", difference);
    int hits = 0;
    for (auto& p : game.players) {
        const std::string out = p->Output();
        EXPECT_EQ(std::string::npos, out.find("Mis-Match")) << out.substr(0, 5000);
        EXPECT_EQ(std::string::npos, out.find("LOCKSTEP")) << out.substr(0, 5000);
        EXPECT_TRUE(WIFEXITED(p->ExitStatus()) && WEXITSTATUS(p->ExitStatus()) == 0) << out.substr(0, 5000);
        hits = std::max(hits, PeopleHits(p->DumpFile()));
    }
    if (c.fight)
        RecordProperty("people_hits", hits);
}

const PeopleCase kPeopleCases[] = {
    {"fly and fire", Script::FlyAndFire, false, false, 4},
    {"every target key", Script::EveryTargetKey, false, false, 5},
    {"two people fight", Script::Fight, false, true, 6},
    {"computers attack a person", Script::ComputersAttack, false, true, 7},
    {"fly and fire, lossy", Script::FlyAndFire, true, false, 4},
    {"every target key, lossy", Script::EveryTargetKey, true, false, 5},
    {"two people fight, lossy", Script::Fight, true, true, 6},
    {"computers attack a person, lossy", Script::ComputersAttack, true, true, 7},
};

INSTANTIATE_TEST_SUITE_P(Scripts, PeopleOverTheNetwork, ::testing::ValuesIn(kPeopleCases));

} // namespace

namespace {

// ---- Ejecting, and every key of the sample game's binding files. ----

constexpr int kScriptFrames = 20000;

// The host flies and presses the eject key once in every period of 120 ticks
// (the first press in the game ejects; the pod cannot eject again); the
// joiner flies.
std::string EjectScript(bool ejects) {
    std::string file;
    for (int frame = 0; frame < kScriptFrames; ++frame) {
        Tick tick;
        const int p = frame % 120;
        if (p == 0 || p == 1)
            tick.Key(GIE_THROTTLE_UP, p == 0);
        if (ejects && (p == 60 || p == 61))
            tick.Key(GIE_EJECT, p == 60);
        tick.AppendTo(&file);
    }
    return file;
}

// How many times the text stands in the output.
int Count(const std::string& text, const std::string& of) {
    int count = 0;
    for (size_t at = text.find(of); at != std::string::npos; at = text.find(of, at + of.size()))
        ++count;
    return count;
}

// One player's eject key: the base piece and the pod are named alike in every
// program (their ids travel in the record: ids a universe drew for itself
// would depend on which universe ran the ejection first), every universe of
// both programs runs it, the player flies on in the pod in its own program,
// and both programs go on equal for a while after it. The key comes when the
// script reaches it, at whatever cycle the game has got to by then: the test
// waits for the ejection itself and plays on from the cycle the programs had
// reached when they told it.
void ExpectAnEjectionKeepsBothProgramsEqual(int test, size_t ejector) {
    const int after = Cycles(500);
    Game game(test, {EjectScript(ejector == 0), EjectScript(ejector == 1)});
    // Every universe of both programs runs the record, whether it ejects or not.
    ASSERT_TRUE(game.PlayUntilSeen(
        [&] {
            return std::all_of(game.players.begin(), game.players.end(), [&](const auto& p) {
                return Count(p->Output(), "SHIPEJECT: ") >= game.universes;
            });
        },
        "the eject record in every universe"));
    const int ejectedBy = game.ReachedCycle() + 1;
    EXPECT_TRUE(game.PlayAndCompare(ejectedBy + after));
    for (auto& p : game.players) {
        const std::string out = p->Output();
        EXPECT_EQ(game.universes, Count(out, "SHIPEJECT PASS")) << "program " << p->index << ": one ejection\n"
                                                                << Excerpt(out);
        EXPECT_EQ(std::string::npos, out.find("Mis-Match")) << Excerpt(out);
        EXPECT_EQ(std::string::npos, out.find("LOCKSTEP")) << Excerpt(out);
        EXPECT_TRUE(WIFEXITED(p->ExitStatus()) && WEXITSTATUS(p->ExitStatus()) == 0) << Excerpt(out);
        const std::string dump = p->DumpFile();
        EXPECT_EQ(std::string::npos, dump.find("are not free here")) << "program " << p->index;
        EXPECT_EQ(p->index == int(ejector) ? 1 : 0, Count(dump, "SHIPEJECT: Human Controller"))
            << "program " << p->index << ": the ejecting player flies the pod in its own program only";
    }
}

// The host ejects; the joiner's program runs the host's record.
TEST(NetworkGame, TheHostsEjectionKeepsBothProgramsEqual) { ExpectAnEjectionKeepsBothProgramsEqual(8, 0); }

// The joiner ejects (its fighter, of the second fighter setting, carries a
// pod too); the host's program reads the joiner's record and runs it.
TEST(NetworkGame, TheJoinersEjectionKeepsBothProgramsEqual) { ExpectAnEjectionKeepsBothProgramsEqual(10, 1); }

// A binding of the sample game's files, as the event of its key reaches the
// program: the system layer's keys go to the system layer (index 0), all
// others to the combat layer above it (index 1), which owns them in a game.
// The simulation gets every event whatever its layer: the keys of the pause
// box, the dialogs and the model viewer reach the game too.
struct BoundKey {
    int gie;
    int view;
    bool axis;
};

std::vector<BoundKey> EveryBinding() {
    std::vector<BoundKey> keys;
    for (const char* name : {"Default.config", "combat.cfg", "system.cfg", "basic.cfg", "pause.cfg", "layout.cfg",
                             "viewer.cfg"}) {
        std::ifstream in(std::string(MERIDANE_SOURCE_DIR "/gamedata/") + name);
        EXPECT_TRUE(in.good()) << name;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string directive, gieName;
            words >> directive >> gieName;
            if (directive.rfind("Bind", 0) != 0)
                continue;
            const int gie = GieFromString(gieName.c_str());
            EXPECT_NE(GIE_INVALID, gie) << name << ": " << line;
            const bool known = std::any_of(keys.begin(), keys.end(), [&](const BoundKey& k) { return k.gie == gie; });
            if (gie != GIE_INVALID && !known)
                keys.push_back({gie, std::string(name) == "system.cfg" ? 0 : 1,
                                directive == "BindJoyAxis" || directive == "BindMouseAxis"});
        }
    }
    return keys;
}

// The bindings the every-key game presses. Left out: the emergency exit,
// which leaves the game at once (a player who leaves is a test of its own);
// Escape on the combat layer, which does nothing in a game without Shift,
// and with it quits; and the eject key, which begins the third round.
std::vector<BoundKey> PressedKeys() {
    std::vector<BoundKey> keys;
    for (const BoundKey& key : EveryBinding())
        if (key.gie != GIE_EMERGENCYEXIT && key.gie != GIE_ESCAPE && key.gie != GIE_EJECT)
            keys.push_back(key);
    return keys;
}

// Follows a file a program writes as it grows: each call hands the whole
// lines written since the last.
class FileTail {
public:
    explicit FileTail(std::string path) : path_(std::move(path)) {}

    std::vector<std::string> NewLines() {
        std::vector<std::string> lines;
        std::ifstream in(path_, std::ios::binary);
        if (!in)
            return lines;
        in.seekg(std::streamoff(offset_));
        const std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t begin = 0;
        for (size_t end = chunk.find('\n'); end != std::string::npos; end = chunk.find('\n', begin)) {
            lines.push_back(chunk.substr(begin, end - begin));
            begin = end + 1;
        }
        offset_ += begin; // a line still being written is read whole next time
        return lines;
    }

private:
    std::string path_;
    size_t offset_ = 0;
};

// A key pressed and held until it has acted: for `cycles` cycles the
// program reports completed (the simulation keeps only the last state the
// input it takes in a cycle gives, so a key let go in the cycle it went down
// never acts), and until the program prints `until` where it names a line.
// Such a line tells of a layer come or gone (the pause box), and the
// interface throws out every key that reaches it until the input thread has
// the new layers' bindings in force: the next key waits for the program to
// say so. A key thrown out for bindings the program put in force after it
// was pressed (a layer that came or went just before) is pressed again.
struct Press {
    int gie;
    std::vector<int> views; // the user-interface layers it is sent to
    bool axis;
    int cycles;
    const char* until;
    // And until the program prints this line, let go and pressed again every
    // kPressAgainCycles until it does: what the key does may not come about
    // at every cycle (a fighter still burning from a death has no pilot to
    // eject). Its printed lines, not its dump: the dump is written in blocks,
    // so a deed done long ago may not be in it yet, and a key pressed again
    // for it would do it again.
    const char* told = nullptr;
};

// Plays a list of presses into one program through its input pipe, a tick at
// a time: a tick is written only once the program has read the last, so a
// hold lasts as many cycles as the program completes, however slow the
// machine, and a key comes when the game is where the list expects it.
class KeyFeeder {
public:
    KeyFeeder(Player& player, std::vector<Press> presses, int universes)
        : player_(player), presses_(std::move(presses)), universes_(universes), sums_(player.SumsPath()),
          out_(player.OutputPath()) {}

    // Writes the next tick if the program has taken the last; answers whether
    // every key has been pressed and let go.
    bool Step() {
        if (done_)
            return true;
        if (!player_.InputTaken())
            return false;
        FollowCycles();
        Tick tick;
        if (holding_) {
            const Press& held = presses_[next_ - 1];
            bool thrownOut = false;
            if (held.until || held.told)
                for (const std::string& line : out_.NewLines()) {
                    if (held.told)
                        told_ = told_ || line.find(held.told) != std::string::npos;
                    if (!held.until)
                        continue;
                    const bool inForce = line.find(kBindingsInForce) != std::string::npos;
                    inForceAfter_ = inForceAfter_ || (seen_ && inForce);
                    thrownOut = thrownOut || (!seen_ && inForce);
                    seen_ = seen_ || line.find(held.until) != std::string::npos;
                }
            const bool acted = ticks_ >= kMinTicks && completed_ >= pressedAt_ + held.cycles &&
                               (!held.until || (seen_ && inForceAfter_)) && (!held.told || told_);
            if (!acted) {
                if (thrownOut && !seen_) {
                    Add(&tick, held, false);
                    Add(&tick, held, true);
                    PressedAgain();
                } else if (held.told && !told_ && up_ && completed_ >= lastChange_ + 1) {
                    // Let go for a whole cycle: the game acts on the key's
                    // going down.
                    Add(&tick, held, true);
                    up_ = false, lastChange_ = completed_;
                    PressedAgain();
                } else if (held.told && !told_ && !up_ && completed_ >= lastChange_ + kPressAgainCycles) {
                    Add(&tick, held, false);
                    up_ = true, lastChange_ = completed_;
                }
                player_.Feed(tick);
                ++ticks_;
                return false;
            }
            Add(&tick, held, false);
            holding_ = false;
        }
        if (next_ == presses_.size()) {
            player_.Feed(tick);
            done_ = true;
            return true;
        }
        const Press& press = presses_[next_++];
        Add(&tick, press, true);
        out_.NewLines(); // what was printed before the press does not answer it
        pressedAt_ = lastChange_ = completed_;
        told_ = up_ = false;
        ticks_ = pressedAgain_ = 0;
        seen_ = inForceAfter_ = false;
        holding_ = true;
        player_.Feed(tick);
        return false;
    }

    // The presses made again: of keys the interface threw out, or whose deed
    // did not come about.
    int PressesMadeAgain() const { return pressedAgainInAll_; }

    // Where the list stands, for a wait that ends unmet.
    std::string Where() const {
        std::ostringstream where;
        where << "program " << player_.index << "'s keys: " << next_ << " of " << presses_.size() << " pressed";
        if (holding_) {
            const Press& held = presses_[next_ - 1];
            where << "; " << GieToString(held.gie) << " held since cycle " << pressedAt_ << " for " << held.cycles
                  << " cycles, " << ticks_ << " ticks";
            if (held.until)
                where << ", until it prints \"" << held.until << "\""
                      << (!seen_ ? " (not yet)" : inForceAfter_ ? " (printed)" : " (printed, bindings not yet in force)")
                      << ", pressed again " << pressedAgain_ << " times";
            if (held.told)
                where << ", until it prints \"" << held.told << "\"" << (told_ ? " (printed)" : " (not yet)")
                      << ", pressed again " << pressedAgain_ << " times";
        }
        where << "; the program has completed cycle " << completed_ << " and "
              << (player_.InputTaken() ? "read every tick" : "not read the last tick") << "\n";
        return where.str();
    }

private:
    // Ticks every key is held at least: a few of the input thread's turns.
    static constexpr int kMinTicks = 3;
    static constexpr const char* kBindingsInForce = "APP: input bindings in force";
    // Cycles a key whose deed has not come about is held before it is let go
    // to be pressed again: well beyond the cycle delay its action waits.
    static constexpr int kPressAgainCycles = 64;

    void PressedAgain() {
        ++pressedAgain_;
        ++pressedAgainInAll_;
    }

    static void Add(Tick* tick, const Press& press, bool down) {
        for (const int view : press.views) {
            if (press.axis)
                tick->Axis(press.gie, down ? 0.5 : 0.0, view);
            else
                tick->Key(press.gie, down, view);
        }
    }

    // The lowest cycle every universe of the program has completed.
    void FollowCycles() {
        for (const std::string& line : sums_.NewLines())
            seenSums_.Add(line);
        completed_ = seenSums_.Completed(universes_);
    }

    Player& player_;
    const std::vector<Press> presses_;
    const int universes_;
    FileTail sums_;
    FileTail out_;
    Checksums seenSums_;
    int completed_ = -1;
    size_t next_ = 0;
    bool holding_ = false;
    int pressedAt_ = 0;
    int ticks_ = 0;
    bool seen_ = false;
    bool inForceAfter_ = false; // the bindings the line's layer change made are in force
    int pressedAgain_ = 0;
    int pressedAgainInAll_ = 0;
    bool told_ = false; // the held key's deed is printed
    bool up_ = false;     // let go to be pressed again
    int lastChange_ = 0;  // the cycle it went down or up last
    bool done_ = false;
};

// The guns and the turns are held for some cycles: what they do is counted.
bool HeldLong(int gie) {
    static const int kLong[] = {GIE_PRIMARYGUN, GIE_SECONDARYGUN, GIE_PITCH_UP, GIE_PITCH_DOWN,
                                GIE_YAW_LEFT,   GIE_YAW_RIGHT,    GIE_ROLL_LEFT, GIE_ROLL_RIGHT};
    return std::find(std::begin(kLong), std::end(kLong), gie) != std::end(kLong);
}

// Every binding in turn, in three rounds from the game's first cycle: flying,
// after the target key (targeted), and after the eject key (in the pod; a
// fighter still burning from a death in the round before has no pilot to
// eject, so the key is pressed until the player flies the pod). The
// pause key is held until the program is paused, and Escape on the pause box
// until it goes on: the box stands above the combat layer, or above the red
// layer where the player's fighter has just died (the red layer ignores
// Escape), so Escape goes to both places.
std::vector<Press> EveryKeyPresses() {
    std::vector<Press> presses;
    const auto add = [&presses](int gie, int view, bool axis = false) {
        presses.push_back({gie, {view}, axis, HeldLong(gie) ? 8 : 1, nullptr});
    };
    for (const int round : {0, 1, 2}) {
        if (round == 1)
            add(GIE_TARGETNEXT, 1);
        if (round == 2)
            presses.push_back({GIE_EJECT, {1}, false, 8, nullptr, "SHIPEJECT: Human Controller"});
        add(GIE_THROTTLE_UP, 1);
        for (const BoundKey& key : PressedKeys()) {
            if (key.gie == GIE_PAUSE) {
                presses.push_back({GIE_PAUSE, {key.view}, false, 0, "APP: game paused"});
                presses.push_back({GIE_ESCAPE, {2, 3}, false, 0, "APP: game resumed"});
            } else {
                add(key.gie, key.view, key.axis);
            }
        }
    }
    return presses;
}

// What each player's ship did, as a program's summary tells it.
struct ShipDeeds {
    int shots = -1;
    int turned = -1; // degrees
};

ShipDeeds DeedsOf(const std::string& dump, int player) {
    ShipDeeds deeds;
    const std::string line = "player " + std::to_string(player) + "'s ship: ";
    const size_t at = dump.rfind(line);
    if (at != std::string::npos)
        std::sscanf(dump.c_str() + at + line.size(), "%d shots, turned %d degrees", &deeds.shots, &deeds.turned);
    return deeds;
}

// Both people press and hold every key of the game's binding files while
// flying, with a target and in the pod: both programs keep one world, both
// players' guns fire and both fighters turn (as either program counts it),
// neither program ends before its time, and the key that must not act in a
// network game (the ship switch) is refused with a line to the person who
// pressed it. The game runs until both programs are through the whole
// third round, whatever the machine's speed, and some cycles beyond.
TEST(NetworkGame, EveryKeyEitherPlayerPressesKeepsOneGame) {
    Game game(9, 2, FedInputs{});
    // The keys begin with the game: pressed in the lobby, they would be lost.
    ASSERT_TRUE(game.PlayUntil(0));
    std::vector<KeyFeeder> feeders;
    for (auto& p : game.players)
        feeders.emplace_back(*p, EveryKeyPresses(), game.universes);
    game.testSide = [&feeders] {
        std::string where;
        for (const KeyFeeder& feeder : feeders)
            where += feeder.Where();
        return where;
    };
    ASSERT_TRUE(game.PlayUntilSeen(
        [&] {
            bool done = true;
            for (KeyFeeder& feeder : feeders)
                done = feeder.Step() && done;
            return done;
        },
        "every key pressed in both programs", 0, std::chrono::milliseconds(2)));
    for (const KeyFeeder& feeder : feeders)
        RecordProperty("program_" + std::to_string(&feeder - feeders.data()) + "_keys_pressed_again",
                       feeder.PressesMadeAgain());
    // Each program runs both ejections.
    ASSERT_TRUE(game.PlayUntilSeen(
        [&] {
            return std::all_of(game.players.begin(), game.players.end(), [&](const auto& p) {
                return Count(p->Output(), "SHIPEJECT PASS") >= 2 * game.universes;
            });
        },
        "both ejections in both programs"));
    EXPECT_TRUE(game.PlayAndCompare(game.ReachedCycle() + Cycles(200)));
    for (auto& p : game.players) {
        const std::string out = p->Output();
        EXPECT_EQ(std::string::npos, out.find("Mis-Match")) << Excerpt(out);
        EXPECT_EQ(std::string::npos, out.find("LOCKSTEP")) << Excerpt(out);
        EXPECT_NE(std::string::npos, out.find("Ships cannot be switched in a network game"))
            << "program " << p->index << ": the switch key was not refused";
        EXPECT_TRUE(WIFEXITED(p->ExitStatus()) && WEXITSTATUS(p->ExitStatus()) == 0) << Excerpt(out);
        // Its player went on through every key in the pod.
        const size_t ejected = out.find("SHIPEJECT PASS");
        ASSERT_NE(std::string::npos, ejected) << "program " << p->index << ": nobody ejected";
        EXPECT_NE(std::string::npos, out.find("Ships cannot be switched in a network game", ejected));
        const std::string dump = p->DumpFile();
        EXPECT_EQ(1, Count(dump, "SHIPEJECT: Human Controller")) << "program " << p->index;
        for (int player = 0; player < game.universes; ++player) {
            const ShipDeeds deeds = DeedsOf(dump, player);
            const std::string key = "program_" + std::to_string(p->index) + "_player_" + std::to_string(player);
            RecordProperty(key + "_shots", deeds.shots);
            RecordProperty(key + "_turned", deeds.turned);
            EXPECT_GT(deeds.shots, 0) << "program " << p->index << ": player " << player << " never fired";
            EXPECT_GT(deeds.turned, 0) << "program " << p->index << ": player " << player << "'s ship never turned";
        }
    }
}

} // namespace
