// A stand-in for the online service's library, serving one game inside the
// process: the test drives it through the FakeGavot_ functions (players
// joining and leaving, messages and special chat arriving) and reads back
// what the transport sent.
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ensemMgr/OnlineService.h"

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
    int newPlayer = -1;
    std::map<int, std::string> players{{0, "host"}};
    GavotMessageFn game = nullptr, udp = nullptr;
    GavotSpecialChatFn chat = nullptr;
    GavotJoinedFn joined = nullptr;
    GavotLeftFn left = nullptr;
    std::vector<Sent> sent;
    int freed = 0;
    int gameState[2] = {0, 0};
};
State s;
} // namespace

FAKE_EXPORT int InitializeDLL(void*, uint32_t, uint32_t) { return s.initResult; }
FAKE_EXPORT int CloseDLL() { return 0; }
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
FAKE_EXPORT int GetNumberOfPlayers(char* highest, int size) {
    const int top = s.players.empty() ? 0 : s.players.rbegin()->first;
    std::snprintf(highest, size_t(size), "%d", top);
    return int(s.players.size());
}
FAKE_EXPORT int GetPlayerXName(char* name, int size, int16_t player) {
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
FAKE_EXPORT int TellMeUserDisconnected() { return 0; }
FAKE_EXPORT int CheckGameConnectStatus() { return s.status; }
FAKE_EXPORT int GameClose() { return 1; }
FAKE_EXPORT int SendTCPMessage(const void* b, int n) { s.sent.push_back({-1, true, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT int SendUDPMessage(const void* b, int n) { s.sent.push_back({-1, false, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT int SendTCPPointMessage(int to, const void* b, int n) { s.sent.push_back({to, true, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT int SendUDPPointMessage(int to, const void* b, int n) { s.sent.push_back({to, false, std::string((const char*)b, size_t(n))}); return 1; }
FAKE_EXPORT void SetGameState(int a, int b) { s.gameState[0] = a; s.gameState[1] = b; }
FAKE_EXPORT int GetUDPPlayerData(int player, void* record) {
    if (!s.players.count(player))
        return 0;
    const uint32_t address = 0x0100007F;
    std::memcpy(record, &address, 4);
    std::snprintf(static_cast<char*>(record) + 12, 28, "%s", s.players[player].c_str());
    return 1;
}

// The test's controls.
FAKE_EXPORT void FakeGavot_Reset(int me, int status, int initResult) {
    s = State();
    s.me = me;
    s.status = status;
    s.initResult = initResult;
}
FAKE_EXPORT void FakeGavot_AddPlayer(int number, const char* name) { s.players[number] = name; }
FAKE_EXPORT void FakeGavot_Join(int number, const char* name) {
    s.players[number] = name;
    s.newPlayer = number;
    if (s.joined)
        s.joined();
}
FAKE_EXPORT void FakeGavot_Leave(int number) {
    s.players.erase(number);
    if (s.left)
        s.left(number);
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
FAKE_EXPORT int FakeGavot_Sent(int i, int* to, int* guaranteed, char* bytes, int size) {
    const Sent& x = s.sent[size_t(i)];
    *to = x.to;
    *guaranteed = x.guaranteed;
    std::memcpy(bytes, x.bytes.data(), std::min(size_t(size), x.bytes.size()));
    return int(x.bytes.size());
}
FAKE_EXPORT int FakeGavot_Freed() { return s.freed; }
FAKE_EXPORT int FakeGavot_Registered() { return (s.game != nullptr) + (s.udp != nullptr) + (s.chat != nullptr) + (s.joined != nullptr) + (s.left != nullptr); }
