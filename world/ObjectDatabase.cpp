/*
 * Turns type numbers into objects. Each family has a static table indexed by number; the Register
 * calls fill a slot once, and later calls look the entry up and ask that prototype to make a new
 * object from a state, an info record or a buffer. A thing takes two steps: its exact type selects
 * a definition, and the definition's objectClass selects the prototype. Weapons go the same way
 * through weaponClassType. Strict lookups assert on a bad number, while the Find, Has and Try
 * functions answer null or false. The tables must therefore be filled before anything is created.
 */
#include "world/ObjectDatabase.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/StringDatabase.h"
#include "foundation/Trace.h"
#include "sim/Action.h"
#include "world/AbstractThing.h"
#include "world/InitialState.h"
#include "world/MoveableThing.h"
#include "world/ObjectDefinition.h"
#include "world/PhysicalDefinition.h"

// Static storage starts out as null pointers, and the empty-slot test in Register relies on that.
// Indexed by class type, whereas objectDefinitions is indexed by exact type, so the two kinds of
// number must not be mixed up.
AbstractThing* ObjectDatabase::registeredClasses[NUMBER_OF_CLASS_TYPES];
ObjectDefinition* ObjectDatabase::objectDefinitions[NUMBER_OF_EXACT_TYPES];
Action* ObjectDatabase::actionClasses[NUMBER_OF_ACTION_TYPES];
BaseController* ObjectDatabase::baseControllerClasses[NUMBER_OF_CONTROLLER_CLASS_TYPES];
AIStrategy* ObjectDatabase::aiStrategies[NUMBER_OF_AI_STRATEGY_TYPES];
AITask* ObjectDatabase::aiTasks[NUMBER_OF_AI_TASK_TYPES];
UpdateObject* ObjectDatabase::updateObjects[NUMBER_OF_UPDATE_OBJECT_TYPES];
Weapon* ObjectDatabase::weaponClasses[NUMBER_OF_WEAPON_CLASS_TYPES];
WeaponDefinition* ObjectDatabase::weaponDefinitions[NUMBER_OF_WEAPON_TYPES];
// Shares its index, the exact type, with objectDefinitions.
CollisionModel* ObjectDatabase::collisionModels[NUMBER_OF_EXACT_TYPES];
// Looked up by position from 0 to size minus one, not by a type number.
std::vector<CollisionModel*> ObjectDatabase::fallApartCollisionModels;

