/*
 * Trades the packets of each cycle through a packet messenger and holds the caller until another
 * player's due packet has come. SubmitLocalPacket hands over the local packet; ReceivePacket then
 * reads the network in a loop until the packet is found, a player is missing, a limit runs out or
 * stopWaiting is set. False means the cycle has no packet, and silentPlayer records when silence
 * was the reason.
 */
#include "net/NetworkExchange.h"

#include "foundation/Assert.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "net/NetworkIO.h"
#include "platform/sys/Clock.h"
#include "sound/WavManager.h"

std::atomic<bool> NetworkExchange::stopWaiting{false};

NetworkExchange::NetworkExchange(NetworkIO& network, int universeCount, int cycleDelay)
    : network(network), universeCount(universeCount), cycleDelay(cycleDelay),
      packetMessenger(std::make_unique<PacketMessengerMultiPlayer>(network, universeCount, cycleDelay)) {
    lastTrace = RealTime().GetTime();
}

NetworkExchange::~NetworkExchange() {
    // An exchange installed in the meantime stays in place.
    if (ActionExchange::Installed() == this)
        ActionExchange::Install(nullptr);
}

void NetworkExchange::SubmitLocalPacket(int player, int cycle, const std::vector<unsigned char>& packet) {
    // A cycle without actions is still submitted, as a PlayerPacket without data, because the
    // receiving side waits for a packet of each cycle.
    const PlayerPacket local = packet.empty() ? PlayerPacket(cycle, player)
                                              : PlayerPacket(cycle, player, packet.data(), int(packet.size()));
    packetMessenger->SubmitPacket(local);
    PlayerPacket* stored = nullptr;
    // The local player's own actions never come back through the exchange.
    if (packetMessenger->Access(&stored, player, cycle))
        stored->SetFlag();
    packetMessenger->SetFastForward(0);
}

int NetworkExchange::RemotePlayerCount() const {
    if (remoteCounter)
        return remoteCounter();
    return TheEnsemTransport().RemotePlayerCount();
}

// The lookup comes before the checks for giving up, so a packet that is already here is delivered
// even after its sender has left or StopWaiting was called.
bool NetworkExchange::ReceivePacket(int player, int cycle, std::vector<unsigned char>* packet) {
    const uint32_t begin = RealTime().GetTime();
    if (begin - lastTrace > TRACE_PERIOD_MS) {
        TraceCycleDifferences(cycle);
        lastTrace = begin;
    }
    packetMessenger->ReceivePackets();
    for (;;) {
        PlayerPacket* stored = nullptr;
        if (packetMessenger->Access(&stored, player, cycle)) {
            stored->SetFlag();
            *packet = stored->Bytes();
            return true;
        }
        // A player has left: the game holds (the multiverse's must-wait).
        if (RemotePlayerCount() != universeCount - 1) {
            Trace(TRACE_SYSTEM, "Player %d is gone: not waiting for its cycle %d\n", player, cycle);
            return false;
        }
        if ((waitLimitMs && RealTime().GetTime() - begin > waitLimitMs) || stopWaiting)
            return false;
        if (silenceLimitMs) {
            const uint32_t now = RealTime().GetTime();
            // Silence counts from the later of the wait's start and the last new packet; the
            // signed difference keeps that right when the clock wraps. With begin 1000, a limit of
            // 5000 and news at 4000, the wait ends once the clock passes 9000.
            uint32_t since = begin;
            uint32_t heard = 0;
            if (packetMessenger->NewPacketTime(player, &heard) && int32_t(heard - since) > 0)
                since = heard;
            if (now - since > silenceLimitMs) {
                Trace(TRACE_ALWAYS, "Player %d sent nothing new for %u s: not waiting for its cycle %d\n", player,
                      unsigned((now - since) / 1000), cycle);
                silentPlayer = player;
                return false;
            }
        }
        if (WavManager::Instance())
            TheWavManager().UpdateStreams();
        Trace(0, "Waiting for %d, player: %d\n", cycle, player);
        if (waitHook)
            waitHook();
        else
            plat::SleepMs(WAIT_REST_MS);
        packetMessenger->ReceivePackets();
    }
}

void NetworkExchange::TraceCycleDifferences(int dueCycle) {
    const int local = network.GameInProgress() ? network.LocalPlayerNum() : -1;
    for (int i = 0; i < universeCount; ++i) {
        if (i == local)
            continue;
        int found = -1;
        // Searches from the furthest cycle down, so the first hit is the largest lead: with
        // cycleDelay 3 and dueCycle 10 it tries 13, 12, 11, 10, and a hit at 12 gives 2.
        for (int k = cycleDelay; k >= 0 && found < 0; --k) {
            PlayerPacket* p = nullptr;
            if (packetMessenger->Access(&p, i, dueCycle + k))
                found = k;
        }
        if (found >= 0)
            Trace(0, "(Dif: %d, Player: %d) ", found, i);
        else
            Trace(0, "(Dif: ??, Player: %d) ", i);
    }
}
