/*
 * Exercises the watcher that keeps a carrier's fighters in squadron lists and hands them to its
 * bays. Register puts a ship aboard through the carrier, the watcher files it under its squadron,
 * and a launch moves it from the list to the queue of a bay. Docking goes the other way and claims
 * an idle bay while the ship is still in space. The tests follow a ship by its id, which has to
 * stay known to the universe as long as the watcher or a bay holds the ship.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/CarrierWorld.h"

namespace {

class BayWatcherTest : public CarrierWorld {
protected:
    void SetUp() override { carrier = MakeCarrier(); }

    GenericBayWatcher& Watcher() { return carrier->Watcher(); }
    // The pointer is discarded: the answer is whether the universe still holds something under the
    // id.
    bool Known(const ObjId& id) {
        AbstractThing* thing = nullptr;
        return Universe().GetPointer(id, &thing);
    }
    // The bays the ships were queued on, in queueing order of the ids.
    std::vector<int> QueuedOn(const std::vector<ShipBay*>& bays, const std::vector<ObjId>& ids) {
        // Entry i is the bay of ids[i] as long as each id is queued once. An id found in no queue
        // adds nothing, so a missing ship makes the result shorter and the comparison fails.
        std::vector<int> where;
        for (const ObjId& id : ids)
            for (size_t b = 0; b < bays.size(); ++b)
                for (int q = 0; q < bays[b]->GetQueueCount(); ++q)
                    if (bays[b]->GetLaunchQueue().At(q)->GetId() == id) where.push_back(int(b));
        return where;
    }

    BayCarrier* carrier = nullptr;
};

} // namespace

// A refused fighter is not left owned by nobody: it goes, and so does its id.
TEST_F(BayWatcherTest, ASquadronOfSevenTakesSevenFightersAndTheEighthGoesWithItsId) {
    std::vector<ObjId> ids(8);
    for (int i = 0; i < 7; ++i) Register(carrier, 632, &ids[i]);
    EXPECT_ASSERTION(Register(carrier, 632, &ids[7]),
                     "static_cast<PhysicalThing*>(obj)->GetBayWatcher()->AddShip(static_cast<Ship*>(ship))");
    EXPECT_EQ(7, Watcher().GetFightersInSquadron(0));
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(Known(ids[i])) << i;
        LocationThing* ship = nullptr;
        Universe().GetPointer(ids[i], &ship);
        // Flag 1 marks a ship held aboard; the docking test sees it clear on a ship still in
        // space.
        EXPECT_TRUE(ship->TestFlag1()) << i;
    }
    EXPECT_FALSE(Known(ids[7]));
}

// The watcher starts with one usable list. A second squadron is refused but still raises the valid
// count to 2; a third is refused without changing it. Neither can be found afterwards, so
// FindSquadron answers -1 for 640.
TEST_F(BayWatcherTest, ASecondSquadronIsRefusedWithOneListAndAThirdAtOnce) {
    ObjId first;
    Register(carrier, 632, &first);
    EXPECT_EQ(1, Watcher().GetNumValidSquadrons());
    EXPECT_ASSERTION(Register(carrier, 640), "static_cast<PhysicalThing*>(obj)->GetBayWatcher()->AddShip(static_cast<Ship*>(ship))");
    EXPECT_EQ(2, Watcher().GetNumValidSquadrons());
    EXPECT_ASSERTION(Register(carrier, 648), "static_cast<PhysicalThing*>(obj)->GetBayWatcher()->AddShip(static_cast<Ship*>(ship))");
    EXPECT_EQ(2, Watcher().GetNumValidSquadrons());
    EXPECT_EQ(0, Watcher().FindSquadron(632));
    EXPECT_EQ(-1, Watcher().FindSquadron(640));
}

TEST_F(BayWatcherTest, TheBayWithTheShortestQueueIsChosenAndTheFirstOfEquals) {
    Watcher().SetSquadronLimit(7);
    std::vector<ShipBay*> bays;
    for (int i = 0; i < 3; ++i) bays.push_back(AddBay(carrier, Vector3d<double>(i * 100, 0, 0), false));
    // With three empty queues the tie goes to the lowest index.
    EXPECT_EQ(0, Watcher().ChooseBay());
    for (int i = 0; i < 2; ++i) bays[0]->QueueLaunch(MakeShip(632));
    // Queues of 2, 0 and 0 ships.
    EXPECT_EQ(1, Watcher().ChooseBay());
}

TEST_F(BayWatcherTest, ASquadronOfFourLaunchesAlternatelyOverTwoBays) {
    std::vector<ShipBay*> bays = {AddBay(carrier, Vector3d<double>(100, 0, 0), false),
                                  AddBay(carrier, Vector3d<double>(-100, 0, 0), false)};
    std::vector<ObjId> ids(4);
    for (ObjId& id : ids) Register(carrier, 632, &id);
    EXPECT_FALSE(Watcher().LaunchSquadron(640));
    ASSERT_TRUE(Watcher().LaunchSquadron(632));
    // The shortest queue is chosen anew for each ship: lengths 0,0 give bay 0, then 1,0 give bay
    // 1, then 1,1 give bay 0 again, and 2,1 give bay 1.
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1}), QueuedOn(bays, ids));
    EXPECT_EQ(0, Watcher().GetFightersInSquadron(0));
    EXPECT_EQ(0, Watcher().GetNumValidSquadrons());
    EXPECT_TRUE(bays[0]->IsActive());
    EXPECT_TRUE(bays[1]->IsActive());
    // Queued ships keep their ids: the bays own them now.
    for (const ObjId& id : ids) EXPECT_TRUE(Known(id));
}

TEST_F(BayWatcherTest, LaunchAllLaunchesEverySquadronAndNothingWithoutBays) {
    // With the default single list, the ships of squadron 640 would be refused on registration.
    Watcher().SetNumSquadrons(2);
    std::vector<ObjId> ids(4);
    Register(carrier, 632, &ids[0]);
    Register(carrier, 640, &ids[1]);
    Register(carrier, 632, &ids[2]);
    Register(carrier, 640, &ids[3]);
    EXPECT_EQ(1, Watcher().FindSquadron(640));
    // Without a bay the launches report false and leave the ships in their lists, so the later
    // LaunchAll still finds four to queue.
    EXPECT_FALSE(Watcher().LaunchAll());
    EXPECT_FALSE(Watcher().LaunchShip(ids[0]));
    ShipBay* bay = AddBay(carrier, Vector3d<double>(0, 0, 0), false);
    EXPECT_TRUE(Watcher().LaunchAll());
    EXPECT_EQ(4, bay->GetQueueCount());
    EXPECT_EQ(-1, Watcher().FindSquadron(632));
    EXPECT_EQ(-1, Watcher().FindSquadron(640));
}

// A docking ship stays in space, owned by its region, until it is inside;
// with every bay busy it is refused and flies on, held by nobody else.
TEST_F(BayWatcherTest, DockingGoesToTheFirstIdleBayAndIsRefusedWhenAllAreBusy) {
    ShipBay* busy = AddBay(carrier, Vector3d<double>(100, 0, 0), false);
    ShipBay* idle = AddBay(carrier, Vector3d<double>(-100, 0, 0), false);
    ObjId queued;
    Register(carrier, 632, &queued);
    // A queued launch is enough to make the first bay active, so docking has to pass over it.
    ASSERT_TRUE(Watcher().LaunchShip(queued));
    ASSERT_TRUE(busy->IsActive());

    SquadronShip* ship = MakeShip(632, Vector3d<double>(0, 0, 300));
    // This ship is put into space directly and not registered, so the watcher does not know its
    // squadron before or after the docking starts.
    Universe().AddObject(ship);

    EXPECT_EQ(idle->GetId(), Watcher().DockShip(ship->GetId()));
    EXPECT_EQ(DOCKING_BAY_SETTING, idle->GetBaySetting());
    EXPECT_EQ(ship->GetId(), idle->GetShipId());
    EXPECT_FALSE(ship->TestFlag1());
    EXPECT_EQ(-1, Watcher().FindSquadron(632));

    // Both bays busy now.
    EXPECT_EQ(nullId, Watcher().DockShip(ship->GetId()));
    EXPECT_FALSE(ship->TestFlag1());
}

TEST_F(BayWatcherTest, AWatcherWrittenAndReadBackHoldsEqualShipsInEqualListsAndNoBays) {
    Watcher().SetNumSquadrons(2);
    AddBay(carrier, Vector3d<double>(0, 0, 0), false);
    std::vector<ObjId> ids(3);
    Register(carrier, 632, &ids[0]);
    Register(carrier, 640, &ids[1]);
    Register(carrier, 632, &ids[2]);
    DataBuffer buffer;
    Watcher().Write(&buffer);
    buffer.BeginRead();
    GenericBayWatcher read(&buffer);
    EXPECT_TRUE(buffer.IsReadDone());
    // Bays are not part of the watcher's record, so one read back by itself has none, though the
    // original has one.
    EXPECT_EQ(0, read.GetNumShipBays());
    EXPECT_EQ(2, read.GetNumValidSquadrons());
    for (int list = 0; list < BayWatcher::MAX_SQUADRONS; ++list) {
        ASSERT_EQ(Watcher().GetShipList(list).size(), read.GetShipList(list).size());
        EXPECT_EQ(Watcher().GetFightersInSquadron(list), read.GetFightersInSquadron(list));
        for (size_t i = 0; i < read.GetShipList(list).size(); ++i) {
            EXPECT_EQ(Watcher().GetShipList(list)[i]->GetId(), read.GetShipList(list)[i]->GetId());
            EXPECT_EQ(Watcher().GetShipList(list)[i]->GetSquadronId(), read.GetShipList(list)[i]->GetSquadronId());
        }
    }
    DataBuffer again;
    // Writing the read watcher again and comparing the bytes also covers fields that the checks
    // above do not name.
    read.Write(&again);
    ASSERT_EQ(buffer.StoredDataSize(), again.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(buffer.Data(), again.Data(), buffer.StoredDataSize()));
}

// Counts that disagree with the ships a record holds, or that the buffer
// cannot hold, refuse the record instead of reading past it.
TEST_F(BayWatcherTest, ABadWatcherRecordIsRefused) {
    Register(carrier, 632);
    // One squadron of seven whose first list counts `fighters` and then
    // says it holds `held`, with no ship record after.
    auto refused = [](int32_t fighters, uint32_t held) {
        // The record is three words, the four fighter counts and then the number of ships held in
        // the first list.
        DataBuffer bad;
        bad.Write(uint32_t(1), 4);
        bad.Write(uint32_t(1), 4);
        bad.Write(uint32_t(7), 4);
        const int32_t counts[4] = {fighters, 0, 0, 0};
        bad.WriteData(counts, sizeof counts);
        bad.Write(held, 4);
        bad.BeginRead();
        // Checked reading makes the buffer throw DataBufferError instead of running past its end.
        bad.SetChecked(true);
        EXPECT_THROW(GenericBayWatcher{&bad}, DataBufferError) << fighters << " " << held;
    };
    // The two counts agree, but the buffer ends where the ships should begin.
    refused(5000, 5000);
    // Here the counts contradict each other: two fighters against one ship held.
    refused(2, 1);
}

// Ships still held when their carrier goes are deleted with their ids.
TEST_F(BayWatcherTest, AWatcherThatGoesReleasesTheIdsOfItsShips) {
    std::vector<ObjId> ids(3);
    for (ObjId& id : ids) Register(carrier, 632, &id);
    ShipBay* bay = AddBay(carrier, Vector3d<double>(0, 0, 0), false);
    // One ship now belongs to the bay and two remain with the watcher, so both ways of holding a
    // ship are covered.
    ASSERT_TRUE(Watcher().LaunchShip(ids[2]));
    ASSERT_EQ(1, bay->GetQueueCount());
    Universe().RemoveObject(carrier);
    // The carrier's id is read for this call, so the delete has to come after it.
    Universe().RemoveFromObjectArray(carrier->GetId());
    delete carrier;
    carrier = nullptr;
    for (const ObjId& id : ids) EXPECT_FALSE(Known(id));
}