namespace {

// Every registry follows one rule: the number lies strictly between the
// family's invalid value and its count, the slot is still empty, the object
// is not null. The texts differ by family.
struct RegistryTexts {
    // These are the condition texts handed to ASSERT_AS. Register tests its own parameters, table
    // and obj, so the texts carry the names of the family's real table and argument.
    const char* range;
    const char* empty;
    const char* object;
};

// Taking the table by reference lets N be deduced from its declared size, so the range check
// follows the array when a family grows. A plain pointer parameter would lose that size.
template <class T, int N>
void Register(T* (&table)[N], int type, T* obj, const RegistryTexts& texts) {
    // Zero is a valid number and N is not: a table of 5 takes 0 to 4. This has to come first,
    // because the next check already reads table[type].
    ASSERT_AS(type > -1 && type < N, texts.range);
    ASSERT_AS(table[type] == nullptr, texts.empty);
    ASSERT_AS(obj != nullptr, texts.object);
    // Only the pointer is stored and nothing here deletes it, so a registered object has to
    // outlive every later lookup.
    table[type] = obj;
}

// The registered prototype of a number our own code asks for.
template <class T, int N>
T* Registered(T* const (&table)[N], int type, const char* rangeText, const char* filledText) {
    ASSERT_AS(type > -1 && type < N, rangeText);
    // Callers chain straight onto the result without a null test of their own, so an empty slot
    // has to be caught here.
    ASSERT_AS(table[type] != nullptr, filledText);
    return table[type];
}

// The registered prototype of a number our own code asks for, or null
// (reported) when the number is out of range or has none.
template <class T, int N>
T* RegisteredOrReported(T* const (&table)[N], int type, const char* rangeText, const char* filledText) {
    ASSERT_AS(type > -1 && type < N, rangeText);
    // Tested again in plain code, so that a number out of range yields null without touching the
    // table if the program goes on after the report.
    if (type < 0 || type >= N)
        return nullptr;
    ASSERT_AS(table[type] != nullptr, filledText);
    // An empty slot already holds null, so after the report it can be returned as it is.
    return table[type];
}

// The registered entry of a number from outside, or null.
template <class T, int N>
T* RegisteredOrNull(T* const (&table)[N], int type) {
    // Makes no report, and a caller cannot tell a number out of range from an empty slot. Callers
    // that want a trace line write it themselves.
    return type > -1 && type < N ? table[type] : nullptr;
}

const char* const CLASS_RANGE = "type > INVALID_CLASS_TYPE && type < NUMBER_OF_CLASS_TYPES";
const char* const EXACT_RANGE = "type > INVALID_OBJECT_TYPE && type < NUMBER_OF_EXACT_TYPES";
const char* const ACTION_RANGE = "type > INVALID_ACTION_TYPE && type < NUMBER_OF_ACTION_TYPES";
// Used by the controller lookups; RegisterBaseControllerClass passes the same condition without
// the inner brackets.
const char* const CONTROLLER_RANGE = "(type > INVALID_CONTROLLER_CLASS_TYPE) && (type < NUMBER_OF_CONTROLLER_CLASS_TYPES)";
const char* const STRATEGY_RANGE = "(type > INVALID_AI_STRATEGY_TYPE) && (type < NUMBER_OF_AI_STRATEGY_TYPES)";
const char* const TASK_RANGE = "(type > INVALID_AI_TASK_TYPE) && (type < NUMBER_OF_AI_TASK_TYPES)";
const char* const UPDATE_RANGE = "type > INVALID_UPDATE_OBJECT_TYPE && type < NUMBER_OF_UPDATE_OBJECT_TYPES";
const char* const WEAPON_TYPE_RANGE = "type > INVALID_WEAPON_TYPE && type < NUMBER_OF_WEAPON_TYPES";

// The bytes a reader may still take from a buffer.
unsigned Remaining(const DataBuffer* buffer) {
    // A buffer that is not being read counts as wholly unread. With 24 bytes stored and 16 read, 8
    // remain, which is just enough for TryReadClassInstance to go on.
    return buffer->IsReading() ? buffer->StoredDataSize() - buffer->DataRead() : buffer->StoredDataSize();
}

// The least that must remain before an exact type is peeked from a record; the int32_t alone would
// be 4.
constexpr unsigned TAGGED_WORD_SIZE = 8;

} // namespace

void ObjectDatabase::RegisterClass(int type, AbstractThing* obj) {
    Register(registeredClasses, type, obj, {CLASS_RANGE, "registeredClasses[type] == NULL", "obj"});
}

// The definition's objectClass is not looked at until a thing is made or asked about, so a
// definition and its class may be registered in either order.
void ObjectDatabase::RegisterDefinition(int type, ObjectDefinition* def) {
    Register(objectDefinitions, type, def, {EXACT_RANGE, "objectDefinitions[type] == NULL", "def"});
}

// Sendable and internal actions share this one table and one range of numbers. The lookups tell
// them apart with dynamic_cast.
void ObjectDatabase::RegisterAction(int type, Action* action) {
    Register(actionClasses, type, action, {ACTION_RANGE, "actionClasses[type] == NULL", "action"});
}

void ObjectDatabase::RegisterBaseControllerClass(int type, BaseController* proto) {
    Register(baseControllerClasses, type, proto,
             {"type > INVALID_CONTROLLER_CLASS_TYPE && type < NUMBER_OF_CONTROLLER_CLASS_TYPES",
              "baseControllerClasses[type] == NULL", "proto"});
}

void ObjectDatabase::RegisterAIStrategy(int type, AIStrategy* proto) {
    Register(aiStrategies, type, proto, {STRATEGY_RANGE, "aiStrategies[type] == NULL", "proto"});
}

void ObjectDatabase::RegisterAITask(int type, AITask* proto) {
    Register(aiTasks, type, proto, {TASK_RANGE, "aiTasks[type] == NULL", "proto"});
}

void ObjectDatabase::RegisterUpdateObject(int type, UpdateObject* obj) {
    Register(updateObjects, type, obj, {UPDATE_RANGE, "updateObjects[type] == NULL", "obj != NULL"});
}

void ObjectDatabase::RegisterWeaponClass(int type, Weapon* weapon) {
    Register(weaponClasses, type, weapon,
             {"type > INVALID_WEAPON_CLASS_TYPE && type < NUMBER_OF_WEAPON_CLASS_TYPES", "weaponClasses[type] == NULL",
              "weapon"});
}

