#pragma once
// Brings the players of a network game together before it and parts them
// afterwards: opens the session library on its LAN connection, hosts a
// session or finds and joins one by name, lists its players, carries the
// host's configuration number to the others, collects the ready messages,
// sends and receives the start signal, and at the end ends the network game
// and leaves the session. One per program (TheMatchMaker); the lobby drives
// it a few times a second until the game starts.
//
// Ready, start and configuration messages come from other machines: only a
// member of the session may mark itself ready, and only the session's host
// may start the game or set the configuration; anything else is traced and
// dropped.
#include <memory>
#include <string>
#include <vector>

#include "ensemMgr/MultiPlayer.h"

class Qev_DirectPlay;

class MatchMaker {
public:
    MatchMaker();
    // Over a transport the caller made, opened and keeps (tests): the match
    // maker neither opens the session library nor shuts it.
    explicit MatchMaker(Qev_DirectPlay& transport);
    ~MatchMaker();
    MatchMaker(const MatchMaker&) = delete;
    MatchMaker& operator=(const MatchMaker&) = delete;

    // Whether the library opened (with a LAN provider).
    bool IsOpen() const { return dplay != nullptr; }
    void ShutDown();

    int ScanSessions();
    const char* GetSessionName(int index);
    // The number of players a scanned session has room for (0: none such).
    int GetSessionMaxPlayers(int index);
    // Whether a scanned session is of another version of the program, whose
    // records this one would misread: it is never joined.
    bool IsSessionOtherVersion(int index);
    // The room of the session a host makes for a game of `players`.
    static int SessionRoom(int players);
    std::vector<std::string> GetSessionNames();
    // A session with room for `players` (the local one included; the
    // session layer takes 2 to 8).
    bool HostGame(const char* playerName, const char* sessionName, int players);
    // False when no scanned session of that name could be joined.
    bool JoinGame(const char* playerName, const char* sessionName);
    // Whether the last JoinGame was refused for the session's version.
    bool JoinRefusedForVersion() const { return refusedForVersion; }
    int GetPlayerCount();
    std::string GetPlayerName(int index);
    // Every remote player's name, in order, from one look at the list: the
    // receive thread may take a player off it between two calls above.
    std::vector<std::string> GetPlayerNames();
    void SendConfig(int value);
    bool ConfigReceived() const { return configReceived; }
    int GetConfig() const { return config; }
    void SendReady();
    bool AllPlayersReady();
    // The host closes the session to newcomers: once the game's players are
    // all there, a later program is refused rather than counted in.
    void CloseSession();
    // The host's start signal to every other player; the host also closes
    // the session to newcomers.
    void StartGame();
    bool StartReceived() const { return startReceived; }
    void ProcessMessages();
    // The session ids of the other players, in the session's order.
    std::vector<unsigned> RemotePlayerIds();
    // Whether every one of `ids` is still in the session.
    bool HasPlayers(const std::vector<unsigned>& ids);
    // Whether the session was lost: its host went with no successor, or
    // dropped this program's player.
    bool SessionLost();
    // Host: drops the other players that have not said they are ready; how
    // many. Their programs hear that the session is lost.
    int DropUnreadyPlayers();
    // Host: the session takes newcomers again, after a player of the game
    // to come left before its start.
    void ReopenSession();
    // A new round of the lobby with the same session: the configuration,
    // the start signal and every ready flag are forgotten.
    void NewRound();
    void SetGameInProgress();
    bool GameInProgress() const { return gameInProgress; }
    bool IsHosting() const { return hosting; }
    bool IsJoined() const { return joining; }
    // Ends the network game and leaves the session.
    void EndGame();
    void LeaveSession();

    // The messages dropped for coming from the wrong sender (tests).
    int RefusedCount() const { return refused; }
    // How long a game waits for a player that sends nothing new before it
    // gives up on it, in ms: "[DPLAY] GameSilenceLimit" of the session
    // settings, in seconds (default 60, 0: never). Far above any stall of a
    // lossy link, whose resends repeat every second.
    static uint32_t GameSilenceLimitMs();
    static constexpr int DefaultGameSilenceSeconds = 60;
    // How long a host's lobby waits, from its configuration, for the other
    // players to say they are ready before it drops those that have not, in
    // ms: "[DPLAY] ReadyTimeout" of the session settings, in seconds
    // (default 30, 0: never).
    static uint32_t ReadyTimeoutMs();
    static constexpr int DefaultReadySeconds = 30;
    // The configuration message's 8 bytes.
    static std::vector<unsigned char> ConfigBytes(int value);

private:
    // Copies of the session's other players (the library's receive thread
    // removes a record when its player leaves).
    std::vector<SessionPlayer> RemotePlayers();
    bool FromHost(unsigned id);
    bool FromMember(unsigned id);

    bool initialized = false;
    bool hosting = false;
    bool joining = false;
    bool gameInProgress = false;
    bool startReceived = false;
    bool configReceived = false;
    bool closed = false;
    bool refusedForVersion = false;
    int config = -1;
    int refused = 0;
    Qev_DirectPlay* dplay = nullptr;
};

MatchMaker& TheMatchMaker();
// The match maker when one has been made, else null (it is never made here).
MatchMaker* ExistingMatchMaker();
// Ends the program's match maker (at exit, or between tests).
void DestroyMatchMaker();
// Makes `made` the program's match maker, ending the one there was (tests).
void InstallMatchMaker(std::unique_ptr<MatchMaker> made);
