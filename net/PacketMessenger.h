#pragma once
// Between the lock-step messenger and the packet I/O: a window of the last
// 100 game cycles holding, for each of the 16 player slots, the player's
// packet of the cycle (and an optional second one). It hands the local
// packet of each cycle to the packet I/O, files received packets by cycle
// and player, and answers whether a player's packet of a cycle is there. It
// can announce a run of empty cycles at once (fast forward), and after a
// reset refuses stale traffic from before it for a second.
#include <cstdint>
#include <memory>

#include "net/PacketIO.h"

class NetworkIO;

class PacketMessenger {
public:
    virtual ~PacketMessenger() = default;
    virtual void SubmitPacket(const PlayerPacket& packet) = 0;
    virtual void SubmitOptionalPacket(const PlayerPacket& packet, int player) = 0;
    virtual void SubmitQuit() = 0;
    virtual void SubmitObserver() = 0;
    virtual void SetFastForward(int setFastForward) = 0;
    virtual bool ReceivePackets() = 0;
    // The stored packet; it stays the window's.
    virtual bool Access(PlayerPacket** packet, int player, int cycle) = 0;
    virtual bool AccessOptional(PlayerPacket** packet, int player, int cycle) = 0;
    virtual bool IsCycleComplete(int cycle) = 0;
    virtual bool GetPlayerFlag(int player, int cycle) = 0;
    virtual int GetFirstGameCycle() = 0;
    virtual int LocalAvailableCycles() = 0;
    virtual int AvailableCycles() = 0;
    virtual void FastForward(int cycleCount) = 0;
    virtual int GetFastForwardCount() = 0;
    virtual void Reset() = 0;
    virtual bool GetPacketState(int player, int cycle, bool* result) = 0;
    virtual bool GetUndistributedPacket(PlayerPacket** packet) = 0;
};

class PacketMessengerMultiPlayer : public PacketMessenger {
public:
    static constexpr int MaxMessages = 100;
    static constexpr int MaxPlayers = 16;
    // After a reset, a player's packets are refused this long unless newer
    // than what the window already holds of it.
    static constexpr uint32_t RESET_PERIOD_MS = 1000;

    PacketMessengerMultiPlayer(NetworkIO& network, int universeCount, int cycleDelay);

    void SubmitPacket(const PlayerPacket& packet) override;
    void SubmitOptionalPacket(const PlayerPacket& packet, int player) override;
    void SubmitQuit() override;
    void SubmitObserver() override;
    void SetFastForward(int setFastForward) override;
    bool ReceivePackets() override;
    bool Access(PlayerPacket** packet, int player, int cycle) override;
    bool AccessOptional(PlayerPacket** packet, int player, int cycle) override;
    bool IsCycleComplete(int cycle) override;
    bool GetPlayerFlag(int player, int cycle) override;
    int GetFirstGameCycle() override { return firstGameCycleNum; }
    int LocalAvailableCycles() override;
    int AvailableCycles() override;
    void FastForward(int cycleCount) override;
    int GetFastForwardCount() override { return fastForwardCount; }
    void Reset() override;
    bool GetPacketState(int player, int cycle, bool* result) override;
    bool GetUndistributedPacket(PlayerPacket** packet) override;

    // Files a packet as the receive path does (tests feed it directly).
    void Store(const PlayerPacket& packet, int transNum, bool optional);
    int LocalGameCycle() const { return localGameCycle; }
    SinglePacketIOPeerToPeer& IO() { return *packetIO; }
    // When a packet of `player` new to this program was last filed (a new
    // cycle, or a lost one that a resend brought); false before the first.
    bool NewPacketTime(int player, uint32_t* time) const;

private:
    struct Entry {
        bool inGame = false;
        std::unique_ptr<PlayerPacket> packet;
        std::unique_ptr<PlayerPacket> optPacket;
        bool optDistributed = false;
        uint32_t receiveTime = 0;
        int transNum = 0;
    };
    Entry& At(int cycle, int player) { return array[cycle % MaxMessages][player]; }
    bool InWindow(int cycle) const { return cycle >= firstGameCycleNum && cycle < firstGameCycleNum + MaxMessages; }
    void ScrollBy(int s);
    void ClearRow(int cycle);

    NetworkIO& network;
    int cycleDelay;
    std::unique_ptr<SinglePacketIOPeerToPeer> packetIO;
    int firstGameCycleNum = 0;
    int fastForwardCount = 0;
    bool resetPeriod = false;
    uint32_t resetEnd = 0;
    int localGameCycle = 0;
    // Row r holds game cycle c with c % 100 == r, for c in the window.
    Entry array[MaxMessages][MaxPlayers];
    uint32_t newPacketTime[MaxPlayers] = {};
    bool newPacketSeen[MaxPlayers] = {};
};
