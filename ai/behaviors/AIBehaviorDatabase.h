#pragma once
// The behaviour database: every behaviour prototype, and the answer to a
// task's one question: which new behaviour of a category a ship of an exact
// type, flown by a pilot of some skill, gets.
//
// Prototypes register during static initialisation into a master table of
// lists indexed by (object type + 1, category); row 0 holds the lists of
// every ship type (object type -1). When a game starts the multiverse
// activates the database, which gives each player universe its own copy of
// the master table; a selection reads the copy of the universe being
// simulated, and the copies travel in the saved game state.
//
// A pilot of skill s is offered the first n(101 - s)/101 + 1 varieties of a
// list of n (at most n); a selection value v from 1 to 100 picks among the
// varieties offered, a high value an early one. An exact type's own
// varieties come before the generic ones.
#include <cstdint>
#include <memory>

#include "ai/behaviors/AIBehavior.h"
#include "world/ObjectTypes.h"

class DataBuffer;

constexpr int MAX_NUMBER_OF_BEHAVIOR_VARIETIES = 20;
constexpr int MAX_SKILL_LEVEL = 100;
// The row of the lists that serve every ship type.
constexpr int GENERIC_OBJECT_TYPE = -1;

// One variety of a list.
struct AIBehaviorNode {
    int8_t behaviorType = 0;
    uint8_t typePadding[3] = {0, 0, 0};
    int32_t preference = 0;
    // The node's position in the list's selection order.
    uint8_t sortedIndex = 0;
    uint8_t indexPadding[3] = {0, 0, 0};
};
static_assert(sizeof(AIBehaviorNode) == 12);

// The varieties registered for one (object type, category): the nodes in
// registration order and the order in which they are offered. Entry i of
// selectionList is k exactly when node k's sortedIndex is i.
struct AIBehaviorList {
    int8_t sizeMinusOne = -1;
    uint8_t sizePadding[3] = {0, 0, 0};
    AIBehaviorNode behaviorNodes[MAX_NUMBER_OF_BEHAVIOR_VARIETIES];
    uint8_t selectionList[MAX_NUMBER_OF_BEHAVIOR_VARIETIES] = {};

    void AddBehavior(int behaviorType);
    int NumBehaviors() const { return sizeMinusOne + 1; }
    // The type and node index offered at position i of the selection order.
    int GetBehaviorType(int selection) const;
    int GetNode(int selection) const;
};
static_assert(sizeof(AIBehaviorList) == 264);

// The whole table: 143 rows (object type + 1) by 20 categories.
struct AIBehaviorListSet {
    static constexpr int ROWS = NUMBER_OF_EXACT_TYPES + 1;
    AIBehaviorList list[ROWS][NUMBER_OF_AI_BEHAVIOR_CATEGORIES];
};
static_assert(sizeof(AIBehaviorListSet) == 755040, "a universe's copy is saved as 755040 bytes");

class AIBehaviorDatabase {
public:
    static constexpr int MAX_UNIVERSES = 16;

    // Called by every prototype's constructor, before the first selection.
    static void Register(int objType, int behavCategory, int behavType, AIBehavior* behavior);
    // A new working behaviour for the current universe's ship of exact type
    // objType; the caller owns it. skillLevel 0..100, selectionValue 1..100.
    static AIBehavior* SelectBehavior(int objType, int behavCategory, int skillLevel, int selectionValue,
                                      const AIBehaviorData* data);
    // A behaviour of the given type read from a record. On a checked buffer
    // (a saved state) a type no prototype answers throws DataBufferError.
    static AIBehavior* CreateFromBuffer(int behaviorType, DataBuffer* buffer);

    // One copy of the master table per universe, when a game starts; its end
    // frees them.
    static void Activate(int numberOfUniverses);
    static void Deactivate();
    // The saved form: the universe count (4 bytes), then one 755040-byte
    // item per universe.
    static void Write(DataBuffer* buffer);
    // Reads the saved form. A count above 16 or a list that cannot be one
    // the prototypes registered (sizes, node types without a prototype,
    // selection orders that are no permutation) throws DataBufferError, and
    // the database keeps the copies it had.
    static void Read(DataBuffer* buffer);

    static int NumUniverses() { return numUniverses; }
    // The copy of a universe; null when absent.
    static const AIBehaviorListSet* Copy(int universe);
    static const AIBehaviorListSet& Master() { return masterLists; }
    static const AIBehavior* Prototype(int behaviorType);
    static bool IsActive() { return databaseActive; }

private:
    friend class AIBehaviorDatabaseTestAccess;

    static AIBehavior* behaviors[NUMBER_OF_AI_BEHAVIOR_TYPES];
    static AIBehaviorListSet masterLists;
    static std::unique_ptr<AIBehaviorListSet> behaviorLists[MAX_UNIVERSES];
    static int32_t numUniverses;
    static bool databaseActive;
};
