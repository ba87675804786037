/*
 * Builds one prototype for each behaviour type from 1 to 20 and holds them in a vector that owns
 * them. Types with a class of their own are made directly; the ten do-nothing types take their
 * category from a small table through a local lambda. The sequence of push_back calls, not the
 * table, fixes the order.
 */
#include "ai/behaviors/ShipBehaviorPrototypes.h"

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "ai/behaviors/AIFtr4DOFFtrAttack00Behavior.h"
#include "ai/behaviors/AITestBehavior.h"
#include "ai/behaviors/DemoBehaviors.h"
#include "ai/behaviors/NavigationBehaviors.h"

namespace {

// The categories of the do-nothing types: those whose tasks are not built
// (and the do-nothing category itself, for type 17).
struct DoNothingType {
    int type;
    int category;
};
constexpr DoNothingType DO_NOTHING_TYPES[] = {
    {3, 5}, {4, 6}, {5, 8}, {6, 7}, {8, 10}, {13, 13}, {14, 14}, {15, 14}, {16, 15}, {17, DO_NOTHING_BEHAVIOR_CATEGORY},
};
constexpr int FORMATION_FLIGHT_CATEGORY = 9;

} // namespace

ShipBehaviorPrototypes::ShipBehaviorPrototypes() {
    // A type without a row in the table adds nothing and reports nothing, so each type passed here
    // needs its row. For example, doNothing(15) matches {15, 14} and makes type 15 in category 14.
    auto doNothing = [this](int type) {
        for (const DoNothingType& entry : DO_NOTHING_TYPES)
            if (entry.type == type)
                prototypes.push_back(
                    std::make_unique<AIDoNothingBehavior>(type, GENERIC_OBJECT_TYPE, entry.category));
    };
    prototypes.push_back(
        std::make_unique<AIPilotToLocationBehavior>(1, GENERIC_OBJECT_TYPE, FLY_TO_LOCATION_BEHAVIOR_CATEGORY));
    prototypes.push_back(
        std::make_unique<AICapShipToLocationBehavior>(2, GENERIC_OBJECT_TYPE, CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY));
    for (int type : {3, 4, 5, 6})
        doNothing(type);
    prototypes.push_back(
        std::make_unique<AIFtrFormationFlightBehavior>(7, GENERIC_OBJECT_TYPE, FORMATION_FLIGHT_CATEGORY));
    doNothing(8);
    for (int type : {9, 10, 11, 12})
        prototypes.push_back(
            std::make_unique<AIFtr4DOFFtrAttack00Behavior>(type, GENERIC_OBJECT_TYPE, FTR_FTR_ATTACK_BEHAVIOR_CATEGORY));
    // Category 14 lists type 15 before type 14: a draw in the category
    // picks by list order.
    for (int type : {13, 15, 14, 16, 17})
        doNothing(type);
    prototypes.push_back(std::make_unique<AITestBehavior>(18, GENERIC_OBJECT_TYPE, AI_TEST_BEHAVIOR_CATEGORY));
    prototypes.push_back(
        std::make_unique<AIDemoSimpleAttackBehavior>(19, GENERIC_OBJECT_TYPE, SIMPLE_ATTACK_BEHAVIOR_CATEGORY));
    prototypes.push_back(
        std::make_unique<AIJitterbugNavBehavior>(20, GENERIC_OBJECT_TYPE, JITTERBUG_NAV_BEHAVIOR_CATEGORY));
}

// Defined here because the header only forward-declares AIBehavior, and destroying the unique_ptr
// elements needs the complete type.
ShipBehaviorPrototypes::~ShipBehaviorPrototypes() = default;

void RegisterShipBehaviors() { static ShipBehaviorPrototypes prototypes; }
