// The library's transport and exported functions on loopback, with the
// host in the library's own transport and a member in a second transport
// of the same process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ensemMgr/EnsemMgrApp.h"
#include "tests/ensemMgr/EnsemFixture.h"
#include "tests/ensemMgr/SessionTestSupport.h"

using namespace sessiontest;

namespace {

// Joins four bytes with the lowest first, so the result does not depend on the machine's byte
// order or on how p is aligned. Bytes 2C 01 00 00 give 0x12C, which is 300. The caller must make
// sure that at + 4 bytes are there.
uint32_t Word(const unsigned char* p, int at = 0) {
    p += at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Lays out eight bytes, type first and value second, each with its low byte first, so that Word
// reads them back at 0 and 4. Type 12 with value 100 becomes 0C 00 00 00 64 00 00 00. The sender
// must already be in a session, since its local player's id is read here.
void SendGame(Qev_DirectPlay& from, DPID to, uint32_t type, uint32_t value, bool guaranteed) {
    unsigned char bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(type >> (8 * i));
        bytes[4 + i] = uint8_t(value >> (8 * i));
    }
    CMessage m;
    // A failed ASSERT in a helper returns from the helper alone: the calling test is marked as
    // failed but runs on.
    ASSERT_TRUE(m.Create(from.GetLocalPlayer()->DpId(), bytes, 8));
    if (guaranteed)
        from.SendGuaranteedMsgToPlayer(&m, to);
    else
        from.SendMsgToPlayer(&m, to);
}

using EnsemLibrary = EnsemFixture;

TEST_F(EnsemLibrary, ProvidersListTheLanOneAvailableAndTheOthersNot) {
    Qev_DirectPlay* t = OpenLibrary();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(4, t->ServiceProviderCount());
    EXPECT_NE(nullptr, std::strstr(t->GetServiceProvider(0)->GetName(), "IPX"));
    EXPECT_TRUE(t->GetServiceProvider(0)->IsAvailable());
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(t->GetServiceProvider(i)->IsAvailable());
    EXPECT_TRUE(IsDPlayIPXAvailable());
    EXPECT_FALSE(IsDPlayTCPAvailable());
    EXPECT_FALSE(IsDPlayModemAvailable());
    EXPECT_FALSE(IsDPlaySerialAvailable());

    // A transport of the test's own, apart from the one the exported functions work on, so its
    // failed attempts leave that one alone.
    auto other = std::make_unique<Qev_DirectPlay>();
    ASSERT_TRUE(other->Init());
    // The name is matched with its case: the same name in lower case must find no provider and
    // leave the transport unconnected.
    std::string lower = dplay::kLanProviderName;
    for (char& c : lower)
        c = char(std::tolower(c));
    EXPECT_FALSE(other->InitServiceProviderByName(lower.c_str()));
    EXPECT_FALSE(other->IsConnectionEstablished());
    // Provider 1 is among the three listed as not available, so choosing it by its pointer must
    // fail too.
    EXPECT_FALSE(other->InitServiceProvider(other->GetServiceProvider(1)));
}

TEST_F(EnsemLibrary, HostAndMemberSeeEachOthersPlayers) {
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    EXPECT_NE(0u, GetEnsemThreadID());
    EXPECT_TRUE(PlayerIsHost());
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    EXPECT_FALSE(member->PlayerIsHost());
    // The member is checked at once, because its join returns with the host already listed. The
    // host hears of the member on its receive thread, so its side is checked further down, after a
    // wait.
    ASSERT_EQ(1, member->RemotePlayerCount());
    EXPECT_STREQ("host", member->GetRemotePlayer(0)->GetName());
    EXPECT_EQ(LocalPlayerId(), member->GetRemotePlayer(0)->DpId());
    EXPECT_FALSE(member->GetRemotePlayer(0)->IsReady());

    ASSERT_TRUE(WaitForQueue(*host, 1));
    CMessage* added = nullptr;
    ASSERT_TRUE(ReceiveMsg(&added, FALSE));
    EXPECT_TRUE(added->IsPlayerAddedMsg());
    // Bytes 8 to 11 of a player-added message hold the id of the player who came in.
    EXPECT_EQ(member->GetLocalPlayer()->DpId(), Word(added->GetBuffer(), 8));
    // A message taken with FALSE has left the queue and belongs to the caller, who must delete it.
    delete added;
    ASSERT_EQ(1, host->RemotePlayerCount());
    EXPECT_STREQ("ann", host->GetPlayerName(member->GetLocalPlayer()->DpId()));
    EXPECT_FALSE(host->AllRemotePlayersReady());
    // With one remote player, this single flag decides the answer of AllRemotePlayersReady, which
    // is false before the call and true after it.
    EXPECT_TRUE(host->SetPlayerReady(member->GetLocalPlayer()->DpId(), TRUE));
    EXPECT_TRUE(host->AllRemotePlayersReady());
}

// A joiner lists the session's players once its layer has taken them in;
// the notice of a player who came in meanwhile still waits behind that list.
// Taken as a newcomer it recorded that player twice, and the session, full
// by count, then refused the next player: a four-program game started with
// one player twice and another missing.
TEST_F(EnsemLibrary, TheNoticeOfAPlayerAlreadyListedMakesNoSecondRecord) {
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    auto ann = Member("ann");
    ASSERT_NE(nullptr, ann);
    // Ann's receive thread sleeps while bob comes in, as a joiner's does
    // until its own player is made.
    plat::Event* wake = ann->Layer()->ReceiveEvent();
    ASSERT_NE(nullptr, wake);
    ann->Layer()->SetReceiveEvent(nullptr);
    auto bob = Member("bob");
    ASSERT_NE(nullptr, bob);
    // The wait asks the layer and not the transport, whose own list stands still while its receive
    // thread has no event to wake it.
    ASSERT_TRUE(WaitFor([&] {
        std::vector<dplay::PlayerInfo> players;
        ann->Layer()->EnumPlayers(&players);
        return players.size() == 2;
    }));
    // Takes the host and bob from the layer's list while bob's notice is still unread. This order
    // is what the test needs: the notice must meet a record that is already there.
    ASSERT_TRUE(ann->RefreshPlayers());
    ASSERT_EQ(2, ann->RemotePlayerCount());
    // With its event back, the thread can read bob's old notice. Cy joins next, so the thread has
    // a newer notice to handle after it, and the wait for cy's message also covers bob's.
    ann->Layer()->SetReceiveEvent(wake);

    auto cy = Member("cy");
    ASSERT_NE(nullptr, cy);
    ASSERT_TRUE(WaitForQueue(*ann, 1));
    std::vector<DPID> ids;
    for (const SessionPlayer& p : ann->RemotePlayerRecords())
        ids.push_back(p.DpId());
    std::sort(ids.begin(), ids.end());
    // Comparing whole lists catches both a player recorded twice and one left out: bob twice would
    // give four ids against three. The ids found are sorted, so this list must be in rising order,
    // which here is the order of joining.
    const std::vector<DPID> expected = {LocalPlayerId(), bob->GetLocalPlayer()->DpId(), cy->GetLocalPlayer()->DpId()};
    EXPECT_EQ(expected, ids);
    // Only cy's notice is passed on to the program.
    EXPECT_EQ(1u, ann->QueuedCount());
    CMessage* m = nullptr;
    ASSERT_TRUE(ann->ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsPlayerAddedMsg());
    EXPECT_EQ(cy->GetLocalPlayer()->DpId(), Word(m->GetBuffer(), 8));
    delete m;
    // The members leave before the host detaches, so that none of them is left behind to take over
    // as host.
    cy->LeaveGame();
    bob->LeaveGame();
    ann->LeaveGame();
    host->DetachSession();
}

TEST_F(EnsemLibrary, MessagesComeOutFirstInFirstOutAndPeekingLeavesThem) {
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    // The first message is the notice that ann came in. It is taken off here so that the queue
    // then holds the game messages alone.
    ASSERT_TRUE(WaitForQueue(*host, 1));
    CMessage* m = nullptr;
    ASSERT_TRUE(ReceiveMsg(&m, FALSE));
    delete m;

    for (uint32_t i = 0; i < 3; ++i)
        SendGame(*member, LocalPlayerId(), 12, 100 + i, true);
    ASSERT_TRUE(WaitForQueue(*host, 3));
    CMessage* first = nullptr;
    CMessage* again = nullptr;
    // Peeking hands out the queue's own message: both calls must give the same pointer, and
    // neither result may be deleted here. The loop below still finds value 100 first, which shows
    // that the two peeks removed nothing.
    ASSERT_TRUE(ReceiveMsg(&first, TRUE));
    ASSERT_TRUE(ReceiveMsg(&again, TRUE));
    EXPECT_EQ(first, again);
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(ReceiveMsg(&m, FALSE));
        EXPECT_EQ(100 + i, Word(m->GetBuffer(), 4));
        EXPECT_EQ(member->GetLocalPlayer()->DpId(), m->FromPlayerId());
        delete m;
    }
    // With FALSE on an empty queue the call reports failure, and there is no message to delete.
    EXPECT_FALSE(ReceiveMsg(&m, FALSE));
}

