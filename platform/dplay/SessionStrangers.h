#pragma once
// What the session's two source files share, inside the session library:
// Session.cpp carries the session's own protocol, SessionStrangers.cpp the
// link table's defence against machines that link and never join (its
// places, the strangers that hold them, and who gives way to a new link).
#include <enet/enet.h>

#include <string>

#include "platform/sys/RateLimit.h"

namespace dplay {

// "address:port" of a link's other end or a datagram's sender, for traces.
std::string AddressText(const ENetAddress& address);
// Traces a dropped datagram or link of `from`, at most as often as `limit`
// lets through (`things` names what a line of held-back ones counts).
void TraceLimited(plat::RateLimit& limit, const char* things, const char* what, const char* from, const char* why);

// For the intercept: whether the datagram ENet is reading begins a new
// link, and whether the link table has a place free for one.
bool IsNewConnect(const ENetHost* host);
bool HasFreePlace(const ENetHost* host);

} // namespace dplay
