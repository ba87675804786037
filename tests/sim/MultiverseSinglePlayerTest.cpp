// The one-universe multiverse: its start, its cycle, its player's fighter,
// and its copy, save and restore.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "foundation/RandomNumberGenerator.h"
#include "net/Messenger.h"
#include "objects/Fighter.h"
#include "objects/controllers/BaseController.h"
#include "objects/controllers/HumanFighterController.h"
#include "tests/fakes/RecordPilot.h"
#include "sim/MultiverseSinglePlayer.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SendableActions.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "world/AbstractThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace {

constexpr int FIGHTER = MultiverseSinglePlayer::SKY_VANE_EXACT_TYPE;
constexpr int REGION = 12;

// A game of one player as a program would run it: the messenger, the
// multiverse installed, the fighter's classes in a sandbox of the object
// database. Everything is torn down and reset at the end.
class SinglePlayerTest : public testing::Test {
protected:
    SinglePlayerTest() {
        fighter.objectClass = FIGHTER_CLASS;
        fighter.genericType = SHIP_GENERIC_TYPE;
        fighter.size = 10.0;
        fighter.baseMaxSpeed = 10.0;
        fighter.baseMaxAcceleration = 1.0;
        fighter.mass = 5.0;
        fighter.damagePoints = 200.0;
        fighter.aiControllerClass = AI_FIGHTER_TEST_CONTROLLER_CLASS;
        fighter.humanControllerClass = HUMAN_FIGHTER_CONTROLLER_CLASS;
        fighter.remoteControllerClass = REMOTE_FIGHTER_CONTROLLER_CLASS;
        fighter.Prepare();
        ObjectArray::ResetIds();
        BaseController::ResetSampleSchedule();
        Messenger::Create(1);
        Install(game = new MultiverseSinglePlayer);
    }
    ~SinglePlayerTest() override {
        // A copy's things are the game's under the same ids: the id state
        // they leave is put back as it was.
        for (MultiverseSinglePlayer* other : others) {
            // The id state is written with a live game installed.
            Install(game);
            DataBuffer ids;
            ObjectArray::WriteIds(&ids);
            Install(other);
            delete other;
            ids.BeginRead();
            ObjectArray::ReadIds(&ids);
        }
        Install(game);
        delete game;
        Messenger::Destroy();
        InstallMultiverse(nullptr);
        ObjectArray::ResetIds();
        ObjId::SetNumPlayers(1);
        AbstractThing::ClearSuperiorKeyMap();
        BaseController::ResetSampleSchedule();
    }

    static void Install(MultiverseSinglePlayer* multiverse) { InstallMultiverse(multiverse); }

    // One cycle of the simulation thread.
    void RunCycle(MultiverseSinglePlayer& world) {
        world.Process();
        ASSERT_FALSE(world.MustWait());
        world.Update();
        world.Generate();
        world.Finish();
    }

    // A further multiverse the fixture deletes.
    MultiverseSinglePlayer* Keep(MultiverseSinglePlayer* other) {
        others.push_back(other);
        return other;
    }

    // The checksum of a multiverse's universe, with it installed for the walk.
    uint32_t ChecksumOf(MultiverseSinglePlayer& world) {
        Install(&world);
        const uint32_t sum = world.UniverseChecksum(0);
        Install(game);
        return sum;
    }

    Fighter* PlayersFighter(MultiverseSinglePlayer& world) {
        ObjId id;
        if (!world.LocalUniverse().GetLocalPlayer().GetPlayerShipId(&id))
            return nullptr;
        Fighter* ship = nullptr;
        world.LocalUniverse().GetTypedPointer(id, &ship);
        return ship;
    }

    std::vector<unsigned char> Saved(MultiverseSinglePlayer& world) {
        Install(&world);
        DataBuffer buffer;
        world.Write(&buffer);
        Install(game);
        return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
    }

    ObjectDatabaseSandbox sandbox;
    Fighter fighterPrototype{FIGHTER_CLASS};
    FighterDefinition fighter{FIGHTER, 511000};
    HumanFighterController person{HUMAN_FIGHTER_CONTROLLER_CLASS};
    RecordPilot computer{AI_FIGHTER_TEST_CONTROLLER_CLASS};
    CreateObjectAction createPrototype{CREATE_OBJECT_ACTION_TYPE};
    DestroyObjectAction destroyPrototype{DESTROY_OBJECT_ACTION_TYPE};
    VerifyObjectAction verifyPrototype{VERIFY_OBJECT_ACTION_TYPE};
    MultiverseSinglePlayer* game = nullptr;
    std::vector<MultiverseSinglePlayer*> others;
};

} // namespace

