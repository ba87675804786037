#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TestWorld.h"
#include "world/ObjId.h"
#include "world/ObjectArray.h"

TEST(ObjId, PartsEqualityAndNull) {
    TestWorld world(4);
    const ObjId five(5);
    const ObjId fiveThree(5, 3);
    EXPECT_EQ(5, five.Value());
    EXPECT_EQ(1, five.GetPlayerNum());
    EXPECT_EQ(0u, five.ComponentId());
    EXPECT_EQ(3u, fiveThree.ComponentId());
    EXPECT_NE(five, fiveThree);
    // Equality ignores the player part.
    EXPECT_EQ(fiveThree, ObjId::FromWord(5u | (7u << 16) | (3u << 20)));
    EXPECT_TRUE(ObjId(0, 3).IsNull());
    EXPECT_TRUE(!nullId);
    ObjId cleared = fiveThree;
    cleared.Clear();
    EXPECT_EQ(nullId, cleared);
    EXPECT_EQ(0, cleared.GetPlayerNum());
}

TEST(ObjId, UniverseTests) {
    TestWorld world(4, 2);
    const ObjId madeByTwo(6);
    EXPECT_TRUE(madeByTwo.IsCurrentUniverse());
    EXPECT_TRUE(madeByTwo.IsLocalUniverse());
    world.SetCurrent(1);
    EXPECT_FALSE(madeByTwo.IsCurrentUniverse());
    EXPECT_TRUE(madeByTwo.IsLocalUniverse());
}

struct RangeCase {
    int universes;
    int numberOfIds, firstExternal, lastExternal, firstInternal, lastInternal;
};

// CTest names a case by how it prints, rather than by its raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.universes << "_universes"; }

class IdRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(IdRanges, FollowTheUniverseCount) {
    const RangeCase c = GetParam();
    TestWorld world(c.universes);
    EXPECT_EQ(c.universes, ObjectArray::UniverseCount());
    EXPECT_EQ(c.numberOfIds, ObjectArray::NumberOfIds());
    EXPECT_EQ(c.firstExternal, ObjectArray::FirstExternalId());
    EXPECT_EQ(c.lastExternal, ObjectArray::LastExternalId());
    EXPECT_EQ(c.firstInternal, ObjectArray::FirstInternalId());
    EXPECT_EQ(c.lastInternal, ObjectArray::LastInternalId());
}

INSTANTIATE_TEST_SUITE_P(Counts, IdRanges,
                         testing::Values(RangeCase{4, 65532, 4, 32763, 32764, 65531},
                                         RangeCase{1, 65535, 1, 32766, 32767, 65534},
                                         RangeCase{15, 65521, 15, 32759, 32760, 65534}));

TEST(ObjectArray, UniverseTwoOfFourDrawsItsOwnIndices) {
    TestWorld world(4, 2);
    PlayerUniverse& u = world.Universe(2);
    EXPECT_EQ(6, u.GetExternalId().Value());
    EXPECT_EQ(10, u.GetExternalId().Value());
    EXPECT_EQ(14, u.GetExternalId().Value());
    const ObjId internal = u.GetInternalId();
    EXPECT_EQ(32766, internal.Value());
    EXPECT_EQ(2, internal.GetPlayerNum());
    EXPECT_EQ(32770, u.GetInternalId().Value());
}

TEST(ObjectArray, TakingAnIdOfAnotherUniverseIsRefused) {
    TestWorld world(4, 2);
    EXPECT_ASSERTION(world.Universe(1).GetExternalId(), "ObjId(idIndex).IsCurrentUniverse()");
}