TEST_F(EnsemLibrary, DetachingDeletesWhatWaitsAndTheMemberBecomesHost) {
    Recorder recorder;
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    for (uint32_t i = 0; i < 2; ++i)
        SendGame(*member, LocalPlayerId(), 12, i, true);
    // Three messages are the notice of ann's coming plus the two game messages. All are left
    // unread on purpose, so that DetachSession has to delete them and trace each one.
    ASSERT_TRUE(WaitForQueue(*host, 3));
    host->DetachSession();
    EXPECT_EQ(3u, recorder.CountTraces("Qev_DirectPlay - Message left in queue"));
    EXPECT_EQ(0u, host->QueuedCount());
    EXPECT_FALSE(host->PlayerIsHost());

    // The member gets two messages in a fixed order: first that the old host's player is gone,
    // then that it is the host itself.
    ASSERT_TRUE(WaitForQueue(*member, 2));
    CMessage* m = nullptr;
    ASSERT_TRUE(member->ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsPlayerDeletedMsg());
    delete m;
    ASSERT_TRUE(member->ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsHostMsg());
    delete m;
    EXPECT_TRUE(member->PlayerIsHost());
    EXPECT_EQ(0, member->RemotePlayerCount());
    // With both receive threads ended, none is left to name.
    member->DetachSession();
    EXPECT_EQ(0u, GetEnsemThreadID());
}

