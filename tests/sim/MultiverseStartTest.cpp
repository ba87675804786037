// A new game: the universes at cycle 0, the players' fighters per mode and
// start slot, the time limit, the melee layout read back from its file, the
// jump gates, planets and hyperspace beacons of every region.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "objects/Fighter.h"
#include "objects/HyperspaceBeacon.h"
#include "objects/JumpGate.h"
#include "objects/Planet.h"
#include "sim/MeleeLayoutReader.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/StartedGame.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

// The creation records a player's universe files for cycle 0.
std::vector<const InitialState*> CreatedAtStart(int player) {
    // The pointers are borrowed: nothing here deletes the states. The order is that of player's
    // internal action list for cycle 0.
    std::vector<const InitialState*> states;
    ActionIterator list = TheMessenger().GetInternalActions(player, 0);
    for (list.First(); !list.IsDone(); list.Next()) {
        // Creation records come in two action classes, so each action is tried as one and then as
        // the other. An action that is neither is skipped.
        if (auto* create = dynamic_cast<CreateObjectAction*>(&list.CurrentAction()))
            states.push_back(create->GetInitialState());
        else if (auto* other = dynamic_cast<CreateNonLocationAction*>(&list.CurrentAction()))
            states.push_back(other->GetInitialState());
    }
    return states;
}

// The players' fighters: the layout's wings are flown by the computer.
std::vector<const FighterInitialState*> Fighters(int player) {
    // Two filters apply: the cast drops planets, gates and beacons, and the pilot check drops the
    // layout's fighters. What is left should be one fighter per player, which the tests assert
    // before they read the first entry.
    std::vector<const FighterInitialState*> fighters;
    for (const InitialState* state : CreatedAtStart(player))
        if (auto* fighter = dynamic_cast<const FighterInitialState*>(state); fighter && fighter->pilot != COMPUTER_PILOT)
            fighters.push_back(fighter);
    return fighters;
}

// The exact type is compared, not the C++ class, so objects that share a state class but differ in
// type are not counted together.
int CountOfType(int player, int exactType) {
    int n = 0;
    for (const InitialState* state : CreatedAtStart(player))
        n += state->exactType == exactType;
    return n;
}

// The tolerance is needed for the direction vectors: a turn by 90 degrees goes through sine and
// cosine and may leave a tiny remainder where the exact value is 0.
void ExpectNear(const Vector3d<double>& expected, const Vector3d<double>& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-9);
    EXPECT_NEAR(expected.y, actual.y, 1e-9);
    EXPECT_NEAR(expected.z, actual.z, 1e-9);
}

// GoogleTest builds a new fixture for each test, so settings changed in one test do not reach the
// next. Within a test the same data serves every game that its loop starts.
class MultiverseStartTest : public testing::Test {
protected:
    GameData data;
};

} // namespace

TEST_F(MultiverseStartTest, EveryUniverseStartsAtCycleZeroWithUniverseZeroCurrent) {
    data.Settings().SetApplicationMode(APPLICATIONMODE_AUTOSTART);
    // Three players with player 1 local. The local number differs from 0 on purpose, so that the
    // checks below can tell the current universe from the local one.
    StartedGame game(data, 3, 1, 20);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, game.Universe(i).GameCycle());
    ASSERT_TRUE(game.World().HasCurrentUniverse());
    EXPECT_EQ(0, game.World().CurrentUniverse().GetPlayerNum());
    EXPECT_EQ(1, game.World().LocalUniverse().GetPlayerNum());
    EXPECT_EQ(NUMBER_OF_SPACE_REGIONS, game.Universe(2).GetSpaceRegionCount());
}

// A minute is 960 cycles: 5 minutes give 4800 and 2 give 1920. The combat row shows that the cycle
// count is still worked out there while the limit stays inactive, so a caller must ask
// IsTimeLimitActive and not judge by a count above 0.
TEST_F(MultiverseStartTest, TheTimeLimitHoldsOutsideCombatMode) {
    struct Case {
        ApplicationMode mode;
        int minutes;
        bool active;
        int cycles;
    } cases[] = {
        {APPLICATIONMODE_AUTOSTART, 0, false, 0},
        {APPLICATIONMODE_AUTOSTART, 5, true, 4800},
        {APPLICATIONMODE_NETWORK, 2, true, 1920},
        {APPLICATIONMODE_COMBAT, 5, false, 4800},
    };
    for (const Case& c : cases) {
        // The mode and the minutes have to be set before the game is constructed, because the
        // start reads them. The game ends with the loop body, before the next row changes the
        // settings.
        data.Settings().SetApplicationMode(c.mode);
        data.Settings().SetInt(SETTING_TimeLimit, c.minutes);
        StartedGame game(data, 1);
        EXPECT_EQ(c.active, game.World().IsTimeLimitActive()) << c.mode << " " << c.minutes;
        EXPECT_EQ(c.cycles, game.World().TimeLimitCycles()) << c.mode << " " << c.minutes;
    }
}

