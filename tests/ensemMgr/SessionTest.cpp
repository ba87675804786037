// The session layer on loopback: sessions found by scans, joined, their
// players known alike on every machine, messages carried in order, players
// and sessions that go reported, and every bad datagram dropped.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dplay/Diagnostics.h"
#include "platform/dplay/Session.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Event.h"
#include "tests/ensemMgr/SessionLoopback.h"
#include "tests/ensemMgr/SessionTestSupport.h"

using namespace sessiontest;
using dplay::Error;

namespace {

TEST_F(SessionLoopback, ConnectionsListTheLanProviderAsTheOnlyAvailableOne) {
    const auto list = dplay::EnumConnections();
    ASSERT_EQ(4u, list.size());
    EXPECT_NE(std::string::npos, list[0].name.find("IPX"));
    EXPECT_TRUE(list[0].available);
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_FALSE(list[i].available) << list[i].name;
        dplay::Session s(config_);
        EXPECT_EQ(Error::Unavailable, s.InitializeConnection(list[i].address.data(), list[i].address.size()));
    }
}

TEST_F(SessionLoopback, MembersSeeTheSamePlayersWithTheSameIds) {
    Recorder recorder;
    StartSession(2);
    // The host heard of both members; the first member of the second.
    dplay::Incoming in;
    ASSERT_TRUE(Next(*host_, &in));
    EXPECT_EQ(dplay::SystemKind::PlayerAdded, in.system);
    EXPECT_EQ(memberIds_[0], in.player.id);
    ASSERT_TRUE(Next(*host_, &in));
    EXPECT_EQ(memberIds_[1], in.player.id);
    ASSERT_TRUE(Next(*members_[0], &in));
    EXPECT_EQ(dplay::SystemKind::PlayerAdded, in.system);
    EXPECT_EQ(memberIds_[1], in.player.id);
    EXPECT_EQ("member1", in.player.name);
    EXPECT_EQ(2, in.currentPlayers + 0 - 1); // three players in all

    std::vector<dplay::PlayerInfo> seen;
    ASSERT_EQ(Error::Ok, members_[1]->EnumPlayers(&seen));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(hostId_, seen[0].id);
    EXPECT_EQ("host", seen[0].name);
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0}), seen[0].data);
    EXPECT_EQ(memberIds_[0], seen[1].id);
    EXPECT_NE(0u, hostId_);
    EXPECT_EQ(0u, recorder.CountTraces("dropped"));
}

TEST_F(SessionLoopback, MessagesArriveInOrderToOneOrToAll) {
    StartSession(2);
    // The join notices must all be in before they are cleared away, or a
    // late one would be read below as a message; a loaded machine can take
    // a while to deliver them.
    ASSERT_TRUE(WaitFor([&] { return host_->WaitingCount() == 2 && members_[0]->WaitingCount() == 1; }));
    dplay::Incoming in;
    while (host_->Receive(&in) == Error::Ok) {}
    while (members_[0]->Receive(&in) == Error::Ok) {}

    // Member 0 to all, alternating guaranteed and plain; host to member 1 only.
    for (int i = 0; i < 20; ++i) {
        const auto bytes = Bytes("m" + std::to_string(i));
        ASSERT_EQ(Error::Ok, members_[0]->Send(memberIds_[0], dplay::kAllPlayers, i % 2 == 0, bytes.data(), bytes.size()));
    }
    const auto direct = Bytes("only for member 1");
    ASSERT_EQ(Error::Ok, host_->Send(hostId_, memberIds_[1], true, direct.data(), direct.size()));

    for (dplay::Session* receiver : {host_.get(), members_[1].get()}) {
        int guaranteed = 0, plain = -1;
        bool direct = false;
        for (int got = 0; got < 20 + (receiver == members_[1].get() ? 1 : 0); ++got) {
            ASSERT_TRUE(Next(*receiver, &in)) << got;
            const std::string text(in.bytes.begin(), in.bytes.end());
            if (text == "only for member 1") {
                direct = true;
                EXPECT_EQ(hostId_, in.from);
                continue;
            }
            EXPECT_EQ(memberIds_[0], in.from);
            const int n = std::stoi(text.substr(1));
            if (n % 2 == 0) {
                EXPECT_EQ(guaranteed, n);
                guaranteed += 2;
            } else {
                EXPECT_GT(n, plain);
                plain = n;
            }
        }
        EXPECT_EQ(20, guaranteed);
        EXPECT_EQ(receiver == members_[1].get(), direct);
    }
    // Nothing came back to the sender.
    EXPECT_FALSE(Next(*members_[0], &in, 50));
}

TEST_F(SessionLoopback, LeavingPlayersAndALostHostAreReported) {
    StartSession(2, "", dplay::kKeepAlive);
    WaitFor([&] { return members_[0]->WaitingCount() == 1; });
    dplay::Incoming in;
    while (host_->Receive(&in) == Error::Ok) {}
    while (members_[0]->Receive(&in) == Error::Ok) {}

    const dplay::PlayerId leaving = memberIds_[1];
    ASSERT_EQ(Error::Ok, members_[1]->Close());
    for (dplay::Session* s : {host_.get(), members_[0].get()}) {
        ASSERT_TRUE(Next(*s, &in));
        EXPECT_EQ(dplay::SystemKind::PlayerGone, in.system);
        EXPECT_EQ(leaving, in.player.id);
    }
    // The host goes: the member hears its player go, then the session.
    host_.reset();
    ASSERT_TRUE(Next(*members_[0], &in));
    EXPECT_EQ(dplay::SystemKind::PlayerGone, in.system);
    EXPECT_EQ(hostId_, in.player.id);
    ASSERT_TRUE(Next(*members_[0], &in));
    EXPECT_EQ(dplay::SystemKind::SessionLost, in.system);
}

