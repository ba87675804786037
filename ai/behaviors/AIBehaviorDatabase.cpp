/*
 * Keeps the behaviour prototypes and, per object type and category, the lists from which a pilot's
 * next behaviour is chosen. Prototypes register into the master lists first; Activate then gives
 * each universe its own copy, and SelectBehavior reads only the copy of the current universe.
 * Skill limits how much of a list is offered, the selection value picks one entry, and that
 * entry's prototype makes the behaviour. Write and Read carry the universes' copies through a
 * saved state, while prototypes and master lists stay as registration left them.
 */
#include "ai/behaviors/AIBehaviorDatabase.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectTypes.h"

// Indexed by behaviour type; a null entry is a type without a prototype. The table does not own
// the prototypes and never deletes them.
AIBehavior* AIBehaviorDatabase::behaviors[NUMBER_OF_AI_BEHAVIOR_TYPES] = {};
// Constant-initialised, so that no prototype's registration can run before
// the table is emptied.
constinit AIBehaviorListSet AIBehaviorDatabase::masterLists{};
std::unique_ptr<AIBehaviorListSet> AIBehaviorDatabase::behaviorLists[MAX_UNIVERSES];
int32_t AIBehaviorDatabase::numUniverses = 0;
bool AIBehaviorDatabase::databaseActive = false;

// --- Lists -----------------------------------------------------------------

void AIBehaviorList::AddBehavior(int behaviorType) {
    // The old size is the index of the new entry. Node, sorted index and selection position all
    // start out equal, so a fresh list is offered in registration order.
    const int size = sizeMinusOne + 1;
    ASSERT_AS(size >= 0 && size < MAX_NUMBER_OF_BEHAVIOR_VARIETIES,
              "(sizeMinusOne>=0) && (sizeMinusOne < MAX_NUMBER_OF_BEHAVIOR_VARIETIES)");
    sizeMinusOne = int8_t(size);
    behaviorNodes[size].behaviorType = int8_t(behaviorType);
    behaviorNodes[size].sortedIndex = uint8_t(size);
    selectionList[size] = uint8_t(size);
}

int AIBehaviorList::GetNode(int selection) const {
    // A selection is a position in the offered order, not a node index; selectionList translates
    // one into the other.
    ASSERT_AS(selection >= 0 && selection <= sizeMinusOne, "(selection >= 0) && (selection <= sizeMinusOne)");
    return selectionList[selection];
}

int AIBehaviorList::GetBehaviorType(int selection) const { return behaviorNodes[GetNode(selection)].behaviorType; }

// --- Registration and selection --------------------------------------------

void AIBehaviorDatabase::Register(int objType, int behavCategory, int behavType, AIBehavior* behavior) {
    ASSERT_AS(behavType > INVALID_AI_BEHAVIOR_TYPE && behavType < NUMBER_OF_AI_BEHAVIOR_TYPES,
              "(behavType > INVALID_AI_BEHAVIOR_TYPE) && (behavType < NUMBER_OF_AI_BEHAVIOR_TYPES)");
    ASSERT_AS(behavCategory > INVALID_AI_BEHAVIOR_CATEGORY && behavCategory < NUMBER_OF_AI_BEHAVIOR_CATEGORIES,
              "(behavCategory > INVALID_AI_BEHAVIOR_CATEGORY) && (behavCategory < NUMBER_OF_AI_BEHAVIOR_CATEGORIES)");
    ASSERT_AS(objType >= INVALID_OBJECT_TYPE && objType < NUMBER_OF_EXACT_TYPES,
              "(objType >= INVALID_OBJECT_TYPE) && (objType < NUMBER_OF_EXACT_TYPES)");
    ASSERT_AS(behavior != nullptr, "behavior != NULL");
    ASSERT_AS(behaviors[behavType] == nullptr, "behaviors[behavType] == NULL");
    // The first selection or the first read from a buffer sets this flag, and Deactivate does not
    // clear it. Registration belongs before both, and before Activate too, since a later entry
    // would reach the master lists but not the copies already made.
    ASSERT_AS(!databaseActive, "!databaseActive");
    // Rows are shifted by one so that object type -1 lands in row 0, the normal list that
    // SelectBehavior consults for every object type.
    masterLists.list[objType + 1][behavCategory].AddBehavior(behavType);
    behaviors[behavType] = behavior;
}

namespace {
// The varieties a pilot of this skill is offered from a list of n.
int Offered(int n, int skillLevel) { return n == 0 ? 0 : std::min(n * (101 - skillLevel) / 101 + 1, n); }
} // namespace

