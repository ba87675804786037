// The strategy creation records: each names the strategy it makes, the
// fighter records start unset, and the fighter controller's rules copy from
// the fighter goal only what each record carries.
#include <gtest/gtest.h>

#include <limits>

#include "ai/strategies/AIStrategyRecords.h"
#include "command/Goal.h"

namespace {

using V = Vector3d<double>;

// Gives each field the rules might read its own recognisable value, none of them a record's unset
// value, so a field copied from the wrong place or not copied at all shows in the comparison. The
// five goals built from this differ only in ftrGoalType.
FighterGoalData GoalData(int ftrGoalType) {
    FighterGoalData data(ftrGoalType, FIGHTER_GOAL_TYPE);
    data.targetId = ObjId(77);
    data.targetFaction = 5;
    data.location = V(100, -200, 3000);
    data.spaceRegionId = 42;
    data.throttle = 0.6;
    data.patrolId = 132;
    data.goalFlags[0] = 1; // a stop wish that the go-to record never takes
    return data;
}

TEST(StrategyRecordsTest, EachRecordNamesItsStrategyAndStartsUnset) {
    // The table stores each record as a plain AIStrategyData, so only the base part of the
    // temporary is kept. The type must therefore be set in the base for the loop below to see it.
    const struct {
        AIStrategyData record;
        int type;
    } types[] = {
        {AIDoNothingStrategyData(), DO_NOTHING_STRATEGY},
        {AIPatrolLoopStrategyData(), PATROL_LOOP_STRATEGY},
        {AITestStrategyData(), AI_TEST_STRATEGY},
        {AITestTaskStrategyData(), AI_TEST_TASK_STRATEGY},
        {AITestBehaviorStrategyData(), AI_TEST_BEHAVIOR_STRATEGY},
        {AIRandomNavStrategyData(), RANDOM_NAV_STRATEGY},
        {AIJitterbugNavStrategyData(), JITTERBUG_NAV_STRATEGY},
        {AIGotoLocationFighterStrategyData(), GOTO_LOCATION_FIGHTER_STRATEGY},
        {AIPatrolFighterStrategyData(), PATROL_FIGHTER_STRATEGY},
        {AIAttackFactionFighterStrategyData(), ATTACK_FACTION_FIGHTER_STRATEGY},
        {AIAttackCapshipFighterStrategyData(), ATTACK_CAPSHIP_FIGHTER_STRATEGY},
        {AIEvadeToLocationFighterStrategyData(), EVADE_TO_LOCATION_FIGHTER_STRATEGY},
        {AIDemoPatrolLoopStrategyData(), DEMO_PATROL_LOOP_STRATEGY},
        {AIFighterDemoThreatResponsePatrolStrategyData(), DEMO_FTR_RESPONSE_PATROL_STRATEGY},
        {AIDemoSimpleAttackStrategyData(), DEMO_SIMPLE_ATTACK_STRATEGY},
    };
    for (const auto& t : types)
        EXPECT_EQ(t.type, t.record.type);

    // The most negative finite double; numeric_limits::min() would be the smallest positive one
    // instead. Only y carries it, x and z being 0, and an exact comparison works because the value
    // is stored, never computed.
    const double lowest = -std::numeric_limits<double>::max();
    AIGotoLocationFighterStrategyData go;
    EXPECT_EQ(V(0, lowest, 0), go.destinationLocation);
    EXPECT_EQ(-1, go.destinationRegionId);
    EXPECT_EQ(0.0, go.throttle);
    EXPECT_FALSE(go.stopAtDestination);
    AIEvadeToLocationFighterStrategyData evade;
    EXPECT_EQ(V(0, lowest, 0), evade.destinationLocation);
    AIAttackCapshipFighterStrategyData capship;
    EXPECT_TRUE(capship.targetId.IsNull());
    EXPECT_EQ(-1, capship.spareWord);
    EXPECT_EQ(-1, AIAttackFactionFighterStrategyData().enemyFaction);
    EXPECT_EQ(-1, AIPatrolFighterStrategyData().patrolId);
}

// The type of the record passed in picks the rule, and the goal is built with the matching goal
// type. Doubles are compared exactly, since a copied 0.6 must arrive unchanged.
TEST(StrategyRecordsTest, TheFighterRulesCopyWhatEachRecordCarries) {
    const FighterGoal goTo(GoalData(GOTO_LOCATION_FIGHTER_GOAL));
    AIGotoLocationFighterStrategyData go;
    FillFromFighterGoal(goTo, &go);
    EXPECT_EQ(V(100, -200, 3000), go.destinationLocation);
    EXPECT_EQ(42, go.destinationRegionId);
    EXPECT_EQ(0.6, go.throttle);
    EXPECT_FALSE(go.stopAtDestination) << "never from the goal";

    const FighterGoal patrolGoal(GoalData(PATROL_FIGHTER_GOAL));
    AIPatrolFighterStrategyData patrol;
    FillFromFighterGoal(patrolGoal, &patrol);
    // The goal's region 42 lands in spaceRegionId here, while the other four records receive it as
    // destinationRegionId.
    EXPECT_EQ(42, patrol.spaceRegionId);
    EXPECT_EQ(132, patrol.patrolId);

    const FighterGoal factionGoal(GoalData(ATTACK_FACTION_FIGHTER_GOAL));
    AIAttackFactionFighterStrategyData faction;
    FillFromFighterGoal(factionGoal, &faction);
    EXPECT_EQ(5, faction.enemyFaction);
    EXPECT_EQ(42, faction.destinationRegionId);

    const FighterGoal capshipGoal(GoalData(ATTACK_CAPSHIP_FIGHTER_GOAL));
    AIAttackCapshipFighterStrategyData capship;
    FillFromFighterGoal(capshipGoal, &capship);
    EXPECT_EQ(ObjId(77), capship.targetId);
    EXPECT_EQ(42, capship.destinationRegionId);
    // The fill writes into the record it is given without resetting it, so this is still the -1
    // from construction. A record filled a second time would likewise keep its old spareWord.
    EXPECT_EQ(-1, capship.spareWord) << "left as it was";

    const FighterGoal evadeGoal(GoalData(EVADE_TO_LOCATION_FIGHTER_GOAL));
    AIEvadeToLocationFighterStrategyData evade;
    FillFromFighterGoal(evadeGoal, &evade);
    EXPECT_EQ(V(100, -200, 3000), evade.destinationLocation);
    EXPECT_EQ(42, evade.destinationRegionId);
}

} // namespace
