#pragma once
// The packet I/O of the lock-step exchange: turns each cycle's local packet
// into a metapacket sent to every other player under a transmission number,
// keeps what it sent for resends, notes what arrived from whom, asks for due
// transmissions that went missing, and parses received metapackets back into
// packets. Quit and observer notices ride on the cycle's metapacket.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/ResendTracking.h"
#include "platform/sys/RateLimit.h"

class NetworkIO;

// One player's data for one game cycle: the serialised external actions.
class PlayerPacket {
public:
    PlayerPacket(int cycle, int player);
    PlayerPacket(int cycle, int player, const uint8_t* buffer, int count);
    virtual ~PlayerPacket() = default;
    virtual std::unique_ptr<PlayerPacket> Clone() const;

    int GetPlayer() const { return player; }
    int CycleNum() const { return cycle; }
    const uint8_t* GetData() const { return data.empty() ? nullptr : data.data(); }
    int Size() const { return int(data.size()); }
    const std::vector<uint8_t>& Bytes() const { return data; }
    // Set once the data has been turned into actions (or handed on).
    bool GetFlag() const { return distributed; }
    void SetFlag() { distributed = true; }

private:
    bool distributed = false;
    int player;
    int cycle;
    std::vector<uint8_t> data;
};

class PacketIO {
public:
    virtual ~PacketIO() = default;
    virtual int SetMessageToAll(const PlayerPacket& packet) = 0;
    virtual int SetPlayerMessage(const PlayerPacket& packet, int playerNum) = 0;
    virtual void SubmitQuit() = 0;
    virtual void SubmitObserver() = 0;
    virtual void SendCycle(int nullCycleCount) = 0;
    // `gameCycle` and `delay` tell which transmission is due now.
    virtual void SendResendRequests(int gameCycle, int delay) = 0;
    virtual int SendFastForward(int beginCycle, int count) = 0;
    // The oldest packet parsed from the received metapackets; the caller owns it.
    virtual bool Receive(std::unique_ptr<PlayerPacket>* packet, int* transNum, bool* optional) = 0;
    virtual void Reset() = 0;
};

class SinglePacketIOPeerToPeer : public PacketIO {
public:
    static constexpr int MaxReceivedPackets = 1000;
    static constexpr int MaxResendSize = 100;
    static constexpr int MaxPlayers = 16;
    // The share of the received store one sender may fill: more than the
    // sections of one metapacket (at most 255), less than a third of it.
    static constexpr int MaxReceivedPerSender = 256;
    // How far beyond the cycles this program has sent a peer's cycle and
    // transmission numbers may lie. Lock-step keeps an honest peer within the
    // cycle delay plus one fast forward (under 128 cycles) of them; and what
    // a forged metapacket may move an extender on by stays far below a
    // 4096-block, so honest numbers never end two blocks away.
    static constexpr int MaxLead = 1024;
    // Refused metapackets are traced this many times a period, then counted.
    static constexpr uint32_t RefusalTraceBurst = 8;
    static constexpr uint32_t RefusalTracePeriodMs = 10000;

    // `universeCount` bounds the resend list as the game's players do.
    SinglePacketIOPeerToPeer(NetworkIO& network, int universeCount);

    int SetMessageToAll(const PlayerPacket& packet) override;
    int SetPlayerMessage(const PlayerPacket& packet, int playerNum) override;
    void SubmitQuit() override;
    void SubmitObserver() override;
    void SendCycle(int nullCycleCount) override;
    void SendResendRequests(int gameCycle, int delay) override;
    int SendFastForward(int beginCycle, int count) override;
    bool Receive(std::unique_ptr<PlayerPacket>* packet, int* transNum, bool* optional) override;
    void Reset() override;

    bool ResendStoredData(int transNum, int toPlayerNum);
    // Queues a request for the next request metapacket; false when ignored.
    bool AskResend(int transNum, int playerNum);

    // Reads one received metapacket of `sender` into the received store and
    // the list of transmissions to resend. False (nothing kept) when it is
    // malformed or carries numbers that cannot be placed.
    bool ParseMetapacket(const uint8_t* data, size_t size, int sender, std::vector<std::pair<int, int>>* resends);

    int TransmissionCounter() const { return transmissionCounter; }
    // One past the newest cycle this program has sent.
    int SentCycles() const { return sentCycles; }
    int StoredCount() const { return int(received.size()); }
    int MalformedCount() const { return malformed; }
    // Every metapacket refused, for whatever reason, traced or not.
    int RefusedCount() const { return refused; }
    const ReceivedTracker& Tracker() const { return tracker; }
    const SentHistory& History() const { return history; }

private:
    struct Stored {
        std::unique_ptr<PlayerPacket> packet;
        int transNum;
        bool optional;
    };
    std::vector<uint8_t> WriteMetapacket(int nullCycleCount, const PlayerPacket& packet);
    void StoreAndSend(const std::vector<uint8_t>& bytes, int transNum);
    // Counts a refused metapacket; true when its trace line may be written.
    bool Refuse();

    NetworkIO& network;
    int universeCount;
    SentHistory history;
    int transmissionCounter = 0;
    int sentCycles = 0;
    std::unique_ptr<PlayerPacket> messageToAll;
    std::unique_ptr<PlayerPacket> playerMessages[MaxPlayers];
    Vsizenum transExtender[MaxPlayers];
    Vsizenum cycleExtender[MaxPlayers];
    ReceivedTracker tracker;
    std::vector<std::pair<int, int>> askingResend; // (transmission, player)
    std::vector<Stored> received;
    bool submitQuitMessage = false;
    bool submitObserverMessage = false;
    int malformed = 0;
    int refused = 0;
    // A peer can send refused metapackets as fast as it likes: their lines
    // are held to a few a period.
    plat::RateLimit refusalTraces{RefusalTraceBurst, RefusalTracePeriodMs};
};
