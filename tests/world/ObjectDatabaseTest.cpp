/*
 * Exercises the registries that map type numbers to prototypes and definitions: how many slots
 * static initialisation fills, how registration refuses bad input, and how the create and read
 * calls get from a number to a new object. Constructing a prototype or definition with its type
 * number registers it, so tests that need their own entries declare an ObjectDatabaseSandbox
 * before them. The local subclasses hold little or no state and exist to be registered and then
 * asked for new objects. The name tests also replace entry 5 of the shared string table array and
 * put the saved copy back at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/StringDatabase.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/PhysicalDefinition.h"

// Static prototypes and definitions register during static initialisation,
// before main: the registries hold exactly those built so far. The table
// grows as the thing, action, controller, AI and weapon classes arrive. The
// located, physical and moveable thing classes are abstract bases: only
// their concrete subclasses have prototypes.
TEST(ObjectDatabase, StaticRegistrationsOfThePrototypesBuiltSoFar) {
    // The counts are exact, so adding or removing a static prototype or definition means changing
    // its row here. A row such as {Actions, 39, 37} says that type numbers 0 to 38 exist and two
    // of them are still empty.
    const struct {
        Registry registry;
        int slots;
        int registered;
    } expected[] = {
        // Energy beams and their emitters (classes 4, 5, exact types 11-13),
        // explosions (class 9, exact types 75, 76) and fires (class 10, exact type 136);
        // fall-apart chunks (34, 134) and containers (35, 135);
        // points (1, 8), jump gates (22, 58), vortices (23, 65) and beacons (24, 118).
        // The human fighter, vortex, playback and limited controllers (24, 28, 29, 30).
        // The vortex update (0); the journey's exit, enter and close actions (13-15).
        // Turrets and their guns (classes 11, 12; 11 turret and 3 gun types; action 37).
        // Projectiles (class 3, exact types 1-7) with their actions and the beam's (1, 24, 25);
        // the plasma cannons and the beam weapon (weapon classes 0-2) and the twelve weapon definitions.
        // Launch dummies (0, 0), bay doors (14, 16-21, 98, 99), double doors
        // (15, 119), bays (25, 120), planets (8, 74), orbital stations and
        // rings (16, 21; 42-47, 61-64), the central station (6, 7; 14, 15)
        // and the register-ship-with-bay action (18).
        // Fighters, their pieces and ship components (classes 2, 27, 13): 15
        // fighter, 2 piece and 7 component definitions; the tests' record
        // pilot under 11 controller classes (0-3, 12, 13, 20-22, 25, 27).
        // Missiles (class 26, exact types 9, 10, 37), the missile rack (38),
        // the launch-missile action and the missile weapons (weapon classes 3, 4).
        // Capital ships, utility ships and transports (classes 17-19): 29, 4 and 14 definitions.
        // Defensive platforms (class 20, exact types 49, 80, 88) and the
        // commanders (classes 28-33, 36; exact types 132, 133, 137-141).
        {Registry::Classes, 37, 37},      {Registry::Definitions, 142, 142}, {Registry::Actions, 39, 37},
        {Registry::Controllers, 31, 15},  {Registry::Strategies, 23, 0},     {Registry::Tasks, 15, 0},
        {Registry::UpdateObjects, 1, 1},  {Registry::WeaponClasses, 5, 5},   {Registry::WeaponDefinitions, 12, 12},
    };
    // No sandbox is declared in this test, because one would hide the static entries that are
    // being counted.
    for (const auto& e : expected) {
        EXPECT_EQ(e.slots, ObjectDatabaseSandbox::Slots(e.registry));
        EXPECT_EQ(e.registered, ObjectDatabaseSandbox::Filled(e.registry));
    }
}

namespace {

// A minimal strategy prototype. The inherited constructor takes the type number and registers the
// object, while the constructor from data builds the instances that the factory methods return.
struct Strategy : AIStrategy {
    using AIStrategy::AIStrategy;
    AIStrategy* CreateFromData(const AIStrategyData* data) const override { return new Strategy(data); }
    // The buffer is ignored, so the result carries nothing from it. The cast gives the null
    // pointer the type of the data constructor's parameter.
    AIStrategy* CreateFromBuffer(DataBuffer*) const override { return new Strategy(static_cast<const AIStrategyData*>(nullptr)); }
    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AIStrategy* Clone() const override { return new Strategy(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectTask(AIPhysicalController*) override { return false; }
    explicit Strategy(const AIStrategyData* data) : AIStrategy(data) {}
    Strategy(const Strategy&) = default;
};
// The task counterpart of Strategy, built the same way.
struct Task : AITask {
    using AITask::AITask;
    AITask* CreateFromData(const AITaskData* data) const override { return new Task(data); }
    // Since the buffer is not touched, the test below can call ReadTask with a null buffer and
    // still get a task.
    AITask* CreateFromBuffer(DataBuffer*) const override { return new Task(static_cast<const AITaskData*>(nullptr)); }
    void Write(DataBuffer* buffer) const override { WriteBase(buffer); }
    AITask* Clone() const override { return new Task(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool SelectBehavior(AIPhysicalController*) override { return false; }
    explicit Task(const AITaskData* data) : AITask(data) {}
    Task(const Task&) = default;
};
// An update object without state of its own, which reports itself done at once.
struct Updater : UpdateObject {
    using UpdateObject::UpdateObject;
    Updater() = default;
    UpdateObject* CreateFromData(const UpdateObjectData&) const override { return new Updater(); }
    // ReadUpdateObject looks at the type to choose the prototype but leaves it in the buffer, so
    // the object's reader has to consume it. Without this read the four bytes would remain and the
    // IsReadDone check below would fail.
    UpdateObject* CreateFromBuffer(DataBuffer* buffer) const override {
        int32_t type;
        buffer->Read(type);
        return new Updater();
    }
    UpdateObject* Clone() const override { return new Updater(); }
    void Apply(PhysicalThing&) override {}
    bool IsDone() const override { return true; }
    void Write(DataBuffer*) const override {}
};
// A weapon prototype that remembers the arguments of its latest CreateFor call, so that a test can
// see what CreateWeapon passed on.
struct Gun : Weapon {
    using Weapon::Weapon;
    Gun() = default;
    // The arguments are kept in the prototype the call is made on, not in the new gun, whose
    // fields stay at -1 and null.
    Weapon* CreateFor(AbstractThing*, int placementIndex, const WeaponDefinition* def) const override {
        lastIndex = placementIndex;
        lastDefinition = def;
        return new Gun();
    }
    Weapon* CreateFromBuffer(AbstractThing*, DataBuffer*) const override { return new Gun(); }
    void Update(PhysicalThing&) override {}
    Weapon* Clone() const override { return new Gun(); }
    void Fire(PhysicalThing&, bool) override {}
    // Both records are mutable because CreateFor is const and still has to write them.
    mutable int lastIndex = -1;
    mutable const WeaponDefinition* lastDefinition = nullptr;
};

// One family's registration: register(type, with an object or null).
struct Family {
    // Labels the failures of this family through SCOPED_TRACE.
    const char* name;
    // The number of slots: 0 to count - 1 are valid types, and -1 and count are the nearest
    // invalid ones.
    int count;
    // With true it registers a dummy pointer that is not null, with false a null pointer.
    std::function<void(int, bool)> registerOne;
    // The three texts are the conditions expected in the failed assertions, spelled as in the
    // registry code, so rewording a condition there means changing it here.
    const char* rangeText;
    const char* emptyText;
    const char* objectText;
};

// Gives a non-null pointer of the wanted type without constructing a T. The pointer may be stored
// and compared with null, but no member may be used through it. Each T has its own static block,
// so the pointer stays valid after the call.
template <class T>
T* Some() {
    alignas(16) static unsigned char storage[512];
    return reinterpret_cast<T*>(storage);
}

} // namespace

// The registries share one set of rules but have separate functions and condition texts, so a
// table drives the same steps through each of them.
TEST(ObjectDatabase, EveryRegistryRefusesBadNumbersSecondEntriesAndNull) {
    // The counts repeat the slot numbers of the first test and have to change together with them.
    const Family families[] = {
        {"classes", 37, [](int t, bool o) { ObjectDatabase::RegisterClass(t, o ? Some<AbstractThing>() : nullptr); },
         "type > INVALID_CLASS_TYPE && type < NUMBER_OF_CLASS_TYPES", "registeredClasses[type] == NULL", "obj"},
        {"definitions", 142,
         [](int t, bool o) { ObjectDatabase::RegisterDefinition(t, o ? Some<ObjectDefinition>() : nullptr); },
         "type > INVALID_OBJECT_TYPE && type < NUMBER_OF_EXACT_TYPES", "objectDefinitions[type] == NULL", "def"},
        {"actions", 39, [](int t, bool o) { ObjectDatabase::RegisterAction(t, o ? Some<Action>() : nullptr); },
         "type > INVALID_ACTION_TYPE && type < NUMBER_OF_ACTION_TYPES", "actionClasses[type] == NULL", "action"},
        {"controllers", 31,
         [](int t, bool o) { RegisterBaseControllerClass(t, o ? Some<BaseController>() : nullptr); },
         "type > INVALID_CONTROLLER_CLASS_TYPE && type < NUMBER_OF_CONTROLLER_CLASS_TYPES",
         "baseControllerClasses[type] == NULL", "proto"},
        {"strategies", 23, [](int t, bool o) { RegisterAIStrategy(t, o ? Some<AIStrategy>() : nullptr); },
         "(type > INVALID_AI_STRATEGY_TYPE) && (type < NUMBER_OF_AI_STRATEGY_TYPES)", "aiStrategies[type] == NULL",
         "proto"},
        {"tasks", 15, [](int t, bool o) { RegisterAITask(t, o ? Some<AITask>() : nullptr); },
         "(type > INVALID_AI_TASK_TYPE) && (type < NUMBER_OF_AI_TASK_TYPES)", "aiTasks[type] == NULL", "proto"},
        {"update objects", 1, [](int t, bool o) { RegisterUpdateObject(t, o ? Some<UpdateObject>() : nullptr); },
         "type > INVALID_UPDATE_OBJECT_TYPE && type < NUMBER_OF_UPDATE_OBJECT_TYPES", "updateObjects[type] == NULL",
         "obj != NULL"},
        {"weapon classes", 5, [](int t, bool o) { RegisterWeaponClass(t, o ? Some<Weapon>() : nullptr); },
         "type > INVALID_WEAPON_CLASS_TYPE && type < NUMBER_OF_WEAPON_CLASS_TYPES", "weaponClasses[type] == NULL",
         "weapon"},
        {"weapon definitions", 12,
         [](int t, bool o) { RegisterWeaponDefinition(t, o ? Some<WeaponDefinition>() : nullptr); },
         "type > INVALID_WEAPON_TYPE && type < NUMBER_OF_WEAPON_TYPES", "weaponDefinitions[type] == NULL",
         "weaponDef"},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        // A new sandbox for each family gives it empty slots to start from and takes the dummy
        // pointers out again before anything could call them.
        ObjectDatabaseSandbox sandbox;
        // The object is valid here, so the number alone can cause the refusal. For classes the two
        // calls use -1 and 37.
        EXPECT_ASSERTION(f.registerOne(-1, true), f.rangeText);
        EXPECT_ASSERTION(f.registerOne(f.count, true), f.rangeText);
        // The number is valid this time and the object is null. The refusal must leave slot 0
        // empty, or the registrations that follow would fail.
        EXPECT_ASSERTION(f.registerOne(0, false), f.objectText);
        f.registerOne(f.count - 1, true);
        // With a single slot, count - 1 is 0 and the call above has already filled it, so a second
        // registration would trip the empty-slot check too early. This happens for the update
        // objects.
        if (f.count > 1)
            f.registerOne(0, true);
        // Slot 0 is taken by now whatever the count, so this is the second entry that must be
        // refused.
        EXPECT_ASSERTION(f.registerOne(0, true), f.emptyText);
    }
}

namespace {

// This number and the next one, 121, both lie inside the 142 definition slots, so a failure with
// either is not about the range of the exact type.
constexpr int CAPTAIN_TYPE = 120;

// Registers one class prototype, two definitions and two actions for the factory tests. The
// sandbox has to stay the first member: it is then built before the members that register
// themselves and destroyed after them.
class FactoryTest : public testing::Test {
protected:
    // The members are complete when this body runs, so the definition is already registered when
    // it gets its class. Calls that start from an exact type find the prototype through this
    // field.
    FactoryTest() { captainDef.objectClass = CAPTAIN_CLASS; }

    ObjectDatabaseSandbox sandbox;
    TestThing captainPrototype{CAPTAIN_CLASS};
    SuperiorDefinition captainDef{CAPTAIN_TYPE, 1};
    SuperiorDefinition classlessDef{CAPTAIN_TYPE + 1, 2}; // no class yet
    TestAddSubordinateAction addSubordinate;
    // An action that CreateAction can make but the sendable calls refuse.
    TestInternalAction destroy{DESTROY_OBJECT_ACTION_TYPE};
    TestWorld world{1};
};

} // namespace

// Follows the two ways to a class prototype: directly by class number, and from an exact type
// through its definition.
TEST_F(FactoryTest, ThingsByClassType) {
    NonLocationInitialState state;
    state.exactType = CAPTAIN_TYPE;
    state.objectId = world.Universe(0).GetExternalId();
    std::unique_ptr<AbstractThing> thing(ObjectDatabase::CreateClassInstance(CAPTAIN_CLASS, &state));
    EXPECT_NE(nullptr, dynamic_cast<TestThing*>(thing.get()));
    // There are 37 classes, numbered 0 to 36, so 37 is the first number past the end.
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(37, &state),
                     "type > INVALID_CLASS_TYPE && type < NUMBER_OF_CLASS_TYPES");
    // The fighter class is registered statically, but the sandbox hides it. The number is
    // therefore in range and its slot is null, which is a different assertion from the one above.
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(FIGHTER_CLASS, &state), "registeredClasses[type]");
    std::unique_ptr<InitialState> empty(ObjectDatabase::CreateInitialState(CAPTAIN_TYPE));
    EXPECT_NE(nullptr, dynamic_cast<NonLocationInitialState*>(empty.get()));
    // Exact type 121 has a definition, so the lookup gets as far as its class. That was not set
    // and lies outside the valid range, which is why the text speaks of a class type.
    EXPECT_ASSERTION(ObjectDatabase::CreateInitialState(CAPTAIN_TYPE + 1),
                     "type > INVALID_CLASS_TYPE && type < NUMBER_OF_CLASS_TYPES");
}

TEST_F(FactoryTest, ActionsByType) {
    const AddSubordinateInfo info(ObjId(1), ObjId(2));
    // CreateAction accepts both kinds of action. CreateSendableAction also requires the prototype
    // to be a SendableAction, and the internal one fails that cast.
    std::unique_ptr<Action> internal(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, info));
    std::unique_ptr<Action> sendable(ObjectDatabase::CreateAction(ADD_SUBORDINATE_ACTION_TYPE, info));
    EXPECT_EQ(ADD_SUBORDINATE_ACTION_TYPE, sendable->GetType());
    std::unique_ptr<SendableAction> made(ObjectDatabase::CreateSendableAction(ADD_SUBORDINATE_ACTION_TYPE, info));
    EXPECT_NE(nullptr, made);
    EXPECT_ASSERTION(ObjectDatabase::CreateSendableAction(DESTROY_OBJECT_ACTION_TYPE, info),
                     "dynamic_cast<SendableAction*>(actionClasses[type])");
    // 6 and 21 are in range with nothing registered in the sandbox, while 39 and -1 lie just
    // outside the 39 slots. The two situations have different assertions.
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(6, info), "actionClasses[type] != NULL");
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(21, info), "actionClasses[type] != NULL");
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(39, info), "type > INVALID_ACTION_TYPE && type < NUMBER_OF_ACTION_TYPES");
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(-1, info), "type > INVALID_ACTION_TYPE && type < NUMBER_OF_ACTION_TYPES");
    // The cast selects the overload that reads from a buffer.
    EXPECT_ASSERTION(ObjectDatabase::CreateSendableAction(ADD_SUBORDINATE_ACTION_TYPE, static_cast<DataBuffer*>(nullptr)),
                     "buffer != NULL");

    // A round trip: the made action writes itself and the buffer overload rebuilds it. The
    // subordinate id 2 must survive, so Write and the reader have to agree on the layout.
    DataBuffer buffer;
    made->Write(&buffer);
    std::unique_ptr<SendableAction> read(ObjectDatabase::CreateSendableAction(ADD_SUBORDINATE_ACTION_TYPE, &buffer));
    EXPECT_EQ(ObjId(2), static_cast<TestAddSubordinateAction*>(read.get())->info.subordinateId);
}

// The Try calls answer null where the plain calls assert, because the numbers in these records
// come from another machine and may be anything.
TEST_F(FactoryTest, RecordsFromAPeerWithUnknownNumbersAreDropped) {
    // Things: an exact type out of range, without a definition, or whose
    // class has no prototype; and a buffer too short to hold the type.
    for (int exactType : {-1, 142, 5, CAPTAIN_TYPE + 1}) {
        // -1 and 142 lie outside the table, 5 is in range but empty in the sandbox, and 121 has a
        // definition without a usable class. The lookup has to stop at a different point for these
        // cases and give null each time.
        DataBuffer buffer;
        buffer.Write(int32_t{exactType}, 4);
        EXPECT_EQ(nullptr, ObjectDatabase::TryReadClassInstance(&buffer)) << exactType;
    }
    DataBuffer empty;
    EXPECT_EQ(nullptr, ObjectDatabase::TryReadClassInstance(&empty));

    // A well-formed record must still be read, or a function that refused everything would pass
    // the checks above.
    NonLocationInitialState state;
    state.exactType = CAPTAIN_TYPE;
    state.objectId = world.Universe(0).GetExternalId();
    std::unique_ptr<AbstractThing> thing(ObjectDatabase::CreateClassInstance(CAPTAIN_CLASS, &state));
    DataBuffer good;
    thing->Write(&good);
    std::unique_ptr<AbstractThing> read(ObjectDatabase::TryReadClassInstance(&good));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(thing->GetId(), read->GetId());

    // Actions: a type out of range, without a prototype, or internal.
    DataBuffer actionBuffer;
    // The buffer is still empty, so these refusals have to rest on the type alone. The destroy
    // action has a prototype, but not a sendable one.
    for (int type : {-1, 39, 6, int{DESTROY_OBJECT_ACTION_TYPE}})
        EXPECT_EQ(nullptr, ObjectDatabase::TryCreateSendableAction(type, &actionBuffer)) << type;
    // The registered prototype writes itself here, which is enough for a valid record.
    addSubordinate.Write(&actionBuffer);
    std::unique_ptr<SendableAction> action(ObjectDatabase::TryCreateSendableAction(ADD_SUBORDINATE_ACTION_TYPE, &actionBuffer));
    EXPECT_NE(nullptr, action);
}

// The prototypes take the last valid number of their registries, for example 22 of 23 strategies
// and 4 of 5 weapon classes, so the upper end of each range is used as well.
TEST(ObjectDatabase, StrategiesTasksUpdateObjectsAndWeapons) {
    ObjectDatabaseSandbox sandbox;
    Strategy strategy(22);
    Task task(14);
    Updater updater(0);
    Gun gun(4);
    // The second argument is the weapon class: 9 leads to the gun, which is class 4. Type 10 names
    // class 5, one past the end. Its registration still succeeds, because the class is checked
    // when a weapon is created.
    WeaponDefinition beam(9, 4);
    WeaponDefinition broken(10, 5);

    std::unique_ptr<AIStrategy> s(ObjectDatabase::CreateStrategy(22, nullptr));
    EXPECT_NE(nullptr, s);
    // Slot 0 is empty in the sandbox, and the assertion comes before the null buffer matters.
    EXPECT_ASSERTION(ObjectDatabase::ReadStrategy(0, nullptr), "aiStrategies[type]");
    EXPECT_ASSERTION(ObjectDatabase::CreateStrategy(23, nullptr),
                     "(type > INVALID_AI_STRATEGY_TYPE) && (type < NUMBER_OF_AI_STRATEGY_TYPES)");
    std::unique_ptr<AITask> t(ObjectDatabase::ReadTask(14, nullptr));
    EXPECT_NE(nullptr, t);
    EXPECT_ASSERTION(ObjectDatabase::CreateTask(15, nullptr),
                     "(type > INVALID_AI_TASK_TYPE) && (type < NUMBER_OF_AI_TASK_TYPES)");

    // The buffer holds nothing but the type, so it is finished once the updater's own reader has
    // taken those four bytes.
    DataBuffer buffer;
    buffer.Write(int32_t{0}, 4);
    std::unique_ptr<UpdateObject> u(ObjectDatabase::ReadUpdateObject(&buffer));
    EXPECT_TRUE(buffer.IsReadDone()); // the type stayed for the object's own reader
    EXPECT_ASSERTION(RegisterUpdateObject(1, &updater),
                     "type > INVALID_UPDATE_OBJECT_TYPE && type < NUMBER_OF_UPDATE_OBJECT_TYPES");

    // CreateWeapon finds definition 9, takes class 4 from it and calls CreateFor on the gun with
    // the placement index 3 and that definition.
    std::unique_ptr<Weapon> w(ObjectDatabase::CreateWeapon(nullptr, 9, 3));
    EXPECT_EQ(3, gun.lastIndex);
    EXPECT_EQ(&beam, gun.lastDefinition);
    // The lookup returns the registered definition itself and not a copy, so the addresses are
    // compared.
    EXPECT_EQ(&beam, WeaponDef(9));
    EXPECT_ASSERTION(ObjectDatabase::CreateWeapon(nullptr, 10, 0),
                     "def->weaponClassType > INVALID_WEAPON_CLASS_TYPE && def->weaponClassType < NUMBER_OF_WEAPON_CLASS_TYPES");
    // 12 is past the last weapon type, while 0 below is valid but has no definition in the
    // sandbox.
    EXPECT_ASSERTION(WeaponDef(12), "type > INVALID_WEAPON_TYPE && type < NUMBER_OF_WEAPON_TYPES");
    EXPECT_ASSERTION(WeaponDef(0), "weaponDefinitions[type]");
}

// A sample of the mapping that includes both ends of the exact types, 0 and 141. Neighbouring
// types may differ and distant ones may share a group: 14, 21 and 82 all give 14.
TEST(ObjectDatabase, ModelGroups) {
    const struct {
        int exactType, group;
    } cases[] = {{0, 8},   {9, 18},  {10, 18}, {11, 8},  {14, 14}, {21, 14},  {82, 14},  {22, 11}, {30, 8},
                 {57, 11}, {66, 3},  {74, 19}, {77, 17}, {85, 8},  {89, 18},  {92, 23},  {94, 22}, {96, 21},
                 {101, 2}, {106, 5}, {108, 4}, {110, 1}, {113, 6}, {114, 9},  {115, 13}, {116, 12},
                 {121, 24}, {141, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(c.group, ObjectDatabase::GetModelGroup(c.exactType)) << c.exactType;
}

TEST(ObjectDatabase, ViewerRecordsAndChecksums) {
    DataBuffer buffer(4096);
    const unsigned char record[376] = {7};
    // The record length depends on the kind: 376 bytes follow kind 1 and 368 follow kind 3. The
    // reader must take the right number, or the second record would start at the wrong place and
    // the buffer would not end exactly.
    for (int kind : {1, 3}) {
        buffer.Write(int32_t{kind}, 4);
        buffer.WriteData(record, kind == 1 ? 376 : 368);
    }
    buffer.BeginRead();
    // The result points past the kind to the record's own bytes, so its first byte is 7 and not 1.
    EXPECT_EQ(7, *static_cast<const unsigned char*>(ObjectDatabase::ReadViewerRecord(&buffer)));
    ObjectDatabase::ReadViewerRecord(&buffer);
    EXPECT_TRUE(buffer.IsReadDone());

    // The checksum is a plain sum of unsigned bytes held in a wider type: 255 + 255 + 2 = 512.
    // Signed bytes would give 0, and a sum kept in one byte would also wrap to 0.
    const unsigned char bytes[] = {0xFF, 0xFF, 2};
    EXPECT_EQ(512u, ObjectDatabase::DataChecksum(bytes, 3));
}

TEST(ObjectDatabase, ObjectNamesComeFromTheObjectNamesTable) {
    // This is a reference to the live table, so the changes below are visible to the database
    // until the saved copy is assigned back.
    StringTable& names = StringDatabase::stringTableArray[5];
    const StringTable saved = names;
    names.keys = {"Probe", "Raider Fighter"};
    names.values = {"", ""};
    // The bounds check uses this number, so it has to match the number of keys. Index 1 is then
    // the last valid one and 2 is refused.
    names.tableSize = 2;
    EXPECT_STREQ("Raider Fighter", ObjectDatabase::GetObjectName(1));
    EXPECT_ASSERTION(ObjectDatabase::GetObjectName(2), "stringIndex < stringTableArray[arrayIndex].tableSize");
    // Reached even after a failed EXPECT. An ASSERT form above would return early and leave the
    // changed table to later tests.
    names = saved;
}

// The cockpit names its target by sub-type: a type of one sub-type by its own
// name; the checked form answers null for whatever it cannot name.
TEST(ObjectDatabase, SubTypeNamesFallBackToTheObjectName) {
    ObjectDatabaseSandbox sandbox;
    StringTable& names = StringDatabase::stringTableArray[5];
    const StringTable saved = names;
    names.keys = {"Probe", "Raider Fighter", "Carrier"};
    names.values = {"", "", ""};
    names.tableSize = 3;
    // A definition enters itself under its type; the sandbox takes it out.
    PhysicalDefinition single(1, 1);
    single.numSubTypes = 1;
    PhysicalDefinition several(2, 2);
    // With more than one sub-type the object name is no longer enough, and a name has to come from
    // a sub-type table.
    several.numSubTypes = 3;

    // The single sub-type 0 falls back to the key at the index of the exact type, here 1.
    EXPECT_STREQ("Raider Fighter", ObjectDatabase::GetObjectSubTypeName(1, 0));
    // One sub-type means that 0 is the sole valid number. The plain form asserts on 1, while the
    // checked form below returns null for the same pair.
    EXPECT_ASSERTION(ObjectDatabase::GetObjectSubTypeName(1, 1), "subType >= 0 && subType < def->numSubTypes");
    // The last three cases have no definition to look at: 4 is empty in the sandbox, and -5 and
    // 100000 lie outside the table, so the number must be checked before it is used as an index.
    struct Case {
        int exactType, subType;
        const char* name;
    } cases[] = {
        {1, 0, "Raider Fighter"}, {1, 1, nullptr}, {1, -1, nullptr}, {2, 1, nullptr}, // no sub-type table loaded
        {4, 0, nullptr},          {-5, 0, nullptr}, {100000, 0, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = ObjectDatabase::FindObjectSubTypeName(c.exactType, c.subType);
        if (c.name)
            EXPECT_STREQ(c.name, name) << c.exactType << "/" << c.subType;
        else
            EXPECT_EQ(nullptr, name) << c.exactType << "/" << c.subType;
    }
    names = saved;
}
