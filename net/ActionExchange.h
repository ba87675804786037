#pragma once
// Where the network layer plugs into the messenger. In a network game the
// messenger hands it the local player's packet at the end of every cycle
// (the serialised external actions that run in the next cycle) and asks it,
// at the start of a cycle, for each other player's packet that the cycle
// delay makes due. Tests install a loopback in its place.
#include <vector>

class ActionExchange {
public:
    virtual ~ActionExchange() = default;
    // The local player's packet of a cycle: its external actions filed for
    // the cycle after it.
    virtual void SubmitLocalPacket(int player, int cycle, const std::vector<unsigned char>& packet) = 0;
    // A remote player's packet of a cycle, as the bytes its sender submitted;
    // waits until it has arrived. False when it never will (the player left).
    virtual bool ReceivePacket(int player, int cycle, std::vector<unsigned char>* packet) = 0;
    // The players of the session other than this program's.
    virtual int RemotePlayerCount() const = 0;
    // A due packet of another player never came (the player left before
    // sending it): the universes cannot stay alike from that cycle on.
    bool MissedPacket() const { return missedPacket; }
    void NoteMissedPacket() { missedPacket = true; }
    // The wait gave up on a player still in the session that sent nothing
    // new for too long (its program hangs, or its link carries nothing).
    virtual bool PlayerWentSilent() const { return false; }

    // The exchange of the network game; null outside one.
    static void Install(ActionExchange* exchange);
    static ActionExchange* Installed();

private:
    bool missedPacket = false;
};

// True while a network game's exchange exists.
bool IsNetworkActive();
