// Whole network games: two and four `meridane` programs started headless in
// AutoStart mode on loopback (one host), each in a game directory of its own.
// They find each other, start one game and run it in lock-step: every
// program writes each universe's world checksum every cycle, and wherever
// two programs have the same universe at the same cycle the checksums must
// be equal. Everything waits by polling the programs' files up to generous
// deadlines; the simulation runs its cycles back to back (MERIDANE_UNPACED).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/input/InputCodes.h"
#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/CaseName.h"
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

constexpr auto kDeadline = std::chrono::seconds(240);

struct Checksums {
    std::map<std::pair<int, int>, unsigned> byUniverseAndCycle;
    std::map<int, int> lastCycle; // per universe
};

Checksums ReadChecksums(const std::string& path) {
    Checksums sums;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        int u = 0, c = 0;
        unsigned sum = 0;
        if (std::sscanf(line.c_str(), "universe %d cycle %d checksum %x", &u, &c, &sum) != 3)
            continue;
        sums.byUniverseAndCycle[{u, c}] = sum;
        sums.lastCycle[u] = std::max(sums.lastCycle[u], c);
    }
    return sums;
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

class Player {
public:
    // With a script, the program plays it as its input ("file1.rec"), so
    // that the events take the road of real keys.
    Player(const std::string& game, int index, bool host, int numPlayers, uint16_t scanPort,
           const std::string& sessionExtra, const std::string& script = "")
        : index(index) {
        CopyGameDirectory(dir.Path());
        dir.Write("Meridane.ini", "[Multiplayer]\r\nHost=" + std::to_string(host ? 1 : 0) +
                                      "\r\nNumPlayers=" + std::to_string(numPlayers) + "\r\nGameName=" + game +
                                      "\r\nPlayerName=Pilot" + std::to_string(index) +
                                      "\r\n[Application]\r\nMode=AutoStart\r\nShowSettingsDialog=0\r\n"
                                      "SplashScreen=0\r\n" + (script.empty() ? "" : "PlaybackAllInput=1\r\n"));
        if (!script.empty())
            dir.Write("file1.rec", script);
        dir.Write("ENSEMMGR.INI", "[DPLAY]\nScanPort=" + std::to_string(scanPort) +
                                      "\nScanAddress=127.255.255.255\nPlayerTimeout=1500\n" + sessionExtra);
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.Path().c_str()) != 0)
                _exit(126);
            std::freopen("out.txt", "w", stdout);
            dup2(fileno(stdout), STDERR_FILENO);
            setenv("MERIDANE_HEADLESS", "1", 1);
            setenv("MERIDANE_UNPACED", "1", 1);
            setenv("MERIDANE_DEBUG_TRACE", "1", 1);
            setenv("MERIDANE_ENSEMMGR_INI", (dir / "ENSEMMGR.INI").c_str(), 1);
            setenv("MERIDANE_CHECKSUMS", (dir / "sums.txt").c_str(), 1);
            execl(MERIDANE_BINARY_DIR "/meridane", "meridane", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Player() { Stop(); }

    Checksums Sums() const { return ReadChecksums(dir / "sums.txt"); }
    std::string Output() const { return ReadWholeFile(dir / "out.txt"); }
    std::string DumpFile() const { return ReadWholeFile(dir / "dump/dump.log"); }
    // The lowest cycle every universe has completed; -1 before the game.
    int CompletedCycle(int universes) const {
        const Checksums sums = Sums();
        int lowest = -1;
        for (int u = 0; u < universes; ++u) {
            const auto it = sums.lastCycle.find(u);
            if (it == sums.lastCycle.end())
                return -1;
            lowest = u == 0 ? it->second : std::min(lowest, it->second);
        }
        return lowest;
    }
    bool Running() {
        if (pid <= 0)
            return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitStatus = status;
            pid = -1;
            return false;
        }
        return true;
    }
    // Ends the program as a terminal's Ctrl+C would, then for good.
    void Stop() {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &exitStatus, 0);
            pid = -1;
        }
    }
    int ExitStatus() const { return exitStatus; }

    const int index;

private:
    TempDir dir;
    pid_t pid = -1;
    int exitStatus = 0;
};

// Below the system's ephemeral ports (32768 and up): a port any other socket
// of the machine was given first would leave the host unable to answer scans,
// and the players would wait for it to the deadline.
uint16_t ScanPortFor(int test) { return uint16_t(12000 + (getpid() % 2000) * 8 + test); }

struct Game {
    std::vector<std::unique_ptr<Player>> players;
    int universes = 0;

    Game(int numPlayers, int test, const std::string& dropExtra = "", int droppingPlayer = -1,
         const std::string& script = "")
        : Game(test, std::vector<std::string>(size_t(numPlayers), script), dropExtra, droppingPlayer) {}

    // Each player plays a script of its own (the host the first).
    Game(int test, const std::vector<std::string>& scripts, const std::string& dropExtra = "",
         int droppingPlayer = -1)
        : universes(int(scripts.size())) {
        const std::string name = "nwtest-" + std::to_string(getpid()) + "-" + std::to_string(test);
        for (int i = 0; i < universes; ++i)
            players.push_back(std::make_unique<Player>(name, i, i == 0, universes, ScanPortFor(test),
                                                       i == droppingPlayer ? dropExtra : "", scripts[size_t(i)]));
    }

