// Behaviours in a whole game: the melee's computer-piloted fighters flown by
// a test pilot whose behaviour steers them; a state saved mid-game and read
// back goes on with the same world checksums, behaviours and their
// database's lists included; a save whose lists are damaged is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/ai/ProbeBehavior.h"
#include "tests/ai/TestPilot.h"
#include "tests/fakes/RecordPilot.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/WholeGame.h"
#include "sim/SpaceRegion.h"
#include "sim/WorldChecksums.h"
#include "world/LocationThing.h"
#include "world/SpaceRegionTables.h"

namespace {

// Takes a controller class's prototype out while a test's own stands in.
class ControllerStandIn {
public:
    explicit ControllerStandIn(int type) : type(type), previous(ObjectDatabaseTestAccess::ReplaceController(type, nullptr)) {}
    ~ControllerStandIn() { ObjectDatabaseTestAccess::ReplaceController(type, previous); }
    ControllerStandIn(const ControllerStandIn&) = delete;
    ControllerStandIn& operator=(const ControllerStandIn&) = delete;

private:
    int type;
    BaseController* previous;
};

constexpr int SAVE_AT = 60;
constexpr int END = 140;

class BehaviorSaveTest : public testing::Test {
protected:
    BehaviorSaveTest() {
        ProbeBehavior::goal = Vector3d<double>(0, 0, 10000);
        ProbeBehavior::scripted.clear();
        ProbeBehavior::executions = 0;
        TestPilot::throttle = 0.8;
        TestPilot::lifetime = -1;
    }

    // The fighters of the local universe whose test pilot runs a behaviour.
    static int PilotsFlying(WholeGame& game) {
        int flying = 0;
        game.World().SelectLocalUniverse();
        PlayerUniverse& universe = game.Universe(0);
        for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r)
            for (LocationThing* thing : universe.GetSpaceRegion(r).Members())
                if (auto* pilot = dynamic_cast<TestPilot*>(thing->GetMyController()))
                    flying += pilot->behavior && pilot->status == BEHAVIOR_RUNNING ? 1 : 0;
        game.World().ClearCurrentUniverse();
        return flying;
    }

    // The rest of a cycle whose actions ran.
    static void FinishCycle(WholeGame& game) {
        ASSERT_FALSE(game.World().MustWait());
        game.World().Update();
        game.World().Generate();
        game.World().Finish();
        WorldChecksums::Record(game.World());
    }

    // Runs to a cycle; the checksums logged since the log held `from` lines.
    static void RunTo(WholeGame& game, int cycle, std::map<int, uint32_t>* sums, size_t from = 0) {
        while (game.LocalCycle() < cycle)
            ASSERT_TRUE(game.RunCycle());
        const std::vector<ChecksumLine> lines = game.ChecksumsOf(0);
        for (size_t i = from; i < lines.size(); ++i)
            (*sums)[lines[i].cycle] = lines[i].checksum;
    }

    GameFolder folder;
    BehaviorDatabaseSandbox behaviors;
    ProbeBehavior probePrototype{ProbeBehavior::TYPE, -1, AI_TEST_BEHAVIOR_CATEGORY};
    ControllerStandIn standIn{SAMPLE_FIGHTER_PILOT_CLASS};
    TestPilot pilotPrototype{SAMPLE_FIGHTER_PILOT_CLASS};
};

TEST_F(BehaviorSaveTest, AGameSavedWithBehavioursRunningGoesOnAsTheSavedOne) {
    WholeGame game(1);
    std::map<int, uint32_t> first, again;
    RunTo(game, SAVE_AT, &first);
    const int flying = PilotsFlying(game);
    ASSERT_GT(flying, 3) << "the melee's fighters fly by their behaviours";
    // Saved where the simulation thread saves: after the cycle's actions ran.
    DataBuffer save(3000000);
    game.World().Process();
    game.World().Write(&save);
    const int savedAt = game.LocalCycle();
    FinishCycle(game);
    RunTo(game, END, &first);
    EXPECT_GT(ProbeBehavior::executions, flying * (END - SAVE_AT) / 2);

    const size_t mark = game.ChecksumsOf(0).size();
    ASSERT_TRUE(game.Read(&save));
    ASSERT_EQ(savedAt, game.LocalCycle());
    EXPECT_EQ(flying, PilotsFlying(game));
    FinishCycle(game);
    RunTo(game, END, &again, mark);
    for (int c = SAVE_AT; c < END; ++c)
        ASSERT_EQ(first.at(c), again.at(c)) << "cycle " << c;
    EXPECT_NE(first.at(SAVE_AT), first.at(END - 1)) << "the world moves";
}

TEST_F(BehaviorSaveTest, ASaveWithDamagedBehaviourListsIsRefused) {
    WholeGame game(1);
    std::map<int, uint32_t> sums;
    RunTo(game, 20, &sums);
    DataBuffer save(3000000);
    game.Write(&save);
    const std::vector<uint8_t> good(save.Data(), save.Data() + save.StoredDataSize());
    // The lists' item: its size tag, then the first list of the set.
    const uint32_t setSize = sizeof(AIBehaviorListSet);
    size_t setAt = 0;
    for (size_t i = 0; i + 4 <= good.size() && !setAt; ++i)
        if (std::memcmp(&good[i], &setSize, 4) == 0)
            setAt = i + 4;
    ASSERT_NE(0u, setAt);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> copy = good;
        copy[at] = value;
        return copy;
    };
    const std::vector<uint8_t> cases[] = {
        with(setAt - 8, 2),                                                        // lists of 2 universes
        with(setAt + AI_TEST_BEHAVIOR_CATEGORY * sizeof(AIBehaviorList), 24),      // a list of 25
        with(setAt + AI_TEST_BEHAVIOR_CATEGORY * sizeof(AIBehaviorList) + 4, 19), // a type without prototype
    };
    for (const std::vector<uint8_t>& bytes : cases) {
        game.World().ClearCurrentUniverse();
        const uint32_t before = game.World().UniverseChecksum(0);
        DataBuffer bad(bytes.data(), unsigned(bytes.size()));
        EXPECT_THROW(game.World().Read(&bad), SavedGameError);
        EXPECT_EQ(before, game.World().UniverseChecksum(0));
        EXPECT_EQ(1, AIBehaviorDatabase::NumUniverses());
        EXPECT_NE(nullptr, AIBehaviorDatabase::Copy(0));
    }
    RunTo(game, 25, &sums);
    EXPECT_GT(PilotsFlying(game), 0);
}

} // namespace
