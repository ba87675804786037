// The simple strategies on the sample game's fighters: a do-nothing ship
// stays idle, a simple attacker takes and keeps a ship of another squadron,
// the test-behaviour strategy runs its task; each keeps its task stack when
// written and read back. And a small world of these strategies and of the
// ship tasks, saved mid-flight, replays checksum for checksum.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "ai/AITaskDestinationData.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "ai/strategies/PatrolRoutes.h"
#include "ai/strategies/SimpleStrategies.h"
#include "ai/tasks/NavigationTasks.h"
#include "tests/ai/TaskWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

using V = Vector3d<double>;
constexpr int REGION = 3;

std::vector<uint8_t> RecordOf(const AIStrategy& strategy) {
    DataBuffer buffer;
    strategy.Write(&buffer);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

class SimpleStrategiesTest : public testing::Test {
protected:
    // Installs a strategy as a controller would.
    static void Install(Ship* ship, int type, const AIStrategyData& record) {
        TaskWorld::PilotOf(ship)->ChangeStrategy(type, &record);
    }
    TaskWorld world;
};

TEST_F(SimpleStrategiesTest, ADoNothingShipStaysIdle) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, REGION, V(0, 0, 0));
    world.Make(TaskWorld::OTHER_FIGHTER, REGION, V(0, 0, 800), ObjId::FromWord(7));
    const ObjId id = ship->GetId();
    Install(ship, DO_NOTHING_STRATEGY, AIDoNothingStrategyData());
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(world.RunCycle());
        ship = world.Find(id);
        TaskPilot* pilot = TaskWorld::PilotOf(ship);
        ASSERT_NE(nullptr, pilot->CurrentStrategy());
        EXPECT_EQ(DO_NOTHING_STRATEGY, pilot->CurrentStrategy()->GetType());
        EXPECT_EQ(STRATEGY_RUNNING, pilot->StrategyStatus());
        EXPECT_EQ(1, pilot->CurrentStrategy()->TaskCount());
        EXPECT_EQ(DO_NOTHING_TASK, pilot->CurrentStrategy()->CurrentTask()->GetType());
        EXPECT_TRUE(pilot->GetCurrentTarget().IsNull());
        EXPECT_EQ(0.0, pilot->GetHelm().GetThrottle());
    }
    EXPECT_LT(ship->GetPosition().Length(), 1.0) << "still where it was";
    EXPECT_LT(ship->GetLinearVelocity().Length(), 0.01);
}

TEST_F(SimpleStrategiesTest, TheDoNothingPrototypeStandsForTheTypesWithoutAClass) {
    for (int type : {DO_NOTHING_STRATEGY, FOLLOW_ID_CAPSHIP_STRATEGY, DEFEND_VS_FACTION_CAPSHIP_STRATEGY})
        EXPECT_TRUE(ObjectDatabase::HasStrategy(type)) << type;
    const AIDoNothingStrategyData record;
    std::unique_ptr<AIStrategy> made(ObjectDatabase::CreateStrategy(FOLLOW_ID_CAPSHIP_STRATEGY, &record));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(DO_NOTHING_STRATEGY, made->GetType()) << "the record's type";
}

// A simple attacker among its own squadron and friends of other squadrons
// (the game's wings give each fighter a squadron of its own) has nobody to
// attack; a ship of another squadron and side becomes its target, and it
// keeps that target while it lives, even with another one nearer.
TEST_F(SimpleStrategiesTest, ASimpleAttackerTakesAndKeepsAShipOfAnotherSquadronAndSide) {
    constexpr int SIDE = 11, OTHER_SIDE = 21;
    const ObjId squadron = ObjId::FromWord(132), others = ObjId::FromWord(133), friends = ObjId::FromWord(134);
    Ship* ship = world.Make(TaskWorld::FIGHTER, REGION, V(0, 0, 0), squadron, SIDE);
    world.Make(TaskWorld::FIGHTER, REGION, V(300, 0, 0), squadron, SIDE);
    world.Make(TaskWorld::OTHER_FIGHTER, REGION, V(0, 300, 0), friends, SIDE);
    const ObjId id = ship->GetId();
    Install(ship, DEMO_SIMPLE_ATTACK_STRATEGY, AIDemoSimpleAttackStrategyData());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(world.RunCycle());
    TaskPilot* pilot = TaskWorld::PilotOf(world.Find(id));
    EXPECT_TRUE(pilot->GetCurrentTarget().IsNull()) << "only friends around";
    EXPECT_EQ(DEMO_SIMPLE_ATTACK_TASK, pilot->CurrentStrategy()->CurrentTask()->GetType());

    Ship* enemy = world.Make(TaskWorld::OTHER_FIGHTER, REGION, V(0, 0, 2500), others, OTHER_SIDE);
    const ObjId enemyId = enemy->GetId();
    for (int i = 0; i < 40 && TaskWorld::PilotOf(world.Find(id))->GetCurrentTarget().IsNull(); ++i)
        ASSERT_TRUE(world.RunCycle());
    EXPECT_EQ(enemyId, TaskWorld::PilotOf(world.Find(id))->GetCurrentTarget());

    Ship* nearer =
        world.Make(TaskWorld::OTHER_FIGHTER, REGION, world.Find(id)->GetPosition() + V(200, 0, 0), others, OTHER_SIDE);
    (void)nearer;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(world.RunCycle());
    EXPECT_EQ(enemyId, TaskWorld::PilotOf(world.Find(id))->GetCurrentTarget()) << "kept";
}

