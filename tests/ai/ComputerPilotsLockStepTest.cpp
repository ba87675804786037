// The sample melee flown by the program's own computer pilots, fighters that
// pick enemies and shoot at them: every universe of a game computes the same
// fight. Two universes at equal cycles of the same action history hold the
// same world; a state saved mid-fight and read back, and a recording and its
// playback, agree with the first run on every cycle's world checksum.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "foundation/DataBuffer.h"
#include "net/GameRecording.h"
#include "net/Messenger.h"
#include "platform/sys/Files.h"
#include "sim/CombatTally.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/ai/ProgramPilots.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/WholeGame.h"

namespace {

constexpr int D = Messenger::CYCLE_DELAY;

std::map<int, uint32_t> ByCycle(const std::vector<ChecksumLine>& lines, size_t from = 0) {
    std::map<int, uint32_t> sums;
    for (size_t i = from; i < lines.size(); ++i)
        sums[lines[i].cycle] = lines[i].checksum;
    return sums;
}

void RunUntil(WholeGame& game, int cycle) {
    while (game.LocalCycle() < cycle)
        ASSERT_TRUE(game.RunCycle());
}

class ComputerPilotsLockStep : public testing::Test {
protected:
    ComputerPilotsLockStep() { CombatTally::Reset(); }
    ~ComputerPilotsLockStep() override { CombatTally::Reset(); }

    GameFolder folder;
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes prototypes;
    ProgramPilots pilots{AI_DO_NOTHING_CONTROLLER_CLASS,       AI_FIGHTER_CONTROLLER_CLASS,
                         AI_TRANSPORT_CONTROLLER_CLASS,        AI_CAPITAL_SHIP_CONTROLLER_CLASS,
                         AI_FIGHTER_TEST_CONTROLLER_CLASS,     AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS,
                         AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS,
                         REMOTE_FIGHTER_CONTROLLER_CLASS,      REMOTE_CAPITAL_CONTROLLER_CLASS};
};

TEST_F(ComputerPilotsLockStep, TwoUniversesFightTheSameFightAtEqualCyclesOfTheSameHistory) {
    constexpr int RUN = 900;
    WholeGame game(2);
    std::map<int, uint32_t> digests[2];
    int lastCompleted[2] = {-1, -1};
    for (int i = 0; i < RUN; ++i) {
        ASSERT_TRUE(game.RunCycle());
        for (int u = 0; u < 2; ++u) {
            const int completed = game.Universe(u).GameCycle() - 1;
            if (completed >= 0 && completed != lastCompleted[u])
                digests[u][completed] = game.ThingsDigest(u);
            lastCompleted[u] = completed;
        }
    }
    EXPECT_GT(CombatTally::Total().shots, 0) << "the computer's fighters fire";
    EXPECT_GT(CombatTally::Total().hits, 0) << "and hit";
    int compared = 0;
    for (const auto& [h, sum] : digests[0]) {
        const auto later = digests[1].find(h + D);
        if (later == digests[1].end())
            continue;
        ASSERT_EQ(sum, later->second) << "universe 0 at cycle " << h << ", universe 1 at cycle " << h + D;
        compared += 1;
    }
    EXPECT_EQ(RUN - 2 * D, compared);
}

TEST_F(ComputerPilotsLockStep, AGameSavedMidFightGoesOnAsTheSavedOne) {
    constexpr int SAVE_AT = 300, UNTIL = 700;
    WholeGame game(1);
    RunUntil(game, SAVE_AT);
    DataBuffer save(3000000);
    // Saved where the simulation thread saves: after the cycle's actions ran.
    game.World().Process();
    game.World().Write(&save);
    const int savedAt = game.LocalCycle();
    ASSERT_FALSE(game.World().MustWait());
    game.World().Update();
    game.World().Generate();
    game.World().Finish();
    RunUntil(game, UNTIL);
    EXPECT_GT(CombatTally::Total().shots, 0);
    const std::map<int, uint32_t> first = ByCycle(game.ChecksumsOf(0));

    const size_t mark = game.ChecksumsOf(0).size();
    ASSERT_TRUE(game.Read(&save));
    ASSERT_EQ(savedAt, game.LocalCycle());
    RunUntil(game, UNTIL);
    const std::map<int, uint32_t> again = ByCycle(game.ChecksumsOf(0), mark);
    for (int c = SAVE_AT + 1; c < UNTIL; ++c)
        ASSERT_EQ(first.at(c), again.at(c)) << "cycle " << c;
}

TEST_F(ComputerPilotsLockStep, APlaybackOfAFightGivesTheSameChecksumsEveryCycle) {
    const int from = 2 * D;
    const int end = 700;
    std::map<int, uint32_t> recorded;
    {
        WholeGame game(1);
        while (game.LocalCycle() < end) {
            if (game.LocalCycle() == from)
                game.SetRecording(true);
            ASSERT_TRUE(game.RunCycle());
        }
        recorded = ByCycle(game.ChecksumsOf(0));
    }
    EXPECT_GT(CombatTally::Total().shots, 0);
    ASSERT_TRUE(plat::FindFileNoCase(GameRecording::FilePath(0)));

    folder.Settings().SetPlaybackMode(true);
    WholeGame::vcrNumber = 0;
    WholeGame game(1);
    if (!game.Restored()) {
        RunUntil(game, from);
        ASSERT_TRUE(game.PlayBack(0));
    }
    ASSERT_EQ(from, game.LocalCycle());
    RunUntil(game, end);
    const std::map<int, uint32_t> replayed = ByCycle(game.ChecksumsOf(0));
    for (int c = from; c < end; ++c)
        ASSERT_EQ(recorded.at(c), replayed.at(c)) << "cycle " << c;
}

} // namespace
