// Computer pilots in a whole game: the melee's fighters flown by the script
// pilot (a strategy whose tasks' lengths come from the pilot's generator, a
// task per stretch, the probe behaviour steering, a target from the nearby
// lists every eighth pass). A state saved mid-game and read back, and a
// recording and its playback, agree with the first run on every cycle's
// world checksum, which takes in the pilots' own records.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/GameRecording.h"
#include "net/Messenger.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/ProbeBehavior.h"
#include "tests/ai/ScriptedAI.h"
#include "tests/fakes/RecordPilot.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/WholeGame.h"
#include "world/LocationThing.h"
#include "world/SpaceRegionTables.h"

namespace {

constexpr int CYCLES = 500;
constexpr int SAVE_AT = 60;

class AILockStepTest : public testing::Test {
protected:
    AILockStepTest() {
        ProbeBehavior::goal = Vector3d<double>(0, 0, 10000);
        ProbeBehavior::scripted.clear();
        ScriptPilot::ResetScripts();
    }
    ~AILockStepTest() override { ScriptPilot::ResetScripts(); }

    // What the local universe's pilots are doing: with a strategy, with a
    // task, with a target.
    struct Census {
        int pilots = 0, planning = 0, targeting = 0;
    };
    static Census Count(WholeGame& game) {
        Census census;
        game.World().SelectLocalUniverse();
        PlayerUniverse& universe = game.Universe(0);
        for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r)
            for (LocationThing* thing : universe.GetSpaceRegion(r).Members())
                if (auto* pilot = dynamic_cast<ScriptPilot*>(thing->GetMyController())) {
                    ++census.pilots;
                    census.planning += pilot->CurrentStrategy() && pilot->CurrentStrategy()->CurrentTask() ? 1 : 0;
                    census.targeting += pilot->GetCurrentTarget() != nullId ? 1 : 0;
                }
        game.World().ClearCurrentUniverse();
        return census;
    }

    GameFolder folder;
    BehaviorDatabaseSandbox behaviors;
    ProbeBehavior probePrototype{ProbeBehavior::TYPE, -1, AI_TEST_BEHAVIOR_CATEGORY};
    PrototypeSlot<BaseController> pilotSlot{SAMPLE_FIGHTER_PILOT_CLASS};
    PrototypeSlot<AIStrategy> strategySlot{AI_TEST_STRATEGY};
    PrototypeSlot<AITask> taskSlot{AI_TEST_TASK};
    ScriptPilot pilotPrototype{SAMPLE_FIGHTER_PILOT_CLASS};
    ScriptStrategy strategyPrototype{AI_TEST_STRATEGY};
    ScriptTask taskPrototype{AI_TEST_TASK};
};

TEST_F(AILockStepTest, AGameSavedWithPilotsThinkingGoesOnAsTheSavedOne) {
    WholeGame game(1);
    ASSERT_TRUE(game.RunUntil(SAVE_AT));
    const Census flying = Count(game);
    ASSERT_GT(flying.planning, 3) << "the melee's fighters fly by their strategies";
    DataBuffer save(3000000);
    const int savedAt = game.RunCycleSaving(&save);
    ASSERT_GE(savedAt, 0);
    ASSERT_TRUE(game.RunUntil(SAVE_AT + CYCLES));
    const std::map<int, uint32_t> first = game.ChecksumsByCycle(0);
    EXPECT_GT(Count(game).targeting, 0) << "pilots take targets from their nearby lists";

    const size_t mark = game.ChecksumsOf(0).size();
    ASSERT_TRUE(game.Read(&save));
    ASSERT_EQ(savedAt, game.LocalCycle());
    EXPECT_EQ(flying.planning, Count(game).planning);
    ASSERT_TRUE(game.RunUntil(SAVE_AT + CYCLES));
    const std::map<int, uint32_t> again = game.ChecksumsByCycle(0, mark);
    std::set<uint32_t> distinct;
    for (int c = SAVE_AT + 1; c < SAVE_AT + CYCLES; ++c) {
        ASSERT_EQ(first.at(c), again.at(c)) << "cycle " << c;
        distinct.insert(first.at(c));
    }
    EXPECT_GT(distinct.size(), size_t(CYCLES * 9 / 10)) << "the world must move";
}

TEST_F(AILockStepTest, APlaybackOfAGameWithPilotsGivesTheSameChecksumsEveryCycle) {
    const int from = 2 * Messenger::CYCLE_DELAY;
    const int end = from + CYCLES;
    std::map<int, uint32_t> recorded;
    {
        WholeGame game(1);
        while (game.LocalCycle() < end) {
            if (game.LocalCycle() == from)
                game.SetRecording(true);
            ASSERT_TRUE(game.RunCycle());
        }
        EXPECT_GT(Count(game).planning, 3);
        recorded = game.ChecksumsByCycle(0);
    }
    ASSERT_TRUE(plat::FindFileNoCase(GameRecording::FilePath(0)));

    const std::map<int, uint32_t> replayed = PlayBackRecording(folder, 0, from, end);
    ASSERT_FALSE(replayed.empty()) << "the playback begins where the recording did";
    for (int c = from; c < end; ++c)
        ASSERT_EQ(recorded.at(c), replayed.at(c)) << "cycle " << c;
}

} // namespace
