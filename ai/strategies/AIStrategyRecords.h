#pragma once
// The creation records of the ship strategies. A controller builds one as a
// local value, fills it, hands it to ChangeStrategy and drops it; the new
// strategy copies what it needs and takes the record's type as its own, so
// each record's constructor sets the type of the strategy it makes.
//
// Only the five fighter records carry fields: what the fighter controller
// takes from its ship's fighter goal (the Fill functions below). The others
// name the strategy and nothing more.
#include <cstdint>
#include <limits>

#include "ai/AIStrategy.h"
#include "foundation/Vector3d.h"
#include "world/ObjId.h"

class FighterGoal;

namespace strategy_records {
// A location not yet set: far below every region's space.
inline Vector3d<double> UnsetLocation() { return Vector3d<double>(0, -std::numeric_limits<double>::max(), 0); }
inline constexpr int32_t NO_REGION = -1;
inline constexpr int32_t NO_FACTION = -1;
} // namespace strategy_records

class AIGotoLocationFighterStrategyData : public AIStrategyData {
public:
    AIGotoLocationFighterStrategyData() : AIStrategyData(GOTO_LOCATION_FIGHTER_STRATEGY) {}
    Vector3d<double> destinationLocation = strategy_records::UnsetLocation();
    int32_t destinationRegionId = strategy_records::NO_REGION;
    double throttle = 0.0;
    bool stopAtDestination = false;
};

class AIPatrolFighterStrategyData : public AIStrategyData {
public:
    AIPatrolFighterStrategyData() : AIStrategyData(PATROL_FIGHTER_STRATEGY) {}
    int32_t spaceRegionId = strategy_records::NO_REGION;
    int32_t patrolId = -1;
};

class AIAttackFactionFighterStrategyData : public AIStrategyData {
public:
    AIAttackFactionFighterStrategyData() : AIStrategyData(ATTACK_FACTION_FIGHTER_STRATEGY) {}
    int32_t enemyFaction = strategy_records::NO_FACTION;
    int32_t destinationRegionId = strategy_records::NO_REGION;
};

class AIAttackCapshipFighterStrategyData : public AIStrategyData {
public:
    AIAttackCapshipFighterStrategyData() : AIStrategyData(ATTACK_CAPSHIP_FIGHTER_STRATEGY) {}
    ObjId targetId = nullId;
    int32_t destinationRegionId = strategy_records::NO_REGION;
    // Carried into the strategy's saved record and never read for play; -1
    // as in the strategy's prototype.
    int32_t spareWord = -1;
};

class AIEvadeToLocationFighterStrategyData : public AIStrategyData {
public:
    AIEvadeToLocationFighterStrategyData() : AIStrategyData(EVADE_TO_LOCATION_FIGHTER_STRATEGY) {}
    Vector3d<double> destinationLocation = strategy_records::UnsetLocation();
    int32_t destinationRegionId = strategy_records::NO_REGION;
};

// The records that carry nothing but their strategy's type.
template <int Type>
class AITypeOnlyStrategyData : public AIStrategyData {
public:
    AITypeOnlyStrategyData() : AIStrategyData(Type) {}
};

class AIDoNothingStrategyData : public AITypeOnlyStrategyData<DO_NOTHING_STRATEGY> {};
class AIPatrolLoopStrategyData : public AITypeOnlyStrategyData<PATROL_LOOP_STRATEGY> {};
class AITestStrategyData : public AITypeOnlyStrategyData<AI_TEST_STRATEGY> {};
class AITestTaskStrategyData : public AITypeOnlyStrategyData<AI_TEST_TASK_STRATEGY> {};
class AITestBehaviorStrategyData : public AITypeOnlyStrategyData<AI_TEST_BEHAVIOR_STRATEGY> {};
class AIRandomNavStrategyData : public AITypeOnlyStrategyData<RANDOM_NAV_STRATEGY> {};
class AIJitterbugNavStrategyData : public AITypeOnlyStrategyData<JITTERBUG_NAV_STRATEGY> {};
class AIDemoPatrolLoopStrategyData : public AITypeOnlyStrategyData<DEMO_PATROL_LOOP_STRATEGY> {};
class AIFighterDemoThreatResponsePatrolStrategyData
    : public AITypeOnlyStrategyData<DEMO_FTR_RESPONSE_PATROL_STRATEGY> {};
class AIDemoSimpleAttackStrategyData : public AITypeOnlyStrategyData<DEMO_SIMPLE_ATTACK_STRATEGY> {};

// What the fighter controller copies from its ship's goal into each record.
// The go-to record's stop flag stays false whatever the goal says, and the
// attack-capship record's spare word keeps its default.
void FillFromFighterGoal(const FighterGoal& goal, AIGotoLocationFighterStrategyData* record);
void FillFromFighterGoal(const FighterGoal& goal, AIPatrolFighterStrategyData* record);
void FillFromFighterGoal(const FighterGoal& goal, AIAttackFactionFighterStrategyData* record);
void FillFromFighterGoal(const FighterGoal& goal, AIAttackCapshipFighterStrategyData* record);
void FillFromFighterGoal(const FighterGoal& goal, AIEvadeToLocationFighterStrategyData* record);
