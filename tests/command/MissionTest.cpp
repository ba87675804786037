// Missions and the test mission: the registry, the stage flag, the stage
// timer in simulation time, the wire format and the stages that the deaths
// reported to the story drive, with the orders they send.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "command/Commanders.h"
#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Mission.h"
#include "command/Report.h"
#include "command/TestMission.h"
#include "foundation/DataBuffer.h"
#include "sim/Action.h"
#include "sim/CommandActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TestWorld.h"

namespace {

// Just an id: no story is created in these tests, and the orders are checked in the pending
// actions instead of being carried out.
const ObjId STORY(7000);

// Entry i of the object table is the thing of index 1000 + i.
ObjId Entry(int i) { return ObjId(1000 + i); }

class MissionTest : public testing::Test {
protected:
    // The mission types must be registered before a mission can be created from data or from a
    // buffer. The cycle is then brought up to 0, so each test starts at the same time.
    MissionTest() {
        RegisterMissions();
        world.SetCurrent(0);
        while (world.Universe(0).GameCycle() < 0)
            world.Universe(0).IncrementGameCycle();
    }

    // A test mission as its wire format writes it, at a stage with counters
    // of choice, every object found (or none).
    std::unique_ptr<TestMission> At(int stage, std::vector<int32_t> deaths = {0, 0, 0, 0}, bool newStage = false,
                                    bool found = true, uint32_t elapsedMs = 0) {
        // The order of the writes is the wire format and must match the mission's reader: type,
        // stage, flag, story and elapsed time, then the four counters, two flags and the table of
        // ids.
        DataBuffer record;
        record.Write(int32_t(TEST_MISSION_TYPE), 4);
        record.Write(int32_t(stage), 4);
        record.WriteChar(newStage ? 1 : 0, 1);
        record.Write(STORY, 4);
        record.Write(elapsedMs, 4);
        for (int32_t d : deaths)
            record.Write(d, 4);
        record.WriteChar(0, 1);
        record.WriteChar(0, 1);
        // With found at false the table is filled with null ids, as it is before stage 0 has found
        // its objects.
        for (int i = 0; i < TestMission::NUM_OBJ_IDS; ++i)
            record.Write(found ? Entry(i) : nullId, 4);
        std::unique_ptr<Mission> mission(Mission::CreateFromBuffer(&record));
        EXPECT_TRUE(record.IsReadDone());
        // Ownership passes from the base pointer to one of the derived class, which gives the
        // tests access to TestMission's own getters.
        return std::unique_ptr<TestMission>(dynamic_cast<TestMission*>(mission.release()));
    }

    static void Kill(Mission& mission, int entry) {
        DeathReportData data(DEATH_REPORT_TYPE);
        data.fromId = Entry(entry);
        data.deadObj = Entry(entry);
        // The same type is reported for each entry, capital ships included. The mission therefore
        // has to tell fighters from capital ships by the entry's place in its table.
        data.deadObjExactType = 34;
        const DeathReport report(data);
        mission.ProcessReport(report);
    }

    // Sixteen cycles make one second of simulation time.
    void Advance(int cycles) {
        for (int i = 0; i < cycles; ++i)
            world.Universe(0).IncrementGameCycle();
    }

    // The orders filed this cycle: each a meta-directive to the story.
    std::vector<MetaDirective*> Orders() {
        // The pending list is only read, so a second call returns the same orders again until
        // ClearPending is called.
        std::vector<MetaDirective*> orders;
        for (Action* action : world.Pending()) {
            auto* send = dynamic_cast<SendDirectiveAction*>(action);
            // An action of another kind fails the test but is then skipped, so the remaining
            // orders are still collected.
            EXPECT_NE(nullptr, send);
            if (!send)
                continue;
            EXPECT_EQ(STORY, send->toId);
            orders.push_back(dynamic_cast<MetaDirective*>(send->directive));
        }
        return orders;
    }

    TestWorld world{1, 0, true};
};

// Written in the buffer's default mode. The record includes the stage flag and the elapsed time,
// so two missions compare equal only if these agree too.
std::vector<unsigned char> Bytes(const Mission& mission) {
    DataBuffer out;
    mission.Write(&out);
    return {out.Data(), out.Data() + out.StoredDataSize()};
}

} // namespace

TEST_F(MissionTest, TheStageFlagIsRaisedOnceAfterCreationAndAfterEachChange) {
    TestMissionData data(TEST_MISSION_TYPE);
    data.stage = 0;
    data.storyId = STORY;
    std::unique_ptr<Mission> mission(Mission::CreateFromData(&data));
    ASSERT_NE(nullptr, mission);
    // Asking also clears the flag, so the first call answers true and the following ones false.
    EXPECT_TRUE(mission->IsNewStage());
    EXPECT_FALSE(mission->IsNewStage());
    EXPECT_FALSE(mission->IsNewStage());
    // Stage 0 looks for its objects; none is there, so it stays.
    mission->Update();
    EXPECT_EQ(0, mission->GetStage());
    EXPECT_FALSE(mission->IsNewStage());
}

