// The ship AI controller in a small world: the think step and its strategy,
// the one-writer rule of the records and their publishing, the target's
// upkeep, the lockers' list and the threat queries, reports passed up, and
// the controller's record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/DataBuffer.h"
#include "objects/controllers/VortexController.h"
#include "sim/GameEvent.h"
#include "tests/ai/AIWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

std::unique_ptr<Report> Death(Ship* of, bool forward) {
    DeathReportData data(DEATH_REPORT_TYPE);
    data.fromId = of->GetId();
    data.deadObj = of->GetId();
    data.deadObjExactType = of->GetExactType();
    data.forwardToSuperior = forward;
    return std::unique_ptr<Report>(Report::CreateFromData(&data));
}

class AIControllerTest : public AIWorld {
protected:
    // A fresh pilot's think, as its ship's sample runs it.
    static void Think(ScriptPilot* pilot) { pilot->Think(); }

    static std::vector<uint8_t> Bytes(const BaseController& controller) {
        DataBuffer buffer;
        controller.Write(&buffer);
        return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
    }
};

TEST_F(AIControllerTest, ThinkRunsTheStrategyAndSelectsAnotherWhenItCompletes) {
    ScriptPilot::strategyType = STATUS_STRATEGY;
    struct Case {
        const char* name;
        bool mayInstall;
        std::vector<int> statuses;
        int thinks;
        int expectedSelections;
        int expectedStatus;
        bool hasStrategy;
    };
    const Case cases[] = {
        // Nothing to install: nothing runs and the status keeps its value.
        {"none", false, {}, 2, 2, -1, false},
        // Installed once, then run on every think.
        {"running", true, {STRATEGY_RUNNING, STRATEGY_RUNNING}, 2, 1, STRATEGY_RUNNING, true},
        // A completed strategy makes way for a new one, run in the same think.
        {"complete", true, {STRATEGY_RUNNING, STRATEGY_COMPLETE, STRATEGY_RUNNING}, 2, 2, STRATEGY_RUNNING, true},
    };
    for (const Case& c : cases) {
        Ship* ship = MakeAIShip(V(0, 0, 0));
        ScriptPilot* pilot = AIOf(ship);
        ScriptPilot::selections = 0;
        ScriptPilot::mayInstall = c.mayInstall;
        StatusStrategy::script.assign(c.statuses.begin(), c.statuses.end());
        for (int i = 0; i < c.thinks; ++i)
            Think(pilot);
        EXPECT_EQ(c.expectedSelections, ScriptPilot::selections) << c.name;
        EXPECT_EQ(c.expectedStatus, pilot->StrategyStatus()) << c.name;
        EXPECT_EQ(c.hasStrategy, pilot->CurrentStrategy() != nullptr) << c.name;
        EXPECT_TRUE(StatusStrategy::script.empty()) << c.name;
    }

    // A completed strategy whose pilot installs nothing stays and runs again.
    Ship* ship = MakeAIShip(V(0, 0, 50));
    ScriptPilot* pilot = AIOf(ship);
    StatusStrategy::script = {STRATEGY_COMPLETE, STRATEGY_RUNNING};
    Think(pilot);
    const AIStrategy* kept = pilot->CurrentStrategy();
    ScriptPilot::mayInstall = false;
    StatusStrategy::script = {STRATEGY_COMPLETE, STRATEGY_RUNNING};
    Think(pilot);
    EXPECT_EQ(kept, pilot->CurrentStrategy());
    EXPECT_EQ(STRATEGY_COMPLETE, pilot->StrategyStatus());
    Think(pilot);
    EXPECT_EQ(STRATEGY_RUNNING, pilot->StrategyStatus());

    // Any other answer is a fault of the strategy.
    StatusStrategy::script = {STRATEGY_NO_TASK};
    EXPECT_ASSERTION(Think(pilot), "!\"AI strategy return invalid\\n\"");
    // A type out of range changes nothing, and no table is read outside.
    const AIStrategyData bad(NUMBER_OF_AI_STRATEGY_TYPES);
    EXPECT_ASSERTION(pilot->ChangeStrategy(NUMBER_OF_AI_STRATEGY_TYPES, &bad),
                     "newType>INVALID_AI_STRATEGY_TYPE && newType<NUMBER_OF_AI_STRATEGY_TYPES");
    EXPECT_EQ(kept, pilot->CurrentStrategy());
}

