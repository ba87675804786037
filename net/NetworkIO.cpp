/*
 * Carries typed game messages between numbered players over a session transport and keeps the
 * table that maps session ids to player numbers. Send frames a payload, counts it and passes it
 * on; GetData drains the transport, handles joins, departures and id lists on the way, and holds
 * payloads of the type not asked for. The plain variant numbers the players by sorted id in
 * StartGame. The join-in-progress variant lets the host hand out numbers: StartJoinTable comes
 * first, GetData fills the join table, and JoinInProgress copies it into the game's tables.
 * Sending and receiving need gameInProgress, and EndGame empties the tables and lists.
 */
#include "net/NetworkIO.h"

#include <algorithm>
#include <cstring>

#include "ensemMgr/EnsemMgr.h"
#include "foundation/Assert.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "net/NetworkFraming.h"
#include "platform/sys/Clock.h"

namespace {

// Per-message overhead of the transport, counted into the statistics.
constexpr int PLAIN_OVERHEAD = 42;
constexpr int GUARANTEED_OVERHEAD = 54;

// The values of NetworkDataType stay local to the program; what travels is the wire number chosen
// here, which netframe::Read must know on the other side.
int32_t WireType(NetworkDataType type) {
    switch (type) {
    case MessengerType: return netframe::MESSENGER_MSG;
    case PacketType: return netframe::PACKET_MSG;
    case QueryHostType: return netframe::QUERY_HOST_MSG;
    case IdListType: return netframe::CURRENT_IDLIST_MSG;
    }
    ASSERT_MSG(false, "Unknown types");
    return 0;
}

// Times are unsigned 32-bit values, so a difference of two of them stays right when the clock
// wraps.
uint32_t Now() { return RealTime().GetTime(); }

// The library's exports as a transport.
class EnsemTransport : public NetworkTransport {
public:
    // Null while no library object is bound; the methods below then send nothing and answer empty,
    // zero or false. The class does not delete the object.
    static Qev_MultiPlayer* boundObject;

    bool Available() override { return Object() != nullptr; }

    Player LocalPlayer() override {
        Player p;
        if (Qev_MultiPlayer* dp = Object())
            if (SessionPlayer* local = dp->GetLocalPlayer()) {
                p.id = local->DpId();
                p.name = local->GetName() ? local->GetName() : "";
            }
        return p;
    }

    std::vector<Player> RemotePlayers() override {
        std::vector<Player> players;
        Qev_MultiPlayer* dp = Object();
        if (!dp)
            return players;
        // Copies: the library's receive thread removes the record of a
        // player who leaves.
        for (const SessionPlayer& r : dp->RemotePlayerRecords())
            players.push_back({r.DpId(), r.GetName() ? r.GetName() : ""});
        return players;
    }

    int RemotePlayerCount() override {
        Qev_MultiPlayer* dp = Object();
        return dp ? dp->RemotePlayerCount() : 0;
    }

    bool PlayerIsHost() override { return Object() && ::PlayerIsHost(); }

    // When no object is bound or the library message cannot be created, the send is dropped
    // without a sign to the caller.
    void SendToPlayer(const std::vector<uint8_t>& bytes, DPID to, bool guaranteed) override {
        CMessage msg;
        if (!Object() || !msg.Create(::LocalPlayerId(), bytes.data(), int(bytes.size())))
            return;
        if (guaranteed)
            ::SendGuaranteedMsgToPlayer(&msg, to);
        else
            ::SendMsgToPlayer(&msg, to);
    }

    void SendGuaranteedToAll(const std::vector<uint8_t>& bytes) override {
        CMessage msg;
        if (!Object() || !msg.Create(::LocalPlayerId(), bytes.data(), int(bytes.size())))
            return;
        ::SendGuaranteedMsg(&msg);
    }

    // Takes one message from the library's queue and copies it into the program's own form. False
    // means that nothing was there to take, which ends the loop in GetData.
    bool Receive(Message* message) override {
        CMessage* msg = nullptr;
        if (!Object() || !::ReceiveMsg(&msg, FALSE) || !msg)
            return false;
        // A system message comes from the library itself and has no sender
        // player; only the others are asked for one.
        message->from = 0;
        message->subject = 0;
        message->bytes.assign(msg->GetBuffer(), msg->GetBuffer() + msg->GetLength());
        if (msg->IsSystemMessage()) {
            if (msg->IsPlayerAddedMsg() || msg->IsPlayerDeletedMsg()) {
                message->kind = msg->IsPlayerAddedMsg() ? Message::PLAYER_ADDED : Message::PLAYER_DELETED;
                // The id of the player concerned is read from bytes 8 to 11 of the notice. A
                // shorter deletion notice leaves subject at 0, which RemovePlayer matches to
                // nobody.
                if (message->bytes.size() >= 12)
                    std::memcpy(&message->subject, message->bytes.data() + 8, 4);
            } else {
                message->kind = Message::OTHER_SYSTEM;
            }
        } else {
            message->from = msg->FromPlayerId();
            message->kind = msg->IsChatMessage() ? Message::CHAT : Message::GAME;
        }
        // The bytes were copied above, so nothing in the result points into the library's message
        // any more.
        delete msg;
        return true;
    }

private:
    // The library's transport while the match maker holds it open.
    static Qev_MultiPlayer* Object() { return boundObject; }
};

} // namespace