// The host goes from a session that lets another take over: the player
// with the lowest id is told it is the host, the other links to it, and
// the two go on talking through the new host.
TEST_F(SessionLoopback, TheLowestPlayerBecomesHostWhenTheHostGoes) {
    StartSession(2);
    WaitFor([&] { return members_[0]->WaitingCount() == 1; });
    dplay::Incoming in;
    while (host_->Receive(&in) == Error::Ok) {}
    while (members_[0]->Receive(&in) == Error::Ok) {}
    ASSERT_LT(memberIds_[0], memberIds_[1]);

    host_.reset();
    for (auto& m : members_) {
        ASSERT_TRUE(Next(*m, &in));
        EXPECT_EQ(dplay::SystemKind::PlayerGone, in.system);
        EXPECT_EQ(hostId_, in.player.id);
    }
    ASSERT_TRUE(Next(*members_[0], &in));
    EXPECT_EQ(dplay::SystemKind::Host, in.system);
    EXPECT_TRUE(members_[0]->IsHost());
    EXPECT_FALSE(members_[1]->IsHost());

    // Once linked, messages flow both ways, and to all.
    const auto ping = Bytes("ping");
    ASSERT_TRUE(WaitFor([&] {
        return members_[1]->Send(memberIds_[1], dplay::kAllPlayers, true, ping.data(), ping.size()) == Error::Ok &&
               members_[0]->Receive(&in) == Error::Ok;
    }));
    EXPECT_EQ(memberIds_[1], in.from);
    const auto pong = Bytes("pong");
    ASSERT_EQ(Error::Ok, members_[0]->Send(memberIds_[0], memberIds_[1], true, pong.data(), pong.size()));
    ASSERT_TRUE(WaitFor([&] {
        return members_[1]->Receive(&in) == Error::Ok && std::string(in.bytes.begin(), in.bytes.end()) == "pong";
    }));
    EXPECT_EQ(memberIds_[0], in.from);
    std::vector<dplay::PlayerInfo> others;
    ASSERT_EQ(Error::Ok, members_[1]->EnumPlayers(&others));
    ASSERT_EQ(1u, others.size());
    EXPECT_EQ(memberIds_[0], others[0].id);
}

TEST_F(SessionLoopback, JoinsThatTheSessionRefuses) {
    StartSession(0, "secret");
    auto other = Open();
    dplay::ScannedSession found;
    ASSERT_TRUE(ScanFor(*other, TestApplication(), "melee", &found));
    EXPECT_NE(0u, found.desc.flags & dplay::kPasswordRequired);
    EXPECT_EQ(Error::InvalidPassword, other->Join(found.desc.instance, "guess"));
    EXPECT_FALSE(other->IsOpen());

    dplay::SessionDesc closed;
    ASSERT_EQ(Error::Ok, host_->GetSessionDesc(&closed));
    closed.flags |= dplay::kJoinDisabled | dplay::kNewPlayersDisabled | dplay::kPrivate;
    ASSERT_EQ(Error::Ok, host_->SetSessionDesc(closed));
    EXPECT_EQ(Error::NoNewPlayers, other->Join(found.desc.instance, "secret"));
    EXPECT_EQ(Error::NoSessions, other->Join(dplay::Guid::Generate(), "secret"));
}

TEST_F(SessionLoopback, GuaranteedMessagesSurviveDroppedDatagrams) {
    config_.dropPerMille = 250;
    config_.peerTimeoutMs = 5000;
    StartSession(1);
    dplay::Incoming in;
    ASSERT_TRUE(Next(*host_, &in));
    ASSERT_EQ(dplay::SystemKind::PlayerAdded, in.system);
    for (int i = 0; i < 40; ++i) {
        const auto bytes = Bytes(std::to_string(i));
        ASSERT_EQ(Error::Ok, members_[0]->Send(memberIds_[0], hostId_, true, bytes.data(), bytes.size()));
    }
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Next(*host_, &in, 5000)) << i;
        EXPECT_EQ(std::to_string(i), std::string(in.bytes.begin(), in.bytes.end()));
    }
}

TEST_F(SessionLoopback, SendsOutsideTheRulesAreRefused) {
    StartSession(1);
    const auto big = std::vector<uint8_t>(dplay::kMaxPayload + 1, 7);
    const uint8_t one = 1;
    EXPECT_EQ(Error::SendTooBig, host_->Send(hostId_, dplay::kAllPlayers, true, big.data(), big.size()));
    EXPECT_EQ(Error::InvalidParams, host_->Send(hostId_, dplay::kAllPlayers, true, &one, 0));
    EXPECT_EQ(Error::InvalidPlayer, host_->Send(memberIds_[0], dplay::kAllPlayers, true, &one, 1));
    EXPECT_EQ(Error::InvalidPlayer, host_->Send(hostId_, 999, true, &one, 1));
}

