/*
 * Checks points and hyperspace beacons, two kinds of located thing that do not collide. The
 * fixture fills a creation record and hands it to ObjectDatabase::CreateClassInstance, and the
 * tests then look at extents, ids and the link between a beacon and its region. Objects and
 * creation records are also written to a DataBuffer and read back, once with a region that must be
 * refused. The last test follows both kinds into the frame packet of the region they are in.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/HyperspaceWorld.h"
#include "tests/objects/RegionPacket.h"
#include "tests/objects/RoundTrip.h"
#include "world/ObjectDatabase.h"

namespace {

class PointAndBeaconTest : public HyperspaceWorld {
protected:
    Point* MakePoint(const Vector3d<double>& at, double size) {
        PointInitialState state;
        state.exactType = POINT_EXACT_TYPE;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = REGION;
        // The position goes in twice, as the translation of the transform and as the centre. The
        // size must be above zero, or creation asserts.
        state.transform.SetTranslation(at);
        state.centre = at;
        state.size = size;
        return dynamic_cast<Point*>(ObjectDatabase::CreateClassInstance(POINT_CLASS, &state));
    }
    // Separate from MakeBeacon so that a test can change the record before using it. Two regions
    // are involved: the beacon itself sits in region 0, hyperspace, while region names the one it
    // stands for.
    HyperspaceBeaconInitialState BeaconState(const Vector3d<double>& at, int region) {
        HyperspaceBeaconInitialState state;
        state.exactType = HYPERSPACE_BEACON_EXACT_TYPE;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = 0;
        state.transform.SetTranslation(at);
        state.region = region;
        return state;
    }
    HyperspaceBeacon* MakeBeacon(const Vector3d<double>& at, int region) {
        const HyperspaceBeaconInitialState state = BeaconState(at, region);
        return dynamic_cast<HyperspaceBeacon*>(ObjectDatabase::CreateClassInstance(HYPERSPACE_BEACON_CLASS, &state));
    }
};

} // namespace

TEST_F(PointAndBeaconTest, APointIsACubeOfItsSizeAboutItsPosition) {
    Point* point = MakePoint(Vector3d<double>(10, 0, 0), 1.0);
    ASSERT_NE(nullptr, point);
    // The size is half an edge: a size of 1 about x = 10 reaches from 9 to 11.
    EXPECT_EQ(Vector3d<double>(9, -1, -1), point->GetLeftExtent());
    EXPECT_EQ(Vector3d<double>(11, 1, 1), point->GetRightExtent());
    AbstractThing* found = nullptr;
    EXPECT_TRUE(Universe().GetPointer(point->GetId(), &found));
}

TEST_F(PointAndBeaconTest, APointAndItsRecordReadBackWithTheirFields) {
    Point* point = MakePoint(Vector3d<double>(1, 2, 3), 2.5);
    std::unique_ptr<Point> restored = RoundTrip(*point);
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(2.5, restored->GetSize());

    PointInitialState state;
    state.scale = 3.0;
    state.physicalTag = 7;
    state.centre = Vector3d<double>(4, 5, 6);
    state.size = 1.5;
    DataBuffer buffer;
    state.Write(&buffer);
    buffer.BeginRead();
    const PointInitialState read(&buffer);
    EXPECT_EQ(3.0, read.scale);
    EXPECT_EQ(7u, read.physicalTag);
    EXPECT_EQ(Vector3d<double>(4, 5, 6), read.centre);
    EXPECT_EQ(1.5, read.size);
    // Nothing may be left over, which would mean that the writer and the reader disagree about the
    // items.
    EXPECT_TRUE(buffer.IsReadDone());
}

TEST_F(PointAndBeaconTest, NeitherAPointNorABeaconCollides) {
    Point* point = MakePoint(Vector3d<double>(0, 0, 0), 1.0);
    HyperspaceBeacon* beacon = MakeBeacon(Vector3d<double>(0, 0, 0), 5);
    // Placed exactly where the point and the beacon are, so position alone gives no reason to skip
    // a collision.
    TestMover* mover = Make(POLYGON_COLLISION, Vector3d<double>(0, 0, 0));
    for (LocationThing* thing : {static_cast<LocationThing*>(point), static_cast<LocationThing*>(beacon)}) {
        EXPECT_FALSE(thing->CanCollideWith(mover));
        EXPECT_FALSE(thing->CanCollideWith(point));
        CollisionInfo record;
        thing->CheckCollision(mover, record);
    }
    // CheckCollision ran twice with the mover as the other thing, and neither call may have passed
    // the check on to it.
    EXPECT_EQ(0, mover->checks);
    EXPECT_EQ(Vector3d<double>(0, 0, 0), beacon->GetDisplacement());
}

TEST_F(PointAndBeaconTest, APointOfNoSizeIsReported) {
    EXPECT_ASSERTION(MakePoint(Vector3d<double>(0, 0, 0), 0.0), "size > 0.0");
}

TEST_F(PointAndBeaconTest, ABeaconHasUnitExtentsAndIsItsRegionsBeacon) {
    HyperspaceBeacon* beacon = MakeBeacon(Vector3d<double>(100, 200, 300), 42);
    ASSERT_NE(nullptr, beacon);
    EXPECT_EQ(Vector3d<double>(99, 199, 299), beacon->GetLeftExtent());
    EXPECT_EQ(Vector3d<double>(101, 201, 301), beacon->GetRightExtent());
    EXPECT_EQ(beacon->GetId(), ObjectDatabase::GetRegionBeaconId(42));
    EXPECT_EQ(42, ObjectDatabase::GetBeaconRegion(beacon->GetId()));
    // A new id belongs to no beacon, and the reverse lookup answers -1 for it.
    EXPECT_EQ(-1, ObjectDatabase::GetBeaconRegion(Universe().GetInternalId()));
    EXPECT_ASSERTION(MakeBeacon(Vector3d<double>(0, 0, 0), -1), "regionId > INVALID_SPACE_REGION && regionId < NUMBER_OF_SPACE_REGIONS");
}

TEST_F(PointAndBeaconTest, ASavedBeaconKeepsItsRegionAndIsItsRegionsBeaconAgain) {
    HyperspaceBeacon* beacon = MakeBeacon(Vector3d<double>(0, 0, 0), 7);
    // Gives region 7 another id first. Without this the old entry would still be there, and the
    // last check would pass even if reading the beacon did not register it again.
    ObjectDatabase::SetRegionBeaconId(7, Universe().GetInternalId());
    std::unique_ptr<HyperspaceBeacon> restored = RoundTrip(*beacon);
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(7, restored->GetRegionValue());
    EXPECT_EQ(beacon->GetId(), ObjectDatabase::GetRegionBeaconId(7));
}

// The creation record carries its vector and region (it used to write and
// read nothing of its own).
TEST_F(PointAndBeaconTest, ABeaconsCreationRecordReadsBackWhole) {
    HyperspaceBeaconInitialState state = BeaconState(Vector3d<double>(1, 2, 3), 9);
    // Uneven values with mixed signs show up swapped or dropped components.
    state.vector = Vector3d<double>(-1, 0.5, 8);
    DataBuffer buffer;
    state.Write(&buffer);
    buffer.BeginRead();
    const HyperspaceBeaconInitialState read(&buffer);
    EXPECT_EQ(9, read.region);
    EXPECT_EQ(state.vector, read.vector);
    EXPECT_EQ(state.objectId, read.objectId);
    EXPECT_EQ(HYPERSPACE_BEACON_EXACT_TYPE, read.exactType);
    EXPECT_TRUE(buffer.IsReadDone());
}

TEST_F(PointAndBeaconTest, ASavedBeaconNamingNoRegionIsRefused) {
    HyperspaceBeacon* beacon = MakeBeacon(Vector3d<double>(0, 0, 0), 3);
    DataBuffer buffer;
    beacon->Write(&buffer);
    // The region is the record's last item: make it name no region.
    const int32_t bad = 500;
    buffer.WriteUIntAt(buffer.StoredDataSize() - 8, uint32_t(bad));
    buffer.BeginRead();
    // Set after the patch and before the read, so that the bad region ends in an exception. The
    // unique_ptr would free the object if one came back after all.
    buffer.SetChecked(true);
    EXPECT_THROW(std::unique_ptr<AbstractThing>(ObjectDatabase::ReadClassInstance(&buffer)), DataBufferError);
}

TEST_F(PointAndBeaconTest, PointsAndBeaconsReachTheirRegionsFramePacket) {
    Point* point = MakePoint(Vector3d<double>(10, 0, 0), 1.0);
    HyperspaceBeacon* beacon = MakeBeacon(Vector3d<double>(0, 0, 500), REGION);
    ASSERT_NE(nullptr, point);
    ASSERT_NE(nullptr, beacon);
    EXPECT_EQ(std::vector<int32_t>{POINT_EXACT_TYPE}, RecordsOf(ThingsInPacket(Region()), point->GetId()));
    // Hyperspace shows a beacon only while it is picked out.
    EXPECT_TRUE(RecordsOf(ThingsInPacket(Region(0)), beacon->GetId()).empty());
    // Both calls are made before the next packet is built, and the same lookup that was empty
    // above now finds one record.
    beacon->SetSelectable();
    beacon->MarkSelected();
    EXPECT_EQ(std::vector<int32_t>{HYPERSPACE_BEACON_EXACT_TYPE}, RecordsOf(ThingsInPacket(Region(0)), beacon->GetId()));
}
