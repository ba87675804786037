#include "platform/dplay/SessionStrangers.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dplay/Diagnostics.h"
#include "platform/dplay/Session.h"

namespace dplay {
namespace {

bool Handshaking(const ENetPeer* peer) {
    // A link that a stranger began: ENet answered its connect and waits for
    // the acknowledgement, or has it and the connect event is still due.
    return peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer->state == ENET_PEER_STATE_CONNECTION_PENDING;
}

// ENet's header: the peer id and flags, in network order (at least two
// bytes of `data`).
uint16_t DatagramHeader(const uint8_t* data) { return uint16_t(data[0] << 8 | data[1]); }

// Where a datagram's first command starts: past the header, and past the
// sent time when the header says one follows.
size_t CommandStart(const uint8_t* data) {
    return (DatagramHeader(data) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
}

// Whether a datagram asks for a new link (ENet's connect, sent to no peer yet).
bool IsConnectDatagram(const uint8_t* data, size_t size) {
    if (!data || size < 3)
        return false;
    const uint16_t header = DatagramHeader(data);
    if ((header & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID ||
        (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return false;
    const size_t at = CommandStart(data);
    return size > at && (data[at] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
}

} // namespace

// Whether the datagram ENet is reading asks for a link that ENet begins
// when it finds a free place: a whole connect, for a channel count that ENet
// allows, and not one of the resends of a connect under way (a connect is
// resent until it is answered, and ENet ignores the resends). Room made for
// a connect that ENet throws away is lost: a stranger is ended and the
// flood's next connect takes its place.
bool IsNewConnect(const ENetHost* host) {
    const uint8_t* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    if (!IsConnectDatagram(data, size))
        return false;
    const size_t at = CommandStart(data);
    if (size < at + sizeof(ENetProtocolConnect))
        return false; // ENet stops reading at a command cut short
    ENetProtocolConnect connect;
    std::memcpy(&connect, data + at, sizeof connect);
    const uint32_t channels = ENET_NET_TO_HOST_32(connect.channelCount);
    if (channels < ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT || channels > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT)
        return false;
    for (size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeer& peer = host->peers[i];
        if (peer.state != ENET_PEER_STATE_DISCONNECTED && peer.address.host == host->receivedAddress.host &&
            peer.address.port == host->receivedAddress.port && peer.connectID == connect.connectID)
            return false;
    }
    return true;
}

bool HasFreePlace(const ENetHost* host) {
    for (size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state == ENET_PEER_STATE_DISCONNECTED)
            return true;
    return false;
}

template <typename Which>
size_t Session::CountPlaces(Which which) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_ ? size_t(std::count_if(host_->peers, host_->peers + host_->peerCount, which)) : 0;
}

size_t Session::HandshakeCount() const {
    return CountPlaces([](const ENetPeer& peer) { return Handshaking(&peer); });
}

size_t Session::HeldPlaceCount() const {
    return CountPlaces([](const ENetPeer& peer) { return peer.state != ENET_PEER_STATE_DISCONNECTED; });
}

bool Session::IsStranger(const ENetPeer* peer, uint32_t* since) const {
    if (Handshaking(peer)) {
        *since = handshakeSince_[size_t(peer - host_->peers)];
        return true;
    }
    if (!isHost_ || peer->state == ENET_PEER_STATE_DISCONNECTED)
        return false;
    auto it = links_.find(const_cast<ENetPeer*>(peer));
    if (it == links_.end() || it->second.welcomed || it->second.player != 0 ||
        (peer->state != ENET_PEER_STATE_CONNECTED && !it->second.refused))
        return false;
    *since = it->second.since;
    return true;
}

size_t Session::StrangerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!host_)
        return 0;
    size_t count = 0;
    uint32_t since = 0;
    for (size_t i = 0; i < host_->peerCount; ++i)
        count += IsStranger(&host_->peers[i], &since) ? 1 : 0;
    return count;
}

uint64_t Session::DroppedStrangerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedStrangers_;
}

void Session::EndStranger(ENetPeer* peer, const char* why) {
    const std::string from = AddressText(peer->address);
    if (auto it = links_.find(peer); it != links_.end()) {
        LinkEnded(peer, it->second);
        links_.erase(it);
    }
    const bool linked = !Handshaking(peer);
    handshakeSince_[size_t(peer - host_->peers)] = 0;
    if (linked)
        enet_peer_disconnect_now(peer, kStrangerEnded);
    else
        enet_peer_reset(peer);
    droppedStrangers_ += 1;
    TraceLimited(strangerTraces_, "links", "the link", from.c_str(), why);
}

void Session::RefuseLink(ENetPeer* peer, Link& link, uint32_t reason) {
    // Whatever packet it answers, a refusal leaves the link a stranger's
    // until it ends: a new link takes its place, and it is ended at the hello
    // deadline, so that machines that never acknowledge (or fake
    // acknowledgements) hold no place while ENet goes on sending. Nor does it
    // hold a place of the session: a welcome's promise is given up, and a
    // player it had goes now, as it would when its link ends.
    // Nothing the link sends after this is read: ENet hands over packets of
    // connected links only, and the disconnect takes it out of that state at
    // once.
    enet_peer_disconnect_later(peer, reason);
    LinkEnded(peer, link);
    const PlayerId player = link.player;
    link.welcomed = false;
    link.player = 0;
    link.refused = true;
    link.since = enet_time_get();
    if (player != 0) {
        // Traced as the end of a player's link is, with its cause.
        Trace("dplay: the link of player %u (%s) ended: the host refused it\n", unsigned(player),
              AddressText(peer->address).c_str());
        RemovePlayer(player, true, peer);
    }
}

void Session::DropStrangers() {
    // Anyone can begin a link: a handshake left unfinished, or a link that
    // never says hello, would hold a place of the table for good, and a few
    // of them keep every real joiner out.
    const uint32_t now = enet_time_get();
    std::vector<std::pair<ENetPeer*, const char*>> late;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (!Handshaking(peer)) {
            handshakeSince_[i] = 0;
        } else if (handshakeSince_[i] == 0) {
            handshakeSince_[i] = now != 0 ? now : 1;
        } else if (ENET_TIME_DIFFERENCE(now, handshakeSince_[i]) > config_.helloTimeoutMs) {
            late.emplace_back(peer, "its handshake was never finished");
        }
    }
    if (isHost_) {
        for (const auto& [peer, link] : links_) {
            if (link.refused) {
                if (ENET_TIME_DIFFERENCE(now, link.since) > config_.helloTimeoutMs)
                    late.emplace_back(peer, "its refusal was not acknowledged in time");
                continue;
            }
            if (link.player != 0 || peer->state != ENET_PEER_STATE_CONNECTED)
                continue;
            // A welcomed joiner makes its player at once; one that left its
            // player keeps the link only while it leaves.
            const uint32_t limit = config_.helloTimeoutMs + (link.welcomed ? config_.joinTimeoutMs : 0);
            if (ENET_TIME_DIFFERENCE(now, link.since) > limit)
                late.emplace_back(peer, link.welcomed ? "it made no player" : "it never said hello");
        }
    }
    for (const auto& [peer, why] : late)
        EndStranger(peer, why);
}

void Session::MakeRoom() {
    const uint32_t now = enet_time_get();
    // A flood of links comes from few addresses, while a real joiner's link
    // is a stranger only between its handshake and its hello, and the only
    // one of its address: the address that holds the most strangers gives
    // way first, its oldest link. Were the oldest of all to go, a joiner
    // that a busy machine held back for a moment would lose its link to
    // strangers that link again as fast as they are ended.
    std::map<uint32_t, size_t> strangersAt;
    std::vector<std::pair<ENetPeer*, uint32_t>> strangers;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        uint32_t since = 0;
        if (!IsStranger(peer, &since))
            continue;
        // One not seen by a pass yet began just now.
        strangers.emplace_back(peer, since != 0 ? ENET_TIME_DIFFERENCE(now, since) : 0);
        strangersAt[peer->address.host] += 1;
    }
    ENetPeer* chosen = nullptr;
    uint32_t chosenAge = 0;
    for (const auto& [peer, age] : strangers) {
        const size_t count = strangersAt[peer->address.host];
        const size_t chosenCount = chosen ? strangersAt[chosen->address.host] : 0;
        if (!chosen || count > chosenCount || (count == chosenCount && age > chosenAge)) {
            chosen = peer;
            chosenAge = age;
        }
    }
    if (!chosen)
        return;
    // It goes at once, and the connect being read takes its place: left for
    // later, the place would go to whichever connect came next, most often
    // the flood's own. A linked stranger is told with a datagram of its own,
    // which leaves ENet's reading untouched.
    const std::string from = AddressText(chosen->address);
    if (auto it = links_.find(chosen); it != links_.end()) {
        LinkEnded(chosen, it->second);
        links_.erase(it);
    }
    if (!Handshaking(chosen))
        SendLinkEnd(chosen, kStrangerEnded);
    handshakeSince_[size_t(chosen - host_->peers)] = 0;
    enet_peer_reset(chosen);
    droppedStrangers_ += 1;
    pendingStrangerTraces_.push_back(from);
    evictionsPending_ = true;
}

