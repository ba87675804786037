#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/CarrierWorld.h"

namespace {

class ShipBayTest : public CarrierWorld {
protected:
    void SetUp() override { carrier = MakeCarrier(); }

    SquadronShip* Find(const ObjId& id) {
        SquadronShip* ship = nullptr;
        return Universe().GetTypedPointer(id, &ship) ? ship : nullptr;
    }
    static bool InSpace(LocationThing* thing) {
        return thing->GetSpaceRegionId() >= 0 && !thing->GetNextId().IsNull() && !thing->TestFlag1();
    }

    // Runs the carrier cycle by cycle; the bay's state changes, with the
    // cycle (from 1) they happened in.
    std::vector<std::pair<int, int>> Run(ShipBay* bay, int cycles) {
        std::vector<std::pair<int, int>> changes;
        int last = bay->GetBayState();
        for (int c = 1; c <= cycles; ++c) {
            carrier->Update();
            if (bay->GetBayState() != last) changes.emplace_back(c, last = bay->GetBayState());
        }
        return changes;
    }

    BayCarrier* carrier = nullptr;
};

using Changes = std::vector<std::pair<int, int>>;

} // namespace

TEST_F(ShipBayTest, ABayRegistersWithItsCarriersWatcherAndAnEleventhIsRefused) {
    for (int i = 0; i < GenericBayWatcher::MAX_BAYS; ++i) AddBay(carrier, Vector3d<double>(i, 0, 0), false);
    EXPECT_EQ(10, carrier->Watcher().GetNumShipBays());
    EXPECT_ASSERTION(AddBay(carrier, Vector3d<double>(20, 0, 0), false),
                     "GetParent()->GetBayWatcher()->RegisterBay(this)");
    EXPECT_EQ(10, carrier->Watcher().GetNumShipBays());
}

