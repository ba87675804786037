// The commanders: which things each takes as subordinates, their creation
// records and saved records, and the melee layout's command hierarchy built
// from its records as the game start builds it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

#include "command/Commanders.h"
#include "command/Formation.h"
#include "foundation/DataBuffer.h"
#include "sim/Action.h"
#include "sim/MeleeScenario.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/GeneratedIdentity.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "world/InitialState.h"
#include "world/NonLocationThing.h"
#include "world/ObjectDatabase.h"

namespace {

// Copies just the stored bytes into a vector, so a record can be compared as a whole and stays
// usable after the buffer is read or written again.
std::vector<unsigned char> Bytes(const DataBuffer& buffer) {
    return {buffer.Data(), buffer.Data() + buffer.StoredDataSize()};
}

// The fresh buffer is left in its default mode, so the record carries a tag for each item. Two
// records are comparable only if both were written in the same mode.
std::vector<unsigned char> RecordOf(const AbstractThing& thing) {
    DataBuffer out;
    thing.Write(&out);
    return Bytes(out);
}

// One universe with the program's own commander classes and definitions.
class Commanders : public testing::Test {
protected:
    Commanders() {
        world.SetCurrent(0);
        // Things post their add-subordinate actions from the first cycle on.
        while (world.Universe(0).GameCycle() < 0)
            world.Universe(0).IncrementGameCycle();
    }

    // A commander made from its creation record as the create action makes
    // it: with an id of the universe, entered into it when `placed`.
    SuperiorThing* Make(int exactType, bool placed = true, uint16_t key = 0, uint16_t superiorKey = 0) {
        // The state must be of the class that belongs to the exact type, because the commander's
        // constructor casts it back. The fields have to be filled in before the instance is
        // created, since creation is what reads them.
        std::unique_ptr<InitialState> state(ObjectDatabase::CreateInitialState(exactType));
        state->exactType = exactType;
        state->objectId = world.Universe(0).GetExternalId();
        state->addToUniverse = placed ? 1 : 0;
        state->objectKey = key;
        state->superiorKey = superiorKey;
        AbstractThing* made = ObjectDatabase::CreateClassInstance(ObjectDef(exactType)->objectClass, state.get());
        // With addToUniverse at 0 the universe does not hold the thing, so the fixture keeps it
        // until the test ends. A placed commander must not be put in this list.
        if (!placed)
            unplaced.emplace_back(made);
        // The cast gives null if the type's class is not a commander. The tests use the result
        // without checking it, so Make is for commander types only.
        return dynamic_cast<SuperiorThing*>(made);
    }

    GeneratedIdentity identity;
    TestWorld world{1, 0, true};
    // Declared after the world and therefore destroyed before it: unplaced commanders go while
    // their universe still exists.
    std::vector<std::unique_ptr<AbstractThing>> unplaced;
};

// Listed from the top of the hierarchy down. The count matters too: the placement test makes one
// of each and expects seven things in the universe.
const int COMMANDER_TYPES[] = {STORY_EXACT_TYPE,   FACTION_EXACT_TYPE, BATTLE_GROUP_EXACT_TYPE, TASK_GROUP_EXACT_TYPE,
                               CAPTAIN_EXACT_TYPE, SQUADRON_EXACT_TYPE, FORMATION_EXACT_TYPE};

} // namespace