// As with object definitions, weaponClassType is resolved only on use, so the weapon class may be
// registered later.
void ObjectDatabase::RegisterWeaponDefinition(int type, WeaponDefinition* weaponDef) {
    Register(weaponDefinitions, type, weaponDef,
             {WEAPON_TYPE_RANGE, "weaponDefinitions[type] == NULL", "weaponDef"});
}

ObjectDefinition* ObjectDatabase::GetObjectDefinition(int type) {
    return Registered(objectDefinitions, type, EXACT_RANGE, "objectDefinitions[type]");
}

// The quiet counterpart of GetObjectDefinition: the caller must be ready for null.
ObjectDefinition* ObjectDatabase::FindObjectDefinition(int type) { return RegisteredOrNull(objectDefinitions, type); }

WeaponDefinition* ObjectDatabase::GetWeaponDefinition(int type) {
    return Registered(weaponDefinitions, type, WEAPON_TYPE_RANGE, "weaponDefinitions[type]");
}

CollisionModel* ObjectDatabase::GetCollisionModel(int type) {
    return Registered(collisionModels, type, EXACT_RANGE, "collisionModels[type]");
}

CollisionModel* ObjectDatabase::GetFallApartCollisionModel(int index) {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // value.
    ASSERT_AS(index >= 0 && static_cast<size_t>(index) < fallApartCollisionModels.size(),
              "index >= 0 && static_cast<unsigned int>(index) < numFallApartCollisionModels");
    return fallApartCollisionModels[index];
}

ObjectDefinition* ObjectDef(int exactType) { return ObjectDatabase::GetObjectDefinition(exactType); }

WeaponDefinition* WeaponDef(int weaponType) { return ObjectDatabase::GetWeaponDefinition(weaponType); }

CollisionModel* GetCollisionModel(int exactType) { return ObjectDatabase::GetCollisionModel(exactType); }

// Scans the inclusive ranges for the exact type. For example 88 lies in 86 to 89 and gives 18,
// while 85 falls in the gap after 84 and gives 8.
int ObjectDatabase::GetModelGroup(int exactType) {
    struct Range {
        int first, last, group;
    };
    // No two ranges overlap, so their order does not affect the result; a new range that
    // overlapped an old one would make the first match win. One group may own several ranges, as
    // 18 does.
    static constexpr Range groups[] = {
        {9, 10, 18},   {83, 84, 18},   {86, 89, 18},   {14, 21, 14},   {82, 82, 14},  {22, 29, 11},
        {34, 57, 11},  {66, 70, 3},    {74, 74, 19},   {77, 81, 17},   {90, 92, 23},  {93, 94, 22},
        {96, 96, 21},  {100, 102, 2},  {104, 106, 5},  {108, 109, 4},  {110, 110, 1}, {111, 113, 6},
        {114, 114, 9}, {115, 115, 13}, {116, 116, 12}, {121, 121, 24},
    };
    for (const Range& r : groups)
        if (exactType >= r.first && exactType <= r.last)
            return r.group;
    // No range above carries group 8, so this value always means that the type is not listed.
    // Negative numbers end here too.
    return 8;
}

namespace {
// Both the size test in HasObjectName and the fetch in GetObjectName use this index, so the one
// bounds the other.
constexpr unsigned OBJECT_NAMES_TABLE = 5;
}

bool ObjectDatabase::HasObjectName(int exactType) {
    return exactType >= 0 && unsigned(exactType) < StringDatabase::stringTableArray[OBJECT_NAMES_TABLE].tableSize;
}

const char* ObjectDatabase::GetObjectName(int exactType) {
    return StringDatabase::GetString(OBJECT_NAMES_TABLE, static_cast<unsigned>(exactType));
}

// Strict version: the type must have a PhysicalDefinition and subType must lie below its
// numSubTypes, so a type with a single sub type accepts only 0.
const char* ObjectDatabase::GetObjectSubTypeName(int exactType, int subType) {
    const auto* def = dynamic_cast<const PhysicalDefinition*>(GetObjectDefinition(exactType));
    ASSERT_AS(def, "dynamic_cast<const PhysicalDefinition*>(ObjectDef(exactType))");
    ASSERT(subType >= 0 && subType < def->numSubTypes);
    // A type with one sub type goes by the object's own name, and the sub type strings are not
    // consulted.
    if (def->numSubTypes == 1)
        return GetObjectName(exactType);
    return StringDatabase::GetSubTypeString(exactType, subType);
}

