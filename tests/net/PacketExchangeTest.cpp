// The lock-step exchange of several programs' network layers in one process,
// joined by a loopback hub: packets of each cycle reach every other player
// byte for byte, lost datagrams come back through resend requests, duplicates
// and out-of-order packets are kept once, a player who leaves ends the wait,
// and the network layer numbers, sorts and holds its traffic as it must.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Timer.h"
#include "net/Metapacket.h"
#include "net/NetworkExchange.h"
#include "net/NetworkFraming.h"
#include "net/NetworkIO.h"
#include "net/PacketMessenger.h"
#include "tests/fakes/LoopbackNetwork.h"

namespace {

constexpr int kDelay = 8;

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

} // namespace
