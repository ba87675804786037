// Who gets the places of a session and of its link table: a joiner that has
// waited for a place gets the next one that comes free, not whoever asks
// first, and one address waits in one place of the line; a welcome promises
// a place, so links that say hello and never play hold no more than the free
// places, while programs behind one address still join; programs of another
// version see the session listed as such and are refused; the link table
// holds a full session and strangers beside it; a table full of linked
// strangers gives way to new links, for connects that ENet takes only; and
// links refused at a rejoin give way as links refused at their hello do.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/dplay/Session.h"
#include "platform/sys/Clock.h"
#include "tests/ensemMgr/SessionTestSupport.h"

using namespace sessiontest;
using dplay::Error;

namespace {

class SessionPlaces : public ::testing::Test {
protected:
    void SetUp() override { config_ = LoopbackConfig(FreeUdpPort()); }

    // A machine of `version`, at `address` (empty: the test's own, 127.0.0.1).
    std::unique_ptr<dplay::Session> Open(uint32_t version = 0, const std::string& address = "") const {
        dplay::Config config = config_;
        config.applicationVersion = version;
        config.linkAddress = address;
        auto s = std::make_unique<dplay::Session>(config);
        const auto lan = dplay::EnumConnections().front();
        EXPECT_EQ(Error::Ok, s->InitializeConnection(lan.address.data(), lan.address.size()));
        return s;
    }

    // A host with its player in a session of `room` places.
    void Host(int room, uint32_t version = 0) {
        host_ = Open(version);
        dplay::SessionDesc desc;
        desc.application = TestApplication();
        desc.name = "melee";
        desc.maxPlayers = room;
        desc.flags = dplay::kKeepAlive | dplay::kMigrateHost;
        ASSERT_EQ(Error::Ok, host_->Create(desc));
        dplay::PlayerId id = 0;
        ASSERT_EQ(Error::Ok, host_->CreatePlayer("host", {0, 0, 0, 0}, nullptr, &id));
    }

    // Waits until every place of the host's table holds one of `silent`'s
    // links, finished and a stranger's.
    void AwaitEveryPlaceHeldBy(const SilentStrangers& silent) const {
        const size_t table = dplay::kLinkTableSize;
        ASSERT_TRUE(silent.Began());
        ASSERT_TRUE(WaitFor([&] {
            return silent.linked == int(table) && host_->StrangerCount() == table && host_->HandshakeCount() == 0;
        })) << silent.linked << " linked, " << host_->StrangerCount() << " strangers at the host";
    }

    size_t HostPlayers() const {
        std::vector<dplay::PlayerInfo> players;
        EXPECT_EQ(Error::Ok, host_->EnumPlayers(&players));
        return players.size();
    }

    dplay::Config config_;
    std::unique_ptr<dplay::Session> host_;
};

// A machine at one address with many links to the host's session, made by
// hand: each link says hello under the next joiner id of the machine's own
// making (never again one that was welcomed, so as to keep the others
// waiting), never makes a player, and is made again as soon as the host
// ends it. Its thread stops before its ports go.
class HelloOnlyMachine {
public:
    HelloOnlyMachine(const dplay::Session& host, const std::string& address, int ports, int linksAPort, size_t names)
        : names_(names), welcomedName_(names, false), link_(LinkOf(host)), hello_(HelloTo(host)) {
        for (dplay::Guid& name : names_)
            name = dplay::Guid::Generate();
        ENetAddress at{};
        if (enet_address_set_host_ip(&at, address.c_str()) != 0)
            return;
        for (int i = 0; i < ports; ++i) {
            ports_.emplace_back(enet_host_create(&at, size_t(linksAPort), 2, 0, 0), enet_host_destroy);
            if (!ports_.back())
                return;
        }
        thread_ = std::jthread([this, linksAPort](std::stop_token stop) { Run(stop, linksAPort); });
    }
    bool Ready() const { return thread_.joinable(); }