TEST_F(MissionTest, ARecordWithoutStoryOrStageIsRefused) {
    TestMissionData data(TEST_MISSION_TYPE);
    data.stage = 0;
    // The delete frees the mission in case one is returned after all, so a failing test does not
    // leak.
    EXPECT_ASSERTION(delete Mission::CreateFromData(&data), "storyId != nullId");
    // With the story now set, the second failure can come only from the stage.
    data.storyId = STORY;
    data.stage = INVALID_MISSION_STAGE;
    EXPECT_ASSERTION(delete Mission::CreateFromData(&data), "stage != INVALID_MISSION_STAGE");
}

TEST_F(MissionTest, AWrittenMissionReadsBackWithItsStageCountersTableAndTimer) {
    // The record holds elapsed milliseconds: 12000 reads back as 12.0 s, and the 16 cycles that
    // follow bring it to 13.0 s.
    auto mission = At(TestMission::STAGE_THREE, {4, 0, 1, 0}, true, true, 12000);
    EXPECT_DOUBLE_EQ(12.0, mission->GetStageTime());
    Advance(16);
    EXPECT_DOUBLE_EQ(13.0, mission->GetStageTime());
    DataBuffer untagged;
    untagged.SetUntagged();
    // Untagged, the sizes add up without any overhead: 17 + 16 + 2 + 208 = 243 bytes.
    mission->Write(&untagged);
    // The mission part (17 bytes), four counters, two flags, 52 ids.
    EXPECT_EQ(17u + 16u + 2u + 52u * 4u, untagged.StoredDataSize());

    DataBuffer saved;
    mission->Write(&saved);
    // Taken before the clock moves on, as the elapsed time is part of the bytes.
    const std::vector<unsigned char> written = Bytes(*mission);
    // The time between writing and reading does not count.
    Advance(1000);
    // The timer resumes from the stored 13.0 s, although 1000 cycles, or 62.5 s, have passed since
    // the mission was written.
    std::unique_ptr<Mission> back(Mission::CreateFromBuffer(&saved));
    EXPECT_TRUE(saved.IsReadDone());
    ASSERT_NE(nullptr, back);
    EXPECT_DOUBLE_EQ(13.0, back->GetStageTime());
    EXPECT_EQ(TestMission::STAGE_THREE, back->GetStage());
    const auto& test = dynamic_cast<const TestMission&>(*back);
    EXPECT_EQ(4, test.GetRaiderFighterDeaths());
    EXPECT_EQ(1, test.GetKordanFighterDeaths());
    // Index 51 is the last of the 52 entries, so a table that is read short or shifted shows up
    // here.
    EXPECT_EQ(Entry(51), test.GetObjId(51));
    EXPECT_EQ(written, Bytes(*back));
    // Asked only after the bytes were compared, since the question clears the flag and would
    // change the record.
    EXPECT_TRUE(back->IsNewStage());

    std::unique_ptr<Mission> copy(Mission::Duplicate(back.get()));
    EXPECT_EQ(Bytes(*back), Bytes(*copy));
}

TEST_F(MissionTest, DamagedRecordsAreRefused) {
    // Writes a record that can be spoiled in one field at a time. The deaths value goes into all
    // four counters, and ids sets how many table entries are written.
    const auto record = [](DataBuffer& buffer, int32_t type, int32_t stage, uint8_t flag, int32_t deaths,
                           uint8_t jumped, int ids) {
        buffer.Write(type, 4);
        buffer.Write(stage, 4);
        buffer.WriteChar(char(flag), 1);
        buffer.Write(STORY, 4);
        buffer.Write(uint32_t(0), 4);
        for (int i = 0; i < 4; ++i)
            buffer.Write(deaths, 4);
        buffer.WriteChar(char(jumped), 1);
        buffer.WriteChar(0, 1);
        for (int i = 0; i < ids; ++i)
            buffer.Write(Entry(i), 4);
    };
    // Each row breaks one thing: the type, the stage, the flag, the counters, the second kind of
    // flag, and last a table one id short. Stage 5 is refused although 4 and 6 are used as stages
    // in other tests, so a plain range check is not enough.
    const struct {
        int32_t type, stage;
        uint8_t flag;
        int32_t deaths;
        uint8_t jumped;
        int ids;
    } cases[] = {
        {1, 1, 0, 0, 0, 52}, {-1, 1, 0, 0, 0, 52}, {0, 5, 0, 0, 0, 52}, {0, 11, 0, 0, 0, 52}, {0, -1, 0, 0, 0, 52},
        {0, 1, 2, 0, 0, 52}, {0, 1, 0, -3, 0, 52}, {0, 1, 0, 0, 7, 52}, {0, 1, 0, 0, 0, 51},
    };
    for (const auto& c : cases) {
        DataBuffer buffer;
        record(buffer, c.type, c.stage, c.flag, c.deaths, c.jumped, c.ids);
        buffer.Rewind();
        // Checked mode makes bad input throw a DataBufferError, which is what the test waits for.
        buffer.SetChecked(true);
        EXPECT_THROW(delete Mission::CreateFromBuffer(&buffer), DataBufferError)
            << c.type << " " << c.stage << " " << int(c.flag) << " " << c.deaths << " " << c.ids;
    }
    DataBuffer good;
    // The same writer with acceptable values, to show that the refusals above come from the
    // spoiled fields and not from the way the record is built.
    record(good, 0, 9, 1, 15, 1, 52);
    good.Rewind();
    good.SetChecked(true);
    std::unique_ptr<Mission> mission(Mission::CreateFromBuffer(&good));
    EXPECT_EQ(TestMission::STAGE_SIX_A, mission->GetStage());
}