void Session::SendLinkEnd(const ENetPeer* peer, uint32_t reason) {
    // ENet's own disconnect without ENet: the header that names the link at
    // the other end, and an unsequenced disconnect that asks for no answer.
    ENetProtocolDisconnect command{};
    command.header.command =
        uint8_t(unsigned(ENET_PROTOCOL_COMMAND_DISCONNECT) | unsigned(ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED));
    command.header.channelID = 0xFF;
    command.data = ENET_HOST_TO_NET_32(reason);
    const uint16_t header = ENET_HOST_TO_NET_16(
        uint16_t(peer->outgoingPeerID | (uint32_t(peer->outgoingSessionID) << ENET_PROTOCOL_HEADER_SESSION_SHIFT)));
    uint8_t bytes[sizeof header + sizeof command];
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, &command, sizeof command);
    ENetBuffer buffer{bytes, sizeof bytes};
    enet_socket_send(host_->socket, &peer->address, &buffer, 1);
}

void Session::TraceEvictedLinks() {
    // After every event of the host: nothing to do but when MakeRoom chose.
    if (!evictionsPending_)
        return;
    evictionsPending_ = false;
    for (const std::string& from : pendingStrangerTraces_)
        TraceLimited(strangerTraces_, "links", "the link", from.c_str(), "its place went to a new link");
    pendingStrangerTraces_.clear();
}

} // namespace dplay
