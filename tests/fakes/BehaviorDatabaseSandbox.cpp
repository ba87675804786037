/*
 * Swaps the behaviour database's static state out into a snapshot and later back in. The
 * constructor saves each piece before clearing it and the destructor writes the pieces back, so
 * nested sandboxes must end in the reverse order of their creation.
 */
#include "tests/fakes/BehaviorDatabaseSandbox.h"

#include <algorithm>
#include <iterator>

#include "ai/behaviors/AIBehaviorDatabase.h"

struct AIBehaviorDatabaseTestAccess::Snapshot {
    AIBehavior* behaviors[NUMBER_OF_AI_BEHAVIOR_TYPES];
    AIBehaviorListSet master;
    std::unique_ptr<AIBehaviorListSet> copies[AIBehaviorDatabase::MAX_UNIVERSES];
    int32_t numUniverses;
    bool active;
};

AIBehaviorDatabaseTestAccess::AIBehaviorDatabaseTestAccess() : saved(std::make_unique<Snapshot>()) {
    std::copy(std::begin(AIBehaviorDatabase::behaviors), std::end(AIBehaviorDatabase::behaviors),
              std::begin(saved->behaviors));
    // Only the pointers are dropped; the prototypes themselves are not deleted and come back with
    // the snapshot.
    std::fill(std::begin(AIBehaviorDatabase::behaviors), std::end(AIBehaviorDatabase::behaviors), nullptr);
    saved->master = AIBehaviorDatabase::masterLists;
    AIBehaviorDatabase::masterLists = AIBehaviorListSet{};
    // Moving a unique_ptr out leaves its slot null, so this saves and empties in one step.
    for (int i = 0; i < AIBehaviorDatabase::MAX_UNIVERSES; ++i)
        saved->copies[i] = std::move(AIBehaviorDatabase::behaviorLists[i]);
    saved->numUniverses = AIBehaviorDatabase::numUniverses;
    AIBehaviorDatabase::numUniverses = 0;
    saved->active = AIBehaviorDatabase::databaseActive;
    AIBehaviorDatabase::databaseActive = false;
}

AIBehaviorDatabaseTestAccess::~AIBehaviorDatabaseTestAccess() {
    std::copy(std::begin(saved->behaviors), std::end(saved->behaviors), std::begin(AIBehaviorDatabase::behaviors));
    AIBehaviorDatabase::masterLists = saved->master;
    // Assigning over a slot also frees a copy the test left there.
    for (int i = 0; i < AIBehaviorDatabase::MAX_UNIVERSES; ++i)
        AIBehaviorDatabase::behaviorLists[i] = std::move(saved->copies[i]);
    AIBehaviorDatabase::numUniverses = saved->numUniverses;
    AIBehaviorDatabase::databaseActive = saved->active;
}

void AIBehaviorDatabaseTestAccess::Reopen() { AIBehaviorDatabase::databaseActive = false; }
