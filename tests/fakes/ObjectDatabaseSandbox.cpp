/*
 * Swaps the object database's static tables out for the life of an object and puts them back when
 * it ends. The constructor moves nine pointer tables into a Snapshot and leaves nulls behind; the
 * destructor writes the saved pointers over whatever was registered meanwhile. The static helpers
 * work directly on the current tables and need no instance. Only pointers are moved, so no
 * prototype or definition is created or deleted here.
 */
#include "tests/fakes/ObjectDatabaseSandbox.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "world/ObjectDatabase.h"

namespace {

template <class T, size_t N>
int CountFilled(T* const (&table)[N]) {
    return static_cast<int>(std::count_if(std::begin(table), std::end(table), [](T* p) { return p != nullptr; }));
}

// The copy is made before the fill, as the table itself is the only source of the old pointers.
// The array reference lets N be deduced, so a copy has as many slots as its table.
template <class T, size_t N>
std::array<T*, N> TakeAll(T* (&table)[N]) {
    std::array<T*, N> copy;
    std::copy(std::begin(table), std::end(table), copy.begin());
    std::fill(std::begin(table), std::end(table), nullptr);
    return copy;
}

template <class T, size_t N>
void PutBack(T* (&table)[N], const std::array<T*, N>& copy) {
    std::copy(copy.begin(), copy.end(), std::begin(table));
}

} // namespace

// The member order must match the initialiser list in the constructor, which fills the fields by
// position. Collision models are not part of it, so a test that enters some has to take them out
// itself.
struct ObjectDatabaseTestAccess::Snapshot {
    std::array<AbstractThing*, NUMBER_OF_CLASS_TYPES> classes;
    std::array<ObjectDefinition*, NUMBER_OF_EXACT_TYPES> definitions;
    std::array<Action*, NUMBER_OF_ACTION_TYPES> actions;
    std::array<BaseController*, NUMBER_OF_CONTROLLER_CLASS_TYPES> controllers;
    std::array<AIStrategy*, NUMBER_OF_AI_STRATEGY_TYPES> strategies;
    std::array<AITask*, NUMBER_OF_AI_TASK_TYPES> tasks;
    std::array<UpdateObject*, NUMBER_OF_UPDATE_OBJECT_TYPES> updateObjects;
    std::array<Weapon*, NUMBER_OF_WEAPON_CLASS_TYPES> weaponClasses;
    std::array<WeaponDefinition*, NUMBER_OF_WEAPON_TYPES> weaponDefinitions;
    std::array<ObjId, NUMBER_OF_SPACE_REGIONS> regionBeaconIds;
};

// Sandboxes that overlap must end in reverse order: an inner one saves what the outer one's tests
// registered and puts that back, and only then may the outer one restore the program's tables.
ObjectDatabaseTestAccess::ObjectDatabaseTestAccess()
    : saved(new Snapshot{TakeAll(ObjectDatabase::registeredClasses), TakeAll(ObjectDatabase::objectDefinitions),
                         TakeAll(ObjectDatabase::actionClasses), TakeAll(ObjectDatabase::baseControllerClasses),
                         TakeAll(ObjectDatabase::aiStrategies), TakeAll(ObjectDatabase::aiTasks),
                         TakeAll(ObjectDatabase::updateObjects), TakeAll(ObjectDatabase::weaponClasses),
                         TakeAll(ObjectDatabase::weaponDefinitions), {}}) {
    // The beacons a test creates enter the region table: it is restored at the end.
    std::copy(std::begin(ObjectDatabase::regionBeaconIds), std::end(ObjectDatabase::regionBeaconIds),
              saved->regionBeaconIds.begin());
}

// Defined here, where Snapshot is complete, because the unique_ptr has to delete it. Entries
// registered during the sandbox's life are dropped from the tables without being deleted, so their
// owners still have to free them.
ObjectDatabaseTestAccess::~ObjectDatabaseTestAccess() {
    PutBack(ObjectDatabase::registeredClasses, saved->classes);
    PutBack(ObjectDatabase::objectDefinitions, saved->definitions);
    PutBack(ObjectDatabase::actionClasses, saved->actions);
    PutBack(ObjectDatabase::baseControllerClasses, saved->controllers);
    PutBack(ObjectDatabase::aiStrategies, saved->strategies);
    PutBack(ObjectDatabase::aiTasks, saved->tasks);
    PutBack(ObjectDatabase::updateObjects, saved->updateObjects);
    PutBack(ObjectDatabase::weaponClasses, saved->weaponClasses);
    PutBack(ObjectDatabase::weaponDefinitions, saved->weaponDefinitions);
    std::copy(saved->regionBeaconIds.begin(), saved->regionBeaconIds.end(), std::begin(ObjectDatabase::regionBeaconIds));
}

