/*
 * Checks a player's record: who counts as local, the kill and death score, the ids of its ship and
 * command, the written form, and the path of user input from the player through its ship to the
 * ship's controller. Notices go to two plain functions that append to file-level lists, so a test
 * reads those lists to learn what a player posted. The input tests put a ship into the universe
 * first and give the player only its id, by which the player finds it again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/LocatedWorld.h"
#include "tests/world/TestThings.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"

namespace {

// The lists outlive a fixture, so its constructor empties them; a test then sees only what was
// posted during its own run, in order.
std::vector<int> appNotices;
std::vector<int> userNotices;

void RecordApp(int type, int, int, int) { appNotices.push_back(type); }
void RecordUser(int type, int, int, int) { userNotices.push_back(type); }

class PlayerTest : public testing::Test {
protected:
    PlayerTest() {
        appNotices.clear();
        userNotices.clear();
        MeridanePlayer::SetNoticeTargets(RecordApp, RecordUser);
    }
    // The targets are set for the class and not for one player, so they would stay in force after
    // this fixture if they were not taken off here.
    ~PlayerTest() override { MeridanePlayer::SetNoticeTargets(nullptr, nullptr); }

    // As a member, the world is built before the constructor body sets the targets and destroyed
    // after the destructor body takes them off. Tests count on universe 3 being the local and
    // current one at the start.
    TestWorld world{4, 3};
};

} // namespace

TEST_F(PlayerTest, UniverseRecordsKnowWhoIsLocal) {
    PlayerUniverse& local = world.Universe(3);
    EXPECT_TRUE(local.GetPlayer(3).IsLocal());
    EXPECT_FALSE(local.GetPlayer(2).IsLocal());
    // Number and universe agree here, yet the record is not local: universe 2 is another player's.
    EXPECT_FALSE(world.Universe(2).GetPlayer(2).IsLocal());
    EXPECT_EQ(&local.GetPlayer(3), &TheLocalPlayer());
    EXPECT_EQ(&local.GetPlayer(3), &TheCurrentPlayer());
    EXPECT_TRUE(TheLocalPlayer().IsAlive());
}

TEST_F(PlayerTest, KillsDeathsAndTheScoreRecord) {
    MeridanePlayer player(3, false);
    player.RecordKill(5);
    player.RecordKill(5);
    player.RecordKill(3); // killing oneself counts nothing
    player.SetDead();
    EXPECT_EQ(2, player.GetOwnKills());
    EXPECT_EQ(2, player.GetKills(5));
    EXPECT_EQ(1, player.GetDeaths());
    EXPECT_FALSE(player.IsAlive());
    // Word 0 holds the deaths, word 1 the own kills, and from word 2 on there is one word per
    // victim. Two kills of player 5 therefore show up both in score[1] and in score[7].
    int32_t score[MeridanePlayer::SCORE_RECORD_WORDS];
    player.GetScoreRecord(score);
    EXPECT_EQ(1, score[0]);
    EXPECT_EQ(2, score[1]);
    EXPECT_EQ(0, score[2 + 3]); // the own slot
    EXPECT_EQ(2, score[2 + 5]);
    EXPECT_EQ(0, score[2 + 15]);
    player.ClearKills();
    EXPECT_EQ(0, player.GetOwnKills());
}

TEST_F(PlayerTest, AVictimOutsideThePlayersIsRefused) {
    MeridanePlayer player(3, false);
    // Victims run from 0 to 15, so 16 and -1 are the nearest numbers outside at either end. The
    // check comes before the counting, which leaves the kills at 0.
    EXPECT_ASSERTION(player.RecordKill(16), "victim >= 0 && victim < MAX_PLAYERS");
    EXPECT_ASSERTION(player.RecordKill(-1), "victim >= 0 && victim < MAX_PLAYERS");
    EXPECT_EQ(0, player.GetOwnKills());
}

TEST_F(PlayerTest, OnlyTheLocalRecordPostsItsLifeAndDeath) {
    MeridanePlayer remote(2, false);
    remote.SetDead();
    remote.SetAlive();
    EXPECT_TRUE(appNotices.empty());
    // The death is counted although no notice went out; only the posting depends on being local.
    EXPECT_EQ(1, remote.GetDeaths());
    MeridanePlayer local(3, true);
    local.SetDead();
    local.SetAlive();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<int>{APP_MSG_PLAYER_DEAD, APP_MSG_PLAYER_ALIVE}), appNotices);
    local.ResetUserInput();
    EXPECT_EQ(std::vector<int>{USER_MSG_RESET_INPUT}, userNotices);
}

TEST_F(PlayerTest, ShipAndCommandIds) {
    MeridanePlayer player(3, true);
    ObjId out;
    EXPECT_FALSE(player.GetPlayerShipId(&out));
    EXPECT_ASSERTION(player.GetPlayerShipId(nullptr), "pObjId != NULL");
    // An id carries its player's number. 6 belongs to someone other than player 3, while 7 and 11
    // are accepted.
    EXPECT_ASSERTION(player.SetPlayerShipId(ObjId(6)), "playerNum == id.GetPlayerNum()");
    player.SetPlayerShipId(ObjId(7));
    EXPECT_TRUE(player.GetPlayerShipId(&out));
    EXPECT_EQ(ObjId(7), out);
    player.ClearPlayerShipId();
    EXPECT_ASSERTION(player.ClearPlayerShipId(), "!myShipId.IsNull()");
    player.SetPlayerCommandId(ObjId(11));
    // A command id is not replaced in place: the old one must be cleared first, and clearing twice
    // is refused as well.
    EXPECT_ASSERTION(player.SetPlayerCommandId(ObjId(15)), "myCommandId.IsNull()");
    EXPECT_TRUE(player.GetPlayerCommandId(&out));
    player.ClearPlayerCommandId();
    EXPECT_ASSERTION(player.ClearPlayerCommandId(), "!myCommandId.IsNull()");
}

TEST_F(PlayerTest, RecordRoundTrip) {
    MeridanePlayer player(3, true);
    player.SetPlayerShipId(ObjId(7));
    player.SetPlayerCommandId(ObjId(11));
    player.RecordKill(1);
    player.SetDead();
    DataBuffer buffer;
    player.Write(&buffer);
    // Pins the length of the record, so a change to what is written shows up here even if reading
    // back still works.
    EXPECT_EQ(86u + 8 * 4, buffer.StoredDataSize());
    const MeridanePlayer read(&buffer);
    EXPECT_EQ(3, read.GetPlayerNum());
    EXPECT_TRUE(read.IsLocal());
    EXPECT_FALSE(read.IsAlive());
    EXPECT_EQ(1, read.GetDeaths());
    EXPECT_EQ(1, read.GetKills(1));
    ObjId out;
    EXPECT_TRUE(read.GetPlayerShipId(&out));
    EXPECT_EQ(ObjId(7), out);
    // The copy is taken from the record that was read, so the kills have to survive both steps.
    const MeridanePlayer copy(read);
    EXPECT_EQ(1, copy.GetOwnKills());
}

TEST_F(PlayerTest, ARecordWithABadPlayerNumberIsAClearError) {
    MeridanePlayer player(3, false);
    DataBuffer buffer;
    player.Write(&buffer);
    std::vector<unsigned char> bytes(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
    // 40 lies outside the player numbers 0 to 15. The change is made in a copy of the bytes, from
    // which a second buffer is built.
    bytes[12] = 40; // the player number item's value
    DataBuffer bad(bytes.data(), static_cast<unsigned>(bytes.size()));
    // Braces are used because MeridanePlayer(&bad) as a statement would declare a reference named
    // bad instead of constructing a player.
    EXPECT_FATAL(MeridanePlayer{&bad}, "Corrupt player record: player number 40");
}

TEST_F(PlayerTest, InputReachesTheHumanControllerOfTheShip) {
    ObjectDatabaseSandbox sandbox;
    TestController humanPrototype(HUMAN_FIGHTER_CONTROLLER_CLASS, true);
    PlayerUniverse& local = world.Universe(3);
    MeridanePlayer& player = local.GetPlayer(3);

    // Without a ship the input goes nowhere.
    EXPECT_FALSE(player.RefreshController());
    player.BeginUserInput();
    player.ProcessUserInput(nullptr);
    player.EndUserInput();
    world.SetCurrent(3);

    NonLocationInitialState state;
    state.objectId = local.GetExternalId();
    TestThing ship(CAPTAIN_CLASS, &state);
    // The player knows its ship by id alone, so the ship must be in the universe's array before
    // input can reach its controller.
    local.AddPointer(ship.GetId(), &ship);
    ObjectDatabase::CreateController(HUMAN_FIGHTER_CONTROLLER_CLASS, &ship);
    player.SetPlayerShipId(ship.GetId());

    // With no universe current, the check after BeginUserInput proves that the call itself makes
    // the player's universe current; EndUserInput then leaves none.
    world.multiverse().ClearCurrentUniverse();
    player.BeginUserInput();
    EXPECT_EQ(&local, TheCurrentUniversePtr());
    player.ProcessUserInput(nullptr);
    player.ProcessUserInput(nullptr);
    player.EndUserInput();
    EXPECT_EQ(nullptr, TheCurrentUniversePtr());
    auto* controller = static_cast<TestController*>(ship.GetMyController());
    EXPECT_EQ(1, controller->begins);
    EXPECT_EQ(2, controller->inputs);
    EXPECT_EQ(1, controller->ends);
    // The ship lives on the stack, so the array must let go of its pointer before the test
    // returns.
    local.RemoveFromObjectArray(ship.GetId());
    world.SetCurrent(3);
}

TEST_F(PlayerTest, AComputerControllerTakesNoInput) {
    ObjectDatabaseSandbox sandbox;
    TestController aiPrototype(AI_FIGHTER_CONTROLLER_CLASS, false);
    PlayerUniverse& local = world.Universe(3);
    MeridanePlayer& player = local.GetPlayer(3);
    NonLocationInitialState state;
    state.objectId = local.GetExternalId();
    TestThing ship(CAPTAIN_CLASS, &state);
    local.AddPointer(ship.GetId(), &ship);
    ObjectDatabase::CreateController(AI_FIGHTER_CONTROLLER_CLASS, &ship);
    player.SetPlayerShipId(ship.GetId());
    // The ship is found and has a controller, but one that is not human, so the answer is the same
    // as with no ship and the input count stays at 0.
    EXPECT_FALSE(player.RefreshController());
    player.ProcessUserInput(nullptr);
    EXPECT_EQ(0, static_cast<TestController*>(ship.GetMyController())->inputs);
    local.RemoveFromObjectArray(ship.GetId());
}

namespace {

using PlayerShipTest = LocatedWorld;

} // namespace

TEST_F(PlayerShipTest, FlagFourOfTheShipIsReachedInTheCurrentUniverseOnly) {
    MeridanePlayer& player = Universe().GetPlayer(0);
    EXPECT_FALSE(player.IsShipFlag4Set()); // no ship
    // Without a ship this does nothing; it does not remember the flag for the ship set below.
    player.SetShipFlag4();

    TestMover* ship = Make(OBB_COLLISION, Vector3d<double>(0, 0, 0));
    player.SetPlayerShipId(ship->GetId());
    EXPECT_FALSE(player.IsShipFlag4Set());
    player.SetShipFlag4();
    EXPECT_TRUE(ship->TestFlag4());
    EXPECT_TRUE(player.IsShipFlag4Set());

    // A ship the current universe does not hold is neither tested nor set.
    TestMover* gone = Make(OBB_COLLISION, Vector3d<double>(10, 0, 0));
    player.ClearPlayerShipId();
    player.SetPlayerShipId(gone->GetId());
    Region().RemoveObject(gone);
    // Taken out of the array, the ship can no longer be found by the id the player still holds.
    // The object itself remains, so its flag can be read below.
    Universe().RemoveFromObjectArray(gone->GetId());
    EXPECT_FALSE(player.IsShipFlag4Set());
    player.SetShipFlag4();
    EXPECT_FALSE(gone->TestFlag4());
}