// A program that reads an id another program drew takes that very index off
// its list, wherever it stands there; an index in use, of the other range,
// or one of the last two of its list is refused and nothing changes.
TEST(ObjectArray, AnIdDrawnElsewhereIsClaimedOffItsFreeList) {
    TestWorld world(2, 0);
    const int tail = ObjectArray::LastExternalId() - 1;
    EXPECT_TRUE(ObjectArray::ClaimExternalId(ObjId(2))) << "the head";
    EXPECT_TRUE(ObjectArray::ClaimExternalId(ObjId(10))) << "one further down";
    const struct {
        const char* what;
        ObjId id;
    } refused[] = {
        {"claimed already", ObjId(2)},
        {"below the range", ObjId(1)},
        {"of the internal range", ObjId(ObjectArray::FirstInternalId())},
        {"the list's tail", ObjId(tail)},
        {"the one before the tail", ObjId(tail - 2)},
        {"a component", ObjId(12, 1)},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(ObjectArray::ClaimExternalId(r.id)) << r.what;
    // The list goes on where the claims left it.
    for (int expected : {4, 6, 8, 12})
        EXPECT_EQ(expected, world.Universe(0).GetExternalId().Value());
    EXPECT_TRUE(ObjectArray::ClaimExternalId(ObjId(tail - 4)));
}

// A stand-in object: the array never looks inside what it holds.
struct Dummy {
    alignas(8) unsigned char bytes[64];
    AbstractThing* get() { return reinterpret_cast<AbstractThing*>(bytes); }
};

TEST(ObjectArray, IdIsReusedOnlyAfterEveryUniverseCountedIt) {
    TestWorld world(2, 0);
    Dummy thing;
    const ObjId id = world.Universe(0).GetExternalId();
    EXPECT_EQ(2, id.Value());
    world.Universe(0).AddLocationPointer(id, thing.get());
    world.Universe(1).AddLocationPointer(id, thing.get());
    world.Universe(0).RemoveFromObjectArray(id);
    // Removed in one universe of two: the index is not free yet.
    AbstractThing* found = nullptr;
    EXPECT_FALSE(world.Universe(0).GetPointer(id, &found));
    EXPECT_TRUE(world.Universe(1).GetPointer(id, &found));
    world.SetCurrent(1);
    world.Universe(1).RemoveFromObjectArray(id);
    world.SetCurrent(0);
    // Free again, but at the tail: every other index of universe 0 is handed
    // out first, and the list keeps its last two.
    const int idsOfUniverse = (ObjectArray::LastExternalId() - ObjectArray::FirstExternalId() + 1) / 2;
    for (int i = 0; i < idsOfUniverse - 2; ++i)
        ASSERT_NE(id, world.Universe(0).GetExternalId());
    EXPECT_ASSERTION(world.Universe(0).GetExternalId(),
                     "externalFreeListHeads[playerNumber] != externalFreeListTails[playerNumber]");
}

TEST(ObjectArray, ReleaseCountsACreationAndADeletion) {
    TestWorld world(2, 0);
    Dummy thing;
    const ObjId id = world.Universe(0).GetExternalId();
    world.Universe(0).AddLocationPointer(id, thing.get());
    world.Universe(1).ReleaseId(id);
    world.Universe(0).RemoveFromObjectArray(id);
    // Freed, so its counts start again: two more creations are allowed.
    world.Universe(0).AddLocationPointer(id, thing.get());
    world.Universe(1).AddLocationPointer(id, thing.get());
    EXPECT_ASSERTION(world.Universe(1).AddLocationPointer(id, thing.get()), "!objects[id.Value()]");
}

TEST(ObjectArray, AFreeListGivesOutAllButItsLastTwo) {
    TestWorld world(15, 0);
    const int listLength = (ObjectArray::LastExternalId() - ObjectArray::FirstExternalId() + 1) / 15;
    for (int i = 0; i < listLength - 2; ++i)
        world.Universe(0).GetExternalId();
    EXPECT_ASSERTION(world.Universe(0).GetExternalId(),
                     "externalFreeListHeads[playerNumber] != externalFreeListTails[playerNumber]");
    // The refused take changed nothing: it is refused again.
    EXPECT_ASSERTION(world.Universe(0).GetExternalId(),
                     "externalFreeListHeads[playerNumber] != externalFreeListTails[playerNumber]");
}

TEST(ObjectArray, AddChecksItsId) {
    TestWorld world(1);
    Dummy thing;
    EXPECT_ASSERTION(world.Universe(0).AddLocationPointer(nullId, thing.get()), "!id.IsNull()");
    EXPECT_ASSERTION(world.Universe(0).AddLocationPointer(ObjId(5, 1), thing.get()), "id.ComponentId() == 0");
    EXPECT_ASSERTION(world.Universe(0).AddLocationPointer(ObjId(5), nullptr), "obj");
}

TEST(ObjectArray, LookupOfTheLastIndexFindsNothing) {
    TestWorld world(1);
    AbstractThing* found = reinterpret_cast<AbstractThing*>(1);
    EXPECT_FALSE(world.Universe(0).GetPointer(ObjId(65535), &found));
    EXPECT_EQ(nullptr, found);
}

TEST(ObjectArray, ComponentsAreNumberedUnderTheirRoot) {
    TestWorld world(1);
    ObjectArray::SetBaseComponentId(ObjId(40));
    EXPECT_EQ(ObjId(40, 1), ObjectArray::NextComponentId());
    EXPECT_EQ(ObjId(40, 2), ObjectArray::NextComponentId());
    EXPECT_EQ(ObjId(40, 3), ObjectArray::NextComponentId());
    EXPECT_EQ(ObjId(41, 1), ObjectArray::NextComponentIdOf(ObjId(41)));
    // A new base starts its own count; the old root goes on from its own, so
    // that a part it gains later (a fire where it is hit) takes no number
    // its first parts have.
    ObjectArray::SetBaseComponentId(ObjId(50));
    EXPECT_EQ(ObjId(50, 1), ObjectArray::NextComponentId());
    EXPECT_EQ(ObjId(40, 4), ObjectArray::NextComponentIdOf(ObjId(40)));
    // So does a part made on its own under the root's index.
    ObjectArray::SetBaseComponentId(ObjId(40, 4));
    EXPECT_EQ(ObjId(40, 5), ObjectArray::NextComponentIdOf(ObjId(40)));
    // A thing made again under index 40 numbers its parts from 1.
    ObjectArray::SetBaseComponentId(ObjId(40));
    EXPECT_EQ(ObjId(40, 1), ObjectArray::NextComponentId());
    EXPECT_ASSERTION(ObjectArray::SetBaseComponentId(nullId), "baseComponentId > 0");
}

// A program runs its own universe some cycles ahead of the others, so the
// universes of one root draw the numbers of its later parts (fires, beams) in
// another order in every program: each universe draws the same numbers in
// every order all the same. Those numbers travel in actions to every
// universe, so no two universes draw one; the parts the root was built with
// are numbered alike in every universe.
TEST(ObjectArray, EveryUniverseDrawsTheNumbersOfARootsLaterPartsForItselfAndNoneAnotherDraws) {
    const std::vector<std::vector<int>> orders = {{0, 0, 1, 1, 2, 2}, {1, 2, 0, 2, 1, 0}, {2, 1, 1, 0, 0, 2}};
    std::vector<std::vector<ObjId>> first;
    for (const std::vector<int>& order : orders) {
        TestWorld world(3);
        // Each universe makes root 40 with two parts.
        for (int u = 0; u < 3; ++u) {
            world.SetCurrent(u);
            ObjectArray::SetBaseComponentId(ObjId(40));
            EXPECT_EQ(ObjId(40, 1), ObjectArray::NextComponentId());
            EXPECT_EQ(ObjId(40, 2), ObjectArray::NextComponentId());
        }
        std::vector<std::vector<ObjId>> gained(3);
        for (int u : order) {
            world.SetCurrent(u);
            gained[size_t(u)].push_back(ObjectArray::NextGainedComponentIdOf(ObjId(40)));
        }
        if (first.empty())
            first = gained;
        EXPECT_EQ(first, gained) << "each universe draws alike in any order";
        std::set<unsigned> numbers;
        for (const std::vector<ObjId>& ids : gained)
            for (const ObjId& id : ids) {
                EXPECT_EQ(40, id.Value());
                EXPECT_GT(id.ComponentId(), 2u) << "past the parts it was built with";
                EXPECT_TRUE(numbers.insert(id.ComponentId()).second)
                    << "component " << id.ComponentId() << " drawn twice";
            }
        // A saved game holds the written universe's numbering; read back,
        // every universe goes on from it, still each with its own numbers.
        world.SetCurrent(1);
        const unsigned last = ObjectArray::NextGainedComponentIdOf(ObjId(40)).ComponentId();
        DataBuffer saved(1 << 20);
        ObjectArray::WriteIds(&saved);
        ASSERT_TRUE(ObjectArray::ReadIds(&saved));
        numbers.clear();
        for (int u = 0; u < 3; ++u) {
            world.SetCurrent(u);
            const unsigned next = ObjectArray::NextGainedComponentIdOf(ObjId(40)).ComponentId();
            EXPECT_GT(next, last);
            EXPECT_TRUE(numbers.insert(next).second) << next;
        }
    }
}

// A game of one universe numbers a root's later parts on from its first ones.
TEST(ObjectArray, OneUniverseNumbersARootsLaterPartsOneAfterAnother) {
    TestWorld world(1);
    ObjectArray::SetBaseComponentId(ObjId(40));
    ObjectArray::NextComponentId();
    EXPECT_EQ(ObjId(40, 2), ObjectArray::NextGainedComponentIdOf(ObjId(40)));
    EXPECT_EQ(ObjId(40, 3), ObjectArray::NextGainedComponentIdOf(ObjId(40)));
}

// A root that lives the whole game takes a number for every fire where it is
// hit: after 4095 its numbers go round from 1, never to 0 (its own id).
TEST(ObjectArray, AfterComponent4095TheNumbersGoRoundFromOne) {
    TestWorld world(1);
    ObjectArray::SetBaseComponentId(ObjId(40));
    ObjId last;
    for (int i = 0; i < 4095; ++i)
        last = ObjectArray::NextComponentId();
    EXPECT_EQ(4095u, last.ComponentId());
    EXPECT_EQ(ObjId(40, 1), ObjectArray::NextComponentId());
    EXPECT_EQ(ObjId(40, 2), ObjectArray::NextComponentIdOf(ObjId(40)));
}

namespace {

// The id state of a game in progress, written into a buffer.
void WriteStateInProgress(TestWorld& world, DataBuffer& buffer) {
    world.Universe(0).GetExternalId();
    world.Universe(0).GetInternalId();
    ObjectArray::SetBaseComponentId(ObjId(8));
    ObjectArray::NextComponentId();
    ObjectArray::WriteIds(&buffer);
}

// The stored bytes of the id state with one 4-byte value replaced.
std::vector<unsigned char> Patched(const DataBuffer& buffer, unsigned offset, uint32_t value) {
    std::vector<unsigned char> bytes(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

// Offsets in the tagged buffer: eight 4-byte items (8 bytes each), then the
// id records item, the counters item and the four list tables.
constexpr unsigned ValueOffset(int item) { return 8 * item + 4; }
constexpr unsigned RECORDS = 8 * 8 + 4;
constexpr unsigned COUNTERS = RECORDS + 65535 * 4 + 4;
constexpr unsigned EXTERNAL_HEADS = COUNTERS + 65535 * 2 + 4;

} // namespace

TEST(ObjectArray, IdStateRoundTrips) {
    TestWorld world(4);
    DataBuffer saved(1 << 20);
    WriteStateInProgress(world, saved);
    EXPECT_EQ(8u * 8 + (4 + 262140) + (4 + 131070) + 4 * (4 + 32), saved.StoredDataSize());
    const ObjId next = world.Universe(0).GetExternalId();
    ASSERT_TRUE(ObjectArray::ReadIds(&saved));
    // Restored: the same id is drawn again.
    EXPECT_EQ(next, world.Universe(0).GetExternalId());
    EXPECT_EQ(ObjId(8, 2), ObjectArray::NextComponentId());
}

struct Corruption {
    const char* what;
    unsigned offset;
    uint32_t value;
};

// Printed, as CTest shows it, by what it damages: its raw bytes hold an address.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.what; }

class BadIdState : public testing::TestWithParam<Corruption> {};

TEST_P(BadIdState, IsRejectedAndChangesNothing) {
    TestWorld world(4);
    DataBuffer saved(1 << 20);
    WriteStateInProgress(world, saved);
    std::vector<unsigned char> bytes = Patched(saved, GetParam().offset, GetParam().value);
    const ObjId next = world.Universe(0).GetExternalId();
    DataBuffer bad(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_FALSE(ObjectArray::ReadIds(&bad));
    EXPECT_EQ(4, ObjectArray::UniverseCount());
    EXPECT_EQ(next.Value() + 4, world.Universe(0).GetExternalId().Value());
}

INSTANTIATE_TEST_SUITE_P(
    Corruptions, BadIdState,
    testing::Values(Corruption{"no universes", ValueOffset(0), 0}, Corruption{"16 universes", ValueOffset(0), 16},
                    Corruption{"wrong id count", ValueOffset(2), 65535},
                    Corruption{"wrong external range", ValueOffset(4), 40000},
                    Corruption{"component base out of range", ValueOffset(7), 70000},
                    Corruption{"create count above the universes", RECORDS + 4 * 100, 0x00680009},
                    Corruption{"link into another universe", RECORDS + 4 * 8, 0x00050000},
                    Corruption{"link beyond the ids", RECORDS + 4 * 8, 0xFFFF0000u},
                    Corruption{"component counter beyond 4095", COUNTERS + 2 * 100, 4096},
                    Corruption{"taken id with a successor", RECORDS + 4 * 4, 8u << 16},
                    Corruption{"free id with a creation count", RECORDS + 4 * 12, (16u << 16) | 1},
                    Corruption{"head outside its range", EXTERNAL_HEADS, 0x00010001}),
    [](const testing::TestParamInfo<Corruption>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ObjectArray, AShortOrMisframedIdStateIsRejected) {
    TestWorld world(4);
    DataBuffer saved(1 << 20);
    WriteStateInProgress(world, saved);
    std::vector<unsigned char> bytes(saved.Data(), saved.Data() + saved.StoredDataSize());
    DataBuffer shortState(bytes.data(), static_cast<unsigned>(bytes.size() - 1));
    EXPECT_FALSE(ObjectArray::ReadIds(&shortState));
    std::vector<unsigned char> misframed = Patched(saved, RECORDS - 4, 262136);
    DataBuffer misframedState(misframed.data(), static_cast<unsigned>(misframed.size()));
    EXPECT_FALSE(ObjectArray::ReadIds(&misframedState));
    EXPECT_EQ(4, ObjectArray::UniverseCount());
}

TEST(ObjectArray, ACyclicFreeListIsRejected) {
    TestWorld world(1);
    DataBuffer saved(1 << 20);
    WriteStateInProgress(world, saved);
    // Index 10's successor becomes 5: the external list loops.
    std::vector<unsigned char> bytes = Patched(saved, RECORDS + 4 * 10, 5u << 16);
    DataBuffer bad(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_FALSE(ObjectArray::ReadIds(&bad));
}

namespace {

std::vector<unsigned char> FreshIdStateAfter(int earlierUniverses) {
    {
        TestWorld earlier(earlierUniverses);
        earlier.Universe(0).GetExternalId();
        ObjectArray::SetBaseComponentId(ObjId(earlierUniverses * 3));
    }
    TestWorld world(4);
    DataBuffer buffer(1 << 20);
    ObjectArray::WriteIds(&buffer);
    return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

} // namespace

TEST(ObjectArray, ANewGamesIdStateHoldsNothingOfAnEarlierGame) {
    EXPECT_EQ(FreshIdStateAfter(1), FreshIdStateAfter(15));
}
