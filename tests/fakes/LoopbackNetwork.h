#pragma once
// Several network layers of one process joined by a hub in place of the
// session library: each member has an id, sends land in the others' queues
// in order, and a member can drop a share of what it sends or receives
// (decided by a seeded generator, so a run repeats).
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/NetworkIO.h"

class LoopbackHub {
public:
    class Member : public NetworkTransport {
    public:
        Member(LoopbackHub& hub, DPID id, std::string name) : hub(hub), id(id), name(std::move(name)) {}
        bool Available() override { return true; }
        Player LocalPlayer() override { return {id, name}; }
        std::vector<Player> RemotePlayers() override;
        int RemotePlayerCount() override { return int(RemotePlayers().size()); }
        bool PlayerIsHost() override;
        void SendToPlayer(const std::vector<uint8_t>& bytes, DPID to, bool guaranteed) override;
        void SendGuaranteedToAll(const std::vector<uint8_t>& bytes) override;
        bool Receive(Message* message) override;

        // Puts a message in this member's queue as if `from` had sent it.
        void Deliver(const Message& message) { queue.push_back(message); }
        size_t Queued() const { return queue.size(); }
        DPID Id() const { return id; }
        // Drops this share (0..1) of the plain messages it sends.
        void SetDropRate(double rate) { dropRate = rate; }
        bool present = true;
        uint64_t bytesSent = 0, bytesReceived = 0;

    private:
        LoopbackHub& hub;
        DPID id;
        std::string name;
        std::deque<Message> queue;
        double dropRate = 0;
    };

    explicit LoopbackHub(unsigned seed = 1) : random(seed) {}
    // A new member; the other members get a player-added notice.
    Member& Add(DPID id, const std::string& name, bool notify = false);
    // The member leaves; the others get a player-deleted notice.
    void Remove(DPID id);
    Member* Find(DPID id);
    std::vector<std::unique_ptr<Member>>& Members() { return members; }
    int Dropped() const { return dropped; }

private:
    friend class Member;
    bool Drop(double rate);

    std::vector<std::unique_ptr<Member>> members;
    std::mt19937 random;
    int dropped = 0;
};
