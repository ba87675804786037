#pragma once
// The fixture of the session tests on loopback (SessionLoopback): a host and
// members of the test's own making, with the addresses strangers send to.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dplay/Session.h"
#include "tests/ensemMgr/SessionTestSupport.h"

namespace sessiontest {

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SessionLoopback : public ::testing::Test {
protected:
    void SetUp() override { config_ = LoopbackConfig(FreeUdpPort()); }

    std::unique_ptr<dplay::Session> Open() {
        auto s = std::make_unique<dplay::Session>(config_);
        const auto lan = dplay::EnumConnections().front();
        EXPECT_EQ(dplay::Error::Ok, s->InitializeConnection(lan.address.data(), lan.address.size()));
        return s;
    }

    // A host with its player, and `count` members that joined with theirs.
    void StartSession(int members, const std::string& password = "",
                      uint32_t flags = dplay::kKeepAlive | dplay::kMigrateHost) {
        host_ = Open();
        dplay::SessionDesc desc;
        desc.application = TestApplication();
        desc.name = "melee";
        desc.maxPlayers = 4;
        desc.flags = flags;
        desc.password = password;
        ASSERT_EQ(dplay::Error::Ok, host_->Create(desc));
        ASSERT_EQ(dplay::Error::Ok, host_->CreatePlayer("host", {1, 0, 0, 0}, nullptr, &hostId_));
        for (int i = 0; i < members; ++i) {
            auto member = Open();
            dplay::ScannedSession found;
            ASSERT_TRUE(ScanFor(*member, TestApplication(), "melee", &found));
            ASSERT_EQ(dplay::Error::Ok, member->Join(found.desc.instance, password));
            dplay::PlayerId id = 0;
            ASSERT_EQ(dplay::Error::Ok, member->CreatePlayer("member" + std::to_string(i), {0, 0, 0, 0}, nullptr, &id));
            members_.push_back(std::move(member));
            memberIds_.push_back(id);
        }
    }

    // The host's link on loopback, where strangers send.
    ENetAddress HostLink() const { return LinkOf(*host_); }
    // The scan port on loopback.
    ENetAddress ScanPort() const {
        ENetAddress scan{};
        enet_address_set_host_ip(&scan, "127.0.0.1");
        scan.port = config_.scanPort;
        return scan;
    }

    // Takes messages until one that is not a system message, skipping none.
    static bool Next(dplay::Session& s, dplay::Incoming* out, uint32_t ms = kHangMs) {
        return WaitFor([&] { return s.Receive(out) == dplay::Error::Ok; }, ms);
    }

    dplay::Config config_;
    std::unique_ptr<dplay::Session> host_;
    dplay::PlayerId hostId_ = 0;
    std::vector<std::unique_ptr<dplay::Session>> members_;
    std::vector<dplay::PlayerId> memberIds_;
};

} // namespace sessiontest
