#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "foundation/RiffDataBuffer.h"
#include "world/ObjectDatabase.h"
#include "foundation/InputReceivers.h"
#include "sim/Multiverse.h"
#include "sim/PlayerShips.h"
#include "sim/PlayerUniverse.h"
#include "sim/WorldChecksums.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/LoopbackExchange.h"
#include "tests/fakes/MeleeGame.h"

namespace {

constexpr int D = Messenger::CYCLE_DELAY;

std::vector<ActionRun> RunsTagged(int tag) {
    std::vector<ActionRun> runs;
    for (const ActionRun& run : LoggedRuns())
        if (run.tag == tag)
            runs.push_back(run);
    return runs;
}

// Catches what the simulation posts to the application thread.
struct PostedNotice {
    int type, size, count;
};
std::vector<PostedNotice> notices;
void RecordNotice(int type, intptr_t block, int size, int count) {
    notices.push_back({type, size, count});
    if (count > 1)
        ::operator delete[](reinterpret_cast<void*>(block));
    else
        ::operator delete(reinterpret_cast<void*>(block));
}

class NoticeCatcher {
public:
    NoticeCatcher() {
        notices.clear();
        InputReceivers::SetAppPoster(RecordNotice);
    }
    ~NoticeCatcher() { InputReceivers::SetAppPoster(nullptr); }
};

} // namespace

TEST(MultiverseTest, EachUniverseRunsItsOwnPlayersListsAtOnceAndTheOthersEightCyclesLater) {
    MeleeGame game(2);
    for (int c = 0; c < 30; ++c) {
        if (game.LocalCycle() == 2)
            game.SendExternal(7);
        if (game.LocalCycle() == 12) {
            game.SendInternal(0, 8);
            game.SendInternal(1, 9);
        }
        ASSERT_TRUE(game.RunCycle());
    }
    // Filed at local cycle 2 for cycle 3: universe 0 runs it at its cycle 3,
    // universe 1 when its own cycle is 3 + 8.
    EXPECT_EQ((std::vector<ActionRun>{{0, 3, 7}, {1, 11, 7}}), RunsTagged(7));
    // Universe 1 trails by 8: at local cycle 12 it is at 4, so its action
    // runs there at 5 and in universe 0 at 5 + 8.
    EXPECT_EQ((std::vector<ActionRun>{{0, 13, 8}, {1, 21, 8}}), RunsTagged(8));
    EXPECT_EQ((std::vector<ActionRun>{{0, 13, 9}, {1, 5, 9}}), RunsTagged(9));
    EXPECT_EQ(30, game.Universe(0).GameCycle());
    EXPECT_EQ(30 - D, game.Universe(1).GameCycle());
}

TEST(MultiverseTest, OnlyTheLocalUniverseRunsInTheFirstEightCycles) {
    MeleeGame game(2, 1);
    for (int c = 0; c < D; ++c) {
        game.SendExternal(c);
        ASSERT_TRUE(game.RunCycle());
        EXPECT_EQ(c + 1, game.Universe(1).GameCycle());
        EXPECT_EQ(0, game.Universe(0).GameCycle());
    }
    for (const ActionRun& run : LoggedRuns())
        EXPECT_EQ(1, run.universe);
    ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ(1, game.Universe(0).GameCycle());
    EXPECT_EQ(D + 1, game.Universe(1).GameCycle());
}

TEST(MultiverseTest, OneUniverseRunsInternalExternalThenImmediateListsAtItsOwnCycle) {
    MeleeGame game(1);
    game.SendExternal(1);
    game.SendInternal(0, 2);
    ASSERT_TRUE(game.RunCycle());
    game.world().SetCurrentUniverse(0);
    TheMessenger().SendImmediateAction(
        ObjectDatabase::CreateAction(MeleeGame::INTERNAL_TYPE, TaggedInfo(MeleeGame::INTERNAL_TYPE, 3)));
    game.world().ClearCurrentUniverse();
    // The immediate one is filed for the current cycle 1 and runs after both.
    game.SendInternal(0, 4);
    ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ((std::vector<ActionRun>{{0, 1, 2}, {0, 1, 1}, {0, 1, 3}}),
              std::vector<ActionRun>(LoggedRuns().begin(), LoggedRuns().begin() + 3));
}

TEST(MultiverseTest, TheLoopbackCarriesEachPlayersDecisionsToEveryUniverse) {
    LoopbackExchange exchange(1);
    MeleeGame game(2, 0);
    ASSERT_TRUE(game.world().IsNetworked());
    // Player 1's program sends its decision in its packet of cycle 4 (filed
    // for its cycle 5).
    DataBuffer remote;
    LoggedSendableAction(TaggedInfo(MeleeGame::SENDABLE_TYPE, 21)).Write(&remote);
    exchange.Deliver(1, 4, remote);
    for (int k = 0; k < 30; ++k) {
        if (k != 4 && k < 25)
            exchange.Deliver(1, k, DataBuffer());
        if (game.LocalCycle() == 3)
            game.SendExternal(20);
        ASSERT_TRUE(game.RunCycle());
    }
    // Universe 1 runs its own player's decision at its cycle 5, universe 0
    // at its cycle 5 + 8: the same local cycle, 13.
    EXPECT_EQ((std::vector<ActionRun>{{0, 13, 21}, {1, 5, 21}}), RunsTagged(21));
    EXPECT_EQ((std::vector<ActionRun>{{0, 4, 20}, {1, 12, 20}}), RunsTagged(20));
    // The local decision left in the packet of cycle 3.
    const std::vector<unsigned char>* sent = exchange.Submitted(0, 3);
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(remote.StoredDataSize(), sent->size());
}