AIBehavior* AIBehaviorDatabase::SelectBehavior(int objType, int behavCategory, int skillLevel, int selectionValue,
                                               const AIBehaviorData* data) {
    databaseActive = true;
    ASSERT_AS(objType >= GENERIC_OBJECT_TYPE && objType < NUMBER_OF_EXACT_TYPES,
              "(objType >= GENERIC_OBJECT_TYPE) && (objType < NUMBER_OF_EXACT_TYPES)");
    ASSERT_AS(behavCategory > INVALID_AI_BEHAVIOR_CATEGORY && behavCategory < NUMBER_OF_AI_BEHAVIOR_CATEGORIES,
              "(behavCategory > INVALID_AI_BEHAVIOR_CATEGORY) && (behavCategory < NUMBER_OF_AI_BEHAVIOR_CATEGORIES)");
    ASSERT_AS(skillLevel >= 0 && skillLevel <= MAX_SKILL_LEVEL, "(skillLevel >= 0) && (skillLevel <= MAX_SKILL_LEVEL)");
    ASSERT_AS(selectionValue > 0 && selectionValue <= MAX_SKILL_LEVEL,
              "(selectionValue > 0) && (selectionValue <= MAX_SKILL_LEVEL)");
    ASSERT_AS(TheCurrentUniversePtr() != nullptr, "TheCurrentUniversePtr() != NULL");
    const int currentUniverse = TheCurrentUniversePtr()->GetPlayerNum();
    ASSERT_AS(currentUniverse >= 0 && currentUniverse < MAX_UNIVERSES && behaviorLists[currentUniverse],
              "behaviorLists[currentUniverse] != NULL");
    // The reference points into the universe's own copy, so Activate or Read must have filled that
    // slot before anything is selected.
    const AIBehaviorListSet& lists = *behaviorLists[currentUniverse];
    const AIBehaviorList& special = lists.list[objType + 1][behavCategory];
    const AIBehaviorList& normal = lists.list[0][behavCategory];
    ASSERT_AS(special.NumBehaviors() >= 0, "behaviorLists[currentUniverse]->list[objType+1][behavCategory].NumBehaviors()>=0");

    // Higher skill narrows the choice to the front of a list. Of 5 varieties, skill 0 is offered
    // all 5 (5 * 101 / 101 + 1 = 6, capped at 5), skill 50 is offered 3 (255 / 101 + 1) and skill
    // 90 just 1. A generic asker gets nothing from a special list.
    const int numSpecialBehaviors = objType == GENERIC_OBJECT_TYPE ? 0 : Offered(special.NumBehaviors(), skillLevel);
    const int numNormalBehaviors = Offered(normal.NumBehaviors(), skillLevel);
    const int total = numSpecialBehaviors + numNormalBehaviors;
    ASSERT_AS(total > 0, "(numSpecialBehaviors + numNormalBehaviors) > 0");
    // High values pick from the front and low ones from the back. With 3 special and 2 normal
    // varieties offered, value 60 gives 5 * 41 / 101 = 2 and value 30 gives 5 * 71 / 101 = 3.
    // Value 0 would give the total itself, one past the end, which is why the value must be above
    // 0.
    const int selectedBehaviorIndex = total * (101 - selectionValue) / 101;
    ASSERT_AS(selectedBehaviorIndex < total, "selectedBehaviorIndex < (numSpecialBehaviors + numNormalBehaviors)");

    const bool fromNormal = selectedBehaviorIndex >= numSpecialBehaviors;
    const AIBehaviorList& chosen = fromNormal ? normal : special;
    // Special varieties come first in the combined numbering. In the example above, index 2 is the
    // third special one, while index 3 becomes position 0 of the normal list.
    const int position = fromNormal ? selectedBehaviorIndex - numSpecialBehaviors : selectedBehaviorIndex;
    const int behaviorType = chosen.GetBehaviorType(position);
    const int node = chosen.GetNode(position);
    ASSERT_AS(behaviorType < NUMBER_OF_AI_BEHAVIOR_TYPES, "behaviorType < NUMBER_OF_AI_BEHAVIOR_TYPES");
    ASSERT_AS(behaviorType > INVALID_AI_BEHAVIOR_TYPE, "behaviorType > INVALID_AI_BEHAVIOR_TYPE");
    ASSERT_AS(behaviors[behaviorType] != nullptr, "behaviors[behaviorType] != NULL");

    AIBehaviorSelection selection;
    // This stays the type asked for, even when the behaviour came from the normal list.
    selection.objectType = objType;
    selection.category = behavCategory;
    selection.node = uint8_t(node);
    // The result belongs to the caller, and is nullptr when data is not of the record class this
    // prototype expects.
    return behaviors[behaviorType]->CreateFromData(selection, data);
}

AIBehavior* AIBehaviorDatabase::CreateFromBuffer(int behaviorType, DataBuffer* buffer) {
    databaseActive = true;
    // The range is tested before the table is indexed. For a checked buffer an unknown type is
    // thrown as a data error; for other buffers it is left to the assertions.
    const bool known = behaviorType > INVALID_AI_BEHAVIOR_TYPE && behaviorType < NUMBER_OF_AI_BEHAVIOR_TYPES &&
                       behaviors[behaviorType] != nullptr;
    if (!known && buffer->IsChecked())
        throw DataBufferError("behaviour type " + std::to_string(behaviorType) + " has no prototype");
    ASSERT_AS(behaviorType > INVALID_AI_BEHAVIOR_TYPE && behaviorType < NUMBER_OF_AI_BEHAVIOR_TYPES,
              "(behaviorType > INVALID_AI_BEHAVIOR_TYPE) && (behaviorType < NUMBER_OF_AI_BEHAVIOR_TYPES)");
    ASSERT_AS(behaviors[behaviorType] != nullptr, "behaviors[behaviorType] != NULL");
    return behaviors[behaviorType]->CreateFromBuffer(buffer);
}

