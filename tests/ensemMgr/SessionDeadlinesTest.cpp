// The deadlines of the link table's places: a welcomed joiner has the join
// timeout beside the hello timeout to make its player, and a handshake in a
// place that was freed for it has a hello deadline of its own. Each is seen
// against a witness whose deadline the host passes first, never against a
// clock of the test's.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dplay/Session.h"
#include "tests/ensemMgr/SessionTestSupport.h"

using namespace sessiontest;
using dplay::Error;

namespace {

class SessionDeadlines : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = LoopbackConfig(FreeUdpPort());
        // Nothing else of the host ends a link while a test runs.
        config_.peerTimeoutMs = 60000;
    }

    std::unique_ptr<dplay::Session> Open(const std::string& address) const {
        dplay::Config config = config_;
        config.linkAddress = address;
        auto s = std::make_unique<dplay::Session>(config);
        const auto lan = dplay::EnumConnections().front();
        EXPECT_EQ(Error::Ok, s->InitializeConnection(lan.address.data(), lan.address.size()));
        return s;
    }

    void Host() {
        host_ = Open("");
        dplay::SessionDesc desc;
        desc.application = TestApplication();
        desc.name = "melee";
        desc.maxPlayers = 4;
        desc.flags = dplay::kKeepAlive | dplay::kMigrateHost;
        ASSERT_EQ(Error::Ok, host_->Create(desc));
        dplay::PlayerId id = 0;
        ASSERT_EQ(Error::Ok, host_->CreatePlayer("host", {0, 0, 0, 0}, nullptr, &id));
    }

    dplay::Config config_;
    std::unique_ptr<dplay::Session> host_;
};

// A welcomed joiner that holds its player back past the hello timeout, but
// within the join timeout beside it, keeps its link and makes its player.
// The witness is a silent link made after the joiner's: once the host ends
// it for never saying hello, the joiner's link is past its hello timeout
// too.
TEST_F(SessionDeadlines, AWelcomedJoinerHasTheJoinTimeoutToMakeItsPlayer) {
    // The host's deadlines; the joiner waits for its answers as usual.
    const dplay::Config usual = config_;
    config_.helloTimeoutMs = 500;
    config_.joinTimeoutMs = 60000;
    Host();
    config_ = usual;
    auto joiner = Open(MachineAddress(2));
    dplay::ScannedSession found;
    ASSERT_TRUE(ScanFor(*joiner, TestApplication(), "melee", &found));
    ASSERT_EQ(Error::Ok, joiner->Join(found.desc.instance, ""));

    SilentStrangers witness(LinkOf(*host_), 1, MachineAddress(3));
    ASSERT_TRUE(witness.Began());
    ASSERT_TRUE(WaitFor([&] { return witness.told == 1; }));
    EXPECT_EQ(1u, host_->DroppedStrangerCount()) << "the joiner's link was ended";
    EXPECT_EQ(1u, host_->HeldPlaceCount());
    dplay::PlayerId id = 0;
    EXPECT_EQ(Error::Ok, joiner->CreatePlayer("joiner", {0, 0, 0, 0}, nullptr, &id));
    EXPECT_TRUE(HostHasPlayer(*host_, id));
}

// Every place of the table holds a handshake that is never finished, and
// the host's thread is held past their hello deadline while a new connect
// comes. Once let go, it frees the oldest handshake's place for the connect
// and ends the others at their deadline, in one pass; the new handshake in
// the freed place has its own deadline, which has just begun.
TEST_F(SessionDeadlines, AHandshakeInAFreedPlaceHasAHelloDeadlineOfItsOwn) {
    config_.helloTimeoutMs = 2000;
    Host();
    const size_t table = dplay::kLinkTableSize;
    const ENetAddress link = LinkOf(*host_);
    ENetAddress from{};
    const ENetSocket flood = BoundSocket(MachineAddress(2), 0, &from);
    ASSERT_GE(flood, 0);
    const ENetSocket asker = BoundSocket(MachineAddress(3), 0, &from);
    ASSERT_GE(asker, 0);
    auto connect = [&](ENetSocket socket, uint32_t id) {
        std::vector<uint8_t> bytes = ConnectDatagram(id);
        ENetBuffer out{bytes.data(), bytes.size()};
        return enet_socket_send(socket, &link, &out, 1) == int(bytes.size());
    };
    for (uint32_t id = 1; id <= table; ++id)
        ASSERT_TRUE(connect(flood, id));
    // Counted under the lock a whole pass holds: every handshake's clock is
    // running.
    ASSERT_TRUE(WaitFor([&] { return host_->HandshakeCount() == table; })) << host_->HandshakeCount();
    ENetAddress scan{};
    ASSERT_EQ(0, enet_address_set_host_ip(&scan, "127.0.0.1"));
    scan.port = config_.scanPort;
    {
        NetworkThreadHold hold;
        std::vector<uint8_t> junk(3, 0xAB);
        ENetBuffer out{junk.data(), junk.size()};
        ASSERT_EQ(3, enet_socket_send(asker, &scan, &out, 1));
        ASSERT_TRUE(hold.WaitHeld());
        ASSERT_TRUE(connect(asker, uint32_t(table) + 1));
        // Past every handshake's deadline, however much longer it is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(config_.helloTimeoutMs * 3 / 2));
    }
    ASSERT_TRUE(WaitFor([&] { return host_->DroppedStrangerCount() >= table; }));
    EXPECT_EQ(1u, host_->HandshakeCount()) << "the new handshake was ended with the old ones";
    EXPECT_EQ(uint64_t(table), host_->DroppedStrangerCount());
    enet_socket_destroy(flood);
    enet_socket_destroy(asker);
}

} // namespace