TEST_F(MissionTest, DeathsDriveTheStages) {
    // The counters are the state before the deaths listed. In the row with two Kordan fighters,
    // one is already counted and entry 13 makes two, which ends stage two. In five B, 14 + 1
    // raider fighters are not enough while only one of the two capital ships is gone.
    const struct {
        const char* what;
        int stage;
        std::vector<int32_t> deaths; // raider fighters, raider capital ships, Kordan fighters, Kordan capital ships
        std::vector<int> killed;
        int expected;
    } cases[] = {
        {"nothing counts in stage 0", 0, {0, 0, 0, 0}, {37, 11}, 0},
        {"a Kordan capital ship in stage one runs through to five B", 1, {0, 0, 0, 0}, {11}, TestMission::STAGE_FIVE_B},
        {"the first raider fighter: stage two only", 1, {0, 0, 0, 0}, {37}, TestMission::STAGE_TWO},
        {"stage two needs three raider fighters", 2, {1, 0, 0, 0}, {38}, TestMission::STAGE_TWO},
        {"the third raider fighter in stage two", 2, {2, 0, 0, 0}, {39}, TestMission::STAGE_THREE},
        {"two Kordan fighters in stage two", 2, {0, 0, 1, 0}, {13}, TestMission::STAGE_THREE},
        {"nine raider fighters in stage three", 3, {8, 0, 0, 0}, {37, 38}, TestMission::STAGE_FOUR},
        {"five Kordan fighters in stage three", 3, {0, 0, 4, 0}, {20}, TestMission::STAGE_FOUR},
        {"a raider capital ship in stage four", 4, {0, 0, 0, 0}, {35}, TestMission::STAGE_FIVE_A},
        {"the Kordan loss wins over the raider one", 4, {0, 1, 0, 0}, {12}, TestMission::STAGE_FIVE_B},
        {"all raiders gone in five A", 6, {14, 2, 0, 0}, {51}, TestMission::STAGE_SIX_A},
        {"all raiders gone in five B", 7, {14, 2, 0, 0}, {50}, TestMission::STAGE_SIX_A},
        {"a raider capital ship left in five B", 7, {14, 1, 0, 0}, {50}, TestMission::STAGE_FIVE_B},
        {"a thing outside the table", 1, {0, 0, 0, 0}, {5}, TestMission::STAGE_ONE},
    };
    for (const auto& c : cases) {
        // Stage 0 gets a table of null ids, so a death reported there matches no entry and changes
        // nothing.
        auto mission = At(c.stage, c.deaths, false, c.stage != 0);
        // Reports are handled one after another and no update is called, so the stage changes
        // inside ProcessReport. A single death may carry the mission through several stages.
        for (int entry : c.killed)
            Kill(*mission, entry);
        EXPECT_EQ(c.expected, mission->GetStage()) << c.what;
    }
}

TEST_F(MissionTest, OnlyTheStageCurrentAtTheUpdateSendsItsOrders) {
    auto mission = At(TestMission::STAGE_ONE);
    // Entry 11 is a Kordan capital ship, whose loss takes the mission from stage one to five B
    // before any update has run.
    Kill(*mission, 11);
    ASSERT_EQ(TestMission::STAGE_FIVE_B, mission->GetStage());
    mission->Update();
    EXPECT_TRUE(Orders().empty()) << "five B sends nothing; two's and three's orders are skipped";
    world.ClearPending();

    // The record has the stage flag raised, as if stage two had just begun. That flag is what lets
    // the update send the orders.
    auto two = At(TestMission::STAGE_TWO, {1, 0, 0, 0}, true);
    two->Update();
    EXPECT_EQ(6u, Orders().size());
    world.ClearPending();
    // The first update has used up the flag, so a second one in the same stage files nothing.
    two->Update();
    EXPECT_TRUE(Orders().empty()) << "a stage's orders leave once";
}