Qev_MultiPlayer* EnsemTransport::boundObject = nullptr;

// The bare pointer is kept, so bind null before the object is destroyed.
void BindEnsemTransport(Qev_MultiPlayer* object) { EnsemTransport::boundObject = object; }

NetworkTransport& TheEnsemTransport() {
    static EnsemTransport transport;
    return transport;
}

// One set of statistics for the whole program, created at the first call; CountWindow takes the
// resend figures from it.
NetworkStats& TheNetworkStats() {
    static NetworkStats stats;
    return stats;
}

// The array must have MAX_PLAYERS entries, because Fill overwrites all of them however few players
// it finds.
std::vector<int> NetworkIO::Participants() {
    int players[MAX_PLAYERS];
    const int n = GetParticipants(players);
    return std::vector<int>(players, players + n);
}

// --- MessageList ----------------------------------------------------------------

bool MessageList::Add(std::vector<uint8_t> payload, int player) {
    // Readers such as Handshake look at payload[0] without a size check and rely on no empty
    // payload being held.
    ASSERT(!payload.empty());
    ASSERT(player >= 0 && player < NetworkIO::MAX_PLAYERS);
    // A full list refuses the newcomer and keeps what it holds, so the oldest payloads survive;
    // the caller decides whether to trace the loss.
    if (int(entries.size()) >= MaxListSize)
        return false;
    entries.push_back({std::move(payload), player});
    return true;
}

// Hands out the oldest entry first, so payloads of one type leave in the order of their arrival.
// On an empty list the outputs stay untouched.
bool MessageList::Take(std::vector<uint8_t>* payload, int* player) {
    if (entries.empty())
        return false;
    *payload = std::move(entries.front().payload);
    *player = entries.front().player;
    entries.erase(entries.begin());
    return true;
}

// --- Qev_NetworkIO ----------------------------------------------------------------

Qev_NetworkIO::Qev_NetworkIO(NetworkTransport& transport) : transport(transport) {
    // Starting the players' times at now makes TimeSinceHeardFrom count from the construction
    // instead of from clock zero.
    statsWindowStart = Now();
    for (uint32_t& t : lastHeardTime)
        t = statsWindowStart;
}

Qev_NetworkIO::~Qev_NetworkIO() {
    // The qualified call names the base version on purpose: in a base destructor the derived part
    // is already gone, so just the tables of this class are cleared.
    if (gameInProgress)
        Qev_NetworkIO::EndGame();
}

// These are the figures of the current statistics window; the totals of the game are reset in
// StartGame.
void Qev_NetworkIO::ClearCounters() {
    bytesReceived = bytesSent = messagesReceived = messagesSent = fastForwardCount = 0;
}

// Gathers the local and remote players, sorts them by id and uses the position as the player
// number. With local id 30 and remote ids 10 and 20, the numbers 0, 1, 2 go to 10, 20, 30: the
// local player is 2 and not the host.
void Qev_NetworkIO::StartGame() {
    ASSERT(gameInProgress == false);
    ASSERT_MSG(transport.Available(), "dp != NULL");
    std::vector<NetworkTransport::Player> entries;
    entries.push_back(transport.LocalPlayer());
    // Saved before the sort, after which entry 0 need no longer be the local player.
    const DPID localDpid = entries[0].id;
    DebugTrace("local DPID: %u\n", localDpid);
    for (const NetworkTransport::Player& p : transport.RemotePlayers()) {
        DebugTrace("remote DPID %d: %u\n", int(entries.size()), p.id);
        entries.push_back(p);
    }
    // Every machine sees the same ids, so every machine numbers alike.
    std::sort(entries.begin(), entries.end(),
              [](const NetworkTransport::Player& a, const NetworkTransport::Player& b) { return a.id < b.id; });
    // Two equal ids would make the numbering ambiguous, and FindId would find just the first of
    // them.
    for (size_t k = 1; k < entries.size(); ++k)
        ASSERT_MSG(entries[k - 1].id < entries[k].id, "idArray[k - 1] < idArray[k]");
    ClearCounters();
    totalBytesSent = totalBytesReceived = 0;
    // Must be set before the loop below, since AddPlayer asserts it.
    gameInProgress = true;
    // Whatever a previous game left waiting is not this game's.
    for (MessageList& list : messageList)
        list.Clear();
    for (size_t k = 0; k < entries.size() && k < size_t(MAX_PLAYERS); ++k)
        AddPlayer(entries[k].id, entries[k].name, int(k));
    // The lookup inside the assertion is also what fills in localPlayerNum, on which the host test
    // in the next line depends.
    ASSERT_MSG(FindId(localDpid, &localPlayerNum), "FindId(localDpid, &localPlayerNum)");
    localIsHost = localPlayerNum == 0;
}

