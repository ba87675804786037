#include "platform/dplay/Session.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dplay/Diagnostics.h"
#include "platform/dplay/SessionStrangers.h"

namespace dplay {
namespace {

// When the first of the link's reliable messages that wait for their
// acknowledgement has waited out its resend wait: ENet's timeout check
// sends it again then (false: none waits).
bool EarliestDue(const ENetPeer* peer, uint32_t* due) {
    bool any = false;
    for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
         it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
        const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(it);
        const uint32_t at = command->sentTime + command->roundTripTimeout;
        if (!any || ENET_TIME_LESS(at, *due))
            *due = at;
        any = true;
    }
    return any;
}

} // namespace

void Session::SetPeerTimeouts(ENetPeer* peer) {
    if ((desc_.flags & kKeepAlive) != 0) {
        enet_peer_ping_interval(peer, config_.pingIntervalMs);
        enet_peer_timeout(peer, 32, config_.peerTimeoutMs, config_.peerTimeoutMs);
    }
}

void Session::WatchLinks() {
    const uint32_t now = enet_time_get();
    // ENet doubles a message's resend wait at every resend, without bound,
    // and ends a link as soon as one message has waited the player timeout
    // for its acknowledgement, however much else the other end acknowledged
    // meanwhile. A wait that a busy machine's round trips inflated, doubled
    // by a few lost datagrams, reaches the timeout while the other end is
    // live. Bounded well inside the timeout, the message is sent again
    // often enough that only an end that acknowledges nothing for the whole
    // timeout loses its link.
    const bool bounded = (desc_.flags & kKeepAlive) != 0;
    const uint32_t limit = std::max<uint32_t>(config_.peerTimeoutMs / 8, 1);
    // This thread itself was held back past the bound: the acknowledgements
    // that came meanwhile wait in the socket, and ENet judges its links
    // before it reads the socket, so its timeout checks are held until this
    // pass has read the socket. They are released within the same pass
    // (ReleaseTimeoutChecks): while every pass is late, checks held from one
    // pass to the next would never come, nothing would be sent again, and
    // no dead link would end.
    const bool late = bounded && lastWatch_ != 0 && ENET_TIME_DIFFERENCE(now, lastWatch_) > limit;
    timeoutChecksHeld_ = late;
    lastWatch_ = now;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        Unacknowledged& look = unacknowledged_[i];
        look = Unacknowledged{};
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE)
            continue;
        const ENetOutgoingCommand* longest = nullptr;
        for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
             it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
            auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
            if (bounded && command->roundTripTimeout > limit)
                command->roundTripTimeout = limit;
            look.messages += 1;
            if (!longest || command->sendAttempts > longest->sendAttempts)
                longest = command;
        }
        // Resends waiting to go out keep the wait ENet doubled for them.
        for (ENetListIterator it = enet_list_begin(&peer->outgoingCommands);
             bounded && it != enet_list_end(&peer->outgoingCommands); it = enet_list_next(it)) {
            auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
            command->roundTripTimeout = std::min(command->roundTripTimeout, limit);
        }
        uint32_t expiry = 0;
        if (bounded && EarliestDue(peer, &expiry)) {
            // ENet checks a link's messages for timeouts again only at the
            // time it noted from the waits it had doubled.
            if (ENET_TIME_LESS(expiry, peer->nextTimeout))
                peer->nextTimeout = expiry;
            if (late)
                peer->nextTimeout = now + limit;
        }
        if (peer->state != ENET_PEER_STATE_CONNECTED)
            continue;
        look.lookedAt = now;
        look.acknowledged = peer->lastReceiveTime;
        look.firstLate = peer->earliestTimeout;
        look.roundTrip = peer->roundTripTime;
        look.variance = peer->roundTripTimeVariance;
        if (longest) {
            look.sends = longest->sendAttempts;
            look.lastSent = longest->sentTime;
            look.resendWait = longest->roundTripTimeout;
        }
    }
}