const char* ObjectDatabase::FindObjectSubTypeName(int exactType, int subType) {
    // dynamic_cast of null gives null, so an unregistered type and a definition that is not
    // physical both end in the same test below.
    const auto* def = dynamic_cast<const PhysicalDefinition*>(FindObjectDefinition(exactType));
    if (!def || subType < 0 || subType >= def->numSubTypes)
        return nullptr;
    if (def->numSubTypes == 1)
        return HasObjectName(exactType) ? GetObjectName(exactType) : nullptr;
    // Every string is checked for existence before it is fetched, so a number from outside gets
    // null instead of a failed lookup.
    return StringDatabase::HasSubTypeString(exactType, subType) ? StringDatabase::GetSubTypeString(exactType, subType)
                                                                 : nullptr;
}

// The kind is read first because it decides the length that follows: 376 bytes for kinds 1 and 2,
// 368 for any other value, unknown ones included. A wrong length would put the next read from the
// buffer in the wrong place.
const void* ObjectDatabase::ReadViewerRecord(DataBuffer* buffer) {
    int32_t kind = 0;
    buffer->Read(kind);
    return buffer->ReadData(kind == 1 || kind == 2 ? 376 : 368);
}

// Adds the bytes as unsigned values, wrapping at 32 bits: FF 02 gives 257. The order of bytes does
// not matter, so 01 02 and 02 01 both give 3. A count of 0 gives 0 without touching the pointer.
uint32_t ObjectDatabase::DataChecksum(const void* bytes, unsigned count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t sum = 0;
    for (unsigned i = 0; i < count; ++i)
        sum += p[i];
    return sum;
}

// Takes a class type. To start from an exact type, go through its definition as
// PrototypeOfExactType does.
AbstractThing* ObjectDatabase::CreateClassInstance(int type, const InitialState* state) {
    return Registered(registeredClasses, type, CLASS_RANGE, "registeredClasses[type]")->CreateFromInitialState(state);
}

AbstractThing* ObjectDatabase::ReadClassInstance(DataBuffer* buffer) {
    ASSERT(buffer);
    // The type is only peeked, so it is still in the buffer when CreateFromBuffer reads the record
    // from its start.
    const ObjectDefinition* def = ObjectDef(buffer->Peek<int32_t>());
    ASSERT(def->objectClass > INVALID_CLASS_TYPE && def->objectClass < NUMBER_OF_CLASS_TYPES);
    ASSERT(registeredClasses[def->objectClass]);
    return registeredClasses[def->objectClass]->CreateFromBuffer(buffer);
}

namespace {

MoveableThing* AsMoveable(AbstractThing* obj) {
    // A null object fails this test as well, so a prototype that made nothing is reported here
    // too.
    ASSERT(dynamic_cast<MoveableThing*>(obj));
    return static_cast<MoveableThing*>(obj);
}

} // namespace

MoveableThing* ObjectDatabase::CreateMoveableInstance(int type, const InitialState* state) {
    return AsMoveable(CreateClassInstance(type, state));
}

MoveableThing* ObjectDatabase::ReadMoveableInstance(DataBuffer* buffer) {
    return AsMoveable(ReadClassInstance(buffer));
}

// The counterpart of ReadClassInstance for records that may be bad. On both refusals below nothing
// has been read from the buffer, so a caller that goes on must step past the record itself.
AbstractThing* ObjectDatabase::TryReadClassInstance(DataBuffer* buffer) {
    // The size is tested before the peek, which would otherwise look for a type in a buffer too
    // short to hold one.
    if (!buffer || Remaining(buffer) < TAGGED_WORD_SIZE) {
        Trace(TRACE_SIM, "Dropped a thing record: no exact type\n");
        return nullptr;
    }
    const int exactType = buffer->Peek<int32_t>();
    const ObjectDefinition* def = RegisteredOrNull(objectDefinitions, exactType);
    // Either step can fail: the exact type may have no definition, or the definition may name a
    // class without a prototype. Both leave prototype null.
    AbstractThing* prototype = def ? RegisteredOrNull(registeredClasses, def->objectClass) : nullptr;
    if (!prototype) {
        Trace(TRACE_SIM, "Dropped a thing record of unknown exact type %d\n", exactType);
        return nullptr;
    }
    return prototype->CreateFromBuffer(buffer);
}