TEST(MultiverseTest, MustWaitHonoursTheTimeLimitAndProcessStopsWithIt) {
    MeleeGame game(1);
    EXPECT_FALSE(game.world().MustWait());
    game.world().SetTimeLimit(1);
    for (int c = 0; c < 960 + D + 1; ++c)
        ASSERT_TRUE(game.RunCycle()) << c;
    EXPECT_EQ(960 + D + 1, game.LocalCycle());
    EXPECT_TRUE(game.world().MustWait());
    game.SendInternal(0, 5);
    game.world().Process();
    EXPECT_TRUE(RunsTagged(5).empty());
}

TEST(MultiverseTest, MustWaitWhenANetworkPlayerLeft) {
    LoopbackExchange exchange(1);
    MeleeGame game(2);
    EXPECT_FALSE(game.world().MustWait());
    exchange.SetRemotePlayers(0);
    EXPECT_TRUE(game.world().MustWait());
}

// A timed network game: the program that reaches the limit first stops and
// leaves while the others, up to the cycle delay behind, hold its packets to
// the end. They play on to the same last cycle and stop for the time, as it
// did; a packet that never comes, or a player gone before the last cycles,
// stops a program at once all the same.
TEST(MultiverseTest, APlayerGoneInTheLastCyclesOfATimedGameLeavesTheOthersToPlayToTheSameEnd) {
    constexpr int T = 960; // one minute
    struct Case {
        const char* name;
        int goneAt, lastPacket, stopsAt;
        bool timeUp, missed;
    };
    const Case cases[] = {
        // The first to stop needed this one's packet of cycle T - 1: this
        // one may be at cycle T, no further, when it sees the other gone.
        {"gone at the limit, every packet here", T, T + D, T + D + 1, true, false},
        {"gone after the limit, a packet missing", T + 1, T - 5, T + D - 3, false, true},
        {"gone before the limit", T - 1, T + D, T - 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackExchange exchange(1);
        MeleeGame game(2, 0);
        game.world().SetTimeLimit(1);
        for (int k = 0; k <= c.lastPacket; ++k)
            exchange.Deliver(1, k, DataBuffer());
        while (game.LocalCycle() < T + D + 5) {
            if (game.LocalCycle() == c.goneAt)
                exchange.SetRemotePlayers(0);
            if (!game.RunCycle())
                break;
        }
        EXPECT_EQ(c.stopsAt, game.LocalCycle());
        EXPECT_TRUE(game.world().MustWait());
        EXPECT_EQ(c.timeUp, game.world().TimeLimitCycles() + D < game.LocalCycle());
        EXPECT_EQ(c.missed, exchange.MissedPacket());
    }
}

TEST(MultiverseTest, ANullIdIsNoPlayersShipEvenWhenAPlayerHasNone) {
    MeleeGame game(2);
    EXPECT_FALSE(game.world().IsPlayerShip(nullId));
    game.Universe(1).GetLocalPlayer().SetPlayerShipId(ObjId(33));
    EXPECT_TRUE(game.world().IsPlayerShip(ObjId(33)));
    EXPECT_FALSE(game.world().IsPlayerShip(ObjId(34)));
}

TEST(MultiverseTest, StartPositionsRepeatEveryFiftyAndStepByTheDefaultVector) {
    MeleeGame game(1);
    const Vector3d<double> third = game.world().GetStartPosition(3, 0);
    EXPECT_TRUE(game.world().GetStartPosition(53, 0) == third);
    EXPECT_TRUE(game.world().GetStartPosition(3, 1) == third + DEFAULT_VECTOR);
    // Within the box of entry 3: x grew by 100 at entries 0 and 3.
    EXPECT_NEAR(third.x, 205, 95);
}

TEST(MultiverseTest, CurrentAndLocalUniverseDiscipline) {
    MeleeGame game(2, 1);
    EXPECT_FALSE(game.world().HasCurrentUniverse());
    EXPECT_EQ(nullptr, TheCurrentUniversePtr());
    EXPECT_ASSERTION(TheCurrentUniverse(), "curUniverse != INVALID_UNIVERSE");
    EXPECT_EQ(1, TheLocalUniverse().GetPlayerNum());
    game.world().SelectLocalUniverse();
    EXPECT_EQ(&TheLocalUniverse(), &TheCurrentUniverse());
    EXPECT_ASSERTION(game.world().WriteRegionObjects(nullptr, 3), "data != NULL");
    game.world().ClearCurrentUniverse();
    EXPECT_ASSERTION(game.world().GetUniverse(2), "i >= 0 && i < universeCount");
    EXPECT_ASSERTION(MultiverseMelee(16, 0), "numPlayers >= 0 && numPlayers < MAX_PLAYERS");
    EXPECT_ASSERTION(MultiverseMelee(2, 2), "localPlayerNum < numPlayers && localPlayerNum >= 0");
}

TEST(MultiverseTest, AHeadsUpRequestIsPostedOnceAndCleared) {
    NoticeCatcher catcher;
    MeleeGame game(1);
    game.world().ProcessHeadsUp();
    EXPECT_TRUE(notices.empty());
    game.world().ForceHeadsUp();
    EXPECT_TRUE(game.world().HasHeadsUpRequests());
    game.world().ProcessHeadsUp();
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(APP_MSG_HEADS_UP, notices[0].type);
    EXPECT_EQ(28400, notices[0].size);
    EXPECT_FALSE(game.world().HasHeadsUpRequests());
}

TEST(MultiverseTest, TheRegionWritersFillTheFramePacketFromTheLocalUniverse) {
    MeleeGame game(2, 1);
    RiffDataBuffer packet;
    game.world().WriteRegionObjects(&packet, 54);
    game.world().WriteRegionSummaries(&packet);
    EXPECT_FALSE(game.world().HasCurrentUniverse());
    EXPECT_GT(packet.StoredDataSize(), 172u * 4);
    game.world().SelectLocalUniverse();
    EXPECT_ASSERTION(game.world().WriteRegionSummaries(&packet), "curUniverse == INVALID_UNIVERSE");
    game.world().ClearCurrentUniverse();
}

// Lock-step: two programs that run the same game compute the same world,
// cycle by cycle; one that runs another decision does not.
TEST(MultiverseTest, TheSameActionsGiveTheSameChecksumsEveryCycle) {
    auto play = [](int decisionTag) {
        MeleeGame game(3, 0);
        std::vector<uint32_t> sums;
        for (int c = 0; c < 40; ++c) {
            if (game.LocalCycle() % 5 == 1)
                game.SendExternal(c == 11 ? decisionTag : c);
            if (game.LocalCycle() >= D)
                game.SendInternal(2, c);
            EXPECT_TRUE(game.RunCycle());
            for (int u = 0; u < 3; ++u)
                sums.push_back(game.world().UniverseChecksum(u));
        }
        return sums;
    };
    const std::vector<uint32_t> first = play(1);
    EXPECT_EQ(first, play(1));
    const std::vector<uint32_t> other = play(2);
    EXPECT_NE(first, other);
    // Up to the cycle where the decision ran, the worlds agree.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 3 * 12, other.begin()));
}

TEST(MultiverseTest, TheChecksumLogHasALinePerUniverseAndCompletedCycle) {
    MeleeGame game(2);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(nullptr, log);
    WorldChecksums::WriteTo(log);
    for (int c = 0; c < D + 2; ++c) {
        ASSERT_TRUE(game.RunCycle());
        WorldChecksums::Record(game.world());
    }
    WorldChecksums::WriteTo(nullptr);
    std::rewind(log);
    std::vector<std::string> lines;
    char line[128];
    while (std::fgets(line, sizeof line, log))
        lines.emplace_back(line);
    std::fclose(log);
    // Local cycles 0 .. 9, and universe 1's first two from local cycle 8 on.
    ASSERT_EQ(size_t(D + 2 + 2), lines.size());
    EXPECT_EQ(0u, lines[0].find("universe 0 cycle 0 checksum "));
    EXPECT_EQ(0u, lines[D + 1].find("universe 1 cycle 0 checksum "));
}

// A universe knows every player's ship, whichever player is local: programs
// whose local players differ score a kill of one person by another alike.
TEST(MultiverseTest, AUniverseKnowsEveryPlayersShipWhicheverPlayerIsLocal) {
    for (int local = 0; local < 2; ++local) {
        MeleeGame game(2, local);
        const ObjId ship0 = ObjId::FromWord(4), ship1 = ObjId::FromWord(5u | (1u << 16));
        for (int u = 0; u < 2; ++u) {
            game.Universe(u).GetPlayer(0).SetPlayerShipId(ship0);
            game.Universe(u).GetPlayer(1).SetPlayerShipId(ship1);
        }
        for (int u = 0; u < 2; ++u) {
            EXPECT_TRUE(IsAPlayersShip(game.Universe(u), ship0)) << local << u;
            EXPECT_TRUE(IsAPlayersShip(game.Universe(u), ship1)) << local << u;
            EXPECT_FALSE(IsAPlayersShip(game.Universe(u), ObjId::FromWord(6))) << local << u;
            EXPECT_FALSE(IsAPlayersShip(game.Universe(u), nullId)) << local << u;
        }
    }
}
