#include "command/TestMission.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "command/Commanders.h"
#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/MeleeScenario.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/AbstractThing.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"

namespace {

constexpr int HUMAN_FACTION = 11;
constexpr int RAIDER_FACTION = 21;
constexpr int MISSION_REGION = 8;

// The object table: faction, rank key and key of each entry.
struct EntryKeyParts {
    int faction;
    int rank;
    int key;
};

constexpr EntryKeyParts ENTRY_KEYS[TestMission::NUM_OBJ_IDS] = {
    {11, 8, 1},  {11, 7, 1},  {11, 6, 1},  {11, 5, 1},  {11, 5, 2},  {11, 5, 3},  {11, 5, 4},  {11, 3, 1},
    {11, 3, 2},  {11, 2, 1},  {11, 2, 2},  {11, 4, 1},  {11, 4, 2},  {11, 1, 11}, {11, 1, 12}, {11, 1, 99},
    {11, 1, 21}, {11, 1, 22}, {11, 1, 23}, {11, 1, 24}, {11, 1, 25}, {21, 8, 1},  {21, 7, 1},  {21, 6, 1},
    {21, 5, 1},  {21, 5, 5},  {21, 5, 2},  {21, 5, 6},  {21, 5, 3},  {21, 3, 1},  {21, 3, 2},  {21, 3, 3},
    {21, 2, 1},  {21, 2, 2},  {21, 2, 3},  {21, 4, 2},  {21, 4, 3},  {21, 1, 11}, {21, 1, 12}, {21, 1, 13},
    {21, 1, 14}, {21, 1, 15}, {21, 1, 21}, {21, 1, 22}, {21, 1, 23}, {21, 1, 24}, {21, 1, 25}, {21, 1, 31},
    {21, 1, 32}, {21, 1, 33}, {21, 1, 34}, {21, 1, 35},
};

// Entries of the two sides' top commanders.
constexpr int PLAYER_FACTION_ENTRY = 0;
constexpr int RAIDER_FACTION_ENTRY = 21;

void Both(const char* text) {
    DebugTrace("%s", text);
    Trace(TRACE_MISSION, "%s", text);
}

void StageName(const char* text) {
    DebugTrace("%s", text);
    Trace(TRACE_MISSION, " ");
    Trace(TRACE_MISSION, "%s", text);
}

[[noreturn]] void RefuseTestMission(DataBuffer* buffer, const std::string& what) {
    if (buffer->IsChecked())
        throw DataBufferError(what);
    ReleaseFatal("Corrupt mission record: %s", what.c_str());
}

bool KnownStage(int stage) {
    switch (stage) {
    case TestMission::STAGE_FINDING:
    case TestMission::STAGE_ONE:
    case TestMission::STAGE_TWO:
    case TestMission::STAGE_THREE:
    case TestMission::STAGE_FOUR:
    case TestMission::STAGE_FIVE_A:
    case TestMission::STAGE_FIVE_B:
    case TestMission::STAGE_SIX_A:
    case TestMission::STAGE_SIX_B:
        return true;
    default:
        return false;
    }
}

Goal* SquadronGoalOf(int subType) {
    SquadronGoalData data(subType, SQUADRON_GOAL_TYPE);
    return Goal::CreateFromData(&data);
}

Goal* FormationGoalOf(int forGoalType, int targetFaction = -1, int region = -1) {
    FormationGoalData data(forGoalType, FORMATION_GOAL_TYPE);
    data.targetFaction = targetFaction;
    data.spaceRegionId = region;
    return Goal::CreateFromData(&data);
}

Goal* CapShipGoalOf(int csGoalType, int targetFaction = -1, int region = -1) {
    CapShipGoalData data(csGoalType, CAPSHIP_GOAL_TYPE);
    data.targetFaction = targetFaction;
    data.spaceRegionId = region;
    return Goal::CreateFromData(&data);
}

} // namespace

uint16_t TestMission::EntryKey(int entry) {
    const EntryKeyParts& parts = ENTRY_KEYS[entry];
    return MakeSuperiorKey(uint16_t(parts.key), parts.rank, parts.faction);
}

TestMission::TestMission(const TestMissionData& data) : Mission(data) {
    for (ObjId& id : objIds)
        id = nullId;
}

