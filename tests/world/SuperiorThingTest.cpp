/*
 * Checks the tables of subordinates and goals that a commander keeps. The fixture sets up
 * prototypes and definitions for a faction and its captains, creates things through the object
 * database and hands them to the universe. A subordinate knows its superior's id and its own
 * index, the superior holds an entry for it, and adding, removing and destroying must keep both
 * ends in step. Entries name goals by their index in the commander's goal table. The last tests
 * save, restore and copy commanders and initial states, down to equal bytes and separately owned
 * goals and directives.
 */
#include <gtest/gtest.h>

#include <memory>

#include "command/Directive.h"
#include "command/Goal.h"
#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace {

constexpr int CAPTAIN_TYPE = 120;
constexpr int FACTION_TYPE = 121;

// The sub type doubles as a mark that tells the goals apart later. AddGoal takes over the goal
// returned here, so the tests do not delete it.
Goal* MakeGoal(int subType) {
    SquadronGoalData data(subType, SQUADRON_GOAL_TYPE);
    data.goalObjectId = ObjId(40 + subType);
    return Goal::CreateFromData(&data);
}

// The cast is unchecked and fits because MakeGoal makes squadron goals.
int SubTypeOf(const Goal* goal) { return static_cast<const SquadronGoal*>(goal)->GetSubType(); }

// One universe with a faction that commands captains.
class SuperiorTest : public testing::Test {
protected:
    SuperiorTest() {
        captainDef.objectClass = CAPTAIN_CLASS;
        factionDef.objectClass = FACTION_CLASS;
        factionDef.subordinateClass = CAPTAIN_CLASS;
        world.Universe(0).CreateRegions();
        // Needs the definitions filled in above. The cast is valid because the instance comes from
        // factionPrototype, the TestCommander set up for this class.
        faction = static_cast<TestCommander*>(Make(FACTION_CLASS, FACTION_TYPE));
    }

    AbstractThing* Make(int classType, int exactType) {
        NonLocationInitialState state;
        state.exactType = exactType;
        state.objectId = world.Universe(0).GetExternalId();
        auto* thing = static_cast<NonLocationThing*>(ObjectDatabase::CreateClassInstance(classType, &state));
        world.Universe(0).AddNonLocationObject(thing);
        return thing;
    }
    AbstractThing* Captain() {
        AbstractThing* captain = Make(CAPTAIN_CLASS, CAPTAIN_TYPE);
        faction->AddSubordinate(captain->GetId());
        return captain;
    }

    // Construction follows this order, so the prototypes and definitions exist before the world
    // and are destroyed after it.
    ObjectDatabaseSandbox sandbox;
    TestThing captainPrototype{CAPTAIN_CLASS};
    TestCommander factionPrototype{FACTION_CLASS};
    SuperiorDefinition captainDef{CAPTAIN_TYPE, 1};
    SuperiorDefinition factionDef{FACTION_TYPE, 2};
    TestWorld world{1};
    TestCommander* faction = nullptr;
};

} // namespace

TEST_F(SuperiorTest, IndicesStayDenseThroughAddAndRemove) {
    AbstractThing* a = Captain();
    AbstractThing* b = Captain();
    AbstractThing* c = Captain();
    EXPECT_EQ(0, a->GetSubordinateIndex());
    EXPECT_EQ(1, b->GetSubordinateIndex());
    EXPECT_EQ(2, c->GetSubordinateIndex());
    EXPECT_EQ(faction->GetId(), b->GetSuperiorId());

    // Removal closes the gap: c moves from index 2 to 1, and b loses both its superior id and its
    // index. Otherwise the table and the things would disagree.
    faction->RemoveSubordinate(b->GetId());
    EXPECT_EQ(2, faction->GetNumSubordinates());
    EXPECT_EQ(0, a->GetSubordinateIndex());
    EXPECT_EQ(1, c->GetSubordinateIndex());
    EXPECT_EQ(c->GetId(), faction->GetSubordinateId(1));
    EXPECT_EQ(nullId, b->GetSuperiorId());
    EXPECT_EQ(-1, b->GetSubordinateIndex());
    EXPECT_EQ(-1, faction->FindSubordinate(b->GetId()));

    // A new subordinate goes to the end; a destroyed one leaves the table.
    faction->AddSubordinate(b->GetId());
    EXPECT_EQ(2, b->GetSubordinateIndex());
    world.Universe(0).DestroyNonLocationObject(a->GetId());
    EXPECT_EQ(0, c->GetSubordinateIndex());
    EXPECT_EQ(1, b->GetSubordinateIndex());
}

