#pragma once
// The game's one door to the session library during a network game. It turns
// the library's session players (32-bit ids) into player numbers 0..15 that
// every machine computes alike (the rank of the id), keeps who is still in the
// game and who still takes part, and carries typed payloads to all players or
// one, plainly or guaranteed. Received traffic is sorted by kind: the payload
// asked for is handed back, payloads of the other kind wait on a holding list,
// and the library's notices (a player joined or left) update the tables.
//
// The library is reached through a NetworkTransport: the program's one talks to
// libEnsemMgr's exports; tests and the benchmark connect several layers of one
// process through a loopback hub.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ensemMgr/EnsemTypes.h"
#include "platform/sys/RateLimit.h"

// What the layer needs of the session library.
class NetworkTransport {
public:
    struct Player {
        DPID id = 0;
        std::string name;
    };
    struct Message {
        enum Kind { GAME, CHAT, PLAYER_ADDED, PLAYER_DELETED, OTHER_SYSTEM };
        Kind kind = GAME;
        DPID from = 0;
        // The player a notice is about.
        DPID subject = 0;
        std::vector<uint8_t> bytes;
    };

    virtual ~NetworkTransport() = default;
    // False when the library has no session transport.
    virtual bool Available() = 0;
    virtual Player LocalPlayer() = 0;
    virtual std::vector<Player> RemotePlayers() = 0;
    virtual int RemotePlayerCount() = 0;
    virtual bool PlayerIsHost() = 0;
    virtual void SendToPlayer(const std::vector<uint8_t>& bytes, DPID to, bool guaranteed) = 0;
    virtual void SendGuaranteedToAll(const std::vector<uint8_t>& bytes) = 0;
    // The oldest queued message; false when none waits.
    virtual bool Receive(Message* message) = 0;
};

// The transport over libEnsemMgr's exported functions, working while the
// library's transport object is bound (the match maker binds it when it
// opens the library and unbinds it when it closes it).
class Qev_MultiPlayer;
NetworkTransport& TheEnsemTransport();
void BindEnsemTransport(Qev_MultiPlayer* object);

enum NetworkDataType { MessengerType = 0, PacketType = 1, QueryHostType = 2, IdListType = 3 };

// Counters of the packet layer, taken with each statistics window.
struct NetworkStats {
    int resendCount = 0;
    int resendRequestCount = 0;
    void CountResend() { resendCount += 1; }
    void CountResendRequest() { resendRequestCount += 1; }
    int TakeResendCount() { return std::exchange(resendCount, 0); }
    int TakeResendRequestCount() { return std::exchange(resendRequestCount, 0); }
};
NetworkStats& TheNetworkStats();

class NetworkIO {
public:
    static constexpr int MAX_PLAYERS = 16;

    virtual ~NetworkIO() = default;
    virtual void StartGame() = 0;
    virtual void EndGame() = 0;
    virtual int LocalPlayerNum() = 0;
    virtual bool LocalPlayerIsHost() = 0;
    virtual bool IsParticipant(int player) = 0;
    virtual bool GetPlayerName(const char** name, int playerNum) = 0;
    virtual bool GameInProgress() = 0;
    virtual void PlayerQuit(int player) = 0;
    virtual void PlayerBecomesObserver(int player) = 0;
    virtual const char* PlayerName(int i) = 0;
    // Remote numbers in game, ascending; the rest of the 16 ints stay 0xFEFEFEFE.
    virtual int GetPlayersInGame(int* players) = 0;
    virtual int GetObservers(int* players) = 0;
    virtual int GetParticipants(int* players) = 0;
    virtual void JoinInProgress() = 0;
    virtual void IncrementFastForwardCount() = 0;
    // The next received payload of `type`; the caller owns what it gets.
    virtual bool GetData(std::vector<uint8_t>* payload, int* playerNum, NetworkDataType type) = 0;
    virtual void SendToAll(const uint8_t* buffer, int size, NetworkDataType type) = 0;
    virtual void SendTo(const uint8_t* buffer, int size, int playerNum, NetworkDataType type) = 0;
    virtual void SendGuaranteedToAll(const uint8_t* buffer, int size, NetworkDataType type) = 0;
    virtual void SendGuaranteedTo(const uint8_t* buffer, int size, int playerNum, NetworkDataType type) = 0;
    virtual void ResetPlayerTimes() = 0;
    virtual int TimeSinceHeardFrom(int player) = 0;
    // The start-up handshake; false when `timeoutMs` passed first (0: none).
    virtual bool Handshake(uint32_t timeoutMs = 0) = 0;