TEST_F(AIControllerTest, ADisabledPilotDoesNoAIWork) {
    Ship* ship = MakeAIShip(V(0, 0, 0));
    ScriptPilot* pilot = AIOf(ship);
    ScriptPilot::mayInstall = false;
    Cycle();
    ScriptPilot::mayInstall = true;
    ScriptPilot::selections = 0;
    pilot->SetEnabled(false);
    Think(pilot);
    EXPECT_EQ(0, ScriptPilot::selections);
    pilot->Enable();
    EXPECT_TRUE(pilot->AllowedToNavigate() && pilot->AllowedToTarget());
    Think(pilot);
    EXPECT_EQ(1, ScriptPilot::selections);
}

TEST_F(AIControllerTest, OneWriterPerRecordAndCycleAndWrittenRecordsArePublishedFromThenOn) {
    ScriptPilot::mayInstall = false;
    Ship* ship = MakeAIShip(V(0, 0, 0));
    Ship* other = MakeAIShip(V(0, 0, 400));
    ScriptPilot* pilot = AIOf(ship);
    ScriptPilot* intruder = AIOf(other);

    // Never written: nothing published, however often the pilots think.
    for (int i = 0; i < 4; ++i)
        Cycle();
    EXPECT_EQ(0, CountedUpdate::targeting + CountedUpdate::navigation + CountedUpdate::dock);

    // The same writer may write twice in a cycle; another may not.
    pilot->SetTargetRange(12.0, pilot);
    pilot->SetTargetRange(13.0, pilot);
    EXPECT_ASSERTION(pilot->SetTargetRange(14.0, intruder), "false");
    EXPECT_EQ(13.0, pilot->GetTargetRange());
    // The selection counts as a write of the navigation record.
    pilot->AddSelection(other->GetId(), intruder);
    EXPECT_ASSERTION(pilot->ClearSelections(pilot), "false");
    EXPECT_ASSERTION(pilot->SetHelm(Helm(), pilot), "false");
    EXPECT_EQ(1, pilot->GetSelectionList().GetCount());

    pilot->PostThink();
    EXPECT_EQ(1, CountedUpdate::targeting);
    EXPECT_EQ(1, CountedUpdate::navigation);
    for (int i = 0; i < 2 && ship->GetCurrentTargetRange() != 13.0; ++i)
        Cycle();
    EXPECT_EQ(13.0, ship->GetCurrentTargetRange()) << "the owner holds the published copy";
    // Published again on every later post-think, written or not.
    const int before = CountedUpdate::targeting;
    pilot->PostThink();
    pilot->PostThink();
    EXPECT_EQ(before + 2, CountedUpdate::targeting);
    EXPECT_EQ(before + 2, CountedUpdate::navigation);
    EXPECT_EQ(0, CountedUpdate::dock);
    // In a new cycle another writer may write.
    pilot->SetTargetRange(20.0, intruder);
    EXPECT_EQ(20.0, pilot->GetTargetRange());
}

TEST_F(AIControllerTest, ALostTargetIsDroppedAndAnotherCanBeTakenInTheSameCycle) {
    ScriptPilot::mayInstall = false;
    Ship* ship = MakeAIShip(V(0, 0, 0));
    Ship* near = MakeAIShip(V(0, 0, 300));
    Ship* away = MakeAIShip(V(0, 0, 300), REGION + 1);
    ScriptPilot* pilot = AIOf(ship);

    pilot->PhysicalController::SetTarget(near->GetId(), 0.0);
    Cycle();
    pilot->UpdateData();
    EXPECT_EQ(near->GetId(), pilot->GetCurrentTarget());
    EXPECT_NEAR(near->DistanceToExtent(ship->GetPosition()), pilot->GetTargetRange(), 1e-9);

    // A target in another region is lost; the strategy may take a new one
    // in the same cycle.
    Cycle();
    pilot->PhysicalController::SetTarget(away->GetId(), 0.0);
    EXPECT_EQ(away->GetId(), pilot->GetCurrentTarget());
    pilot->UpdateData();
    EXPECT_EQ(nullId, pilot->GetCurrentTarget());
    pilot->SetCurrentTarget(near->GetId(), AIOf(near));
    EXPECT_EQ(near->GetId(), pilot->GetCurrentTarget());
    // The ship's end drops its target: in a cycle of its own.
    Cycle();
}

