/*
 * Tests a region of space: the lists it keeps of its members, its saving, loading and copying, and
 * the data it writes for counting and drawing. Members have two orders: that in which they joined,
 * and that along the X axis, held as a list of left and right extent nodes and as a chain of
 * things following the left nodes. A re-sort brings the X order up to date, after which collisions
 * can be detected and Generate can walk the chain. Copies and loaded regions go to a second
 * universe, where things carry the same ids as their originals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/DataBuffer.h"
#include "platform/sys/Clock.h"
#include "sim/SpaceRegion.h"
#include "sound/Sfx3DManager.h"
#include "tests/fakes/CaseName.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/world/LocatedWorld.h"

namespace {

using V = Vector3d<double>;
using Node = std::pair<LocationThing*, int>;

// Two universes: things are made in universe 0; saved or copied regions
// arrive in universe 1.
class SpaceRegionTest : public LocatedWorld {
protected:
    SpaceRegionTest() : LocatedWorld(2) {}

    // The members on the xAxisNext chain, in its order.
    static std::vector<LocationThing*> Chain(SpaceRegion& region) {
        std::vector<LocationThing*> chain;
        // A region not sorted yet has a null link at its head, so the walk stops at null as well
        // as at the tail and then gives an empty chain.
        for (LocationThing* t = region.GetHead().GetXAxisNext(); t && t != &region.GetTail(); t = t->GetXAxisNext())
            chain.push_back(t);
        return chain;
    }
    // The node list as owner and type, head to tail.
    static std::vector<Node> Nodes(SpaceRegion& region) {
        std::vector<Node> nodes;
        // Starts at the head's left node and ends at the node without a next. The sentinels are
        // included with two nodes each, so the members' nodes run from index 2 and stop short of
        // the last two.
        for (NodeRef n{&region.GetHead(), LEFT_NODE};; n = n.Next()) {
            nodes.emplace_back(n.owner, n.type);
            if (!n.HasNext()) break;
        }
        return nodes;
    }
    // A thing owned by its region (not by the fixture).
    TestMover* MakeOwned(int regionId, const V& position, int raceType = 1) {
        MoveableInitialState state;
        state.exactType = TypeOf(OBB_COLLISION);
        state.objectId = Universe().GetExternalId();
        state.transform.SetTranslation(position);
        state.spaceRegionId = regionId;
        state.raceType = raceType;
        auto* thing = new TestMover(&state);
        // Registered under its id and moved once before it joins the region. From then on the
        // region deletes it, so the pointer must not also go into the fixture's `things`, or it
        // would be deleted twice.
        Universe().AddLocationPointer(thing->GetId(), thing);
        thing->Move();
        Region(regionId).AddObject(thing);
        return thing;
    }
    // Moves a thing's extent along X to [left, left + width].
    static void PlaceX(LocationThing* thing, double left, double width = 1.0) {
        thing->SetExtents(V(left, 0, 0), V(left + width, 1, 1));
    }
};

} // namespace

TEST_F(SpaceRegionTest, AnEmptyRegionIsItsFourSentinelNodesAndCountsNothing) {
    SpaceRegion& region = Region(7);
    const auto nodes = Nodes(region);
    ASSERT_EQ(4u, nodes.size());
    EXPECT_EQ(&region.GetHead(), nodes[1].first);
    EXPECT_EQ(RIGHT_NODE, nodes[1].second);
    EXPECT_EQ(&region.GetTail(), nodes[3].first);
    EXPECT_EQ(nullptr, region.GetHead().GetXAxisNext());
    region.Update();
    EXPECT_EQ(&region.GetTail(), region.GetHead().GetXAxisNext());
    region.Generate();

    DataBuffer counts;
    // Untagged, the items stand without their 4-byte lengths, so PeekAt can use plain offsets. The
    // 764 bytes are 191 words of 4: the region's number first, then 190 counters.
    counts.SetUntagged();
    region.WriteObjectCounts(&counts);
    ASSERT_EQ(SpaceRegion::COUNTS_RECORD_SIZE, counts.StoredDataSize());
    EXPECT_EQ(764u, counts.StoredDataSize());
    EXPECT_EQ(7u, counts.PeekAt(0));
    for (unsigned pos = 4; pos < 764; pos += 4) ASSERT_EQ(0u, counts.PeekAt(pos)) << pos;
}

TEST_F(SpaceRegionTest, RegionZeroIsHyperspaceAndTheOthersAreNormal) {
    Universe().CreateRegions();
    EXPECT_NE(nullptr, dynamic_cast<HyperSpaceRegion*>(&Region(0)));
    for (int id : {1, 54, 171}) EXPECT_NE(nullptr, dynamic_cast<NormalSpaceRegion*>(&Region(id))) << id;
}

TEST_F(SpaceRegionTest, AThingAddedAfterTheResortWaitsForTheNextOneHoweverFarItLies) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0));
    Region().SortLists();
    // By its X it belongs at the very front of the chain, yet neither joining nor Generate puts it
    // there: its own link stays null until the next SortLists.
    TestMover* far = Make(OBB_COLLISION, V(-1e6, 0, 0));
    EXPECT_EQ((std::vector<LocationThing*>{a}), Chain(Region()));
    Region().Generate();
    EXPECT_EQ(nullptr, far->GetXAxisNext());
    Region().SortLists();
    EXPECT_EQ((std::vector<LocationThing*>{far, a}), Chain(Region()));
}

TEST_F(SpaceRegionTest, TiesWithinTheToleranceKeepTheirOrderAndAFlatThingStaysLeftFirst) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* b = Make(OBB_COLLISION, V(0, 0, 0));
    PlaceX(a, 5.0);
    PlaceX(b, 7.0);
    Region().SortLists();
    // b's left node falls below a's right one by less than the tolerance.
    PlaceX(b, 6.0 - 0.5e-10);
    // a covers [5, 6] and b now starts at 6 - 0.5e-10. The overlap is real but within the
    // tolerance, so no nodes change places.
    Region().SortLists();
    const std::vector<Node> order = {{a, LEFT_NODE}, {a, RIGHT_NODE}, {b, LEFT_NODE},
                                                               {b, RIGHT_NODE}};
    std::vector<Node> nodes = Nodes(Region());
    EXPECT_EQ(order, (std::vector<Node>(nodes.begin() + 2, nodes.end() - 2)));
    // Beyond the tolerance it moves.
    PlaceX(b, 6.0 - 1e-9);
    Region().SortLists();
    nodes = Nodes(Region());
    // At 1e-9 below 6, b's left node passes a's right one. The list now begins with the head's two
    // nodes, a left, b left, so b's stands at index 3.
    EXPECT_EQ((Node(b, LEFT_NODE)), nodes[3]);

    // Both nodes of a now lie at 9. The left one must still come first, or a walk along the list
    // would meet the end of the thing before its start.
    PlaceX(a, 9.0, 0.0);
    Region().SortLists();
    nodes = Nodes(Region());
    EXPECT_EQ((Node(a, LEFT_NODE)), nodes[nodes.size() - 4]);
    EXPECT_EQ((Node(a, RIGHT_NODE)), nodes[nodes.size() - 3]);
}

// The chain is mended node by node as left nodes move back; whatever the
// moves, it follows the left nodes.
TEST_F(SpaceRegionTest, TheResortKeepsTheChainInTheOrderOfTheLeftNodes) {
    std::vector<TestMover*> row;
    for (int i = 0; i < 40; ++i) row.push_back(Make(OBB_COLLISION, V(10.0 * i, 0, 0)));
    Region().SortLists();
    uint32_t seed = 7;
    for (int cycle = 0; cycle < 30; ++cycle) {
        for (TestMover* thing : row) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 25 of the seed give a left edge from 0 to 511.5 in steps of a half, and
            // the low four bits a width from 0 to 15. Ties and flat things can therefore turn up
            // among the moves.
            PlaceX(thing, double(seed >> 16 & 0x3ff) * 0.5, double(seed & 0xf));
        }
        Region().SortLists();
        std::vector<LocationThing*> expected(row.begin(), row.end());
        const std::vector<LocationThing*> chain = Chain(Region());
        // The count comes first: a thing dropped while the chain is mended would leave the others
        // in good order and pass the loop below.
        ASSERT_EQ(expected.size(), chain.size());
        for (size_t i = 1; i < chain.size(); ++i)
            ASSERT_LE(chain[i - 1]->GetLeftExtent().x, chain[i]->GetLeftExtent().x + 1e-10) << cycle;
    }
}

TEST_F(SpaceRegionTest, ARemovedThingLeavesTheChainAtOnceSoItMayBeDeletedBeforeTheWalk) {
    TestMover* a = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* b = MakeOwned(REGION, V(0.5, 0, 0));
    TestMover* c = Make(OBB_COLLISION, V(1, 0, 0));
    Region().SortLists();
    ASSERT_EQ((std::vector<LocationThing*>{a, b, c}), Chain(Region()));
    // b comes from MakeOwned because the region deletes what it destroys. No re-sort follows, so
    // the removal itself has to close the gap from a to c.
    Region().DestroyObject(b);
    EXPECT_EQ((std::vector<LocationThing*>{a, c}), Chain(Region()));
    EXPECT_EQ(2, Region().GetObjectCount());
    Region().Generate();
    EXPECT_EQ(1, a->checks);
}

TEST_F(SpaceRegionTest, EnclosureListsAreRebuiltOnTheRegionsCycleOfSixteen) {
    // A region is due when its number plus the cycle is a multiple of 16: 5 + 11, 0 + 16, 1 + 31.
    // The test can only raise the cycle, so the pairs must stand in rising order of cycle.
    for (const auto& c : {std::make_pair(5, 11), std::make_pair(0, 16), std::make_pair(1, 31)}) {
        SpaceRegion& region = Region(c.first);
        region.Update();
        region.DetectCollisions();
        const uint32_t detections = region.GetDetectionCount();
        for (int cycle = c.second - 3; cycle <= c.second; ++cycle) {
            while (Universe().GameCycle() < cycle) Universe().IncrementGameCycle();
            region.Generate();
            EXPECT_EQ(cycle != c.second, region.AreCollisionsDetected()) << c.first << " " << cycle;
        }
        // Generate clears the flag when the region is due but detects nothing itself, so the count
        // has not moved.
        EXPECT_EQ(detections, region.GetDetectionCount());
    }
}

TEST_F(SpaceRegionTest, OnlyAThingInsideALargeOnesIntervalListsIt) {
    TestMover* station = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* fighter = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* passer = Make(OBB_COLLISION, V(0, 0, 0));
    PlaceX(station, -100, 200);
    PlaceX(fighter, 10, 2);
    PlaceX(passer, 95, 10);
    // The station covers [-100, 100]. The fighter at [10, 12] lies inside it; the passer at [95,
    // 105] overlaps it but sticks out by 5, and so does not list it.
    Region().SortLists();
    Region().DetectCollisions();
    EXPECT_EQ((std::vector<ObjId>{station->GetId()}), fighter->GetEnclosing());
    EXPECT_TRUE(passer->GetEnclosing().empty());
    EXPECT_TRUE(station->GetEnclosing().empty());
    EXPECT_EQ(0u, fighter->GetQueryMark());
}

TEST_F(SpaceRegionTest, ASavedRegionComesBackWithItsMembersInOrder) {
    TestMover* a = Make(OBB_COLLISION, V(30, 0, 0));
    TestMover* b = Make(OBB_COLLISION, V(-20, 5, 0));
    Region().Update();
    Region().DetectCollisions();
    DataBuffer saved;
    Region().Write(&saved);

    world.SetCurrent(1);
    {
        NormalSpaceRegion read(&saved, world.Universe(1));
        EXPECT_TRUE(saved.IsReadDone());
        EXPECT_EQ(REGION, read.GetId());
        EXPECT_EQ(Region().GetDetectionCount(), read.GetDetectionCount());
        // The number of detections comes back with the save, but the flag starts out false: the
        // loaded region has to detect again.
        EXPECT_FALSE(read.AreCollisionsDetected());
        read.Resort();
        const std::vector<LocationThing*> members = read.Members();
        ASSERT_EQ(2u, members.size());
        EXPECT_EQ(a->GetId(), members[0]->GetId());
        EXPECT_EQ(b->GetId(), members[1]->GetId());
        // Members keep the order of joining, a then b, while the chain goes by X, so b at -20
        // leads a at 30.
        EXPECT_EQ(b->GetId(), Chain(read)[0]->GetId());
        EXPECT_EQ(b->GetPosition(), members[1]->GetPosition());
    }
    // The region deleted its members and gave their ids back.
    LocationThing* gone = nullptr;
    EXPECT_FALSE(world.Universe(1).GetPointer(a->GetId(), &gone));
    world.SetCurrent(0);
}

TEST_F(SpaceRegionTest, ASavedRegionThatIsNotWhatARegionWritesIsRefused) {
    Make(OBB_COLLISION, V(0, 0, 0));
    Make(OBB_COLLISION, V(5, 0, 0));
    Region().Update();
    DataBuffer saved;
    Region().Write(&saved);
    const std::vector<unsigned char> good(saved.Data(), saved.Data() + saved.StoredDataSize());
    // Items are a 4-byte tag and the value: the member count is the first;
    // member 0's index is the item after the detection count.
    unsigned firstIndex = 0;
    // An item may start at any byte, so the search moves one byte at a time and copies the words
    // out. It looks for the detection count followed by index 0, each behind its length of 4; the
    // index item starts 8 bytes into the match. A hit is therefore at least 8, which leaves 0 free
    // to mean not found.
    for (unsigned pos = 0; pos + 16 <= good.size() && !firstIndex; ++pos) {
        uint32_t item[4];
        std::memcpy(item, good.data() + pos, 16);
        if (item[0] == 4 && item[1] == Region().GetDetectionCount() && item[2] == 4 && item[3] == 0)
            firstIndex = pos + 8;
    }
    ASSERT_NE(0u, firstIndex);
    const struct {
        unsigned offset;
        uint32_t value;
        const char* says;
    } cases[] = {
        {0, 100000, "member count 100000 of region 1"},
        {firstIndex, 1, "member 0 of region 1 is numbered 1"},
    };
    world.SetCurrent(1);
    for (const auto& c : cases) {
        std::vector<unsigned char> bad = good;
        // Only the value changes, 4 bytes past the start of the item. Its length stays right, so
        // the refusal has to come from a check of the value.
        std::memcpy(bad.data() + c.offset + 4, &c.value, 4);
        DataBuffer input(bad.data(), unsigned(bad.size()));
        try {
            NormalSpaceRegion read(&input, world.Universe(1));
            ADD_FAILURE() << c.says << " was accepted";
        } catch (const UniverseRecordError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.says)) << error.what();
        }
    }
    world.SetCurrent(0);
}

// The links of a save are followed by the re-sort and the destructor: a
// chain that loops, a node that names a thing outside the region, a level or
// race beyond its table must refuse the save, not hang or end the game.
namespace {

struct SaveDamage {
    const char* name;
    void (*damage)(TestMover* a, TestMover* b, TestMover* elsewhere);
    const char* says;
    int race = 1; // of the first member
};

// CTest names a case by how it prints: by its name, as one word, rather than
// by raw bytes that hold addresses.
void PrintTo(const SaveDamage& c, std::ostream* os) {
    PrintAsOneWord(c.name, os);
}

class SpaceRegionSaveDamage : public SpaceRegionTest, public testing::WithParamInterface<SaveDamage> {};

// The last row damages nothing: its first member is made with race RACE_COUNTS, one past the last
// valid index. The row "a member at no number" uses NaN, which compares false with any number, so
// a plain test for "greater than the next" would let it through.
const SaveDamage SAVE_DAMAGES[] = {
    {"a member whose next is itself", [](TestMover* a, TestMover*, TestMover*) { a->SetNextId(a->GetId()); },
     "membership chain of region 1 is broken"},
    {"a member whose next is outside the region",
     [](TestMover* a, TestMover*, TestMover* other) { a->SetNextId(other->GetId()); },
     "membership chain of region 1 is broken"},
    {"a member whose previous is wrong", [](TestMover*, TestMover* b, TestMover*) { b->SetPreviousId(b->GetId()); },
     "membership chain of region 1 is broken"},
    {"a node naming a thing outside the region",
     [](TestMover* a, TestMover*, TestMover* other) { a->GetNode(RIGHT_NODE)->SetNext(LEFT_NODE, other); },
     "node list of region 1 has a dangling link"},
    {"a node naming its own thing",
     [](TestMover* a, TestMover*, TestMover*) { a->GetNode(RIGHT_NODE)->SetNext(LEFT_NODE, a); },
     "node list of region 1"},
    {"a member at no number",
     [](TestMover* a, TestMover*, TestMover*) { a->GetNode(LEFT_NODE)->SetPosition(V(std::nan(""), 0, 0)); },
     "node list of region 1 is damaged"},
    {"a member that says it is elsewhere", [](TestMover* a, TestMover*, TestMover*) { a->SetSpaceRegionId(7); },
     "says it is in region 7"},
    {"a proximity level of 6", [](TestMover* a, TestMover*, TestMover*) { a->SetProximityLevel(6); },
     "proximity level over 5"},
    {"a race beyond the table", [](TestMover*, TestMover*, TestMover*) {}, "of race 26", SpaceRegion::RACE_COUNTS},
};

} // namespace

TEST_P(SpaceRegionSaveDamage, IsRefusedBeforeAnythingWalksTheRegion) {
    const SaveDamage& c = GetParam();
    TestMover* a = MakeOwned(REGION, V(0, 0, 0), c.race);
    TestMover* b = Make(OBB_COLLISION, V(5, 0, 0));
    TestMover* elsewhere = Make(OBB_COLLISION, V(0, 0, 0), V(0, 0, 0), REGION + 1);
    Region().Update();
    DataBuffer saved;
    // The damage goes into the record only: the thing is mended after. The
    // record is written as the region writes it, member by member (the
    // region's own walk would follow a damaged chain).
    const ObjId aNext = a->GetNextId(), bPrevious = b->GetPreviousId();
    // The nodes are copied whole. With the two links above, the region number and the proximity
    // level, they are what the rows change, and the lines after the writing put each of them back.
    const ExtentNode aLeft = *a->GetNode(LEFT_NODE), aRight = *a->GetNode(RIGHT_NODE);
    c.damage(a, b, elsewhere);
    // The order is the one the reader expects: member count, head, tail, region number, detection
    // count, then each member behind its index.
    saved.Write(uint32_t(2), 4);
    Region().GetHead().Write(&saved);
    Region().GetTail().Write(&saved);
    saved.Write(int32_t(REGION), 4);
    saved.Write(uint32_t(Region().GetDetectionCount()), 4);
    for (uint32_t i = 0; i < 2; ++i) {
        saved.Write(i, 4);
        (i == 0 ? a : b)->Write(&saved);
    }
    // Mended before the record is read, because the region in universe 0 lives on and its own
    // destructor follows these links.
    a->SetNextId(aNext);
    b->SetPreviousId(bPrevious);
    *a->GetNode(LEFT_NODE) = aLeft;
    *a->GetNode(RIGHT_NODE) = aRight;
    a->SetSpaceRegionId(REGION);
    a->SetProximityLevel(0);
    saved.SetChecked(true);
    world.SetCurrent(1);
    try {
        NormalSpaceRegion read(&saved, world.Universe(1));
        ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find(c.says)) << c.name << ": " << error.what();
    }
    world.SetCurrent(0);
}

INSTANTIATE_TEST_SUITE_P(Saves, SpaceRegionSaveDamage, testing::ValuesIn(SAVE_DAMAGES));

TEST_F(SpaceRegionTest, ACopyHoldsClonesInTheOtherUniverseAndHyperspaceFlashesAfresh) {
    TestMover* a = Make(OBB_COLLISION, V(3, 0, 0), V(0, 0, 0), 0);
    Region(0).Update();
    std::unique_ptr<SpaceRegion> copy(Region(0).Duplicate(world.Universe(1)));
    auto* hyper = dynamic_cast<HyperSpaceRegion*>(copy.get());
    ASSERT_NE(nullptr, hyper);
    // The update above started a flash in the original, but the copy does not take it over: its
    // start time is 0, and its sound counts as played, so none is owed for the original's flash.
    EXPECT_TRUE(hyper->IsFlashSoundPlayed());
    EXPECT_EQ(0u, hyper->GetFlashStartTime());
    world.SetCurrent(1);
    copy->Resort();
    LocationThing* clone = nullptr;
    ASSERT_TRUE(world.Universe(1).GetPointer(a->GetId(), &clone));
    EXPECT_NE(a, clone);
    EXPECT_EQ((std::vector<LocationThing*>{clone}), Chain(*copy));
    copy.reset();
    EXPECT_FALSE(world.Universe(1).GetPointer(a->GetId(), &clone));
    world.SetCurrent(0);
}

TEST_F(SpaceRegionTest, TheCountsRecordCountsLivingThingsByRaceGeneralAndExactType) {
    const int generalType = Definition(OBB_COLLISION).generalType;
    // The definition is shared by the things of this type, so the change holds for those made
    // below and is taken back at the end.
    Definition(OBB_COLLISION).generalType = FIGHTER_GENERAL_TYPE;
    MakeOwned(3, V(0, 0, 0), 2);
    MakeOwned(3, V(5, 0, 0), 2);
    MakeOwned(3, V(9, 0, 0), 25)->ClearAlive();
    DataBuffer counts;
    counts.SetUntagged();
    Region(3).WriteObjectCounts(&counts);
    ASSERT_EQ(764u, counts.StoredDataSize());
    // After the region's number come 26 race counters, then the general types, then the exact
    // types from counter 48 on. Race 2 is therefore at 4 + 2 * 4 = 12. The thing of race 25 is no
    // longer alive and adds to none of them.
    EXPECT_EQ(2u, counts.PeekAt(4 + 2 * 4));
    EXPECT_EQ(0u, counts.PeekAt(4 + 25 * 4));
    EXPECT_EQ(2u, counts.PeekAt(4 + 26 * 4 + unsigned(FIGHTER_GENERAL_TYPE) * 4));
    EXPECT_EQ(2u, counts.PeekAt(4 + 48 * 4 + unsigned(TypeOf(OBB_COLLISION)) * 4));
    // A race beyond its table is refused, not counted.
    MakeOwned(3, V(20, 0, 0), 26);
    DataBuffer again;
    again.SetUntagged();
    Region(3).WriteObjectCounts(&again);
    ASSERT_EQ(764u, again.StoredDataSize());
    // Race 26 would land on the first general-type counter. Comparing the whole record shows that
    // the thing is left out of the type counters as well.
    EXPECT_EQ(0, std::memcmp(counts.Data(), again.Data(), 764));
    Definition(OBB_COLLISION).generalType = generalType;
}

TEST_F(SpaceRegionTest, ProjectilesFarAwayAndHyperspaceBeaconsNotPickedOutAreNotDrawn) {
    TestMover* near = Make(OBB_COLLISION, V(1999, 0, 0));
    TestMover* far = Make(OBB_COLLISION, V(2001, 0, 0));
    NormalSpaceRegion& normal = static_cast<NormalSpaceRegion&>(Region(4));
    HyperSpaceRegion& hyper = static_cast<HyperSpaceRegion&>(Region(0));
    const V origin(0, 0, 0);
    EXPECT_TRUE(normal.IsVisible(far, origin));
    // Both things share the definition, so this one change makes projectiles of them. Their limit
    // lies between 1999 and 2001 from the viewpoint, while the junk below is still drawn at 2001
    // and no longer at 16001.
    Definition(OBB_COLLISION).generalType = PROJECTILE_GENERAL_TYPE;
    EXPECT_TRUE(normal.IsVisible(near, origin));
    EXPECT_FALSE(normal.IsVisible(far, origin));
    EXPECT_FALSE(hyper.IsVisible(far, origin));
    Definition(OBB_COLLISION).generalType = JUNK_GENERAL_TYPE;
    EXPECT_TRUE(hyper.IsVisible(far, origin));
    EXPECT_FALSE(hyper.IsVisible(far, V(-14000, 0, 0)));

    MoveableDefinition beaconDef(HyperSpaceRegion::HYPERSPACE_BEACON_EXACT_TYPE, 99);
    beaconDef.objectClass = SHIP_COMPONENT_CLASS;
    beaconDef.size = 2.0;
    beaconDef.mass = beaconDef.damagePoints = 1.0;
    beaconDef.Prepare();
    MoveableInitialState state;
    state.exactType = HyperSpaceRegion::HYPERSPACE_BEACON_EXACT_TYPE;
    state.objectId = Universe().GetExternalId();
    TestMover beacon(&state);
    EXPECT_FALSE(hyper.IsVisible(&beacon, origin));
    EXPECT_TRUE(normal.IsVisible(&beacon, origin));
}

TEST_F(SpaceRegionTest, TheFrameDataEndsWithANullHeader) {
    Make(OBB_COLLISION, V(0, 0, 0));
    DataBuffer frame;
    frame.SetUntagged();
    Region().WriteObjects(&frame);
    // The member itself adds nothing here; the 8 bytes are the closing header, a 0 and a word of
    // all ones.
    ASSERT_EQ(8u, frame.StoredDataSize());
    EXPECT_EQ(0u, frame.PeekAt(0));
    EXPECT_EQ(uint32_t(-1), frame.PeekAt(4));
}

TEST_F(SpaceRegionTest, HyperspaceFlashesOnTheWallClockAndSoundsOncePerFlash) {
    plat::ScopedManualClock clock(1000);
    HyperSpaceRegion& hyper = static_cast<HyperSpaceRegion&>(Region(0));
    hyper.Update();
    EXPECT_EQ(1000u, hyper.GetFlashStartTime());
    EXPECT_GE(hyper.GetFlashDuration(), 300u);
    EXPECT_LE(hyper.GetFlashDuration(), 500u);
    EXPECT_LE(hyper.GetFlashGap(), 2500u);
    EXPECT_EQ(1.0, hyper.GetFlashIntensity());
    EXPECT_NEAR(1.0, hyper.GetFlashDirection().Length(), 1e-12);
    EXPECT_FALSE(hyper.IsFlashSoundPlayed());

    const int played = dynamic_cast<Sfx3DManagerNull&>(Universe().SoundManager()).soundsPlayed;
    // 100 ms is less than the shortest flash of 300, so both updates fall within the same flash
    // and may sound only once between them.
    clock->Advance(100);
    hyper.Update();
    hyper.Update();
    EXPECT_EQ(played + 1, dynamic_cast<Sfx3DManagerNull&>(Universe().SoundManager()).soundsPlayed);
    EXPECT_EQ(1000u, hyper.GetFlashStartTime());

    // After the flash and its gap, the next one.
    clock->Advance(hyper.GetFlashDuration() + hyper.GetFlashGap() + 1);
    // The clock now stands at 1101 plus the duration and the gap, past the end of both. The new
    // flash starts at the time of this update, not at the moment the gap ran out.
    hyper.Update();
    EXPECT_EQ(clock->Millis(), hyper.GetFlashStartTime());

    DataBuffer header;
    header.SetUntagged();
    hyper.WriteHeader(&header);
    EXPECT_EQ(4u + 4 + 4 + 24 + 8, header.StoredDataSize());
    EXPECT_EQ(0u, header.PeekAt(0));
    EXPECT_EQ(hyper.GetFlashStartTime(), header.PeekAt(4));
}

TEST_F(SpaceRegionTest, AThingOfNoSizeIsSampledAtABoundedNumberOfPlaces) {
    TestMover* fast = Make(OBB_COLLISION, V(0, 0, 0), V(10, 0, 0));
    TestMover* still = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* other = Make(OBB_COLLISION, V(0, 0, 0));
    Definition(OBB_COLLISION).size = 0.0;
    // With size 0, dividing the distance by the radius has no finite result, so the step is held
    // at 1/1024. A thing at rest takes the whole cycle in one step.
    EXPECT_EQ(1.0 / 1024, fast->GetSampleStep(other));
    EXPECT_EQ(1.0, still->GetSampleStep(other));
    Definition(OBB_COLLISION).size = 2.0;
    EXPECT_EQ(0.2, fast->GetSampleStep(other));
}

TEST_F(SpaceRegionTest, TheSampleStepFollowsTheSmallerRadius) {
    TestMover* fast = Make(OBB_COLLISION, V(0, 0, 0), V(10, 0, 0));
    TestMover* slow = Make(OBB_COLLISION, V(0, 0, 0), V(2, 0, 0));
    TestMover* other = Make(OBB_COLLISION, V(0, 0, 0));
    Definition(OBB_COLLISION).size = 3.0;
    EXPECT_EQ(0.25, fast->GetSampleStep(other)); // ceil(10 / 3) = 4 steps: 0, .25, .5, .75, 1
    EXPECT_EQ(1.0, slow->GetSampleStep(other));
    Definition(OBB_COLLISION).size = 2.0;
}

// Lock-step: a region copied into another universe, or saved and read back
// there, runs cycle after cycle exactly as the original does.
TEST_F(SpaceRegionTest, ACopiedOrRestoredRegionRunsInStepWithItsOriginal) {
    for (int i = 0; i < 30; ++i) {
        const double d = double(i);
        Make(i % 3 == 0 ? BOUNDING_SPHERE_COLLISION : OBB_COLLISION, V(d * 3.0, d * 0.5, -d),
             V(std::fmod(d * 7.3, 5.0) - 2.5, std::fmod(d * 3.1, 2.0) - 1.0, 0.5));
    }
    Region().Update();
    // Writes the members in order of joining, then the ids along the chain, so both orders are
    // compared. The comparison is of bytes: a difference in the last bit of a double is enough to
    // fail.
    const auto records = [](SpaceRegion& region) {
        DataBuffer bytes;
        for (LocationThing* thing : region.Members()) thing->Write(&bytes);
        for (LocationThing* t = region.GetHead().GetXAxisNext(); t != &region.GetTail(); t = t->GetXAxisNext())
            bytes.Write(t->GetId(), 4);
        return std::vector<unsigned char>(bytes.Data(), bytes.Data() + bytes.StoredDataSize());
    };
    // The restored twin is taken from the original as it stands after the copied twin's 40 cycles,
    // so it starts from a region already in motion.
    for (bool restored : {false, true}) {
        std::unique_ptr<SpaceRegion> twin;
        if (restored) {
            DataBuffer saved;
            Region().Write(&saved);
            twin = std::make_unique<NormalSpaceRegion>(&saved, world.Universe(1));
        } else {
            twin.reset(Region().Duplicate(world.Universe(1)));
        }
        world.SetCurrent(1);
        twin->Resort();
        for (int cycle = 0; cycle < 40; ++cycle) {
            for (int u : {0, 1}) {
                world.SetCurrent(u);
                SpaceRegion& region = u == 0 ? Region() : *twin;
                // Both universes step their cycle together, because the rebuilding of enclosure
                // lists goes by the cycle and the region's number; a twin one cycle behind would
                // rebuild at another time.
                world.Universe(u).IncrementGameCycle();
                region.Update();
                region.Generate();
            }
            ASSERT_EQ(records(Region()), records(*twin)) << "cycle " << cycle << (restored ? " restored" : " copied");
        }
        world.SetCurrent(1);
        // The twin's sentinels keep their entries (a region goes with its
        // universe); the next twin takes the same ids.
        const ObjId sentinels[2] = {twin->GetHead().GetId(), twin->GetTail().GetId()};
        twin.reset();
        for (const ObjId& id : sentinels) world.Universe(1).RemoveFromObjectArray(id);
        world.SetCurrent(0);
    }
}

// Every program of a game sweeps a universe alike, whichever of them owns
// it: the things of the universe swept get their lists, others' do not.
namespace {

class SpaceRegionSweepTest : public LocatedWorld, public testing::WithParamInterface<int> {
protected:
    SpaceRegionSweepTest() : LocatedWorld(2, GetParam()) {}
};

} // namespace

TEST_P(SpaceRegionSweepTest, EveryProgramListsTheEnclosingThingsOfTheUniverseItSweeps) {
    TestMover* station = Make(OBB_COLLISION, V(0, 0, 0));
    TestMover* fighter = Make(OBB_COLLISION, V(0, 0, 0));
    // The station covers [-100, 100] and the fighter [10, 12], so the fighter must list the
    // station whichever player is the local one.
    station->SetExtents(V(-100, 0, 0), V(100, 1, 1));
    fighter->SetExtents(V(10, 0, 0), V(12, 1, 1));
    Region().SortLists();
    Region().DetectCollisions();
    EXPECT_EQ((std::vector<ObjId>{station->GetId()}), fighter->GetEnclosing()) << "local player " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(LocalPlayer, SpaceRegionSweepTest, testing::Values(0, 1));

TEST_F(SpaceRegionTest, TheViewpointIsThePlayersShipOrTheLastOneSeen) {
    QevDoubleMatrix seen;
    TestMover* ship = Make(OBB_COLLISION, V(40, 5, -3));
    MeridanePlayer& player = Universe().GetLocalPlayer();
    player.SetPlayerShipId(ship->GetId());
    EXPECT_TRUE(TheMultiverse().GetPlayerTransform(&seen));
    EXPECT_EQ(V(40, 5, -3), seen.Translation());
    player.ClearPlayerShipId();
    QevDoubleMatrix last;
    // The call reports failure yet still fills its argument, with the transform remembered from
    // the last success.
    EXPECT_FALSE(TheMultiverse().GetPlayerTransform(&last));
    EXPECT_EQ(V(40, 5, -3), last.Translation());
    // The last transform lives for the program: leave it as the identity.
    ship->ResetToPosition(V(0, 0, 0));
    player.SetPlayerShipId(ship->GetId());
    // Called for its effect: a successful call stores the ship's present transform, which is now
    // at the origin.
    TheMultiverse().GetPlayerTransform(&seen);
    player.ClearPlayerShipId();
}
