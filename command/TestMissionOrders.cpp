// The test mission's search for its objects and its orders: the chains of
// command each stage sends to the story. Kept apart from the mission's
// record and stage rules, which read outside input and are fuzzed alone.
#include <memory>

#include "command/Commanders.h"
#include "command/Directive.h"
#include "command/Goal.h"
#include "command/TestMission.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "sim/MeleeScenario.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/AbstractThing.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"

namespace {

// The object table: faction, rank key and key of each entry.
struct EntryKeyParts {
    int faction;
    int rank;
    int key;
};

// Orders name objects by their row number here, so the row order is part of the code: moving or
// inserting a row would redirect the SendOrder calls. Both sides open with ranks 8, 7 and 6, which
// SendOrder reaches as top, top + 1 and top + 2. In the raider orders, row 24, {21, 5, 1}, is a
// captain, row 29, {21, 3, 1}, his squadron and row 32, {21, 2, 1}, its formation.
constexpr EntryKeyParts ENTRY_KEYS[TestMission::NUM_OBJ_IDS] = {
    {11, 8, 1},  {11, 7, 1},  {11, 6, 1},  {11, 5, 1},  {11, 5, 2},  {11, 5, 3},  {11, 5, 4},  {11, 3, 1},
    {11, 3, 2},  {11, 2, 1},  {11, 2, 2},  {11, 4, 1},  {11, 4, 2},  {11, 1, 11}, {11, 1, 12}, {11, 1, 99},
    {11, 1, 21}, {11, 1, 22}, {11, 1, 23}, {11, 1, 24}, {11, 1, 25}, {21, 8, 1},  {21, 7, 1},  {21, 6, 1},
    {21, 5, 1},  {21, 5, 5},  {21, 5, 2},  {21, 5, 6},  {21, 5, 3},  {21, 3, 1},  {21, 3, 2},  {21, 3, 3},
    {21, 2, 1},  {21, 2, 2},  {21, 2, 3},  {21, 4, 2},  {21, 4, 3},  {21, 1, 11}, {21, 1, 12}, {21, 1, 13},
    {21, 1, 14}, {21, 1, 15}, {21, 1, 21}, {21, 1, 22}, {21, 1, 23}, {21, 1, 24}, {21, 1, 25}, {21, 1, 31},
    {21, 1, 32}, {21, 1, 33}, {21, 1, 34}, {21, 1, 35},
};

constexpr int MISSION_REGION = 8;
constexpr int PLAYER_FACTION_ENTRY = 0;
constexpr int RAIDER_FACTION_ENTRY = 21;

void StageName(const char* text) {
    DebugTrace("%s", text);
    Trace(TRACE_MISSION, " ");
    Trace(TRACE_MISSION, "%s", text);
}

// The goal helpers return a new goal as a raw pointer, and SendOrder takes ownership of it.
Goal* SquadronGoalOf(int subType) {
    SquadronGoalData data(subType, SQUADRON_GOAL_TYPE);
    return Goal::CreateFromData(&data);
}

// Left at -1, the target and region name nothing, which is how the do-nothing orders use this
// helper.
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

// The entry is not range-checked; it must lie from 0 to 51.
uint16_t TestMission::EntryKey(int entry) {
    const EntryKeyParts& parts = ENTRY_KEYS[entry];
    return MakeSuperiorKey(uint16_t(parts.key), parts.rank, parts.faction);
}

// Looks up the whole table afresh at each call, so a failed try leaves nothing that the next one
// depends on. The stage moves to STAGE_ONE only when no id is missing, because the orders index
// objIds without testing for nullId.
void TestMission::FindObjIds() {
    for (int i = 0; i < NUM_OBJ_IDS; ++i)
        objIds[i] = AbstractThing::LookupSuperiorKey(EntryKey(i));
    bool all = true;
    // Goes on after the first missing id, so that one pass traces the number of every entry still
    // absent.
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

// Builds one meta-directive from a directive per link, from the story down to the unit.
// SendOrder(true, 24, 29, goal, 32, goal) gives six: story to 21, faction to 22, battle group to
// 23, task group to 24, captain to 29 with the unit goal, squadron to 32 with the formation goal.
// A capital ship passes formation -1 and gets five.
void TestMission::SendOrder(bool raiders, int captain, int unit, Goal* unitGoal, int formation,
                            Goal* formationGoal) {
    std::unique_ptr<Goal> unitOwned(unitGoal), formationOwned(formationGoal);
    const int top = raiders ? RAIDER_FACTION_ENTRY : PLAYER_FACTION_ENTRY;
    struct Link {
        int superiorType;
        int subordinate;
        Goal* goal;
    };
    // The release calls end the ownership above, and the goals travel on as raw pointers. A
    // skipped row would drop its goal, so formation -1 must come with a null formationGoal.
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
        // This test must come before objIds is indexed, since -1 stands for no formation.
        if (link.subordinate < 0)
            continue;
        // One record serves the whole chain, so the goal of the link before has to be taken out
        // first.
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

// Sends captain 3 with squadron 7 and formation 9 on patrol in region 8. The patrol goal is filled
// in by hand because FormationGoalOf sets neither throttle nor patrol id.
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
    // The position is wanted for the trace line alone, so a beacon that is missing or is no
    // LocationThing does not hold up the stage.
    if (auto* located = found ? dynamic_cast<LocationThing*>(beacon) : nullptr) {
        const auto position = located->GetPosition();
        Trace(TRACE_MISSION, "BeaconLocation ->  %lf  %lf  %lf   %d %d\n", position.x, position.y, position.z,
              MISSION_REGION, MISSION_REGION);
    }
    ResetStageTime();
}

// Sets the first formations against each other in region 8: entry 9 attacks faction 21 and entry
// 32 attacks faction 11. The other raider units get explicit do-nothing goals until a later stage.
void TestMission::DoStageTwo() {
    StageName("TestMission::DoStageTwo()\n");
    SendOrder(false, 3, 7, SquadronGoalOf(5), 9, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 21, 8));
    SendOrder(true, 24, 29, SquadronGoalOf(2), 32, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 25, 35, CapShipGoalOf(DO_NOTHING_CAPSHIP_GOAL), -1, nullptr);
    SendOrder(true, 26, 30, SquadronGoalOf(2), 33, FormationGoalOf(DO_NOTHING_FORMATION_GOAL));
    SendOrder(true, 27, 36, CapShipGoalOf(DO_NOTHING_CAPSHIP_GOAL), -1, nullptr);
    SendOrder(true, 28, 31, SquadronGoalOf(2), 34, FormationGoalOf(DO_NOTHING_FORMATION_GOAL));
}

// Brings in the player side's second squadron, entry 8, and turns raider units 35, 30 and 31 from
// waiting to attacking. Capital ship 36 is sent nothing here, so its stage two order is not
// replaced.
void TestMission::DoStageThree() {
    StageName("TestMission::DoStageThree()\n");
    SendOrder(false, 4, 8, SquadronGoalOf(2), 10, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 21, 8));
    SendOrder(true, 24, 29, SquadronGoalOf(3), 32, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 25, 35, CapShipGoalOf(ATTACK_FACTION_CAPSHIP_GOAL, 11, 8), -1, nullptr);
    SendOrder(true, 26, 30, SquadronGoalOf(2), 33, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 28, 31, SquadronGoalOf(2), 34, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
}

// Stages four, five A, five B and six A trace their names and send no directive.
void TestMission::DoStageFour() { StageName("TestMission::DoStageFour()\n"); }

void TestMission::DoStageFiveA() { StageName("TestMission::DoStageFiveA()\n"); }

void TestMission::DoStageFiveB() { StageName("TestMission::DoStageFiveB()\n"); }

void TestMission::DoStageSixA() {
    StageName("TestMission::DoStageSixA()\n");
    SendKordanStageSixDirectives();
}

void TestMission::SendKordanStageSixDirectives() { StageName("TestMission::SendKordanStageSixDirectives()\n"); }

// The three raider formations attack faction 11 while capital ships 35 and 36 get a defend goal
// against that same faction.
void TestMission::DoStageSixB() {
    StageName("TestMission::DoStageSixB()\n");
    SendOrder(true, 24, 29, SquadronGoalOf(2), 32, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 25, 35, CapShipGoalOf(DEFEND_VS_FACTION_CAPSHIP_GOAL, 11, 8), -1, nullptr);
    SendOrder(true, 26, 30, SquadronGoalOf(2), 33, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
    SendOrder(true, 27, 36, CapShipGoalOf(DEFEND_VS_FACTION_CAPSHIP_GOAL, 11, 8), -1, nullptr);
    SendOrder(true, 28, 31, SquadronGoalOf(2), 34, FormationGoalOf(ATTACK_FACTION_FORMATION_GOAL, 11, 8));
}
