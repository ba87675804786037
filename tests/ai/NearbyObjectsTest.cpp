// A pilot's nearby lists: what each list holds for a fighter and for a
// capital ship, and that the lists are rebuilt once per sweep of the region.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "ai/sensing/AINearbyObjectsInterface.h"
#include "foundation/DataBuffer.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/AIWorld.h"

namespace {

// Adds a debris type and a capital type to the world and creates ships of a chosen type, squadron
// and place. The region's sweep is driven by hand, because a pilot's lists are rebuilt at most
// once in each sweep.
class NearbyObjectsTest : public AIWorld {
protected:
    static constexpr int DEBRIS_TYPE = 35;
    static constexpr int CAPITAL_TYPE = 36;

    NearbyObjectsTest() {
        ScriptPilot::mayInstall = false;
        // Both definitions get the same size, speed and mass, so that differences in the lists
        // come from the type fields set afterwards. Prepare runs last, once those fields are
        // filled in.
        for (PilotedShipDefinition* d : {&debrisDef, &capitalDef}) {
            d->objectClass = TRANSPORT_SHIP_CLASS;
            d->size = 4.0;
            d->baseMaxSpeed = 10.0;
            d->baseMaxAcceleration = 1.0;
            d->mass = 5.0;
            d->damagePoints = 200.0;
            d->maxPitchRate = d->maxYawRate = d->maxRollRate = RATE;
            d->aiControllerClass = d->humanControllerClass = d->remoteControllerClass = PILOT_CLASS;
        }
        debrisDef.genericType = EXPLOSION_GENERIC_TYPE;
        debrisDef.generalType = EXPLOSION_GENERAL_TYPE;
        capitalDef.genericType = SHIP_GENERIC_TYPE;
        capitalDef.generalType = CAPITAL_GENERAL_TYPE;
        debrisDef.Prepare();
        capitalDef.Prepare();
    }

    // The universes go first: their ships ask for these definitions as
    // they go, and the definitions die with this class, before its base.
    ~NearbyObjectsTest() override { game.world().DestroyUniverses(); }

    Ship* Make(const V& position, int exactType, int squadron) {
        Ship* ship = MakeTyped(position, exactType);
        ship->SetSquadronId(ObjId(squadron));
        return ship;
    }
    // The ship is made by running a creation action on universe 0. The id is read from the
    // action's initial state and then used to look the ship up, so the result stays null if no
    // such ship is found.
    Ship* MakeTyped(const V& position, int exactType) {
        ShipInitialState state;
        state.exactType = exactType;
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = REGION;
        state.raceType = FACTION;
        state.transform.SetTranslation(position);
        state.addToUniverse = 1;
        game.world().SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&game.Universe(0));
        // Puts the region's lists in order again after the new ship was added.
        game.Universe(0).GetSpaceRegion(REGION).SortLists();
        Ship* ship = nullptr;
        game.Universe(0).GetTypedPointer(id, &ship);
        return ship;
    }
    // Index 0 ends a list, so it can never name an entry.
    static std::vector<ObjId> Ids(NearbyList& list) {
        std::vector<ObjId> ids;
        for (uint16_t i = list.GetFirst(); i != 0; i = list.GetNext(i))
            ids.push_back(list.GetItem(i).id);
        return ids;
    }
    // Starts the next sweep without running a game cycle, so the ships stay where the test put
    // them.
    void NewSweep() { game.Universe(0).GetSpaceRegion(REGION).SweepExtents(); }

    PilotedShipDefinition debrisDef{DEBRIS_TYPE, 521001};
    PilotedShipDefinition capitalDef{CAPITAL_TYPE, 521002};
};