TEST_F(EnsemLibrary, AMemberThatLeavesIsGoneForTheHost) {
    Recorder recorder;
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    // Kept before the member leaves, to compare with the id in the host's notice.
    const DPID ann = member->GetLocalPlayer()->DpId();
    EXPECT_TRUE(member->LeaveGame());
    EXPECT_EQ(nullptr, member->GetAttachedSession());
    // Nothing was read in between, so the queue must hold the coming and the going, in that order.
    ASSERT_TRUE(WaitForQueue(*host, 2));
    CMessage* m = nullptr;
    ASSERT_TRUE(ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsPlayerAddedMsg());
    delete m;
    ASSERT_TRUE(ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsPlayerDeletedMsg());
    EXPECT_EQ(ann, Word(m->GetBuffer(), 8));
    delete m;
    EXPECT_EQ(0, host->RemotePlayerCount());
    EXPECT_EQ(0u, recorder.CountTraces("dropped"));
}

// The receive thread takes a player who leaves out of the list at any time:
// a record the program took before stays readable until the session is
// left, and copies taken together never change under it.
TEST_F(EnsemLibrary, ARemotePlayersRecordOutlivesItsPlayerUntilTheSessionIsLeft) {
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    const DPID ann = member->GetLocalPlayer()->DpId();
    ASSERT_TRUE(WaitFor([&] { return host->RemotePlayerCount() == 1; }));
    // Two ways of holding a player are compared: a pointer to the transport's own record, and a
    // vector of copies that belongs to the test.
    SessionPlayer* held = host->GetRemotePlayer(0);
    const std::vector<SessionPlayer> copies = host->RemotePlayerRecords();

    EXPECT_TRUE(member->LeaveGame());
    ASSERT_TRUE(WaitFor([&] { return host->RemotePlayerCount() == 0; }));
    // The receive thread makes the next player's record (where a freed one
    // would be reused first).
    auto next = Member("bob");
    ASSERT_NE(nullptr, next);
    ASSERT_TRUE(WaitFor([&] { return host->RemotePlayerCount() == 1; }));
    // The pointer is read before DetachSession at the end of the test, since the record is kept
    // just until the session is left.
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(ann, held->DpId());
    EXPECT_STREQ("ann", held->GetName());
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(ann, copies[0].DpId());
    EXPECT_STREQ("ann", copies[0].GetName());
    ASSERT_EQ(1u, host->RemotePlayerRecords().size());
    EXPECT_STREQ("bob", host->RemotePlayerRecords()[0].GetName());
    next->LeaveGame();
    host->DetachSession();
}

