// The program's transport over the library's exports: the library's own
// notices reach the network layer as notices about their player, without a
// failed check of the library, and a peer's game message with its sender.
#include <gtest/gtest.h>

#include <vector>

#include "net/NetworkFraming.h"
#include "net/NetworkIO.h"
#include "tests/ensemMgr/EnsemFixture.h"
#include "tests/ensemMgr/SessionTestSupport.h"

using namespace sessiontest;

namespace {

// Binds the library's transport for the program's one and unbinds it after.
class BoundTransport {
public:
    explicit BoundTransport(Qev_MultiPlayer* object) { BindEnsemTransport(object); }
    ~BoundTransport() { BindEnsemTransport(nullptr); }
};

using EnsemProgramTransport = EnsemFixture;

TEST_F(EnsemProgramTransport, NoticesAndGameMessagesComeThroughWithoutAFailedCheck) {
    Recorder recorder;
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    BoundTransport bound(host);
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    const DPID ann = member->GetLocalPlayer()->DpId();
    ASSERT_TRUE(WaitForQueue(*host, 1));

    NetworkTransport& transport = TheEnsemTransport();
    NetworkTransport::Message m;
    ASSERT_TRUE(transport.Receive(&m));
    EXPECT_EQ(NetworkTransport::Message::PLAYER_ADDED, m.kind);
    EXPECT_EQ(ann, m.subject);
    EXPECT_EQ(0u, m.from);

    const uint8_t payload = 7;
    const std::vector<uint8_t> bytes = netframe::Frame(netframe::MESSENGER_MSG, &payload, 1);
    CMessage game;
    ASSERT_TRUE(game.Create(ann, bytes.data(), int(bytes.size())));
    member->SendGuaranteedMsgToPlayer(&game, LocalPlayerId());
    // The message is in before the member leaves: a leave on the heels of a
    // send may part the link before the send went out.
    ASSERT_TRUE(WaitForQueue(*host, 1));
    ASSERT_TRUE(member->LeaveGame());
    ASSERT_TRUE(WaitForQueue(*host, 2));
    ASSERT_TRUE(transport.Receive(&m));
    EXPECT_EQ(NetworkTransport::Message::GAME, m.kind);
    EXPECT_EQ(ann, m.from);
    EXPECT_EQ(bytes, m.bytes);
    ASSERT_TRUE(transport.Receive(&m));
    EXPECT_EQ(NetworkTransport::Message::PLAYER_DELETED, m.kind);
    EXPECT_EQ(ann, m.subject);
    EXPECT_FALSE(transport.Receive(&m));

    EXPECT_TRUE(recorder.Checks().empty()) << recorder.Checks().front();
}

} // namespace
