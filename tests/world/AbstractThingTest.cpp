/*
 * Checks the life of an AbstractThing: how prototypes register by class, how an instance is built
 * from an initial state, and how it is written, read, cloned, sampled and destroyed. The fixture's
 * members fill the sandboxed registries as they are constructed, so the ObjectDatabase factories
 * find the test classes when a test calls them. Joining a superior is deferred: creation posts an
 * action to the world's pending list, and the superior's table changes when that action is run.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace {

constexpr int CAPTAIN_TYPE = 120;
constexpr int FACTION_TYPE = 121;
constexpr int TEST_CONTROLLER = AI_CAPTAIN_CONTROLLER_CLASS;

// A world of one universe with a captain class and a faction class, their
// definitions, a controller class and the add-subordinate action.
class ThingTest : public testing::Test {
protected:
    // The definitions tie an exact type to its class, so a reader that has just the type can find
    // the prototype. This first increment puts universe 0 at cycle 0: things made right after it
    // report creation cycle 0, and a test that increments once more sees 1.
    ThingTest() {
        captainDef.objectClass = CAPTAIN_CLASS;
        factionDef.objectClass = FACTION_CLASS;
        factionDef.subordinateClass = CAPTAIN_CLASS;
        world.Universe(0).IncrementGameCycle();
    }

    // Takes a fresh external id on each call, so two states name two different things. The keys,
    // the superior and the state word keep their defaults until a test sets them.
    NonLocationInitialState StateFor(int exactType) {
        NonLocationInitialState state;
        state.exactType = exactType;
        state.objectId = world.Universe(0).GetExternalId();
        return state;
    }

    // The caller owns the result. The cast holds because captainPrototype, registered under
    // CAPTAIN_CLASS, is a TestThing.
    TestThing* Create(const NonLocationInitialState& state) {
        return static_cast<TestThing*>(ObjectDatabase::CreateClassInstance(CAPTAIN_CLASS, &state));
    }

    size_t Posted() { return world.Pending().size(); }

    // Members are built in this order and destroyed in reverse, so the sandbox is there before the
    // first prototype registers and outlives them.
    ObjectDatabaseSandbox sandbox;
    TestThing captainPrototype{CAPTAIN_CLASS};
    TestCommander factionPrototype{FACTION_CLASS};
    SuperiorDefinition captainDef{CAPTAIN_TYPE, 1};
    SuperiorDefinition factionDef{FACTION_TYPE, 2};
    TestController controllerPrototype{TEST_CONTROLLER};
    TestAddSubordinateAction addSubordinatePrototype;
    TestWorld world{1};
};

} // namespace

TEST_F(ThingTest, PrototypesRegisterUnderTheirClassType) {
    EXPECT_EQ(INVALID_OBJECT_TYPE, captainPrototype.GetExactType());
    EXPECT_EQ(-1, captainPrototype.GetStateWord());
    EXPECT_EQ(nullId, captainPrototype.GetId());
    // One slot for the captain and one for the faction; the controller and action prototypes do
    // not count here.
    EXPECT_EQ(2, ObjectDatabaseSandbox::Filled(Registry::Classes));
    // captainPrototype already holds the slot, so a second prototype of the same class trips the
    // check.
    EXPECT_ASSERTION(TestThing{CAPTAIN_CLASS}, "registeredClasses[type] == NULL");
    // Both bounds are exclusive: the number of class types is itself one past the last valid type.
    EXPECT_ASSERTION(TestThing{NUMBER_OF_CLASS_TYPES}, "type > INVALID_CLASS_TYPE && type < NUMBER_OF_CLASS_TYPES");
    EXPECT_ASSERTION(TestThing{INVALID_CLASS_TYPE}, "type > INVALID_CLASS_TYPE && type < NUMBER_OF_CLASS_TYPES");
    EXPECT_ASSERTION(ObjectDatabase::RegisterClass(STORY_OBJECT_CLASS, nullptr), "obj");
}

TEST_F(ThingTest, CreationFromAnInitialState) {
    NonLocationInitialState state = StateFor(CAPTAIN_TYPE);
    state.stateWord = 7;
    std::unique_ptr<TestThing> thing(Create(state));
    EXPECT_EQ(CAPTAIN_TYPE, thing->GetExactType());
    EXPECT_EQ(7, thing->GetStateWord());
    EXPECT_EQ(state.objectId, thing->GetId());
    EXPECT_EQ(nullId, thing->GetSuperiorId());
    EXPECT_EQ(0, thing->GetSubordinateIndex());
    EXPECT_EQ(nullptr, thing->GetMyController());
    EXPECT_EQ(0, thing->GetCreationCycle());
    // The state names no superior, by id or by key, so there is no action to post.
    EXPECT_EQ(0u, Posted());
    EXPECT_EQ(-1, thing->GetDefinitionClass());
    EXPECT_EQ(-1, thing->GetGeneralType());
    EXPECT_EQ(INVALID_FACTION_TYPE, thing->GetFaction());
    EXPECT_FALSE(thing->IsLocationThing());
}

TEST_F(ThingTest, CreationCycleIsZeroWithoutACurrentUniverse) {
    // The creation cycle is taken from the current universe, and with none chosen it falls back to
    // 0.
    world.multiverse().ClearCurrentUniverse();
    NonLocationInitialState state;
    state.exactType = CAPTAIN_TYPE;
    state.objectId = ObjId(40);
    std::unique_ptr<TestThing> thing(Create(state));
    EXPECT_EQ(0, thing->GetCreationCycle());
    // Takes universe 0 from cycle 0 to 1; SetCurrent then lets the next creation see that count.
    world.Universe(0).IncrementGameCycle();
    world.SetCurrent(0);
    state.objectId = ObjId(41);
    std::unique_ptr<TestThing> later(Create(state));
    EXPECT_EQ(1, later->GetCreationCycle());
}

TEST_F(ThingTest, ASuperiorIdPostsOneAddSubordinateAction) {
    const ObjId superior = world.Universe(0).GetExternalId();
    NonLocationInitialState state = StateFor(CAPTAIN_TYPE);
    // No thing was made under this id. Creation does not need a living superior: it passes the id
    // on in the action.
    state.superiorId = superior;
    state.superiorKey = 55; // ignored: the id wins
    std::unique_ptr<TestThing> thing(Create(state));
    ASSERT_EQ(1u, Posted());
    const auto* action = dynamic_cast<const TestAddSubordinateAction*>(world.Pending()[0]);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(superior, action->info.superiorId);
    EXPECT_EQ(thing->GetId(), action->info.subordinateId);
}

TEST_F(ThingTest, KeysNameObjectsAndSuperiors) {
    NonLocationInitialState factionState = StateFor(FACTION_TYPE);
    factionState.objectKey = 8;
    std::unique_ptr<AbstractThing> faction(ObjectDatabase::CreateClassInstance(FACTION_CLASS, &factionState));
    // Creation with an object key enters the thing's id under that key; a key that nobody entered
    // answers nullId.
    EXPECT_EQ(faction->GetId(), AbstractThing::LookupSuperiorKey(8));
    EXPECT_EQ(nullId, AbstractThing::LookupSuperiorKey(9));
    // The same key with the same id again is accepted.
    std::unique_ptr<AbstractThing> again(ObjectDatabase::CreateClassInstance(FACTION_CLASS, &factionState));
    EXPECT_EQ(faction->GetId(), AbstractThing::LookupSuperiorKey(8));

    NonLocationInitialState captainState = StateFor(CAPTAIN_TYPE);
    captainState.superiorKey = 8;
    std::unique_ptr<TestThing> captain(Create(captainState));
    // Key 8 is resolved while the captain is created, so the action carries the faction's id and
    // not the key.
    ASSERT_EQ(1u, Posted());
    const auto* action = dynamic_cast<const TestAddSubordinateAction*>(world.Pending()[0]);
    EXPECT_EQ(faction->GetId(), action->info.superiorId);

    captainState.objectKey = 8; // a key that names another object
    // The map holds the faction's id under 8 and the captain's id differs, so the entry is
    // refused, not replaced.
    EXPECT_ASSERTION(Create(captainState), "tmpId == GetId()");
    // Takes the object key out of play, so that the next failure comes from looking up superior
    // key 9.
    captainState.objectKey = 0;
    captainState.superiorKey = 9; // nobody under that key
    EXPECT_ASSERTION(Create(captainState), "objectMap.Lookup(info->superiorKey,tmpId)");

    AbstractThing::ClearSuperiorKeyMap();
    EXPECT_EQ(nullId, AbstractThing::LookupSuperiorKey(8));
}

// A game whose id tables start afresh (the next game of a program, or of a
// test program that runs one game after another) builds its keyed things
// again under other ids: the keys the earlier game left name nothing of it.
TEST_F(ThingTest, AGameWhoseIdsStartAfreshStartsWithoutTheKeysOfTheLast) {
    NonLocationInitialState factionState = StateFor(FACTION_TYPE);
    factionState.objectKey = 8;
    std::unique_ptr<AbstractThing> first(ObjectDatabase::CreateClassInstance(FACTION_CLASS, &factionState));
    ASSERT_EQ(first->GetId(), AbstractThing::LookupSuperiorKey(8));

    // Starting the id tables over must also empty the key map. Otherwise the next faction, which
    // brings key 8 with an id one higher than the first, would meet the old entry and trip the
    // same-id check.
    ObjectArray::ResetIds();
    const auto tables = std::make_unique<ObjectArray>(0);
    EXPECT_EQ(nullId, AbstractThing::LookupSuperiorKey(8));
    factionState.objectId = ObjId(first->GetId().Value() + 1);
    std::unique_ptr<AbstractThing> next(ObjectDatabase::CreateClassInstance(FACTION_CLASS, &factionState));
    EXPECT_EQ(next->GetId(), AbstractThing::LookupSuperiorKey(8));
}

TEST_F(ThingTest, WritingWithoutAControllerGives21BytesOfBaseItems) {
    NonLocationInitialState state = StateFor(CAPTAIN_TYPE);
    state.stateWord = 3;
    std::unique_ptr<TestThing> thing(Create(state));
    thing->SetSubordinateIndex(2);
    DataBuffer buffer;
    thing->Write(&buffer);
    // The sizes follow the order in which Write stores the items: 5 * 4 + 1 = 21.
    const unsigned baseSizes[] = {4, 4, 4, 4, 4, 1};
    unsigned total = 0;
    for (unsigned size : baseSizes) {
        buffer.ReadData(size);
        total += size;
    }
    EXPECT_EQ(21u, total);
    // The two links follow the base items, and without a controller nothing comes after them.
    buffer.ReadData(4); // prev
    buffer.ReadData(4); // next
    EXPECT_TRUE(buffer.IsReadDone());
}

TEST_F(ThingTest, BufferRoundTripWithAController) {
    std::unique_ptr<TestThing> thing(Create(StateFor(CAPTAIN_TYPE)));
    // Creating a controller attaches it to the thing and enables it once, which the counter below
    // shows.
    ObjectDatabase::CreateController(TEST_CONTROLLER, thing.get());
    auto* controller = dynamic_cast<TestController*>(thing->GetMyController());
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(1, controller->enables);
    EXPECT_EQ(thing.get(), controller->GetOwner());
    thing->SetNextId(ObjId(99));

    DataBuffer buffer;
    thing->Write(&buffer);
    // The caller gives no class: it follows from the exact type at the head of the buffer. Reading
    // also rebuilds the controller, with the copy and not the original as its owner.
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    auto* copy = dynamic_cast<TestThing*>(read.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(thing->GetId(), copy->GetId());
    EXPECT_EQ(CAPTAIN_TYPE, copy->GetExactType());
    EXPECT_EQ(ObjId(99), copy->GetNextId());
    auto* readController = dynamic_cast<TestController*>(copy->GetMyController());
    ASSERT_NE(nullptr, readController);
    EXPECT_EQ(copy, readController->GetOwner());
    EXPECT_EQ(1, readController->enables);
    EXPECT_EQ(thing->GetId(), readController->GetOwnerId());
}

TEST_F(ThingTest, ReadClassInstanceLeavesTheExactTypeForTheReader) {
    std::unique_ptr<TestThing> thing(Create(StateFor(CAPTAIN_TYPE)));
    DataBuffer buffer;
    thing->Write(&buffer);
    // Peek looks at the type without consuming it. ReadClassInstance has to leave it in place too
    // when it picks the class, since the thing reads the same item as its own first one.
    EXPECT_EQ(CAPTAIN_TYPE, buffer.Peek<int32_t>());
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    EXPECT_EQ(CAPTAIN_TYPE, read->GetExactType());
}

TEST_F(ThingTest, CopyClonesTheControllerForTheCopy) {
    // With a second increment the creation cycle is 1, so a clone that merely started at 0 would
    // be noticed.
    world.Universe(0).IncrementGameCycle();
    std::unique_ptr<TestThing> thing(Create(StateFor(CAPTAIN_TYPE)));
    ASSERT_EQ(1, thing->GetCreationCycle());
    ObjectDatabase::CreateController(TEST_CONTROLLER, thing.get());
    // The clone needs a controller of its own: a shared one could name just one of the two things
    // as its owner.
    std::unique_ptr<AbstractThing> copy(thing->Clone());
    ASSERT_NE(nullptr, copy->GetMyController());
    EXPECT_NE(thing->GetMyController(), copy->GetMyController());
    EXPECT_EQ(copy.get(), copy->GetMyController()->GetOwner());
    EXPECT_EQ(thing->GetCreationCycle(), copy->GetCreationCycle());
    // A thing takes a single controller, and the clone already has one.
    EXPECT_ASSERTION(copy->AddController(thing->GetMyController()), "newController && !baseController");
}

TEST_F(ThingTest, ReadControllerNeitherAttachesNorEnables) {
    std::unique_ptr<TestThing> thing(Create(StateFor(CAPTAIN_TYPE)));
    // Built straight from the prototype, this controller names the thing as its owner without
    // being attached to it.
    TestController written(controllerPrototype, thing.get());
    DataBuffer buffer;
    written.Write(&buffer);
    // The caller owns what comes back. Unlike CreateController, this call leaves attaching and
    // enabling to the caller.
    std::unique_ptr<BaseController> read(ObjectDatabase::ReadController(TEST_CONTROLLER, thing.get(), &buffer));
    EXPECT_EQ(nullptr, thing->GetMyController());
    EXPECT_EQ(0, dynamic_cast<TestController*>(read.get())->enables);
    EXPECT_ASSERTION(ObjectDatabase::CreateController(TEST_CONTROLLER, nullptr), "owner");
    EXPECT_ASSERTION(ObjectDatabase::CreateController(TEST_CONTROLLER + 1, thing.get()),
                     "baseControllerClasses[type]");
}

TEST_F(ThingTest, SampleRunsTheController) {
    std::unique_ptr<TestThing> thing(Create(StateFor(CAPTAIN_TYPE)));
    // With no controller there is nothing to run, and the call must cope with the null pointer.
    // The count of 1 below comes from the second call.
    thing->Sample();
    ObjectDatabase::CreateController(TEST_CONTROLLER, thing.get());
    thing->Sample();
    thing->ReceiveGameEvent(nullptr, nullId);
    auto* controller = static_cast<TestController*>(thing->GetMyController());
    EXPECT_EQ(1, controller->samples);
    EXPECT_EQ(1, controller->events);
}

TEST_F(ThingTest, InitialStateOfAThing) {
    NonLocationInitialState state = StateFor(CAPTAIN_TYPE);
    state.superiorId = ObjId(17);
    std::unique_ptr<TestThing> thing(Create(state));
    // The caller owns the filled state. Nobody runs the action that creation posted, so superior
    // 17 has not entered the thing.
    std::unique_ptr<InitialState> filled(ObjectDatabase::CreateInitialStateOf(thing.get()));
    EXPECT_NE(nullptr, dynamic_cast<NonLocationInitialState*>(filled.get()));
    EXPECT_EQ(CAPTAIN_TYPE, filled->exactType);
    EXPECT_EQ(thing->GetId(), filled->objectId);
    EXPECT_EQ(nullId, filled->superiorId); // set only when the superior enters it
    DataBuffer buffer;
    filled->Write(&buffer);
    std::unique_ptr<InitialState> read(ObjectDatabase::ReadInitialState(CAPTAIN_TYPE, &buffer));
    EXPECT_EQ(thing->GetId(), read->objectId);
}

TEST_F(ThingTest, DestroyingASubordinateLeavesItsSuperiorsTable) {
    PlayerUniverse& universe = world.Universe(0);
    universe.CreateRegions();
    const NonLocationInitialState factionState = StateFor(FACTION_TYPE);
    // The things stay raw pointers because the universe takes them over and ends them through
    // DestroyNonLocationObject.
    auto* faction = static_cast<TestCommander*>(ObjectDatabase::CreateClassInstance(FACTION_CLASS, &factionState));
    universe.AddNonLocationObject(faction);
    NonLocationInitialState captainState = StateFor(CAPTAIN_TYPE);
    captainState.superiorId = faction->GetId();
    TestThing* captain = Create(captainState);
    universe.AddNonLocationObject(captain);
    // Running the posted action enters the captain in the faction's table.
    world.Pending()[0]->Run(&universe);
    EXPECT_EQ(1, faction->GetSubordinateCount());
    // The captain must know its superior too, since destruction finds the table to leave through
    // this id.
    captain->SetSuperiorId(faction->GetId());

    universe.DestroyNonLocationObject(captain->GetId());
    EXPECT_EQ(0, faction->GetSubordinateCount());

    // A superior that is already gone is skipped.
    TestThing* orphan = Create(captainState);
    // The orphan is built from the captain's state and so reuses its id, which is free again after
    // the destruction above.
    universe.AddNonLocationObject(orphan);
    // This id names no thing, so destruction finds no table to leave and has to go on without one.
    orphan->SetSuperiorId(ObjId(12345));
    universe.DestroyNonLocationObject(orphan->GetId());
}
