// The strategy's task stack and the task's behaviour, each run through its
// rules: what is popped, what runs in the same call, what is answered; the
// records of both, and the destination record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AIConstants.h"
#include "ai/AITaskDestinationData.h"
#include "foundation/DataBuffer.h"
#include "tests/ai/AIWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// Each test starts with one ship whose pilot is handed to Execute as the acting controller. The
// strategies and tasks are built by the tests themselves and are never installed in that pilot; a
// test calls Execute directly, so one call is exactly one pass through the rules.
class StrategyTaskTest : public AIWorld {
protected:
    StrategyTaskTest() {
        // Both switches are static, so they reach beyond this object. They are set before
        // MakeAIShip so that the ship's pilot is already created under them.
        ScriptPilot::mayInstall = false;
        ScriptStrategy::statusTasks = true;
        ship = MakeAIShip(V(0, 0, 0));
        pilot = AIOf(ship);
        // The behaviours sense: the region must have sorted its things.
        Cycle();
    }
    // A status strategy's stack of n status tasks, the last invalid if told.
    std::unique_ptr<ScriptStrategy> Stack(int n) {
        const AIStrategyData data(AI_TEST_STRATEGY);
        auto strategy = std::make_unique<ScriptStrategy>(&data);
        // Tasks are counted from 1: after n pushes TaskAt(1) to TaskAt(n) are filled, and the last
        // one pushed is the current task.
        for (int i = 0; i < n; ++i) {
            AITaskData task(STATUS_TASK);
            EXPECT_TRUE(strategy->PushTask(STATUS_TASK, &task));
        }
        return strategy;
    }

    Ship* ship = nullptr;
    ScriptPilot* pilot = nullptr;
};

