/*
 * Runs the lobby of a network game over the DirectPlay session layer: it finds, hosts or joins a
 * session, exchanges configuration, ready and start messages, and closes the session when play
 * begins. The methods work through one transport pointer, and many give an empty result when it is
 * null. Incoming messages take effect only when ProcessMessages drains the queue and records the
 * start flag, the configuration and the ready marks. NewRound clears those for another round,
 * while EndGame and LeaveSession detach from the session.
 */
#include "net/MatchMaker.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ensemMgr/DirectPlay.h"
#include "ensemMgr/EnsemMgr.h"
#include "ensemMgr/EnsemMgrApp.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "net/NetworkIO.h"

namespace {
// The session layer's bounds on a session's players.
constexpr int MIN_SESSION_PLAYERS = 2;
constexpr int MAX_SESSION_PLAYERS = 8;
std::unique_ptr<MatchMaker> theMatchMaker;
} // namespace

MatchMaker& TheMatchMaker() {
    if (!theMatchMaker)
        theMatchMaker = std::make_unique<MatchMaker>();
    return *theMatchMaker;
}

void DestroyMatchMaker() { theMatchMaker.reset(); }

void InstallMatchMaker(std::unique_ptr<MatchMaker> made) { theMatchMaker = std::move(made); }

// Unlike TheMatchMaker, this never creates the instance, so the result may be null.
MatchMaker* ExistingMatchMaker() { return theMatchMaker.get(); }

// Starts the manager and takes the first service provider whose name contains IPX. A failure
// returns before dplay is assigned, leaving an object that exists but has no transport from here.
MatchMaker::MatchMaker() {
    if (!InitEnsemMgr(ENSEM_DIRECTPLAY)) {
        DebugTrace("InitEnsemMgr() failed\n");
        return;
    }
    DebugTrace("InitEnsemMgr() ok\n");
    auto* transport = dynamic_cast<Qev_DirectPlay*>(GetEnsemObject());
    ASSERT_MSG(transport, "_dplay");
    const char* chosen = nullptr;
    for (int i = 0; i < transport->ServiceProviderCount() && !chosen; ++i) {
        ServiceProvider* sp = transport->GetServiceProvider(i);
        if (sp && sp->GetName() && std::strstr(sp->GetName(), "IPX")) {
            chosen = sp->GetName();
            DebugTrace("found IPX service provider...\n");
        }
    }
    // The manager is already up at this point, but initialized is set only on success, so it has
    // to be shut down here.
    if (!chosen || !transport->InitServiceProviderByName(chosen)) {
        Trace(TRACE_ALWAYS, "Couldn't find IPX service provider\n");
        ShutdownEnsemMgr();
        return;
    }
    dplay = transport;
    initialized = true;
    BindEnsemTransport(dplay);
}

// Uses a transport made elsewhere. initialized is not set here, because the manager was not
// started by this object and ShutDown must not stop it.
MatchMaker::MatchMaker(Qev_DirectPlay& transport) : dplay(&transport) { BindEnsemTransport(dplay); }

MatchMaker::~MatchMaker() { ShutDown(); }

void MatchMaker::ShutDown() {
    DebugTrace("MatchMaker::ShutDown()\n");
    // The binding goes first, because the transport came from the manager that may be shut down
    // next. Clearing initialized afterwards lets the destructor run this again without a second
    // shutdown.
    BindEnsemTransport(nullptr);
    if (initialized) {
        ShutdownEnsemMgr();
        initialized = false;
    }
    dplay = nullptr;
}

// A missing transport and a failed scan both give 0, the same as a scan that finds nothing.
int MatchMaker::ScanSessions() {
    ASSERT(!gameInProgress);
    if (!dplay)
        return 0;
    BOOL userCancel = FALSE;
    if (!dplay->ScanSessions(&userCancel))
        return 0;
    return dplay->SessionCount();
}

const char* MatchMaker::GetSessionName(int index) {
    Session* session = dplay ? dplay->GetSession(index) : nullptr;
    return session && session->GetName() ? session->GetName() : "";
}

int MatchMaker::GetSessionMaxPlayers(int index) {
    Session* session = dplay ? dplay->GetSession(index) : nullptr;
    return session ? session->GetMaxPlayers() : 0;
}

