// Saving and restoring a game: a save read into a fresh game goes on as the
// saved game went on; a copy and a snapshot give the same world; a damaged
// save is refused and leaves the running game as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/MultiverseSaveState.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/StartedGame.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

namespace {

constexpr int SAVED_AT = 12;
constexpr int RUN_ON = 8;

class MultiverseSaveTest : public testing::Test {
protected:
    // A one-player game run to the save, saved where the simulation thread
    // saves (after the cycle's actions ran), and run on; the checksums of
    // the cycles from the save on.
    std::vector<uint32_t> SaveAndRunOn(DataBuffer* save) {
        StartedGame game(data, 1);
        game.RunCycles(SAVED_AT);
        game.World().Process();
        game.World().Write(save);
        return FinishAndRunOn(game);
    }

    // The rest of the cycle whose actions ran, and RUN_ON - 1 cycles more.
    static std::vector<uint32_t> FinishAndRunOn(StartedGame& game) {
        std::vector<uint32_t> sums;
        game.World().Update();
        game.World().Generate();
        game.World().Finish();
        sums.push_back(game.Checksums()[0]);
        for (int i = 1; i < RUN_ON; ++i) {
            game.RunCycle();
            sums.push_back(game.Checksums()[0]);
        }
        return sums;
    }

    GameData data;
};

std::vector<uint8_t> Bytes(const DataBuffer& buffer) {
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

// A save of `what` is refused, the reason naming `why`, before it writes
// anything.
void ExpectSaveRefused(Multiverse& world, const char* what, const char* why) {
    DataBuffer refused;
    try {
        world.Write(&refused);
        ADD_FAILURE() << "saved " << what;
    } catch (const SavedGameError& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find(why)) << what << ": " << error.what();
    }
    EXPECT_TRUE(refused.IsEmpty()) << what;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(nullptr, file);
    const uint32_t n = uint32_t(bytes.size());
    std::fwrite(&n, 4, 1, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace

TEST_F(MultiverseSaveTest, ASaveReadIntoAFreshGameGoesOnAsTheSavedGame) {
    DataBuffer save;
    const std::vector<uint32_t> expected = SaveAndRunOn(&save);

    StartedGame fresh(data, 1);
    fresh.World().Read(&save);
    EXPECT_EQ(SAVED_AT, fresh.LocalCycle());
    EXPECT_EQ(0, fresh.World().CurrentUniverse().GetPlayerNum());
    fresh.World().ClearCurrentUniverse();
    EXPECT_EQ(expected, FinishAndRunOn(fresh));
}

TEST_F(MultiverseSaveTest, ASaveWritesWhatItReads) {
    DataBuffer save;
    SaveAndRunOn(&save);
    StartedGame fresh(data, 1);
    fresh.World().Read(&save);
    DataBuffer again;
    fresh.World().Write(&again);
    const std::vector<uint8_t> first = Bytes(save), second = Bytes(again);
    ASSERT_EQ(first.size(), second.size());
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_TRUE(differ.first == first.end()) << "first difference at byte " << (differ.first - first.begin());
}

// A recording played back starts from its saved state, and the player's
// ship is flown by the playback.
TEST_F(MultiverseSaveTest, APlaybackStartsFromTheRecordingsSave) {
    DataBuffer save;
    SaveAndRunOn(&save);
    WriteFile(data.VcrFiles() / "record03.sav", Bytes(save));
    StartedGame::vcrNumber = 3;
    StartedGame played(data, 1);
    EXPECT_EQ(SAVED_AT, played.LocalCycle());
    ObjId ship;
    ASSERT_TRUE(TheLocalPlayer().GetPlayerShipId(&ship));
    LocationThing* thing = nullptr;
    EXPECT_TRUE(played.Universe(0).GetPointer(ship, &thing));
    // The recording itself is missing: the playback leaves the ship to the
    // player at its first step, and the game runs on.
    EXPECT_TRUE(played.RunCycle());
}

TEST_F(MultiverseSaveTest, APlaybackWithoutASaveOrWithABadOneStartsANewGame) {
    DataBuffer save;
    SaveAndRunOn(&save);
    std::vector<uint8_t> damaged = Bytes(save);
    damaged.resize(damaged.size() / 2);
    WriteFile(data.VcrFiles() / "record05.sav", damaged);
    for (int number : {4, 5}) {
        StartedGame::vcrNumber = number;
        StartedGame played(data, 1);
        EXPECT_EQ(0, played.LocalCycle()) << number;
        EXPECT_EQ(0, played.Universe(0).GetObjectCount()) << number;
        played.RunCycle();
        EXPECT_GT(played.Universe(0).GetObjectCount(), 171) << number;
    }
}

// A game is saved after the cycle's actions ran, when what they made for the
// next cycle waits: a dead player's countdown to a new fighter is saved with
// the game and waits in the restored one as it did; an action that cannot be
// saved makes the save refuse, naming its type, before it writes anything.
TEST_F(MultiverseSaveTest, TheActionsWaitingForTheNextCycleAreSavedOrTheSaveWaits) {
    DataBuffer save;
    ObjId shipId;
    {
        StartedGame game(data, 1);
        game.RunCycles(SAVED_AT);
        game.World().Process();
        game.World().SelectLocalUniverse();
        LocationThing* ship = nullptr;
        ASSERT_TRUE(game.Universe(0).GetPlayer(0).GetPlayerShipId(&shipId));
        ASSERT_TRUE(game.Universe(0).GetPointer(shipId, &ship));
        auto* dead = dynamic_cast<PhysicalThing*>(ship);
        ASSERT_NE(nullptr, dead);
        TheMessenger().SendAction(
            ObjectDatabase::CreateAction(RESURECT_PLAYER_ACTION_TYPE, ResurectPlayerInfo(dead)));
        game.World().ClearCurrentUniverse();
        game.World().Write(&save);
    }

    StartedGame fresh(data, 1);
    fresh.World().Read(&save);
    fresh.World().ClearCurrentUniverse();
    ActionIterator waiting = TheMessenger().GetInternalActions(0, SAVED_AT + 1);
    ASSERT_EQ(1, waiting.Count());
    waiting.First();
    const auto* countdown = dynamic_cast<const ResurectPlayerAction*>(&waiting.CurrentAction());
    ASSERT_NE(nullptr, countdown);
    EXPECT_EQ(ResurectPlayerAction::COUNTDOWN, countdown->GetCountdown());
    DataBuffer again;
    fresh.World().Write(&again);
    EXPECT_EQ(Bytes(save), Bytes(again));

    fresh.World().SelectLocalUniverse();
    TheMessenger().SendAction(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, DestroyObjectInfo(shipId)));
    fresh.World().ClearCurrentUniverse();
    ExpectSaveRefused(fresh.World(), "a destruction waiting for the next cycle", "type 3 ");
}

// Between a player's ship going and its next one coming (a death, an
// ejection) the game has no player region to make the heads-up table around:
// the save waits, as for an action it cannot hold, and writes nothing.
TEST_F(MultiverseSaveTest, ASaveWhileThePlayerHasNoShipWaits) {
    StartedGame game(data, 1);
    game.RunCycles(SAVED_AT);
    game.World().SelectLocalUniverse();
    ObjId shipId;
    ASSERT_TRUE(game.Universe(0).GetPlayer(0).GetPlayerShipId(&shipId));
    TheMessenger().SendAction(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, DestroyObjectInfo(shipId)));
    game.World().ClearCurrentUniverse();
    // Saved where the simulation thread saves: after a cycle's actions ran.
    for (int i = 0; i < 3; ++i)
        game.RunCycle();
    game.World().Process();
    LocationThing* ship = nullptr;
    ASSERT_FALSE(game.Universe(0).GetPointer(shipId, &ship) && ship) << "the player's ship is still there";
    ExpectSaveRefused(game.World(), "a game without the player's ship", "no ship");
    EXPECT_FALSE(game.World().HasCurrentUniverse());
}

// A damaged save is refused with the reason; the running game keeps its
// world, its id tables and its schedule, and runs on.
TEST_F(MultiverseSaveTest, ADamagedSaveIsRefusedAndTheGameIsUntouched) {
    DataBuffer save;
    SaveAndRunOn(&save);
    const std::vector<uint8_t> good = Bytes(save);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : {size_t(3), size_t(100), size_t(28420), good.size() / 2, good.size() - 3})
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    std::vector<uint8_t> mode = good;
    mode[10] = 1; // the game mode's low byte
    cases.push_back({"mode", mode});
    // The mode word's high half is the save's format: a save of an earlier
    // program (format 0, without the sensing records; format 1, without the
    // vortices' watched ships; format 2, without the actions waiting for the
    // next cycle) or of a later one is refused by name, not read as this
    // program's layout.
    const char* const formatNames[] = {"format 0", "format 1", "format 2", "format 3", "format 4"};
    for (uint8_t format : {0, 1, 2, 4}) {
        std::vector<uint8_t> other = good;
        other[12] = format;
        cases.push_back({formatNames[format], other});
    }
    // The universe count item follows the header (2 items) and the table.
    const size_t countAt = (4 + 2) + (4 + 4) + (4 + 28400) + (4 + 4) + 4;
    std::vector<uint8_t> players = good;
    players[countAt] = 2;
    cases.push_back({"players", players});
    std::vector<uint8_t> local = good;
    local[countAt - 8] = 3;
    cases.push_back({"local", local});
    std::vector<uint8_t> ids = good;
    ids[countAt + 4 + 4 + 5 + 4 + 4 + 5 + 4 + 4] ^= 0x7F; // the id tables' universe count
    cases.push_back({"ids", ids});