// A peer's record may pair a superior with any thing: one of a type that has
// no definition (or one out of every type's range) is no subordinate, and
// asking is no assertion.
TEST_F(SuperiorTest, AThingOfNoDefinedTypeServesUnderNobody) {
    // 120 + 7 = 127 has no definition, and the second lies past the last type. The class used
    // below is the one the faction commands, so the type alone is the reason for the refusal.
    for (int type : {CAPTAIN_TYPE + 7, NUMBER_OF_EXACT_TYPES + 5}) {
        SCOPED_TRACE(type);
        // Kept out of the universe, which would ask for its definition.
        NonLocationInitialState state;
        state.exactType = type;
        state.objectId = world.Universe(0).GetExternalId();
        std::unique_ptr<AbstractThing> stranger(ObjectDatabase::CreateClassInstance(CAPTAIN_CLASS, &state));
        EXPECT_FALSE(faction->IsValidSubordinate(stranger.get()));
    }
}

TEST_F(SuperiorTest, WhatMayNotJoinOrLeaveIsAnAssertion) {
    AbstractThing* captain = Captain();
    // The captain already serves the faction, and a thing has one superior at a time.
    EXPECT_ASSERTION(faction->AddSubordinate(captain->GetId()), "abstractThing->GetSuperiorId().IsNull()");
    EXPECT_ASSERTION(faction->AddSubordinate(nullId), "_subordinateId != nullId");
    // A faction commands captains, so another faction is of the wrong class. As it never got into
    // the table, removing or updating it finds no entry.
    AbstractThing* other = Make(FACTION_CLASS, FACTION_TYPE);
    EXPECT_FALSE(faction->IsValidSubordinate(other));
    EXPECT_ASSERTION(faction->AddSubordinate(other->GetId()), "IsValidSubordinate(abstractThing)");
    EXPECT_ASSERTION(faction->RemoveSubordinate(other->GetId()), "found");
    EXPECT_ASSERTION(faction->UpdateSubordinateEntry(SubordinateEntry(other->GetId())), "foundSubordinate == true");
    EXPECT_ASSERTION(faction->GetSubordinateGoal(0, 0), "_index >= 0 && _index < numGoals");
    EXPECT_ASSERTION(faction->GetSubordinateId(1), "(_index >= 0) && (_index < num)");
}

TEST_F(SuperiorTest, EntriesNameGoalsOfTheTable) {
    AbstractThing* a = Captain();
    Captain();
    for (int i = 0; i < 3; ++i)
        faction->AddGoal(MakeGoal(i));
    SubordinateEntry entry(a->GetId());
    // An entry keeps indices into the goal table in the order they were added, so 2 before 0 comes
    // back as goal 2 first. Goal i was made with sub type i, which lets the sub type stand in for
    // the index.
    entry.AddGoal(2);
    entry.AddGoal(0);
    faction->UpdateSubordinateEntry(entry);
    EXPECT_EQ(2, faction->GetSubordinateNumGoals(0));
    EXPECT_EQ(0, faction->GetSubordinateNumGoals(1));
    EXPECT_EQ(2, SubTypeOf(faction->GetSubordinateGoal(0, 0)));
    EXPECT_EQ(0, SubTypeOf(faction->GetSubordinateGoal(0, 1)));
    faction->DeleteGoals();
    EXPECT_EQ(0, faction->GetNumGoals());
}