TestMission::TestMission(DataBuffer* buffer) : Mission(buffer) {
    if (!KnownStage(GetStage()))
        RefuseTestMission(buffer, "test mission stage " + std::to_string(GetStage()));
    const auto need = [buffer](unsigned bytes) {
        if (buffer->IsReading() && buffer->StoredDataSize() - buffer->DataRead() < bytes)
            RefuseTestMission(buffer, "a test mission record ends early");
    };
    int32_t* counters[] = {&raiderFighterDeaths, &raiderCapShipDeaths, &kordanFighterDeaths, &kordanCapShipDeaths};
    for (int32_t* counter : counters) {
        need(4);
        buffer->Read(*counter);
        if (*counter < 0)
            RefuseTestMission(buffer, "test mission death count " + std::to_string(*counter));
    }
    bool* flags[] = {&raidersInHyperspace, &playerInHyperspace};
    for (bool* flag : flags) {
        need(1);
        uint8_t value = 0;
        buffer->Read(value);
        if (value > 1)
            RefuseTestMission(buffer, "test mission flag " + std::to_string(value));
        *flag = value != 0;
    }
    for (ObjId& id : objIds) {
        need(4);
        buffer->Read(id);
    }
}

void TestMission::Write(DataBuffer* buffer) const {
    Mission::Write(buffer);
    buffer->Write(raiderFighterDeaths, 4);
    buffer->Write(raiderCapShipDeaths, 4);
    buffer->Write(kordanFighterDeaths, 4);
    buffer->Write(kordanCapShipDeaths, 4);
    buffer->WriteChar(raidersInHyperspace ? 1 : 0, 1);
    buffer->WriteChar(playerInHyperspace ? 1 : 0, 1);
    for (const ObjId& id : objIds)
        buffer->Write(id, 4);
}

void TestMission::Update() {
    if (GetStage() == STAGE_FINDING) {
        FindObjIds();
        return;
    }
    if (IsNewStage()) {
        switch (GetStage()) {
        case STAGE_ONE: DoStageOne(); break;
        case STAGE_TWO: DoStageTwo(); break;
        case STAGE_THREE: DoStageThree(); break;
        case STAGE_FOUR: DoStageFour(); break;
        case STAGE_FIVE_A: DoStageFiveA(); break;
        case STAGE_FIVE_B: DoStageFiveB(); break;
        case STAGE_SIX_A: DoStageSixA(); break;
        case STAGE_SIX_B: DoStageSixB(); break;
        default: break;
        }
    }
    if (GetStage() == STAGE_ONE && GetStageTime() > STAGE_ONE_SECONDS) {
        Both("TM->TEST:Time expired -> set stage 2\n");
        SetStage(STAGE_TWO);
        ResetStageTime();
    }
}

void TestMission::FindObjIds() {
    for (int i = 0; i < NUM_OBJ_IDS; ++i)
        objIds[i] = AbstractThing::LookupSuperiorKey(EntryKey(i));
    bool all = true;
    for (int i = 0; i < NUM_OBJ_IDS; ++i)
        if (objIds[i] == nullId) {
            DebugTrace("TestMission: Id not found: %d\n", i);
            all = false;
        }
    if (all) {
        DebugTrace("TestMission::Found all ObjIds\n");
        SetStage(STAGE_ONE);
    } else {
        DebugTrace("TestMission::Still looking for Ids\n");
    }
}

void TestMission::ProcessReport(const Report& _report) {
    if (_report.GetType() == CREATION_REPORT_TYPE) {
        const auto* creation = dynamic_cast<const CreationReport*>(&_report);
        ASSERT_AS(creation, "dynamic_cast<const CreationReport*>(&_report)");
        if (creation)
            ProcessCreationReport(*creation);
    } else if (_report.GetType() == DEATH_REPORT_TYPE) {
        const auto* death = dynamic_cast<const DeathReport*>(&_report);
        ASSERT_AS(death, "dynamic_cast<const DeathReport*>(&_report)");
        if (death)
            ProcessDeathReport(*death);
    }
    CheckStages();
}

void TestMission::ProcessCreationReport(const CreationReport& /*report*/) {
    DebugTrace("TestMission::ProcessCreationReport()\n");
}

void TestMission::ProcessDeathReport(const DeathReport& report) {
    DebugTrace("TestMission::ProcessDeathReport()\n");
    const ObjId& dead = report.GetDeadObj();
    const auto in = [&](int first, int last) {
        for (int i = first; i <= last; ++i)
            if (objIds[i] == dead)
                return true;
        return false;
    };
    if (in(37, 51)) {
        ++raiderFighterDeaths;
        Trace(TRACE_MISSION, "TM->Processed Raider fighter death %d\n", raiderFighterDeaths);
    } else if (in(13, 20)) {
        ++kordanFighterDeaths;
        Trace(TRACE_MISSION, "TM->Processed Kordan fighter death %d\n", kordanFighterDeaths);
    } else if (in(35, 36)) {
        ++raiderCapShipDeaths;
        Trace(TRACE_MISSION, "TM->Processed Raider capship death %d\n", raiderCapShipDeaths);
    } else if (in(11, 12)) {
        ++kordanCapShipDeaths;
        Trace(TRACE_MISSION, "TM->Processed Kordan capship death %d\n", kordanCapShipDeaths);
    }
}

