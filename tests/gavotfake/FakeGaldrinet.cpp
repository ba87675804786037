// A stand-in for the online service's library. By default it serves one game
// inside the process: the test drives it through the FakeGavot_ functions
// (players joining and leaving, messages and special chat arriving) and
// reads back what the transport sent. With FAKE_GAVOT_PORT set it serves a
// game of two programs on loopback instead: number 0 (FAKE_GAVOT_ME=0)
// listens on that UDP port, number 1 says hello to it, and every send goes
// to the other program.
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "ensemMgr/OnlineService.h"

// The exported functions and the FakeGavot_ controls work on one shared State, which holds the
// registered callbacks, the players and a log of sends. Without a port set, the controls change
// that state and run the callbacks on the caller's own thread. In loopback mode InitializeDLL
// starts a thread that reads datagrams and runs the callbacks from there, until CloseDLL joins it.
// The mutex in net covers the peer address and the player list where the two sides meet.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Sent {
    int to; // -1 for everyone
    bool guaranteed;
    std::string bytes;
};
struct State {
    int status = 1;
    int me = 0;
    int initResult = 1;
    // The joined callback carries no argument, so its receiver asks GetNewPlayersIndex for this
    // number; -1 until somebody joins.
    int newPlayer = -1;
    std::map<int, std::string> players{{0, "host"}};
    GavotMessageFn game = nullptr, udp = nullptr;
    GavotSpecialChatFn chat = nullptr;
    GavotJoinedFn joined = nullptr;
    GavotLeftFn left = nullptr;
    GavotLeftFn disconnected = nullptr;
    std::vector<Sent> sent;
    int freed = 0;
    int gameState[2] = {0, 0};
};
State s;

// The loopback game of two programs.
struct Net {
    // Also the mode flag: -1 means no loopback game, and then SendPacket drops what it is given.
    int sock = -1;
    sockaddr_in peer{};
    // The host learns its peer's address only from the first hello, so its sends before that go
    // nowhere.
    bool havePeer = false;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
} net;

enum : uint8_t { kHello = 1, kWelcome = 2, kData = 3 };

// Takes no lock itself: Listen calls it with net.mutex held, and locking a std::mutex twice on one
// thread would hang.
void SendPacket(uint8_t kind, const void* bytes, size_t n) {
    if (net.sock < 0 || !net.havePeer)
        return;
    std::string packet(1, char(kind));
    packet.append(static_cast<const char*>(bytes), n);
    sendto(net.sock, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&net.peer), sizeof net.peer);
}