// Fills a slot that has not been used in this game. The name outlives a departure until EndGame,
// so the assertion on playerName also keeps the number of a departed player from being given to
// someone else.
void Qev_NetworkIO::AddPlayer(DPID id, const std::string& name, int playerNum) {
    ASSERT(gameInProgress);
    ASSERT(playerNum >= 0 && playerNum < MAX_PLAYERS);
    ASSERT(!playerInGame[playerNum]);
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (playerInGame[i])
            ASSERT(dpIdArray[i] != id);
    ASSERT(playerName[playerNum] == nullptr);
    dpIdArray[playerNum] = id;
    playerName[playerNum] = std::make_unique<std::string>(name);
    playerInGame[playerNum] = true;
    participantInGame[playerNum] = true;
}

// Id 0 marks a free slot and so never matches. A player who has quit is still found here, because
// PlayerQuit leaves the id in place; RemovePlayer clears it.
bool Qev_NetworkIO::FindId(DPID id, int* playerNum) const {
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (dpIdArray[i] == id && id != 0) {
            *playerNum = i;
            return true;
        }
    *playerNum = -1;
    return false;
}

// Resets names as well as ids, which is what lets AddPlayer fill the same slots again in the next
// game. Pointers got from PlayerName or GetPlayerName end here.
void Qev_NetworkIO::EndGame() {
    ASSERT(gameInProgress);
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        dpIdArray[i] = 0;
        playerInGame[i] = false;
        playerName[i].reset();
    }
    gameInProgress = false;
    localPlayerNum = -1;
    // A game's payloads end with it.
    for (MessageList& list : messageList)
        list.Clear();
}

int Qev_NetworkIO::LocalPlayerNum() {
    ASSERT(gameInProgress);
    return localPlayerNum;
}

bool Qev_NetworkIO::LocalPlayerIsHost() {
    ASSERT(gameInProgress);
    return localIsHost;
}

// Both flags are needed: an observer keeps playerInGame but loses participantInGame, while a
// player who quit loses playerInGame and keeps the other.
bool Qev_NetworkIO::IsParticipant(int player) {
    ASSERT(player >= 0 && player < MAX_PLAYERS);
    return participantInGame[player] && playerInGame[player];
}

bool Qev_NetworkIO::GetPlayerName(const char** name, int playerNum) {
    ASSERT(name != NULL);
    ASSERT(playerNum >= 0 && playerNum < MAX_PLAYERS);
    ASSERT(gameInProgress);
    ASSERT(playerName[playerNum] != nullptr);
    *name = playerName[playerNum]->c_str();
    return true;
}

// Works for a departed player too, since the name is kept until EndGame.
const char* Qev_NetworkIO::PlayerName(int i) {
    ASSERT(i >= 0 && i < MAX_PLAYERS);
    ASSERT_MSG(playerName[i] != nullptr, "playerName[i]");
    return playerName[i]->c_str();
}

// The lowest number still in the game is the host, observers included. When player 0 of 0, 1, 2
// leaves, each program that notes it comes to 1 by itself, with no message exchanged.
void Qev_NetworkIO::ElectHost() {
    int lowest = -1;
    for (int i = 0; i < MAX_PLAYERS && lowest < 0; ++i)
        if (playerInGame[i])
            lowest = i;
    localIsHost = lowest == localPlayerNum;
}

void Qev_NetworkIO::PlayerQuit(int player) {
    // The number comes from a peer's metapacket: a number out of the game or
    // the local one is traced, not obeyed.
    if (!gameInProgress || player < 0 || player >= MAX_PLAYERS || !playerInGame[player] ||
        player == localPlayerNum) {
        if (DropMessage())
            Trace(TRACE_SYSTEM, "quit notice for player %d ignored\n", player);
        return;
    }
    Trace(TRACE_ALWAYS, "Player %d has quit the game\n", player);
    DebugTrace("NET: player %d has quit the game\n", player);
    // The id and the name stay, so a later player-deleted notice from the library is still matched
    // by RemovePlayer.
    playerInGame[player] = false;
    ElectHost();
}

// An observer stays in the game: broadcasts still go to it and it can still become host, but
// GetParticipants leaves it out. A second notice for the same player is ignored. Unlike
// PlayerQuit, this accepts the local player's number.
void Qev_NetworkIO::PlayerBecomesObserver(int player) {
    if (!gameInProgress || player < 0 || player >= MAX_PLAYERS || !playerInGame[player] ||
        !participantInGame[player]) {
        if (DropMessage())
            Trace(TRACE_SYSTEM, "observer notice for player %d ignored\n", player);
        return;
    }
    participantInGame[player] = false;
}

// Handles the library's notice that a player has left the session, whether or not a quit notice
// came first. Clearing the id makes a repeated notice end in the trace at the bottom.
void Qev_NetworkIO::RemovePlayer(DPID id) {
    ASSERT(gameInProgress);
    for (int j = 0; j < MAX_PLAYERS; ++j)
        if (dpIdArray[j] == id && id != 0) {
            Trace(TRACE_ALWAYS, "Player %d (%s) has left the game\n", j,
                  playerName[j] ? playerName[j]->c_str() : "?");
            DebugTrace("NET: player %d (%s) has left the game\n", j, playerName[j] ? playerName[j]->c_str() : "?");
            dpIdArray[j] = 0;
            playerInGame[j] = false;
            // The departed player may have been the host, so the choice is made again after its
            // flag is cleared.
            ElectHost();
            return;
        }
    Trace(TRACE_SYSTEM, "player-deleted notice for unknown id %u ignored\n", id);
}