TEST_F(SinglePlayerTest, TheOneUniverseIsCurrentAndLocalOnceStarted) {
    EXPECT_FALSE(game->HasCurrentUniverse());
    EXPECT_EQ(nullptr, TheCurrentUniversePtr());
    EXPECT_ASSERTION(game->CurrentUniverse(), "theUniverse != NULL");
    EXPECT_ASSERTION(game->LocalUniverseConst(), "theUniverse != NULL");
    game->Start(REGION);
    EXPECT_EQ(1, game->UniverseCount());
    EXPECT_EQ(0, game->LocalPlayerNum());
    EXPECT_FALSE(game->IsNetworked());
    EXPECT_FALSE(game->MustWait());
    EXPECT_EQ(&game->GetUniverse(0), &TheCurrentUniverse());
    EXPECT_EQ(&TheLocalUniverse(), &TheCurrentUniverse());
    game->ClearCurrentUniverse();
    EXPECT_TRUE(game->HasCurrentUniverse());
    EXPECT_TRUE(TheLocalUniverse().IsLocal());
    EXPECT_EQ(1, TheLocalUniverse().GetPlayerCount());
    EXPECT_EQ(NUMBER_OF_SPACE_REGIONS, TheLocalUniverse().GetSpaceRegionCount());
    EXPECT_EQ(0, TheLocalUniverse().GameCycle());
    EXPECT_ASSERTION(game->GetUniverse(1), "i == 0");
    EXPECT_ASSERTION(game->Start(REGION), "theUniverse == NULL");
    EXPECT_ASSERTION(game->WriteRegionObjects(nullptr, 3), "data != NULL");
    DataBuffer frame;
    EXPECT_ASSERTION(game->WriteRegionObjects(&frame, NUMBER_OF_SPACE_REGIONS),
                     "id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS");
}

// The game goes on after its start, and the local player flies its fighter.
TEST_F(SinglePlayerTest, TheCycleAdvancesAndTheLocalPlayerFliesTheFighter) {
    game->Start(REGION);
    RunCycle(*game);
    EXPECT_EQ(nullptr, PlayersFighter(*game)); // its creation runs in cycle 1
    for (int c = 1; c < 5; ++c)
        RunCycle(*game);
    EXPECT_EQ(5, game->LocalUniverse().GameCycle());
    EXPECT_EQ(5, TheMessenger().GetLocalGameCycle());
    Fighter* ship = PlayersFighter(*game);
    ASSERT_NE(nullptr, ship);
    EXPECT_EQ(FIGHTER, ship->GetExactType());
    EXPECT_EQ(REGION, ship->GetSpaceRegionId());
    EXPECT_EQ(HUMAN_FACTION, ship->GetRaceType());
    EXPECT_EQ(1.0, ship->GetScale());
    EXPECT_TRUE(ship->GetPosition() == Vector3d<double>(0, 0, -8));
    EXPECT_TRUE(ship->IsFlownByPlayer());
    EXPECT_NE(nullptr, dynamic_cast<HumanFighterController*>(ship->GetMyController()));
    EXPECT_EQ(0, ship->GetId().GetPlayerNum());
}

TEST_F(SinglePlayerTest, AGameWithoutARegionStartsInTheDefaultOne) {
    game->Start(INVALID_SPACE_REGION);
    RunCycle(*game);
    RunCycle(*game);
    Fighter* ship = PlayersFighter(*game);
    ASSERT_NE(nullptr, ship);
    EXPECT_EQ(MultiverseSinglePlayer::DEFAULT_START_REGION, ship->GetSpaceRegionId());
}

// An action sent in a cycle runs at the start of the next, and one sent for
// the cycle itself in the same pass.
TEST_F(SinglePlayerTest, EachCycleRunsTheListsFiledForIt) {
    game->Start(REGION);
    RunCycle(*game);
    RunCycle(*game);
    Fighter* ship = PlayersFighter(*game);
    ASSERT_NE(nullptr, ship);
    const ObjId id = ship->GetId();
    // Sent in cycle 2: runs in cycle 3.
    TheMessenger().SendAction(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, DestroyObjectInfo(id)));
    RunCycle(*game);
    EXPECT_TRUE(game->LocalUniverse().Contains(id));
    RunCycle(*game);
    EXPECT_FALSE(game->LocalUniverse().Contains(id));
}

TEST_F(SinglePlayerTest, AnImmediateActionRunsInTheCycleItIsFiledFor) {
    game->Start(REGION);
    RunCycle(*game);
    RunCycle(*game);
    const ObjId id = PlayersFighter(*game)->GetId();
    TheMessenger().SendImmediateAction(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, DestroyObjectInfo(id)));
    RunCycle(*game);
    EXPECT_FALSE(game->LocalUniverse().Contains(id));
}