// A stranger that speaks ENet at the session's link, and plain UDP at its
// scan port: every datagram it sends is dropped with a trace line, and the
// session carries on between its real players.
TEST_F(SessionLoopback, MalformedShortAndOversizedDatagramsAreDropped) {
    Recorder recorder;
    StartSession(1);
    dplay::Incoming in;
    ASSERT_TRUE(Next(*host_, &in));

    ENetHost* rogue = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(nullptr, rogue);
    ENetAddress link{};
    ENetPeer* peer = LinkByHand(rogue, *host_, &link);
    ASSERT_NE(nullptr, peer);
    ENetEvent event;

    auto send = [&](std::vector<uint8_t> bytes) {
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer, 0, p);
        enet_host_flush(rogue);
    };
    dplay::Packet data;
    data.kind = dplay::PacketKind::Data;
    data.to = dplay::kAllPlayers;
    data.payload = {12, 0, 0, 0, 1};
    std::vector<std::vector<uint8_t>> bad = {
        {},                          // empty
        {8},                         // a data packet cut short
        {8, 1, 0, 0},                // ...and another
        {42, 1, 2, 3},               // unknown kind
        {1, 0, 0},                   // a hello cut short
        {5, 1, 0, 0, 0},             // only the host hands out ids
    };
    data.from = dplay::kSystemSender; // claiming to be the session layer
    bad.push_back(dplay::EncodePacket(data));
    data.from = memberIds_[0]; // claiming to be another member
    bad.push_back(dplay::EncodePacket(data));
    auto oversized = dplay::EncodePacket(data);
    oversized.resize(dplay::kMaxPayload + 9, 0);
    for (const auto& b : bad)
        send(b);
    const size_t expected = bad.size();
    ASSERT_TRUE(WaitFor([&] {
        ServiceByHand(rogue, &event, 0);
        return recorder.CountTraces("dplay: dropped a datagram") >= expected;
    })) << recorder.CountTraces("dplay: dropped a datagram");
    send(oversized); // beyond the link's limit: ENet itself refuses it

    // Plain UDP junk at the link and at the scan port.
    ENetSocket junk = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    std::vector<uint8_t> noise(5000, 0xAB);
    for (size_t size : {size_t(1), size_t(3), size_t(100), noise.size()}) {
        ENetBuffer b{noise.data(), size};
        enet_socket_send(junk, &link, &b, 1);
        ENetAddress scan{};
        enet_address_set_host_ip(&scan, "127.0.0.1");
        scan.port = config_.scanPort;
        enet_socket_send(junk, &scan, &b, 1);
    }
    enet_socket_destroy(junk);
    ASSERT_TRUE(WaitFor([&] { return recorder.CountTraces("dplay: dropped a scan datagram") >= 4; }));

    // The real players go on.
    const auto hello = Bytes("still here");
    ASSERT_EQ(Error::Ok, members_[0]->Send(memberIds_[0], hostId_, true, hello.data(), hello.size()));
    ASSERT_TRUE(Next(*host_, &in));
    EXPECT_EQ(dplay::SystemKind::None, in.system);
    EXPECT_EQ(memberIds_[0], in.from);
    EXPECT_EQ("still here", std::string(in.bytes.begin(), in.bytes.end()));
    EXPECT_FALSE(host_->Receive(&in) == Error::Ok);
    enet_peer_reset(peer);
    enet_host_destroy(rogue);
}

TEST_F(SessionLoopback, AFloodOfJunkAtTheScanPortWritesAFewLinesAPeriod) {
    plat::ScopedManualClock clock(5000);
    Recorder recorder;
    StartSession(0);
    ENetSocket junk = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_GE(junk, 0);
    ENetAddress scan{};
    enet_address_set_host_ip(&scan, "127.0.0.1");
    scan.port = config_.scanPort;
    uint8_t noise[3] = {0xAB, 0xAB, 0xAB};
    auto flood = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ENetBuffer b{noise, sizeof noise};
            enet_socket_send(junk, &scan, &b, 1);
        }
    };
    flood(60);
    // A real scan is answered after the junk: all of it has been read.
    auto scanner = Open();
    dplay::ScannedSession found;
    ASSERT_TRUE(ScanFor(*scanner, TestApplication(), "melee", &found));
    EXPECT_EQ(size_t(dplay::kScanDropTraceBurst), recorder.CountTraces("dplay: dropped a scan datagram"));
    // The next period's first line tells how many were held back.
    clock->Advance(dplay::kScanDropTracePeriodMs);
    // The count comes first and the datagram's own line just after it, both
    // from the receiving thread: wait for the last.
    flood(1);
    ASSERT_TRUE(WaitFor([&] {
        return recorder.CountTraces("dplay: dropped a scan datagram") > size_t(dplay::kScanDropTraceBurst);
    }));
    EXPECT_EQ(1u, recorder.CountTraces("more scan datagrams dropped"));
    EXPECT_EQ(size_t(dplay::kScanDropTraceBurst) + 1, recorder.CountTraces("dplay: dropped a scan datagram"));
    for (const std::string& line : recorder.Traces()) {
        if (line.find("more scan datagrams dropped") != std::string::npos) {
            EXPECT_EQ(0u, line.find("dplay: 52 more")) << line;
        }
    }
    enet_socket_destroy(junk);
}