bool MatchMaker::IsSessionOtherVersion(int index) {
    Session* session = dplay ? dplay->GetSession(index) : nullptr;
    return session && session->IsOtherVersion() == TRUE;
}

// Brings the count into 2 to 8: 1 becomes 2, 5 stays 5 and 12 becomes 8.
int MatchMaker::SessionRoom(int players) { return std::clamp(players, MIN_SESSION_PLAYERS, MAX_SESSION_PLAYERS); }

std::vector<std::string> MatchMaker::GetSessionNames() {
    std::vector<std::string> names;
    const int n = ScanSessions();
    for (int i = 0; i < n; ++i)
        names.emplace_back(GetSessionName(i));
    return names;
}

bool MatchMaker::HostGame(const char* playerName, const char* sessionName, int players) {
    ASSERT(!gameInProgress);
    if (!dplay)
        return false;
    // Room for the game's players only: a program that comes when they are
    // all there is refused by the session, never counted in.
    const int room = SessionRoom(players);
    if (!dplay->CreateNewSession(sessionName, room, playerName, FALSE, nullptr)) {
        DebugTrace("CreateNewSession() failed\n");
        return false;
    }
    // Both flags must be set before CloseSession below, which does nothing unless hosting is true
    // and closed is false.
    hosting = true;
    closed = false;
    // A game of one has all its players at once: the session closes before
    // the lobby first looks, or a program that joined in that moment would
    // be counted in and hold the lobby (the session's room is at least 2).
    if (players <= 1)
        CloseSession();
    return true;
}

// Looks only through the sessions the transport already lists and does no scan of its own. Several
// sessions may share the name: a failed join moves on to the next match, and the first success
// ends the search.
bool MatchMaker::JoinGame(const char* playerName, const char* sessionName) {
    ASSERT(!gameInProgress);
    refusedForVersion = false;
    if (!dplay)
        return false;
    for (int i = 0; i < dplay->SessionCount(); ++i) {
        Session* session = dplay->GetSession(i);
        if (!session || !session->GetName() || std::strcmp(session->GetName(), sessionName) != 0)
            continue;
        // A session of another version is refused by the session layer,
        // which says so.
        if (dplay->JoinSession(session->GetGUID(), playerName, FALSE)) {
            joining = true;
            return true;
        }
        // Or-ed in, so a version refusal is remembered even when a later session of the same name
        // fails for another reason.
        refusedForVersion |= dplay->LastJoinError() == dplay::Error::OtherVersion;
        DebugTrace("MatchMaker: JoinGame() failed\n");
    }
    Trace(TRACE_SYSTEM, "MatchMaker: couldn't find specified session\n");
    return false;
}

uint32_t MatchMaker::GameSilenceLimitMs() {
    const int seconds = TheEnsemMgrApp().GetProfileInt("DPLAY", "GameSilenceLimit", DefaultGameSilenceSeconds);
    // A negative setting becomes 0 and the top is one hour; 3600 seconds give 3600000 ms, which
    // fits easily in 32 bits.
    return uint32_t(std::clamp(seconds, 0, 3600)) * 1000u;
}

uint32_t MatchMaker::ReadyTimeoutMs() {
    const int seconds = TheEnsemMgrApp().GetProfileInt("DPLAY", "ReadyTimeout", DefaultReadySeconds);
    return uint32_t(std::clamp(seconds, 0, 3600)) * 1000u;
}

int MatchMaker::GetPlayerCount() { return dplay ? dplay->RemotePlayerCount() : 0; }

// Returns the records by value, so loops over the result keep their own list while players are
// dropped or marked.
std::vector<SessionPlayer> MatchMaker::RemotePlayers() {
    return dplay ? dplay->RemotePlayerRecords() : std::vector<SessionPlayer>();
}

std::string MatchMaker::GetPlayerName(int index) {
    const std::vector<std::string> names = GetPlayerNames();
    return index >= 0 && index < int(names.size()) ? names[size_t(index)] : "";
}

std::vector<std::string> MatchMaker::GetPlayerNames() {
    std::vector<std::string> names;
    for (const SessionPlayer& player : RemotePlayers())
        names.emplace_back(player.GetName() ? player.GetName() : "");
    return names;
}