    std::atomic<int> refused{0}, welcomed{0};

private:
    void Run(const std::stop_token& stop, int linksAPort) {
        size_t next = 0;
        auto nextName = [&] {
            for (size_t tries = 0; tries < names_.size() && welcomedName_[next % names_.size()]; ++tries)
                ++next;
            return next++ % names_.size();
        };
        for (auto& port : ports_)
            for (int i = 0; i < linksAPort; ++i)
                enet_host_connect(port.get(), &link_, 2, 0);
        while (!stop.stop_requested()) {
            for (auto& port : ports_) {
                ENetEvent event;
                while (enet_host_service(port.get(), &event, 0) > 0) {
                    if (event.type == ENET_EVENT_TYPE_CONNECT) {
                        const size_t name = nextName();
                        event.peer->data = reinterpret_cast<void*>(name);
                        dplay::Packet named = hello_;
                        named.joiner = names_[name];
                        SendByHand(port.get(), event.peer, named);
                    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                        dplay::Packet answer;
                        if (dplay::DecodePacket(event.packet->data, event.packet->dataLength, &answer, nullptr)) {
                            refused += answer.kind == dplay::PacketKind::Refused ? 1 : 0;
                            if (answer.kind == dplay::PacketKind::Welcome) {
                                welcomed += 1;
                                welcomedName_[reinterpret_cast<size_t>(event.peer->data)] = true;
                            }
                        }
                        enet_packet_destroy(event.packet);
                    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                        enet_host_connect(port.get(), &link_, 2, 0);
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<dplay::Guid> names_;
    std::vector<bool> welcomedName_;
    const ENetAddress link_;
    const dplay::Packet hello_;
    std::vector<std::unique_ptr<ENetHost, decltype(&enet_host_destroy)>> ports_;
    std::jthread thread_; // last: stopped and joined first
};

// A stranger takes the one free place, is dropped, and asks again at once,
// each time from a new machine (so nothing of it is known), before the
// joiner that was refused meanwhile asks again: the place is the joiner's.
// Once in, the joiner no longer waits; one that stops asking leaves the
// line, and the place goes to whoever asks. The line's clock moves only when
// the test moves it, so the joiner still waits however long a scan, a join
// and its next ask take.
TEST_F(SessionPlaces, AJoinerThatWaitedGetsTheFreedPlaceBeforeAStrangerThatAsksAtOnce) {
    plat::ScopedManualClock clock(1000);
    config_.waitingJoinerMs = 1000;
    Host(2);
    auto joiner = Open();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto stranger = Open(0, MachineAddress(2 + 2 * round));
        dplay::PlayerId strangerId = 0;
        ASSERT_EQ(Error::Ok, JoinWithPlayer(*stranger, "stranger", &strangerId));
        EXPECT_EQ(Error::NoNewPlayers, JoinWithPlayer(*joiner, "joiner"));
        joiner->Close();
        EXPECT_EQ(1u, host_->WaitingJoinerCount());

        ASSERT_EQ(Error::Ok, host_->DropPlayer(strangerId));
        auto again = Open(0, MachineAddress(3 + 2 * round));
        EXPECT_EQ(Error::NoNewPlayers, JoinWithPlayer(*again, "stranger"));
        EXPECT_EQ(2u, host_->WaitingJoinerCount());
        dplay::PlayerId joinerId = 0;
        ASSERT_EQ(Error::Ok, JoinWithPlayer(*joiner, "joiner", &joinerId));
        EXPECT_EQ(1u, HostPlayers());
        EXPECT_EQ(1u, host_->WaitingJoinerCount()) << "the joiner is in; the stranger still waits";
        // For the next round the place is free again, and the stranger stops
        // asking: it waits for as long as a joiner may go without asking, and
        // not a moment more.
        ASSERT_EQ(Error::Ok, host_->DropPlayer(joinerId));
        EXPECT_EQ(0u, HostPlayers());
        clock->Advance(config_.waitingJoinerMs);
        EXPECT_EQ(1u, host_->WaitingJoinerCount());
        clock->Advance(1);
        EXPECT_EQ(0u, host_->WaitingJoinerCount());
        joiner->Close();
    }
}

// One machine (one address, four ports of it) sends sixty hellos to a full
// session, each naming a joiner of its own making, and goes on sending them
// once its player is dropped, never again under a name that was welcomed
// (so as to keep the others waiting): its address stands in the line once,
// and a joiner of another address that waited behind it plays all the same.
TEST_F(SessionPlaces, OneAddressStandsInTheLineOnceWhateverJoinersItNames) {
    Host(2);
    auto strangerPlayer = Open(0, MachineAddress(2));
    dplay::PlayerId strangerId = 0;
    ASSERT_EQ(Error::Ok, JoinWithPlayer(*strangerPlayer, "stranger", &strangerId));

    constexpr int kPorts = 4, kLinks = 15;
    HelloOnlyMachine stranger(*host_, MachineAddress(2), kPorts, kLinks, kPorts * kLinks);
    ASSERT_TRUE(stranger.Ready());
    ASSERT_TRUE(WaitFor([&] { return stranger.refused >= kPorts * kLinks; })) << stranger.refused;
    EXPECT_EQ(0, stranger.welcomed);
    EXPECT_EQ(1u, host_->WaitingJoinerCount());

    auto joiner = Open();
    EXPECT_EQ(Error::NoNewPlayers, JoinWithPlayer(*joiner, "joiner"));
    EXPECT_EQ(2u, host_->WaitingJoinerCount());
    // The freed place is the stranger's address's, first in the line: it
    // has it while it asks under the name that stands there, and loses it
    // when that name stops asking or goes without a player. The joiner is
    // next. (The bound is for a hang only.)
    ASSERT_EQ(Error::Ok, host_->DropPlayer(strangerId));
    dplay::PlayerId joinerId = 0;
    const bool played = WaitFor([&] {
        if (JoinWithPlayer(*joiner, "joiner", &joinerId) == Error::Ok)
            return true;
        joiner->Close();
        return false;
    }, 60000);
    EXPECT_TRUE(played) << "the stranger was refused " << stranger.refused << " times and welcomed "
                        << stranger.welcomed;
    std::vector<dplay::PlayerInfo> players;
    ASSERT_EQ(Error::Ok, host_->EnumPlayers(&players));
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ("joiner", players[0].name);
    EXPECT_LE(host_->WaitingJoinerCount(), 1u);
}

// One machine keeps a link table's worth of links to a session with one
// free place, each saying hello under a name of its own and never making a
// player, and links again as soon as the host ends one. A welcome promises
// the place until the link makes its player or ends: the machine holds that
// one place at a time, never the table, and a joiner of another address
// plays all the same. (The bound is for a hang only.)
TEST_F(SessionPlaces, HelloOnlyLinksOfOneAddressHoldNoMoreThanTheFreePlaces) {
    // A welcome's promise runs out with these: the joiner gets in after it.
    config_.joinTimeoutMs = 3000;
    Host(2);
    HelloOnlyMachine stranger(*host_, MachineAddress(2), 1, int(dplay::kLinkTableSize), 4 * dplay::kLinkTableSize);
    ASSERT_TRUE(stranger.Ready());
    // Every link has had its answer.
    ASSERT_TRUE(WaitFor([&] { return stranger.welcomed + stranger.refused >= int(dplay::kLinkTableSize); }, 60000))
        << "welcomed " << stranger.welcomed << ", refused " << stranger.refused << "; " << host_->StrangerCount()
        << " strangers at the host, " << host_->DroppedStrangerCount() << " dropped";

    auto joiner = Open();
    int tries = 0;
    const bool played = WaitFor([&] {
        ++tries;
        if (JoinWithPlayer(*joiner, "joiner") == Error::Ok)
            return true;
        joiner->Close();
        return false;
    }, 60000);
    EXPECT_TRUE(played) << tries << " tries; the stranger was welcomed " << stranger.welcomed << " times and refused "
                        << stranger.refused;
    EXPECT_EQ(1u, HostPlayers());
    // Counted where the promise is kept: the stranger learns of a link's end
    // only when it reads the end's datagram, which a busy machine does late
    // (and a link ENet times out is ended without one).
    EXPECT_EQ(1u, host_->MostPromisedToOneAddress()) << "links of the stranger welcomed at once";
}

// Programs behind one address (a shared router) join one after another and
// at once, as long as the session has places for them.
TEST_F(SessionPlaces, ProgramsBehindOneAddressJoinOneAfterAnotherAndAtOnce) {
    Host(5);
    std::vector<std::unique_ptr<dplay::Session>> programs;
    for (int i = 0; i < 4; ++i)
        programs.push_back(Open(0, MachineAddress(3)));
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Error::Ok, JoinWithPlayer(*programs[size_t(i)], "after" + std::to_string(i)));
    std::vector<Error> atOnce(2, Error::Generic);
    {
        std::vector<std::jthread> joining;
        for (size_t i = 0; i < atOnce.size(); ++i)
            joining.emplace_back([&, i] { atOnce[i] = JoinWithPlayer(*programs[2 + i], "at once" + std::to_string(i)); });
    }
    EXPECT_EQ(Error::Ok, atOnce[0]);
    EXPECT_EQ(Error::Ok, atOnce[1]);
    EXPECT_EQ(4u, HostPlayers());
    EXPECT_EQ(0u, host_->WaitingJoinerCount());
}

// A joiner that waited is welcomed to the freed place and goes without
// making its player: it had its turn, and the line no longer holds it; the
// place goes to whoever asks. (Nobody's wait runs out: the line's clock
// stands still.)
TEST_F(SessionPlaces, AWaitingJoinerThatGoesWithoutTakingThePlaceLeavesTheLine) {
    plat::ScopedManualClock clock(1000);
    Host(2);
    auto occupant = Open(0, MachineAddress(2));
    dplay::PlayerId occupantId = 0;
    ASSERT_EQ(Error::Ok, JoinWithPlayer(*occupant, "occupant", &occupantId));
    auto joiner = Open();
    EXPECT_EQ(Error::NoNewPlayers, JoinWithPlayer(*joiner, "joiner"));
    ASSERT_EQ(1u, host_->WaitingJoinerCount());

    ASSERT_EQ(Error::Ok, host_->DropPlayer(occupantId));
    dplay::ScannedSession found;
    ASSERT_TRUE(ScanFor(*joiner, TestApplication(), "melee", &found));
    ASSERT_EQ(Error::Ok, joiner->Join(found.desc.instance, ""));
    EXPECT_EQ(1u, host_->WaitingJoinerCount()) << "welcomed, it may still make its player";
    joiner->Close();
    EXPECT_TRUE(WaitFor([&] { return host_->WaitingJoinerCount() == 0; }));
    auto other = Open(0, MachineAddress(3));
    EXPECT_EQ(Error::Ok, JoinWithPlayer(*other, "other"));
    EXPECT_EQ(1u, HostPlayers());
}

// A program of another version misreads this one's records: its scan lists
// the session with the host's version, its join is refused before it links,
// and a hello that comes all the same is refused with the reason.
TEST_F(SessionPlaces, ASessionOfAnotherVersionIsListedAsSuchAndNeverJoined) {
    Host(4, 7);
    for (uint32_t version : {6u, 8u, 0u}) {
        SCOPED_TRACE("a joiner of version " + std::to_string(version));
        auto joiner = Open(version);
        dplay::ScannedSession found;
        ASSERT_TRUE(ScanFor(*joiner, TestApplication(), "melee", &found));
        EXPECT_EQ(7u, found.desc.version);
        EXPECT_EQ(Error::OtherVersion, joiner->Join(found.desc.instance, ""));
        EXPECT_FALSE(joiner->IsOpen());
    }
    EXPECT_EQ(0u, HostPlayers());
    EXPECT_STREQ("another version of the game", dplay::ErrorName(Error::OtherVersion));

    // A hello of version 6 sent by hand, past the joiner's own check.
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine(enet_host_create(nullptr, 1, 2, 0, 0),
                                                                          enet_host_destroy);
    ASSERT_NE(nullptr, machine);
    ENetPeer* peer = LinkByHand(machine.get(), *host_);
    ASSERT_NE(nullptr, peer);
    SendByHand(machine.get(), peer, HelloTo(*host_, 6));
    dplay::Packet answer;
    ASSERT_TRUE(AnswerByHand(machine.get(), &answer));
    EXPECT_EQ(dplay::PacketKind::Refused, answer.kind);
    EXPECT_EQ(uint32_t(Error::OtherVersion), answer.error);
    EXPECT_EQ(0u, HostPlayers());
}

// A host from before versions were carried answers scans of the old layout
// only, with the old description: the scan still lists its game, as of
// version 0, and the joiner never links to it.
TEST_F(SessionPlaces, AHostFromBeforeVersionsIsListedAsAnotherVersion) {
    ENetSocket old = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_GE(old, 0);
    enet_socket_set_option(old, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(old, ENET_SOCKOPT_REUSEADDR, 1);
    ENetAddress at{ENET_HOST_ANY, config_.scanPort};
    ASSERT_EQ(0, enet_socket_bind(old, &at));
    auto joiner = Open(1);
    dplay::ScannedSession found;
    bool listed = false;
    ASSERT_TRUE(WaitFor([&] {
        std::vector<dplay::ScannedSession> list;
        joiner->EnumSessions(TestApplication(), &list);
        uint8_t buffer[2048];
        ENetBuffer data{buffer, sizeof buffer};
        ENetAddress from{};
        for (int n; (n = enet_socket_receive(old, &from, &data, 1)) > 0;) {
            dplay::ScanPacket query;
            if (!dplay::DecodeScan(buffer, size_t(n), &query, nullptr) ||
                query.layout != dplay::kScanVersionWithoutVersions)
                continue; // the old program drops the new layout
            dplay::ScanPacket reply = query;
            reply.reply = true;
            reply.port = 9;
            reply.desc.instance = dplay::Guid::Generate();
            reply.desc.application = TestApplication();
            reply.desc.name = "melee";
            reply.desc.maxPlayers = 2;
            const auto bytes = dplay::EncodeScan(reply);
            ENetBuffer out{const_cast<uint8_t*>(bytes.data()), bytes.size()};
            enet_socket_send(old, &from, &out, 1);
        }
        for (const auto& s : list)
            if (s.desc.name == "melee") {
                found = s;
                listed = true;
            }
        return listed;
    }));
    EXPECT_EQ(0u, found.desc.version);
    EXPECT_EQ(Error::OtherVersion, joiner->Join(found.desc.instance, ""));
    enet_socket_destroy(old);
}

// What the link table's room beside the players is for: a session with
// every place taken (its host and fifteen members) and, at the same time,
// 40 strangers linked and not yet speaking: every one of them holds its
// place until its deadline, and none is ended to make room. (A few places
// are left over: a table that is full at any moment makes its strangers
// give way to each other's resent connects.)
TEST_F(SessionPlaces, TheLinkTableHoldsAFullSessionAndStrangersBesideIt) {
    config_.helloTimeoutMs = 60000;
    // Keep-alives of the silent links may lag on a busy machine.
    config_.peerTimeoutMs = 60000;
    Host(dplay::kMaxPlayers);
    std::vector<std::unique_ptr<dplay::Session>> members;
    for (int i = 1; i < dplay::kMaxPlayers; ++i) {
        members.push_back(Open());
        ASSERT_EQ(Error::Ok, JoinWithPlayer(*members.back(), "member" + std::to_string(i)));
    }
    ASSERT_EQ(size_t(dplay::kMaxPlayers - 1), HostPlayers());
    constexpr int kStrangers = 40;
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> silent(
        enet_host_create(nullptr, kStrangers, 2, 0, 0), enet_host_destroy);
    ASSERT_NE(nullptr, silent);
    const ENetAddress link = LinkOf(*host_);
    for (int i = 0; i < kStrangers; ++i)
        ASSERT_NE(nullptr, enet_host_connect(silent.get(), &link, 2, 0));
    int linked = 0, ended = 0;
    const bool all = WaitFor([&] {
        ServiceStrangers(silent.get(), &linked, &ended);
        return linked == kStrangers && host_->StrangerCount() == size_t(kStrangers);
    });
    EXPECT_TRUE(all) << linked << " linked, " << host_->StrangerCount() << " strangers at the host";
    EXPECT_EQ(0, ended);
    EXPECT_EQ(0u, host_->DroppedStrangerCount());
    EXPECT_EQ(size_t(dplay::kMaxPlayers - 1), HostPlayers());
}

// Every place of the table held by a linked stranger that never says hello,
// with more connects arriving: the oldest give way (each told it is ended,
// once ENet has finished reading the connect that asked for the place), a
// real joiner gets in, and the host goes on. Run under the sanitizers too.
TEST_F(SessionPlaces, AFullTableOfLinkedStrangersGivesWayToNewLinks) {
    config_.helloTimeoutMs = 60000;
    // Keep-alives of the silent links may lag on a busy machine.
    config_.peerTimeoutMs = 60000;
    Host(4);
    const size_t table = dplay::kLinkTableSize;
    // Declared before the keeper, so that the host outlives the thread on
    // every way out of the test, a failed assertion's too.
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> silent(
        enet_host_create(nullptr, table + 8, 2, 0, 0), enet_host_destroy);
    ASSERT_NE(nullptr, silent);
    const ENetAddress link = LinkOf(*host_);
    for (size_t i = 0; i < table; ++i)
        ASSERT_NE(nullptr, enet_host_connect(silent.get(), &link, 2, 0));
    std::atomic<int> linked{0}, ended{0};
    std::atomic<bool> more{false};
    std::jthread keeper([&](std::stop_token stop) {
        bool asked = false;
        while (!stop.stop_requested()) {
            if (more && !asked) {
                // New connects while every place is taken.
                for (int i = 0; i < 8; ++i)
                    enet_host_connect(silent.get(), &link, 2, 0);
                asked = true;
            }
            ServiceStrangers(silent.get(), &linked, &ended);
        }
    });
    ASSERT_TRUE(WaitFor([&] { return host_->StrangerCount() == table; })) << host_->StrangerCount();
    more = true;
    EXPECT_TRUE(WaitFor([&] { return linked == int(table) + 8 && ended >= 8; }))
        << linked << " linked, " << ended << " ended";
    auto joiner = Open();
    EXPECT_EQ(Error::Ok, JoinWithPlayer(*joiner, "joiner"));
    EXPECT_EQ(1u, HostPlayers());
    EXPECT_GE(host_->DroppedStrangerCount(), uint64_t(9));
}

// A connect that finds every place held by a linked stranger takes the
// place of one at once, while ENet reads it: the stranger is told that it
// is ended, and the connect's resends (ENet resends a connect until it is
// answered) take no other place. A long datagram sent just behind each
// connect is dropped in the pass that reads the connect, so that its count
// tells that the connect was read. Counts are read under the lock that the
// session's thread holds for a whole pass.
TEST_F(SessionPlaces, ALinkedStrangerGivesWayAtOnceToTheConnectThatAsks) {
    config_.helloTimeoutMs = 60000;
    // Keep-alives of the silent links may lag on a busy machine.
    config_.peerTimeoutMs = 60000;
    Host(4);
    const size_t table = dplay::kLinkTableSize;
    const ENetAddress link = LinkOf(*host_);
    SilentStrangers silent(link, table);
    ASSERT_NO_FATAL_FAILURE(AwaitEveryPlaceHeldBy(silent));
    const uint64_t before = host_->DroppedStrangerCount();

    ENetSocket asker = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_GE(asker, 0);
    std::vector<uint8_t> connect = ConnectDatagram(7), behind(5000, 0xAB);
    ENetBuffer out{connect.data(), connect.size()}, mark{behind.data(), behind.size()};
    for (int send = 0; send < 3; ++send) {
        SCOPED_TRACE(send == 0 ? "the connect" : "a resend of it");
        const uint64_t dropped = host_->DroppedCount();
        ASSERT_EQ(int(connect.size()), enet_socket_send(asker, &link, &out, 1));
        ASSERT_EQ(int(behind.size()), enet_socket_send(asker, &link, &mark, 1));
        ASSERT_TRUE(WaitFor([&] { return host_->DroppedCount() == dropped + 1; }));
        EXPECT_EQ(before + 1, host_->DroppedStrangerCount());
        EXPECT_EQ(table, host_->StrangerCount()) << "the connect's handshake holds the place";
    }
    EXPECT_TRUE(WaitFor([&] { return silent.ended == 1; })) << silent.ended;
    EXPECT_EQ(1, silent.told) << "the end said it was a stranger's";
    enet_socket_destroy(asker);
}

// Counts the datagrams of three bytes a machine of the test's own reads
// (and throws away): sent behind another datagram from the same socket, one
// tells that the other was read.
struct ReadsMarks {
    static inline int marks = 0;
    static int Intercept(ENetHost* machine, ENetEvent*) {
        if (machine->receivedDataLength != 3)
            return 0;
        marks += 1;
        return 1;
    }
};

// Only a connect that ENet takes makes a linked stranger give way: one that
// ENet throws away (cut short, or asking for a channel count that ENet
// refuses) would end a stranger and leave its place to the next connect,
// most often the flood's. What ENet takes is asked of ENet itself first, at
// a machine of the test's own with free places.
TEST_F(SessionPlaces, OnlyAConnectThatENetTakesMakesALinkedStrangerGiveWay) {
    config_.helloTimeoutMs = 60000;
    // Keep-alives of the silent links may lag on a busy machine.
    config_.peerTimeoutMs = 60000;
    auto withChannels = [](uint32_t id, uint32_t channels) {
        std::vector<uint8_t> bytes = ConnectDatagram(id);
        const uint32_t count = ENET_HOST_TO_NET_32(channels);
        std::memcpy(bytes.data() + 4 + offsetof(ENetProtocolConnect, channelCount), &count, sizeof count);
        return bytes;
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"a connect one byte short", cut(ConnectDatagram(11), 4 + sizeof(ENetProtocolConnect) - 1), false},
        {"a connect's command header alone", cut(ConnectDatagram(12), 4 + sizeof(ENetProtocolCommandHeader)), false},
        {"no channel", withChannels(13, 0), false},
        {"a channel more than ENet allows", withChannels(14, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT + 1), false},
        {"a channel count in the wrong byte order", withChannels(15, 0x02000000), false},
        {"one channel", withChannels(16, ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT), true},
        {"as many channels as ENet allows", withChannels(17, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT), true},
    };
    ENetAddress from{};
    const ENetSocket asker = BoundSocket(MachineAddress(2), 0, &from);
    ASSERT_GE(asker, 0);
    const std::vector<uint8_t> mark(3, 0xAB);
    ENetBuffer marking{const_cast<uint8_t*>(mark.data()), mark.size()};

    ENetAddress at{};
    ASSERT_EQ(0, enet_address_set_host_ip(&at, "127.0.0.1"));
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine(enet_host_create(&at, 4, 2, 0, 0),
                                                                           enet_host_destroy);
    ASSERT_NE(nullptr, machine);
    ENetAddress machineAt{};
    ASSERT_EQ(0, enet_socket_get_address(machine->socket, &machineAt));
    machine->intercept = &ReadsMarks::Intercept;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ENet itself, ") + c.what);
        ReadsMarks::marks = 0;
        ENetBuffer out{const_cast<uint8_t*>(c.datagram.data()), c.datagram.size()};
        ASSERT_EQ(int(c.datagram.size()), enet_socket_send(asker, &machineAt, &out, 1));
        ASSERT_EQ(int(mark.size()), enet_socket_send(asker, &machineAt, &marking, 1));
        ENetEvent event;
        ASSERT_TRUE(WaitFor([&] { return ServiceByHand(machine.get(), &event, 1) >= 0 && ReadsMarks::marks == 1; }));
        size_t began = 0;
        for (size_t i = 0; i < machine->peerCount; ++i) {
            began += machine->peers[i].state != ENET_PEER_STATE_DISCONNECTED ? 1 : 0;
            enet_peer_reset(&machine->peers[i]);
        }
        EXPECT_EQ(c.taken ? 1u : 0u, began);
    }

    Host(4);
    const size_t table = dplay::kLinkTableSize;
    const ENetAddress link = LinkOf(*host_);
    SilentStrangers silent(link, table);
    ASSERT_NO_FATAL_FAILURE(AwaitEveryPlaceHeldBy(silent));
    // A long datagram behind each connect is dropped in the pass that reads
    // the connect; the counts are read under the lock the pass holds.
    const std::vector<uint8_t> behind(5000, 0xAB);
    ENetBuffer after{const_cast<uint8_t*>(behind.data()), behind.size()};
    uint64_t ended = host_->DroppedStrangerCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("the session, ") + c.what);
        const uint64_t dropped = host_->DroppedCount();
        ENetBuffer out{const_cast<uint8_t*>(c.datagram.data()), c.datagram.size()};
        ASSERT_EQ(int(c.datagram.size()), enet_socket_send(asker, &link, &out, 1));
        ASSERT_EQ(int(behind.size()), enet_socket_send(asker, &link, &after, 1));
        ASSERT_TRUE(WaitFor([&] { return host_->DroppedCount() == dropped + 1; }));
        ended += c.taken ? 1 : 0;
        EXPECT_EQ(ended, host_->DroppedStrangerCount());
        EXPECT_EQ(table, host_->HeldPlaceCount());
    }
    enet_socket_destroy(asker);
}

// A joiner's link is a stranger's from its handshake until its hello, and a
// busy machine can hold the joiner back meanwhile. A flood from another
// address fills the rest of the table and asks for more: the flood's own
// links give way, never the joiner's, which says hello and is welcomed.
TEST_F(SessionPlaces, AJoinersLinkIsNotTakenForAStrangerOfAFloodFromElsewhere) {
    config_.helloTimeoutMs = 60000;
    config_.peerTimeoutMs = 60000;
    Host(4);
    const size_t table = dplay::kLinkTableSize;
    const ENetAddress link = LinkOf(*host_);
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> joiner(enet_host_create(nullptr, 1, 2, 0, 0),
                                                                          enet_host_destroy);
    ASSERT_NE(nullptr, joiner);
    ENetPeer* joinerLink = LinkByHand(joiner.get(), *host_);
    ASSERT_NE(nullptr, joinerLink);
    ASSERT_TRUE(WaitFor([&] { return host_->StrangerCount() == 1; }));

    SilentStrangers flood(link, table - 1, MachineAddress(2));
    ASSERT_TRUE(flood.Began());
    ASSERT_TRUE(WaitFor([&] {
        return flood.linked == int(table) - 1 && host_->StrangerCount() == table && host_->HandshakeCount() == 0;
    })) << host_->StrangerCount();
    ENetAddress from{};
    const ENetSocket asker = BoundSocket(MachineAddress(2), 0, &from);
    ASSERT_GE(asker, 0);
    const uint64_t before = host_->DroppedStrangerCount();
    for (uint32_t id = 1; id <= 4; ++id) {
        std::vector<uint8_t> connect = ConnectDatagram(id);
        ENetBuffer out{connect.data(), connect.size()};
        ASSERT_EQ(int(connect.size()), enet_socket_send(asker, &link, &out, 1));
    }
    ASSERT_TRUE(WaitFor([&] { return host_->DroppedStrangerCount() == before + 4; }))
        << host_->DroppedStrangerCount() - before;

    SendByHand(joiner.get(), joinerLink, HelloTo(*host_, 0, dplay::Guid::Generate()));
    dplay::Packet answer;
    ASSERT_TRUE(AnswerByHand(joiner.get(), &answer)) << "the joiner's link was ended";
    EXPECT_EQ(dplay::PacketKind::Welcome, answer.kind);
    enet_socket_destroy(asker);
}

// A link refused at its hello holds its place only while its refusal is
// delivered: one whose machine never acknowledges it (as one that fakes
// acknowledgements does not either) is ended at the hello deadline, rather
// than held for as long as ENet goes on sending to it (the player timeout,
// here a minute), and meanwhile a new link would take its place.
TEST_F(SessionPlaces, ALinkRefusedAtItsHelloHoldsNoPlaceOnceItsRefusalIsOverdue) {
    config_.peerTimeoutMs = 60000;
    config_.helloTimeoutMs = 1000;
    Host(4);
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine(enet_host_create(nullptr, 1, 2, 0, 0),
                                                                           enet_host_destroy);
    ASSERT_NE(nullptr, machine);
    ENetPeer* peer = LinkByHand(machine.get(), *host_);
    ASSERT_NE(nullptr, peer);
    ASSERT_TRUE(WaitFor([&] { return host_->HandshakeCount() == 0 && host_->StrangerCount() == 1; }));
    dplay::Packet hello = HelloTo(*host_);
    hello.instance = dplay::Guid::Generate();
    const uint64_t before = host_->DroppedStrangerCount();
    SendByHand(machine.get(), peer, hello);
    // From here on the machine reads nothing and acknowledges nothing.
    EXPECT_TRUE(WaitFor([&] { return host_->HeldPlaceCount() == 0; })) << host_->HeldPlaceCount() << " held";
    EXPECT_EQ(before + 1, host_->DroppedStrangerCount());
}

// Two joiners wait in line for a full session; two places come free, and
// the first is welcomed and has yet to make its player. Its welcome holds
// one of the places, and it no longer stands before the second: the second
// gets the other place.
TEST_F(SessionPlaces, AWelcomedJoinerInTheLineHoldsOnePlaceNotTwo) {
    plat::ScopedManualClock clock(1000);
    Host(3);
    std::vector<dplay::PlayerId> occupants;
    std::vector<std::unique_ptr<dplay::Session>> occupying;
    for (int i = 0; i < 2; ++i) {
        occupying.push_back(Open(0, MachineAddress(2 + i)));
        dplay::PlayerId id = 0;
        ASSERT_EQ(Error::Ok, JoinWithPlayer(*occupying.back(), "occupant", &id));
        occupants.push_back(id);
    }
    ENetAddress at{};
    ASSERT_EQ(0, enet_address_set_host_ip(&at, MachineAddress(4).c_str()));
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> first(enet_host_create(&at, 1, 2, 0, 0),
                                                                         enet_host_destroy);
    ASSERT_NE(nullptr, first);
    const dplay::Guid firstName = dplay::Guid::Generate();
    dplay::Packet answer;
    ENetPeer* firstLink = LinkByHand(first.get(), *host_);
    ASSERT_NE(nullptr, firstLink);
    SendByHand(first.get(), firstLink, HelloTo(*host_, 0, firstName));
    ASSERT_TRUE(WaitFor([&] { return host_->WaitingJoinerCount() == 1; }));
    auto second = Open(0, MachineAddress(5));
    EXPECT_EQ(Error::NoNewPlayers, JoinWithPlayer(*second, "second"));
    ASSERT_EQ(2u, host_->WaitingJoinerCount());

    for (dplay::PlayerId id : occupants)
        ASSERT_EQ(Error::Ok, host_->DropPlayer(id));
    // Asks again from a new port of its address, so that nothing the first
    // link was sent is read as the answer.
    const std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> again(enet_host_create(&at, 1, 2, 0, 0),
                                                                         enet_host_destroy);
    ASSERT_NE(nullptr, again);
    ENetPeer* againLink = LinkByHand(again.get(), *host_);
    ASSERT_NE(nullptr, againLink);
    SendByHand(again.get(), againLink, HelloTo(*host_, 0, firstName));
    ASSERT_TRUE(AnswerByHand(again.get(), &answer));
    ASSERT_EQ(dplay::PacketKind::Welcome, answer.kind);
    second->Close();
    EXPECT_EQ(Error::Ok, JoinWithPlayer(*second, "second"));
}

// The counts of the link table take in every place it holds, to the last
// place of a full table: a player's link, strangers linked and silent, and
// handshakes that a stranger never finishes.
TEST_F(SessionPlaces, TheLinkTableIsCountedToItsLastPlace) {
    config_.helloTimeoutMs = 60000;
    config_.peerTimeoutMs = 60000;
    Host(4);
    auto member = Open();
    ASSERT_EQ(Error::Ok, JoinWithPlayer(*member, "member"));
    EXPECT_EQ(1u, host_->HeldPlaceCount());
    EXPECT_EQ(0u, host_->HandshakeCount());

    constexpr size_t kLinked = 40;
    SilentStrangers silent(LinkOf(*host_), kLinked);
    ASSERT_TRUE(silent.Began());
    ASSERT_TRUE(WaitFor([&] {
        return silent.linked == int(kLinked) && host_->StrangerCount() == kLinked && host_->HandshakeCount() == 0;
    })) << host_->StrangerCount() << " strangers at the host";
    EXPECT_EQ(1 + kLinked, host_->HeldPlaceCount());

    // Connects that are never acknowledged fill the rest of the table.
    const size_t handshakes = dplay::kLinkTableSize - 1 - kLinked;
    const ENetSocket asker = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_GE(asker, 0);
    const ENetAddress link = LinkOf(*host_);
    for (uint32_t id = 1; id <= handshakes; ++id) {
        std::vector<uint8_t> connect = ConnectDatagram(id);
        ENetBuffer out{connect.data(), connect.size()};
        ASSERT_EQ(int(connect.size()), enet_socket_send(asker, &link, &out, 1));
    }
    ASSERT_TRUE(WaitFor([&] { return host_->StrangerCount() == kLinked + handshakes; }))
        << host_->StrangerCount() << " strangers at the host";
    EXPECT_EQ(handshakes, host_->HandshakeCount());
    EXPECT_EQ(dplay::kLinkTableSize, host_->HeldPlaceCount());
    EXPECT_EQ(0u, host_->DroppedStrangerCount());
    enet_socket_destroy(asker);
}

// The links that an address was welcomed on and that have yet to make their
// players are counted for that address alone: another address's welcomes
// beside them do not add to its count.
TEST_F(SessionPlaces, WelcomesArePromisedToEachAddressApart) {
    config_.helloTimeoutMs = 60000;
    config_.peerTimeoutMs = 60000;
    // A place for each welcome.
    Host(6);
    struct Step {
        int machine; // MachineAddress
        size_t most; // the most promised to one address once it is welcomed
    };
    const Step steps[] = {{2, 1}, {3, 1}, {2, 2}, {4, 2}, {3, 2}};
    std::vector<std::unique_ptr<ENetHost, decltype(&enet_host_destroy)>> machines;
    for (const Step& step : steps) {
        SCOPED_TRACE("a link from " + MachineAddress(step.machine));
        ENetAddress at{};
        ASSERT_EQ(0, enet_address_set_host_ip(&at, MachineAddress(step.machine).c_str()));
        machines.emplace_back(enet_host_create(&at, 1, 2, 0, 0), enet_host_destroy);
        ASSERT_NE(nullptr, machines.back());
        ENetPeer* link = LinkByHand(machines.back().get(), *host_);
        ASSERT_NE(nullptr, link);
        SendByHand(machines.back().get(), link, HelloTo(*host_, 0, dplay::Guid::Generate()));
        dplay::Packet answer;
        ASSERT_TRUE(AnswerByHand(machines.back().get(), &answer));
        ASSERT_EQ(dplay::PacketKind::Welcome, answer.kind);
        EXPECT_EQ(step.most, host_->MostPromisedToOneAddress());
    }
}

} // namespace