// A copy and a save read back into a new game hold the same world, and the
// restored game goes on as the first.
TEST_F(SinglePlayerTest, ACopyAndASavedGameReadBackHoldTheSameWorld) {
    game->Start(REGION);
    for (int c = 0; c < 6; ++c)
        RunCycle(*game);
    ASSERT_NE(nullptr, PlayersFighter(*game));
    const uint32_t sum = ChecksumOf(*game);
    const std::vector<unsigned char> saved = Saved(*game);

    // A copy links its regions' members once it is the installed game.
    MultiverseSinglePlayer* copy = Keep(game->Duplicate());
    Install(copy);
    copy->ResortAllRegions();
    Install(game);
    EXPECT_EQ(sum, ChecksumOf(*copy));
    EXPECT_EQ(6, copy->LocalUniverse().GameCycle());

    MultiverseSinglePlayer* restored = Keep(new MultiverseSinglePlayer);
    Install(restored);
    DataBuffer input(saved.data(), unsigned(saved.size()));
    restored->Read(&input);
    Install(game);
    EXPECT_EQ(sum, ChecksumOf(*restored));
    EXPECT_EQ(6, restored->LocalUniverse().GameCycle());
    EXPECT_EQ(saved, Saved(*restored));
    ASSERT_NE(nullptr, PlayersFighter(*restored));
    EXPECT_NE(PlayersFighter(*game), PlayersFighter(*restored));
}

TEST_F(SinglePlayerTest, TheSaveHoldsTheGameHeaderFirst) {
    SetRandomSeed(4321);
    game->Start(REGION);
    RunCycle(*game);
    DataBuffer buffer;
    game->Write(&buffer);
    buffer.BeginRead();
    uint16_t seed = 0;
    uint32_t mode = 99;
    buffer.Read(seed);
    buffer.Read(mode);
    EXPECT_EQ(4321, seed);
    // The mode word: the mode (0) in its low half, the save's format in its
    // high half.
    EXPECT_EQ(GameHeader::DEBUG_GAME, mode & GameHeader::MODE_MASK);
    EXPECT_EQ(GameHeader::SAVE_FORMAT, mode >> GameHeader::FORMAT_SHIFT);
    EXPECT_EQ(3u, GameHeader::SAVE_FORMAT);
}

// A save is outside input: one that does not read as a game of one player is
// refused, and the running game, the id state and the seed stay as they were.
TEST_F(SinglePlayerTest, ABadSaveIsRefusedAndTheRunningGameGoesOn) {
    game->Start(REGION);
    for (int c = 0; c < 3; ++c)
        RunCycle(*game);
    const std::vector<unsigned char> good = Saved(*game);
    const uint32_t sum = ChecksumOf(*game);
    DataBuffer idsBefore;
    ObjectArray::WriteIds(&idsBefore);
    const std::vector<unsigned char> idBytes(idsBefore.Data(), idsBefore.Data() + idsBefore.StoredDataSize());
    SetRandomSeed(77);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    // Item offsets: a 4-byte tag before each item; the seed is 2 bytes.
    std::vector<unsigned char> otherMode = good;
    otherMode[4 + 2 + 4] = 3;
    cases.push_back({"another game mode", otherMode});
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    cases.push_back({"cut in half", truncated});
    std::vector<unsigned char> longer = good;
    longer.insert(longer.end(), {4, 0, 0, 0, 1, 2, 3, 4});
    cases.push_back({"a record after the universe", longer});
    std::vector<unsigned char> noUniverse(good.begin(), good.begin() + long(good.size()) - 20);
    cases.push_back({"the end cut off", noUniverse});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataBuffer input(c.bytes.data(), unsigned(c.bytes.size()));
        bool refused = false;
        try {
            game->Read(&input);
        } catch (const SavedGameError&) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(sum, ChecksumOf(*game));
        EXPECT_EQ(77, GetRandomSeed());
        DataBuffer idsAfter;
        ObjectArray::WriteIds(&idsAfter);
        EXPECT_EQ(idBytes, std::vector<unsigned char>(idsAfter.Data(), idsAfter.Data() + idsAfter.StoredDataSize()));
    }
    RunCycle(*game);
    EXPECT_EQ(4, game->LocalUniverse().GameCycle());
    EXPECT_NE(nullptr, PlayersFighter(*game));
}

// A save of a game of two players is not a one-player game's.
TEST_F(SinglePlayerTest, ASaveOfAnotherPlayerCountIsRefused) {
    game->Start(REGION);
    RunCycle(*game);
    RunCycle(*game);
    DataBuffer buffer;
    game->Write(&buffer);
    std::vector<unsigned char> bytes(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
    // The id state's first item, after the header's two, is its universe count.
    const size_t universeCount = (4 + 2) + (4 + 4) + 4;
    ASSERT_EQ(1, bytes[universeCount]);
    bytes[universeCount] = 2;
    DataBuffer input(bytes.data(), unsigned(bytes.size()));
    EXPECT_THROW(game->Read(&input), SavedGameError);
    RunCycle(*game);
    EXPECT_NE(nullptr, PlayersFighter(*game));
}