AbstractThing* ObjectDatabase::PrototypeOfExactType(int exactType) {
    const int type = ObjectDef(exactType)->objectClass;
    return Registered(registeredClasses, type, CLASS_RANGE, "registeredClasses[type]");
}

// Tests the same two steps that PrototypeOfExactType asserts, so a caller can ask first and then
// create or read an initial state without a failed check.
bool ObjectDatabase::HasClassFor(int exactType) {
    const ObjectDefinition* def = RegisteredOrNull(objectDefinitions, exactType);
    return def && RegisteredOrNull(registeredClasses, def->objectClass) != nullptr;
}

InitialState* ObjectDatabase::CreateInitialState(int exactType) {
    return PrototypeOfExactType(exactType)->CreateInitialState();
}

InitialState* ObjectDatabase::ReadInitialState(int exactType, DataBuffer* buffer) {
    return PrototypeOfExactType(exactType)->CreateInitialStateFromBuffer(buffer);
}

// The blank state comes from the prototype of the thing's own exact type, so its kind matches what
// the thing then fills in. No pointer to it is kept here; the caller takes it over.
InitialState* ObjectDatabase::CreateInitialStateOf(const AbstractThing* thing) {
    InitialState* state = CreateInitialState(thing->GetExactType());
    thing->GetInitialState(state);
    return state;
}

Action* ObjectDatabase::CreateAction(int type, const ActionInfo& info) {
    return Registered(actionClasses, type, ACTION_RANGE, "actionClasses[type] != NULL")->Create(info);
}

namespace {

SendableAction* AsSendable(Action* prototype) {
    auto* sendable = dynamic_cast<SendableAction*>(prototype);
    ASSERT_AS(sendable, "dynamic_cast<SendableAction*>(actionClasses[type])");
    return sendable;
}

} // namespace

SendableAction* ObjectDatabase::CreateSendableAction(int type, const ActionInfo& info) {
    Action* prototype = Registered(actionClasses, type, ACTION_RANGE, "actionClasses[type] != NULL");
    // The cast is unchecked: it relies on a sendable prototype's Create making a sendable action.
    return static_cast<SendableAction*>(AsSendable(prototype)->Create(info));
}

SendableAction* ObjectDatabase::CreateSendableAction(int type, DataBuffer* buffer) {
    Action* prototype = Registered(actionClasses, type, ACTION_RANGE, "actionClasses[type] != NULL");
    ASSERT(buffer != NULL);
    return AsSendable(prototype)->Create(buffer);
}

SendableAction* ObjectDatabase::TryCreateSendableAction(int type, DataBuffer* buffer) {
    // An unregistered number and a registered action that is not sendable both become null here,
    // so an internal action cannot be made from a record by this path.
    auto* prototype = dynamic_cast<SendableAction*>(RegisteredOrNull(actionClasses, type));
    if (!prototype || !buffer) {
        Trace(TRACE_SIM, "Dropped an action record of unknown sendable type %d\n", type);
        return nullptr;
    }
    return prototype->Create(buffer);
}

// Answers null without a trace line. A registered internal action is still refused unless its
// prototype says it is saveable.
InternalAction* ObjectDatabase::TryReadSavedInternalAction(int type, DataBuffer* buffer) {
    const auto* prototype = dynamic_cast<InternalAction*>(RegisteredOrNull(actionClasses, type));
    if (!prototype || !prototype->IsSaveable() || !buffer)
        return nullptr;
    return prototype->CreateSaved(buffer);
}

bool ObjectDatabase::HasControllerClass(int type) { return RegisteredOrNull(baseControllerClasses, type) != nullptr; }

void ObjectDatabase::CreateController(int type, AbstractThing* owner) {
    BaseController* prototype = Registered(baseControllerClasses, type, CONTROLLER_RANGE, "baseControllerClasses[type]");
    ASSERT(owner);
    BaseController* controller = prototype->CreateFor(owner);
    // The controller is attached before it is enabled, so Enable runs when the owner already has
    // it.
    owner->AddController(controller);
    controller->Enable();
}