// Full and combat games put their one fighter at the start slot of the
// reset count (slot 0 from 8 resets on).
TEST_F(MultiverseStartTest, FullAndCombatGamesStartTheFighterAtTheSlotOfTheResetCount) {
    struct Case {
        ApplicationMode mode;
        unsigned resets;
        Vector3d<double> position;
        int region;
        double yawDegrees;
    } cases[] = {
        {APPLICATIONMODE_FULL, 0, {-8000, 400, 1500}, 54, 90},
        {APPLICATIONMODE_COMBAT, 1, {-1000, 1000, 0}, 8, 0},
        {APPLICATIONMODE_COMBAT, 2, {0, 0, 0}, 0, -90},
        {APPLICATIONMODE_FULL, 7, {-2000, 1000, -1000}, 141, 0},
        {APPLICATIONMODE_COMBAT, 8, {-8000, 400, 1500}, 54, 90},
        {APPLICATIONMODE_FULL, 12, {-8000, 400, 1500}, 54, 90},
    };
    for (const Case& c : cases) {
        data.Settings().SetApplicationMode(c.mode);
        StartedGame::resetCount = c.resets;
        // Region 77 appears in no row of the table: in these modes the slot decides the region,
        // and a region the game names must not override it.
        StartedGame game(data, 1, 0, 77);
        const std::vector<const FighterInitialState*> fighters = Fighters(0);
        ASSERT_EQ(1u, fighters.size()) << c.resets;
        const FighterInitialState& f = *fighters[0];
        EXPECT_EQ(data.Settings().GetPlayerFighterType(0), f.exactType);
        EXPECT_EQ(c.region, f.spaceRegionId) << c.resets;
        ExpectNear(c.position, f.transform.Translation());
        // The expected heading is the Z axis of an identity matrix turned about Y by the slot's
        // yaw. Only this axis is compared, so a roll about it would go unnoticed.
        QevDoubleMatrix turned;
        turned.SetIdentity();
        turned.RotateAboutYAxis(c.yawDegrees);
        ExpectNear(turned.ZAxis(), f.transform.ZAxis());
        EXPECT_EQ(uint32_t(HUMAN_PILOT), f.pilot);
        EXPECT_EQ(int(HUMAN_FACTION), f.raceType);
        EXPECT_DOUBLE_EQ(1.0, f.scale);
    }
}

// In the other modes every player gets a fighter of the setting of its slot
// (the four settings in turn from the fifth player on), in the region the
// game names or, when it names none, in region 54.
TEST_F(MultiverseStartTest, OtherModesGiveEveryPlayerARealFighterInARealRegion) {
    // The viewer row names region 400, which does not exist, and expects the same fallback to 54
    // as the rows with -1.
    struct Case {
        ApplicationMode mode;
        int players;
        int regionId;
        int expectedRegion;
    } cases[] = {
        {APPLICATIONMODE_AUTOSTART, 1, -1, 54},
        {APPLICATIONMODE_NETWORK, 6, 100, 100},
        {APPLICATIONMODE_NETWORK, 6, -1, 54},
        {APPLICATIONMODE_VIEWER, 2, 400, 54},
    };
    for (const Case& c : cases) {
        data.Settings().SetApplicationMode(c.mode);
        StartedGame game(data, c.players, 0, c.regionId);
        for (int i = 0; i < c.players; ++i) {
            const std::vector<const FighterInitialState*> fighters = Fighters(i);
            ASSERT_EQ(1u, fighters.size()) << "player " << i;
            const FighterInitialState& f = *fighters[0];
            // With six players, players 4 and 5 take settings 0 and 1 again.
            const int type = data.Settings().GetPlayerFighterType(i % 4);
            EXPECT_EQ(type, f.exactType) << "player " << i;
            EXPECT_NE(nullptr, ObjectDatabase::FindObjectDefinition(f.exactType)) << "player " << i;
            EXPECT_EQ(c.expectedRegion, f.spaceRegionId);
            EXPECT_EQ(i, f.objectId.GetPlayerNum());
            ExpectNear(game.World().GetStartPosition(i, i), f.transform.Translation());
            // Only type 34 carries a tag, 1 to 4 by the player's setting: player 5 gets 5 % 4 + 1
            // = 2. Other types keep 0.
            EXPECT_EQ(type == 34 ? uint32_t(i % 4 + 1) : 0u, f.physicalTag) << "player " << i;
        }
    }
}