TEST_F(StrategyTaskTest, TheStrategyRunsTheTopTaskAndPopsFinishedAndInvalidOnes) {
    struct Case {
        const char* name;
        int stacked;
        bool topInvalid;
        bool canSelect;
        // What the status tasks answer, one entry for each run in order, whichever task is
        // running; an invalid task that is popped unrun uses up none.
        std::vector<int> statuses;
        int expected;
        int leftOnStack;
        int runs;
        int selections;
    };
    // In the case of the task below, the first run answers complete and is popped, then the second
    // answers running: 2 runs, 1 task left. A fresh task that completes is different: the empty
    // stack selects once, the task runs once, and it stays on the stack with STRATEGY_RUNNING, so
    // its removal is left to a later call.
    const Case cases[] = {
        {"empty, nothing to select", 0, false, false, {}, STRATEGY_NO_TASK, 0, 0, 1},
        {"running", 2, false, true, {TASK_RUNNING}, STRATEGY_RUNNING, 2, 1, 0},
        {"the task below runs in the same call", 2, false, true, {TASK_COMPLETE, TASK_RUNNING}, STRATEGY_RUNNING, 1, 2,
         0},
        {"an invalid task is popped unrun", 2, true, true, {TASK_RUNNING}, STRATEGY_RUNNING, 1, 1, 0},
        {"emptied, a new task in the same call", 1, false, true, {TASK_COMPLETE, TASK_RUNNING}, STRATEGY_RUNNING, 1,
         2, 1},
        {"a fresh task that completes still runs", 0, false, true, {TASK_COMPLETE}, STRATEGY_RUNNING, 1, 1, 1},
        {"emptied, nothing to select", 1, false, false, {TASK_COMPLETE}, STRATEGY_NO_TASK, 0, 1, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ScriptStrategy> strategy = Stack(c.stacked);
        // The cast holds because Stack pushes nothing but status tasks. A case that sets
        // topInvalid needs at least one task stacked, as an empty stack has a null current task.
        if (c.topInvalid)
            static_cast<StatusTask*>(strategy->CurrentTask())->valid = false;
        // The script and counters are static and shared by all cases, so they are set anew before
        // each Execute; otherwise one case's runs and selections would be added to the next.
        ScriptStrategy::canSelect = c.canSelect;
        ScriptStrategy::selections = 0;
        StatusTask::runs = 0;
        StatusTask::script.assign(c.statuses.begin(), c.statuses.end());
        EXPECT_EQ(c.expected, strategy->Execute(pilot)) << c.name;
        EXPECT_EQ(c.leftOnStack, strategy->TaskCount()) << c.name;
        EXPECT_EQ(c.runs, StatusTask::runs) << c.name;
        EXPECT_EQ(c.selections, ScriptStrategy::selections) << c.name;
    }
}

TEST_F(StrategyTaskTest, TheStackHoldsNineteenTasksAndAnInvalidStatusIsAFault) {
    std::unique_ptr<ScriptStrategy> strategy = Stack(AIStrategy::TASK_STACK_SIZE - 1);
    EXPECT_TRUE(strategy->TaskStackFull());
    AITaskData task(STATUS_TASK);
    // One task fewer than TASK_STACK_SIZE is the most the stack holds. The refused push must leave
    // the count alone, and asking for a slot past the end answers null instead of asserting.
    EXPECT_ASSERTION(strategy->PushTask(STATUS_TASK, &task), "currentTaskIndex < TASK_STACK_SIZE");
    EXPECT_EQ(AIStrategy::TASK_STACK_SIZE - 1, strategy->TaskCount());
    EXPECT_EQ(nullptr, strategy->TaskAt(AIStrategy::TASK_STACK_SIZE));

    // 3 is a status the strategy does not accept. The expected text is the asserted expression as
    // written in the source, so it contains a backslash and an n, not a line break.
    StatusTask::script = {3};
    EXPECT_ASSERTION(strategy->Execute(pilot), "!\"AI task return invalid\\n\"");

    std::unique_ptr<ScriptStrategy> empty = Stack(0);
    // Popping an empty stack does nothing: the count stays 0 and does not go negative.
    empty->PopTask();
    EXPECT_EQ(0, empty->TaskCount());
    EXPECT_EQ(nullptr, empty->CurrentTask());
}

TEST_F(StrategyTaskTest, AStrategyReadBackOrCopiedHasItsOwnTasksInOrder) {
    std::unique_ptr<ScriptStrategy> strategy = Stack(3);
    // Only the middle task is marked, so the checks after reading show that each task brings back
    // its own flag and not one shared by the whole stack.
    static_cast<StatusTask*>(strategy->TaskAt(2))->valid = false;
    DataBuffer buffer;
    strategy->Write(&buffer);
    std::unique_ptr<AIStrategy> back(ObjectDatabase::ReadStrategy(AI_TEST_STRATEGY, &buffer));
    // The reader must consume exactly what Write produced; a leftover would put whatever follows
    // in a saved game out of step.
    EXPECT_TRUE(buffer.IsReadDone());
    ASSERT_EQ(3, back->TaskCount());
    EXPECT_TRUE(static_cast<StatusTask*>(back->TaskAt(1))->valid);
    EXPECT_FALSE(static_cast<StatusTask*>(back->TaskAt(2))->valid);
    EXPECT_EQ(nullptr, back->TaskAt(4));

    std::unique_ptr<AIStrategy> copy(strategy->Clone());
    ASSERT_EQ(3, copy->TaskCount());
    // Differing pointers show that the tasks were cloned, not shared, which is why popping from
    // the copy leaves the original at 3.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(strategy->TaskAt(i), copy->TaskAt(i));
    copy->PopTask();
    EXPECT_EQ(3, strategy->TaskCount());
}

TEST_F(StrategyTaskTest, ATaskRunsOneBehaviourAtATimeAndCompletesWithIt) {
    ScriptTaskData data(2);
    std::unique_ptr<AITask> task(ObjectDatabase::CreateTask(AI_TEST_TASK, &data));
    // A lifetime of 2 runs three cycles, then the task completes with it.
    EXPECT_EQ(TASK_RUNNING, task->Execute(pilot));
    ASSERT_NE(nullptr, task->CurrentBehavior());
    EXPECT_EQ(AI_TEST_BEHAVIOR_CATEGORY, task->BehaviorCategory());
    EXPECT_EQ(TASK_RUNNING, task->Execute(pilot));
    EXPECT_EQ(TASK_RUNNING, task->Execute(pilot));
    EXPECT_EQ(TASK_COMPLETE, task->Execute(pilot));

    // A task whose first behaviour completes at once completes with it,
    // instead of answering a status no strategy accepts.
    std::unique_ptr<AITask> stopped(ObjectDatabase::CreateTask(AI_TEST_TASK, &data));
    // The ban lies on the pilot, not on the task, so it is lifted again before the same pilot is
    // used below. With the same lifetime of 2 this task would otherwise answer running on its
    // first call.
    pilot->ForbidNavigation();
    EXPECT_EQ(TASK_COMPLETE, stopped->Execute(pilot));
    pilot->AllowNavigation();

    // The category asked for must be the record's.
    AITestBehaviorData other(0.5, pilot);
    other.category = SIMPLE_ATTACK_BEHAVIOR_CATEGORY;
    EXPECT_ASSERTION(task->ChangeBehavior(pilot, AI_TEST_BEHAVIOR_CATEGORY, other), "category == newData.category");
}

TEST_F(StrategyTaskTest, ATaskIsReadBackWithOrWithoutItsBehaviourAndCopiedWithAFreshStatus) {
    // A lifetime of 30 keeps the behaviour running after the single Execute below, and 0.25 has an
    // exact binary form, so it can be compared with equality after the round trip.
    ScriptTaskData data(30, 0.25);
    std::unique_ptr<AITask> fresh(ObjectDatabase::CreateTask(AI_TEST_TASK, &data));
    std::unique_ptr<AITask> flying(ObjectDatabase::CreateTask(AI_TEST_TASK, &data));
    flying->Execute(pilot);
    // The fresh task has never run and the flying one has run once, which covers a record without
    // a behaviour and one with it.
    for (AITask* task : {fresh.get(), flying.get()}) {
        DataBuffer buffer;
        task->Write(&buffer);
        std::unique_ptr<AITask> back(ObjectDatabase::ReadTask(AI_TEST_TASK, &buffer));
        EXPECT_TRUE(buffer.IsReadDone());
        EXPECT_EQ(task->CurrentBehavior() != nullptr, back->CurrentBehavior() != nullptr);
        EXPECT_EQ(task->BehaviorStatus(), back->BehaviorStatus());
        EXPECT_EQ(0.25, static_cast<ScriptTask*>(back.get())->throttle);
    }
    std::unique_ptr<AITask> copy(flying->Clone());
    // Reading back keeps the behaviour status, but cloning resets it to -1, although the copy does
    // get a behaviour of its own.
    EXPECT_EQ(-1, copy->BehaviorStatus());
    ASSERT_NE(nullptr, copy->CurrentBehavior());
    EXPECT_NE(flying->CurrentBehavior(), copy->CurrentBehavior());

    // A behaviour type without a prototype refuses the record.
    DataBuffer good;
    flying->Write(&good);
    std::vector<uint8_t> bytes(good.Data(), good.Data() + good.StoredDataSize());
    // The behaviour type item is the fifth: 4 items of 8 bytes, then its tag.
    ASSERT_EQ(uint8_t(ProbeBehavior::TYPE), bytes[4 * 8 + 4]);
    // The offset is 4 x 8 + 4 = 36. The assertion before it confirms that this byte holds the
    // type, so a changed record layout stops the test there instead of corrupting some other item.
    bytes[4 * 8 + 4] = 20;
    DataBuffer bad(bytes.data(), unsigned(bytes.size()));
    bad.SetChecked(true);
    EXPECT_THROW(ObjectDatabase::ReadTask(AI_TEST_TASK, &bad), DataBufferError);
}

TEST_F(StrategyTaskTest, TheDestinationRecordTakesTheArrivalDistancesOfTheConstants) {
    const double tolerance = aiConstants.defaultArrivalProximityTolerance;
    // The constant is changed only while the record is built. That the record still says 100
    // afterwards shows it copied the value at construction and does not look it up later.
    aiConstants.defaultArrivalProximityTolerance = 100.0;
    AITaskDestinationData record(V(0, 0, 1000), REGION);
    aiConstants.defaultArrivalProximityTolerance = tolerance;
    EXPECT_EQ(GO_TO_LOCATION_TASK, record.type);
    EXPECT_EQ(100.0, record.arrivalProximityTolerance);
    EXPECT_EQ(aiConstants.defaultArrivalSwitchDistance, record.arrivalSwitchDistance);
    EXPECT_EQ(0.7, record.desiredThrottleSetting);

    AITaskDestinationData journey(V(0, 0, 1000), REGION);
    struct Case {
        bool stop, regionIsEnough;
        int region;
        double distance;
        bool arrived;
    };
    // Without a stop the limit lies between 499 and 501, with a stop between 249 and 300. When the
    // region is enough, 90000 away still counts as arrived, but the wrong region never does, even
    // at distance 0.
    const Case cases[] = {
        {false, false, REGION, 499.0, true},   {false, false, REGION, 501.0, false},
        {true, false, REGION, 300.0, false},   {true, false, REGION, 249.0, true},
        {false, false, REGION + 1, 0.0, false}, {false, true, REGION, 90000.0, true},
        {false, true, REGION + 1, 0.0, false},
    };
    for (const Case& c : cases) {
        journey.stopAtDestination = c.stop;
        journey.completeOnRegionArrival = c.regionIsEnough;
        // The destination is at z = 1000, so subtracting the distance puts the ship exactly that
        // far off: 499 gives z = 501.
        EXPECT_EQ(c.arrived, journey.IsArrived(c.region, V(0, 0, 1000 - c.distance)))
            << c.stop << c.regionIsEnough << c.region << " " << c.distance;
    }
}

} // namespace