TEST_F(ShipBayTest, WhatEachModeAllows) {
    struct Case {
        int mode;
        bool dock, launch;
    };
    const Case cases[] = {{-1, false, false}, {0, true, false}, {1, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        ShipBay* bay = AddBay(carrier, Vector3d<double>(0, 0, 0), false, c.mode);
        EXPECT_EQ(c.dock, bay->CanDock()) << c.mode;
        EXPECT_EQ(c.launch, bay->CanLaunch()) << c.mode;
    }
}

// A launch through a station double door: the door opens in 101 cycles, the
// dummy carries the ship out, the door stays open, closes in 101 cycles and
// the bay rests.
TEST_F(ShipBayTest, ALaunchRunsThroughTheDoorTimelineAndTheDummyReleasesTheShip) {
    ShipBay* bay = AddBay(carrier, Vector3d<double>(0, 50, 0), true, 1, 3, 4, 10);
    ASSERT_FALSE(bay->GetDoorId().IsNull());
    ObjId shipId;
    Register(carrier, 632, &shipId);
    ASSERT_TRUE(carrier->Watcher().LaunchShip(shipId));
    EXPECT_TRUE(bay->IsActive());
    EXPECT_EQ(LAUNCHING_BAY_SETTING, bay->GetBaySetting());
    EXPECT_EQ(1, bay->GetQueueCount());

    std::vector<std::pair<int, int>> changes;
    SquadronShip* ship = Find(shipId);
    ASSERT_NE(nullptr, ship);
    int releasedAt = 0;
    int last = bay->GetBayState();
    for (int c = 1; c <= 220; ++c) {
        carrier->Update();
        if (bay->GetBayState() != last) changes.emplace_back(c, last = bay->GetBayState());
        if (!releasedAt && InSpace(ship)) releasedAt = c;
        if (c == 2) {
            // Inside the bay the ship rides its dummy and is drawn as it.
            ASSERT_FALSE(bay->GetShipId().IsNull());
            EXPECT_EQ(ship, bay->GetHeldDummy()->GetShip());
            EXPECT_TRUE(ship->TestFlag1());
        }
    }
    const Changes expected = {{1, BAY_OPENING}, {102, BAY_RELEASING}, {103, BAY_LAUNCH_HOLD}, {107, BAY_CLOSING},
                              {208, BAY_RESTING}, {212, BAY_IDLE}};
    EXPECT_EQ(expected, changes);
    EXPECT_FALSE(bay->IsActive());
    // Released in the 11th update after the release began (cycle 102); the
    // dummy went in the same update.
    EXPECT_EQ(113, releasedAt);
    EXPECT_EQ(REGION, ship->GetSpaceRegionId());
    EXPECT_DOUBLE_EQ(1.0, ship->GetThrottle());
    EXPECT_EQ(bay->GetDoorId(), bay->GetFirstComponent()->GetId());
    EXPECT_EQ(nullptr, bay->GetFirstComponent()->GetNextComponent());
    EXPECT_EQ(DOOR_IS_CLOSED, bay->TheDoor()->GetDoorState());
}

TEST_F(ShipBayTest, ABayWithoutADoorLaunchesThreeShipsOneAfterAnotherOnItsCyclesAlone) {
    ShipBay* bay = AddBay(carrier, Vector3d<double>(0, 50, 0), false, 2, 3, 4, 1);
    std::vector<ObjId> ids(3);
    for (ObjId& id : ids) Register(carrier, 632, &id);
    for (const ObjId& id : ids) ASSERT_TRUE(carrier->Watcher().LaunchShip(id));
    EXPECT_EQ(3, bay->GetQueueCount());
    const Changes one = {{1, BAY_OPENING}, {2, BAY_RELEASING}, {3, BAY_LAUNCH_HOLD}, {7, BAY_CLOSING},
                         {8, BAY_RESTING},  {12, BAY_IDLE}};
    Changes all;
    for (int launch = 0; launch < 3; ++launch)
        for (const auto& [cycle, state] : one) all.emplace_back(cycle + 12 * launch, state);
    EXPECT_EQ(all, Run(bay, 40));
    EXPECT_FALSE(bay->IsActive());
    EXPECT_EQ(0, bay->GetQueueCount());
    for (const ObjId& id : ids) EXPECT_TRUE(InSpace(Find(id)));
}

TEST_F(ShipBayTest, ASecondBayFollowsItsTwinByTheStaggerDelay) {
    ShipBay* first = AddBay(carrier, Vector3d<double>(0, 50, 0), false, 2, 3, 4, 1);
    ShipBay* second = AddBay(carrier, Vector3d<double>(0, -50, 0), false, 2, 3, 4, 1);
    second->SetSyncBay(first->GetId());
    second->SetSyncInterval(4);
    ObjId a, b;
    Register(carrier, 632, &a);
    Register(carrier, 632, &b);
    // The watcher spreads the two over the bays with the shortest queues.
    ASSERT_TRUE(carrier->Watcher().LaunchShip(a));
    ASSERT_TRUE(carrier->Watcher().LaunchShip(b));
    EXPECT_EQ(1, first->GetQueueCount());
    EXPECT_EQ(1, second->GetQueueCount());
    int secondStarted = 0, firstStarted = 0;
    for (int c = 1; c <= 12; ++c) {
        carrier->Update();
        if (!firstStarted && first->GetBayState() != BAY_IDLE) firstStarted = c;
        if (!secondStarted && second->GetBayState() != BAY_IDLE) secondStarted = c;
    }
    EXPECT_EQ(1, firstStarted);
    // The second bay runs before its twin in a cycle: it first sees the twin
    // under way in cycle 2, sets its countdown then and starts 4 cycles on.
    EXPECT_EQ(6, secondStarted);
}

// A docking: the door opens (101 cycles), the ship arrives and comes aboard
// the carrier's watcher, out of space; the bay closes its door, rests and
// frees itself.
TEST_F(ShipBayTest, ADockingOpensTheDoorTakesTheShipAboardAndClosesAgain) {
    ShipBay* bay = AddBay(carrier, Vector3d<double>(0, 50, 0), true, 0, 3, 4, 10);
    SquadronShip* ship = MakeShip(632, Vector3d<double>(0, 400, 0));
    Universe().AddObject(ship);
    ASSERT_EQ(bay->GetId(), carrier->Watcher().DockShip(ship->GetId()));
    EXPECT_TRUE(bay->IsActive());
    EXPECT_EQ(BAY_OPENING, bay->GetBayState());
    EXPECT_EQ(DOOR_IS_OPENING, bay->TheDoor()->GetDoorState());
    EXPECT_EQ((Changes{{101, BAY_OPEN}}), Run(bay, 109));
    EXPECT_EQ(-1, carrier->Watcher().FindSquadron(632));

    EXPECT_TRUE(bay->ShipArrived(ship->GetId()));
    EXPECT_EQ(BAY_SHIP_INSIDE, bay->GetBayState());
    EXPECT_TRUE(ship->TestFlag1());
    EXPECT_EQ(-1, ship->GetSpaceRegionId());
    EXPECT_EQ(0, carrier->Watcher().FindSquadron(632));
    EXPECT_EQ((Changes{{1, BAY_CLOSING}, {102, BAY_RESTING}, {106, BAY_IDLE}}), Run(bay, 120));
    EXPECT_FALSE(bay->IsActive());
    EXPECT_TRUE(bay->GetShipId().IsNull());
    EXPECT_EQ(DOCKING_BAY_SETTING, bay->GetBaySetting());
}

TEST_F(ShipBayTest, ADockingShipDestroyedOnItsWayMakesTheBayCloseAndFreeItself) {
    ShipBay* withDoor = AddBay(carrier, Vector3d<double>(0, 50, 0), true, 0);
    ShipBay* open = AddBay(carrier, Vector3d<double>(0, -50, 0), false, 1);
    SquadronShip* first = MakeShip(632, Vector3d<double>(0, 400, 0));
    SquadronShip* second = MakeShip(632, Vector3d<double>(0, -400, 0));
    Universe().AddObject(first);
    Universe().AddObject(second);
    ASSERT_EQ(withDoor->GetId(), carrier->Watcher().DockShip(first->GetId()));
    ASSERT_EQ(open->GetId(), carrier->Watcher().DockShip(second->GetId()));
    EXPECT_EQ(nullId, carrier->Watcher().DockShip(second->GetId()));
    carrier->Update();
    EXPECT_EQ(BAY_OPEN, open->GetBayState());
    for (SquadronShip* ship : {first, second}) {
        Universe().RemoveObject(ship);
        Universe().RemoveFromObjectArray(ship->GetId());
        delete ship;
    }
    carrier->Update();
    EXPECT_FALSE(open->IsActive());
    EXPECT_EQ(BAY_IDLE, open->GetBayState());
    EXPECT_EQ(BAY_CLOSING, withDoor->GetBayState());
    EXPECT_EQ(DOOR_IS_CLOSING, withDoor->TheDoor()->GetDoorState());
    Run(withDoor, 200);
    EXPECT_FALSE(withDoor->IsActive());
    EXPECT_EQ(DOOR_IS_CLOSED, withDoor->TheDoor()->GetDoorState());
}

TEST_F(ShipBayTest, AShipOfAnotherRaceIsNotAcceptedAndACopiedDockingBayKeepsItsSetting) {
    ShipBay* bay = AddBay(carrier, Vector3d<double>(0, 50, 0), false, 1);
    SquadronShip* ship = MakeShip(632, Vector3d<double>(0, 400, 0));
    Universe().AddObject(ship);
    EXPECT_TRUE(bay->AcceptsShip(ship));
    EXPECT_TRUE(bay->IsShipInBay(ship->GetId()));
    ASSERT_EQ(bay->GetId(), carrier->Watcher().DockShip(ship->GetId()));
    std::unique_ptr<ShipBay> copy(dynamic_cast<ShipBay*>(bay->Clone()));
    EXPECT_EQ(DOCKING_BAY_SETTING, copy->GetBaySetting());
    EXPECT_EQ(ship->GetId(), copy->GetShipId());

    SquadronShipInitialState record;
    record.exactType = FIGHTER_TYPE;
    record.scale = 1.0;
    record.objectId = Universe().GetExternalId();
    record.raceType = carrier->GetRaceType() + 1;
    std::unique_ptr<AbstractThing> stranger(ObjectDatabase::CreateClassInstance(FIGHTER_CLASS, &record));
    EXPECT_FALSE(bay->AcceptsShip(static_cast<LocationThing*>(stranger.get())));
}

namespace {

// A carrier launching a squadron of three over two bays with doors, run
// cycle by cycle in a world of its own; after `reenterAt` cycles every
// thing of the region is entered again, the carrier first, and with
// `restore` the carrier is first replaced by the one its saved record reads
// back into. The world's checksum after every cycle.
class LaunchRun : public CarrierWorld {
public:
    void TestBody() override {}

    std::vector<uint32_t> Run(int cycles, int reenterAt, bool restore) {
        BayCarrier* carrier = MakeCarrier();
        AddBay(carrier, Vector3d<double>(0, 50, 0), true, 1, 3, 4, 10);
        AddBay(carrier, Vector3d<double>(0, -50, 0), false, 2, 5, 2, 6);
        for (int i = 0; i < 3; ++i) Register(carrier, 632);
        carrier->Watcher().LaunchSquadron(632);
        std::vector<uint32_t> sums;
        for (int c = 1; c <= cycles; ++c) {
            if (c == reenterAt) carrier = Reentered(carrier, restore);
            carrier->Update();
            sums.push_back(Universe().Checksum());
        }
        return sums;
    }

private:
    BayCarrier* Reentered(BayCarrier* carrier, bool restore) {
        std::vector<LocationThing*> others;
        for (LocationThing* thing : Region().Members()) {
            Region().RemoveObject(thing);
            if (thing != carrier) others.push_back(thing);
        }
        if (restore) {
            DataBuffer saved;
            carrier->Write(&saved);
            Universe().RemoveFromObjectArray(carrier->GetId());
            delete carrier;
            saved.BeginRead();
            saved.SetChecked(true);
            carrier = dynamic_cast<BayCarrier*>(ObjectDatabase::ReadClassInstance(&saved));
            EXPECT_TRUE(saved.IsReadDone());
            carrier->SetComponentParents();
            Universe().AddLocationPointer(carrier->GetId(), carrier);
        }
        carrier->SetSpaceRegionId(REGION);
        Region().AddObject(carrier);
        for (LocationThing* thing : others) {
            thing->SetSpaceRegionId(REGION);
            Region().AddObject(thing);
        }
        return carrier;
    }
};

} // namespace

// Lock-step: a launch saved and restored mid-way (ships in the queues, one
// riding its dummy out) goes on exactly as the launch that was not.
TEST(ShipBayLockStep, ALaunchSavedAndRestoredMidWayGivesTheSameChecksums) {
    std::vector<uint32_t> straight, restored;
    { LaunchRun run; straight = run.Run(260, 105, false); }
    { LaunchRun run; restored = run.Run(260, 105, true); }
    ASSERT_EQ(260u, straight.size());
    EXPECT_EQ(straight, restored);
    EXPECT_NE(straight.front(), straight.back());
}