TEST_F(MultiverseStartTest, GatesPlanetsAndBeaconsComeFromTheRegionRecords) {
    StartedGame game(data, 1);
    int gates = 0, planets = 0;
    for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r) {
        gates += SpaceRegionDef(r).hasJumpGate;
        // A subType of -1 marks an empty planet entry. Only the first entry of a region is looked
        // at, so a region adds at most one to the expected count.
        planets += SpaceRegionDef(r).planets[0].subType != -1;
    }
    // Without these two checks, empty region tables would let the comparisons below pass as 0 ==
    // 0.
    ASSERT_GT(gates, 0);
    ASSERT_GT(planets, 0);
    EXPECT_EQ(gates, CountOfType(0, KORDAN_JUMPGATE1_EXACT_TYPE));
    EXPECT_EQ(planets, CountOfType(0, PLANET_EXACT_TYPE));
    EXPECT_EQ(171, CountOfType(0, HYPERSPACE_BEACON_EXACT_TYPE));

    // Once the first cycle has run, every normal region has its beacon in
    // hyperspace and the player flies the fighter.
    game.RunCycle();
    // Region 0 is hyperspace itself and has no beacon of its own, so the loop starts at 1. That
    // also gives the 171 beacons counted above.
    for (int r = 1; r < NUMBER_OF_SPACE_REGIONS; ++r) {
        const ObjId beacon = ObjectDatabase::GetRegionBeaconId(r);
        ASSERT_FALSE(beacon.IsNull()) << r;
        LocationThing* thing = nullptr;
        ASSERT_TRUE(game.Universe(0).GetPointer(beacon, &thing)) << r;
        EXPECT_EQ(0, thing->GetSpaceRegionId());
    }
    ObjId ship;
    EXPECT_TRUE(game.Universe(0).GetLocalPlayer().GetPlayerShipId(&ship));
    // This is a lower bound, the player's ship plus the counted objects, because the layout's
    // wings add more.
    EXPECT_GE(game.Universe(0).GetObjectCount(), 1 + gates + planets + 171);
}

// The layout file is written into the RegionFiles directory at every start
// and ends with the closing -1.
TEST_F(MultiverseStartTest, TheLayoutFileIsWrittenAndReadsBack) {
    StartedGame game(data, 1);
    const std::filesystem::path layout = data.RegionFiles() / MultiverseMelee::LAYOUT_FILE;
    // Binary mode keeps the bytes as written; text mode would translate line ends on Windows.
    std::FILE* file = std::fopen(layout.string().c_str(), "rb");
    ASSERT_NE(nullptr, file);
    DataBuffer buffer;
    buffer.SetUntagged();
    ASSERT_TRUE(buffer.Load(file));
    std::fclose(file);
    std::vector<std::unique_ptr<InitialState>> records;
    std::string error;
    EXPECT_TRUE(ReadMeleeLayout(&buffer, &records, &error)) << error;
}

// ---- The layout reader ----

namespace {

// The result is a record the reader accepts as long as the region exists and the superior key is 0
// or the key of some record. The bad cases start from it and spoil one thing each.
FighterInitialState LayoutFighter(int region, uint16_t key = 0, uint16_t superiorKey = 0) {
    FighterInitialState f;
    f.exactType = 34;
    f.spaceRegionId = region;
    f.pilot = COMPUTER_PILOT;
    f.objectKey = key;
    f.superiorKey = superiorKey;
    return f;
}

// The type word comes ahead of the state, which also holds its own type. The reader checks that
// the two agree.
void Append(DataBuffer* buffer, const InitialState& state) {
    buffer->Write(int32_t(state.exactType), 4);
    state.Write(buffer);
}

// A refused layout must hand back no records at all, even when the ones before the bad record were
// good.
std::string ReadError(DataBuffer* buffer) {
    std::vector<std::unique_ptr<InitialState>> records;
    std::string error;
    EXPECT_FALSE(ReadMeleeLayout(buffer, &records, &error));
    EXPECT_TRUE(records.empty());
    return error;
}

} // namespace