void Listen() {
    char buf[2048];
    while (!net.stop) {
        pollfd p{net.sock, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop soon, which bounds how long StopNet waits in
        // join.
        if (poll(&p, 1, 20) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(net.sock, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 1)
            continue;
        const std::string body(buf + 1, size_t(n - 1));
        // A repeated hello takes the same path: the address and name are stored again, another
        // welcome goes out and the joined callback runs again.
        if (buf[0] == kHello && s.me == 0) {
            GavotJoinedFn joined = nullptr;
            {
                std::lock_guard<std::mutex> lock(net.mutex);
                net.peer = from;
                net.havePeer = true;
                s.players[1] = body;
                s.newPlayer = 1;
                // Copied under the lock but called after it is released, because the callback may
                // ask for player names or counts, and those functions take the same mutex.
                joined = s.joined;
                SendPacket(kWelcome, s.players[0].data(), s.players[0].size());
            }
            if (joined)
                joined();
        } else if (buf[0] == kWelcome && s.me == 1) {
            std::lock_guard<std::mutex> lock(net.mutex);
            s.players[0] = body;
            // Status 1 also ends the repeated hellos in CheckGameConnectStatus.
            s.status = 1;
        } else if (buf[0] == kData) {
            GavotMessageFn fn = nullptr;
            {
                std::lock_guard<std::mutex> lock(net.mutex);
                // A data packet does not say which kind of send made it, so both kinds reach the
                // game callback, and the UDP one serves only when no game callback is set.
                fn = s.game ? s.game : s.udp;
            }
            // With players 0 and 1, 1 - me is the other one. The bytes belong to body and last
            // only for the call.
            if (fn)
                fn(body.data(), 1 - s.me, int(body.size()));
        }
    }
}

// Does nothing without a port or when a socket is already open, so a second InitializeDLL keeps
// the running thread.
void StartNet() {
    const char* port = std::getenv("FAKE_GAVOT_PORT");
    if (!port || net.sock >= 0)
        return;
    const char* me = std::getenv("FAKE_GAVOT_ME");
    const char* name = std::getenv("FAKE_GAVOT_NAME");
    s.me = me ? std::atoi(me) : 0;
    s.players.clear();
    s.players[s.me] = name ? name : "player";
    net.sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Number 1 binds port 0, so the system picks a free one; the host replies to whatever address
    // the hello came from.
    at.sin_port = s.me == 0 ? htons(uint16_t(std::atoi(port))) : 0;
    bind(net.sock, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    if (s.me == 0) {
        s.status = 1;
    } else {
        s.status = 0;
        net.peer = at;
        net.peer.sin_port = htons(uint16_t(std::atoi(port)));
        net.havePeer = true;
    }
    // StopNet leaves this true, so without the reset a thread started after a CloseDLL would end
    // at once.
    net.stop = false;
    net.thread = std::thread(Listen);
    if (s.me == 1)
        SendPacket(kHello, s.players[1].data(), s.players[1].size());
}

void StopNet() {
    if (net.sock < 0)
        return;
    net.stop = true;
    // Joined before the socket is closed, so Listen cannot poll a descriptor that is gone or
    // reused.
    net.thread.join();
    close(net.sock);
    net.sock = -1;
    net.havePeer = false;
}

bool Networked() { return net.sock >= 0; }
} // namespace

static void SendData(const void* b, int n) {
    std::lock_guard<std::mutex> lock(net.mutex);
    SendPacket(kData, b, size_t(n));
}

// An initResult of 0 plays a failed start: no socket is opened and the caller gets the 0.
FAKE_EXPORT int InitializeDLL(void*, uint32_t, uint32_t) {
    if (s.initResult)
        StartNet();
    return s.initResult;
}
FAKE_EXPORT int CloseDLL() {
    StopNet();
    return 0;
}
FAKE_EXPORT int TellMeGameConnected() { return 0; }
FAKE_EXPORT void HideGatheringPlace() {}
FAKE_EXPORT void ShowGatheringPlace(int) {}
FAKE_EXPORT void HideGameChat() {}
FAKE_EXPORT int ShowGameChat() { return 0; }
FAKE_EXPORT int RecvUDPMessage() { return 0; }
FAKE_EXPORT int GetMyPlayerNumber() { return s.me; }
FAKE_EXPORT int TellMeGameMessReceived(int on, GavotMessageFn fn, int, int) { s.game = on ? fn : nullptr; return 0; }
FAKE_EXPORT int TellMeSpecialChatReceived(int on, GavotSpecialChatFn fn, int, int) { s.chat = on ? fn : nullptr; return 0; }
FAKE_EXPORT int TellMeUDPReceived(int on, GavotMessageFn fn, int, int, int) { s.udp = on ? fn : nullptr; return 0; }
FAKE_EXPORT int FreeGameMessageBuffer() { ++s.freed; return 0; }
// The count is returned and the highest number is written as text, since numbers may have gaps:
// players 0 and 3 give 2 and "3".
FAKE_EXPORT int GetNumberOfPlayers(char* highest, int size) {
    std::lock_guard<std::mutex> lock(net.mutex);
    const int top = s.players.empty() ? 0 : s.players.rbegin()->first;
    std::snprintf(highest, size_t(size), "%d", top);
    return int(s.players.size());
}
FAKE_EXPORT int GetPlayerXName(char* name, int size, int16_t player) {
    std::lock_guard<std::mutex> lock(net.mutex);
    auto it = s.players.find(player);
    if (it == s.players.end())
        return 0;
    std::snprintf(name, size_t(size), "%s", it->second.c_str());
    return 1;
}
FAKE_EXPORT int TellMePlayerLeftGame(int on, GavotLeftFn fn, int, int) { s.left = on ? fn : nullptr; return 0; }
FAKE_EXPORT int TellMePlayerJoined(int on, GavotJoinedFn fn, int, int) { s.joined = on ? fn : nullptr; return 0; }
FAKE_EXPORT int GetNewPlayersIndex() { return s.newPlayer; }
FAKE_EXPORT int ActivateNewPlayerX(int) { return 0; }
FAKE_EXPORT int TellMeUserDisconnected(int on, GavotLeftFn fn, int, int) {
    s.disconnected = on ? fn : nullptr;
    return 0;
}
FAKE_EXPORT int CheckGameConnectStatus() {
    std::lock_guard<std::mutex> lock(net.mutex);
    // Only a joiner still waiting for its welcome repeats the hello, so polling the status is what
    // drives the retry.
    if (s.me == 1 && Networked() && s.status == 0)
        SendPacket(kHello, s.players[1].data(), s.players[1].size()); // once more, in case it was lost
    return s.status;
}
FAKE_EXPORT int GameClose() { return 1; }
// Each send is logged in both modes, with the bytes copied so the caller may reuse its buffer; on
// loopback even a point message goes to the one peer, whatever its number.
FAKE_EXPORT int SendTCPMessage(const void* b, int n) { SendData(b, n); s.sent.push_back({-1, true, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT int SendUDPMessage(const void* b, int n) { SendData(b, n); s.sent.push_back({-1, false, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT int SendTCPPointMessage(int to, const void* b, int n) { SendData(b, n); s.sent.push_back({to, true, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT int SendUDPPointMessage(int to, const void* b, int n) { SendData(b, n); s.sent.push_back({to, false, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT void SetGameState(int a, int b) { s.gameState[0] = a; s.gameState[1] = b; }
FAKE_EXPORT int GetUDPPlayerData(int player, void* record) {
    if (!s.players.count(player))
        return 0;
    // On a little-endian machine these bytes lie in memory as the IPv4 loopback address in network
    // order.
    const uint32_t address = 0x0100007F;
    std::memcpy(record, &address, 4);
    // The name starts at byte 12 and is cut to 27 characters and a terminator; bytes 4 to 11 are
    // left as the caller had them.
    std::snprintf(static_cast<char*>(record) + 12, 28, "%s", s.players[player].c_str());
    return 1;
}

// The test's controls.
FAKE_EXPORT void FakeGavot_Reset(int me, int status, int initResult) {
    // Drops callbacks, players and the send log together, so a client must register again; the
    // loopback socket and thread are not touched.
    s = State();
    s.me = me;
    s.status = status;
    s.initResult = initResult;
}
FAKE_EXPORT void FakeGavot_AddPlayer(int number, const char* name) { s.players[number] = name; }
FAKE_EXPORT void FakeGavot_Join(int number, const char* name) {
    s.players[number] = name;
    // Set before the callback runs, which may ask for the number at once.
    s.newPlayer = number;
    if (s.joined)
        s.joined();
}
FAKE_EXPORT void FakeGavot_Leave(int number) {
    // Erased first, so a callback that lists the players no longer finds this one.
    s.players.erase(number);
    if (s.left)
        s.left(number);
}
// The service drops the local player.
FAKE_EXPORT void FakeGavot_DropLocal(int number) {
    if (s.disconnected)
        s.disconnected(number);
}
FAKE_EXPORT void FakeGavot_Message(int sender, const void* bytes, int length, int udp) {
    GavotMessageFn fn = udp ? s.udp : s.game;
    if (fn)
        fn(bytes, sender, length);
}
FAKE_EXPORT void FakeGavot_SpecialChat(const char* text, const char* name, int value) {
    GavotName n;
    std::memcpy(n.text, name, sizeof n.text); // a full block: no terminator needed
    if (s.chat)
        s.chat(text, n, value);
}
FAKE_EXPORT int FakeGavot_SentCount() { return int(s.sent.size()); }
// The index must be below FakeGavot_SentCount. The full length is returned even when size cuts the
// copy, so a caller can tell.
FAKE_EXPORT int FakeGavot_Sent(int i, int* to, int* guaranteed, char* bytes, int size) {
    const Sent& x = s.sent[size_t(i)];
    *to = x.to;
    *guaranteed = x.guaranteed;
    std::memcpy(bytes, x.bytes.data(), std::min(size_t(size), x.bytes.size()));
    return int(x.bytes.size());
}
FAKE_EXPORT int FakeGavot_Freed() { return s.freed; }
FAKE_EXPORT int FakeGavot_Registered() { return (s.game != nullptr) + (s.udp != nullptr) + (s.chat != nullptr) + (s.joined != nullptr) + (s.left != nullptr) +
                                        (s.disconnected != nullptr); }