// A machine at one address with links to the host made by hand, each of
// which may say hello and make a player before it asks to rejoin as a player
// that does not exist; from then on it reads and acknowledges nothing, so
// that the host's refusal is never delivered.
class RejoinsOfNobody {
public:
    enum class Before { Nothing, Hello, Player };

    RejoinsOfNobody(const std::string& address, size_t links)
        : machine_(nullptr, enet_host_destroy), links_(links) {
        ENetAddress at{};
        if (enet_address_set_host_ip(&at, address.c_str()) == 0)
            machine_.reset(enet_host_create(&at, links, 2, 0, 0));
    }

    // Links every link (its handshake finished at the host too), then sends
    // on each what comes `before`, each answer awaited, and the rejoin.
    ::testing::AssertionResult Rejoin(const dplay::Session& host, Before before) {
        if (!machine_)
            return ::testing::AssertionFailure() << "no machine";
        const ENetAddress link = LinkOf(host);
        std::vector<ENetPeer*> peers;
        for (size_t i = 0; i < links_; ++i)
            peers.push_back(enet_host_connect(machine_.get(), &link, 2, 0));
        size_t linked = 0;
        if (!WaitFor([&] {
                ENetEvent event;
                while (ServiceByHand(machine_.get(), &event, 1) > 0)
                    linked += event.type == ENET_EVENT_TYPE_CONNECT ? 1 : 0;
                enet_host_flush(machine_.get());
                return linked == links_ && host.HandshakeCount() == 0 && host.HeldPlaceCount() == links_;
            }))
            return ::testing::AssertionFailure() << linked << " linked, " << host.HeldPlaceCount() << " held";
        dplay::Packet answer;
        for (ENetPeer* peer : peers) {
            if (before == Before::Nothing)
                break;
            SendByHand(machine_.get(), peer, HelloTo(host, 0, dplay::Guid::Generate()));
            if (!AnswerByHand(machine_.get(), &answer) || answer.kind != dplay::PacketKind::Welcome)
                return ::testing::AssertionFailure() << "the hello was not welcomed";
            if (before == Before::Hello)
                continue;
            dplay::Packet create;
            create.kind = dplay::PacketKind::CreatePlayer;
            create.player.name = "by hand";
            SendByHand(machine_.get(), peer, create);
            if (!AnswerByHand(machine_.get(), &answer) || answer.kind != dplay::PacketKind::PlayerCreated)
                return ::testing::AssertionFailure() << "no player was made";
        }
        dplay::Packet rejoin;
        rejoin.kind = dplay::PacketKind::Rejoin;
        rejoin.instance = HelloTo(host).instance;
        rejoin.id = 0x7777; // nobody's
        for (ENetPeer* peer : peers)
            QueueByHand(peer, rejoin);
        enet_host_flush(machine_.get());
        return ::testing::AssertionSuccess();
    }

private:
    std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine_;
    size_t links_;
};

