// The lock-step exchange of several programs' network layers in one process,
// joined by a loopback hub: packets of each cycle reach every other player
// byte for byte, lost datagrams come back through resend requests, duplicates
// and out-of-order packets are kept once, a player who leaves ends the wait,
// and the network layer numbers, sorts and holds its traffic as it must.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "net/Metapacket.h"
#include "net/NetworkExchange.h"
#include "net/NetworkFraming.h"
#include "net/NetworkIO.h"
#include "net/PacketMessenger.h"
#include "tests/fakes/LoopbackNetwork.h"

namespace {

constexpr int kDelay = 8;
constexpr uint32_t kSilenceLimitMs = 5000;

// The timer the packet layer reads is moved on by the waits; put back after.
class TimerGuard {
public:
    TimerGuard() : start(RealTime().GetTime()) {}
    ~TimerGuard() { RealTime().SetTime(int(start)); }

private:
    uint32_t start;
};

std::vector<uint8_t> PacketOf(int player, int cycle) {
    // Some cycles carry nothing, as a player who does nothing sends.
    if ((cycle + player) % 3 == 0)
        return {};
    std::vector<uint8_t> bytes(size_t(5 + (cycle * 7 + player) % 200));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(cycle * 31 + player * 7 + int(i));
    return bytes;
}

struct LoopbackGame {
    LoopbackHub hub{7};
    std::vector<std::unique_ptr<Qev_NetworkIO_NoJIP>> layers;
    std::vector<std::unique_ptr<NetworkExchange>> exchanges;
    TimerGuard timer;

    explicit LoopbackGame(int players) {
        // Ids in another order than joining: numbers follow the ids' ranks.
        for (int i = 0; i < players; ++i)
            hub.Add(DPID(1000 - 10 * i), "p" + std::to_string(i));
        for (int i = 0; i < players; ++i) {
            layers.push_back(std::make_unique<Qev_NetworkIO_NoJIP>(*hub.Members()[size_t(i)]));
            layers.back()->StartGame();
        }
        for (int i = 0; i < players; ++i) {
            exchanges.push_back(std::make_unique<NetworkExchange>(*layers[size_t(i)], players, kDelay));
            NetworkExchange* self = exchanges.back().get();
            LoopbackHub* h = &hub;
            self->SetRemoteCounter([h, i] { return h->Members()[size_t(i)]->RemotePlayerCount(); });
            self->SetWaitLimit(20000);
            // Far above the resend requests' repeat, as in the game: every
            // lossy exchange of these tests recovers under it.
            self->SetSilenceLimit(kSilenceLimitMs);
            self->SetWaitHook([this, self] {
                // The others read their network (and so answer resend
                // requests) while this one waits; time moves on.
                for (auto& other : exchanges)
                    if (other.get() != self && other->RemotePlayerCount() == other->UniverseCount() - 1)
                        other->Messenger().ReceivePackets();
                RealTime().SetTime(int(RealTime().GetTime() + 25));
            });
        }
    }

    int Number(int member) { return layers[size_t(member)]->LocalPlayerNum(); }