    StartedGame game(data, 1);
    game.RunCycles(5);
    for (const Case& c : cases) {
        const std::vector<uint32_t> before = game.Checksums();
        DataBuffer idsBefore, scheduleBefore;
        ObjectArray::WriteIds(&idsBefore);
        BaseController::WriteSampleSchedule(&scheduleBefore);
        DataBuffer bad(c.bytes.data(), unsigned(c.bytes.size()));
        try {
            game.World().Read(&bad);
            ADD_FAILURE() << c.name << ": read";
        } catch (const SavedGameError& error) {
            EXPECT_STRNE("", error.what());
            if (std::string(c.name).rfind("format", 0) == 0) {
                EXPECT_NE(std::string::npos, std::string(error.what()).find(std::string("saved in ") + c.name))
                    << error.what();
            }
        }
        EXPECT_EQ(before, game.Checksums()) << c.name;
        DataBuffer idsAfter, scheduleAfter;
        ObjectArray::WriteIds(&idsAfter);
        BaseController::WriteSampleSchedule(&scheduleAfter);
        EXPECT_EQ(Bytes(idsBefore), Bytes(idsAfter)) << c.name;
        EXPECT_EQ(Bytes(scheduleBefore), Bytes(scheduleAfter)) << c.name;
        EXPECT_FALSE(game.World().HasCurrentUniverse()) << c.name;
    }
    EXPECT_TRUE(game.RunCycle());
    EXPECT_EQ(6, game.LocalCycle());
}