// A ship that enters a vortex: the vortex's controller lets go of the target
// and its pilot may not take another while in transit, though a computer
// pilot allows itself to target whenever it is enabled (one did, in the cycle
// its ship entered, and its target record had two writers); its strategy
// asks in vain and runs on.
TEST_F(AIControllerTest, APilotWhoseShipIsInAVortexMayNotTarget) {
    Ship* ship = MakeAIShip(V(0, 0, 0));
    Ship* first = MakeAIShip(V(0, 0, 300));
    Ship* second = MakeAIShip(V(0, 0, 600));
    ScriptPilot* pilot = AIOf(ship);
    ScriptPilot::strategyType = STATUS_STRATEGY;
    Think(pilot);
    ASSERT_NE(nullptr, pilot->CurrentStrategy());
    pilot->CurrentStrategy()->SetTarget(first->GetId(), pilot);
    Cycle();
    ASSERT_EQ(first->GetId(), pilot->GetCurrentTarget());

    const VortexController vortexControllers(VORTEX_CONTROLLER_CLASS);
    ObjectDatabase::CreateController(VORTEX_CONTROLLER_CLASS, ship);
    ASSERT_NE(nullptr, dynamic_cast<VortexController*>(ship->GetPhysicalController()));
    EXPECT_EQ(nullId, pilot->GetCurrentTarget());
    EXPECT_FALSE(pilot->AllowedToTarget());
    pilot->CurrentStrategy()->SetTarget(second->GetId(), pilot);
    EXPECT_EQ(nullId, pilot->GetCurrentTarget());
}

TEST_F(AIControllerTest, LockersAreListedOnceAndTheThreatQueriesWalkThemInOrder) {
    ScriptPilot::mayInstall = false;
    Ship* ship = MakeAIShip(V(0, 0, 0));
    Ship* far = MakeAIShip(V(0, 0, 900));
    Ship* close = MakeAIShip(V(0, 0, 200));
    ScriptPilot* pilot = AIOf(ship);
    TargetLockEvent lock(true), release(false);
    pilot->HandleGameEvent(&lock, far->GetId());
    pilot->HandleGameEvent(&lock, close->GetId());
    pilot->HandleGameEvent(&lock, far->GetId());
    EXPECT_EQ(2, pilot->GetTargetLockList().GetCount());
    EXPECT_FALSE(pilot->IsTargetLocked()) << "the flag follows at the next UpdateData";
    pilot->UpdateData();
    EXPECT_TRUE(pilot->IsTargetLocked());

    ObjId found;
    EXPECT_FALSE(pilot->FindLockerWithin(100.0, &found));
    // The first in list order within range, not the nearest.
    EXPECT_TRUE(pilot->FindLockerWithin(5000.0, &found));
    EXPECT_EQ(far->GetId(), found);
    EXPECT_FALSE(pilot->CurrentTargetHasLock());
    EXPECT_TRUE(pilot->TargetLockerWithin(500.0));
    EXPECT_EQ(close->GetId(), pilot->GetCurrentTarget());
    EXPECT_TRUE(pilot->CurrentTargetHasLock());

    pilot->HandleGameEvent(&release, far->GetId());
    pilot->HandleGameEvent(&release, close->GetId());
    EXPECT_TRUE(pilot->GetTargetLockList().IsEmpty());
    pilot->UpdateData();
    EXPECT_FALSE(pilot->IsTargetLocked());
}

TEST_F(AIControllerTest, OnlyTheCurrentStrategyTargets) {
    Ship* ship = MakeAIShip(V(0, 0, 0));
    Ship* other = MakeAIShip(V(0, 0, 300));
    ScriptPilot* pilot = AIOf(ship);
    ScriptPilot::strategyType = STATUS_STRATEGY;
    Think(pilot);
    StatusStrategy stranger(static_cast<const AIStrategyData*>(nullptr));
    EXPECT_ASSERTION(stranger.SetTarget(other->GetId(), pilot), "currentStrategy == pStrategy");
    pilot->CurrentStrategy()->SetTarget(other->GetId(), pilot);
    EXPECT_EQ(other->GetId(), pilot->GetCurrentTarget());
    pilot->CurrentStrategy()->ClearTarget(pilot);
    EXPECT_EQ(nullId, pilot->GetCurrentTarget());
}