// Lists the other players still in the game in ascending order and answers their count; the local
// player is left out. With players 0 to 3, local 1 and 2 observing, GetPlayersInGame gives 0, 2,
// 3, GetObservers gives 2 and GetParticipants gives 0, 3.
int Qev_NetworkIO::Fill(int* players, bool wantParticipant, bool wantObserver) {
    ASSERT(players != NULL);
    // Entries past the returned count become negative numbers, so an index taken from them fails
    // the range assertions.
    std::memset(players, 0xFE, sizeof(int) * MAX_PLAYERS);
    int n = 0;
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        if (i == localPlayerNum || !playerInGame[i])
            continue;
        if ((participantInGame[i] && wantParticipant) || (!participantInGame[i] && wantObserver))
            players[n++] = i;
    }
    return n;
}

int Qev_NetworkIO::GetPlayersInGame(int* players) { return Fill(players, true, true); }
int Qev_NetworkIO::GetObservers(int* players) { return Fill(players, false, true); }
int Qev_NetworkIO::GetParticipants(int* players) { return Fill(players, true, false); }

// Runs just when a message is sent or received, so a quiet window may last longer than
// STATS_WINDOW_MS. The rates therefore divide by the time really passed: 5000 bytes in 2500 ms
// give 2000 B/s.
void Qev_NetworkIO::CountWindow() {
    const uint32_t now = Now();
    if (now - statsWindowStart > STATS_WINDOW_MS) {
        const uint32_t ms = now - statsWindowStart;
        // The product is formed in 64 bits because 3,000,000 bytes times 1000 no longer fits in 32
        // signed bits.
        DebugTrace("net: %d B/s sent, %d B/s received, %d resends, %d resend requests\n",
                   int(int64_t(bytesSent) * 1000 / ms), int(int64_t(bytesReceived) * 1000 / ms),
                   TheNetworkStats().TakeResendCount(), TheNetworkStats().TakeResendRequestCount());
        ClearCounters();
        statsWindowStart = now;
    }
}

// The common path of the four send methods. A guaranteed broadcast is left to the transport; a
// plain one is sent to each player separately, so that those who have quit are skipped.
void Qev_NetworkIO::Send(const uint8_t* buffer, int size, NetworkDataType type, int playerNum, bool all,
                         bool guaranteed) {
    ASSERT_MSG(buffer != NULL, "buffer1 != NULL");
    ASSERT(size > 0);
    ASSERT(type < MessageTypeCount);
    ASSERT(gameInProgress);
    if (!all)
        ASSERT(playerNum >= 0 && playerNum < MAX_PLAYERS);
    const std::vector<uint8_t> wire = netframe::Frame(WireType(type), buffer, size_t(size));
    CountWindow();
    // A 40-byte payload becomes 44 bytes with its header and counts as 86 when plain. The window's
    // counters take a plain broadcast once, while totalBytesSent adds it per recipient: 258 for
    // three players.
    const int counted = int(wire.size()) + (guaranteed ? GUARANTEED_OVERHEAD : PLAIN_OVERHEAD);
    bytesSent += counted;
    messagesSent += 1;
    if (all && guaranteed) {
        totalBytesSent += counted;
        transport.SendGuaranteedToAll(wire);
    } else if (all) {
        for (int i = 0; i < MAX_PLAYERS; ++i)
            if (i != localPlayerNum && playerInGame[i]) {
                totalBytesSent += counted;
                transport.SendToPlayer(wire, dpIdArray[i], false);
            }
    } else {
        totalBytesSent += counted;
        transport.SendToPlayer(wire, dpIdArray[playerNum], guaranteed);
    }
}

// The player number -1 is not looked at in a broadcast; the range assertion in Send applies to
// single recipients.
void Qev_NetworkIO::SendToAll(const uint8_t* buffer, int size, NetworkDataType type) {
    Send(buffer, size, type, -1, true, false);
}
void Qev_NetworkIO::SendTo(const uint8_t* buffer, int size, int playerNum, NetworkDataType type) {
    Send(buffer, size, type, playerNum, false, false);
}
void Qev_NetworkIO::SendGuaranteedToAll(const uint8_t* buffer, int size, NetworkDataType type) {
    Send(buffer, size, type, -1, true, true);
}
void Qev_NetworkIO::SendGuaranteedTo(const uint8_t* buffer, int size, int playerNum, NetworkDataType type) {
    Send(buffer, size, type, playerNum, false, true);
}

