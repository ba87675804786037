// The command AI in a whole game: the melee's commanders with their
// controllers and the story running the test mission. Its first orders reach
// the fighters of the Kordan side's first formation; a state saved mid-game
// and read back, and a recording and its playback, agree with the first run
// on every cycle's world checksum, which takes in the commanders'
// controllers and the mission.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ai/AICommandControllers.h"
#include "command/Commanders.h"
#include "command/Goal.h"
#include "command/Mission.h"
#include "command/TestMission.h"
#include "foundation/DataBuffer.h"
#include "net/GameRecording.h"
#include "net/Messenger.h"
#include "platform/sys/Files.h"
#include "sim/MeleeScenario.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/ai/CommandAI.h"
#include "tests/fakes/WholeGame.h"
#include "world/AbstractThing.h"
#include "world/SuperiorThing.h"

namespace {

// Stage one's 30 s end near cycle 485: the save falls in stage two.
constexpr int SAVE_AT = 600;
constexpr int CYCLES = 1100;
constexpr uint16_t STORY_KEY = 9999;

template <class T>
T* Find(WholeGame& game, uint16_t key) {
    AbstractThing* thing = nullptr;
    game.World().SelectLocalUniverse();
    game.Universe(0).GetPointer(AbstractThing::LookupSuperiorKey(key), &thing);
    return dynamic_cast<T*>(thing);
}

int StageOf(WholeGame& game) {
    auto* story = Find<SuperiorThing>(game, STORY_KEY);
    auto* controller = story ? dynamic_cast<AISingleplayerStoryController*>(story->GetBaseController()) : nullptr;
    const int stage = controller && controller->GetMission() ? controller->GetMission()->GetStage() : -1;
    game.World().ClearCurrentUniverse();
    return stage;
}

class CommandAILockStep : public testing::Test {
protected:
    GameFolder folder;
    CommandAIRegistered commandAI;
};

} // namespace

TEST_F(CommandAILockStep, StageOnesOrderReachesTheFirstFormationsFighters) {
    WholeGame game(1);
    // The orders travel down six levels, a level every second cycle at most
    // and each action a few cycles later.
    for (int c = 0; c < 400 && StageOf(game) < TestMission::STAGE_ONE; ++c)
        ASSERT_TRUE(game.RunCycle());
    ASSERT_EQ(TestMission::STAGE_ONE, StageOf(game)) << "all 52 objects found";
    ASSERT_TRUE(game.RunUntil(game.LocalCycle() + 200));
    EXPECT_EQ(TestMission::STAGE_ONE, StageOf(game)) << "no losses yet and less than 30 s";

    auto* formation = Find<SuperiorThing>(game, MakeSuperiorKey(1, 2, 11));
    ASSERT_NE(nullptr, formation);
    ASSERT_GT(formation->GetNumSubordinates(), 0);
    for (int i = 0; i < formation->GetNumSubordinates(); ++i) {
        ASSERT_EQ(1, formation->GetSubordinateNumGoals(i)) << i;
        const auto& goal = dynamic_cast<const FighterGoal&>(*formation->GetSubordinateGoal(i, 0));
        EXPECT_EQ(PATROL_FIGHTER_GOAL, goal.GetFighterGoalType());
        EXPECT_DOUBLE_EQ(0.66, goal.GetThrottle());
        EXPECT_EQ(8, goal.GetSpaceRegionId());
        EXPECT_EQ(0, goal.GetPatrolId());
    }
    game.World().ClearCurrentUniverse();
}

TEST_F(CommandAILockStep, AGameSavedWithTheMissionRunningGoesOnAsTheSavedOne) {
    WholeGame game(1);
    ASSERT_TRUE(game.RunUntil(SAVE_AT));
    const int savedStage = StageOf(game);
    ASSERT_GE(savedStage, TestMission::STAGE_TWO) << "stage one's 30 s are over";
    DataBuffer save(3000000);
    const int savedAt = game.RunCycleSaving(&save);
    ASSERT_GE(savedAt, 0);
    ASSERT_TRUE(game.RunUntil(CYCLES));
    const std::map<int, uint32_t> first = game.ChecksumsByCycle(0);

    const size_t mark = game.ChecksumsOf(0).size();
    ASSERT_TRUE(game.Read(&save));
    ASSERT_EQ(savedAt, game.LocalCycle());
    EXPECT_EQ(savedStage, StageOf(game));
    ASSERT_TRUE(game.RunUntil(CYCLES));
    const std::map<int, uint32_t> again = game.ChecksumsByCycle(0, mark);
    for (int c = SAVE_AT + 1; c < CYCLES; ++c)
        ASSERT_EQ(first.at(c), again.at(c)) << "cycle " << c;
}

TEST_F(CommandAILockStep, APlaybackOfAGameWithTheMissionGivesTheSameChecksumsEveryCycle) {
    const int from = 2 * Messenger::CYCLE_DELAY;
    std::map<int, uint32_t> recorded;
    {
        WholeGame game(1);
        while (game.LocalCycle() < CYCLES) {
            if (game.LocalCycle() == from)
                game.SetRecording(true);
            ASSERT_TRUE(game.RunCycle());
        }
        EXPECT_GE(StageOf(game), TestMission::STAGE_TWO);
        recorded = game.ChecksumsByCycle(0);
    }
    ASSERT_TRUE(plat::FindFileNoCase(GameRecording::FilePath(0)));

    const std::map<int, uint32_t> replayed = PlayBackRecording(folder, 0, from, CYCLES);
    ASSERT_FALSE(replayed.empty()) << "the playback begins where the recording did";
    for (int c = from; c < CYCLES; ++c)
        ASSERT_EQ(recorded.at(c), replayed.at(c)) << "cycle " << c;
}