TEST_F(MultiverseStartTest, ALayoutReadsBackRecordForRecord) {
    DataBuffer buffer;
    buffer.SetUntagged();
    Append(&buffer, LayoutFighter(54, 7));
    // This fighter names key 7, the key of the record before it, as its superior.
    Append(&buffer, LayoutFighter(8, 0, 7));
    buffer.Write(int32_t(-1), 4);
    std::vector<std::unique_ptr<InitialState>> records;
    std::string error;
    ASSERT_TRUE(ReadMeleeLayout(&buffer, &records, &error)) << error;
    ASSERT_EQ(2u, records.size());
    // A cast to a reference throws on a wrong type, so a wrong record fails the test instead of
    // being read through a null pointer.
    EXPECT_EQ(54, dynamic_cast<LocationInitialState&>(*records[0]).spaceRegionId);
    EXPECT_EQ(7, records[1]->superiorKey);
}

// A layout is outside input: what creating it could not take is refused
// whole, with the record and the reason.
TEST_F(MultiverseStartTest, ABadLayoutIsRefusedWhole) {
    struct Case {
        const char* name;
        void (*fill)(DataBuffer*);
        const char* reason;
    } cases[] = {
        {"no closing -1", [](DataBuffer* b) { Append(b, LayoutFighter(54)); }, "record 1 ends without the closing -1"},
        {"empty", [](DataBuffer*) {}, "record 0 ends without the closing -1"},
        {"cut record",
         [](DataBuffer* b) {
             // The type word is valid, but only four bytes of the fighter follow it, so the data
             // runs out inside the record.
             b->Write(int32_t(34), 4);
             b->Write(int32_t(0), 4);
         },
         "record 0 is cut short"},
        {"unknown type", [](DataBuffer* b) { b->Write(int32_t(500), 4); }, "names exact type 500"},
        {"region", [](DataBuffer* b) { Append(b, LayoutFighter(172)); }, "lies in space region 172"},
        {"no region", [](DataBuffer* b) { Append(b, LayoutFighter(-1)); }, "lies in space region -1"},
        {"tag",
         [](DataBuffer* b) {
             FighterInitialState f = LayoutFighter(54);
             f.physicalTag = 200;
             Append(b, f);
         },
         "has physical tag 200"},
        {"superior key", [](DataBuffer* b) { Append(b, LayoutFighter(54, 0, 9)); }, "names superior key 9"},
        {"key twice",
         [](DataBuffer* b) {
             // Records are counted from 0, so the second use of key 3 is reported for record 1.
             Append(b, LayoutFighter(54, 3));
             Append(b, LayoutFighter(54, 3));
         },
         "record 1 gives key 3 a second time"},
        {"id",
         [](DataBuffer* b) {
             FighterInitialState f = LayoutFighter(54);
             f.objectId = ObjId(12);
             Append(b, f);
         },
         "carries an object id"},
        {"type word",
         [](DataBuffer* b) {
             // Append would write 35 in both places, so the type word is written by hand to make
             // it differ from the state's own type.
             FighterInitialState f = LayoutFighter(54);
             f.exactType = 35;
             b->Write(int32_t(34), 4);
             f.Write(b);
         },
         "holds exact type 35 under type 34"},
    };
    for (const Case& c : cases) {
        DataBuffer buffer;
        buffer.SetUntagged();
        c.fill(&buffer);
        // These three cases are about data that ends too early and must stay open. All others get
        // the closing -1, so that the fault in the record is the only reason left to refuse them.
        if (std::string(c.name) != "no closing -1" && std::string(c.name) != "empty" &&
            std::string(c.name) != "cut record")
            buffer.Write(int32_t(-1), 4);
        const std::string error = ReadError(&buffer);
        // The reason is only searched for within the message, so the wording around it may change.
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.name << ": " << error;
    }
}