// Answers the next payload of the wanted type, or false once the transport has nothing more.
// Membership notices and id lists take effect inside this call, so code that waits for them, such
// as StartJoinTable, has to keep calling it.
bool Qev_NetworkIO::GetData(std::vector<uint8_t>* payload, int* playerNum, NetworkDataType type) {
    ASSERT(payload != NULL);
    ASSERT(playerNum != NULL);
    ASSERT(type < MessageTypeCount);
    ASSERT(gameInProgress);
    // Held payloads were received before anything still in the transport, so taking them first
    // keeps the order within a type.
    if (messageList[type].Take(payload, playerNum))
        return true;
    NetworkTransport::Message msg;
    while (transport.Receive(&msg)) {
        const int counted = int(msg.bytes.size()) + PLAIN_OVERHEAD;
        bytesReceived += counted;
        totalBytesReceived += counted;
        messagesReceived += 1;
        CountWindow();
        // The continue statements belong to the while loop: just a game message leaves the switch
        // and goes on to the framing check.
        switch (msg.kind) {
        case NetworkTransport::Message::CHAT: DebugTrace("Chat message received\n"); continue;
        case NetworkTransport::Message::PLAYER_ADDED: HandlePlayerAdded(msg.subject); continue;
        case NetworkTransport::Message::PLAYER_DELETED: RemovePlayer(msg.subject); continue;
        case NetworkTransport::Message::OTHER_SYSTEM: continue;
        case NetworkTransport::Message::GAME: break;
        }
        // Looked up before the framing is checked, so even an unreadable message from a known
        // player counts as a sign of life.
        int from = -1;
        if (FindId(msg.from, &from))
            lastHeardTime[from] = Now();
        int32_t wire = 0;
        const uint8_t* body = nullptr;
        size_t bodySize = 0;
        const netframe::FrameError error = netframe::Read(msg.bytes.data(), msg.bytes.size(), &wire, &body, &bodySize);
        if (error != netframe::FrameError::None) {
            // A late lobby message, or a peer's garbage.
            if (DropMessage())
                Trace(TRACE_SYSTEM, "network message of %zu bytes dropped (%s)\n", msg.bytes.size(),
                      error == netframe::FrameError::UnknownType ? "not a game message" : "no payload");
            continue;
        }
        // Queries and id lists are handled before the test for an unknown sender, because during a
        // join the game's id table is still empty and each sender would fail it.
        if (wire == netframe::QUERY_HOST_MSG) {
            HandleQueryHost();
            continue;
        }
        if (wire == netframe::CURRENT_IDLIST_MSG) {
            HandleIdList(body, bodySize, msg.from);
            continue;
        }
        if (from < 0) {
            Trace(0, "Got message from unknown player Id!\n");
            continue;
        }
        // The body points into msg, whose bytes the next Receive replaces, so the payload needs
        // its own copy.
        std::vector<uint8_t> copy(body, body + bodySize);
        const int32_t wanted = type == MessengerType ? netframe::MESSENGER_MSG : netframe::PACKET_MSG;
        if (wire == wanted) {
            *payload = std::move(copy);
            *playerNum = from;
            return true;
        }
        // Just the two payload types get this far, so the message is of the type the caller did
        // not ask for and waits for a later call. DropMessage is reached just when the list was
        // full.
        const NetworkDataType other = wire == netframe::PACKET_MSG ? PacketType : MessengerType;
        if (!messageList[other].Add(std::move(copy), from) && DropMessage())
            Trace(TRACE_SYSTEM, "holding list %d full: payload of player %d dropped\n", int(other), from);
    }
    return false;
}

// Gives each player a fresh start, so that time in which nobody called GetData is not taken for
// silence.
void Qev_NetworkIO::ResetPlayerTimes() {
    const uint32_t now = Now();
    for (uint32_t& t : lastHeardTime)
        t = now;
}

// In milliseconds. The time is renewed while GetData reads messages, so it also grows when the
// program itself stops reading.
int Qev_NetworkIO::TimeSinceHeardFrom(int player) {
    ASSERT(player >= 0 && player < MAX_PLAYERS);
    return int(Now() - lastHeardTime[player]);
}