// The test-behaviour strategy's target walk (which nothing calls in play)
// reports a nearby list without a ship of another squadron.
TEST_F(SimpleStrategiesTest, TheTestBehaviourStrategysTargetWalkReportsANearbyListWithoutEnemies) {
    const ObjId squadron = ObjId::FromWord(132);
    Ship* ship = world.Make(TaskWorld::FIGHTER, REGION, V(0, 0, 0), squadron);
    world.Make(TaskWorld::FIGHTER, REGION, V(400, 0, 0), squadron);
    Install(ship, AI_TEST_BEHAVIOR_STRATEGY, AITestBehaviorStrategyData());
    ASSERT_TRUE(world.RunCycle());
    ship = world.Find(ship->GetId());
    TaskPilot* pilot = TaskWorld::PilotOf(ship);
    EXPECT_EQ(AI_TEST_BEHAVIOR_TASK, pilot->CurrentStrategy()->CurrentTask()->GetType());
    auto* strategy = dynamic_cast<AITestBehaviorStrategy*>(pilot->CurrentStrategy());
    ASSERT_NE(nullptr, strategy);
    EXPECT_ASSERTION(strategy->SelectPatrolTarget(pilot), "AI->No Target!\n");
    Ship* enemy = world.Make(TaskWorld::OTHER_FIGHTER, REGION, V(0, 0, 700), ObjId::FromWord(133));
    // Long enough for the region to sweep its lists again.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(world.RunCycle());
    ship = world.Find(ship->GetId());
    pilot = TaskWorld::PilotOf(ship);
    strategy = dynamic_cast<AITestBehaviorStrategy*>(pilot->CurrentStrategy());
    EXPECT_TRUE(strategy->SelectPatrolTarget(pilot));
    EXPECT_EQ(enemy->GetId(), pilot->GetCurrentTarget());
}