TEST_F(Commanders, EachTakesTheClassBelowItAndTheCaptainItsShipsToo) {
    // Candidates that stand for a thing of an exact type: only the type's
    // definition is looked at.
    const auto candidate = [](int exactType) {
        // The class type is deliberately an invalid one, so an answer can come only from the exact
        // type set here.
        NonLocationInitialState state;
        state.exactType = exactType;
        return std::make_unique<TestThing>(INVALID_CLASS_TYPE, &state);
    };
    // Each row asks one commander about one exact type. The false rows cover skipped levels and
    // wrong directions: a story takes a faction but not a battle group, and a captain takes a
    // squadron but neither the formation below it nor the task group above it.
    const struct {
        int commander;
        int subordinate;
        bool taken;
    } cases[] = {
        {CAPTAIN_EXACT_TYPE, 14, true},                      // the central station
        {CAPTAIN_EXACT_TYPE, 28, true},                      // a capital ship
        {CAPTAIN_EXACT_TYPE, SQUADRON_EXACT_TYPE, true},
        {CAPTAIN_EXACT_TYPE, FORMATION_EXACT_TYPE, false},
        {CAPTAIN_EXACT_TYPE, 34, false},                     // a fighter
        {CAPTAIN_EXACT_TYPE, 87, false},                     // a transport
        {CAPTAIN_EXACT_TYPE, TASK_GROUP_EXACT_TYPE, false},
        {STORY_EXACT_TYPE, FACTION_EXACT_TYPE, true},
        {STORY_EXACT_TYPE, BATTLE_GROUP_EXACT_TYPE, false},
        {FACTION_EXACT_TYPE, BATTLE_GROUP_EXACT_TYPE, true},
        {BATTLE_GROUP_EXACT_TYPE, TASK_GROUP_EXACT_TYPE, true},
        {TASK_GROUP_EXACT_TYPE, CAPTAIN_EXACT_TYPE, true},
        {TASK_GROUP_EXACT_TYPE, SQUADRON_EXACT_TYPE, false},
        {SQUADRON_EXACT_TYPE, FORMATION_EXACT_TYPE, true},
        {SQUADRON_EXACT_TYPE, 34, false},
        {FORMATION_EXACT_TYPE, 34, true},
        {FORMATION_EXACT_TYPE, 96, true},
        {FORMATION_EXACT_TYPE, 28, false},
    };
    for (const auto& c : cases) {
        // Made unplaced, so the eighteen rows leave no commanders behind in the universe.
        const SuperiorThing* commander = Make(c.commander, false);
        // The temporary candidate lives until the end of the full expression, which is long enough
        // for the raw pointer passed to the check.
        EXPECT_EQ(c.taken, commander->IsValidSubordinate(candidate(c.subordinate).get()))
            << c.commander << " over " << c.subordinate;
    }
}

TEST_F(Commanders, APlacedCommanderIsInItsUniverseAndFliesWithoutAController) {
    for (int type : COMMANDER_TYPES) {
        SCOPED_TRACE(type);
        SuperiorThing* placed = Make(type);
        AbstractThing* found = nullptr;
        // Looking the id up and comparing pointers shows that the universe holds this very object,
        // not merely something with an equal id.
        EXPECT_TRUE(world.Universe(0).GetPointer(placed->GetId(), &found));
        EXPECT_EQ(placed, found);
        EXPECT_EQ(type, placed->GetExactType());
        // No controller class is registered in this test, so creation leaves the commander without
        // one. The last test of this suite covers the other case.
        EXPECT_EQ(nullptr, placed->GetBaseController());

        SuperiorThing* apart = Make(type, false);
        // The id was drawn from the same universe, yet the lookup fails: having an id does not
        // enter a thing, only addToUniverse does.
        EXPECT_FALSE(world.Universe(0).GetPointer(apart->GetId(), &found));
    }
    // One entry for each of the seven types. The seven unplaced ones made in the same loop must
    // not show up here.
    EXPECT_EQ(7u, world.Universe(0).GetNonLocationList()->GetCount());
}

TEST_F(Commanders, SavedCopiedAndRecordedCommandersReadBackAsTheyWere) {
    for (int type : COMMANDER_TYPES) {
        SCOPED_TRACE(type);
        SuperiorThing* commander = Make(type, false);
        // The reference bytes come from a buffer of their own, because the one written next is
        // used up by reading.
        const std::vector<unsigned char> record = RecordOf(*commander);

        DataBuffer in;
        commander->Write(&in);
        std::unique_ptr<AbstractThing> back(ObjectDatabase::ReadClassInstance(&in));
        // Nothing may be left over: a reader that takes fewer bytes than the writer stored would
        // spoil whatever follows in a longer stream.
        EXPECT_TRUE(in.IsReadDone());
        // typeid on the dereferenced pointers compares the dynamic classes, so an object rebuilt
        // as a mere base class fails.
        EXPECT_EQ(typeid(*commander), typeid(*back));
        // Comparing whole records also covers saved fields that have no getter.
        EXPECT_EQ(record, RecordOf(*back));

        std::unique_ptr<AbstractThing> copy(commander->Clone());
        EXPECT_EQ(typeid(*commander), typeid(*copy));
        EXPECT_EQ(record, RecordOf(*copy));

        // The opposite direction to Make: the creation record is derived from a living commander
        // and must carry its id and type.
        std::unique_ptr<InitialState> state(ObjectDatabase::CreateInitialStateOf(commander));
        EXPECT_EQ(commander->GetId(), state->objectId);
        EXPECT_EQ(type, state->exactType);
    }
}