TEST_F(EnsemLibrary, OnlyTheHostClosesTheSession) {
    Recorder recorder;
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    EXPECT_FALSE(member->SetGameNoJoin());
    EXPECT_EQ(1u, recorder.CountChecks("Only the host on the session can make the session closed\n"));
    // The exported function works on the library's transport, which is the host here, so the call
    // refused to the member succeeds.
    EXPECT_TRUE(SetGameNoJoin());
    dplay::SessionDesc desc;
    ASSERT_EQ(dplay::Error::Ok, host->Layer()->GetSessionDesc(&desc));
    // The mask picks bits 0x200, 0x20 and 0x01 and asks for all three, whatever else is set. Flags
    // of 0x265 would pass, as 0x265 & 0x221 is 0x221, while 0x245 would fail with 0x201.
    EXPECT_EQ(0x221u, desc.flags & 0x221u);
    ASSERT_TRUE(WaitFor([&] { return !member->GetAttachedSession()->IsAvailableToJoin(); }));
    // Member gives null both when the scans do not list the session and when the join is refused,
    // so either way of keeping bob out passes.
    EXPECT_EQ(nullptr, Member("bob"));
}

TEST_F(EnsemLibrary, ScanningWhileAttachedIsRefused) {
    Recorder recorder;
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    BOOL cancelled = TRUE;
    EXPECT_FALSE(host->ScanSessions(&cancelled));
    // The refusal reaches the user as one message box, and the scan leaves the session list empty.
    ASSERT_EQ(1u, recorder.Boxes().size());
    EXPECT_NE(std::string::npos, recorder.Boxes()[0].find("Call DetachSession() first"));
    EXPECT_EQ(0, host->SessionCount());
}

TEST_F(EnsemLibrary, SessionsAreMadeWithKeepAliveUnlessTheSettingsSayNot) {
    struct Case {
        std::string extra;
        uint32_t flags;
    };
    // The two expected values differ in bit 0x40 alone, the one that the setting takes away: 0x44
    // without 0x40 is 0x04.
    for (const Case& c : {Case{"", 0x44u}, Case{"DPlaySessionKeepAlive=0\n", 0x04u}}) {
        Settings(c.extra);
        Qev_DirectPlay* host = Host();
        ASSERT_NE(nullptr, host);
        dplay::SessionDesc desc;
        ASSERT_EQ(dplay::Error::Ok, host->Layer()->GetSessionDesc(&desc));
        EXPECT_EQ(c.flags, desc.flags) << c.extra;
        // Ends the library within the loop, so that the next case opens it again after its own
        // settings have been written.
        ShutdownEnsemMgr();
    }
}

TEST_F(EnsemLibrary, AnUnknownServiceTypeLeavesNoTransport) {
    Recorder recorder;
    EXPECT_FALSE(InitEnsemMgr(2));
    EXPECT_EQ(1u, recorder.CountChecks("Unexpected multi player service type on initialization!"));
    EXPECT_EQ(nullptr, GetEnsemObject());
    // Counted before ReceiveMsg is called, so a failed check in that call cannot be mistaken for
    // this one.
    EXPECT_EQ(1u, recorder.CountChecks("pSMP != 0"));
    CMessage* m = nullptr;
    EXPECT_FALSE(ReceiveMsg(&m, FALSE));
    ShutdownEnsemMgr();
}

TEST_F(EnsemLibrary, SerialSettingsComeFromTheirTables) {
    Recorder recorder;
    Qev_DirectPlay t;
    char text[16];
    DWORD value = 0;
    // Index 8 is the last baud rate and 9 is one past the end. The failed check names the bound,
    // so the table has nine rows.
    ASSERT_TRUE(t.GetSerialSetting(8, SERIAL_BAUDRATE, text, &value));
    EXPECT_STREQ("256000 baud", text);
    EXPECT_EQ(256000u, value);
    EXPECT_FALSE(t.GetSerialSetting(9, SERIAL_BAUDRATE, text, &value));
    EXPECT_EQ(1u, recorder.CountChecks("iIndex < BaudRateCount()"));
    // The value comes from the table's row and is not the index: row 2 of the parities gives 1.
    ASSERT_TRUE(t.GetSerialSetting(2, SERIAL_PARITY, text, &value));
    EXPECT_STREQ("Odd Parity", text);
    EXPECT_EQ(1u, value);
    EXPECT_FALSE(t.GetSerialSetting(0, 7, text, &value));
    EXPECT_EQ(1u, recorder.CountChecks("Unknown type!"));

    void* tcp = nullptr;
    // The connection data is handed to the caller, who gives it back through FreeConnection.
    ASSERT_TRUE(t.CreateTCPIPConnection(&tcp, nullptr));
    t.FreeConnection(tcp);
}

