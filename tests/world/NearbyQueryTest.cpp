/*
 * Checks how things in a region find their neighbours and how rays and segments meet their boxes.
 * A query walks the region's sorted lists, marks what it measures with a stamp, and keeps the
 * results in a cache on the asking thing, sorted by distance. Later queries read that cache,
 * extend it, or start again after a sweep has emptied it, so the order of sorting, sweeping and
 * querying matters in each test. The later tests cover the geometry on its own: a segment against
 * a box, a ray against one thing, and a ray against a list of candidates.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "tests/fakes/AssertionCatcher.h"
#include "tests/world/LocatedWorld.h"

namespace {

using V = Vector3d<double>;

class NearbyQueryTest : public LocatedWorld {
protected:
    // A row of things along X at the given positions, sorted and swept.
    std::vector<TestMover*> Row(std::initializer_list<double> xs, int collisionType = OBB_COLLISION) {
        // The vector keeps the order in which the positions were given, not the sorted one:
        // Row({0, 30, -10}) has the thing at -10 in row[2].
        std::vector<TestMover*> row;
        for (double x : xs) row.push_back(Make(collisionType, V(x, 0, 0)));
        Region().SortLists();
        return row;
    }
};

} // namespace

TEST_F(NearbyQueryTest, DistanceToAnExtentIsTheLargestAxisGap) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    thing->SetExtents(V(-1, -1, -1), V(1, 1, 1));
    EXPECT_EQ(0.0, thing->DistanceToExtent(V(1, 0.5, -1)));
    EXPECT_EQ(0.0, thing->DistanceToExtent(V(0, 0, 0)));
    // The gaps to the box are 2 along X, 4 along Y and 1 along Z, and the largest one counts, so
    // the result is 4 and not the straight-line length.
    EXPECT_EQ(4.0, thing->DistanceToExtent(V(3, 5, -2)));
    EXPECT_EQ(2.0, thing->DistanceToExtent(V(0, 0, -3)));
}

TEST_F(NearbyQueryTest, ResultsAreSortedByDistanceAndLimited) {
    const auto row = Row({0, 30, -10, 60, 500});
    NearbyList* list = nullptr;
    // The thing at 500 lies beyond the reach of 100, which leaves those at -10, 30 and 60. The
    // asking thing does not list itself.
    const unsigned count = row[0]->FindNearbyObjects(100, &list);
    ASSERT_EQ(3u, count);
    // Each measured from the first thing's position to the other's box.
    const double r = row[0]->GetScaledRadius();
    EXPECT_EQ((std::vector<int>{row[2]->GetId().Value(), row[1]->GetId().Value(), row[3]->GetId().Value()}),
              Ids(list, count));
    EXPECT_EQ(10.0 - r, list->GetItem(list->GetFirst()).distance);
    // The reach of the query is remembered even though the farthest hit is nearer than that; it
    // decides whether a later query needs another walk.
    EXPECT_EQ(100.0, row[0]->GetNearbyCacheDistance());
}

TEST_F(NearbyQueryTest, AQueryReachingTheSentinelsIsRefused) {
    const auto row = Row({0, 30});
    NearbyList* list = nullptr;
    EXPECT_ASSERTION(row[0]->FindNearbyObjects(DBL_MAX, &list), "distance < DBL_MAX");
    // The limit is strict: DBL_MAX itself is refused, while 1e300 is accepted and still counts one
    // neighbour, without the sentinels at the ends of the lists.
    EXPECT_EQ(1u, row[0]->FindNearbyObjects(1e300, &list));
}

TEST_F(NearbyQueryTest, ASmallerQueryIsAnsweredFromTheCache) {
    const auto row = Row({0, 30, 60, 90});
    NearbyList* list = nullptr;
    ASSERT_EQ(3u, row[0]->FindNearbyObjects(100, &list));
    const uint32_t markOfFirstWalk = row[1]->GetQueryMark();
    // The return value counts what lies within 50, but the list handed out is the whole cache with
    // its 3 entries. A caller must stop at the returned count rather than at the list's size. The
    // unchanged mark shows that no second walk took place.
    EXPECT_EQ(1u, row[0]->FindNearbyObjects(50, &list));
    EXPECT_EQ(markOfFirstWalk, row[1]->GetQueryMark());
    EXPECT_EQ(3u, list->GetSize());
}

TEST_F(NearbyQueryTest, ALargerQueryExtendsTheCacheWithoutDuplicates) {
    const auto row = Row({0, 30, 60, 90});
    NearbyList* list = nullptr;
    ASSERT_EQ(1u, row[0]->FindNearbyObjects(50, &list));
    // The thing at 30 is already cached from the first query. The wider walk meets it again and
    // must not add it a second time, or the count would be 4.
    ASSERT_EQ(3u, row[0]->FindNearbyObjects(100, &list));
    EXPECT_EQ((std::vector<int>{row[1]->GetId().Value(), row[2]->GetId().Value(), row[3]->GetId().Value()}),
              Ids(list, 3));
}

TEST_F(NearbyQueryTest, AThingThatCameNearerIsListedTwice) {
    TestMover* thing = Make(OBB_COLLISION, V(0, 0, 0));
    Region().SortLists();
    // Sweeping first matters, because a query on an unswept region sweeps and thereby empties the
    // cache, which would drop the entries added by hand below.
    Region().SweepIfNeeded();
    const ObjId other = Universe().GetExternalId();
    // An entry is taken when its id is new or its distance is smaller than the one known: 40 is
    // added, 40 again and 70 are turned down, and 20 is added. The older entry at 40 stays, hence
    // the size of 2.
    EXPECT_TRUE(thing->AddNearbyInfo(NearbyInfo(other, 40)));
    EXPECT_FALSE(thing->AddNearbyInfo(NearbyInfo(other, 40)));
    EXPECT_FALSE(thing->AddNearbyInfo(NearbyInfo(other, 70)));
    EXPECT_TRUE(thing->AddNearbyInfo(NearbyInfo(other, 20)));
    NearbyList* list = nullptr;
    thing->FindNearbyObjects(0, &list);
    EXPECT_EQ(2u, list->GetSize());
}

TEST_F(NearbyQueryTest, TheSweepEmptiesTheCacheAndListsEnclosingThings) {
    TestMover* big = Make(OBB_COLLISION, V(0, 0, 0));
    big->SetExtents(V(-1000, -1, -1), V(1000, 1, 1));
    TestMover* small = Make(OBB_COLLISION, V(600, 0, 0));
    Region().SortLists();
    NearbyList* list = nullptr;
    // The big box's left node lies 1600 away along X: only the enclosing
    // list finds it.
    ASSERT_EQ(1u, small->FindNearbyObjects(700, &list));
    EXPECT_EQ(big->GetId(), list->GetItem(list->GetFirst()).id);
    // The distance is 0 because the small thing's position, 600, lies inside the big box, which
    // spans -1000 to 1000 along X.
    EXPECT_EQ(0.0, list->GetItem(list->GetFirst()).distance);
    ASSERT_EQ(1u, small->GetEnclosing().size());

    // Every 16 cycles the region drops its sweep; the next query sweeps anew.
    Universe().IncrementGameCycle();
    while ((REGION + Universe().GameCycle()) % 16 != 0) Universe().IncrementGameCycle();
    Region().Generate();
    EXPECT_FALSE(Region().IsSwept());
    // The count is still 1 after the new sweep: the enclosing thing is found again and not added
    // to an old entry.
    EXPECT_EQ(1u, small->FindNearbyObjects(700, &list));
    EXPECT_TRUE(Region().IsSwept());
}

TEST_F(NearbyQueryTest, MarksFollowTheStampPastSixteenBitsWithTheSameResults) {
    const auto row = Row({0, 30, 60, 90});
    NearbyList* list = nullptr;
    const unsigned before = row[0]->FindNearbyObjects(100, &list);
    const std::vector<int> idsBefore = Ids(list, before);
    // With the caches left in place, the next query would be answered from them, and neither the
    // stamp nor the marks would move.
    for (TestMover* thing : row) thing->ClearNearbyCache();
    LocationThing::SetQueryStamp(65535);
    const unsigned after = row[0]->FindNearbyObjects(100, &list);
    EXPECT_EQ(65536u, LocationThing::GetQueryStamp());
    EXPECT_EQ(before, after);
    EXPECT_EQ(idsBefore, Ids(list, after));
    // The walk marked what it measured with the whole stamp, so a second
    // visit of the same thing is recognised.
    EXPECT_EQ(LocationThing::GetQueryStamp(), row[1]->GetQueryMark());
    EXPECT_EQ(LocationThing::GetQueryStamp(), row[3]->GetQueryMark());

    // At the top of its range the stamp starts again above the sweep's 0.
    LocationThing::SetQueryStamp(UINT32_MAX);
    // A reach of 200 exceeds the 100 already cached, so this query has to walk and take a new
    // stamp.
    EXPECT_EQ(3u, row[0]->FindNearbyObjects(200, &list));
    EXPECT_EQ(200u, LocationThing::GetQueryStamp());
}

TEST_F(NearbyQueryTest, ASentinelFindsNothingAndNearestDistanceIsTheMaximumNorm) {
    const auto row = Row({0, 300});
    NearbyList* list = nullptr;
    EXPECT_EQ(0u, Region().GetHead().FindNearbyObjects(10, &list));
    // The distance runs to the near face of the other box, so its radius is taken off the 300
    // between the two positions.
    EXPECT_EQ(300.0 - row[1]->GetScaledRadius(), row[0]->NearestObjectDistance());
    row[0]->UpdateProximityLevel(0);
    EXPECT_EQ(0u, row[0]->GetProximityLevel());
    row[1]->SetPosition(V(3000, 0, 0));
    row[1]->Move();
    Region().SortLists();
    // With the neighbour moved from 300 to 3000 away and the lists sorted again, the level rises
    // from 0 to 2.
    row[0]->UpdateProximityLevel(8);
    EXPECT_EQ(2u, row[0]->GetProximityLevel());
}

TEST_F(NearbyQueryTest, SegmentsEnterBoxesThroughTheFacesTheyMoveTowards) {
    const V half(1, 1, 1);
    V hit;
    // The second argument is the way travelled, not the end point, and the box is centred on the
    // origin. A start inside the box counts as a hit at the start itself.
    EXPECT_TRUE(LocationThing::SegmentHitsBox(V(0.5, 0, 0), V(10, 0, 0), half, &hit));
    EXPECT_TRUE(hit == V(0.5, 0, 0));
    EXPECT_TRUE(LocationThing::SegmentHitsBox(V(-5, 0.5, 0), V(10, 0, 0), half, &hit));
    EXPECT_TRUE(hit == V(-1, 0.5, 0));
    // Three misses follow: the first segment ends at x = -2, short of the face at -1; the second
    // moves away from the box; the third passes it at y = 3.
    EXPECT_FALSE(LocationThing::SegmentHitsBox(V(-5, 0, 0), V(3, 0, 0), half, &hit));
    EXPECT_FALSE(LocationThing::SegmentHitsBox(V(-5, 0, 0), V(-3, 0, 0), half, &hit));
    EXPECT_FALSE(LocationThing::SegmentHitsBox(V(-5, 3, 0), V(10, 0, 0), half, &hit));
    EXPECT_ASSERTION(LocationThing::SegmentHitsBox(V(0, 0, 0), V(1, 0, 0), half, nullptr), "hitPoint != NULL");
}

TEST_F(NearbyQueryTest, RaysHitTheNearestComponentWithinTheBound) {
    TestMover* target = Make(OBB_COLLISION, V(10, 0, 0));
    // The box model of half-extents 0.5 at radius 2: the near face at x = 9.
    double bound = 1.0;
    V normal;
    // The bound goes in as the farthest hit accepted and comes out as the hit found, both as
    // squared distances. The face at 9 gives 81, which is above the bound of 1, so the first call
    // finds nothing.
    EXPECT_FALSE(LocationThing::IntersectRay(target, V(0, 0, 0), V(20, 0, 0), &bound, &normal));
    bound = DBL_MAX;
    ASSERT_TRUE(LocationThing::IntersectRay(target, V(0, 0, 0), V(20, 0, 0), &bound, &normal));
    EXPECT_NEAR(81.0, bound, 1e-9);
    EXPECT_TRUE(normal == V(-1, 0, 0));
    EXPECT_ASSERTION(LocationThing::IntersectRay(nullptr, V(0, 0, 0), V(1, 0, 0), &bound, &normal), "obj != NULL");
}

TEST_F(NearbyQueryTest, HitListsAreSortedAndOwnedByTheCaller) {
    // The far thing is made before the near one, so the order of creation cannot pass for the
    // order of distance. The third thing, at y = 50, is off the ray.
    TestMover* far = Make(OBB_COLLISION, V(50, 0, 0));
    TestMover* near = Make(OBB_COLLISION, V(20, 0, 0));
    Make(OBB_COLLISION, V(20, 50, 0));
    Region().SortLists();
    NearbyList candidates(2);
    for (auto& thing : things) candidates.AddToEnd(NearbyInfo(thing->GetId(), 0));

    NearbyList* hits = nullptr;
    ASSERT_TRUE(LocationThing::FindRayHitsByExtent(&candidates, V(0, 0, 0), V(100, 0, 0), &hits));
    // The 5 is only an upper limit for Ids, which stops at the end of the list after two hits.
    EXPECT_EQ((std::vector<int>{near->GetId().Value(), far->GetId().Value()}), Ids(hits, 5));
    // Each successful call hands over a new list, so the old one has to be deleted before the
    // pointer is used again.
    delete hits;
    ASSERT_TRUE(LocationThing::FindRayHits(&candidates, V(0, 0, 0), V(100, 0, 0), &hits));
    EXPECT_EQ(2u, hits->GetSize());
    // Distances in this list are squared, unlike those of a nearby query: the near face lies at 20
    // - 1 = 19.
    EXPECT_NEAR(19.0 * 19.0, hits->GetItem(hits->GetFirst()).distance, 1e-9);
    delete hits;

    // The definition is shared by the things of this collision type, so one flag takes them all
    // out of the ray's way. A call without hits sets the pointer to null, which leaves nothing to
    // delete.
    Definition(OBB_COLLISION).isPhysical = false;
    EXPECT_FALSE(LocationThing::FindRayHits(&candidates, V(0, 0, 0), V(100, 0, 0), &hits));
    EXPECT_EQ(nullptr, hits);
}