TEST_F(AIControllerTest, ReportsForTheSuperiorGoUpAndOthersAreDropped) {
    ScriptPilot::mayInstall = false;
    Ship* ship = MakeAIShip(V(0, 0, 0));
    ScriptPilot* pilot = AIOf(ship);
    std::unique_ptr<Report> passed = Death(ship, true);
    std::unique_ptr<Report> kept = Death(ship, false);

    // Without a superior, a report meant for it goes nowhere.
    pilot->ReceiveReport(passed.get());
    pilot->ProcessReports();
    EXPECT_EQ(0, pilot->QueuedReports());
    EXPECT_EQ(0, CountedReportAction::sent);

    // A commander elsewhere: only the marked report is sent to it.
    const ObjId commander(4000);
    ship->SetSuperiorId(commander);
    pilot->ReceiveReport(kept.get());
    pilot->ReceiveReport(passed.get());
    EXPECT_EQ(2, pilot->QueuedReports());
    pilot->ProcessReports();
    EXPECT_EQ(0, pilot->QueuedReports());
    EXPECT_EQ(1, CountedReportAction::sent);
    EXPECT_EQ(commander, CountedReportAction::lastTo);
    // The caller kept its own reports.
    EXPECT_TRUE(kept->IsForwardedToSuperior() == false && passed->IsForwardedToSuperior());
    ship->SetSuperiorId(nullId);
}

TEST_F(AIControllerTest, GeneratorsAreSeededFromTheOwnersIdAndDrawInTurn) {
    Ship* a = MakeAIShip(V(0, 0, 0));
    Ship* b = MakeAIShip(V(0, 0, 100));
    std::vector<int> drawsA, drawsB;
    for (int i = 0; i < 8; ++i) {
        drawsA.push_back(AIOf(a)->SelectionValue());
        drawsB.push_back(AIOf(b)->SelectionValue());
    }
    EXPECT_NE(drawsA, drawsB);
    for (int v : drawsA) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 100);
    }
    // The same seed gives the same numbers.
    const ObjId id = a->GetId();
    RandomNumberGenerator again(unsigned(id.Value()), unsigned(id.Value()) * (unsigned(id.GetPlayerNum()) + 1),
                                unsigned(id.Value()) * 2);
    for (int v : drawsA)
        EXPECT_EQ(v, again.RandomInt(1, 100));
}

// A pilot with a three-task strategy, two queued directives and a report.
TEST_F(AIControllerTest, APilotWithThreeTasksAndQueuedOrdersIsWrittenAndReadBackEqual) {
    Ship* ship = MakeAIShip(V(0, 0, 0));
    ScriptPilot* pilot = AIOf(ship);
    // The first think senses: the region must have sorted its things.
    Cycle();
    Think(pilot);
    AIStrategy* strategy = pilot->CurrentStrategy();
    ASSERT_NE(nullptr, strategy);
    ASSERT_EQ(1, strategy->TaskCount());
    const ScriptTaskData second(7), third(9, 0.5);
    ASSERT_TRUE(strategy->PushTask(AI_TEST_TASK, &second));
    ASSERT_TRUE(strategy->PushTask(AI_TEST_TASK, &third));
    const NewGoalsDirectiveData goals;
    std::unique_ptr<Directive> directive(Directive::CreateFromData(&goals));
    pilot->ReceiveDirective(directive.get());
    pilot->ReceiveDirective(directive.get());
    std::unique_ptr<Report> report = Death(ship, true);
    pilot->ReceiveReport(report.get());
    pilot->SetSkillLevel(42);
    pilot->SetResponseFlag(true);
    pilot->NavigationData().navigationIdList.AddToEnd(ship->GetId());

    DataBuffer buffer;
    pilot->Write(&buffer);
    std::unique_ptr<ScriptPilot> back(static_cast<ScriptPilot*>(scriptPilot.CreateFor(ship, &buffer)));
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(Bytes(*pilot), Bytes(*back));
    ASSERT_NE(nullptr, back->CurrentStrategy());
    EXPECT_EQ(3, back->CurrentStrategy()->TaskCount());
    EXPECT_EQ(9, static_cast<ScriptTask*>(back->CurrentStrategy()->CurrentTask())->cycles);
    EXPECT_EQ(2, back->QueuedDirectives());
    EXPECT_EQ(1, back->QueuedReports());
    EXPECT_EQ(42, back->SkillLevel());
    EXPECT_TRUE(back->GetTargetLockList().IsEmpty());
    // Both go on drawing the same numbers.
    EXPECT_EQ(pilot->SelectionValue(), back->SelectionValue());

    // A copy: a clone of the whole stack with its status, the queues
    // duplicated, the navigation record's id list kept.
    std::unique_ptr<BaseController> copy(pilot->Clone(ship));
    auto* copied = static_cast<ScriptPilot*>(copy.get());
    ASSERT_NE(nullptr, copied->CurrentStrategy());
    EXPECT_NE(pilot->CurrentStrategy(), copied->CurrentStrategy());
    EXPECT_EQ(3, copied->CurrentStrategy()->TaskCount());
    EXPECT_NE(pilot->CurrentStrategy()->CurrentTask(), copied->CurrentStrategy()->CurrentTask());
    EXPECT_EQ(pilot->StrategyStatus(), copied->StrategyStatus());
    EXPECT_EQ(2, copied->QueuedDirectives());
    EXPECT_EQ(pilot->NavigationData().navigationIdList.GetCount(), copied->NavigationData().navigationIdList.GetCount());
    EXPECT_EQ(0u, copied->GetNearbyObjectsInterface().GetPassStamp());
}