// A member that sends what breaks the library's layouts: each message is
// dropped with a trace line before the program could read it.
TEST_F(EnsemLibrary, PeerMessagesThatBreakTheirLayoutsAreDropped) {
    Recorder recorder;
    Qev_DirectPlay* host = Host();
    ASSERT_NE(nullptr, host);
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    ASSERT_TRUE(WaitForQueue(*host, 1));
    const DPID from = member->GetLocalPlayer()->DpId();
    const uint8_t two[2] = {12, 0};
    // Sent through the layer itself, so that the two bytes go out without a CMessage being made of
    // them. They are too few for the four-byte type at the front of a message.
    ASSERT_EQ(dplay::Error::Ok, member->Layer()->Send(from, LocalPlayerId(), true, two, 2));
    unsigned char chat[kChatMsgSize];
    // Fills the whole message with letters and then writes the type over the first four bytes, so
    // the chat has its full size but no terminating zero.
    std::memset(chat, 'x', sizeof chat);
    chat[0] = CHAT_MSG, chat[1] = chat[2] = chat[3] = 0;
    CMessage unterminated;
    ASSERT_TRUE(unterminated.Create(from, chat, kChatMsgSize));
    member->SendGuaranteedMsg(&unterminated);
    // A well-formed message goes last. Once it has joined ann's notice in the host's queue, the
    // two bad ones before it have been dealt with, and their traces can be counted.
    CMessage ready;
    ASSERT_TRUE(ready.CreateReadyMsg(from));
    member->SendGuaranteedMsg(&ready);

    ASSERT_TRUE(WaitForQueue(*host, 2));
    EXPECT_EQ(2u, recorder.CountTraces("Qev_DirectPlay - dropped a message"));
    CMessage* m = nullptr;
    ASSERT_TRUE(ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsPlayerAddedMsg());
    delete m;
    ASSERT_TRUE(ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsReadyMessage());
    delete m;
}

TEST_F(EnsemLibrary, TheSettingsFileLiesBesideTheLibrary) {
    // An empty path stands for the default place, so this drops the path that SetUp has set.
    TheEnsemMgrApp().SetSettingsPath("");
    const std::string path = TheEnsemMgrApp().SettingsPath();
    EXPECT_EQ(std::string(MERIDANE_BINARY_DIR) + "/ENSEMMGR.INI", path);
}

} // namespace

namespace {

// The program sets its version when its simulation starts, which may be
// after the library's transport was made: the version at each scan, host
// and join is the one that counts. A transport of another version lists
// the session as such and is refused.
TEST_F(EnsemLibrary, TheVersionAtEachScanHostAndJoinIsTheOneThatCounts) {
    // The destructor puts the version back even when a failed ASSERT leaves the test early. The
    // object must be made before the first SetDPlayVersion, because it reads the version to
    // restore at that moment.
    struct Restore {
        DWORD version = Qev_DirectPlay::m_appVersion;
        ~Restore() { SetDPlayVersion(version); }
    } restore;
    SetDPlayVersion(0);
    Qev_DirectPlay* host = OpenLibrary();
    ASSERT_NE(nullptr, host);
    // The transport was opened under version 0 and the session is made under 3. Ann scans and
    // joins under 3 as well, which works only if the session does not carry the earlier 0.
    SetDPlayVersion(3);
    ASSERT_TRUE(host->CreateNewSession("melee", 4, "host", FALSE, nullptr));
    auto member = Member("ann");
    ASSERT_NE(nullptr, member);
    EXPECT_EQ(1, member->RemotePlayerCount());
    // The host takes the member's player in on its own thread.
    ASSERT_TRUE(WaitFor([&] { return host->RemotePlayerCount() == 1; }));

    // The running session keeps the version it was made with, so from here the new transport's 4
    // meets the session's 3.
    SetDPlayVersion(4);
    auto other = std::make_unique<Qev_DirectPlay>();
    ASSERT_TRUE(other->Init() && other->InitServiceProviderByName(dplay::kLanProviderName));
    Session* listed = nullptr;
    // The wait ends with the scan that finds the session, so the pointer comes from the latest
    // list and no later scan can replace it.
    ASSERT_TRUE(WaitFor([&] {
        BOOL cancelled = FALSE;
        other->ScanSessions(&cancelled);
        for (int i = 0; i < other->SessionCount(); ++i)
            if (std::string("melee") == other->GetSession(i)->GetName())
                listed = other->GetSession(i);
        return listed != nullptr;
    }));
    EXPECT_TRUE(listed->IsOtherVersion());
    EXPECT_FALSE(listed->IsAvailableToJoin());
    const GUID guid = *listed->GetGUID();
    EXPECT_FALSE(other->JoinSession(&guid, "bob", FALSE));
    EXPECT_EQ(dplay::Error::OtherVersion, other->LastJoinError());
    // The refused join must leave ann as the host's one remote player.
    EXPECT_EQ(1, host->RemotePlayerCount());
}

} // namespace