    // The participants as a list (what the packet layer iterates).
    std::vector<int> Participants();
};

// The payloads of one kind that wait for a caller, oldest first.
class MessageList {
public:
    static constexpr int MaxListSize = 200;
    // False (and nothing kept) when the list is full.
    bool Add(std::vector<uint8_t> payload, int player);
    bool Take(std::vector<uint8_t>* payload, int* player);
    int Count() const { return int(entries.size()); }
    void Clear() { entries.clear(); }

private:
    struct Entry {
        std::vector<uint8_t> payload;
        int player;
    };
    std::vector<Entry> entries;
};

class Qev_NetworkIO : public NetworkIO {
public:
    static constexpr int MessageTypeCount = 4;
    // Statistics windows close after this long.
    static constexpr uint32_t STATS_WINDOW_MS = 5000;

    explicit Qev_NetworkIO(NetworkTransport& transport);
    ~Qev_NetworkIO() override;

    void StartGame() override;
    void EndGame() override;
    int LocalPlayerNum() override;
    bool LocalPlayerIsHost() override;
    bool IsParticipant(int player) override;
    bool GetPlayerName(const char** name, int playerNum) override;
    bool GameInProgress() override { return gameInProgress; }
    void PlayerQuit(int player) override;
    void PlayerBecomesObserver(int player) override;
    const char* PlayerName(int i) override;
    int GetPlayersInGame(int* players) override;
    int GetObservers(int* players) override;
    int GetParticipants(int* players) override;
    void IncrementFastForwardCount() override { fastForwardCount += 1; }
    bool GetData(std::vector<uint8_t>* payload, int* playerNum, NetworkDataType type) override;
    void SendToAll(const uint8_t* buffer, int size, NetworkDataType type) override;
    void SendTo(const uint8_t* buffer, int size, int playerNum, NetworkDataType type) override;
    void SendGuaranteedToAll(const uint8_t* buffer, int size, NetworkDataType type) override;
    void SendGuaranteedTo(const uint8_t* buffer, int size, int playerNum, NetworkDataType type) override;
    void ResetPlayerTimes() override;
    int TimeSinceHeardFrom(int player) override;
    bool Handshake(uint32_t timeoutMs = 0) override;

    // Statistics of the open window (tests, the overlay).
    int BytesSent() const { return bytesSent; }
    int BytesReceived() const { return bytesReceived; }
    int MessagesSent() const { return messagesSent; }
    int MessagesReceived() const { return messagesReceived; }
    // Totals since the game started, for the benchmark.
    int64_t TotalBytesSent() const { return totalBytesSent; }
    int64_t TotalBytesReceived() const { return totalBytesReceived; }
    bool IsInGame(int player) const { return player >= 0 && player < MAX_PLAYERS && playerInGame[player]; }
    DPID IdOf(int player) const { return dpIdArray[player]; }
    NetworkTransport& Transport() { return transport; }
    int HeldCount(NetworkDataType type) const { return messageList[type].Count(); }
    // Messages of peers dropped as garbage or out of place, traced or not.
    int DroppedCount() const { return dropped; }
    // Those lines are traced this many times a period, then counted.
    static constexpr uint32_t DropTraceBurst = 8;
    static constexpr uint32_t DropTracePeriodMs = 10000;

protected:
    virtual void HandlePlayerAdded(DPID id) = 0;
    // `from`: the id of the list's sender.
    virtual void HandleIdList(const uint8_t* buffer, size_t size, DPID from) = 0;
    virtual void HandleQueryHost() = 0;