// Counts the slots as they stand now: right after a sandbox starts it gives 0 for each registry,
// while Slots gives the fixed table size. The 0 after the switch is reached only by a value
// outside the enumerators.
int ObjectDatabaseTestAccess::Filled(Registry registry) {
    switch (registry) {
    case Registry::Classes: return CountFilled(ObjectDatabase::registeredClasses);
    case Registry::Definitions: return CountFilled(ObjectDatabase::objectDefinitions);
    case Registry::Actions: return CountFilled(ObjectDatabase::actionClasses);
    case Registry::Controllers: return CountFilled(ObjectDatabase::baseControllerClasses);
    case Registry::Strategies: return CountFilled(ObjectDatabase::aiStrategies);
    case Registry::Tasks: return CountFilled(ObjectDatabase::aiTasks);
    case Registry::UpdateObjects: return CountFilled(ObjectDatabase::updateObjects);
    case Registry::WeaponClasses: return CountFilled(ObjectDatabase::weaponClasses);
    case Registry::WeaponDefinitions: return CountFilled(ObjectDatabase::weaponDefinitions);
    }
    return 0;
}

int ObjectDatabaseTestAccess::Slots(Registry registry) {
    switch (registry) {
    case Registry::Classes: return NUMBER_OF_CLASS_TYPES;
    case Registry::Definitions: return NUMBER_OF_EXACT_TYPES;
    case Registry::Actions: return NUMBER_OF_ACTION_TYPES;
    case Registry::Controllers: return NUMBER_OF_CONTROLLER_CLASS_TYPES;
    case Registry::Strategies: return NUMBER_OF_AI_STRATEGY_TYPES;
    case Registry::Tasks: return NUMBER_OF_AI_TASK_TYPES;
    case Registry::UpdateObjects: return NUMBER_OF_UPDATE_OBJECT_TYPES;
    case Registry::WeaponClasses: return NUMBER_OF_WEAPON_CLASS_TYPES;
    case Registry::WeaponDefinitions: return NUMBER_OF_WEAPON_TYPES;
    }
    return 0;
}

// The type is used as an index unchecked, so it must be a valid exact type; null empties the slot.
void ObjectDatabaseTestAccess::SetCollisionModel(int type, CollisionModel* model) {
    ObjectDatabase::collisionModels[type] = model;
}

int ObjectDatabaseTestAccess::AddFallApartCollisionModel(CollisionModel* model) {
    ObjectDatabase::fallApartCollisionModels.push_back(model);
    // The index of the model just added: the first one in an empty list makes the size 1 and gives
    // 0.
    return static_cast<int>(ObjectDatabase::fallApartCollisionModels.size()) - 1;
}

// Empties both collections completely, including models that were entered by something other than
// the test.
void ObjectDatabaseTestAccess::ClearCollisionModels() {
    std::fill(std::begin(ObjectDatabase::collisionModels), std::end(ObjectDatabase::collisionModels), nullptr);
    ObjectDatabase::fallApartCollisionModels.clear();
}

// Ownership does not change hands. To undo the swap, call again with the returned pointer, which
// is null if the slot was empty; the type must be a valid index, as it is not checked.
BaseController* ObjectDatabaseTestAccess::ReplaceController(int type, BaseController* proto) {
    BaseController* previous = ObjectDatabase::baseControllerClasses[type];
    ObjectDatabase::baseControllerClasses[type] = proto;
    return previous;
}

AIStrategy* ObjectDatabaseTestAccess::ReplaceStrategy(int type, AIStrategy* proto) {
    AIStrategy* previous = ObjectDatabase::aiStrategies[type];
    ObjectDatabase::aiStrategies[type] = proto;
    return previous;
}

AITask* ObjectDatabaseTestAccess::ReplaceTask(int type, AITask* proto) {
    AITask* previous = ObjectDatabase::aiTasks[type];
    ObjectDatabase::aiTasks[type] = proto;
    return previous;
}
