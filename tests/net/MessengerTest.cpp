/*
 * Checks the messenger that files players' actions by universe and cycle, from its creation
 * through sending, packing, receiving and saving. A local action sent in cycle c is filed under c
 * + 1, and running that cycle packs the external ones into a packet; a peer's packet for cycle c
 * is likewise filed under c + 1. Tests that need a running game build a MeleeGame, whose messenger
 * is also the one TheMessenger() returns, so the two spellings share state. Broken preconditions
 * are expected to raise an assertion with the quoted text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/DataBuffer.h"
#include "net/GameRecording.h"
#include "net/MultiMessenger.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/platform/FailingSave.h"
#include "world/ObjectDatabase.h"

namespace {

constexpr int D = Messenger::CYCLE_DELAY;

// Copies just the stored bytes into a vector, so that two buffers compare by content and length.
std::vector<unsigned char> Bytes(const DataBuffer& buffer) {
    return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

} // namespace

TEST(MessengerTest, OneMessengerOfOneToFifteenUniverses) {
    EXPECT_ASSERTION(Messenger::Instance(), "messenger != NULL");
    EXPECT_ASSERTION(Messenger::Create(0), "universeCount1 > 0 && universeCount1 < MAX_PLAYERS");
    EXPECT_ASSERTION(Messenger::Create(16), "universeCount1 > 0 && universeCount1 < MAX_PLAYERS");
    // 15 is the largest count accepted, because the bound is exclusive and 16 fails it. This
    // messenger must exist before the second Create below can trip the single-instance check.
    ASSERT_NE(nullptr, Messenger::Create(15));
    EXPECT_EQ(D, TheMessenger().GetCycleDelay());
    EXPECT_ASSERTION(Messenger::Create(1), "messenger == NULL");
    Messenger::Destroy();
    // Destroying with no messenger left is allowed. Afterwards InstancePtr gives null, where
    // Instance would assert.
    Messenger::Destroy();
    EXPECT_EQ(nullptr, Messenger::InstancePtr());
}

TEST(MessengerTest, AnIteratorOverAnEmptyListIsDoneAndAChangedListMakesItStale) {
    MeleeGame game(1);
    ActionIterator empty = TheMessenger().GetInternalActions(0, 1);
    empty.First();
    EXPECT_TRUE(empty.IsDone());
    // Sent in cycle 0, so the action lands in the list of cycle 1, the one queried here.
    game.SendInternal(0, 1);
    ActionIterator list = TheMessenger().GetInternalActions(0, 1);
    EXPECT_EQ(1, list.Count());
    // A second send to the same list changes its version. The iterator taken before it can still
    // be asked whether it is good, but reading or advancing it asserts.
    game.SendInternal(0, 2);
    EXPECT_FALSE(list.IsVersionGood());
    EXPECT_ASSERTION(list.CurrentAction(), "IsVersionGood()");
    EXPECT_ASSERTION(list.Next(), "IsVersionGood()");
    EXPECT_ASSERTION(TheMessenger().GetInternalActions(16, 1), "universeNum >= 0 && universeNum < MAX_PLAYERS");
}

TEST(MessengerTest, TheWindowStartsToScrollAfterTwiceTheDelay) {
    MeleeGame game(2);
    for (int c = 0; c < 2 * D + 5; ++c) {
        // The window start stays at 0 through cycle 2 * D and then moves one per cycle: at 2 * D +
        // 1 it is 1.
        EXPECT_EQ(c > 2 * D ? c - 2 * D : 0, game.messenger().GetStartOffset()) << c;
        EXPECT_EQ(c, game.messenger().GetLocalGameCycle());
        ASSERT_TRUE(game.RunCycle());
    }
    // After 2 * D + 5 cycles the window starts at 5, so cycle 0 has scrolled out and asking for it
    // asserts.
    EXPECT_ASSERTION(TheMessenger().GetInternalActions(0, 0), "cycle >= startOffset");
}

TEST(MessengerTest, SavingAndRestoringKeepTheCountersAndAnActionThatCannotBeSavedRefusesTheSave) {
    MeleeGame game(1);
    for (int c = 0; c < 20; ++c)
        ASSERT_TRUE(game.RunCycle());
    DataBuffer saved;
    TheMessenger().SaveState(&saved);
    // Built directly, not through Create, since the game's own messenger already holds the single
    // instance.
    MultiMessenger other(1, D);
    other.RestoreState(&saved);
    EXPECT_EQ(20, other.GetLocalGameCycle());
    // This expects the start without a clamp at 0, so the 20 cycles run above must not be fewer
    // than 2 * D.
    EXPECT_EQ(20 - 2 * D, other.GetStartOffset());
    EXPECT_EQ(0, other.GetInternalActions(0, 21).Count());
    // An internal action of the next cycle without a saved form: the save is
    // refused before anything is written, and the action still waits.
    game.SendInternal(0, 5);
    DataBuffer refused;
    EXPECT_THROW(TheMessenger().SaveState(&refused), SavedGameError);
    EXPECT_TRUE(refused.IsEmpty());
    EXPECT_EQ(1, TheMessenger().GetInternalActions(0, 21).Count());
}

// With every number taken, a new recording goes over the last one; written
// where there is no room, it is lost and the older recording is kept whole.
TEST(MessengerTest, ARecordingWrittenWithNoRoomKeepsTheOlderOneOfItsName) {
    TempDir dir;
    // Kept as an own string, so the old setting can be put back after SetString replaces it.
    const std::string before = TheApplicationSettings().GetVCRFiles();
    TheApplicationSettings().SetString(SETTING_VCRFiles, (dir / "vcrfiles").c_str());
    std::filesystem::create_directory(dir / "vcrfiles");
    // Fills numbers 0 to MAX_FILES - 1, which leaves the recorder no free name and makes it fall
    // back to the last one.
    for (int n = 0; n < GameRecording::MAX_FILES; ++n)
        std::ofstream(GameRecording::FilePath(n)) << "a";
    const std::string last = GameRecording::FilePath(GameRecording::MAX_FILES - 1);
    MultiMessenger messenger(1, D);
    const SaveAnswer answer = SaveInTrouble(
        SaveTrouble::NoRoom, dir / "vcrfiles", last,
        [&] {
            messenger.RecorderOn();
            messenger.RecorderOff();
            // Tells whether the save took effect: the last file no longer holds the old "a".
            return plat::ReadWholeTextFile(last) != "a";
        },
        1);
    TheApplicationSettings().SetString(SETTING_VCRFiles, before.c_str());
    EXPECT_EQ(SaveAnswer::Refused, answer);
    EXPECT_EQ("a", plat::ReadWholeTextFile(last).value_or("<none>"));
    // The count must be unchanged, so the failed write may neither remove a recording nor leave an
    // extra file behind.
    EXPECT_EQ(size_t(GameRecording::MAX_FILES), plat::ListDirectory(dir / "vcrfiles").size());
}

TEST(MessengerTest, OnlyTheLocalUniverseSendsExternalActionsAndOnlySendableOnes) {
    MeleeGame game(2);
    // The action is of a sendable type, so the current universe, 1, is the sole reason for the
    // refusal.
    game.world().SetCurrentUniverse(1);
    Action* action = ObjectDatabase::CreateAction(MeleeGame::SENDABLE_TYPE, TaggedInfo(MeleeGame::SENDABLE_TYPE, 1));
    EXPECT_ASSERTION(TheMessenger().SendExternalAction(action), "TheCurrentUniverse().IsLocal()");
    // A refused send does not take the action over, so the caller still has to delete it.
    delete action;
    game.world().SelectLocalUniverse();
    Action* internal =
        ObjectDatabase::CreateAction(MeleeGame::INTERNAL_TYPE, TaggedInfo(MeleeGame::INTERNAL_TYPE, 1));
    EXPECT_ASSERTION(TheMessenger().SendExternalAction(internal), "dynamic_cast<SendableAction*>(action)");
    delete internal;
    EXPECT_ASSERTION(TheMessenger().SendAction(nullptr), "action != NULL");
    game.world().ClearCurrentUniverse();
}

TEST(MessengerTest, EachCyclesPacketHoldsTheLocalDecisionsOfTheNextCycle) {
    MeleeGame game(1);
    game.SendExternal(3);
    game.SendExternal(4);
    ASSERT_TRUE(game.RunCycle());
    DataBuffer expected;
    LoggedSendableAction(TaggedInfo(MeleeGame::SENDABLE_TYPE, 3)).Write(&expected);
    LoggedSendableAction(TaggedInfo(MeleeGame::SENDABLE_TYPE, 4)).Write(&expected);
    // The packet is the plain sequence of records in sending order, with nothing before, between
    // or after them.
    EXPECT_EQ(Bytes(expected), Bytes(game.messenger().GetLastPacket()));
}

// A peer's packet is outside input: whatever it holds, the records before
// the first bad one are filed and the rest is dropped, never asserted past.
TEST(MessengerTest, AMalformedPeerPacketIsDroppedFromItsFirstBadRecord) {
    MeleeGame game(2);
    DataBuffer good;
    LoggedSendableAction(TaggedInfo(MeleeGame::SENDABLE_TYPE, 1)).Write(&good);
    const std::vector<unsigned char> one = Bytes(good);

    // Puts a bad tail behind one good record, so a count of 1 shows that the good record survived
    // and that reading stopped at the tail.
    auto withTail = [&](std::vector<unsigned char> tail) {
        std::vector<unsigned char> bytes = one;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    // An item is a four-byte size, low byte first, followed by its data: {2, 0, 0, 0, 6, 0} is a
    // two-byte item holding type 6. The cut-short case promises 4 bytes after its type and
    // supplies 1.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        int filed;
    } cases[] = {
        {"empty", {}, 0},
        {"one good record", one, 1},
        {"type 6, no class", withTail({2, 0, 0, 0, 6, 0}), 1},
        {"an internal type", withTail({2, 0, 0, 0, 3, 0}), 1},
        {"an unregistered sendable type", withTail({2, 0, 0, 0, 28, 0}), 1},
        {"a type out of range", withTail({2, 0, 0, 0, 0xFF, 0xFF}), 1},
        {"a tag larger than the rest", withTail({200, 0, 0, 0, 10, 0}), 1},
        {"a wrong-sized type item", withTail({4, 0, 0, 0, 10, 0, 0, 0}), 1},
        {"a record cut short", withTail({2, 0, 0, 0, 10, 0, 4, 0, 0, 0, 1}), 1},
        {"three stray bytes", withTail({1, 2, 3}), 1},
    };
    int cycle = 0;
    for (const auto& c : cases) {
        // The table is const, so the buffer gets a modifiable copy, which outlives the packet. For
        // the empty case the pointer may be null, with size 0.
        std::vector<unsigned char> bytes = c.bytes;
        DataBuffer packet(bytes.data(), unsigned(bytes.size()));
        EXPECT_EQ(c.filed, game.messenger().FileRemotePacket(1, cycle, &packet)) << c.what;
        EXPECT_EQ(c.filed, TheMessenger().GetExternalActions(1, cycle + 1).Count()) << c.what;
        // Every case needs a fresh cycle, because a list that has received its packet takes no
        // other.
        cycle += 1;
    }
    // A second packet for a list already received is dropped.
    DataBuffer again(one.data(), unsigned(one.size()));
    // Cycle 1 was used by the "one good record" case, so even this well-formed packet files
    // nothing.
    EXPECT_EQ(0, game.messenger().FileRemotePacket(1, 1, &again));
}