// Saved records that cannot be what a pilot wrote are refused, never read on.
TEST_F(AIControllerTest, DamagedPilotRecordsAreRefused) {
    Ship* ship = MakeAIShip(V(0, 0, 0));
    ScriptPilot* pilot = AIOf(ship);
    Cycle();
    Think(pilot);
    const ScriptTaskData more(7);
    pilot->CurrentStrategy()->PushTask(AI_TEST_TASK, &more);
    DataBuffer good;
    pilot->Write(&good);
    const std::vector<uint8_t> bytes(good.Data(), good.Data() + good.StoredDataSize());

    // The strategy's place: its type item (tag 4, AI_TEST_STRATEGY) after the
    // strategy-present byte.
    size_t strategyAt = 0;
    for (size_t i = 0; i + 13 <= bytes.size() && !strategyAt; ++i) {
        const uint8_t present[] = {1, 0, 0, 0, 1, 4, 0, 0, 0, uint8_t(AI_TEST_STRATEGY), 0, 0, 0};
        if (std::memcmp(&bytes[i], present, sizeof present) == 0)
            strategyAt = i + 9;
    }
    ASSERT_NE(0u, strategyAt);
    const size_t countAt = strategyAt + 4 + 8 + 4;      // type, reserved word, then the task count's value
    const size_t firstTaskAt = countAt + 1 + 8 + 4;     // count, task status, the first task's type value
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"a strategy type without prototype", strategyAt, uint8_t(DEMO_SIMPLE_ATTACK_STRATEGY)},
        {"a strategy type out of range", strategyAt, 200},
        {"twenty tasks", countAt, 20},
        {"a task count beyond the stack", countAt, 255},
        {"a task type without prototype", firstTaskAt, uint8_t(DO_NOTHING_TASK)},
        {"a task type out of range", firstTaskAt, 99},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = bytes;
        bad[c.at] = c.value;
        DataBuffer buffer(bad.data(), unsigned(bad.size()));
        buffer.SetChecked(true);
        EXPECT_THROW(scriptPilot.CreateFor(ship, &buffer), DataBufferError) << c.name;
    }
    // The directive count, the skill and the faction.
    DataBuffer fresh;
    std::unique_ptr<ScriptPilot> plain(static_cast<ScriptPilot*>(scriptPilot.CreateFor(ship)));
    plain->Write(&fresh);
    const std::vector<uint8_t> plainBytes(fresh.Data(), fresh.Data() + fresh.StoredDataSize());
    // The end: directive count 0, report count 0, generator (6), skill,
    // faction, the images, response flag, status, no strategy.
    // From the end: strategy flag 5, status 8, response 5, procedure 28,
    // moods 52, faction 5, skill 5, generator 10, reports 8, directives 8.
    const size_t end = plainBytes.size();
    const size_t directivesAt = end - 134 + 4;
    const size_t skillAt = end - 104;
    const Case tailCases[] = {
        {"skill 101", skillAt, 101},
        {"faction 26", skillAt + 5, 26},
        {"faction -2", skillAt + 5, 0xFE},
        {"a directive count beyond the record", directivesAt + 1, 0x10},
        {"a report count beyond the record", directivesAt + 8 + 1, 0x10},
    };
    ASSERT_EQ(0, plainBytes[skillAt]);
    ASSERT_EQ(FACTION, plainBytes[skillAt + 5]);
    for (const Case& c : tailCases) {
        std::vector<uint8_t> bad = plainBytes;
        bad[c.at] = c.value;
        DataBuffer buffer(bad.data(), unsigned(bad.size()));
        buffer.SetChecked(true);
        EXPECT_THROW(scriptPilot.CreateFor(ship, &buffer), DataBufferError) << c.name;
    }
}

} // namespace
