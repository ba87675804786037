#pragma once
// What the session's source files share, inside the session library:
// Session.cpp carries the session's own protocol, SessionScan.cpp its scan
// and answer sockets, SessionLinkHealth.cpp the links' health (ENet's
// timeouts, and why a link ended), SessionStrangers.cpp the link table's
// defence against machines that link and never join (its places, the
// strangers that hold them, and who gives way to a new link).
#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sys/RateLimit.h"

namespace dplay {

// "address:port" of a link's other end or a datagram's sender, for traces.
std::string AddressText(const ENetAddress& address);
// Traces a dropped datagram or link of `from`, at most as often as `limit`
// lets through (`things` names what a line of held-back ones counts).
void TraceLimited(plat::RateLimit& limit, const char* things, const char* what, const char* from, const char* why);

// Reads one datagram of a socket (or only looks at it: `flags` MSG_PEEK):
// false when none waits. `length` is the datagram's whole length (beyond
// `size`: cut, and not to be read; -1: unreadable), `from` its sender when
// the network said (`known`). ENet's own receive leaves the sender unset for
// a datagram it cuts, and the sender of such a datagram is worth a trace.
bool ReceiveFrom(ENetSocket socket, uint8_t* buffer, size_t size, int flags, long* length, ENetAddress* from,
                 bool* known);

// For the intercept: whether the datagram ENet is reading begins a new
// link, and whether the link table has a place free for one.
bool IsNewConnect(const ENetHost* host);
bool HasFreePlace(const ENetHost* host);

} // namespace dplay