// A datagram longer than a scan reads, at the host's scan port and at a
// scanner's own socket: each is dropped, and its trace line names the
// machine that sent it.
TEST_F(SessionLoopback, AnOversizedScanDatagramIsTracedWithItsSender) {
    Recorder recorder;
    StartSession(0);
    std::vector<uint8_t> big(5000, 0xAB);
    ENetBuffer out{big.data(), big.size()};
    auto tracedFrom = [&](const std::string& sender) {
        const std::string line = "dplay: dropped a scan datagram from " + sender + ": longer than a scan datagram";
        return WaitFor([&] { return recorder.CountTraces(line) == 1; });
    };

    // At the scan port, from a machine of its own.
    ENetAddress machine{};
    const ENetSocket sender = BoundSocket(MachineAddress(2), 0, &machine);
    ASSERT_GE(sender, 0);
    const ENetAddress scan = ScanPort();
    ASSERT_EQ(int(big.size()), enet_socket_send(sender, &scan, &out, 1));
    EXPECT_TRUE(tracedFrom(MachineAddress(2) + ":" + std::to_string(machine.port)));

    // At a scanner's socket, from where its scans went: a port of the test's
    // own takes them and answers with too much.
    const uint16_t port = FreeUdpPort();
    ENetAddress answerer{};
    const ENetSocket answering = BoundSocket("0.0.0.0", port, &answerer);
    ASSERT_GE(answering, 0);
    dplay::Config config = config_;
    config.scanPort = port;
    dplay::Session scanner(config);
    const auto lan = dplay::EnumConnections().front();
    ASSERT_EQ(Error::Ok, scanner.InitializeConnection(lan.address.data(), lan.address.size()));
    ENetAddress asker{};
    ASSERT_TRUE(WaitFor([&] {
        std::vector<dplay::ScannedSession> list;
        scanner.EnumSessions(TestApplication(), &list);
        uint8_t buffer[2048];
        ENetBuffer data{buffer, sizeof buffer};
        bool asked = false;
        while (enet_socket_receive(answering, &asker, &data, 1) > 0)
            asked = true;
        return asked;
    }));
    ASSERT_EQ(int(big.size()), enet_socket_send(answering, &asker, &out, 1));
    EXPECT_TRUE(tracedFrom("127.0.0.1:" + std::to_string(port)));

    for (const std::string& line : recorder.Traces())
        EXPECT_EQ(std::string::npos, line.find("0.0.0.0")) << line;
    enet_socket_destroy(sender);
    enet_socket_destroy(answering);
}


// A datagram longer than ENet reads, at the session's link, alone or just
// behind short ones that ENet reads in the same pass (all sent while the
// network thread is held, so that they wait together): each is dropped,
// counted, and its trace line names the machine that sent it.
TEST_F(SessionLoopback, AnOversizedDatagramAtTheLinkIsTracedWithItsSender) {
    plat::ScopedManualClock clock(5000);
    Recorder recorder;
    StartSession(0);
    ENetAddress machine{};
    const ENetSocket sender = BoundSocket(MachineAddress(2), 0, &machine);
    ASSERT_GE(sender, 0);
    const ENetAddress link = HostLink(); // asked under the lock the held thread keeps
    const ENetAddress scan = ScanPort();
    std::vector<uint8_t> big(5000, 0xAB), small(40, 0xAB);
    const std::string line = "dplay: dropped a datagram from " + MachineAddress(2) + ":" +
                             std::to_string(machine.port) + ": longer than a datagram of the link";
    for (int shortOnesBefore : {0, 1, 8, 64}) {
        SCOPED_TRACE(std::to_string(shortOnesBefore) + " short datagrams before it");
        // A period of its own, so that the lines are let through.
        clock->Advance(dplay::kLinkDropTracePeriodMs);
        recorder.Clear();
        const uint64_t before = host_->DroppedCount();
        {
            NetworkThreadHold hold;
            ENetBuffer junk{small.data(), 3};
            ASSERT_EQ(3, enet_socket_send(sender, &scan, &junk, 1));
            ASSERT_TRUE(hold.WaitHeld());
            for (int i = 0; i < shortOnesBefore; ++i) {
                ENetBuffer out{small.data(), small.size()};
                enet_socket_send(sender, &link, &out, 1);
            }
            ENetBuffer out{big.data(), big.size()};
            ASSERT_EQ(int(big.size()), enet_socket_send(sender, &link, &out, 1));
        }
        ASSERT_TRUE(WaitFor([&] { return host_->DroppedCount() == before + 1; })) << host_->DroppedCount() - before;
        EXPECT_EQ(1u, recorder.CountTraces(line));
        for (const std::string& traced : recorder.Traces())
            EXPECT_EQ(std::string::npos, traced.find("unknown address")) << traced;
    }
    enet_socket_destroy(sender);
}

