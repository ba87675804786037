/*
 * Checks the linked list in which a universe keeps its things without a location, and the small
 * record of a subordinate with its goals. The list runs between two sentinels and links its
 * members by id, so the same links can be followed in another universe once the things exist
 * there. The tests add captains to universe 0, then walk, sample, write, restore and copy the
 * list. Which universe is current matters throughout, for drawing ids, for sampling and for
 * following links.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "world/NonLocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace {

constexpr int CAPTAIN_TYPE = 120;

class NonLocationListTest : public testing::Test {
protected:
    NonLocationListTest() { captainDef.objectClass = CAPTAIN_CLASS; }

    NonLocationList& List() { return *world.Universe(0).GetNonLocationList(); }

    // An id drawn by a universe; universe 0 stays current.
    ObjId Draw(int universe) {
        // A universe hands out ids only while it is the current one. Switching back to 0
        // afterwards matters too, since AddCaptain enters its thing in whichever universe is
        // current.
        world.SetCurrent(universe);
        const ObjId id = world.Universe(universe).GetExternalId();
        world.SetCurrent(0);
        return id;
    }

    // A captain under the given id, entered in the current universe and its list.
    TestThing* AddCaptain(const ObjId& id) {
        // The id may come from another universe than the one the thing is entered in; the sampling
        // test depends on that.
        NonLocationInitialState state;
        state.exactType = CAPTAIN_TYPE;
        state.objectId = id;
        auto* thing = new TestThing(CAPTAIN_CLASS, &state);
        TheCurrentUniverse().AddNonLocationObject(thing);
        return thing;
    }

    // The order of these members counts: the world is built last and torn down first, while the
    // prototype, the definition and the sandbox still exist.
    ObjectDatabaseSandbox sandbox;
    TestThing captainPrototype{CAPTAIN_CLASS};
    SuperiorDefinition captainDef{CAPTAIN_TYPE, 1};
    TestWorld world{3, 0, true};
};

} // namespace

TEST_F(NonLocationListTest, ANewListHoldsOnlyItsSentinels) {
    EXPECT_EQ(0u, List().GetCount());
    EXPECT_EQ(List().GetTail().GetId(), List().GetHead().GetNextId());
    EXPECT_EQ(List().GetHead().GetId(), List().GetTail().GetPreviousId());
    EXPECT_EQ(nullId, List().GetHead().GetPreviousId());
    EXPECT_EQ(nullId, List().GetTail().GetNextId());
    // The sentinels drew internal ids of their universe.
    EXPECT_GE(List().GetHead().GetId().Value(), ObjectArray::FirstInternalId());
    // Sample and Update assert on a sentinel, so these calls pass on an empty list only because
    // both walks leave the two ends out.
    List().SampleAll();
    List().UpdateAll();
    DataBuffer buffer;
    // Every stored item has 4 bytes in front of its data. The count takes 4 + 4 = 8 bytes and each
    // sentinel 29 + 8 * 4 = 61, which makes 130 in all.
    List().Write(&buffer);
    // The count, then two sentinel records of 21 + 8 bytes of items each.
    EXPECT_EQ(8u + 2 * (29 + 4 * 8), buffer.StoredDataSize());
}

TEST_F(NonLocationListTest, AddAppendsAndRemoveUnlinks) {
    TestThing* a = AddCaptain(Draw(0));
    TestThing* b = AddCaptain(Draw(0));
    EXPECT_EQ(2u, List().GetCount());
    EXPECT_EQ(a->GetId(), List().GetHead().GetNextId());
    EXPECT_EQ(b->GetId(), a->GetNextId());
    EXPECT_EQ(List().GetTail().GetId(), b->GetNextId());
    EXPECT_EQ(b->GetId(), List().GetTail().GetPreviousId());

    // Removal joins the neighbours, so head, a, b, tail becomes head, b, tail, and it also takes
    // the thing out of the universe's lookup. With three universes, universe 0 draws 3 first, so
    // ObjId(3) below is the id of a, given without reading a after its removal.
    List().Remove(a);
    EXPECT_EQ(1u, List().GetCount());
    EXPECT_EQ(b->GetId(), List().GetHead().GetNextId());
    EXPECT_EQ(List().GetHead().GetId(), b->GetPreviousId());
    AbstractThing* found = nullptr;
    EXPECT_FALSE(world.Universe(0).GetPointer(ObjId(3), &found));
}

TEST_F(NonLocationListTest, OnlyThingsOfTheCurrentUniverseAreSampled) {
    TestThing* own = AddCaptain(Draw(0));
    // This thing stands in the list of universe 0 under an id drawn by universe 1. Sampling goes
    // by the universe of the id and skips it, while updating reaches both things.
    TestThing* other = AddCaptain(Draw(1));
    List().SampleAll();
    List().UpdateAll();
    EXPECT_EQ(1, own->samples);
    EXPECT_EQ(0, other->samples);
    EXPECT_EQ(1, own->updates);
    EXPECT_EQ(1, other->updates);
}

TEST_F(NonLocationListTest, RestoredAndCopiedListsKeepTheirThingsAndLinks) {
    const ObjId a = AddCaptain(Draw(0))->GetId();
    const ObjId b = AddCaptain(Draw(0))->GetId();
    DataBuffer buffer;
    List().Write(&buffer);

    // Restored into universe 1, then copied from there into universe 2.
    world.SetCurrent(1);
    auto restored = std::make_unique<NonLocationList>(&buffer, &world.Universe(1));
    // The list must read exactly what it wrote; a leftover would upset whatever is stored behind
    // it.
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(2u, restored->GetCount());
    NonLocationThing* first = restored->GetHead().GetNext();
    EXPECT_EQ(a, first->GetId());
    EXPECT_EQ(b, first->GetNext()->GetId());
    EXPECT_EQ(&restored->GetTail(), first->GetNext()->GetNext());
    EXPECT_NE(&List().GetHead(), &restored->GetHead());

    auto copy = std::make_unique<NonLocationList>(*restored, &world.Universe(2));
    // The ids are the same in all three universes, but each universe has its own objects under
    // them. Universe 2 is therefore made current before the links of the copy are followed.
    world.SetCurrent(2);
    EXPECT_EQ(2u, copy->GetCount());
    EXPECT_NE(first, copy->GetHead().GetNext());
    EXPECT_EQ(b, copy->GetHead().GetNext()->GetNext()->GetId());

    // Each list is destroyed while its own universe is current, the copy under 2 and the restored
    // one under 1. Universe 0 is current again for the fixture's teardown.
    copy.reset();
    world.SetCurrent(1);
    restored.reset();
    world.SetCurrent(0);
}

TEST_F(NonLocationListTest, SentinelsRefuseWhatOnlyThingsDo) {
    // The list hands out its sentinels as const, and the calls below need a mutable one. Clone
    // returns the sentinel itself, so its result is not a second object to delete.
    NonLocationListEnd& head = const_cast<NonLocationListEnd&>(List().GetHead());
    EXPECT_EQ(&head, head.Clone());
    EXPECT_TRUE(head.RemoveController(nullptr));
    EXPECT_EQ(nullptr, head.CreateInitialState());
    EXPECT_ASSERTION(head.Sample(), "false");
    EXPECT_ASSERTION(head.Update(), "false");
    EXPECT_ASSERTION(head.CreateFromInitialState(nullptr), "false");
}

TEST(SubordinateEntry, HoldsAtMostThreeGoals) {
    SubordinateEntry entry(ObjId(7));
    // AddGoal returns the slot it filled, counted from 0. After three goals the entry is full and
    // the fourth is refused.
    EXPECT_EQ(0, entry.AddGoal(4));
    EXPECT_EQ(1, entry.AddGoal(5));
    EXPECT_EQ(2, entry.AddGoal(6));
    EXPECT_ASSERTION(entry.AddGoal(7), "numGoals < MAX_BLENDABLE_GOALS");
    EXPECT_ASSERTION(SubordinateEntry().AddGoal(-1), "_index >= 0");
    EXPECT_EQ(5, entry.GetGoalIndex(1));
    // Index 3 equals the number of goals and is the first one out of range.
    EXPECT_ASSERTION(entry.GetGoalIndex(3), "_index >= 0 && _index < numGoals");

    DataBuffer buffer;
    entry.Write(&buffer);
    // The id, the goal count and the three goals are five items of 4 bytes, each with 4 bytes in
    // front: 40 bytes.
    EXPECT_EQ(5u * 8, buffer.StoredDataSize());
    SubordinateEntry read(&buffer);
    EXPECT_EQ(ObjId(7), read.GetSubordinateId());
    EXPECT_EQ(3, read.GetNumGoals());
    EXPECT_EQ(6, read.GetGoalIndex(2));
}

TEST(SubordinateEntry, ACorruptGoalCountIsAClearError) {
    DataBuffer buffer;
    buffer.Write(ObjId(7), 4);
    // A count of 7 exceeds the three goals an entry can hold and has to be refused before any goal
    // is read, as none follow in this buffer. The 7 in the message is this count, not the id.
    buffer.Write(int32_t{7}, 4);
    EXPECT_FATAL(SubordinateEntry{&buffer}, "Corrupt subordinate entry: 7 goals");
}