TEST_F(MultiverseSaveTest, ADuplicateHasTheSameWorld) {
    StartedGame game(data, 2, 1, 54);
    game.RunCycles(10);
    const std::vector<uint32_t> sums = game.Checksums();
    MultiverseMelee& world = game.World();
    std::unique_ptr<Multiverse> copy(world.Duplicate());
    EXPECT_FALSE(world.HasCurrentUniverse());
    ASSERT_EQ(2, copy->UniverseCount());
    // A multiverse is looked at, and goes, while it is the game's.
    InstallMultiverse(copy.get());
    // The copy's regions link their members once it is the game's.
    copy->ResortAllRegions();
    EXPECT_EQ(sums[0], copy->UniverseChecksum(0));
    EXPECT_EQ(sums[1], copy->UniverseChecksum(1));
    copy.reset();
    InstallMultiverse(&world);
    EXPECT_EQ(sums, game.Checksums());
}

// A snapshot puts the game back as it was when it was taken: its world,
// its id tables and its sample schedule.
TEST_F(MultiverseSaveTest, ASnapshotPutsTheGameBack) {
    StartedGame game(data, 1);
    game.RunCycles(6);
    const std::vector<uint32_t> atSnapshot = game.Checksums();
    DataBuffer idsThen, scheduleThen;
    ObjectArray::WriteIds(&idsThen);
    BaseController::WriteSampleSchedule(&scheduleThen);
    {
        MultiverseSaveState snapshot;
        game.RunCycles(5);
        EXPECT_NE(atSnapshot, game.Checksums());
    }
    EXPECT_EQ(atSnapshot, game.Checksums());
    EXPECT_EQ(6, game.LocalCycle());
    DataBuffer idsNow, scheduleNow;
    ObjectArray::WriteIds(&idsNow);
    BaseController::WriteSampleSchedule(&scheduleNow);
    EXPECT_EQ(Bytes(idsThen), Bytes(idsNow));
    EXPECT_EQ(Bytes(scheduleThen), Bytes(scheduleNow));
}