    void AddPlayer(DPID id, const std::string& name, int playerNum);
    bool FindId(DPID id, int* playerNum) const;
    void RemovePlayer(DPID id);
    void ElectHost();
    void ClearCounters();
    void CountWindow();
    void Send(const uint8_t* buffer, int size, NetworkDataType type, int playerNum, bool all, bool guaranteed);
    int Fill(int* players, bool wantParticipant, bool wantObserver);
    // The lowest number still in the game, the host's; -1 when none.
    int HostNumber() const;
    // Counts a dropped message of a peer; true when its line may be traced.
    bool DropMessage();

    NetworkTransport& transport;
    int localPlayerNum = -1;
    bool gameInProgress = false;
    bool localIsHost = false;
    int bytesReceived = 0, bytesSent = 0, messagesReceived = 0, messagesSent = 0, fastForwardCount = 0;
    int64_t totalBytesSent = 0, totalBytesReceived = 0;
    uint32_t statsWindowStart = 0;
    DPID dpIdArray[MAX_PLAYERS] = {};
    bool playerInGame[MAX_PLAYERS] = {};
    bool participantInGame[MAX_PLAYERS] = {};
    uint32_t lastHeardTime[MAX_PLAYERS] = {};
    std::unique_ptr<std::string> playerName[MAX_PLAYERS];
    MessageList messageList[MessageTypeCount];
    // A peer can send what is dropped as fast as it likes: a few lines a
    // period, and the count of the rest with the next line.
    int dropped = 0;
    plat::RateLimit dropTraces{DropTraceBurst, DropTracePeriodMs};
};

// The variant the program makes: players are fixed when the game starts.
// Join traffic and newcomers are traced and ignored (the host closes the
// session to new players when the game starts).
class Qev_NetworkIO_NoJIP : public Qev_NetworkIO {
public:
    using Qev_NetworkIO::Qev_NetworkIO;
    void JoinInProgress() override;

protected:
    void HandlePlayerAdded(DPID id) override;
    void HandleIdList(const uint8_t* buffer, size_t size, DPID from) override;
    void HandleQueryHost() override;
};

// The variant that lets a player come into a game that has started: the host
// numbers players in the order it learns of them and sends that numbering to
// everyone; JoinInProgress moves the join table into the player tables.
class Qev_NetworkIO_JIP : public Qev_NetworkIO {
public:
    using Qev_NetworkIO::Qev_NetworkIO;
    // Builds the join table. A machine other than the host reads the library
    // until the host's list names it, for at most `timeoutMs` (0: no limit);
    // false when it gave up.
    bool StartJoinTable(uint32_t timeoutMs);
    void StartGame() override { StartJoinTable(0); }
    void EndGame() override;
    void JoinInProgress() override;
    int CurrentPlayerCount() const { return currentPlayerCount; }
    // The number the join table holds for an id; -1 when none.
    int NumberOf(DPID id) const;
    bool JoinTableOpen() const { return joinInProgressAllowed; }

protected:
    void HandlePlayerAdded(DPID id) override;
    void HandleIdList(const uint8_t* buffer, size_t size, DPID from) override;
    void HandleQueryHost() override;

private:
    enum State { Empty = 0, Joined = 1, Complete = 3 };
    struct JoinEntry {
        int state = Empty;
        DPID dpid = 0;
        int playerNum = -1;
    };
    bool FindDpid(DPID id, int* index) const;
    bool FindEmptySlot(int* index) const;
    void SetPlayerId(DPID id, int player);
    // The session's host: the member with the lowest id.
    DPID SessionHostId();
    void SendIdList();

    bool joinInProgressAllowed = false;
    int currentPlayerCount = 0;
    int nextPlayerNum = 0;
    JoinEntry playerArray[MAX_PLAYERS];
};

// The program's one network layer, made on first use.
NetworkIO& TheNetwork();
bool IsNetworkLayerCreated();
