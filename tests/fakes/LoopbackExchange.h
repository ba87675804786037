#pragma once
// The network seam of the messenger, looped back in one process: the local
// player's packets are kept by cycle, and the remote players' packets are the
// ones the test delivers. Installed for its lifetime.
#include <map>
#include <utility>
#include <vector>

#include "net/ActionExchange.h"

class DataBuffer;

class LoopbackExchange : public ActionExchange {
public:
    explicit LoopbackExchange(int remotePlayers);
    ~LoopbackExchange() override;

    void SubmitLocalPacket(int player, int cycle, const std::vector<unsigned char>& packet) override;
    bool ReceivePacket(int player, int cycle, std::vector<unsigned char>* packet) override;
    int RemotePlayerCount() const override { return remotePlayers; }

    // A remote player's packet of a cycle, as its program would send it.
    void Deliver(int player, int cycle, const DataBuffer& packet);
    void Deliver(int player, int cycle, std::vector<unsigned char> bytes);
    // What the local program submitted; null when nothing for that cycle.
    const std::vector<unsigned char>* Submitted(int player, int cycle) const;
    void SetRemotePlayers(int count) { remotePlayers = count; }

private:
    int remotePlayers;
    std::map<std::pair<int, int>, std::vector<unsigned char>> packets;
};