// Builds four zero bytes and then the value, low byte first: 0x01020304 gives 0 0 0 0 4 3 2 1.
// ProcessMessages knows a configuration by that zero first word, so both must change together.
std::vector<unsigned char> MatchMaker::ConfigBytes(int value) {
    std::vector<unsigned char> bytes(8, 0);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(4 + i)] = uint8_t(uint32_t(value) >> (8 * i));
    return bytes;
}

void MatchMaker::SendConfig(int value) {
    ASSERT_MSG(dplay, "_dplay");
    SessionPlayer* host = dplay->GetLocalPlayer();
    if (!host)
        return;
    const std::vector<unsigned char> bytes = ConfigBytes(value);
    for (const SessionPlayer& player : RemotePlayers()) {
        CMessage msg;
        ASSERT_MSG(msg.Create(host->DpId(), bytes.data(), int(bytes.size())),
                   "msg.Create( hostPlayer->DpId(), buf, bufLen )");
        Trace(0, "host sending config info...");
        // Each lobby message is sent once: it must not be lost.
        dplay->SendGuaranteedMsgToPlayer(&msg, player.DpId());
    }
}

void MatchMaker::SendReady() {
    ASSERT_MSG(dplay, "_dplay");
    SessionPlayer* p = dplay->GetLocalPlayer();
    ASSERT_MSG(p, "p");
    // The local mark is set along with the message to the others; NewRound clears it again.
    p->SetReady(TRUE);
    CMessage msg;
    ASSERT_MSG(msg.CreateReadyMsg(p->DpId()), "msg.CreateReadyMsg( id )");
    dplay->SendGuaranteedMsg(&msg);
    Trace(0, "sending READY msg (DPID=%u)\n", p->DpId());
}

bool MatchMaker::AllPlayersReady() { return dplay && dplay->AllRemotePlayersReady() == TRUE; }

void MatchMaker::StartGame() {
    ASSERT(!gameInProgress);
    ASSERT_MSG(dplay, "_dplay");
    SessionPlayer* local = dplay->GetLocalPlayer();
    if (!local)
        return;
    // No one enters a game that has started.
    CloseSession();
    for (const SessionPlayer& player : RemotePlayers()) {
        CMessage msg;
        ASSERT_MSG(msg.CreateStartMsg(local->DpId()), "msg.CreateStartMsg(localPlayer->DpId())");
        dplay->SendGuaranteedMsgToPlayer(&msg, player.DpId());
    }
}

// Only the host closes the session. closed takes the session layer's answer, so after a failure a
// later call tries again, and after a success further calls do nothing.
void MatchMaker::CloseSession() {
    if (!dplay || !hosting || closed)
        return;
    closed = dplay->SetGameNoJoin() == TRUE;
}

bool MatchMaker::FromMember(unsigned id) {
    for (const SessionPlayer& p : RemotePlayers())
        if (p.DpId() == id)
            return true;
    return false;
}

// The session's host is its first player, the one with the lowest id.
bool MatchMaker::FromHost(unsigned id) {
    // Without this test an unknown sender with an id below all the others would pass as the host.
    if (!FromMember(id))
        return false;
    SessionPlayer* local = dplay->GetLocalPlayer();
    // With local id 5 and remote ids 3 and 7, sender 7 fails here because 5 is lower, while sender
    // 3 passes this test and the loop.
    if (local && local->DpId() < id)
        return false;
    for (const SessionPlayer& p : RemotePlayers())
        if (p.DpId() < id)
            return false;
    return true;
}