TEST_F(SimpleStrategiesTest, EachStrategyKeepsItsTaskStackWhenWrittenAndRead) {
    Ship* ship = world.Make(TaskWorld::FIGHTER, REGION, V(0, 0, 0), ObjId::FromWord(2));
    world.Make(TaskWorld::OTHER_FIGHTER, REGION, V(0, 0, 900), ObjId::FromWord(5));
    ASSERT_TRUE(world.RunCycle());
    ship = world.Find(ship->GetId());
    TaskPilot* pilot = TaskWorld::PilotOf(ship);
    const AIDoNothingStrategyData nothing;
    const AITestBehaviorStrategyData test;
    const AIDemoSimpleAttackStrategyData attack;
    const struct {
        int type;
        const AIStrategyData* record;
        int task;
    } cases[] = {
        {DO_NOTHING_STRATEGY, &nothing, DO_NOTHING_TASK},
        {AI_TEST_BEHAVIOR_STRATEGY, &test, AI_TEST_BEHAVIOR_TASK},
        {DEMO_SIMPLE_ATTACK_STRATEGY, &attack, DEMO_SIMPLE_ATTACK_TASK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Install(ship, c.type, *c.record);
        AIStrategy* made = pilot->CurrentStrategy();
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(STRATEGY_RUNNING, made->Execute(pilot));
        ASSERT_EQ(1, made->TaskCount());
        EXPECT_EQ(c.task, made->CurrentTask()->GetType());
        const std::vector<uint8_t> written = RecordOf(*made);
        DataBuffer buffer;
        made->Write(&buffer);
        buffer.SetChecked(true);
        std::unique_ptr<AIStrategy> back(ObjectDatabase::ReadStrategy(c.type, &buffer));
        ASSERT_NE(nullptr, back);
        EXPECT_TRUE(buffer.IsReadDone());
        EXPECT_EQ(written, RecordOf(*back));
        ASSERT_EQ(1, back->TaskCount());
        EXPECT_EQ(c.task, back->CurrentTask()->GetType());
        made->ClearTarget(pilot);
    }
    EXPECT_FALSE(world.Find(ship->GetId()) == nullptr);
}

// A small world of strategies and tasks (a simple attacker and its prey on
// a journey, a patrol on its squadron's route, a random wanderer, a
// jitterbug and an idler) saved mid-flight and read back goes on as the
// saved one, checksum for checksum: the checksums take in the pilots'
// records, strategies and tasks included.
TEST_F(SimpleStrategiesTest, ASmallWorldOfTasksReplaysFromASavedState) {
    constexpr int SAVE_AT = 30, RUN = 250;
    Ship* hunter = world.Make(TaskWorld::FIGHTER, REGION, V(0, 0, 0), ObjId::FromWord(132));
    Ship* prey = world.Make(TaskWorld::OTHER_FIGHTER, REGION, V(200, 50, 1500), ObjId::FromWord(133), 21);
    Ship* patrol = world.Make(TaskWorld::FIGHTER, REGION, V(-3000, 0, 0), ObjId::FromWord(2));
    Ship* wanderer = world.Make(TaskWorld::OTHER_FIGHTER, REGION, V(3000, 0, -2000), ObjId::FromWord(2));
    Ship* jitterbug = world.Make(TaskWorld::FIGHTER, REGION, V(-3000, 0, -4000), ObjId::FromWord(2));
    Ship* idler = world.Make(TaskWorld::FIGHTER, REGION, V(0, 3000, -4000), ObjId::FromWord(2));
    Install(hunter, DEMO_SIMPLE_ATTACK_STRATEGY, AIDemoSimpleAttackStrategyData());
    Install(idler, DO_NOTHING_STRATEGY, AIDoNothingStrategyData());
    AITaskDestinationData journey(V(200, 50, 200000), REGION);
    TaskWorld::Give(prey, GO_TO_LOCATION_TASK, journey);
    int routeType = -1;
    AITaskData* route = nullptr;
    ASSERT_TRUE(AssignHardwiredPatrolData(SquadronNumber(patrol->GetSquadronId()), REGION, routeType, &route));
    TaskWorld::Give(patrol, routeType, *route);
    delete route;
    AIRandomNavTaskData random;
    random.randomizationRanges = V(3000, 1000, 3000);
    TaskWorld::Give(wanderer, RANDOM_NAV_TASK, random);
    TaskWorld::Give(jitterbug, JITTERBUG_NAV_TASK, AIJitterbugNavTaskData());

    MultiverseMelee& melee = world.World();
    for (int i = 0; i < SAVE_AT; ++i)
        ASSERT_TRUE(world.RunCycle());
    DataBuffer save(8000000);
    melee.ClearCurrentUniverse();
    melee.Process();
    ASSERT_FALSE(melee.MustWait());
    melee.Write(&save);
    melee.SetCurrentUniverse(0);
    const int savedAt = world.Universe().GameCycle();
    melee.ClearCurrentUniverse();
    melee.Update();
    melee.Generate();
    melee.Finish();
    melee.SetCurrentUniverse(0);
    std::map<int, uint32_t> first, again;
    for (int i = 0; i < RUN; ++i) {
        ASSERT_TRUE(world.RunCycle());
        first[world.Universe().GameCycle()] = melee.UniverseChecksum(0);
    }
    EXPECT_FALSE(TaskWorld::PilotOf(world.Find(hunter->GetId()))->GetCurrentTarget().IsNull()) << "the attack runs";

    save.Rewind();
    melee.Read(&save);
    melee.SetCurrentUniverse(0);
    ASSERT_EQ(savedAt, world.Universe().GameCycle());
    const int last = first.rbegin()->first;
    for (int i = 0; i < RUN + 5 && world.Universe().GameCycle() < last; ++i) {
        ASSERT_TRUE(world.RunCycle());
        again[world.Universe().GameCycle()] = melee.UniverseChecksum(0);
    }
    std::set<uint32_t> distinct;
    for (const auto& [cycle, sum] : first) {
        ASSERT_TRUE(again.count(cycle)) << cycle;
        ASSERT_EQ(sum, again.at(cycle)) << "cycle " << cycle;
        distinct.insert(sum);
    }
    EXPECT_GT(distinct.size(), size_t(RUN * 9 / 10)) << "the world must move";
}

} // namespace