// Lines the programs up before the game. The host repeats a query each second until all others in
// the game have answered within one round, then sends the go-ahead; the others answer each query
// and leave on the go-ahead. The code is the first of 40 bytes. False means the timeout ran out; a
// timeout of 0 sets no limit.
bool Qev_NetworkIO::Handshake(uint32_t timeoutMs) {
    enum { QUERYING = 1, RESPONDING = 2, PROCEED = 3 };
    constexpr int SIZE = 40;
    uint8_t code[SIZE] = {};
    const uint32_t begin = Now();
    std::vector<uint8_t> payload;
    int from = -1;
    if (LocalPlayerIsHost()) {
        for (;;) {
            const uint32_t queried = Now();
            code[0] = QUERYING;
            SendToAll(code, SIZE, PacketType);
            // Each round starts with no answers, so everyone must answer again. With players 1 and
            // 2 awaited, an answer from 1 alone leaves complete false, and the one from 2 makes it
            // true.
            bool answered[MAX_PLAYERS] = {};
            bool complete = false;
            while (!complete && Now() - queried <= 1000) {
                if (timeoutMs && Now() - begin > timeoutMs)
                    return false;
                if (!GetData(&payload, &from, PacketType)) {
                    plat::SleepMs(1);
                    continue;
                }
                if (payload[0] != RESPONDING) {
                    if (DropMessage())
                        Trace(TRACE_SYSTEM, "handshake: code %d from player %d ignored\n", payload[0], from);
                    continue;
                }
                answered[from] = true;
                int players[MAX_PLAYERS];
                // The list is read again for each answer, since GetData may have removed a player
                // meanwhile who must no longer be waited for.
                const int n = GetPlayersInGame(players);
                complete = true;
                for (int k = 0; k < n; ++k)
                    complete &= answered[players[k]];
            }
            if (complete)
                break;
        }
        code[0] = PROCEED;
        SendToAll(code, SIZE, PacketType);
        return true;
    }
    for (;;) {
        if (timeoutMs && Now() - begin > timeoutMs)
            return false;
        if (!GetData(&payload, &from, PacketType)) {
            plat::SleepMs(1);
            continue;
        }
        // Only the host (the lowest number still in the game) leads the
        // handshake; another player's query or go-ahead is not obeyed.
        if (from != HostNumber()) {
            if (DropMessage())
                Trace(TRACE_SYSTEM, "handshake: code %d from player %d ignored: not the host\n", payload[0], from);
            continue;
        }
        // The host may ask several times, so the answer is repeated and the loop goes on until the
        // go-ahead.
        if (payload[0] == QUERYING) {
            code[0] = RESPONDING;
            SendTo(code, SIZE, from, PacketType);
        } else if (payload[0] == PROCEED) {
            return true;
        }
    }
}

// Counts a dropped message and tells the caller whether it may trace it, so that a flood of bad
// messages does not flood the trace. Call it once per dropped message and after the other
// conditions, since each call counts. held receives the number kept back since the last trace.
bool Qev_NetworkIO::DropMessage() {
    dropped += 1;
    uint32_t held = 0;
    if (!dropTraces.Allow(Now(), &held))
        return false;
    if (held > 0)
        Trace(TRACE_SYSTEM, "%u more dropped network messages not shown\n", held);
    return true;
}

// Follows the same rule as ElectHost but names the host instead of comparing it with the local
// player; -1 when nobody is in the game.
int Qev_NetworkIO::HostNumber() const {
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (playerInGame[i])
            return i;
    return -1;
}

// --- Qev_NetworkIO_NoJIP ------------------------------------------------------------

void Qev_NetworkIO_NoJIP::JoinInProgress() {
    Trace(TRACE_ALWAYS, "No need to call when no JIP allowed!\n");
}

// Changes no table in either case: a known id is a repeated notice, and an unknown one gets no
// number, so GetData later drops its payloads as coming from an unknown player.
void Qev_NetworkIO_NoJIP::HandlePlayerAdded(DPID id) {
    int player = -1;
    if (FindId(id, &player)) {
        DebugTrace("******************************************\n");
        DebugTrace("*** got dup join message (dpid %u) ***\n", id);
        DebugTrace("******************************************\n");
        return;
    }
    // The game's players are fixed: a newcomer takes no part.
    Trace(TRACE_ALWAYS, "*** got bizarre join id %u: a player entered the session during the game; ignored\n", id);
}

void Qev_NetworkIO_NoJIP::HandleIdList(const uint8_t*, size_t, DPID) {
    if (DropMessage())
        Trace(TRACE_SYSTEM, "Received Id List message when no JIP allowed! Ignored\n");
}

void Qev_NetworkIO_NoJIP::HandleQueryHost() {
    if (DropMessage())
        Trace(TRACE_SYSTEM, "Received Query host message when no JIP allowed! Ignored\n");
}

// --- Qev_NetworkIO_JIP ----------------------------------------------------------------

bool Qev_NetworkIO_JIP::FindDpid(DPID id, int* index) const {
    // Searches the join table, where FindId searches the tables of the running game; the two
    // differ until JoinInProgress copies one into the other. The index is a slot, not a player
    // number.
    ASSERT(index != NULL);
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (playerArray[i].dpid == id && id != 0) {
            *index = i;
            return true;
        }
    *index = -1;
    return false;
}

bool Qev_NetworkIO_JIP::FindEmptySlot(int* index) const {
    ASSERT(index != NULL);
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (playerArray[i].state == Empty) {
            *index = i;
            return true;
        }
    *index = -1;
    return false;
}

// An entry's number counts just when this bit of its state is set; an id that has been announced
// but not yet numbered answers -1, like an unknown one.
int Qev_NetworkIO_JIP::NumberOf(DPID id) const {
    int index = -1;
    if (!FindDpid(id, &index) || !(playerArray[index].state & 2))
        return -1;
    return playerArray[index].playerNum;
}