// Datagrams that come while the network thread waits for the processor (a
// busy machine, a flood) wait in the sockets' receive buffers, which must
// hold more than a moment's worth: the thread is held while a machine sends
// two megabytes at the link, then at the scan port, then at the port a
// scanning machine hears answers on, and once let go it reads every
// datagram (each too long, and so counted).
TEST_F(SessionLoopback, DatagramsThatComeWhileTheNetworkThreadIsHeldWaitForIt) {
    if (ReceiveBufferLimit() < dplay::kReceiveBufferBytes)
        GTEST_SKIP() << "the system allows receive buffers of " << ReceiveBufferLimit() << " bytes only";
    constexpr int kDatagrams = 400, kBytes = 5000;
    StartSession(0);
    auto scanner = Open();
    dplay::ScannedSession found;
    ASSERT_TRUE(ScanFor(*scanner, TestApplication(), "melee", &found));
    ENetAddress machine{};
    const ENetSocket sender = BoundSocket(MachineAddress(2), 0, &machine);
    ASSERT_GE(sender, 0);
    const ENetAddress scan = ScanPort();
    const ENetAddress link = HostLink(); // asked under the lock the held thread keeps
    ENetAddress answers = scan;
    answers.port = scanner->QueryPort();
    ASSERT_NE(0, answers.port);
    std::vector<uint8_t> bytes(kBytes, 0xAB);
    ENetBuffer big{bytes.data(), bytes.size()};
    struct Case {
        const char* where;
        ENetAddress to;
        ENetAddress holdAt; // a scan socket of the machine whose thread is held
        std::function<uint64_t()> dropped;
        int holding; // the datagram that held the thread, counted there too
    };
    const Case cases[] = {
        {"the link", link, scan, [&] { return host_->DroppedCount(); }, 0},
        {"the scan port", scan, scan, [&] { return host_->DroppedScanCount(); }, 1},
        {"the scanner's answer port", answers, answers, [&] { return scanner->DroppedScanCount(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const uint64_t before = c.dropped();
        {
            NetworkThreadHold hold;
            ASSERT_EQ(kBytes, enet_socket_send(sender, &c.holdAt, &big, 1));
            ASSERT_TRUE(hold.WaitHeld());
            for (int i = 0; i < kDatagrams; ++i)
                ASSERT_EQ(kBytes, enet_socket_send(sender, &c.to, &big, 1));
        }
        const uint64_t sent = uint64_t(kDatagrams + c.holding);
        EXPECT_TRUE(WaitFor([&] { return c.dropped() - before == sent; }))
            << c.dropped() - before << " of " << sent << " read";
    }
    enet_socket_destroy(sender);
}

// A machine linked to the session may send bad datagrams as fast as it
// likes: each is dropped and counted, but a flood writes a few trace lines a
// period, and the next line let through tells how many were not shown.
TEST_F(SessionLoopback, AFloodOfBadDatagramsAtTheLinkWritesAFewLinesAPeriod) {
    plat::ScopedManualClock clock(5000);
    Recorder recorder;
    StartSession(0);
    ENetHost* rogue = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(nullptr, rogue);
    ENetAddress link{};
    ENetPeer* peer = LinkByHand(rogue, *host_, &link);
    ASSERT_NE(nullptr, peer);
    ENetEvent event;
    const std::vector<uint8_t> unknownKind{42, 1, 2, 3};
    auto flood = [&](int count) {
        for (int i = 0; i < count; ++i)
            enet_peer_send(peer, 0,
                           enet_packet_create(unknownKind.data(), unknownKind.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(rogue);
    };
    const uint64_t before = host_->DroppedCount();
    flood(100);
    ASSERT_TRUE(WaitFor([&] {
        ServiceByHand(rogue, &event, 0);
        return host_->DroppedCount() == before + 100;
    })) << host_->DroppedCount() - before;
    EXPECT_EQ(size_t(dplay::kLinkDropTraceBurst), recorder.CountTraces("dplay: dropped a datagram"));
    EXPECT_EQ(0u, recorder.CountTraces("more datagrams dropped"));
    // The next period's first line tells how many were held back.
    clock->Advance(dplay::kLinkDropTracePeriodMs);
    // The count comes first and the datagram's own line just after it.
    flood(1);
    ASSERT_TRUE(WaitFor([&] {
        ServiceByHand(rogue, &event, 0);
        return recorder.CountTraces("dplay: dropped a datagram") > size_t(dplay::kLinkDropTraceBurst);
    }));
    EXPECT_EQ(1u, recorder.CountTraces("more datagrams dropped"));
    EXPECT_EQ(size_t(dplay::kLinkDropTraceBurst) + 1, recorder.CountTraces("dplay: dropped a datagram"));
    for (const std::string& line : recorder.Traces()) {
        if (line.find("more datagrams dropped") != std::string::npos) {
            EXPECT_EQ(0u, line.find("dplay: 92 more")) << line;
        }
    }
    EXPECT_EQ(before + 101, host_->DroppedCount());
    enet_peer_reset(peer);
    enet_host_destroy(rogue);
}

TEST(SessionWire, EveryPacketKindReadsBackAsWritten) {
    dplay::Packet p;
    p.kind = dplay::PacketKind::Welcome;
    p.desc.instance = dplay::Guid::Generate();
    p.desc.application = TestApplication();
    p.desc.name = "melee";
    p.desc.maxPlayers = 8;
    p.desc.currentPlayers = 2;
    p.desc.flags = 0x44;
    p.players = {{3, "ann", {1, 0, 0, 0}}, {9, "bob", {}}};
    const auto bytes = dplay::EncodePacket(p);
    dplay::Packet back;
    const char* why = nullptr;
    ASSERT_TRUE(dplay::DecodePacket(bytes.data(), bytes.size(), &back, &why)) << why;
    EXPECT_EQ(p.desc.instance, back.desc.instance);
    EXPECT_EQ("melee", back.desc.name);
    ASSERT_EQ(2u, back.players.size());
    EXPECT_EQ(9u, back.players[1].id);
    EXPECT_EQ("bob", back.players[1].name);
}

TEST(SessionWire, BrokenPacketsAreRefusedWithAReason) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    std::vector<uint8_t> welcome = {2};
    welcome.resize(1 + 32 + 4, 0);
    welcome.insert(welcome.end(), {17, 0, 1, 'x', 0}); // max 17 players
    const std::vector<Case> cases = {
        {{}, "empty datagram"},
        {{99}, "unknown kind"},
        {{7, 0, 0, 0, 0}, "player id 0"},
        {{7, 1, 0, 0}, "truncated"},
        {{7, 1, 0, 0, 0, 0}, "bytes after the end"},
        {{8, 1, 0, 0, 0, 0, 0, 0, 0}, "empty message"},
        {{4, 0, 0}, "empty name"},
        {{4, 3, 'a', 0, 'b', 0}, "zero inside text"},
        {{4, 200, 'a'}, "text too long"},
        {welcome, "player limit out of range"},
    };
    for (const Case& c : cases) {
        dplay::Packet p;
        const char* why = nullptr;
        EXPECT_FALSE(dplay::DecodePacket(c.bytes.data(), c.bytes.size(), &p, &why)) << c.why;
        EXPECT_STREQ(c.why, why);
    }
    dplay::ScanPacket scan;
    const char* why = nullptr;
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(dplay::DecodeScan(junk, sizeof junk, &scan, &why));
    EXPECT_STREQ("not a scan datagram", why);
}

} // namespace

namespace {

// Sixteen links that finish ENet's handshake and never say hello, kept
// alive by a thread of their own: a joiner still gets in beside them (the
// link table has room for strangers), and each is dropped once the hello
// deadline passes.
TEST_F(SessionLoopback, SilentLinksAreDroppedAndAJoinerGetsInBesideThem) {
    config_.helloTimeoutMs = 1500;
    Recorder recorder;
    StartSession(0);
    constexpr int kSilent = 16;
    SilentStrangers silent(HostLink(), kSilent);
    ASSERT_TRUE(silent.Began());
    EXPECT_TRUE(WaitFor([&] { return silent.linked == kSilent; })) << silent.linked;
    EXPECT_EQ(size_t(kSilent), host_->StrangerCount());

    auto joiner = Open();
    EXPECT_EQ(Error::Ok, JoinWithPlayer(*joiner, "joiner"));
    std::vector<dplay::PlayerInfo> players;
    ASSERT_EQ(Error::Ok, host_->EnumPlayers(&players));
    EXPECT_EQ(1u, players.size());

    // Silent for the deadline: every one of them is dropped, the joiner stays.
    EXPECT_TRUE(WaitFor([&] { return silent.ended == kSilent; })) << silent.ended;
    EXPECT_EQ(kSilent, silent.told) << "ends that said they were a stranger's";
    EXPECT_EQ(0u, host_->StrangerCount());
    EXPECT_EQ(uint64_t(kSilent), host_->DroppedStrangerCount());
    EXPECT_LE(recorder.CountTraces("never said hello"), size_t(dplay::kStrangerTraceBurst));
    ASSERT_EQ(Error::Ok, host_->EnumPlayers(&players));
    EXPECT_EQ(1u, players.size());
}

// A stranger that sends ENet connects and never finishes a handshake, at a
// rate and in a number that fill the link table over and over: a real
// joiner gets in all the same (the oldest handshake gives way to a new
// connect), and once the flood stops every handshake it began is dropped.
TEST_F(SessionLoopback, AConnectFloodDoesNotKeepAJoinerOut) {
    config_.helloTimeoutMs = 1000;
    StartSession(0);
    ENetSocket flooder = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_GE(flooder, 0);
    const ENetAddress link = HostLink();
    uint32_t nextId = 1;
    auto flood = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> bytes = ConnectDatagram(nextId++);
            ENetBuffer buffer{bytes.data(), bytes.size()};
            enet_socket_send(flooder, &link, &buffer, 1);
        }
    };
    // More than the whole table at once, then 200 a second for as long as
    // the join takes (bounded: at most three seconds).
    flood(int(dplay::kLinkTableSize) + 16);
    ASSERT_TRUE(WaitFor([&] { return host_->StrangerCount() == dplay::kLinkTableSize; }))
        << host_->StrangerCount();
    std::jthread flooding([&](std::stop_token stop) {
        for (int i = 0; i < 600 && !stop.stop_requested(); ++i) {
            flood(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto joiner = Open();
    const Error joined = JoinWithPlayer(*joiner, "joiner");
    flooding.request_stop();
    flooding.join();
    EXPECT_EQ(Error::Ok, joined) << dplay::ErrorName(joined);
    std::vector<dplay::PlayerInfo> players;
    ASSERT_EQ(Error::Ok, host_->EnumPlayers(&players));
    EXPECT_EQ(1u, players.size());
    EXPECT_TRUE(WaitFor([&] { return host_->StrangerCount() == 0; }))
        << host_->StrangerCount();
    enet_socket_destroy(flooder);
}

// Datagrams longer than ENet reads at the link: each is counted, and a flood
// of them writes a few lines a period, as any other bad datagram does.
TEST_F(SessionLoopback, AFloodOfOversizedDatagramsAtTheLinkWritesAFewLines) {
    plat::ScopedManualClock clock(5000);
    Recorder recorder;
    StartSession(0);
    ENetSocket junk = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_GE(junk, 0);
    const ENetAddress link = HostLink();
    std::vector<uint8_t> big(5000, 0xAB);
    const uint64_t before = host_->DroppedCount();
    // In batches that the socket's receive buffer holds whole.
    for (int batch = 1; batch <= 10; ++batch) {
        for (int i = 0; i < 20; ++i) {
            ENetBuffer buffer{big.data(), big.size()};
            enet_socket_send(junk, &link, &buffer, 1);
        }
        ASSERT_TRUE(WaitFor([&] { return host_->DroppedCount() == before + 20 * uint64_t(batch); }))
            << host_->DroppedCount() - before;
    }
    EXPECT_EQ(size_t(dplay::kLinkDropTraceBurst), recorder.CountTraces("dplay: dropped a datagram"));
    EXPECT_EQ(0u, recorder.CountTraces("could not be read"));
    enet_socket_destroy(junk);
}

// The host ends the session for one member: that member hears that its
// session is lost (it does not take the host's place), the others that the
// player is gone, and the session goes on without it.
TEST_F(SessionLoopback, TheHostDropsAPlayerAndTheOthersGoOn) {
    StartSession(2);
    dplay::Incoming in;
    while (Next(*host_, &in, 200)) {
    }
    while (Next(*members_[1], &in, 200)) {
    }
    EXPECT_EQ(Error::AccessDenied, members_[1]->DropPlayer(memberIds_[0]));
    EXPECT_EQ(Error::InvalidPlayer, host_->DropPlayer(hostId_));
    ASSERT_EQ(Error::Ok, host_->DropPlayer(memberIds_[0]));
    bool lost = false;
    ASSERT_TRUE(WaitFor([&] {
        while (members_[0]->Receive(&in) == Error::Ok)
            lost |= in.system == dplay::SystemKind::SessionLost;
        return lost;
    }));
    EXPECT_FALSE(members_[0]->IsHost());
    bool gone = false;
    ASSERT_TRUE(WaitFor([&] {
        while (members_[1]->Receive(&in) == Error::Ok)
            gone |= in.system == dplay::SystemKind::PlayerGone && in.player.id == memberIds_[0];
        return gone;
    }));
    std::vector<dplay::PlayerInfo> players;
    ASSERT_EQ(Error::Ok, host_->EnumPlayers(&players));
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(memberIds_[1], players[0].id);
    const auto text = Bytes("on we go");
    ASSERT_EQ(Error::Ok, host_->Send(hostId_, memberIds_[1], true, text.data(), text.size()));
    ASSERT_TRUE(Next(*members_[1], &in));
    EXPECT_EQ(hostId_, in.from);
}

// A host of the test's own, found by scans as the session "melee", that
// answers every hello as the test tells it: with a refusal packet naming
// `error`, and then (`reason` not 0) by ending the link with `reason`. Its
// thread stops before its sockets go.
class HandHost {
public:
    explicit HandHost(uint16_t scanPort) : machine_(nullptr, enet_host_destroy) {
        ENetAddress scan{};
        scan_ = BoundSocket("0.0.0.0", scanPort, &scan);
        ENetAddress own{};
        enet_address_set_host_ip(&own, "127.0.0.1");
        machine_.reset(enet_host_create(&own, 4, 2, 0, 0));
        if (scan_ >= 0 && machine_)
            thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    ~HandHost() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        if (scan_ >= 0)
            enet_socket_destroy(scan_);
    }
    bool Ready() const { return thread_.joinable(); }
    void Answer(bool packet, uint32_t error, uint32_t reason) {
        packet_ = packet;
        error_ = error;
        reason_ = reason;
    }

private:
    void Run(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            uint8_t buffer[2048];
            ENetBuffer data{buffer, sizeof buffer};
            ENetAddress from{};
            for (int n; (n = enet_socket_receive(scan_, &from, &data, 1)) > 0;) {
                dplay::ScanPacket query;
                if (!dplay::DecodeScan(buffer, size_t(n), &query, nullptr) || query.reply ||
                    query.layout != dplay::kScanVersion)
                    continue;
                dplay::ScanPacket reply = query;
                reply.reply = true;
                reply.port = machine_->address.port;
                reply.desc.instance = instance_;
                reply.desc.application = TestApplication();
                reply.desc.name = "melee";
                reply.desc.maxPlayers = 4;
                const auto bytes = dplay::EncodeScan(reply);
                ENetBuffer out{const_cast<uint8_t*>(bytes.data()), bytes.size()};
                enet_socket_send(scan_, &from, &out, 1);
            }
            ENetEvent event;
            while (enet_host_service(machine_.get(), &event, 1) > 0) {
                if (event.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                dplay::Packet hello;
                const bool isHello =
                    dplay::DecodePacket(event.packet->data, event.packet->dataLength, &hello, nullptr) &&
                    hello.kind == dplay::PacketKind::Hello;
                enet_packet_destroy(event.packet);
                if (!isHello)
                    continue;
                if (packet_) {
                    dplay::Packet refused;
                    refused.kind = dplay::PacketKind::Refused;
                    refused.error = error_;
                    SendByHand(machine_.get(), event.peer, refused);
                }
                if (reason_ != 0)
                    enet_peer_disconnect(event.peer, reason_);
            }
        }
    }

    const dplay::Guid instance_ = dplay::Guid::Generate();
    ENetSocket scan_ = -1;
    std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine_;
    std::atomic<bool> packet_{false};
    std::atomic<uint32_t> error_{0}, reason_{0};
    std::jthread thread_; // last: stopped first
};

// A refusal, in a refused packet or carried on the end of the link (where
// the joiner's ENet threw the packet away), fails the join with its error;
// one that names no error, or one unknown here, fails it all the same, and
// an end that is no refusal fails it as a link lost.
TEST_F(SessionLoopback, ARefusalFailsTheJoinWhateverErrorItNames) {
    HandHost refusing(config_.scanPort);
    ASSERT_TRUE(refusing.Ready());
    struct Case {
        const char* what;
        bool packet;
        uint32_t error;
        uint32_t reason;
        Error joined;
    };
    const Case cases[] = {
        {"a refused packet naming no error", true, 0, 0, Error::Generic},
        {"a refused packet naming an error unknown here", true, 0x1234, 0, Error::Generic},
        {"a refused packet naming the password", true, uint32_t(Error::InvalidPassword), 0, Error::InvalidPassword},
        {"an end refusing without an error", false, 0, dplay::kLinkRefused, Error::Generic},
        {"an end refusing with an error unknown here", false, 0, dplay::kLinkRefused | 0xffffu, Error::Generic},
        {"an end refusing for the password", false, 0, dplay::kLinkRefused | uint32_t(Error::InvalidPassword),
         Error::InvalidPassword},
        {"an end that is no refusal", false, 0, dplay::kLinkClosed, Error::NoConnection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refusing.Answer(c.packet, c.error, c.reason);
        auto joiner = Open();
        dplay::ScannedSession found;
        ASSERT_TRUE(ScanFor(*joiner, TestApplication(), "melee", &found));
        const Error joined = joiner->Join(found.desc.instance, "");
        EXPECT_EQ(c.joined, joined) << dplay::ErrorName(joined) << ", not " << dplay::ErrorName(c.joined);
        EXPECT_FALSE(joiner->IsOpen());
    }
}

// A host refuses a hello: the end of the link carries the refusal's error
// too, for a joiner whose ENet threw the refused packet away (here one that
// reads its packets and lets them go unread).
TEST_F(SessionLoopback, TheEndOfARefusedLinkCarriesTheRefusal) {
    // The refusal is acknowledged however late a busy machine reads it.
    config_.helloTimeoutMs = 60000;
    StartSession(0, "secret");
    struct Case {
        const char* what;
        std::function<void(dplay::Packet*)> change;
        Error refusal;
    };
    const Case cases[] = {
        {"another session", [](dplay::Packet* hello) { hello->instance = dplay::Guid::Generate(); },
         Error::NoSessions},
        {"another version", [](dplay::Packet* hello) { hello->version = 3; }, Error::OtherVersion},
        {"a wrong password", [](dplay::Packet* hello) { hello->password = "guess"; }, Error::InvalidPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine(enet_host_create(nullptr, 1, 2, 0, 0),
                                                                              enet_host_destroy);
        ASSERT_NE(nullptr, machine);
        ENetPeer* peer = LinkByHand(machine.get(), *host_);
        ASSERT_NE(nullptr, peer);
        dplay::Packet hello = HelloTo(*host_, 0, dplay::Guid::Generate());
        hello.password = "secret";
        c.change(&hello);
        SendByHand(machine.get(), peer, hello);
        bool ended = false;
        uint32_t reason = 0;
        ASSERT_TRUE(WaitFor([&] {
            ENetEvent event;
            while (!ended && ServiceByHand(machine.get(), &event, 1) > 0) {
                ended = event.type == ENET_EVENT_TYPE_DISCONNECT;
                reason = ended ? event.data : 0;
            }
            return ended;
        }));
        EXPECT_EQ(dplay::kLinkRefused | uint32_t(c.refusal), reason) << std::hex << reason;
    }
}

// A joiner welcomed that makes no player holds a place for nothing: once
// the host's deadlines pass it ends the link as a stranger's, and the
// joiner's trace says so.
TEST_F(SessionLoopback, AJoinerThatMakesNoPlayerIsToldItsLinkWasEndedAsAStrangers) {
    Recorder recorder;
    // The host's deadlines; the joiner keeps the usual ones.
    const dplay::Config usual = config_;
    config_.helloTimeoutMs = 500;
    config_.joinTimeoutMs = 500;
    StartSession(0);
    config_ = usual;
    auto joiner = Open();
    dplay::ScannedSession found;
    ASSERT_TRUE(ScanFor(*joiner, TestApplication(), "melee", &found));
    ASSERT_EQ(Error::Ok, joiner->Join(found.desc.instance, ""));
    const std::string line = "dplay: the link to the host (127.0.0.1:" + std::to_string(host_->LinkPort()) +
                             ") ended: the host ended it as a stranger's";
    EXPECT_TRUE(WaitFor([&] { return recorder.CountTraces("dplay: the link to the host (") == 1; }));
    EXPECT_EQ(1u, recorder.CountTraces(line)) << [&] {
        std::string all;
        for (const std::string& traced : recorder.Traces())
            all += traced;
        return all;
    }();
    dplay::Incoming in;
    bool lost = false;
    EXPECT_TRUE(WaitFor([&] {
        while (joiner->Receive(&in) == Error::Ok)
            lost |= in.system == dplay::SystemKind::SessionLost;
        return lost;
    }));
    EXPECT_EQ(1u, host_->DroppedStrangerCount());
}

// After a migration the new host keeps the place of a player that has not
// linked again. A link refused at its hello sends a rejoin that claims that
// player in the same datagram, so that the claim is there to be read: it is
// never read, since the refusal takes the link out of what ENet hands over
// at once (the rejoin's own check of a refused link is a second guard that
// ENet leaves nothing to test). The player is gone at the rejoin deadline,
// and the count of players with it; read and taken, the claim would have
// left the player behind once the refused link was ended.
TEST_F(SessionLoopback, NothingThatALinkSendsBehindItsRefusedHelloIsRead) {
    Recorder recorder;
    config_.joinTimeoutMs = 2000;
    config_.helloTimeoutMs = 500;
    StartSession(1);
    HandMember waiting;
    ASSERT_TRUE(waiting.Join(*host_));
    ASSERT_LT(memberIds_[0], waiting.id);
    dplay::Session& next = *members_[0];
    ASSERT_TRUE(WaitFor([&] { return HostHasPlayer(next, waiting.id); }));
    host_.reset();
    ASSERT_TRUE(WaitFor([&] { return next.IsHost(); }));

    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine(enet_host_create(nullptr, 1, 2, 0, 0),
                                                                          enet_host_destroy);
    ASSERT_NE(nullptr, machine);
    ENetPeer* peer = LinkByHand(machine.get(), next);
    ASSERT_NE(nullptr, peer);
    dplay::Packet hello = HelloTo(next, 0, dplay::Guid::Generate());
    dplay::Packet rejoin;
    rejoin.kind = dplay::PacketKind::Rejoin;
    rejoin.instance = hello.instance;
    rejoin.id = waiting.id;
    hello.instance = dplay::Guid::Generate(); // another session's: refused
    const uint64_t dropped = next.DroppedCount();
    QueueByHand(peer, hello);
    QueueByHand(peer, rejoin);
    enet_host_flush(machine.get());
    dplay::Packet answer;
    ASSERT_TRUE(AnswerByHand(machine.get(), &answer));
    EXPECT_EQ(dplay::PacketKind::Refused, answer.kind);

    // The refused link goes on answering until the deadlines have passed.
    EXPECT_TRUE(WaitFor([&] {
        ENetEvent event;
        while (ServiceByHand(machine.get(), &event, 1) > 0) {
        }
        return !HostHasPlayer(next, waiting.id);
    })) << "the waiting player was taken by the refused link";
    dplay::SessionDesc desc;
    ASSERT_EQ(Error::Ok, next.GetSessionDesc(&desc));
    EXPECT_EQ(1, desc.currentPlayers);
    EXPECT_EQ(dropped, next.DroppedCount());
    EXPECT_EQ(0u, recorder.CountTraces("a rejoin")) << "the rejoin was read";
}

} // namespace