// The neighbours lie on one line at growing distances, so the expected lists run from near to far.
// Debris and the ship at 30000 stay out of the ordinary lists.
TEST_F(NearbyObjectsTest, AFightersListsSortItsNeighboursOncePerSweep) {
    Ship* owner = Make(V(0, 0, 0), SHIP_TYPE, 7);
    Ship* mate = Make(V(0, 0, 300), SHIP_TYPE, 7);
    Ship* stranger = Make(V(0, 0, 500), SHIP_TYPE, 8);
    Ship* target = Make(V(0, 0, 700), SHIP_TYPE, 8);
    Ship* debris = Make(V(0, 0, 900), DEBRIS_TYPE, 8);
    Ship* capital = Make(V(0, 0, 1100), CAPITAL_TYPE, 8);
    Ship* far = Make(V(0, 0, 30000), SHIP_TYPE, 8);
    Cycle();
    ScriptPilot* pilot = AIOf(owner);
    pilot->SetCurrentTarget(target->GetId(), pilot);
    AINearbyObjectsInterface& nearby = pilot->GetNearbyObjectsInterface();

    pilot->UpdateNearbyObjects();
    using Ids_ = std::vector<ObjId>;
    EXPECT_EQ((Ids_{mate->GetId(), stranger->GetId(), target->GetId(), capital->GetId()}), Ids(nearby.GetAllNearby()));
    EXPECT_EQ(Ids_{mate->GetId()}, Ids(nearby.GetSquadronMates()));
    // The pilot's target counts as nearby but not among the others, and neither does a squadron
    // mate.
    EXPECT_EQ((Ids_{stranger->GetId(), capital->GetId()}), Ids(nearby.GetOthersNearby()));
    EXPECT_TRUE(nearby.GetContactsA().IsEmpty());
    EXPECT_TRUE(nearby.GetContactsB().IsEmpty());
    EXPECT_TRUE(nearby.GetLongRange().IsEmpty());
    (void)debris;

    // Within one sweep the lists stay as they are, the long-range one too.
    stranger->SetSquadronId(ObjId(7));
    pilot->UpdateNearbyObjects();
    // The long-range refresh shares the once-per-sweep rule with the ordinary update, so after
    // that update it does nothing either.
    nearby.RefreshLongRange(pilot);
    EXPECT_EQ(Ids_{mate->GetId()}, Ids(nearby.GetSquadronMates()));
    EXPECT_TRUE(nearby.GetLongRange().IsEmpty());

    NewSweep();
    // Now the long-range refresh goes first and uses up the sweep, which leaves the ordinary lists
    // out of date until the next one.
    nearby.RefreshLongRange(pilot);
    // The six are the mate, the stranger, the target, the debris, the capital ship and the far
    // one: debris is left out of the ordinary lists but not of this one.
    EXPECT_EQ(6u, Ids(nearby.GetLongRange()).size()) << "everything within 50000 but the owner";
    EXPECT_EQ(far->GetId(), Ids(nearby.GetLongRange()).back());
    pilot->UpdateNearbyObjects();
    EXPECT_EQ(Ids_{mate->GetId()}, Ids(nearby.GetSquadronMates())) << "the long-range refresh took this sweep";

    NewSweep();
    pilot->UpdateNearbyObjects();
    EXPECT_EQ((Ids_{mate->GetId(), stranger->GetId()}), Ids(nearby.GetSquadronMates()));
    // The stranger now counts as a mate and the target is still left out, so the capital ship
    // remains.
    EXPECT_EQ(Ids_{capital->GetId()}, Ids(nearby.GetOthersNearby()));
}

// The owner's own type decides what is kept: the fighter at 300 is nearer than either capital ship
// and is still dropped, as is the debris. The two that remain are then split by squadron.
TEST_F(NearbyObjectsTest, ACapitalShipKeepsOnlyOtherCapitalShips) {
    Ship* owner = Make(V(0, 0, 0), CAPITAL_TYPE, 7);
    Ship* fighter = Make(V(0, 0, 300), SHIP_TYPE, 8);
    Ship* other = Make(V(0, 0, 500), CAPITAL_TYPE, 8);
    Ship* mate = Make(V(0, 0, 700), CAPITAL_TYPE, 7);
    Make(V(0, 0, 900), DEBRIS_TYPE, 8);
    Cycle();
    ScriptPilot* pilot = AIOf(owner);
    pilot->UpdateNearbyObjects();
    AINearbyObjectsInterface& nearby = pilot->GetNearbyObjectsInterface();
    using Ids_ = std::vector<ObjId>;
    EXPECT_EQ((Ids_{other->GetId(), mate->GetId()}), Ids(nearby.GetAllNearby()));
    EXPECT_EQ(Ids_{mate->GetId()}, Ids(nearby.GetSquadronMates()));
    EXPECT_EQ(Ids_{other->GetId()}, Ids(nearby.GetOthersNearby()));
    (void)fighter;
}

