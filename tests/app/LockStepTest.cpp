// Lock-step evidence on whole games, built and run as the simulation thread
// builds and runs them: a recorded game and its playback, a saved state
// restored into a new run, and the universes of one program, all compared by
// their world checksums cycle by cycle.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/ApplicationSettings.h"
#include "foundation/DataBuffer.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/ThreadMessageTypes.h"
#include "net/GameRecording.h"
#include "net/Messenger.h"
#include "net/RecordingReader.h"
#include "sim/Action.h"
#include "platform/sys/Files.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/WholeGame.h"

namespace {

// The local player of every game here: sticks, throttle, a roll key and the
// gun held as a function of the cycle and reported every cycle, as a device
// reports its state, so a game restored at any cycle is flown as the first
// was; slews and the target keys pressed at their cycles.
void ScriptedPilot(WholeGame& game, int cycle) {
    static const double sticks[] = {0.5, -0.3, 0.0, 0.9, -1.0, 0.25, 0.0};
    static const double throttles[] = {1.0, 0.6, 0.0, -0.5, 0.8};
    game.Axis(GIE_PITCH, sticks[(cycle / 7) % 7]);
    game.Axis(GIE_YAW, sticks[(cycle / 11 + 2) % 7]);
    game.Axis(GIE_THROTTLE, throttles[(cycle / 17) % 5]);
    game.Press(GIE_ROLL_LEFT, (cycle / 29) % 2 == 1);
    game.Press(GIE_PRIMARYGUN, (cycle / 31) % 2 == 1);
    if (cycle % 23 == 4 || cycle % 23 == 5)
        game.Press(GIE_SLEW_NORTH + (cycle / 23) % 8, cycle % 23 == 4);
    if (cycle % 41 == 20)
        game.Press(GIE_TARGETNEXT);
    if (cycle % 97 == 50)
        game.Press(GIE_TARGETPREVIOUS);
}

// The recorded stretch: it starts once every universe runs and the player's
// fighter flies.
constexpr int RECORD_FROM = 2 * Messenger::CYCLE_DELAY;
#if defined(__SANITIZE_ADDRESS__)
// A sanitized cycle of the whole melee costs several times a plain one: the
// sanitizers look at a quarter of the stretch, the plain build at all of it.
constexpr int CYCLES = 500;
#else
constexpr int CYCLES = 2000;
#endif

std::map<int, uint32_t> ByCycle(const std::vector<ChecksumLine>& lines) {
    std::map<int, uint32_t> sums;
    for (const ChecksumLine& line : lines)
        sums[line.cycle] = line.checksum;
    return sums;
}

// The recording's cycles that hold the player's actions.
int CyclesWithActions(const std::string& path) {
    RecordingReader reader(GameRecording::ReadAction);
    std::string error;
    EXPECT_TRUE(reader.LoadFile(path, &error)) << error;
    int cycles = 0;
    RecordedCycle cycle;
    while (reader.ReadCycle(&cycle, &error) == RecordingReader::CYCLE_READ)
        cycles += cycle.actions.empty() ? 0 : 1;
    EXPECT_TRUE(error.empty()) << error;
    return cycles;
}

void RunUntil(WholeGame& game, int cycle) {
    while (game.LocalCycle() < cycle)
        ASSERT_TRUE(game.RunCycle());
}

// A scripted game run to cycle `end`, with the record switch turned on at
// cycle `from` (which also saves the game state there, as the simulation
// thread does); then the program in playback mode, told to replay recording
// 0, run as far. The checksums of both runs by cycle.
struct RecordedAndReplayed {
    std::map<int, uint32_t> recorded, replayed;
    bool restored = false;
};

using Pilot = void (*)(WholeGame&, int);

// A save asked for at `from` may wait for a later cycle (the record switch
// starts the recording with it): the playback starts where it was made,
// `startsAt` (from when it does not wait).
void RecordAndReplay(GameFolder& folder, int from, int end, RecordedAndReplayed* runs, Pilot pilot = ScriptedPilot,
                     int startsAt = -1) {
    if (startsAt < 0)
        startsAt = from;
    {
        WholeGame game(1);
        while (game.LocalCycle() < end) {
            if (game.LocalCycle() == from)
                game.SetRecording(true);
            pilot(game, game.LocalCycle());
            ASSERT_TRUE(game.RunCycle());
        }
        runs->recorded = ByCycle(game.ChecksumsOf(0));
        // The game ends with the switch on: the recording is written all the same.
    }
    ASSERT_TRUE(plat::FindFileNoCase(GameRecording::FilePath(0)));
    EXPECT_GT(CyclesWithActions(plat::ResolvePath(GameRecording::FilePath(0))), (end - from) / 4) << "the pilot flies";

    folder.Settings().SetPlaybackMode(true);
    WholeGame::vcrNumber = 0;
    WholeGame game(1);
    runs->restored = game.Restored();
    if (!game.Restored()) {
        // A start that restores no saved state: a new game, with the playback
        // laid on at the recording's first cycle.
        RunUntil(game, startsAt);
        ASSERT_TRUE(game.PlayBack(0));
    }
    ASSERT_TRUE(game.IsPlayingBack());
    ASSERT_EQ(startsAt, game.LocalCycle());
    while (game.LocalCycle() < end)
        ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ(std::vector<int>{SIM_MSG_RESET}, WholeGame::posted) << "the end of the recording asks for a reset";
    EXPECT_GE(WholeGame::activity, end - startsAt);
    runs->replayed = ByCycle(game.ChecksumsOf(0));
}

TEST(LockStepTest, APlaybackOfARecordedGameGivesTheSameWorldChecksumsEveryCycle) {
    GameFolder folder;
    RecordedAndReplayed runs;
    RecordAndReplay(folder, RECORD_FROM, RECORD_FROM + CYCLES, &runs);
    ASSERT_FALSE(HasFailure());
    std::set<uint32_t> distinct;
    for (int c = RECORD_FROM; c < RECORD_FROM + CYCLES; ++c) {
        ASSERT_EQ(runs.recorded[c], runs.replayed.at(c)) << "cycle " << c;
        distinct.insert(runs.recorded[c]);
    }
    EXPECT_GT(distinct.size(), size_t(CYCLES * 9 / 10)) << "the world must move";
}

// The program's own restore: the state saved when the record switch goes on
// at cycle 1,000 of a 2,000-cycle game is what a playback starts from, and
// from there the world checksums agree with the first run's to the end. (A restored game
// goes on as the saved one only under the recorded actions: a person's
// controller keeps its held controls outside the saved state.)
TEST(LockStepTest, AStateSavedMidGameAndRestoredIntoANewRunAgreesToTheEnd) {
    constexpr int SAVE_AT = CYCLES / 2;
    constexpr int END = CYCLES;
    GameFolder folder;
    RecordedAndReplayed runs;
    RecordAndReplay(folder, SAVE_AT, END, &runs);
    ASSERT_FALSE(HasFailure());
    if (!runs.restored)
        GTEST_SKIP() << "this game's start restores no saved state";
    for (int c = SAVE_AT; c < END; ++c)
        ASSERT_EQ(runs.recorded[c], runs.replayed.at(c)) << "cycle " << c;
    EXPECT_EQ(runs.replayed.begin()->first, SAVE_AT) << "the new run starts at the saved cycle";
}

// The scripted pilot, who ejects at cycle 100: the pieces' ids travel in the
// eject record, and the playback takes them off its list as it runs it.
void EjectingPilot(WholeGame& game, int cycle) {
    ScriptedPilot(game, cycle);
    if (cycle == 100 || cycle == 101)
        game.Press(GIE_EJECT, cycle == 100);
}

// A recording through the ejection plays back as played, and a state saved
// after it (the pod flown, the base piece gone) goes on as the saved one. The
// record switch turned on in the ejection's own cycle finds the pieces' ids
// drawn for an action that runs only in the next, and the next holds the
// game events of the ejection: the save, and with it the recording, waits
// as it waits for any action in flight.
TEST(LockStepTest, AnEjectionRecordedOrSavedPlaysBackAsPlayed) {
    const struct {
        int from, end, startsAt;
    } cases[] = {{RECORD_FROM, 400, RECORD_FROM}, {99, 400, 99}, {100, 400, 102}, {101, 400, 102}, {200, 500, 200}};
    for (const auto& c : cases) {
        GameFolder folder;
        RecordedAndReplayed runs;
        RecordAndReplay(folder, c.from, c.end, &runs, EjectingPilot, c.startsAt);
        ASSERT_FALSE(HasFailure()) << "from " << c.from;
        for (int cycle = c.startsAt; cycle < c.end; ++cycle)
            ASSERT_EQ(runs.recorded[cycle], runs.replayed.at(cycle)) << "from " << c.from << ", cycle " << cycle;
    }
}

// Everything in a game of two universes comes from player 0 (its fighter,
// its input, what the start builds): universe 0 runs player 0's lists at
// once, universe 1 runs the same lists a cycle delay later, through its
// delayed lists. At equal cycles of that history (universe 0 at h, universe
// 1 at h + the delay) they hold the same world, thing for thing.
TEST(LockStepTest, TwoUniversesHoldTheSameWorldAtEqualCyclesOfTheSameActionHistory) {
    constexpr int D = Messenger::CYCLE_DELAY;
    constexpr int TWO_UNIVERSE_CYCLES = 600;
    GameFolder folder;
    WholeGame game(2);
    std::map<int, uint32_t> digests[2];
    std::map<int, int> counts[2];
    int lastCompleted[2] = {-1, -1};
    for (int i = 0; i < TWO_UNIVERSE_CYCLES; ++i) {
        ScriptedPilot(game, game.LocalCycle());
        ASSERT_TRUE(game.RunCycle());
        for (int u = 0; u < 2; ++u) {
            const int completed = game.Universe(u).GameCycle() - 1;
            if (completed >= 0 && completed != lastCompleted[u]) {
                digests[u][completed] = game.ThingsDigest(u);
                counts[u][completed] = game.ThingCount(u);
            }
            lastCompleted[u] = completed;
        }
    }
    ASSERT_GT(game.ThingCount(1), 0);

    int compared = 0, differentAtEqualCycles = 0;
    std::set<uint32_t> distinct;
    for (const auto& [h, sum] : digests[0]) {
        const auto later = digests[1].find(h + D);
        if (later == digests[1].end())
            continue;
        ASSERT_EQ(counts[0].at(h), counts[1].at(h + D)) << "universe 0 at cycle " << h;
        ASSERT_EQ(sum, later->second) << "universe 0 at cycle " << h << ", universe 1 at cycle " << h + D;
        compared += 1;
        distinct.insert(sum);
        differentAtEqualCycles += digests[1].at(h) != sum ? 1 : 0;
    }
    EXPECT_EQ(TWO_UNIVERSE_CYCLES - 2 * D, compared);
    EXPECT_GT(distinct.size(), size_t(compared * 9 / 10)) << "the world must move";
    // The delay is real: the worlds differ at equal cycles of their own.
    EXPECT_GT(differentAtEqualCycles, compared / 2);
}

} // namespace