    // Polls until every program's universes have all completed `cycles`.
    ::testing::AssertionResult PlayUntil(int cycles, size_t alive = 0) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            bool all = true;
            for (size_t i = 0; i < players.size(); ++i) {
                if (alive && i >= alive)
                    continue;
                Player& p = *players[i];
                if (!p.Running())
                    return ::testing::AssertionFailure()
                           << "program " << p.index << " ended early (wait status " << p.ExitStatus() << "):\n"
                           << Excerpt(p.Output());
                all &= p.CompletedCycle(universes) >= cycles;
            }
            if (all)
                return ::testing::AssertionSuccess();
            if (std::chrono::steady_clock::now() > deadline) {
                std::ostringstream why;
                for (auto& p : players)
                    why << "program " << p->index << " at cycle " << p->CompletedCycle(universes) << "\n";
                for (auto& p : players) {
                    const std::string out = p->Output();
                    why << "---- program " << p->index << " printed last:\n"
                        << out.substr(out.size() > 3000 ? out.size() - 3000 : 0) << "\n";
                }
                return ::testing::AssertionFailure() << "deadline passed:\n" << why.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Plays until every program has completed `cycles`, stops them all, and
    // answers whether every (universe, cycle) that two programs both hold,
    // at least two a cycle, has one checksum.
    ::testing::AssertionResult PlayAndCompare(int cycles) {
        if (::testing::AssertionResult played = PlayUntil(cycles); !played)
            return played;
        for (auto& p : players)
            p->Stop();
        std::string difference;
        const int compared = CompareAll(&difference, cycles);
        if (!difference.empty() || compared < 2 * cycles)
            return ::testing::AssertionFailure() << compared << " universe-cycles compared; " << difference;
        return ::testing::AssertionSuccess();
    }

    // Every (universe, cycle) two programs both hold has one checksum;
    // answers how many universe-cycles were compared.
    // Only cycles up to `upTo`: a program stopped while it waited may have
    // finished one more cycle without the packets it waited for.
    int CompareAll(std::string* difference, int upTo) const {
        std::vector<Checksums> all;
        for (const auto& p : players)
            all.push_back(p->Sums());
        int compared = 0;
        for (size_t a = 0; a < all.size(); ++a)
            for (size_t b = a + 1; b < all.size(); ++b)
                for (const auto& [key, sum] : all[a].byUniverseAndCycle) {
                    if (key.second > upTo)
                        continue;
                    const auto other = all[b].byUniverseAndCycle.find(key);
                    if (other == all[b].byUniverseAndCycle.end())
                        continue;
                    if (other->second != sum && difference->empty()) {
                        char line[160];
                        std::snprintf(line, sizeof line, "programs %zu and %zu differ at universe %d cycle %d", a,
                                      b, key.first, key.second);
                        *difference = line;
                    }
                    compared += 1;
                }
        return compared;
    }
};

TEST(NetworkGame, TwoProgramsMatchStartAndRunInLockStep) {
    const int cycles = Cycles(600);
    Game game(2, 0);
    ASSERT_TRUE(game.PlayUntil(cycles));
    for (auto& p : game.players)
        p->Stop();
    std::string difference;
    EXPECT_GE(game.CompareAll(&difference, cycles), 2 * cycles);
    EXPECT_EQ("", difference);
    for (auto& p : game.players)
        EXPECT_TRUE(WIFEXITED(p->ExitStatus()) && WEXITSTATUS(p->ExitStatus()) == 0) << p->Output().substr(0, 5000);
}

// Long enough for the fires of the first hits: each program runs its own
// universe ahead of the others, and the programs parted at cycle 148 while
// the universes numbered a root's later components with one counter.
TEST(NetworkGame, FourProgramsRunInLockStep) {
    const int cycles = Cycles(200);
    Game game(4, 1);
    ASSERT_TRUE(game.PlayUntil(cycles));
    for (auto& p : game.players)
        p->Stop();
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
    for (auto& p : game.players)
        p->Stop();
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
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (int i = 0; i < 2; ++i) {
        Player& p = *game.players[size_t(i)];
        while (p.Running() && std::chrono::steady_clock::now() < deadline)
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

// ---- People flying, fighting and pressing every key over the network. ----

enum class Script { FlyAndFire, EveryTargetKey, Fight, ComputersAttack };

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
    for (auto& p : game.players)
        p->Stop();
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

// The host's eject key: the base piece and the pod are named alike in every
// program (their ids once came from whichever universe ran the ejection
// first, and universe 0 differed between the programs from a few cycles on),
// and both programs go on equal for 500 cycles after it.
TEST(NetworkGame, TheHostsEjectionKeepsBothProgramsEqual) {
    constexpr int kAfter = 500;
    const int cycles = Cycles(kAfter + 400);
    Game game(8, {EjectScript(true), EjectScript(false)});
    EXPECT_TRUE(game.PlayAndCompare(cycles));
    for (auto& p : game.players) {
        const std::string dump = p->DumpFile();
        const size_t at = dump.find("SHIPEJECT PASS");
        ASSERT_NE(std::string::npos, at) << "program " << p->index << " ran no ejection";
        // The cycle of the ejection: the last completed one the dump told before it.
        const size_t told = dump.rfind("completed cycle ", at);
        const int ejectedBy = told == std::string::npos ? 0 : std::atoi(dump.c_str() + told + 16) + 32;
        EXPECT_LE(ejectedBy + kAfter / kSpeedDivisor, cycles) << "program " << p->index << ": too late";
        EXPECT_TRUE(WIFEXITED(p->ExitStatus()) && WEXITSTATUS(p->ExitStatus()) == 0) << Excerpt(p->Output());
    }
}

// A binding of the sample game's files, as the event of its key reaches the
// program: the system layer's keys go to the system layer (index 0), all
// others to the combat layer above it (index 1), which owns them in a game.
struct BoundKey {
    int gie;
    int view;
    bool axis;
};

std::vector<BoundKey> EveryBinding() {
    std::vector<BoundKey> keys;
    for (const char* name : {"Default.config", "combat.cfg", "system.cfg", "basic.cfg"}) {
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

// Every binding pressed and let go in turn, a tick apiece, in a loop of
// three rounds: as the game starts (flying), after the target key
// (targeted), and after the eject key (the host's fighter ejects and the
// host flies the pod; the second fighter setting, the joiner's, cannot
// eject). The pause key pauses the program and Escape, on the pause box,
// lets it go on. Left out: the emergency exit, which leaves the game at once
// (a player who leaves is a test of its own); Escape on the combat layer,
// since the script cannot tell the lobby from the game, and in the lobby
// Escape leaves (in the game it does nothing without Shift, which quits);
// and the eject key, which begins the third round.
std::vector<BoundKey> PressedKeys() {
    std::vector<BoundKey> keys;
    for (const BoundKey& key : EveryBinding())
        if (key.gie != GIE_EMERGENCYEXIT && key.gie != GIE_ESCAPE && key.gie != GIE_EJECT)
            keys.push_back(key);
    return keys;
}

std::string EveryKeyScript() {
    const std::vector<BoundKey> keys = PressedKeys();
    std::vector<Tick> loop;
    const auto press = [&loop](const BoundKey& key, int onView) {
        Tick tick;
        if (key.axis) {
            tick.Axis(key.gie, 0.5, onView);
            tick.Axis(key.gie, 0.0, onView);
        } else {
            tick.Key(key.gie, true, onView);
            tick.Key(key.gie, false, onView);
        }
        loop.push_back(tick);
    };
    for (const int round : {0, 1, 2}) {
        if (round == 1)
            press({GIE_TARGETNEXT, 1, false}, 1);
        if (round == 2)
            press({GIE_EJECT, 1, false}, 1);
        press({GIE_THROTTLE_UP, 1, false}, 1);
        for (const BoundKey& key : keys) {
            press(key, key.view);
            if (key.gie == GIE_PAUSE)
                press({GIE_ESCAPE, 2, false}, 2); // the pause box, on top of the combat layer
        }
    }
    std::string file;
    for (int frame = 0; frame < kScriptFrames; ++frame)
        loop[size_t(frame) % loop.size()].AppendTo(&file);
    return file;
}

// Both people press every key of the game's binding files while flying,
// with a target and (the host) in the pod: both programs keep one world,
// neither ends before its time, and the key that must not act in a network
// game (the ship switch) is refused with a line to the person who pressed
// it. The game runs long enough for the host's whole third round.
TEST(NetworkGame, EveryKeyEitherPlayerPressesKeepsOneGame) {
    const int cycles = std::max(Cycles(2400), 1500);
    const std::string script = EveryKeyScript();
    Game game(9, {script, script});
    EXPECT_TRUE(game.PlayAndCompare(cycles));
    const std::string lastKey = std::string("APP: input ") + GieToString(PressedKeys().back().gie) + " pressed";
    for (auto& p : game.players) {
        const std::string out = p->Output();
        EXPECT_EQ(std::string::npos, out.find("Mis-Match")) << Excerpt(out);
        EXPECT_EQ(std::string::npos, out.find("LOCKSTEP")) << Excerpt(out);
        EXPECT_NE(std::string::npos, out.find("Ships cannot be switched in a network game"))
            << "program " << p->index << ": the switch key was not refused";
        EXPECT_TRUE(WIFEXITED(p->ExitStatus()) && WEXITSTATUS(p->ExitStatus()) == 0) << Excerpt(out);
    }
    // The host ejected, then went on through every key in the pod.
    const std::string host = game.players[0]->Output();
    const size_t ejected = host.find("SHIPEJECT PASS");
    ASSERT_NE(std::string::npos, ejected) << "the host never ejected";
    EXPECT_NE(std::string::npos, host.find("Ships cannot be switched in a network game", ejected));
    EXPECT_NE(std::string::npos, host.find(lastKey, ejected)) << "the third round did not end: " << lastKey;
}

} // namespace
