// The session's links on loopback while the machines at their ends are
// slow or lossy: a member that loses one message time after time, a host
// whose network thread is held back or comes late at every pass, the cause
// of each link's end in the trace, and a link left closing for good.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dplay/Session.h"
#include "tests/ensemMgr/SessionLoopback.h"
#include "tests/ensemMgr/SessionTestSupport.h"

using namespace sessiontest;
using dplay::Error;

namespace {

// Drops the datagrams that carry a message of the marked text, the given
// number of times, at a machine of the test's own: one message lost at
// every send, everything else carried.
struct LosesMarked {
    static inline std::atomic<int> left{0};
    static inline const std::string mark = "lost again and again";
    static int Intercept(ENetHost* machine, ENetEvent*) {
        const uint8_t* data = machine->receivedData;
        const size_t size = machine->receivedDataLength;
        if (left <= 0 || std::search(data, data + size, mark.begin(), mark.end()) == data + size)
            return 0;
        left -= 1;
        return 1;
    }
};

// A member that loses one message at every send while it acknowledges
// everything else (a lossy link on a busy machine) keeps its player: the
// host goes on sending the message, however often it was lost, until it
// gets through, rather than taking the member for gone once the wait
// between its sends has grown to the player timeout.
TEST_F(SessionLoopback, AMemberThatLosesOneMessageTimeAfterTimeKeepsItsPlayer) {
    Recorder recorder;
    config_.peerTimeoutMs = 4000;
    StartSession(0);
    HandMember member;
    ASSERT_TRUE(member.Join(*host_));
    // Enough losses that the wait, doubled at each, would reach the timeout
    // from a round trip of a millisecond.
    LosesMarked::left = 14;
    member.machine->intercept = &LosesMarked::Intercept;
    const std::string& mark = LosesMarked::mark;
    ASSERT_EQ(Error::Ok, host_->Send(hostId_, member.id, true, reinterpret_cast<const uint8_t*>(mark.data()),
                                     mark.size()));
    std::atomic<bool> done{false};
    std::jthread others([&] {
        // Other messages the member acknowledges meanwhile.
        const auto other = Bytes("carried");
        while (!done && host_->Send(hostId_, member.id, true, other.data(), other.size()) == Error::Ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    const bool read = member.Reads(mark, 60000);
    done = true;
    others.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(0, LosesMarked::left);
    EXPECT_TRUE(HostHasPlayer(*host_, member.id));
    EXPECT_EQ(0u, recorder.CountTraces("ended")) << (recorder.Traces().empty() ? "" : recorder.Traces().back());
}

// The host's own network thread held back longer than the player timeout
// (a busy machine): the member acknowledged meanwhile, and sent a message
// of its own; both wait in the host's socket, alone or behind a flood of
// more datagrams than ENet reads at one service call. The host reads them
// before it judges the link: the message is taken in (never, were the link
// judged first, since the link would end before its datagram was read), and
// the member keeps its player. The test waits for one or the other, so that
// the host's thread has judged the link once the hold is over, however late
// that thread comes back.
TEST_F(SessionLoopback, AHostHeldBackPastThePlayerTimeoutKeepsAMemberThatAnswered) {
    Recorder recorder;
    config_.peerTimeoutMs = 2000;
    struct Case {
        const char* what;
        int flood; // datagrams of nobody's, sent before the member answers
    };
    const Case cases[] = {{"alone", 0}, {"behind a flood", 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.flood != 0 && ReceiveBufferLimit() < dplay::kReceiveBufferBytes) {
            std::printf("skipped %s: the system allows receive buffers of %ld bytes only\n", c.what,
                        ReceiveBufferLimit());
            continue;
        }
        recorder.Clear();
        StartSession(0);
        HandMember member;
        ASSERT_TRUE(member.Join(*host_));
        // Unacknowledged until the member reads it, after the host is held.
        const auto before = Bytes("before");
        ASSERT_EQ(Error::Ok, host_->Send(hostId_, member.id, true, before.data(), before.size()));
        const ENetAddress scan = ScanPort();
        const ENetAddress link = HostLink(); // asked under the lock the held thread keeps
        ENetAddress machine{};
        const ENetSocket sender = BoundSocket(MachineAddress(2), 0, &machine);
        ASSERT_GE(sender, 0);
        {
            NetworkThreadHold hold;
            std::vector<uint8_t> junk(40, 0xAB);
            ENetBuffer out{junk.data(), 3};
            ASSERT_EQ(3, enet_socket_send(sender, &scan, &out, 1));
            ASSERT_TRUE(hold.WaitHeld());
            ENetBuffer nobodys{junk.data(), 8};
            for (int i = 0; i < c.flood; ++i)
                ASSERT_EQ(8, enet_socket_send(sender, &link, &nobodys, 1));
            EXPECT_TRUE(member.Reads("before"));
            dplay::Packet answer;
            answer.kind = dplay::PacketKind::Data;
            answer.from = member.id;
            answer.to = hostId_;
            answer.payload = Bytes("answered");
            SendByHand(member.machine.get(), member.link, answer);
            // Held for longer than the timeout: what is tested is the host's
            // thread coming back after it, however much longer it was held.
            std::this_thread::sleep_for(std::chrono::milliseconds(config_.peerTimeoutMs * 3 / 2));
        }
        bool answered = false;
        ASSERT_TRUE(WaitFor([&] {
            dplay::Incoming in;
            while (host_->Receive(&in) == Error::Ok)
                answered = answered || (in.from == member.id && in.bytes == Bytes("answered"));
            return answered || !HostHasPlayer(*host_, member.id);
        }));
        EXPECT_TRUE(answered) << "the link was judged before the member's datagrams were read";
        const auto after = Bytes("after");
        ASSERT_EQ(Error::Ok, host_->Send(hostId_, member.id, true, after.data(), after.size()));
        EXPECT_TRUE(member.Reads("after"));
        EXPECT_TRUE(HostHasPlayer(*host_, member.id));
        EXPECT_EQ(0u, recorder.CountTraces("ended")) << (recorder.Traces().empty() ? "" : recorder.Traces().back());
        enet_socket_destroy(sender);
    }
}

// Every pass of the host's network thread comes later than the bound on
// resend waits (a machine too busy to run it on time). Each pass still
// reads what came and then lets ENet resend and judge its links: a member
// that loses a message's first sends gets it all the same and keeps its
// player, while one that acknowledges nothing loses its player to the
// timeout.
TEST_F(SessionLoopback, AHostWhosePassesAllComeLateStillResendsAndEndsASilentLink) {
    Recorder recorder;
    config_.peerTimeoutMs = 2000;
    config_.passDelayMs = config_.peerTimeoutMs / 8 + 50;
    StartSession(0);
    HandMember live, silent;
    ASSERT_TRUE(live.Join(*host_));
    ASSERT_TRUE(silent.Join(*host_));
    // From here on the silent machine reads nothing and acknowledges nothing.
    LosesMarked::left = 3;
    live.machine->intercept = &LosesMarked::Intercept;
    const std::string& mark = LosesMarked::mark;
    ASSERT_EQ(Error::Ok, host_->Send(hostId_, live.id, true, reinterpret_cast<const uint8_t*>(mark.data()),
                                     mark.size()));
    const auto unread = Bytes("never acknowledged");
    ASSERT_EQ(Error::Ok, host_->Send(hostId_, silent.id, true, unread.data(), unread.size()));
    // The live machine reads (and so acknowledges) all the while.
    bool read = false, ended = false;
    auto serviceLive = [&] {
        ENetEvent event;
        while (!ended && enet_host_service(live.machine.get(), &event, 1) > 0) {
            ended = event.type == ENET_EVENT_TYPE_DISCONNECT;
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            dplay::Packet packet;
            read = read || (dplay::DecodePacket(event.packet->data, event.packet->dataLength, &packet, nullptr) &&
                            std::string(packet.payload.begin(), packet.payload.end()) == mark);
            enet_packet_destroy(event.packet);
        }
    };
    EXPECT_TRUE(WaitFor([&] {
        serviceLive();
        return ended || !HostHasPlayer(*host_, silent.id);
    })) << "the silent member's link never timed out";
    EXPECT_TRUE(WaitFor([&] {
        serviceLive();
        return ended || read;
    })) << "the lost message was never sent again";
    EXPECT_FALSE(ended);
    EXPECT_EQ(0, LosesMarked::left);
    EXPECT_TRUE(HostHasPlayer(*host_, live.id));
    EXPECT_EQ(1u, recorder.CountTraces("dplay: the link of player " + std::to_string(silent.id) +
                                       " (127.0.0.1:"));
    EXPECT_EQ(1u, recorder.CountTraces(") ended: timed out: "));
}

// Every end of a member's link is traced with its cause, at the end that
// did not end it: a member that closed its session, a host that dropped the
// member's player, and a member that went silent (nothing acknowledged for
// the player timeout), with what the host was waiting for.
TEST_F(SessionLoopback, TheEndOfAMembersLinkIsTracedWithItsCause) {
    Recorder recorder;
    config_.peerTimeoutMs = 1500;
    StartSession(2);
    const std::string link = "127.0.0.1:" + std::to_string(host_->LinkPort());
    ASSERT_EQ(Error::Ok, members_[1]->Close());
    EXPECT_TRUE(WaitFor([&] {
        return recorder.CountTraces("dplay: the link of player " + std::to_string(memberIds_[1]) +
                                    " (127.0.0.1:") == 1 &&
               recorder.CountTraces(") ended: its session was closed there") == 1;
    }));
    ASSERT_EQ(Error::Ok, host_->DropPlayer(memberIds_[0]));
    EXPECT_TRUE(WaitFor([&] {
        return recorder.CountTraces("dplay: the link to the host (" + link + ") ended: the host dropped the player") ==
               1;
    }));

    HandMember silent;
    ASSERT_TRUE(silent.Join(*host_));
    const auto text = Bytes("never acknowledged");
    ASSERT_EQ(Error::Ok, host_->Send(hostId_, silent.id, true, text.data(), text.size()));
    // The machine reads nothing from here on.
    ASSERT_TRUE(WaitFor([&] { return !HostHasPlayer(*host_, silent.id); }, 60000));
    const std::string ended = "dplay: the link of player " + std::to_string(silent.id) + " (127.0.0.1:";
    size_t traced = 0;
    for (const std::string& line : recorder.Traces())
        if (line.find(ended) != std::string::npos) {
            traced += 1;
            EXPECT_NE(std::string::npos, line.find(") ended: timed out: ")) << line;
            EXPECT_NE(std::string::npos, line.find("(limit 1500 ms)")) << line;
            // ENet notes the time of acknowledgements only: the line says so.
            EXPECT_NE(std::string::npos, line.find("; last acknowledgement ")) << line;
        }
    EXPECT_EQ(1u, traced);
}
// A member's link whose disconnect was forged (a copy of its traffic
// changed so that no acknowledgement is owed) waits in ENet's closing state,
// which ENet never times out: the host counted the player for good and a
// game waited for it without end. Nothing heard for the player timeout ends
// the link, and every member hears that its player is gone.
TEST_F(SessionLoopback, ALinkLeftClosingByAForgedDisconnectEndsAfterThePlayerTimeout) {
    Recorder recorder;
    config_.peerTimeoutMs = 2000;
    StartSession(1);
    dplay::Incoming in;
    ASSERT_TRUE(Next(*host_, &in));

    // A machine that joins by hand, so that its datagrams can be copied.
    ENetHost* machine = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(nullptr, machine);
    ENetAddress link{};
    ENetPeer* peer = LinkByHand(machine, *host_, &link);
    ASSERT_NE(nullptr, peer);
    ENetEvent event;
    SendByHand(machine, peer, HelloTo(*host_));
    dplay::Packet create;
    create.kind = dplay::PacketKind::CreatePlayer;
    create.player.name = "forged";
    create.player.data = {0, 0, 0, 0};
    SendByHand(machine, peer, create);
    ASSERT_TRUE(WaitFor([&] {
        while (ServiceByHand(machine, &event, 0) > 0) {
        }
        return host_->Receive(&in) == Error::Ok;
    }));
    ASSERT_EQ(dplay::SystemKind::PlayerAdded, in.system);
    const dplay::PlayerId forged = in.player.id;

    // Its own header (peer and session numbers), then a reliable disconnect
    // without the sent time that an acknowledgement needs.
    const uint16_t header =
        uint16_t(peer->outgoingPeerID | (uint16_t(peer->outgoingSessionID) << ENET_PROTOCOL_HEADER_SESSION_SHIFT));
    uint8_t datagram[] = {uint8_t(header >> 8), uint8_t(header),
                          uint8_t(ENET_PROTOCOL_COMMAND_DISCONNECT) | uint8_t(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE), 0, 0, 1,
                          0, 0, 0, 0};
    ENetBuffer buffer{datagram, sizeof datagram};
    ASSERT_EQ(int(sizeof datagram), enet_socket_send(machine->socket, &link, &buffer, 1));
    // The machine then leaves as a program would; the host cannot hear it.
    ServiceByHand(machine, &event, 50);
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(machine);

    for (dplay::Session* s : {host_.get(), members_[0].get()}) {
        bool gone = false;
        ASSERT_TRUE(WaitFor([&] {
            while (s->Receive(&in) == Error::Ok)
                gone |= in.system == dplay::SystemKind::PlayerGone && in.player.id == forged;
            return gone;
        })) << (s == host_.get() ? "host" : "member");
    }
    std::vector<dplay::PlayerInfo> players;
    ASSERT_EQ(Error::Ok, host_->EnumPlayers(&players));
    EXPECT_EQ(1u, players.size());
    EXPECT_EQ(1u, recorder.CountTraces("while its link was closing"));
}

} // namespace
