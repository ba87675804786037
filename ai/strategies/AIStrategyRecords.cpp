/*
 * Copies a fighter goal's values into the creation record of a strategy, the record's type picking
 * the overload and so the values taken; a field not assigned keeps the record's default.
 */
#include "ai/strategies/AIStrategyRecords.h"

#include "command/Goal.h"

void FillFromFighterGoal(const FighterGoal& goal, AIGotoLocationFighterStrategyData* record) {
    // The goal's kind is not checked here or in the other overloads: the caller pairs goal and
    // record.
    record->destinationLocation = goal.GetLocation();
    record->destinationRegionId = goal.GetSpaceRegionId();
    record->throttle = goal.GetThrottle();
}

void FillFromFighterGoal(const FighterGoal& goal, AIPatrolFighterStrategyData* record) {
    record->spaceRegionId = goal.GetSpaceRegionId();
    record->patrolId = goal.GetPatrolId();
}

void FillFromFighterGoal(const FighterGoal& goal, AIAttackFactionFighterStrategyData* record) {
    record->enemyFaction = goal.GetTargetFaction();
    record->destinationRegionId = goal.GetSpaceRegionId();
}

void FillFromFighterGoal(const FighterGoal& goal, AIAttackCapshipFighterStrategyData* record) {
    record->targetId = goal.GetTargetId();
    record->destinationRegionId = goal.GetSpaceRegionId();
}

void FillFromFighterGoal(const FighterGoal& goal, AIEvadeToLocationFighterStrategyData* record) {
    record->destinationLocation = goal.GetLocation();
    record->destinationRegionId = goal.GetSpaceRegionId();
}
