/*
 * Exercises a station whose turning cylinder carries a bay watcher that shares squadrons out among
 * several sets, where a set launches through the bays registered with it. The fixture supplies the
 * prototypes and definitions, and its helpers step from station to cylinder to watcher or bay. Bay
 * layout and spin are read from the cylinder's definition, so a test changes that definition
 * before it makes the station. Ships then go aboard through the watcher or straight into a set,
 * and the checks follow them through launching, docking, saving, cloning and the region's frame
 * packet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/Meridane.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/CarrierWorld.h"
#include "tests/objects/RegionPacket.h"

namespace {

class MeridaneTest : public CarrierWorld {
protected:
    MeridaneTest() {
        Define(stationDefinition, MERIDANE_STATION_CLASS, 8000.0, 1.0);
        // The cylinder's size is a fixed fraction of the station's 8000, about 4246.5.
        Define(cylinderDefinition, MERIDANE_CYLINDER_CLASS, 8000.0 * 0.5308126286182, 1.0);
    }
    // The station's definitions are this fixture's: the universe ends first.
    ~MeridaneTest() override { EndWorld(); }

    // With `add` true the caller only borrows the station. With it false the universe does not
    // know the station, so the fixture takes ownership through `owned`.
    Meridane* MakeStation(bool add = true) {
        MeridaneInitialState state;
        state.exactType = MERIDANE_STATION_EXACT_TYPE;
        state.scale = 1.0;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = REGION;
        state.addToUniverse = add;
        UseBase(state.objectId);
        auto* station = dynamic_cast<Meridane*>(ObjectDatabase::CreateClassInstance(MERIDANE_STATION_CLASS, &state));
        if (!add) owned.emplace_back(station);
        return station;
    }
    // Relies on the cylinder being the station's first component; a first component of another
    // type gives null. Watcher() dereferences the result unchecked, so it needs a station that has
    // its cylinder.
    static MeridaneCylinder* Cylinder(Meridane* station) {
        return dynamic_cast<MeridaneCylinder*>(station->GetFirstComponent());
    }
    static MeridaneBayWatcher& Watcher(Meridane* station) { return *Cylinder(station)->GetMeridaneBayWatcher(); }
    // Two bays of a set, launching and docking, without doors.
    void TwoBaysOfSet(int set) {
        cylinderDefinition.numBays = 2;
        for (int i = 0; i < 2; ++i) {
            BayPlacement& bay = cylinderDefinition.bays[i];
            // Starting from a default placement keeps values of an earlier layout out of the
            // fields not set below.
            bay = BayPlacement();
            bay.hasDoor = false;
            bay.setId = uint32_t(set);
            // Bay 0 lies at x = -100 and bay 1 at x = 100.
            bay.bayTransform.SetTranslation(Vector3d<double>(i * 200.0 - 100.0, 0, 0));
            bay.bayValue1 = 3;
            bay.bayValue2 = 4;
            bay.bayValue3 = 10;
            bay.bayValue4 = DOCKING_AND_LAUNCHING_BAY_MODE;
        }
    }
    // Walks the sibling chain from the cylinder's first component, counting components of whatever
    // type. The index is therefore a bay number only while the bays lead the chain, as in the
    // doorless layout above. An index past the end gives null.
    ShipBay* Bay(Meridane* station, int index) {
        MoveableThing* component = Cylinder(station)->GetFirstComponent();
        for (int i = 0; i < index && component; ++i) component = component->GetNextComponent();
        return dynamic_cast<ShipBay*>(component);
    }
    // Makes a ship, registers its pointer under its id and offers it to the watcher, which picks
    // the set. A refused ship has no holder, so it is deleted here and nullId reports the refusal.
    ObjId Aboard(Meridane* station, int squadron) {
        SquadronShip* ship = MakeShip(squadron);
        Universe().AddLocationPointer(ship->GetId(), ship);
        if (!Watcher(station).AddShip(ship)) {
            DeleteHeldShip(ship);
            return nullId;
        }
        return ship->GetId();
    }

    Meridane stationPrototype{MERIDANE_STATION_CLASS};
    MeridaneCylinder cylinderPrototype{MERIDANE_CYLINDER_CLASS};
    MeridaneDefinition stationDefinition{MERIDANE_STATION_EXACT_TYPE, MERIDANE_STATION_DEFINITION_ID};
    MeridaneCylinderDefinition cylinderDefinition{MERIDANE_CYLINDER_EXACT_TYPE, MERIDANE_CYLINDER_DEFINITION_ID};
    // Declared last, so it is destroyed first of these members, while the definitions and
    // prototypes its stations were made from still exist.
    std::vector<std::unique_ptr<Meridane>> owned;
};

} // namespace

TEST_F(MeridaneTest, TheGeneratedStationHasATurningCylinderAndNoBays) {
    EXPECT_EQ(14528u, cylinderDefinition.GetSize());
    EXPECT_DOUBLE_EQ(-0.25, cylinderDefinition.spinRate);
    EXPECT_DOUBLE_EQ(1446.8, cylinderDefinition.cylinderOffset.z);
    Meridane* station = MakeStation();
    ASSERT_NE(nullptr, station);
    MeridaneCylinder* cylinder = Cylinder(station);
    ASSERT_NE(nullptr, cylinder);
    EXPECT_EQ(nullptr, cylinder->GetNextComponent());
    EXPECT_EQ(nullptr, cylinder->GetFirstComponent());
    EXPECT_EQ(nullptr, station->GetBayWatcher());
    EXPECT_EQ(cylinder->GetMeridaneBayWatcher(), cylinder->GetBayWatcher());
    EXPECT_DOUBLE_EQ(1446.8, cylinder->GetLocalPosition().z);
    EXPECT_DOUBLE_EQ(-0.25, cylinder->GetAngularVelocity().z);
    const Vector3d<double> before = cylinder->GetLocalTransform().XAxis();
    station->Update();
    const Vector3d<double> after = cylinder->GetLocalTransform().XAxis();
    // The spin rate is in degrees per update: one update turns the x axis by -0.25. The two angles
    // are subtracted without wrapping, so the axis must not cross 180 degrees during the step.
    EXPECT_NEAR(-0.25, (std::atan2(after.y, after.x) - std::atan2(before.y, before.x)) * 180.0 / M_PI, 1e-9);
    AbstractThing* found = nullptr;
    EXPECT_TRUE(Universe().GetPointer(station->GetId(), &found));
}

TEST_F(MeridaneTest, AStationLeftOutOfTheUniverseHasNoBaysAndASpinBeyondTheLimitIsHeldToIt) {
    TwoBaysOfSet(1);
    // 40 degrees per update is over the limit; the cylinder is expected to turn at 22.5 instead.
    cylinderDefinition.spinRate = 40.0;
    Meridane* station = MakeStation(false);
    AbstractThing* found = nullptr;
    EXPECT_FALSE(Universe().GetPointer(station->GetId(), &found));
    EXPECT_EQ(nullptr, Cylinder(station)->GetFirstComponent());
    EXPECT_DOUBLE_EQ(22.5, Cylinder(station)->GetAngularVelocity().z);
}

// The generated station's watcher: each set takes one squadron of seven; a
// fifth squadron is refused, nothing launches without bays, and a docking
// ship is refused cleanly and flies on.
TEST_F(MeridaneTest, FourSquadronsGoToFourSetsAFifthIsRefusedAndDockingIsRefusedCleanly) {
    Meridane* station = MakeStation();
    std::vector<ObjId> first;
    for (int squadron = 0; squadron < 4; ++squadron) first.push_back(Aboard(station, 600 + squadron));
    // Squadrons 600 to 603 land in sets 0 to 3 in order, each at index 0 of its set.
    for (int set = 0; set < NUMBER_OF_CORRIN_BAYS; ++set)
        EXPECT_EQ(0, Watcher(station).SetWatcher(set).FindSquadron(600 + set)) << set;
    EXPECT_EQ(nullId, Aboard(station, 604));
    EXPECT_FALSE(Watcher(station).LaunchSquadron(600));
    EXPECT_FALSE(Watcher(station).LaunchShip(first[0]));
    // LaunchAll returns true even with no bays, unlike the two calls before it, so its result does
    // not tell that a ship left.
    EXPECT_TRUE(Watcher(station).LaunchAll());
    int squadIndex = -1;
    EXPECT_TRUE(Watcher(station).FindShip(first[2], &squadIndex));

    // The visitor belongs to squadron 600, which set 0 already holds, so it does not need a free
    // squadron place that the four sets could not give.
    SquadronShip* visitor = MakeShip(600, Vector3d<double>(0, 0, 9000));
    Universe().AddObject(visitor);
    EXPECT_EQ(nullId, Watcher(station).DockShip(visitor->GetId()));
    EXPECT_FALSE(visitor->TestFlag1());
    EXPECT_EQ(REGION, visitor->GetSpaceRegionId());
}

TEST_F(MeridaneTest, AShipJoinsTheSetThatHoldsItsSquadron) {
    Meridane* station = MakeStation();
    Watcher(station).SetSquadronLimit(7);
    Aboard(station, 600);
    Aboard(station, 601);
    Aboard(station, 602);
    // Set 3 is still empty here, yet the second ship of squadron 602 joins set 2: holding the
    // squadron counts before having room.
    Aboard(station, 602);
    EXPECT_EQ(2, Watcher(station).SetWatcher(2).GetFightersInSquadron(0));
    EXPECT_EQ(1, Watcher(station).SetWatcher(0).GetFightersInSquadron(0));
}

TEST_F(MeridaneTest, ASetLaunchesThroughOneBayUntilItIsBusyAndItsSecondBayFollowsTheFirst) {
    TwoBaysOfSet(1);
    Meridane* station = MakeStation();
    ShipBay* bay0 = Bay(station, 0);
    ShipBay* bay1 = Bay(station, 1);
    ASSERT_NE(nullptr, bay0);
    ASSERT_NE(nullptr, bay1);
    MeridaneCorrinBayWatcher& set = Watcher(station).SetWatcher(1);
    // Both bays carry set id 1, so set 1 counts two and set 0 none.
    EXPECT_EQ(2, set.GetNumShipBays());
    EXPECT_EQ(0, Watcher(station).SetWatcher(0).GetNumShipBays());
    EXPECT_TRUE(bay0->GetSyncBayId().IsNull());
    EXPECT_EQ(bay0->GetId(), bay1->GetSyncBayId());
    EXPECT_EQ(ShipBay::STATION_SYNC_INTERVAL, bay1->GetSyncInterval());
    EXPECT_EQ(0, bay0->GetSyncInterval());

    Watcher(station).SetSquadronLimit(7);
    std::vector<ObjId> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Aboard(station, 640));
    // Squadron 640 went to set 0, which has no bays: it cannot launch.
    ASSERT_EQ(0, Watcher(station).SetWatcher(0).FindSquadron(640));
    EXPECT_FALSE(Watcher(station).LaunchShip(ids[0]));

    // These ships go straight into set 1, because the watcher's own choice of set would not have
    // to be the one with bays.
    std::vector<ObjId> ours;
    for (int i = 0; i < 3; ++i) {
        SquadronShip* ship = MakeShip(650);
        Universe().AddLocationPointer(ship->GetId(), ship);
        ASSERT_TRUE(set.AddShip(ship));
        ours.push_back(ship->GetId());
    }
    // The station is not updated between launches, so nothing drains the queues. Bays 0 and 1 hold
    // 1 and 0 ships, then 1 and 1, then 2 and 1, while the current bay goes 0, 1, 0.
    ASSERT_TRUE(Watcher(station).LaunchShip(ours[0]));
    EXPECT_EQ(1, bay0->GetQueueCount());
    EXPECT_EQ(0, set.GetCurrentBay());
    // Bay 0 is busy now: the next launch moves on to bay 1; with bay 1 busy
    // in turn, the one after wraps round to bay 0.
    ASSERT_TRUE(Watcher(station).LaunchShip(ours[1]));
    EXPECT_EQ(1, bay1->GetQueueCount());
    EXPECT_EQ(1, set.GetCurrentBay());
    ASSERT_TRUE(Watcher(station).LaunchShip(ours[2]));
    EXPECT_EQ(2, bay0->GetQueueCount());
    EXPECT_EQ(0, set.GetCurrentBay());
}

// A station written and read back has its cylinder, with the watcher and the
// ships it holds; the copy's bays register again with the copy's watcher.
TEST_F(MeridaneTest, AStationAndItsFightersReadBackAndCopiesRegisterTheirBaysAgain) {
    TwoBaysOfSet(3);
    Meridane* station = MakeStation();
    Aboard(station, 600);
    Aboard(station, 601);
    std::unique_ptr<Meridane> read = RoundTrip(*station);
    Meridane* back = read.get();
    ASSERT_NE(nullptr, back);
    // Called on the read station, and on the clone below, before their bays are counted; a station
    // made by MakeStation is used without this step.
    back->SetComponentParents();
    MeridaneBayWatcher& watcher = Watcher(back);
    EXPECT_EQ(0, watcher.SetWatcher(0).FindSquadron(600));
    EXPECT_EQ(0, watcher.SetWatcher(1).FindSquadron(601));
    EXPECT_EQ(2, watcher.SetWatcher(3).GetNumShipBays());

    std::unique_ptr<AbstractThing> copy(station->Clone());
    auto* twin = dynamic_cast<Meridane*>(copy.get());
    twin->SetComponentParents();
    EXPECT_EQ(2, Watcher(twin).SetWatcher(3).GetNumShipBays());
    // Equal pointers would mean that the clone's watcher still refers to the original's bay.
    EXPECT_NE(Watcher(twin).SetWatcher(3).GetShipBay(0), Watcher(station).SetWatcher(3).GetShipBay(0));
    // The copies hold ships of their own.
    EXPECT_NE(Watcher(twin).SetWatcher(0).GetShipList(0)[0], Watcher(station).SetWatcher(0).GetShipList(0)[0]);
    // The copy's cylinder (bays, doors, watcher and fighters) writes as the
    // original's does.
    DataBuffer again, original;
    Cylinder(twin)->Write(&again);
    Cylinder(station)->Write(&original);
    // The sizes must match before the bytes are compared, since memcmp reads the original's length
    // from both buffers.
    ASSERT_EQ(original.StoredDataSize(), again.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(original.Data(), again.Data(), original.StoredDataSize()));
}

TEST_F(MeridaneTest, TheStationAndItsCylinderReachTheRegionsFramePacket) {
    Meridane* station = MakeStation();
    ASSERT_NE(nullptr, station);
    // The comparison covers order and count: the station's record comes first, then its
    // cylinder's, and no bay follows because this layout has none.
    EXPECT_EQ((std::vector<int32_t>{MERIDANE_STATION_EXACT_TYPE, MERIDANE_CYLINDER_EXACT_TYPE}),
              RecordsOf(ThingsInPacket(Region()), station->GetId()));
}