void MatchMaker::ProcessMessages() {
    if (!dplay)
        return;
    CMessage* msg = nullptr;
    while (dplay->ReceiveMsg(&msg, FALSE) && msg) {
        // Ownership is taken at once, so the message is freed on every path, including each
        // continue below.
        std::unique_ptr<CMessage> owned(msg);
        // Cleared so that the loop condition cannot see the freed message if the next call leaves
        // the pointer alone.
        msg = nullptr;
        if (owned->IsSystemMessage())
            continue;
        const unsigned from = owned->FromPlayerId();
        if (owned->IsStartMessage()) {
            if (FromHost(from))
                startReceived = true;
            else {
                Trace(TRACE_SYSTEM, "start message from %u, not the host: ignored\n", from);
                refused += 1;
            }
        } else if (owned->IsReadyMessage()) {
            Trace(0, "got READY msg from DPID %u\n", from);
            if (!FromMember(from)) {
                Trace(TRACE_SYSTEM, "MatchMaker::GetPlayer: player not found (%u); ready ignored\n", from);
                refused += 1;
                continue;
            }
            dplay->SetPlayerReady(from, TRUE);
        } else if (owned->GetLength() >= 8) {
            // The copies avoid relying on the buffer's alignment. The words are read in the
            // machine's byte order, which matches ConfigBytes on a little-endian machine.
            const unsigned char* b = owned->GetBuffer();
            int32_t word0 = 0, word1 = 0;
            std::memcpy(&word0, b, 4);
            std::memcpy(&word1, b + 4, 4);
            // Some other kind of message: it is skipped without counting as refused.
            if (word0 != 0)
                continue;
            if (!FromHost(from)) {
                Trace(TRACE_SYSTEM, "configuration from %u, not the host: ignored\n", from);
                refused += 1;
                continue;
            }
            // A later configuration from the host replaces an earlier one.
            config = word1;
            configReceived = true;
        }
    }
}

std::vector<unsigned> MatchMaker::RemotePlayerIds() {
    std::vector<unsigned> ids;
    for (const SessionPlayer& p : RemotePlayers())
        ids.push_back(p.DpId());
    return ids;
}

// Players beyond the given ids do not matter, and an empty list gives true: ids 3 and 7 are found
// among 3, 7 and 9.
bool MatchMaker::HasPlayers(const std::vector<unsigned>& ids) {
    const std::vector<unsigned> present = RemotePlayerIds();
    for (unsigned id : ids)
        if (std::find(present.begin(), present.end(), id) == present.end())
            return false;
    return true;
}

// Needs hosting or joining to be set, so a session left through LeaveSession or EndGame is not
// reported as lost.
bool MatchMaker::SessionLost() { return dplay && (hosting || joining) && dplay->SessionIsLost() == TRUE; }

int MatchMaker::DropUnreadyPlayers() {
    if (!dplay || !hosting)
        return 0;
    int dropped = 0;
    for (const SessionPlayer& p : RemotePlayers()) {
        if (p.IsReady())
            continue;
        Trace(TRACE_ALWAYS, "MatchMaker: player %u (%s) was not ready in time and is dropped\n", p.DpId(),
              p.GetName() ? p.GetName() : "");
        // Only drops that succeed are counted, so the result can be lower than the number of
        // unready players.
        if (dplay->DropRemotePlayer(p.DpId()))
            dropped += 1;
    }
    return dropped;
}

void MatchMaker::ReopenSession() {
    if (!dplay || !hosting || !closed)
        return;
    // If the session layer refuses, closed stays set and the next call tries again.
    if (dplay->SetGameJoinable())
        closed = false;
}

void MatchMaker::NewRound() {
    // The received state is cleared even without a transport or session; only the ready marks
    // below need one.
    startReceived = configReceived = false;
    config = -1;
    if (!dplay || !(hosting || joining))
        return;
    if (SessionPlayer* local = dplay->GetLocalPlayer())
        local->SetReady(FALSE);
    for (unsigned id : RemotePlayerIds())
        dplay->SetPlayerReady(id, FALSE);
}

// From here until EndGame, scanning, hosting, joining and StartGame all assert.
void MatchMaker::SetGameInProgress() {
    ASSERT(!gameInProgress);
    gameInProgress = true;
}

void MatchMaker::EndGame() {
    if (!gameInProgress || !(hosting || joining) || !dplay) {
        Trace(TRACE_SYSTEM, "MatchMaker::EndGame outside a game ignored\n");
        return;
    }
    // The network's game ends while the session is still attached; detaching comes after it.
    if (TheNetwork().GameInProgress())
        TheNetwork().EndGame();
    dplay->DetachSession();
    hosting = joining = startReceived = configReceived = gameInProgress = closed = false;
}

void MatchMaker::LeaveSession() {
    if (dplay)
        dplay->DetachSession();
    // With both roles cleared, CloseSession, ReopenSession and DropUnreadyPlayers do nothing until
    // a session is hosted again.
    hosting = joining = closed = false;
}