// The host takes number 0 and returns at once. Any other program reads the network until a list
// from the host has numbered its own id. The join stays open afterwards until JoinInProgress
// closes it.
bool Qev_NetworkIO_JIP::StartJoinTable(uint32_t timeoutMs) {
    ASSERT(!joinInProgressAllowed);
    ASSERT_MSG(transport.Available(), "dp != NULL");
    const DPID localDpid = transport.LocalPlayer().id;
    nextPlayerNum = 0;
    currentPlayerCount = 0;
    localIsHost = transport.PlayerIsHost();
    // GetData asserts this flag, so it has to be set before the wait below, although the game's
    // own tables are still empty.
    gameInProgress = true;
    for (MessageList& list : messageList)
        list.Clear();
    if (localIsHost) {
        playerArray[0] = {Complete, localDpid, 0};
        currentPlayerCount = nextPlayerNum = 1;
        localPlayerNum = 0;
    } else {
        // The host's lists arrive through the library's queue.
        joinInProgressAllowed = true;
        const uint32_t begin = Now();
        int index = -1;
        std::vector<uint8_t> payload;
        int from = -1;
        while (!FindDpid(localDpid, &index) || playerArray[index].state != Complete) {
            // Called for its side effect: HandleIdList fills playerArray from inside it. A payload
            // it returns is thrown away.
            if (GetData(&payload, &from, MessengerType))
                Trace(TRACE_SYSTEM, "join: game traffic before the numbering dropped\n");
            if (timeoutMs && Now() - begin > timeoutMs) {
                // Both flags go back, so that StartJoinTable can be called again and EndGame
                // passes its assertion.
                joinInProgressAllowed = false;
                gameInProgress = false;
                return false;
            }
            plat::SleepMs(1);
        }
        localPlayerNum = playerArray[index].playerNum;
    }
    joinInProgressAllowed = true;
    ClearCounters();
    return true;
}

// A join must be closed first, by JoinInProgress or by the timeout of StartJoinTable.
void Qev_NetworkIO_JIP::EndGame() {
    ASSERT(!joinInProgressAllowed);
    currentPlayerCount = 0;
    for (JoinEntry& e : playerArray)
        e = JoinEntry();
    // The game's player tables end with it too, so that the next join starts
    // from empty tables.
    if (gameInProgress)
        Qev_NetworkIO::EndGame();
}

// The host numbers the newcomer at once and sends the table to all. Another program just notes the
// id, with -1 for the number, until the host's list brings it.
void Qev_NetworkIO_JIP::HandlePlayerAdded(DPID id) {
    int index = -1;
    if (localIsHost) {
        if (FindDpid(id, &index)) {
            Trace(TRACE_SYSTEM, "Received player added message twice for same player.  Ignoring\n");
            return;
        }
        if (!FindEmptySlot(&index)) {
            Trace(TRACE_SYSTEM, "join: no room for id %u\n", id);
            return;
        }
        // The slot and the number are separate: nextPlayerNum just rises, so a number is not given
        // twice during a join. After the host's 0, the first newcomer gets 1 and the next 2.
        playerArray[index] = {Complete, id, nextPlayerNum};
        nextPlayerNum += 1;
        currentPlayerCount += 1;
        // The whole table goes out each time, so the newcomer also learns the numbers given before
        // it came; receivers skip entries they already have.
        SendIdList();
        return;
    }
    if (!joinInProgressAllowed) {
        Trace(0, "Received player added message after join in progress finished.  Ignoring\n");
        return;
    }
    if (FindDpid(id, &index)) {
        Trace(0, "Received player added message twice for same player.  Ignoring\n");
        return;
    }
    if (FindEmptySlot(&index))
        playerArray[index] = {Joined, id, -1};
}

// Sends the numbered entries alone. The assertion on the count holds because currentPlayerCount
// rises exactly where an entry becomes Complete.
void Qev_NetworkIO_JIP::SendIdList() {
    ASSERT(LocalPlayerIsHost());
    ASSERT(currentPlayerCount > 0);
    std::vector<netframe::IdRecord> records;
    for (const JoinEntry& e : playerArray)
        if (e.state == Complete)
            records.push_back({e.playerNum, e.dpid});
    ASSERT_MSG(int(records.size()) == currentPlayerCount, "count == currentPlayerCount");
    const std::vector<uint8_t> list = netframe::WriteIdList(records);
    SendGuaranteedToAll(list.data(), int(list.size()), IdListType);
}

DPID Qev_NetworkIO_JIP::SessionHostId() {
    // The library hands out ids in order from the host's own, and when the
    // host goes the lowest id takes over: the host holds the lowest id.
    DPID lowest = transport.LocalPlayer().id;
    // A local id of 0 gives way to any real one. With local id 7 and remote ids 5 and 9 the answer
    // is 5.
    for (const NetworkTransport::Player& p : transport.RemotePlayers())
        if (p.id != 0 && (lowest == 0 || p.id < lowest))
            lowest = p.id;
    return lowest;
}

