/*
 * Keeps packets in one map keyed by player and cycle, which both the local submissions and the
 * test's deliveries fill. A later packet for the same key replaces the earlier one. Destruction
 * installs null, not whatever exchange was there before.
 */
#include "tests/fakes/LoopbackExchange.h"

#include "foundation/DataBuffer.h"

LoopbackExchange::LoopbackExchange(int remotePlayers) : remotePlayers(remotePlayers) { Install(this); }

LoopbackExchange::~LoopbackExchange() { Install(nullptr); }

void LoopbackExchange::SubmitLocalPacket(int player, int cycle, const std::vector<unsigned char>& packet) {
    packets[{player, cycle}] = packet;
}

// Reading does not consume the packet, so it can be fetched again; on false the caller's vector is
// left untouched.
bool LoopbackExchange::ReceivePacket(int player, int cycle, std::vector<unsigned char>* packet) {
    const auto found = packets.find({player, cycle});
    if (found == packets.end())
        return false;
    *packet = found->second;
    return true;
}

void LoopbackExchange::Deliver(int player, int cycle, const DataBuffer& packet) {
    Deliver(player, cycle, std::vector<unsigned char>(packet.Data(), packet.Data() + packet.StoredDataSize()));
}

void LoopbackExchange::Deliver(int player, int cycle, std::vector<unsigned char> bytes) {
    packets[{player, cycle}] = std::move(bytes);
}

const std::vector<unsigned char>* LoopbackExchange::Submitted(int player, int cycle) const {
    const auto found = packets.find({player, cycle});
    return found == packets.end() ? nullptr : &found->second;
}