TEST_F(MissionTest, StageTwosFirstOrderIsTheKordanSquadronsChainOfCommand) {
    auto mission = At(TestMission::STAGE_TWO, {1, 0, 0, 0}, true);
    mission->Update();
    const std::vector<MetaDirective*> orders = Orders();
    ASSERT_EQ(6u, orders.size());
    // Order 1: story, faction, battle group, task group, captain 3,
    // squadron 7 (sub-type 5), formation 9 (attack the raiders in region 8).
    std::unique_ptr<Directive> copy(Directive::Duplicate(orders[0]));
    auto& chain = dynamic_cast<MetaDirective&>(*copy);
    // Each link names the type of the superior it is meant for and the table entry of the
    // subordinate to pass it to. A goal type of -1 means that the link carries no goal, as for the
    // first four.
    const struct {
        int superiorType;
        int entry;
        int goalType;
    } links[] = {{STORY_EXACT_TYPE, 0, -1},        {FACTION_EXACT_TYPE, 1, -1},  {BATTLE_GROUP_EXACT_TYPE, 2, -1},
                 {TASK_GROUP_EXACT_TYPE, 3, -1},   {CAPTAIN_EXACT_TYPE, 7, SQUADRON_GOAL_TYPE},
                 {SQUADRON_EXACT_TYPE, 9, FORMATION_GOAL_TYPE}};
    ASSERT_EQ(6, chain.GetNumDirectives());
    for (const auto& link : links) {
        // Popping yields the links from the top of the hierarchy down and hands over ownership, so
        // each one is freed at the end of its turn.
        std::unique_ptr<Directive> popped(chain.PopDirective());
        const auto& mission = dynamic_cast<const MissionDirective&>(*popped);
        EXPECT_EQ(link.superiorType, mission.GetSuperiorType());
        EXPECT_EQ(Entry(link.entry), mission.GetSubordinateId());
        // Stops the test on a wrong count, because the checks below take goal 0 without asking
        // whether it exists.
        ASSERT_EQ(link.goalType == -1 ? 0 : 1, mission.GetNumGoals());
        if (link.goalType != -1) {
            EXPECT_EQ(link.goalType, mission.GetGoal(0)->GetType());
        }
        // The last link, to the formation, carries the actual task; the links above it only lead
        // there.
        if (link.goalType == FORMATION_GOAL_TYPE) {
            const auto& goal = dynamic_cast<const FormationGoal&>(*mission.GetGoal(0));
            EXPECT_EQ(ATTACK_FACTION_FORMATION_GOAL, goal.GetFormationGoalType());
            EXPECT_EQ(21, goal.GetTargetFaction());
            EXPECT_EQ(8, goal.GetSpaceRegionId());
        }
        if (link.goalType == SQUADRON_GOAL_TYPE) {
            EXPECT_EQ(5, dynamic_cast<const SquadronGoal&>(*mission.GetGoal(0)).GetSubType());
        }
    }
    // Order 3: the raiders' first capital ship does nothing; five links.
    EXPECT_EQ(5, orders[2]->GetNumDirectives());
}

TEST_F(MissionTest, StageOneLastsThirtySecondsOfSimulationTime) {
    // Stage one's timer as a saved game brings it back: 30.0 s is not more
    // than 30 s; one cycle (62 ms) later it is.
    auto mission = At(TestMission::STAGE_ONE, {0, 0, 0, 0}, false, true, 30000);
    // The limit is exceeded only by more than 30 s, so exactly 30000 ms must leave the stage as it
    // is.
    mission->Update();
    EXPECT_EQ(TestMission::STAGE_ONE, mission->GetStage());
    // A new mission replaces the first, restored at 30062 ms, which is just over the limit.
    mission = At(TestMission::STAGE_ONE, {0, 0, 0, 0}, false, true, 30062);
    mission->Update();
    EXPECT_EQ(TestMission::STAGE_TWO, mission->GetStage());
    EXPECT_EQ(0.0, mission->GetStageTime()) << "the timer restarts";
    // The update that changes the stage sends nothing itself: it raises the flag, and the next
    // update acts on it.
    EXPECT_TRUE(Orders().empty());
    mission->Update();
    EXPECT_EQ(6u, Orders().size()) << "stage two's orders at the next update";
}