TEST_F(Commanders, AFormationKeepsItsPatternInItsRecord) {
    FormationInitialState state;
    state.exactType = FORMATION_EXACT_TYPE;
    state.objectId = world.Universe(0).GetExternalId();
    state.addToUniverse = 0;
    // Any value but 4 would do, since 4 is what a default record holds. With 10, a formation that
    // ignored its record would be noticed.
    state.formationType = 10;
    std::unique_ptr<AbstractThing> made(ObjectDatabase::CreateClassInstance(FORMATION_CLASS, &state));
    const auto& formation = dynamic_cast<const Formation&>(*made);
    EXPECT_EQ(10, formation.GetFormationType());
    // Without fighters there is no leader to take a size from, so the pattern falls back to the
    // default unit length.
    EXPECT_EQ(nullId, formation.GetFlightLeaderId());
    EXPECT_EQ(Formation::DEFAULT_PATTERN_UNIT_LENGTH, formation.GetPatternUnitLength());

    // The commander's record, then 4 + 4 + 8 + 9 x 24 bytes, each a tagged item.
    DataBuffer out;
    formation.Write(&out);
    // The story's record serves as the plain commander record, so the formation's extra bytes can
    // be counted on top of it.
    const size_t commanderRecord = RecordOf(*Make(STORY_EXACT_TYPE, false)).size();
    // Twelve items follow: three single values and nine offsets of 24 bytes each. With a 4-byte
    // tag per item that makes 48 + 16 + 216 = 280 bytes more than the story's record.
    EXPECT_EQ(commanderRecord + 12 * 4 + 4 + 4 + 8 + 9 * 24, out.StoredDataSize());
    std::unique_ptr<AbstractThing> back(ObjectDatabase::ReadClassInstance(&out));
    EXPECT_EQ(10, dynamic_cast<const Formation&>(*back).GetFormationType());
    EXPECT_EQ(RecordOf(formation), RecordOf(*back));
}

TEST_F(Commanders, CreationRecordsReadBackAsTheirOwnClass) {
    for (int type : COMMANDER_TYPES) {
        SCOPED_TRACE(type);
        std::unique_ptr<InitialState> state(ObjectDatabase::CreateInitialState(type));
        state->exactType = type;
        // Distinct values in the three fields make a swapped order of reading or writing visible.
        state->objectKey = 11301;
        state->superiorKey = 11501;
        state->stateWord = 11;
        DataBuffer out;
        // The mode has to be set before writing. The same buffer is then read back, so both sides
        // agree on the missing tags.
        out.SetUntagged();
        state->Write(&out);
        const std::vector<unsigned char> record = Bytes(out);
        // The type is passed in by the caller; in the layout it likewise stands ahead of the
        // record.
        std::unique_ptr<InitialState> back(ObjectDatabase::ReadInitialState(type, &out));
        EXPECT_TRUE(out.IsReadDone());
        EXPECT_EQ(typeid(*state), typeid(*back));
        // Cloning the record that was read back, not the first one, lets the single byte
        // comparison at the end check both the reading and the clone.
        std::unique_ptr<InitialState> copy(back->Clone());
        EXPECT_EQ(typeid(*state), typeid(*copy));
        DataBuffer again;
        again.SetUntagged();
        copy->Write(&again);
        EXPECT_EQ(record, Bytes(again));
    }
    // A formation's record is the commander's and its formation type.
    SuperiorInitialState commander;
    FormationInitialState formation;
    DataBuffer a, b;
    a.SetUntagged();
    b.SetUntagged();
    commander.Write(&a);
    formation.Write(&b);
    // An assertion that stops the test, because the copy below reads four bytes past the
    // commander's part and needs them to be there.
    ASSERT_EQ(a.StoredDataSize() + 4, b.StoredDataSize());
    int32_t formationType = 0;
    // The formation type comes last, so it starts where the plain commander record ends. Copying
    // the bytes avoids reading an integer through a possibly unaligned pointer.
    std::memcpy(&formationType, b.Data() + a.StoredDataSize(), 4);
    EXPECT_EQ(4, formationType);
}

