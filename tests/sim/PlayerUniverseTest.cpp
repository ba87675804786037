/*
 * Checks one game universe directly: its player records, its regions, its saved form, the score
 * records it posts and the ship bound to its player. Each test builds a TestWorld and works on a
 * universe taken from it. The saved-form tests write a universe to a buffer and read it into a new
 * one with its own object array; WithCounter spoils one counter in such a buffer, which Read must
 * then refuse. RecordPost receives the posted scores and leaves copies in `posted` and
 * `postedBlock` for the game-over test to read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "foundation/InputReceivers.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "sound/Sfx3DManager.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TestWorld.h"

namespace {

std::vector<int> posted;
std::vector<int32_t> postedBlock;
// The receiver owns the block: it copies the words out first and then frees the memory with the
// array form of delete. `size` is the bytes of one record, so 72 bytes and 2 records give 36
// words.
void RecordPost(int type, intptr_t block, int size, int count) {
    posted = {type, size, count};
    const auto* words = reinterpret_cast<const int32_t*>(block);
    postedBlock.assign(words, words + size / 4 * count);
    ::operator delete[](reinterpret_cast<void*>(block));
}

// The saved form with one of the counters replaced (items of a tagged buffer:
// a 4-byte tag, then the value).
std::vector<unsigned char> WithCounter(const DataBuffer& saved, int item, int32_t value) {
    // Works on a copy, so one saved buffer serves every bad case.
    std::vector<unsigned char> bytes(saved.Data(), saved.Data() + saved.StoredDataSize());
    // Item offsets: 4-byte items but the 1-byte local flag (item 1).
    const int offsets[] = {0, 8, 13, 21, 29, 37, 45};
    // The 4 skips the item's tag: item 4 starts at 29, so its value fills bytes 33 to 36. Item 1
    // holds a single byte and must not be replaced this way.
    std::memcpy(bytes.data() + offsets[item] + 4, &value, 4);
    return bytes;
}

} // namespace

TEST(PlayerUniverseTest, AUniverseOfPlayerThreeOfFourHasFourRecordsAndOnlyItsOwnIsLocal) {
    TestWorld world(4, 3);
    PlayerUniverse& universe = world.Universe(3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i == 3, universe.GetPlayer(i).IsLocal()) << i;
    EXPECT_EQ(&universe.GetOwnerPlayer(), &universe.GetLocalPlayer());
    EXPECT_EQ(3, universe.GetLocalPlayer().GetPlayerNum());
    // Being a universe's own player is not enough: universe 0 is not the local one here, so its
    // player 0 isn't local either.
    EXPECT_FALSE(world.Universe(0).GetPlayer(0).IsLocal());
    EXPECT_ASSERTION(universe.GetPlayer(4), "i >= 0 && i < playerCount");
    // The counter starts at -1, so the first increment gives cycle 0.
    EXPECT_EQ(-1, universe.GameCycle());
    universe.IncrementGameCycle();
    EXPECT_EQ(0, universe.GameCycle());
}

TEST(PlayerUniverseTest, RegionsExistOnceCreatedAndTheFrameWritersNeedThem) {
    TestWorld world(1);
    PlayerUniverse& universe = world.Universe(0);
    DataBuffer frame;
    EXPECT_EQ(0, universe.GetSpaceRegionCount());
    EXPECT_ASSERTION(universe.WriteRegionObjects(&frame, 3), "spaceRegionCount >= 1");
    // Update must also work while there are no regions yet.
    universe.Update();
    universe.CreateRegions();
    EXPECT_EQ(NUMBER_OF_SPACE_REGIONS, universe.GetSpaceRegionCount());
    // There are 172 regions, so 171 is the last valid id and 172 trips the assertion below.
    EXPECT_EQ(171, universe.GetSpaceRegion(171).GetId());
    universe.WriteRegionObjects(&frame, 171);
    EXPECT_ASSERTION(universe.WriteRegionObjects(&frame, 172),
                     "id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS");
}

TEST(PlayerUniverseTest, ASavedUniverseComesBackWithItsCountersPlayersAndRegions) {
    TestWorld world(3, 1);
    world.SetCurrent(2);
    PlayerUniverse& universe = world.Universe(2);
    universe.CreateRegions();
    universe.IncrementGameCycle();
    universe.IncrementGameCycle();
    universe.GetPlayer(0).RecordKill(2);
    universe.GetPlayer(2).SetPlayerShipId(ObjId(41));
    DataBuffer saved;
    universe.Write(&saved);

    // Restored into a universe table of its own, as a restored game would be.
    ObjectArray array(2);
    PlayerUniverse restored(&array);
    restored.Read(&saved);
    // Two increments from -1 give 1.
    EXPECT_EQ(1, restored.GameCycle());
    EXPECT_EQ(2, restored.GetPlayerNum());
    EXPECT_EQ(3, restored.GetPlayerCount());
    EXPECT_FALSE(restored.IsLocal());
    EXPECT_EQ(NUMBER_OF_SPACE_REGIONS, restored.GetSpaceRegionCount());
    EXPECT_EQ(1, restored.GetPlayer(0).GetKills(2));
    ObjId ship;
    EXPECT_TRUE(restored.GetPlayer(2).GetPlayerShipId(&ship));
    EXPECT_EQ(ObjId(41), ship);
    // The reader must take exactly what the writer stored, with nothing left over.
    EXPECT_TRUE(saved.IsReadDone());
}

TEST(PlayerUniverseTest, ASavedUniverseWithCountsOutsideItsTablesIsRefusedBeforeAnythingIsBuilt) {
    TestWorld world(2);
    world.Universe(0).CreateRegions();
    DataBuffer saved;
    world.Universe(0).Write(&saved);
    // `item` is an index into the offsets of WithCounter. A region count of 5 is refused as well
    // as 173, so an upper limit alone isn't enough; player number 2 fails because only 0 and 1
    // exist among 2 players.
    const struct {
        int item;
        int32_t value;
        const char* says;
    } cases[] = {
        {0, 5, "region count 5"},          {0, 173, "region count 173"},
        {4, 16, "player count 16"},        {4, -1, "player count -1"},
        {3, 20, "player number 20"},       {3, 2, "player number 2 of 2"},
        {5, 1, "local player number 1"},   {6, -4, "object count -4"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bad = WithCounter(saved, c.item, c.value);
        DataBuffer input(bad.data(), unsigned(bad.size()));
        ObjectArray array(0);
        try {
            PlayerUniverse restored(&array);
            restored.Read(&input);
            ADD_FAILURE() << c.says << " was accepted";
        } catch (const UniverseRecordError& error) {
            // The message must name the bad counter, which shows that the intended check refused
            // it and not a later one.
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.says)) << error.what();
        }
    }
}

TEST(PlayerUniverseTest, GameOverPostsEveryPlayersScoreRecord) {
    TestWorld world(2);
    InputReceivers::SetAppPoster(RecordPost);
    world.Universe(0).GetPlayer(1).RecordKill(0);
    world.Universe(0).PostPlayerRecords();
    InputReceivers::SetAppPoster(nullptr);
    EXPECT_EQ((std::vector<int>{APP_MSG_PLAYER_RECORDS, 72, 2}), posted);
    ASSERT_EQ(36u, postedBlock.size());
    // Each record is 18 words, so index 20 is word 2 of player 1's record: the kills of player 0.
    EXPECT_EQ(1, postedBlock[18 + 2 + 0]);
}

TEST(PlayerUniverseTest, BindingAShipUnbindsTheOldOneAndMovesTheListener) {
    TestWorld world(2);
    PlayerUniverse& universe = world.Universe(0);
    ListEnd first(Vector3d<double>(0, 0, 0), ObjId(10));
    ListEnd second(Vector3d<double>(0, 0, 0), ObjId(12));
    universe.SetPlayerShip(&first);
    // The cast throws if the sound manager is of another kind. This one can be asked which object
    // the listener follows.
    EXPECT_EQ(ObjId(10), dynamic_cast<Sfx3DManagerNull&>(universe.SoundManager()).GetPlayerObject());
    universe.SetPlayerShip(&second);
    ObjId ship;
    ASSERT_TRUE(universe.GetPlayer(0).GetPlayerShipId(&ship));
    EXPECT_EQ(ObjId(12), ship);
    EXPECT_EQ(ObjId(12), dynamic_cast<Sfx3DManagerNull&>(universe.SoundManager()).GetPlayerObject());
    // Ship 10 was replaced by 12, so removing it by its old id trips the assertion.
    EXPECT_ASSERTION(universe.RemovePlayerShip(ObjId(10)), "id == id1");
    universe.RemovePlayerShip(ObjId(12));
    EXPECT_FALSE(universe.GetPlayer(0).GetPlayerShipId(&ship));
    EXPECT_EQ(nullId, dynamic_cast<Sfx3DManagerNull&>(universe.SoundManager()).GetPlayerObject());
}