// Links that ask to rejoin as nobody are refused, and a refused link gives
// way as one refused at its hello does, whatever it sent before: it gives
// way at once to a connect that needs its place, and a welcome or a player
// it had holds no place of the session. A joiner of another address gets in
// at its first try, while the refused links' machine acknowledges nothing
// (so that ENet would hold them for the player timeout).
TEST_F(SessionPlaces, LinksRefusedAtTheirRejoinGiveWayAsARefusedHelloDoes) {
    const dplay::Config defaults;
    struct Case {
        const char* what;
        size_t links;
        RejoinsOfNobody::Before before;
        int room;
        uint32_t peerTimeoutMs;
    };
    const Case cases[] = {
        {"every place of the table, at the default timeouts", dplay::kLinkTableSize, RejoinsOfNobody::Before::Nothing,
         4, defaults.peerTimeoutMs},
        {"every place of the table, at a player timeout of 30 s", dplay::kLinkTableSize,
         RejoinsOfNobody::Before::Nothing, 4, 30000},
        {"a welcomed link, in the session's last place", 1, RejoinsOfNobody::Before::Hello, 2, defaults.peerTimeoutMs},
        {"a member's link, with the session's last player", 1, RejoinsOfNobody::Before::Player, 2,
         defaults.peerTimeoutMs},
    };
    Recorder recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.Clear();
        config_.peerTimeoutMs = c.peerTimeoutMs;
        config_.pingIntervalMs = defaults.pingIntervalMs;
        config_.joinTimeoutMs = defaults.joinTimeoutMs;
        config_.helloTimeoutMs = defaults.helloTimeoutMs;
        Host(c.room);
        RejoinsOfNobody machine(MachineAddress(2), c.links);
        const uint64_t dropped = host_->DroppedCount();
        ASSERT_TRUE(machine.Rejoin(*host_, c.before));
        ASSERT_TRUE(WaitFor([&] { return host_->DroppedCount() == dropped + c.links; }))
            << host_->DroppedCount() - dropped << " rejoins refused";
        auto joiner = Open(0, MachineAddress(3));
        EXPECT_EQ(Error::Ok, JoinWithPlayer(*joiner, "joiner"));
        EXPECT_EQ(1u, HostPlayers());
        // A player's link that ends is traced with its cause.
        const bool player = c.before == RejoinsOfNobody::Before::Player;
        EXPECT_EQ(player ? 1u : 0u, recorder.CountTraces(") ended: the host refused it"));
        EXPECT_EQ(player ? 1u : 0u, recorder.CountTraces("dplay: the link of player "));
        joiner.reset();
        host_.reset();
    }
}
