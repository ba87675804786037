/*
 * Passes messages between members of one hub by appending them to the target's queue, from which
 * Receive takes the oldest first. Joining and leaving travel as notices through the same queues. A
 * member that leaves is only marked absent and stays in the hub's list, so references to it and
 * its queue remain valid.
 */
#include "tests/fakes/LoopbackNetwork.h"

#include <algorithm>

std::vector<NetworkTransport::Player> LoopbackHub::Member::RemotePlayers() {
    std::vector<Player> players;
    for (const auto& m : hub.members)
        if (m.get() != this && m->present)
            players.push_back({m->id, m->name});
    return players;
}

// The host is the lowest id present: with 3, 5 and 9 it is 3, and once 3 leaves it is 5. The
// search starts from the member's own id.
bool LoopbackHub::Member::PlayerIsHost() {
    DPID lowest = id;
    for (const auto& m : hub.members)
        if (m->present)
            lowest = std::min(lowest, m->id);
    return lowest == id;
}

void LoopbackHub::Member::SendToPlayer(const std::vector<uint8_t>& bytes, DPID to, bool guaranteed) {
    Member* target = hub.Find(to);
    if (!target || !target->present || !present)
        return;
    // Counted before the drop is decided, so a lost message still adds to the sender's bytes but
    // not to the target's.
    bytesSent += bytes.size();
    if (!guaranteed && hub.Drop(dropRate))
        return;
    Message m;
    m.kind = Message::GAME;
    m.from = id;
    m.bytes = bytes;
    target->bytesReceived += bytes.size();
    target->queue.push_back(std::move(m));
}

void LoopbackHub::Member::SendGuaranteedToAll(const std::vector<uint8_t>& bytes) {
    for (const auto& m : hub.members)
        if (m.get() != this)
            SendToPlayer(bytes, m->id, true);
}

bool LoopbackHub::Member::Receive(Message* message) {
    if (queue.empty())
        return false;
    *message = std::move(queue.front());
    queue.pop_front();
    return true;
}

LoopbackHub::Member& LoopbackHub::Add(DPID id, const std::string& name, bool notify) {
    members.push_back(std::make_unique<Member>(*this, id, name));
    if (notify)
        for (const auto& m : members)
            if (m->Id() != id) {
                NetworkTransport::Message notice;
                notice.kind = NetworkTransport::Message::PLAYER_ADDED;
                notice.subject = id;
                m->Deliver(notice);
            }
    return *members.back();
}

void LoopbackHub::Remove(DPID id) {
    Member* gone = Find(id);
    if (!gone)
        return;
    gone->present = false;
    for (const auto& m : members)
        if (m->Id() != id && m->present) {
            NetworkTransport::Message notice;
            notice.kind = NetworkTransport::Message::PLAYER_DELETED;
            notice.subject = id;
            m->Deliver(notice);
        }
}

LoopbackHub::Member* LoopbackHub::Find(DPID id) {
    for (const auto& m : members)
        if (m->Id() == id)
            return m.get();
    return nullptr;
}

bool LoopbackHub::Drop(double rate) {
    // Returns before drawing a number, so members without a drop rate do not shift the seeded
    // sequence.
    if (rate <= 0)
        return false;
    const bool drop = std::uniform_real_distribution<double>(0, 1)(random) < rate;
    dropped += drop ? 1 : 0;
    return drop;
}
