#pragma once
// The network game's ActionExchange: the local packet of each cycle goes to
// the packet messenger, which sends it; a due packet of another player is
// waited for while the packet messenger reads the network and the wave
// manager keeps its streams filled, and the wait ends at once when the
// session has lost a player. The start-up flow installs one for the game
// (before the simulation builds the multiverse) and removes it afterwards.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "net/ActionExchange.h"
#include "net/PacketMessenger.h"

class NetworkIO;

class NetworkExchange : public ActionExchange {
public:
    // How long the wait rests between looks at the network, so that programs
    // sharing a machine's cores leave each other time.
    static constexpr uint32_t WAIT_REST_MS = 1;
    // Diagnostics of how far the others run ahead, at most this often.
    static constexpr uint32_t TRACE_PERIOD_MS = 500;

    NetworkExchange(NetworkIO& network, int universeCount, int cycleDelay);
    ~NetworkExchange() override;

    void SubmitLocalPacket(int player, int cycle, const std::vector<unsigned char>& packet) override;
    bool ReceivePacket(int player, int cycle, std::vector<unsigned char>* packet) override;
    int RemotePlayerCount() const override;

    // Replaces the session's count of remote players (tests).
    void SetRemoteCounter(std::function<int()> counter) { remoteCounter = std::move(counter); }
    // Replaces the rest between looks (tests: a loopback pumps its peers).
    void SetWaitHook(std::function<void()> hook) { waitHook = std::move(hook); }
    // Gives up waiting after this long (0: never, as in the game).
    void SetWaitLimit(uint32_t ms) { waitLimitMs = ms; }
    // Gives up waiting for a player from whom no packet new to this program
    // (a new cycle, or a lost one that a resend brought) has come for this
    // long, counted from the start of the wait at the earliest (0: never).
    // Its machine may still answer the session (a program whose game loop
    // hangs): the game then ends as for a player gone. On a lossy link both
    // programs may wait at once, but each resend answer is new data, so only
    // a stall far longer than the resend requests' repeat trips it.
    void SetSilenceLimit(uint32_t ms) { silenceLimitMs = ms; }
    uint32_t SilenceLimit() const { return silenceLimitMs; }
    bool PlayerWentSilent() const override { return silentPlayer >= 0; }
    // The player given up for silence; -1 when none.
    int SilentPlayer() const { return silentPlayer; }
    // Ends every wait at once, for good (the program is ending); any thread.
    static void StopWaiting() { stopWaiting = true; }
    static void AllowWaiting() { stopWaiting = false; }
    // Announces the local player's quit in the next cycle's metapacket.
    void Quit() { packetMessenger->SubmitQuit(); }

    // "(Dif: k, Player: i)" for each other player: how many cycles of its
    // packets beyond the due one are already here.
    void TraceCycleDifferences(int dueCycle);
    PacketMessengerMultiPlayer& Messenger() { return *packetMessenger; }
    int UniverseCount() const { return universeCount; }

private:
    NetworkIO& network;
    int universeCount;
    int cycleDelay;
    std::unique_ptr<PacketMessengerMultiPlayer> packetMessenger;
    std::function<int()> remoteCounter;
    std::function<void()> waitHook;
    uint32_t waitLimitMs = 0;
    uint32_t silenceLimitMs = 0;
    int silentPlayer = -1;
    uint32_t lastTrace = 0;
    static std::atomic<bool> stopWaiting;
};