TEST_F(SuperiorTest, ASavedCommanderReadsBackWithItsEntriesAndGoals) {
    AbstractThing* a = Captain();
    Captain();
    for (int i = 0; i < 4; ++i)
        faction->AddGoal(MakeGoal(i));
    SubordinateEntry entry(a->GetId());
    entry.AddGoal(0);
    entry.AddGoal(2);
    faction->UpdateSubordinateEntry(entry);

    DataBuffer out;
    faction->Write(&out);
    out.Rewind();
    std::unique_ptr<TestCommander> back(new TestCommander(&out));
    EXPECT_TRUE(out.IsReadDone());
    ASSERT_EQ(2, back->GetNumSubordinates());
    ASSERT_EQ(4, back->GetNumGoals());
    EXPECT_EQ(a->GetId(), back->GetSubordinateId(0));
    EXPECT_EQ(0, back->GetSubordinateEntry(0).GetGoalIndex(0));
    EXPECT_EQ(2, back->GetSubordinateEntry(0).GetGoalIndex(1));
    EXPECT_EQ(0, back->GetSubordinateNumGoals(1));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(SQUADRON_GOAL_TYPE, back->GetGoal(i)->GetType());
        EXPECT_EQ(i, SubTypeOf(back->GetGoal(i)));
    }
    DataBuffer again;
    back->Write(&again);
    EXPECT_EQ(out.StoredDataSize(), again.StoredDataSize());
    EXPECT_EQ(0, memcmp(out.Data(), again.Data(), out.StoredDataSize()));
    back->SetSuperiorId(nullId); // not in the universe: nothing to leave
}

TEST_F(SuperiorTest, ACorruptSavedCommanderIsRefusedWhenRead) {
    faction->AddGoal(MakeGoal(1));
    DataBuffer out;
    faction->Write(&out);
    std::vector<unsigned char> bytes(out.Data(), out.Data() + out.StoredDataSize());
    // The goal's type item is the last but two: make it a type nobody reads.
    const size_t typeAt = bytes.size() - 3 * 8 + 4;
    bytes[typeAt] = 9;
    DataBuffer in(bytes.data(), unsigned(bytes.size()));
    in.SetChecked(true);
    EXPECT_THROW(TestCommander{&in}, DataBufferError);
}

TEST_F(SuperiorTest, ACopyOwnsItsOwnGoals) {
    faction->AddGoal(MakeGoal(5));
    std::unique_ptr<TestCommander> copy(static_cast<TestCommander*>(faction->Clone()));
    // If the copy shared the goal pointers, this would delete the faction's goal too and leave the
    // faction with a dangling pointer.
    copy->DeleteGoals();
    ASSERT_EQ(1, faction->GetNumGoals());
    EXPECT_EQ(5, SubTypeOf(faction->GetGoal(0)));
}

TEST(SuperiorInitialStateTest, TheDirectiveIsOptionalAndOwned) {
    SuperiorInitialState plain;
    DataBuffer out;
    plain.Write(&out);
    NonLocationInitialState base;
    DataBuffer baseOut;
    base.Write(&baseOut);
    EXPECT_EQ(baseOut.StoredDataSize() + 4 + 1, out.StoredDataSize()); // a tagged flag byte

    SuperiorInitialState withDirective;
    NewGoalsDirectiveData data;
    withDirective.directive = Directive::CreateFromData(&data);
    out.Clear();
    withDirective.Write(&out);
    out.Rewind();
    SuperiorInitialState back(&out);
    EXPECT_TRUE(out.IsReadDone());
    ASSERT_NE(nullptr, back.directive);
    EXPECT_EQ(NEW_GOALS_DIRECTIVE_TYPE, back.directive->GetType());
    std::unique_ptr<InitialState> copy(back.Clone());
    // The clone needs a directive of its own: two states owning the same one would both delete it.
    EXPECT_NE(back.directive, static_cast<SuperiorInitialState&>(*copy).directive);
}
