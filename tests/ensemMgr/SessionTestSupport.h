#pragma once
// What the session tests share: free loopback ports, recorders for the
// layer's trace lines, boxes and the library's checks, and polling for what
// arrives over the network, bounded for a hang only.
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dplay/Session.h"

namespace sessiontest {

// A UDP port that nothing on this machine holds right now, below the ports
// the kernel hands out by itself.
uint16_t FreeUdpPort();

// A layer configuration that scans loopback only, on a free port, with
// timeouts that a busy machine keeps.
dplay::Config LoopbackConfig(uint16_t scanPort);

// How long the waits for what the network brings may take before a test
// fails: a bound for a hang, never a time the event must keep.
constexpr uint32_t kHangMs = 30000;

// Polls `done` every millisecond or two until it holds or `ms` pass.
bool WaitFor(const std::function<bool()>& done, uint32_t ms = kHangMs);

// Records trace lines, boxes and failed checks while it lives (one at a time).
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<std::string> Traces() const;
    std::vector<std::string> Boxes() const;
    std::vector<std::string> Checks() const;
    size_t CountTraces(const std::string& part) const;
    size_t CountChecks(const std::string& condition) const;
    void Clear();
};

// A scanned session of `application` named `name`, polling the scan.
bool ScanFor(dplay::Session& scanner, const dplay::Guid& application, const std::string& name,
             dplay::ScannedSession* found, uint32_t ms = kHangMs);

dplay::Guid TestApplication();

// Joins the test application's session named "melee" from `machine` with a
// player called `name`; the layer's answer (NoSessions when none is found).
dplay::Error JoinWithPlayer(dplay::Session& machine, const std::string& name, dplay::PlayerId* id = nullptr);

// The host's link on loopback, where strangers send.
ENetAddress LinkOf(const dplay::Session& host);

// A loopback address standing for a machine of its own, `n` from 2 on
// ("127.0.0.n"; the test's own sessions and by-hand machines are at
// 127.0.0.1). Anything bound to one sends from it.
std::string MachineAddress(int n);

// A plain UDP socket of the test's own, bound to `address` and `port` (0:
// any), without blocking; `bound` is where it ended up. -1 when it cannot.
ENetSocket BoundSocket(const std::string& address, uint16_t port, ENetAddress* bound);

// Services a machine of the test's own for up to `ms`; what the host sent it
// is the machine's to free.
int ServiceByHand(ENetHost* machine, ENetEvent* event, uint32_t ms);

// Links a machine of the test's own to the host's link by hand, without a
// session layer, so that it can send anything; null when it cannot.
ENetPeer* LinkByHand(ENetHost* machine, const dplay::Session& host, ENetAddress* link = nullptr);

// A hello to the host's session, as a joiner of `version` that names itself
// `joiner`.
dplay::Packet HelloTo(const dplay::Session& host, uint32_t version = 0, const dplay::Guid& joiner = {});

// Queues `packet` on a link made by hand, guaranteed; it goes with the
// machine's next flush, in one datagram with what else is queued.
void QueueByHand(ENetPeer* peer, const dplay::Packet& packet);

// Sends `packet` on a link made by hand, guaranteed, at once.
void SendByHand(ENetHost* machine, ENetPeer* peer, const dplay::Packet& packet);

// The next packet the host sends a machine of the test's own, read as the
// layer reads it; false when none comes within `ms` or it does not read.
bool AnswerByHand(ENetHost* machine, dplay::Packet* answer, uint32_t ms = kHangMs);

// ENet's connect as a stranger sends it to ask for a link (peer "none", with
// the sent time that its acknowledgement asks for): `connectId` tells one
// attempt from another.
std::vector<uint8_t> ConnectDatagram(uint32_t connectId);

// Takes the events of a machine of silent strangers as they come: their
// links made and ended are counted (and in `told`, the ends that the host
// said were a stranger's), anything the host sends them is thrown away.
template <typename Count>
void ServiceStrangers(ENetHost* silent, Count* linked, Count* ended, Count* told = nullptr) {
    ENetEvent event;
    while (enet_host_service(silent, &event, 1) > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            *linked += 1;
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            // Before the end itself: who sees the end sees why.
            if (told && event.data == dplay::kStrangerEnded)
                *told += 1;
            *ended += 1;
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(event.packet);
        }
    }
}

// A machine of silent strangers: `links` links to the host's `link` that
// finish ENet's handshake and never say hello, kept alive by a thread of
// their own that counts their links made and ended. The thread stops
// before the machine goes, on every way out of a test, a failed
// assertion's too. `address` (dotted; empty: the test's own) is where they
// link from. `told` counts the ends the host said were a stranger's.
class SilentStrangers {
public:
    SilentStrangers(const ENetAddress& link, size_t links, const std::string& address = "");
    SilentStrangers(const SilentStrangers&) = delete;
    SilentStrangers& operator=(const SilentStrangers&) = delete;

    // Whether ENet made the machine and began every link.
    bool Began() const { return began_; }

    std::atomic<int> linked{0}, ended{0}, told{0};

private:
    std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine_;
    bool began_ = false;
    std::jthread keeper_;
};

// Holds the session's network thread in the trace line of a dropped scan
// datagram from then on, until the hold ends, so that what the test sends
// meanwhile waits in the sockets whole. Lines go on to the hook before it.
// Its state outlives it: the thread may still be on its way out of the hook.
class NetworkThreadHold {
public:
    NetworkThreadHold();
    ~NetworkThreadHold();
    NetworkThreadHold(const NetworkThreadHold&) = delete;
    NetworkThreadHold& operator=(const NetworkThreadHold&) = delete;
    bool WaitHeld();
};

// What the system lets a program ask for as a socket's receive buffer.
long ReceiveBufferLimit();

// A member made by hand on a machine of the test's own, linked, welcomed and
// with a player, so that the test decides when it reads (and so
// acknowledges) what the host sends. Its own end of the link waits for the
// host for as long as a test may hold the host.
struct HandMember {
    std::unique_ptr<ENetHost, decltype(&enet_host_destroy)> machine{nullptr, enet_host_destroy};
    ENetPeer* link = nullptr;
    dplay::PlayerId id = 0;

    bool Join(const dplay::Session& host);
    // Reads what the host sends until a message of `text` comes (each read
    // acknowledged); false if the link ends first or nothing comes for `ms`.
    bool Reads(const std::string& text, uint32_t ms = 30000);
};

bool HostHasPlayer(const dplay::Session& host, dplay::PlayerId id);

} // namespace sessiontest