const AIBehavior* AIBehaviorDatabase::Prototype(int behaviorType) {
    if (behaviorType <= INVALID_AI_BEHAVIOR_TYPE || behaviorType >= NUMBER_OF_AI_BEHAVIOR_TYPES)
        return nullptr;
    return behaviors[behaviorType];
}

// --- The universes' copies -------------------------------------------------

void AIBehaviorDatabase::Activate(int numberOfUniverses) {
    ASSERT_AS(numberOfUniverses >= 0 && numberOfUniverses <= MAX_UNIVERSES,
              "(numUniverses >= 0) && (numUniverses <= MAX_PLAYERS)");
    numUniverses = numberOfUniverses;
    for (int i = 0; i < numUniverses; ++i) {
        // Activating again needs a Deactivate first, so that no universe's lists are replaced
        // while in use.
        ASSERT_AS(behaviorLists[i] == nullptr, "behaviorLists[i] == NULL");
        behaviorLists[i] = std::make_unique<AIBehaviorListSet>(masterLists);
    }
}

void AIBehaviorDatabase::Deactivate() {
    // The count is kept, so Write must wait until Activate or Read has filled the copies again.
    for (int i = 0; i < numUniverses; ++i)
        behaviorLists[i].reset();
}

const AIBehaviorListSet* AIBehaviorDatabase::Copy(int universe) {
    if (universe < 0 || universe >= MAX_UNIVERSES)
        return nullptr;
    return behaviorLists[universe].get();
}

void AIBehaviorDatabase::Write(DataBuffer* buffer) {
    buffer->Write(numUniverses, 4);
    for (int i = 0; i < numUniverses; ++i) {
        ASSERT_AS(behaviorLists[i] != nullptr, "behaviorLists[i] != NULL");
        // The lists go out as raw memory, so Read depends on the same structure layout and table
        // sizes.
        buffer->WriteData(behaviorLists[i].get(), sizeof(AIBehaviorListSet));
    }
}

namespace {

// Whether a list read from a saved state is one that registration can have
// built: a size within the table, every node naming a type with a prototype,
// and a selection order that names each node once, matching its sorted index.
bool Plausible(const AIBehaviorList& list, AIBehavior* const (&prototypes)[NUMBER_OF_AI_BEHAVIOR_TYPES]) {
    const int size = list.NumBehaviors();
    // The size is checked first because it bounds both loops below.
    if (size < 0 || size > MAX_NUMBER_OF_BEHAVIOR_VARIETIES)
        return false;
    for (int k = 0; k < size; ++k) {
        const int type = list.behaviorNodes[k].behaviorType;
        if (type <= INVALID_AI_BEHAVIOR_TYPE || type >= NUMBER_OF_AI_BEHAVIOR_TYPES || !prototypes[type])
            return false;
    }
    for (int i = 0; i < size; ++i) {
        const int k = list.selectionList[i];
        // These tests together make the order a permutation. Were node 1 named at positions 0 and
        // 1, its sorted index would have to equal both, so one of the two would fail.
        if (k >= size || list.behaviorNodes[k].sortedIndex != i)
            return false;
    }
    return true;
}

} // namespace

void AIBehaviorDatabase::Read(DataBuffer* buffer) {
    int32_t count = 0;
    buffer->Read(count);
    if (count < 0 || count > MAX_UNIVERSES)
        throw DataBufferError("behaviour lists of " + std::to_string(count) + " universes");
    // Everything is read and checked in this local array first, so an exception part way leaves
    // the current lists and their count untouched.
    std::unique_ptr<AIBehaviorListSet> read[MAX_UNIVERSES];
    for (int i = 0; i < count; ++i) {
        const void* item = buffer->ReadData(sizeof(AIBehaviorListSet));
        read[i] = std::make_unique<AIBehaviorListSet>();
        std::memcpy(static_cast<void*>(read[i].get()), item, sizeof(AIBehaviorListSet));
        for (int row = 0; row < AIBehaviorListSet::ROWS; ++row)
            for (int category = 0; category < NUMBER_OF_AI_BEHAVIOR_CATEGORIES; ++category)
                if (!Plausible(read[i]->list[row][category], behaviors))
                    throw DataBufferError("universe " + std::to_string(i) + "'s behaviour list of object type " +
                                          std::to_string(row - 1) + ", category " + std::to_string(category) +
                                          " is damaged");
    }
    numUniverses = count;
    // The loop covers every slot, not just count of them: the entries past count are null and
    // release copies left from a larger number of universes.
    for (int i = 0; i < MAX_UNIVERSES; ++i)
        behaviorLists[i] = std::move(read[i]);
}