void TestMission::CheckStages() {
    struct Row {
        const int32_t* counter;
        int atLeast;
        const char* debugText;
        const char* logText;
    };
    const auto block = [this](int stage, std::initializer_list<Row> rows, int next) {
        if (GetStage() != stage)
            return;
        for (const Row& row : rows)
            if (*row.counter >= row.atLeast) {
                DebugTrace("%s", row.debugText);
                Trace(TRACE_MISSION, "%s", row.logText);
                SetStage(next);
                return;
            }
    };
    block(STAGE_ONE,
          {{&raiderFighterDeaths, 1, "TM->TEST:1/15 raiders destroyed -> set stage 2\n",
            "TM->TEST:1/15 raiders destroyed -> set stage 2\n"},
           {&kordanFighterDeaths, 1, "TM->TEST: 1/8 vanes destroyed -> set stage 2\n",
            "TM->TEST: 1/8 vanes destroyed -> set stage 2\n"},
           {&kordanCapShipDeaths, 1, "TM->Bastide destroyed -> This shouldn't be possible in stage 1\n",
            "TM->Bastide destroyed -> shouldn't be possible in stage 1\n"},
           {&raiderCapShipDeaths, 1, "TM->Hulvar destroyed -> This shouldn't be possible in stage 1\n",
            "TM->Hulvar destroyed -> shouldn't be possible in stage 1\n"}},
          STAGE_TWO);
    block(STAGE_TWO,
          {{&raiderFighterDeaths, 3, "TM->3/5 radiers destroyed -> set stage 3\n",
            "TM->3/5 radiers destroyed -> set stage 3\n"},
           {&kordanFighterDeaths, 2, "TM->2/3 vanes destroyed -> set stage 3\n",
            "TM->2/3 vanes destroyed -> set stage 3\n"},
           {&kordanCapShipDeaths, 1, "TM->Bastide destroyed -> This shouldn't be possible in stage 2\n",
            "TM->Bastide destroyed -> shouldn't be possible in stage 2\n"},
           {&raiderCapShipDeaths, 1, "TM->Hulvar destroyed -> This shouldn't be possible in stage 2\n",
            "TM->Hulvar destroyed -> shouldn't be possible in stage 2\n"}},
          STAGE_THREE);
    block(STAGE_THREE,
          {{&raiderFighterDeaths, 9, "TM->9/15 raiders destroyed -> set stage 4\n",
            "TM->9/15 raiders destroyed -> set stage 4\n"},
           {&kordanFighterDeaths, 5, "TM->5/8 vanes destroyed -> set stage 4\n",
            "TM->5/8 vanes destroyed -> set stage 4\n"},
           {&kordanCapShipDeaths, 1, "TM->Bastide destroyed -> This shouldn't be possible in stage 3\n",
            "TM->Bastide destroyed -> shouldn't be possible in stage 3\n"},
           {&raiderCapShipDeaths, 1, "TM->Hulvar destroyed -> This shouldn't be possible in stage 3\n",
            "TM->Hulvar destroyed -> shouldn't be possible in stage 3\n"}},
          STAGE_FOUR);
    if (GetStage() == STAGE_FOUR) {
        if (kordanCapShipDeaths >= 1) {
            Both("TM->Bastide destroyed -> set stage 5b\n");
            SetStage(STAGE_FIVE_B);
        } else if (raiderCapShipDeaths >= 1) {
            Both("TM->Hulvar destroyed -> set stage 5a\n");
            SetStage(STAGE_FIVE_A);
        }
    }
    if ((GetStage() == STAGE_FIVE_A || GetStage() == STAGE_FIVE_B) && raiderFighterDeaths >= 15 &&
        raiderCapShipDeaths >= 2) {
        Both("TM->All raiders destroyed -> set stage 6a\n");
        SetStage(STAGE_SIX_A);
    }
}