// A pilot's lists travel in a saved game as they are: the region pass stamp
// and every entry of the six lists in order. A count the record cannot hold
// is refused before anything is taken, and the lists stay as they were.
TEST(NearbyListsRecord, TheListsReadBackAsWrittenAndADamagedCountIsRefused) {
    AINearbyObjectsInterface written;
    // The lists get 1, 2, 3, 1, 2 and 3 entries, and the ids carry the list number, so a swapped
    // list or a lost entry shows up in the comparison.
    for (int list = 0; list < AINearbyObjectsInterface::NUMBER_OF_LISTS; ++list)
        for (int entry = 0; entry < list % 3 + 1; ++entry)
            written.GetList(AINearbyObjectsInterface::ListIndex(list))
                .AddToEnd(NearbyInfo(ObjId(100 * list + entry), 10.5 * entry + list));
    // The record is built by hand, a four-byte stamp followed by the lists in index order, so
    // reading is tested against the layout and not against the class's own Write.
    DataBuffer record;
    record.Write(uint32_t(29), 4);
    for (int list = 0; list < AINearbyObjectsInterface::NUMBER_OF_LISTS; ++list)
        WriteNearbyList(&record, written.GetList(AINearbyObjectsInterface::ListIndex(list)));
    record.Rewind();
    AINearbyObjectsInterface read;
    read.Read(&record);
    EXPECT_EQ(29u, read.GetPassStamp());
    // Flattens the lists to pairs of id and distance, which can be compared as a whole, order
    // included.
    const auto entries = [](AINearbyObjectsInterface& lists) {
        std::vector<std::vector<std::pair<uint32_t, double>>> all;
        for (int list = 0; list < AINearbyObjectsInterface::NUMBER_OF_LISTS; ++list) {
            all.emplace_back();
            const NearbyList& l = lists.GetList(AINearbyObjectsInterface::ListIndex(list));
            for (uint16_t i = l.GetFirst(); i != 0; i = l.GetNext(i))
                all.back().emplace_back(l.GetItem(i).id.Word(), l.GetItem(i).distance);
        }
        return all;
    };
    EXPECT_EQ(entries(written), entries(read));
    DataBuffer again, first;
    read.Write(&again);
    first.Write(uint32_t(29), 4);
    for (int list = 0; list < AINearbyObjectsInterface::NUMBER_OF_LISTS; ++list)
        WriteNearbyList(&first, written.GetList(AINearbyObjectsInterface::ListIndex(list)));
    // The sizes must agree before the bytes are compared, or the comparison could run past the
    // shorter buffer.
    ASSERT_EQ(first.StoredDataSize(), again.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(first.Data(), again.Data(), first.StoredDataSize()));

    struct Damage {
        const char* name;
        uint32_t count;
        unsigned entryBytes;
    };
    // The first count is more than a 16-bit index can reach. The second promises three entries but
    // brings 24 bytes, room for two with a 4-byte id and an 8-byte distance. The third is the
    // largest 32-bit count, with bytes for a single entry.
    for (const Damage& d : {Damage{"count past the table", 70000, 0}, Damage{"count past the bytes", 3, 24},
                            Damage{"count of every byte", 0xFFFFFFFFu, 12}}) {
        DataBuffer bad;
        // The stamp differs from the 29 already held, so one taken over before the count was
        // checked would be noticed.
        bad.Write(uint32_t(5), 4);
        bad.Write(d.count, 4);
        if (d.entryBytes) {
            const std::vector<unsigned char> bytes(d.entryBytes, 0);
            bad.WriteData(bytes.data(), d.entryBytes);
        }
        bad.Rewind();
        // The damaged record is read into lists that are already filled, so the checks after it
        // show whether a refusal left them whole.
        EXPECT_THROW(read.Read(&bad), DataBufferError) << d.name;
        EXPECT_EQ(29u, read.GetPassStamp()) << d.name;
        EXPECT_EQ(entries(written), entries(read)) << d.name;
    }
}

} // namespace