TEST_F(Commanders, AWrongCreationRecordIsReported) {
    // The exact type is right but the record's class is too general, so the failure comes from the
    // cast in the commander's own constructor.
    NonLocationInitialState plain;
    plain.exactType = CAPTAIN_EXACT_TYPE;
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(CAPTAIN_CLASS, &plain),
                     "dynamic_cast<const CaptainInitialState*>(info)");
    plain.exactType = FORMATION_EXACT_TYPE;
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(FORMATION_CLASS, &plain),
                     "dynamic_cast<const FormationInitialState*>(info)");
    // The same check when a record is filled in: a story must not write itself into a faction's
    // record.
    SuperiorThing* story = Make(STORY_EXACT_TYPE, false);
    FactionInitialState faction;
    EXPECT_ASSERTION(story->GetInitialState(&faction), "dynamic_cast<StoryInitialState*>(state)");
}

// The melee layout's commanders, made from its records in order and tied
// by their keys through the add-subordinate actions they post, form the two
// sides' trees under the story.
TEST_F(Commanders, TheLayoutsCommandersFormTheTwoSidesTrees) {
    DataBuffer layout;
    layout.SetUntagged();
    WriteMeleeLayout(&layout);
    layout.Rewind();
    std::map<uint16_t, SuperiorThing*> byKey;
    for (;;) {
        int32_t exactType = 0;
        // Each entry is an exact type followed by its creation record, and a type of -1 ends the
        // list.
        layout.Read(exactType);
        if (exactType == -1)
            break;
        // The record is read before it is known whether it is wanted, since reading it is what
        // moves the buffer on to the next entry.
        std::unique_ptr<InitialState> state(ObjectDatabase::ReadInitialState(exactType, &layout));
        if (!dynamic_cast<SuperiorInitialState*>(state.get()))
            continue; // the located things are the game start's
        state->objectId = world.Universe(0).GetExternalId();
        AbstractThing* made = ObjectDatabase::CreateClassInstance(ObjectDef(exactType)->objectClass, state.get());
        // Keys must be unique among the commanders. A repeated one would replace the earlier entry
        // and the count below would fall short of 31.
        byKey[state->objectKey] = dynamic_cast<SuperiorThing*>(made);
    }
    EXPECT_EQ(31u, byKey.size()); // five free formations and the hierarchy's 26
    // The links are made only after all commanders exist, so it does not matter which of a pair
    // came first in the layout.
    for (Action* action : world.Pending())
        EXPECT_TRUE(action->Execute(&world.Universe(0)));

    // Uses at() so that an unknown key throws instead of quietly adding a null commander to the
    // map.
    const auto subordinates = [&](uint16_t key) {
        std::vector<ObjId> ids;
        for (int i = 0; i < byKey.at(key)->GetNumSubordinates(); ++i)
            ids.push_back(byKey.at(key)->GetSubordinateId(i));
        return ids;
    };
    // The ids are compared as a sequence, so the order of subordinates under a superior is checked
    // as well.
    const auto ids = [&](std::initializer_list<uint16_t> keys) {
        std::vector<ObjId> result;
        for (uint16_t key : keys)
            result.push_back(byKey.at(key)->GetId());
        return result;
    };
    // The first side can be followed down one branch through all seven levels: 9999, 11801, 11701,
    // 11601, 11501, 11301, 11201.
    EXPECT_EQ(ids({11801, 21801}), subordinates(9999));
    EXPECT_EQ(ids({11701}), subordinates(11801));
    EXPECT_EQ(ids({11601}), subordinates(11701));
    EXPECT_EQ(ids({11501, 11502, 11503, 11504}), subordinates(11601));
    EXPECT_EQ(ids({11301}), subordinates(11501));
    EXPECT_EQ(ids({11201}), subordinates(11301));
    EXPECT_EQ(ids({21501, 21502, 21503, 21505, 21506}), subordinates(21601));
    EXPECT_EQ(ids({21303}), subordinates(21503));
    EXPECT_EQ(ids({21203}), subordinates(21303));
    EXPECT_TRUE(subordinates(21505).empty()); // its cruiser is a located thing
    for (uint16_t free : {1, 2, 3, 4, 3900})
        EXPECT_EQ(nullId, byKey.at(free)->GetSuperiorId()) << free;
    EXPECT_EQ(byKey.at(21601)->GetId(), byKey.at(21506)->GetSuperiorId());
    // Indices start at zero: 21506 is the fifth subordinate of 21601, hence 4. The subordinate's
    // own index has to agree with the superior's table.
    EXPECT_EQ(4, byKey.at(21506)->GetSubordinateIndex());
}