    // Every program submits its packet of `cycle`, then takes each other
    // player's packet of the cycle the delay makes due.
    ::testing::AssertionResult Cycle(int cycle, int gone = -1) {
        for (size_t m = 0; m < exchanges.size(); ++m)
            if (int(m) != gone)
                exchanges[m]->SubmitLocalPacket(Number(int(m)), cycle, PacketOf(Number(int(m)), cycle));
        const int due = cycle - kDelay;
        if (due < 0)
            return ::testing::AssertionSuccess();
        for (size_t m = 0; m < exchanges.size(); ++m) {
            if (int(m) == gone)
                continue;
            for (size_t o = 0; o < exchanges.size(); ++o) {
                if (o == m || int(o) == gone)
                    continue;
                std::vector<uint8_t> got;
                if (!exchanges[m]->ReceivePacket(Number(int(o)), due, &got))
                    return ::testing::AssertionFailure() << "program " << m << " got no packet of " << o
                                                         << " for cycle " << due;
                if (got != PacketOf(Number(int(o)), due))
                    return ::testing::AssertionFailure() << "program " << m << ": packet of " << o << " cycle "
                                                         << due << " differs";
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST(PacketExchange, EveryPlayersPacketReachesEveryOtherByteForByte) {
    for (int players : {2, 4}) {
        LoopbackGame game(players);
        for (int cycle = 0; cycle < 300; ++cycle)
            ASSERT_TRUE(game.Cycle(cycle)) << players << " players";
        EXPECT_EQ(0, game.exchanges[0]->Messenger().IO().MalformedCount());
    }
}

TEST(PacketExchange, ResendRequestsRecoverEveryDroppedDatagram) {
    LoopbackGame game(3);
    game.hub.Members()[1]->SetDropRate(0.1);
    game.hub.Members()[2]->SetDropRate(0.05);
    for (int cycle = 0; cycle < 400; ++cycle)
        ASSERT_TRUE(game.Cycle(cycle));
    EXPECT_GT(game.hub.Dropped(), 40);
    TheNetworkStats().TakeResendCount();
    TheNetworkStats().TakeResendRequestCount();
}

TEST(PacketExchange, APlayerWhoLeavesEndsTheWaitForItAtOnce) {
    LoopbackGame game(3);
    for (int cycle = 0; cycle < 30; ++cycle)
        ASSERT_TRUE(game.Cycle(cycle));
    game.hub.Remove(game.hub.Members()[2]->Id());
    std::vector<uint8_t> got;
    // Its packet of a cycle it never sent: no wait.
    EXPECT_FALSE(game.exchanges[0]->ReceivePacket(game.Number(2), 40, &got));
    EXPECT_EQ(1, game.exchanges[0]->RemotePlayerCount());
    // The layer takes the notice when it next reads: the number is out.
    game.exchanges[0]->Messenger().ReceivePackets();
    EXPECT_FALSE(game.layers[0]->IsInGame(game.Number(2)));
}

// A program whose game loop hangs while its machine still answers the
// session (and its network layer still reads) sends nothing new: the wait
// gives up on it once nothing new has come for the silence limit, instead of
// waiting for ever. A lossy link does not trip it: each resend is new data
// (the lossy exchanges of these tests all run under the limit).
TEST(PacketExchange, AWaitGivesUpOnAPlayerThatSendsNothingNewForTheSilenceLimit) {
    LoopbackGame game(2);
    game.hub.Members()[1]->SetDropRate(0.2);
    for (int cycle = 0; cycle < 60; ++cycle)
        ASSERT_TRUE(game.Cycle(cycle));
    NetworkExchange& waiting = *game.exchanges[0];
    EXPECT_FALSE(waiting.PlayerWentSilent());
    // Program 1 stops after cycle 59: its cycle 60 never comes.
    std::vector<uint8_t> got;
    const uint32_t begin = RealTime().GetTime();
    EXPECT_FALSE(waiting.ReceivePacket(game.Number(1), 60, &got));
    const uint32_t waited = RealTime().GetTime() - begin;
    EXPECT_TRUE(waiting.PlayerWentSilent());
    EXPECT_EQ(game.Number(1), waiting.SilentPlayer());
    EXPECT_GT(waited, kSilenceLimitMs);
    EXPECT_LT(waited, kSilenceLimitMs + 1000) << "the wait went on past the silence limit";
    EXPECT_EQ(1, waiting.RemotePlayerCount()) << "the player is still in the session";
}

// Every metapacket of a player's last cycles is lost, so that no later one
// tells of the loss (while both programs wait at once, neither sends a new
// one). A sender from whom nothing at all came for a second is asked for
// its due transmission all the same: the game goes on, well inside the
// silence limit.
TEST(PacketExchange, APlayerWhoseLastMetapacketsWereAllLostIsAskedForThem) {
    LoopbackGame game(2);
    for (int cycle = 0; cycle < 30; ++cycle)
        ASSERT_TRUE(game.Cycle(cycle));
    game.hub.Members()[1]->SetDropRate(1.0);
    for (int cycle = 30; cycle < 30 + kDelay; ++cycle)
        ASSERT_TRUE(game.Cycle(cycle)); // dues 22..29, sent before the loss
    for (int m = 0; m < 2; ++m)
        game.exchanges[size_t(m)]->SubmitLocalPacket(game.Number(m), 30 + kDelay,
                                                     PacketOf(game.Number(m), 30 + kDelay));
    game.hub.Members()[1]->SetDropRate(0);
    std::vector<uint8_t> got;
    const uint32_t begin = RealTime().GetTime();
    ASSERT_TRUE(game.exchanges[0]->ReceivePacket(game.Number(1), 30, &got));
    EXPECT_EQ(PacketOf(game.Number(1), 30), got);
    EXPECT_LT(RealTime().GetTime() - begin, kSilenceLimitMs);
    EXPECT_FALSE(game.exchanges[0]->PlayerWentSilent());
}

TEST(PacketMessenger, KeepsTheFirstCopyOfAPacketAndDropsWhatBreaksTheOrder) {
    LoopbackGame game(2);
    PacketMessengerMultiPlayer& pm = game.exchanges[0]->Messenger();
    const int other = game.Number(1);
    const uint8_t a[] = {1, 2, 3}, b[] = {9, 9};
    // An optional packet before its packet is dropped, not asserted.
    pm.Store(PlayerPacket(5, other, b, 2), 5, true);
    PlayerPacket* stored = nullptr;
    EXPECT_FALSE(pm.AccessOptional(&stored, other, 5));
    pm.Store(PlayerPacket(5, other, a, 3), 5, false);
    // A duplicate, even under another number, leaves the first copy.
    pm.Store(PlayerPacket(5, other, b, 2), 6, false);
    ASSERT_TRUE(pm.Access(&stored, other, 5));
    EXPECT_EQ(3, stored->Size());
    // 99 cycles ahead of the window's first fits; far ahead of the local
    // cycle is refused.
    pm.Store(PlayerPacket(99, other), 99, false);
    EXPECT_TRUE(pm.Access(&stored, other, 99));
    pm.Store(PlayerPacket(100, other), 100, false);
    EXPECT_FALSE(pm.Access(&stored, other, 100));
    EXPECT_EQ(0, pm.GetFirstGameCycle());
}

TEST(PacketMessenger, FastForwardAnnouncesEmptyCyclesInOneMetapacket) {
    LoopbackGame game(2);
    PacketMessengerMultiPlayer& sender = game.exchanges[0]->Messenger();
    sender.FastForward(3);
    EXPECT_EQ(3, sender.GetFastForwardCount());
    for (int k = 0; k < 3; ++k)
        sender.SetFastForward(0);
    EXPECT_EQ(0, sender.GetFastForwardCount());
    PacketMessengerMultiPlayer& receiver = game.exchanges[1]->Messenger();
    receiver.ReceivePackets();
    PlayerPacket* stored = nullptr;
    for (int c = 0; c < 3; ++c) {
        ASSERT_TRUE(receiver.Access(&stored, game.Number(0), c)) << c;
        EXPECT_EQ(0, stored->Size());
    }
}

TEST(PacketIO, MalformedMetapacketsFromAPeerAreDroppedAndCounted) {
    LoopbackGame game(2);
    SinglePacketIOPeerToPeer& io = game.exchanges[0]->Messenger().IO();
    const int peer = game.Number(1);
    std::vector<std::pair<int, int>> resends;
    const std::vector<uint8_t> lying{1, uint8_t(0x30 | peer), 50, 1, 0, 1, 0, 9};
    EXPECT_FALSE(io.ParseMetapacket(lying.data(), lying.size(), peer, &resends));
    // A transmission number two blocks beyond the last one: dropped.
    metapacket::Writer far(peer);
    far.Data(nullptr, 0, true, 0x3000, true, 0);
    const std::vector<uint8_t> bytes = far.Finish();
    EXPECT_FALSE(io.ParseMetapacket(bytes.data(), bytes.size(), peer, &resends));
    EXPECT_EQ(2, io.MalformedCount());
    EXPECT_EQ(0, io.StoredCount());
    // Two requests for one transmission in one read lead to one resend.
    metapacket::Writer ask(peer);
    ask.ResendRequest({{game.Number(0), 0}, {game.Number(0), 0}});
    const std::vector<uint8_t> request = ask.Finish();
    EXPECT_TRUE(io.ParseMetapacket(request.data(), request.size(), peer, &resends));
    EXPECT_EQ(1u, resends.size());
}

// Early in a game a peer may ask for a number this program has yet to send:
// the trace gives the number asked, not its widening below zero.
TEST(PacketIO, ARequestForATransmissionNotSentYetIsTracedAsOne) {
    LoopbackGame game(2);
    SinglePacketIOPeerToPeer& io = game.exchanges[0]->Messenger().IO();
    const int peer = game.Number(1);
    metapacket::Writer ask(peer);
    ask.ResendRequest({{game.Number(0), 509}});
    const std::vector<uint8_t> request = ask.Finish();
    std::vector<std::pair<int, int>> resends;
    EXPECT_TRUE(io.ParseMetapacket(request.data(), request.size(), peer, &resends));
    EXPECT_TRUE(resends.empty());
    const std::string trace = RecentDebugTrace();
    EXPECT_NE(std::string::npos, trace.find("Other requested Trans: 509 (not sent yet)")) << trace;
    EXPECT_EQ(std::string::npos, trace.find("Other requested Trans: -")) << trace;
}

// A metapacket of `sender` whose data sections carry the cycles given (no
// payload), the first under transmission number `trans` when it is >= 0.
std::vector<uint8_t> CyclesOf(int sender, int trans, const std::vector<int>& cycles) {
    metapacket::Writer w(sender);
    for (size_t k = 0; k < cycles.size(); ++k)
        w.Data(nullptr, 0, k == 0 && trans >= 0, uint16_t(trans & 0xFFFF), true, uint16_t(cycles[k] & 0xFFFF));
    return w.Finish();
}

bool Feed(SinglePacketIOPeerToPeer& io, int sender, const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<int, int>> resends;
    return io.ParseMetapacket(bytes.data(), bytes.size(), sender, &resends);
}

TEST(PacketIO, NoRunOfMetapacketsWalksAnExtenderPastTheGame) {
    LoopbackGame game(2);
    SinglePacketIOPeerToPeer& io = game.exchanges[0]->Messenger().IO();
    const int peer = game.Number(1);
    // Each section one 4096-block beyond the last: 2,100 such metapackets
    // would carry a widened number past what an int holds. Only the low 16
    // bits go on the wire, so the block count wraps there.
    int block = 0;
    for (int m = 0; m < 2100; ++m) {
        std::vector<int> cycles;
        for (int k = 0; k < 255; ++k)
            cycles.push_back((++block & 0xF) * 0x1000);
        const std::vector<uint8_t> bytes = CyclesOf(peer, m * 0x1000, cycles);
        ASSERT_NO_THROW(EXPECT_FALSE(Feed(io, peer, bytes))) << "metapacket " << m;
    }
    EXPECT_EQ(2100, io.MalformedCount());
    // The peer's honest packets are taken as before.
    const uint8_t bytes[] = {4, 5, 6};
    metapacket::Writer honest(peer);
    honest.Data(bytes, 3, true, 0, true, 0);
    const std::vector<uint8_t> packet = honest.Finish();
    EXPECT_TRUE(Feed(io, peer, packet));
    EXPECT_EQ(1, io.StoredCount());
    EXPECT_EQ(ReceivedTracker::RECEIVED, io.Tracker().StateOf(0, peer));
    // Within reach of the game a peer's numbers still widen, but no further.
    EXPECT_TRUE(Feed(io, peer, CyclesOf(peer, 900, {900})));
    EXPECT_FALSE(Feed(io, peer, CyclesOf(peer, 0x1000, {0x1000})));
    EXPECT_EQ(2, io.StoredCount());
}

TEST(PacketIO, APeersNumbersFarAheadLeaveTheOthersResendsAlone) {
    LoopbackGame game(3);
    SinglePacketIOPeerToPeer& io = game.exchanges[0]->Messenger().IO();
    const int ahead = game.Number(1), honest = game.Number(2);
    for (int t : {0, 1, 2, 3})
        ASSERT_TRUE(Feed(io, ahead, CyclesOf(ahead, t, {t})));
    // The honest player's transmission 2 is lost; 3 came.
    for (int t : {0, 1, 3})
        ASSERT_TRUE(Feed(io, honest, CyclesOf(honest, t, {t})));
    // The other jumps ahead (within what its extender takes).
    ASSERT_TRUE(Feed(io, ahead, CyclesOf(ahead, 900, {900})));
    // At cycle 10 with the delay 8, transmission 2 is due: asked for.
    io.SendResendRequests(10, kDelay);
    EXPECT_EQ(ReceivedTracker::REQUESTED, io.Tracker().StateOf(2, honest));
    EXPECT_EQ(0, io.Tracker().First(honest));
    TheNetworkStats().TakeResendRequestCount();
}

TEST(PacketIO, ARefusedMetapacketIsNotRecordedAndIsAskedForAgain) {
    struct Case {
        const char* name;
        int players;
        // Feeds what comes before the honest player's transmission 0.
        std::function<void(LoopbackGame&, SinglePacketIOPeerToPeer&)> before;
        // Its transmission 0 as sent (or forged in its name).
        std::function<std::vector<uint8_t>(int honest)> first;
    };
    auto flood = [](LoopbackGame& game, SinglePacketIOPeerToPeer& io, const std::vector<int>& sizes) {
        for (size_t f = 0; f < sizes.size(); ++f) {
            const int sender = game.Number(int(f) + 1);
            std::vector<int> cycles;
            for (int k = 0; k < sizes[f]; ++k)
                cycles.push_back(k);
            ASSERT_TRUE(Feed(io, sender, CyclesOf(sender, 0, cycles)));
        }
    };
    const Case cases[] = {
        {"cycle two blocks away", 2, [](LoopbackGame&, SinglePacketIOPeerToPeer&) {},
         [](int honest) { return CyclesOf(honest, 0, {0x3000}); }},
        {"store full", 6, [&](LoopbackGame& g, SinglePacketIOPeerToPeer& io) { flood(g, io, {255, 255, 255, 235}); },
         [](int honest) { return CyclesOf(honest, 0, {0}); }},
    };
    for (const Case& c : cases) {
        LoopbackGame game(c.players);
        SinglePacketIOPeerToPeer& io = game.exchanges[0]->Messenger().IO();
        const int honest = game.Number(c.players - 1);
        c.before(game, io);
        EXPECT_FALSE(Feed(io, honest, c.first(honest))) << c.name;
        EXPECT_EQ(ReceivedTracker::NOTHING, io.Tracker().StateOf(0, honest)) << c.name;
        // The store is read empty; the next transmission comes; the lost one
        // is asked for once it is due.
        std::unique_ptr<PlayerPacket> packet;
        int trans = 0;
        bool optional = false;
        while (io.Receive(&packet, &trans, &optional)) {
        }
        ASSERT_TRUE(Feed(io, honest, CyclesOf(honest, 1, {1}))) << c.name;
        io.SendResendRequests(kDelay, kDelay);
        EXPECT_EQ(ReceivedTracker::REQUESTED, io.Tracker().StateOf(0, honest)) << c.name;
        TheNetworkStats().TakeResendRequestCount();
    }
}

TEST(PacketIO, AFloodingPlayerFillsOnlyItsShareOfTheStore) {
    LoopbackGame game(3);
    SinglePacketIOPeerToPeer& io = game.exchanges[0]->Messenger().IO();
    const int flooder = game.Number(1), honest = game.Number(2);
    std::vector<int> cycles;
    for (int k = 0; k < 200; ++k)
        cycles.push_back(k);
    int kept = 0;
    for (int m = 0; m < 10; ++m)
        kept += Feed(io, flooder, CyclesOf(flooder, m, cycles)) ? 1 : 0;
    EXPECT_EQ(1, kept);
    ASSERT_TRUE(Feed(io, honest, CyclesOf(honest, 0, {0})));
    EXPECT_EQ(ReceivedTracker::RECEIVED, io.Tracker().StateOf(0, honest));
    EXPECT_EQ(201, io.StoredCount());
}

// The lines of dropped traffic traced since the total was `before`, oldest
// first (the trace's own first line, its filter, is not one of them).
std::vector<std::string> DropLinesSince(int before) {
    const int added = std::min(GetTotalTraceMsgs() - before, GetNumTraceMsgs());
    std::vector<std::string> lines;
    LockTrace();
    for (int m = added - 1; m >= 0; --m) {
        const char* text = nullptr;
        int length = 0, thread = 0;
        GetTraceMessage(m, &text, &length, &thread);
        std::string line(text, size_t(std::max(length, 0)));
        if (line.find(" dropped") != std::string::npos || line.find(" not shown") != std::string::npos)
            lines.push_back(std::move(line));
    }
    UnlockTrace();
    return lines;
}

// A peer can send what is refused as fast as it likes: every refusal is
// counted, but a flood writes a few trace lines a period, and the first line
// of the next period tells how many were not shown.
TEST(PeerFlood, WritesAFewTraceLinesAPeriodAndCountsEveryRefusal) {
    struct Layer {
        const char* name;
        uint32_t burst, periodMs;
        const char* held; // the line of what was not shown, after its count
        std::function<void(LoopbackGame&, int)> flood;
        std::function<int(LoopbackGame&)> count;
    };
    const Layer layers[] = {
        {"packet layer", SinglePacketIOPeerToPeer::RefusalTraceBurst, SinglePacketIOPeerToPeer::RefusalTracePeriodMs,
         " more refused metapackets not shown",
         [](LoopbackGame& game, int n) {
             const std::vector<uint8_t> lying{1, uint8_t(0x30 | game.Number(1)), 50, 1, 0, 1, 0, 9};
             for (int i = 0; i < n; ++i)
                 EXPECT_FALSE(Feed(game.exchanges[0]->Messenger().IO(), game.Number(1), lying));
         },
         [](LoopbackGame& game) { return game.exchanges[0]->Messenger().IO().RefusedCount(); }},
        {"network layer", Qev_NetworkIO::DropTraceBurst, Qev_NetworkIO::DropTracePeriodMs,
         " more dropped network messages not shown",
         [](LoopbackGame& game, int n) {
             NetworkTransport::Message m;
             m.from = game.hub.Members()[1]->Id();
             m.bytes = {12, 0, 0, 0}; // a frame without a payload
             for (int i = 0; i < n; ++i)
                 game.hub.Members()[0]->Deliver(m);
             std::vector<uint8_t> payload;
             int from = -1;
             EXPECT_FALSE(game.layers[0]->GetData(&payload, &from, MessengerType));
         },
         [](LoopbackGame& game) { return game.layers[0]->DroppedCount(); }},
    };
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        LoopbackGame game(2);
        const int before = GetTotalTraceMsgs();
        layer.flood(game, 1000);
        EXPECT_EQ(1000, layer.count(game));
        EXPECT_EQ(size_t(layer.burst), DropLinesSince(before).size());
        // A period on, one more: the count of the held lines, then its own.
        RealTime().SetTime(int(RealTime().GetTime() + layer.periodMs));
        const int next = GetTotalTraceMsgs();
        layer.flood(game, 1);
        EXPECT_EQ(1001, layer.count(game));
        const std::vector<std::string> lines = DropLinesSince(next);
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ(std::to_string(1000 - layer.burst) + layer.held, lines[0]);
    }
}

TEST(NetworkIO, NumbersPlayersByTheRankOfTheirIdsComparedUnsigned) {
    LoopbackHub hub;
    hub.Add(0x80000001u, "late");
    hub.Add(0x7FFFFFFFu, "early");
    hub.Add(5, "first");
    Qev_NetworkIO_NoJIP layer(*hub.Members()[0]);
    layer.StartGame();
    EXPECT_EQ(2, layer.LocalPlayerNum());
    EXPECT_FALSE(layer.LocalPlayerIsHost());
    EXPECT_STREQ("first", layer.PlayerName(0));
    EXPECT_STREQ("early", layer.PlayerName(1));
    int players[16];
    EXPECT_EQ(2, layer.GetPlayersInGame(players));
    EXPECT_EQ(0, players[0]);
    EXPECT_EQ(1, players[1]);
    EXPECT_EQ(int(0xFEFEFEFE), players[2]);
    // Number 0 quits, then its session notice comes: the local player
    // (number 2) is host once 1 is gone too.
    layer.PlayerQuit(0);
    EXPECT_FALSE(layer.LocalPlayerIsHost());
    hub.Remove(0x7FFFFFFFu);
    std::vector<uint8_t> payload;
    int from = -1;
    EXPECT_FALSE(layer.GetData(&payload, &from, MessengerType));
    EXPECT_TRUE(layer.LocalPlayerIsHost());
}

TEST(NetworkIO, HoldsTheOtherKindAndDropsWhatIsNoGameMessage) {
    LoopbackHub hub;
    LoopbackHub::Member& me = hub.Add(1, "me");
    hub.Add(2, "you");
    Qev_NetworkIO_NoJIP layer(me);
    layer.StartGame();
    auto deliver = [&](DPID from, std::vector<uint8_t> bytes) {
        NetworkTransport::Message m;
        m.from = from;
        m.bytes = std::move(bytes);
        me.Deliver(m);
    };
    const uint8_t p = 7, q = 8;
    deliver(2, netframe::Frame(netframe::PACKET_MSG, &p, 1));
    deliver(99, netframe::Frame(netframe::MESSENGER_MSG, &q, 1)); // unknown sender
    deliver(2, {12, 0, 0, 0});                                     // no payload
    deliver(2, {2, 0, 0, 0, 1, 0, 0, 0});                         // a late ready message
    deliver(2, {12});                                              // too short
    deliver(2, netframe::Frame(netframe::MESSENGER_MSG, &q, 1));
    std::vector<uint8_t> payload;
    int from = -1;
    ASSERT_TRUE(layer.GetData(&payload, &from, MessengerType));
    EXPECT_EQ(std::vector<uint8_t>{8}, payload);
    EXPECT_EQ(1, from);
    EXPECT_EQ(1, layer.HeldCount(PacketType));
    EXPECT_EQ(0u, me.Queued());
    ASSERT_TRUE(layer.GetData(&payload, &from, PacketType));
    EXPECT_EQ(std::vector<uint8_t>{7}, payload);
    // Payloads still held when a game ends are not the next game's.
    deliver(2, netframe::Frame(netframe::PACKET_MSG, &p, 1));
    deliver(2, netframe::Frame(netframe::MESSENGER_MSG, &q, 1));
    ASSERT_TRUE(layer.GetData(&payload, &from, MessengerType));
    EXPECT_EQ(1, layer.HeldCount(PacketType));
    layer.EndGame();
    layer.StartGame();
    EXPECT_EQ(0, layer.HeldCount(PacketType));
}

TEST(NetworkIO, JoinTrafficAndNewcomersDoNotEndAFixedGame) {
    LoopbackHub hub;
    LoopbackHub::Member& me = hub.Add(1, "me");
    hub.Add(2, "you");
    Qev_NetworkIO_NoJIP layer(me);
    layer.StartGame();
    hub.Add(3, "stranger", true);
    const uint8_t q = 1;
    NetworkTransport::Message m;
    m.from = 2;
    m.bytes = netframe::Frame(netframe::QUERY_HOST_MSG, &q, 1);
    me.Deliver(m);
    m.bytes = netframe::Frame(netframe::CURRENT_IDLIST_MSG, &q, 1);
    me.Deliver(m);
    std::vector<uint8_t> payload;
    int from = -1;
    EXPECT_FALSE(layer.GetData(&payload, &from, MessengerType));
    int players[16];
    EXPECT_EQ(1, layer.GetPlayersInGame(players));
}

TEST(NetworkIO, JoinInProgressNumbersPlayersInTheOrderTheHostLearnsOfThem) {
    LoopbackHub hub;
    LoopbackHub::Member& hostMember = hub.Add(50, "host");
    Qev_NetworkIO_JIP host(hostMember);
    ASSERT_TRUE(host.StartJoinTable(0));
    EXPECT_EQ(0, host.LocalPlayerNum());
    // A joins, then B (B's id is lower: the order of joining counts).
    LoopbackHub::Member& a = hub.Add(60, "A", true);
    std::vector<uint8_t> payload;
    int from = -1;
    host.GetData(&payload, &from, MessengerType);
    LoopbackHub::Member& b = hub.Add(55, "B", true);
    host.GetData(&payload, &from, MessengerType);
    EXPECT_EQ(3, host.CurrentPlayerCount());
    EXPECT_EQ(1, host.NumberOf(60));
    EXPECT_EQ(2, host.NumberOf(55));
    // The newcomers read the host's lists (each list repeats everyone).
    Qev_NetworkIO_JIP joinerA(a), joinerB(b);
    ASSERT_TRUE(joinerA.StartJoinTable(5000));
    ASSERT_TRUE(joinerB.StartJoinTable(5000));
    EXPECT_EQ(1, joinerA.LocalPlayerNum());
    EXPECT_EQ(2, joinerB.LocalPlayerNum());
    host.JoinInProgress();
    joinerB.JoinInProgress();
    EXPECT_STREQ("B", host.PlayerName(2));
    EXPECT_STREQ("A", joinerB.PlayerName(1));
    EXPECT_EQ(2, joinerB.LocalPlayerNum());
    host.EndGame();
    EXPECT_FALSE(host.GameInProgress());
}

TEST(NetworkIO, AnIdListThatContradictsTheTableOrIsNotWholeRecordsIsRefused) {
    LoopbackHub hub;
    LoopbackHub::Member& hostMember = hub.Add(5, "host");
    LoopbackHub::Member& me = hub.Add(9, "me");
    Qev_NetworkIO_JIP layer(me);
    auto deliverList = [&](const std::vector<uint8_t>& list) {
        NetworkTransport::Message m;
        m.from = hostMember.Id();
        m.bytes = netframe::Frame(netframe::CURRENT_IDLIST_MSG, list.data(), list.size());
        me.Deliver(m);
    };
    deliverList({0, 5, 0, 0});                      // not whole records
    deliverList(netframe::WriteIdList({{0, 5}, {1, 9}}));
    ASSERT_TRUE(layer.StartJoinTable(5000));
    EXPECT_EQ(1, layer.LocalPlayerNum());
    deliverList(netframe::WriteIdList({{0, 5}, {3, 9}})); // another number for a known id
    std::vector<uint8_t> payload;
    int from = -1;
    layer.GetData(&payload, &from, MessengerType);
    EXPECT_EQ(1, layer.NumberOf(9));
    EXPECT_EQ(2, layer.CurrentPlayerCount());
}

TEST(NetworkIO, OnlyTheHostsIdListsNumberAJoinerAndNoTwoIdsShareANumber) {
    using List = std::vector<netframe::IdRecord>;
    struct Case {
        const char* name;
        std::vector<std::pair<DPID, List>> before; // (sender, list) ahead of the host's full list
    };
    const Case cases[] = {
        {"a list from a member who is not the host", {{12, {{0, 12}, {1, 5}, {3, 9}}}}},
        {"two ids share a number", {{5, {{0, 5}, {1, 12}, {1, 9}}}}},
        {"one id has two numbers", {{5, {{0, 5}, {1, 9}, {2, 9}}}}},
        {"a number another id holds", {{5, {{0, 5}, {1, 12}}}, {5, {{0, 5}, {1, 9}}}}},
    };
    for (const Case& c : cases) {
        LoopbackHub hub;
        hub.Add(5, "host");
        LoopbackHub::Member& me = hub.Add(9, "me");
        hub.Add(12, "other");
        Qev_NetworkIO_JIP layer(me);
        auto deliver = [&](DPID from, const List& list) {
            NetworkTransport::Message m;
            m.from = from;
            const std::vector<uint8_t> bytes = netframe::WriteIdList(list);
            m.bytes = netframe::Frame(netframe::CURRENT_IDLIST_MSG, bytes.data(), bytes.size());
            me.Deliver(m);
        };
        for (const auto& [from, list] : c.before)
            deliver(from, list);
        deliver(5, {{0, 5}, {1, 12}, {2, 9}});
        ASSERT_TRUE(layer.StartJoinTable(5000)) << c.name;
        EXPECT_EQ(2, layer.LocalPlayerNum()) << c.name;
        EXPECT_EQ(0, layer.NumberOf(5)) << c.name;
        EXPECT_EQ(1, layer.NumberOf(12)) << c.name;
        EXPECT_EQ(3, layer.CurrentPlayerCount()) << c.name;
        ASSERT_NO_THROW(layer.JoinInProgress()) << c.name;
        EXPECT_STREQ("other", layer.PlayerName(1)) << c.name;
        EXPECT_EQ(2, layer.LocalPlayerNum()) << c.name;
        layer.EndGame();
    }
}

TEST(NetworkIO, OnlyTheHostLeadsTheHandshake) {
    LoopbackHub hub;
    LoopbackHub::Member& host = hub.Add(1, "host");
    LoopbackHub::Member& other = hub.Add(2, "other");
    LoopbackHub::Member& me = hub.Add(3, "me");
    Qev_NetworkIO_NoJIP layer(me);
    layer.StartGame();
    auto deliver = [&](DPID from, uint8_t code) {
        uint8_t bytes[40] = {code};
        NetworkTransport::Message m;
        m.from = from;
        m.bytes = netframe::Frame(netframe::PACKET_MSG, bytes, sizeof bytes);
        me.Deliver(m);
    };
    enum { QUERYING = 1, RESPONDING = 2, PROCEED = 3 };
    // Another player's query and go-ahead are not obeyed: nothing answered,
    // and the handshake runs out.
    deliver(other.Id(), QUERYING);
    deliver(other.Id(), PROCEED);
    EXPECT_FALSE(layer.Handshake(200));
    EXPECT_EQ(0u, other.Queued());
    // The host's are.
    deliver(host.Id(), QUERYING);
    deliver(host.Id(), PROCEED);
    EXPECT_TRUE(layer.Handshake(5000));
    NetworkTransport::Message answer;
    ASSERT_TRUE(host.Receive(&answer));
    EXPECT_EQ(me.Id(), answer.from);
    ASSERT_EQ(44u, answer.bytes.size());
    EXPECT_EQ(RESPONDING, answer.bytes[4]);
    layer.EndGame();
}

} // namespace