void TestMission::SendOrder(bool raiders, int captain, int unit, Goal* unitGoal, int formation,
                            Goal* formationGoal) {
    std::unique_ptr<Goal> unitOwned(unitGoal), formationOwned(formationGoal);
    const int top = raiders ? RAIDER_FACTION_ENTRY : PLAYER_FACTION_ENTRY;
    struct Link {
        int superiorType;
        int subordinate;
        Goal* goal;
    };
    const Link links[] = {
        {STORY_EXACT_TYPE, top, nullptr},
        {FACTION_EXACT_TYPE, top + 1, nullptr},
        {BATTLE_GROUP_EXACT_TYPE, top + 2, nullptr},
        {TASK_GROUP_EXACT_TYPE, captain, nullptr},
        {CAPTAIN_EXACT_TYPE, unit, unitOwned.release()},
        {SQUADRON_EXACT_TYPE, formation, formationOwned.release()},
    };
    MetaDirectiveData metaData;
    auto* meta = static_cast<MetaDirective*>(Directive::CreateFromData(&metaData));
    MissionDirectiveData data(MISSION_DIRECTIVE_TYPE);
    for (const Link& link : links) {
        if (link.subordinate < 0)
            continue;
        data.goals.clear();
        data.superiorType = link.superiorType;
        data.subordinateId = objIds[link.subordinate];
        if (link.goal)
            data.goals.push_back(link.goal);
        meta->AddDirective(Directive::CreateFromData(&data));
    }
    data.goals.clear();
    SendMetaDirective(meta);
}

void TestMission::DoStageOne() {
    StageName("TestMission::DoStageOne()\n");
    FormationGoalData patrol(PATROL_FORMATION_GOAL, FORMATION_GOAL_TYPE);
    patrol.spaceRegionId = MISSION_REGION;
    patrol.throttle = 0.66;
    patrol.patrolId = 0;
    SendOrder(false, 3, 7, SquadronGoalOf(5), 9, Goal::CreateFromData(&patrol));

    const ObjId testMissionBeaconId = ObjectDatabase::GetRegionBeaconId(MISSION_REGION);
    AbstractThing* beacon = nullptr;
    const bool found = TheCurrentUniverse().GetPointer(testMissionBeaconId, &beacon);
    ASSERT_AS(found, "TheCurrentUniverse().GetPointer(testMissionBeaconId,&beacon)");
    if (auto* located = found ? dynamic_cast<LocationThing*>(beacon) : nullptr) {
        const auto position = located->GetPosition();
        Trace(TRACE_MISSION, "BeaconLocation ->  %lf  %lf  %lf   %d %d\n", position.x, position.y, position.z,
              MISSION_REGION, MISSION_REGION);
    }
    ResetStageTime();
}

void TestMission::DoStageTwo() {
    StageName("TestMission::DoStageTwo()\n");
    SendOrder(false, 3, 7, SquadronGoalOf(5), 9, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 21, 8));
    SendOrder(true, 24, 29, SquadronGoalOf(2), 32, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 25, 35, CapShipGoalOf(DO_NOTHING_CAPSHIP_GOAL), -1, nullptr);
    SendOrder(true, 26, 30, SquadronGoalOf(2), 33, FormationGoalOf(DO_NOTHING_FORMATION_GOAL));
    SendOrder(true, 27, 36, CapShipGoalOf(DO_NOTHING_CAPSHIP_GOAL), -1, nullptr);
    SendOrder(true, 28, 31, SquadronGoalOf(2), 34, FormationGoalOf(DO_NOTHING_FORMATION_GOAL));
}

void TestMission::DoStageThree() {
    StageName("TestMission::DoStageThree()\n");
    SendOrder(false, 4, 8, SquadronGoalOf(2), 10, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 21, 8));
    SendOrder(true, 24, 29, SquadronGoalOf(3), 32, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 25, 35, CapShipGoalOf(ATTACK_FACTION_CAPSHIP_GOAL, 11, 8), -1, nullptr);
    SendOrder(true, 26, 30, SquadronGoalOf(2), 33, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 28, 31, SquadronGoalOf(2), 34, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
}

void TestMission::DoStageFour() { StageName("TestMission::DoStageFour()\n"); }

void TestMission::DoStageFiveA() { StageName("TestMission::DoStageFiveA()\n"); }

void TestMission::DoStageFiveB() { StageName("TestMission::DoStageFiveB()\n"); }

void TestMission::DoStageSixA() {
    StageName("TestMission::DoStageSixA()\n");
    SendKordanStageSixDirectives();
}

void TestMission::SendKordanStageSixDirectives() { StageName("TestMission::SendKordanStageSixDirectives()\n"); }

void TestMission::DoStageSixB() {
    StageName("TestMission::DoStageSixB()\n");
    SendOrder(true, 24, 29, SquadronGoalOf(2), 32, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 25, 35, CapShipGoalOf(DEFEND_VS_FACTION_CAPSHIP_GOAL, 11, 8), -1, nullptr);
    SendOrder(true, 26, 30, SquadronGoalOf(2), 33, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 27, 36, CapShipGoalOf(DEFEND_VS_FACTION_CAPSHIP_GOAL, 11, 8), -1, nullptr);
    SendOrder(true, 28, 31, SquadronGoalOf(2), 34, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
}