// Once the command AI registers its controllers, each commander made from a
// creation record gets the controller of its own class (the story too, in a
// game that is not networked); without a registered class it gets none.
template <class C>
void ExpectsItsController(TestWorld& world, int exactType, int objectClass, int controllerClass) {
    SCOPED_TRACE(exactType);
    // Fetched before the sandbox starts and then registered again inside it.
    ObjectDefinition* definition = ObjectDef(exactType);
    // Only this test's prototypes are registered while the sandbox lives.
    ObjectDatabaseSandbox sandbox;
    ObjectDatabase::RegisterDefinition(exactType, definition);
    const C prototype(objectClass);
    std::unique_ptr<InitialState> state(prototype.CreateInitialState());
    state->exactType = exactType;
    state->objectId = world.Universe(0).GetExternalId();
    state->addToUniverse = 0;
    std::unique_ptr<AbstractThing> bare(prototype.CreateFromInitialState(state.get()));
    // Made before a controller prototype exists, this one shows the case without a registered
    // class.
    EXPECT_EQ(nullptr, bare->GetBaseController());

    // The one relevant change between the two creations. Declared before the led commander, the
    // prototype is also destroyed after it.
    const TestController controllerPrototype(controllerClass);
    state->objectId = world.Universe(0).GetExternalId();
    std::unique_ptr<AbstractThing> led(prototype.CreateFromInitialState(state.get()));
    auto* controller = dynamic_cast<TestController*>(led->GetBaseController());
    // In this helper the assertion ends only the helper itself, so the calling test still goes on
    // to the next commander class.
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(controllerClass, controller->GetClassType());
    // Creation must enable the controller exactly once, not merely attach it.
    EXPECT_EQ(1, controller->enables);
}

TEST_F(Commanders, ACommanderCreatesTheControllerOfItsClassWhenThereIsOne) {
    ExpectsItsController<Story>(world, STORY_EXACT_TYPE, STORY_OBJECT_CLASS, AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS);
    ExpectsItsController<Faction>(world, FACTION_EXACT_TYPE, FACTION_CLASS, AI_FACTION_CONTROLLER_CLASS);
    ExpectsItsController<BattleGroup>(world, BATTLE_GROUP_EXACT_TYPE, BATTLEGROUP_CLASS,
                                      AI_BATTLEGROUP_CONTROLLER_CLASS);
    ExpectsItsController<TaskGroup>(world, TASK_GROUP_EXACT_TYPE, TASKGROUP_CLASS, AI_TASKGROUP_CONTROLLER_CLASS);
    ExpectsItsController<Captain>(world, CAPTAIN_EXACT_TYPE, CAPTAIN_CLASS, AI_CAPTAIN_CONTROLLER_CLASS);
    ExpectsItsController<Squadron>(world, SQUADRON_EXACT_TYPE, SQUADRON_CLASS, AI_SQUADRON_CONTROLLER_CLASS);
    ExpectsItsController<Formation>(world, FORMATION_EXACT_TYPE, FORMATION_CLASS, AI_FORMATION_CONTROLLER_CLASS);
}