bool Session::ReleaseTimeoutChecks() {
    if (!timeoutChecksHeld_)
        return false;
    timeoutChecksHeld_ = false;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE)
            continue;
        uint32_t due = 0;
        if (EarliestDue(peer, &due) && ENET_TIME_LESS(due, peer->nextTimeout))
            peer->nextTimeout = due;
    }
    return true;
}

std::string Session::WhyLinkEnded(const ENetPeer* peer, uint32_t reason) const {
    if ((reason & kLinkRefusedMask) == kLinkRefused)
        return std::string("it was refused there: ") + ErrorName(RefusalOf(reason));
    switch (reason) {
    case kDroppedByHost: return "the host dropped the player";
    case kLinkClosed: return "its session was closed there";
    case kStrangerEnded: return "the host ended it as a stranger's";
    case 0: break;
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "a reason unknown here (%08x)", unsigned(reason));
        return text;
    }
    }
    const Unacknowledged& look = unacknowledged_[size_t(peer - host_->peers)];
    if (look.lookedAt == 0)
        return "no reason given";
    const uint32_t now = enet_time_get();
    auto ago = [&](uint32_t then) { return unsigned(then != 0 ? ENET_TIME_DIFFERENCE(now, then) : 0); };
    char text[384];
    if (look.messages == 0) {
        std::snprintf(text, sizeof text, "no reason given, nothing unacknowledged; last acknowledgement %u ms ago",
                      ago(look.acknowledged));
        return text;
    }
    // ENet forgets when a link's first unanswered send went as soon as
    // anything is acknowledged.
    char unanswered[64] = "answers still coming";
    if (look.firstLate != 0)
        std::snprintf(unanswered, sizeof unanswered, "the first unanswered send %u ms ago", ago(look.firstLate));
    std::snprintf(text, sizeof text,
                  "timed out: %zu messages unacknowledged, %s (limit %u ms); the one sent most, %u times, last %u "
                  "ms ago with a resend wait of %u ms; last acknowledgement %u ms ago; round trip %u ms (variance %u)",
                  look.messages, unanswered, unsigned(config_.peerTimeoutMs), unsigned(look.sends),
                  ago(look.lastSent), unsigned(look.resendWait), ago(look.acknowledged), unsigned(look.roundTrip),
                  unsigned(look.variance));
    return text;
}

void Session::DropStuckLinks() {
    const uint32_t now = enet_time_get();
    // A peer out of the connected state has no ENet timeout of its own: a
    // disconnect whose acknowledgement is never sent (a forged or mangled
    // one will do) leaves it waiting for good, and the session would count
    // its player for ever. No acknowledgement for the player timeout ends it
    // (ENet notes the time of the last acknowledgement, not of every datagram).
    auto stuck = [&](ENetPeer* peer, uint32_t since) {
        if (peer->state == ENET_PEER_STATE_CONNECTED)
            return false;
        uint32_t lastAcknowledged = since;
        if (peer->lastReceiveTime != 0 && ENET_TIME_GREATER(peer->lastReceiveTime, lastAcknowledged))
            lastAcknowledged = peer->lastReceiveTime;
        return ENET_TIME_DIFFERENCE(now, lastAcknowledged) > config_.peerTimeoutMs;
    };
    std::vector<ENetPeer*> gone;
    if (isHost_) {
        for (const auto& [peer, link] : links_)
            if (stuck(peer, link.since))
                gone.push_back(peer);
    } else if (hostPeer_ && joinState_ == JoinState::Welcomed && stuck(hostPeer_, hostPeerSince_)) {
        gone.push_back(hostPeer_);
    }
    for (ENetPeer* peer : gone) {
        Trace("dplay: no acknowledgement from %s for %u ms while its link was closing: it is gone\n",
              AddressText(peer->address).c_str(), unsigned(config_.peerTimeoutMs));
        enet_peer_reset(peer);
        HandleDisconnect(peer, 0, true);
    }
}

} // namespace dplay