// Only makes the controller and returns it. Unlike CreateController, it neither adds it to the
// owner nor enables it, so both are left to the caller.
BaseController* ObjectDatabase::ReadController(int type, AbstractThing* owner, DataBuffer* buffer) {
    BaseController* prototype = Registered(baseControllerClasses, type, CONTROLLER_RANGE, "baseControllerClasses[type]");
    ASSERT(owner);
    return prototype->CreateFor(owner, buffer);
}

// A strategy or task type that no prototype serves is reported and made
// into nothing: the callers go on without it.
AIStrategy* ObjectDatabase::CreateStrategy(int type, const AIStrategyData* data) {
    AIStrategy* prototype = RegisteredOrReported(aiStrategies, type, STRATEGY_RANGE, "aiStrategies[type]");
    return prototype ? prototype->CreateFromData(data) : nullptr;
}

AIStrategy* ObjectDatabase::ReadStrategy(int type, DataBuffer* buffer) {
    AIStrategy* prototype = RegisteredOrReported(aiStrategies, type, STRATEGY_RANGE, "aiStrategies[type]");
    return prototype ? prototype->CreateFromBuffer(buffer) : nullptr;
}

AITask* ObjectDatabase::CreateTask(int type, const AITaskData* data) {
    AITask* prototype = RegisteredOrReported(aiTasks, type, TASK_RANGE, "aiTasks[type]");
    return prototype ? prototype->CreateFromData(data) : nullptr;
}

AITask* ObjectDatabase::ReadTask(int type, DataBuffer* buffer) {
    AITask* prototype = RegisteredOrReported(aiTasks, type, TASK_RANGE, "aiTasks[type]");
    return prototype ? prototype->CreateFromBuffer(buffer) : nullptr;
}

// Lets a caller test a number without the report that CreateStrategy and ReadStrategy give for an
// unknown one.
bool ObjectDatabase::HasStrategy(int type) { return RegisteredOrNull(aiStrategies, type) != nullptr; }

bool ObjectDatabase::HasTask(int type) { return RegisteredOrNull(aiTasks, type) != nullptr; }

UpdateObject* ObjectDatabase::CreateUpdateObject(int type, const UpdateObjectData& data) {
    return Registered(updateObjects, type, UPDATE_RANGE, "updateObjects[type]")->CreateFromData(data);
}

UpdateObject* ObjectDatabase::ReadUpdateObject(DataBuffer* buffer) {
    // Peeked for the same reason as in ReadClassInstance: the prototype reads the record with its
    // type still in front.
    const int type = buffer->Peek<int32_t>();
    return Registered(updateObjects, type, UPDATE_RANGE, "updateObjects[type]")->CreateFromBuffer(buffer);
}

namespace {

// The text speaks of def because the number checked comes from the weapon definition, not from the
// caller.
const char* const WEAPON_CLASS_OF_DEF =
    "def->weaponClassType > INVALID_WEAPON_CLASS_TYPE && def->weaponClassType < NUMBER_OF_WEAPON_CLASS_TYPES";

} // namespace

// The weapon type selects the definition, and the definition's class selects the prototype. The
// definition is passed on, so weapon types sharing one class can still differ by their data.
Weapon* ObjectDatabase::CreateWeapon(AbstractThing* owner, int weaponType, int placementIndex) {
    const WeaponDefinition* def = WeaponDef(weaponType);
    Weapon* prototype =
        Registered(weaponClasses, def->weaponClassType, WEAPON_CLASS_OF_DEF, "weaponClasses[def->weaponClassType]");
    return prototype->CreateFor(owner, placementIndex, def);
}

// Covers both lookups that CreateWeapon and ReadWeapon assert, so a true answer means neither will
// fail on the type.
bool ObjectDatabase::HasWeaponClassFor(int weaponType) {
    const WeaponDefinition* def = RegisteredOrNull(weaponDefinitions, weaponType);
    return def && RegisteredOrNull(weaponClasses, def->weaponClassType) != nullptr;
}

// The weapon type comes from the caller, and nothing is read from the buffer before the prototype
// gets it. The definition serves only to pick the class here and is not handed on.
Weapon* ObjectDatabase::ReadWeapon(AbstractThing* owner, int weaponType, DataBuffer* buffer) {
    const WeaponDefinition* def = WeaponDef(weaponType);
    Weapon* prototype =
        Registered(weaponClasses, def->weaponClassType, WEAPON_CLASS_OF_DEF, "weaponClasses[def->weaponClassType]");
    return prototype->CreateFromBuffer(owner, buffer);
}