// All checks come before the first write, so a refused list leaves the table as it was. They cover
// the format, the state of the join, the sender, repeats within the list and contradictions with
// the table, in this order.
void Qev_NetworkIO_JIP::HandleIdList(const uint8_t* buffer, size_t size, DPID from) {
    std::vector<netframe::IdRecord> records;
    if (!netframe::ReadIdList(buffer, size, &records)) {
        Trace(TRACE_SYSTEM, "id list of %zu bytes dropped: not whole 5-byte records of players 0..15\n", size);
        return;
    }
    // Only the lists of a table being built count; a list that contradicts
    // what the table holds is refused whole.
    if (!joinInProgressAllowed || localIsHost) {
        Trace(TRACE_SYSTEM, "id list ignored outside a join\n");
        return;
    }
    // Only the host numbers players.
    const DPID host = SessionHostId();
    if (from != host) {
        Trace(TRACE_SYSTEM, "id list from id %u dropped: only the host's (id %u) count\n", from, host);
        return;
    }
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = i + 1; j < records.size(); ++j)
            if (records[i].playerNum == records[j].playerNum || records[i].dpid == records[j].dpid) {
                Trace(TRACE_SYSTEM, "id list dropped: ids %u and %u share number %d or an id has two\n",
                      records[i].dpid, records[j].dpid, records[j].playerNum);
                return;
            }
    // Refuses both ways to contradict the table. If id 5 already has number 1, a record giving 5
    // the number 2 is refused, and so is one giving number 1 to id 6.
    for (const netframe::IdRecord& r : records) {
        int index = -1;
        if (FindDpid(r.dpid, &index) && (playerArray[index].state & 2) && playerArray[index].playerNum != r.playerNum) {
            Trace(TRACE_SYSTEM, "id list gives id %u another number; dropped\n", r.dpid);
            return;
        }
        for (const JoinEntry& e : playerArray)
            if ((e.state & 2) && e.playerNum == r.playerNum && e.dpid != r.dpid) {
                Trace(TRACE_SYSTEM, "id list gives id %u the number %d of id %u; dropped\n", r.dpid, r.playerNum,
                      e.dpid);
                return;
            }
    }
    // Entries that already have their number are left alone, so receiving the same list again
    // changes nothing.
    for (const netframe::IdRecord& r : records)
        SetPlayerId(r.dpid, r.playerNum);
}

// Numbers an id whether or not its join notice came first: an unknown id takes an empty slot, a
// noted one is completed. The count rises just in these two cases; with no slot left the id is
// skipped.
void Qev_NetworkIO_JIP::SetPlayerId(DPID id, int player) {
    ASSERT(player >= 0 && player < MAX_PLAYERS);
    int index = -1;
    if (!FindDpid(id, &index)) {
        if (!FindEmptySlot(&index))
            return;
        playerArray[index] = {Complete, id, player};
        currentPlayerCount += 1;
    } else if (!(playerArray[index].state & 2)) {
        playerArray[index].playerNum = player;
        playerArray[index].state = Complete;
        currentPlayerCount += 1;
    }
}

// A program that is not the host, or has no table yet, stays silent; the answer goes to all
// players, not just to the one asking.
void Qev_NetworkIO_JIP::HandleQueryHost() {
    if (currentPlayerCount > 0 && localIsHost)
        SendIdList();
}

// Closes the join and moves the numbered entries into the game's tables, after which FindId knows
// the senders and GetData delivers their payloads.
void Qev_NetworkIO_JIP::JoinInProgress() {
    ASSERT(joinInProgressAllowed);
    // Cleared first, so a list or notice that arrives later no longer changes this program's table
    // unless it is the host.
    joinInProgressAllowed = false;
    gameInProgress = true;
    const NetworkTransport::Player local = transport.LocalPlayer();
    // Indexed by slot of playerArray, not by player number, to match the loop that adds the
    // players.
    std::string names[MAX_PLAYERS];
    int index = -1;
    ASSERT_MSG(FindDpid(local.id, &index), "FindDpid(localDpid, &index)");
    names[index] = local.name;
    int count = 1;
    for (const NetworkTransport::Player& p : transport.RemotePlayers()) {
        count += 1;
        if (FindDpid(p.id, &index))
            names[index] = p.name;
        else
            Trace(0, "DLL dpid not found in local list\n");
    }
    // A difference is traced and not fatal: someone may have joined or left the session since the
    // last list.
    if (count != currentPlayerCount)
        Trace(TRACE_SYSTEM, "join: %d players in the session, %d numbered\n", count, currentPlayerCount);
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        const JoinEntry& e = playerArray[i];
        // Entries still waiting for a number are left out, and a number already in the game is not
        // added twice, which AddPlayer would assert against.
        if (e.state == Complete && !playerInGame[e.playerNum])
            AddPlayer(e.dpid, names[i], e.playerNum);
    }
    // Finds the local number in the tables just filled, so the local player must have been
    // numbered before this call.
    ASSERT_MSG(FindId(local.id, &localPlayerNum), "FindId(localDpid, &localPlayerNum)");
}

// --- the program's one layer -------------------------------------------------------------

namespace {
std::unique_ptr<NetworkIO> theNetwork;
}

// The first call creates the layer without join in progress; later calls answer the same object.
NetworkIO& TheNetwork() {
    if (!theNetwork)
        theNetwork = std::make_unique<Qev_NetworkIO_NoJIP>(TheEnsemTransport());
    return *theNetwork;
}

// Lets a caller ask whether the layer exists without creating it, as TheNetwork would.
bool IsNetworkLayerCreated() { return theNetwork != nullptr; }
