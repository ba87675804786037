/*
 * Helps session tests from two sides: through the session layer (a loopback configuration, scans,
 * joins, recorded hooks) and beneath it, with bare ENet machines that speak the layer's packets by
 * hand. By hand the order is link, hello, welcome, create player, which HandMember::Join runs
 * through in full. Hooks are plain functions, so what they record and the state of a hold lie at
 * file scope behind mutexes, because lines may come from a session's network thread. Waits poll
 * against a steady-clock deadline and report failure by their result, leaving the assertion to the
 * test.
 */
#include "tests/ensemMgr/SessionTestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "ensemMgr/Check.h"
#include "platform/dplay/Diagnostics.h"
#include "tests/fakes/SessionJoin.h"

namespace sessiontest {
namespace {
// Guards the three lists below, which all Recorders share: a second one alive at the same time
// would clear the first one's lines, and its end would unhook both.
std::mutex recordMutex;
std::vector<std::string> traces, boxes, checks;

void OnTrace(const char* line) {
    std::lock_guard<std::mutex> lock(recordMutex);
    traces.emplace_back(line);
}
void OnBox(const char* title, const char* text) {
    std::lock_guard<std::mutex> lock(recordMutex);
    boxes.push_back(std::string(title) + ": " + text);
}
// Keeps only the condition's text, so the same condition failing at two places counts as two equal
// entries.
void OnCheck(const char* condition, const char*, int) {
    std::lock_guard<std::mutex> lock(recordMutex);
    checks.emplace_back(condition);
}
} // namespace

uint16_t FreeUdpPort() {
    // Below the ephemeral ports (32768 and up): a port the kernel handed out
    // for a probe can go to any socket bound to port 0 on the machine (test
    // programs run side by side, each opening many) before the session binds
    // it, and a session whose scan port is taken cannot be found. Each program
    // starts at its own place in 4000-11999, apart from the network game
    // tests' fixed ports (12000 and up), and skips what some socket holds.
    constexpr int LOW = 4000, COUNT = 8000;
    // Spreads programs by process id in steps of 8 ports: id 12345 gives 345 * 8 = 2760, so its
    // first probe is port 6760. The largest start, 999 * 8 = 7992, stays below COUNT.
    static int next = int(::getpid() % 1000) * 8;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    for (int tries = 0; tries < COUNT; ++tries) {
        const uint16_t port = uint16_t(LOW + next);
        // Moves on whether or not the port is free. The probe is closed again before returning, so
        // without this step two calls in a row could give the same port.
        next = (next + 1) % COUNT;
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        // Binding to every address also fails when a socket holds the port on just one of them. A
        // socket that could not be made fails here too and counts as a taken port.
        const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        if (free)
            return port;
    }
    // No port in the whole range could be bound; 0 is never a valid result otherwise.
    return 0;
}

dplay::Config LoopbackConfig(uint16_t scanPort) {
    dplay::Config config;
    config.scanPort = scanPort;
    // The broadcast address of the loopback network, so scans do not leave the machine.
    config.scanAddresses = {"127.255.255.255"};
    // Long enough that a busy machine's live links and answers are never
    // taken for gone; a test of a timeout sets its own.
    config.peerTimeoutMs = 10000;
    config.pingIntervalMs = 100;
    config.joinTimeoutMs = 10000;
    return config;
}

bool WaitFor(const std::function<bool()>& done, uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so it gets at least one try even with `ms` 0. The
    // deadline is not checked while `done` runs, so a condition that blocks lengthens the wait.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Recorder::Recorder() {
    Clear();
    dplay::SetTraceHook(&OnTrace);
    dplay::SetBoxHook(&OnBox);
    ensem::SetCheckHook(&OnCheck);
}

// Unhooks before clearing, so that lines arriving later are not left in the lists. The hooks
// become null rather than what was set before this Recorder.
Recorder::~Recorder() {
    dplay::SetTraceHook(nullptr);
    dplay::SetBoxHook(nullptr);
    ensem::SetCheckHook(nullptr);
    Clear();
}

// Returns a copy made under the lock, since another thread may add lines while the test reads.
std::vector<std::string> Recorder::Traces() const {
    std::lock_guard<std::mutex> lock(recordMutex);
    return traces;
}
std::vector<std::string> Recorder::Boxes() const {
    std::lock_guard<std::mutex> lock(recordMutex);
    return boxes;
}
std::vector<std::string> Recorder::Checks() const {
    std::lock_guard<std::mutex> lock(recordMutex);
    return checks;
}

// Counts lines that contain `part`, each once however often it occurs there; CountChecks wants the
// whole condition to be equal.
size_t Recorder::CountTraces(const std::string& part) const {
    std::lock_guard<std::mutex> lock(recordMutex);
    size_t n = 0;
    for (const std::string& t : traces)
        n += t.find(part) != std::string::npos;
    return n;
}

size_t Recorder::CountChecks(const std::string& condition) const {
    std::lock_guard<std::mutex> lock(recordMutex);
    size_t n = 0;
    for (const std::string& c : checks)
        n += c == condition;
    return n;
}

void Recorder::Clear() {
    std::lock_guard<std::mutex> lock(recordMutex);
    traces.clear();
    boxes.clear();
    checks.clear();
}

bool ScanFor(dplay::Session& scanner, const dplay::Guid& application, const std::string& name,
             dplay::ScannedSession* found, uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Scans at least once, even with `ms` 0. An error from the scan is treated like an empty list
    // and tried again, and `found` is written only on success.
    do {
        std::vector<dplay::ScannedSession> list;
        if (scanner.EnumSessions(application, &list) == dplay::Error::Ok) {
            for (const dplay::ScannedSession& s : list) {
                if (s.desc.name == name) {
                    *found = s;
                    return true;
                }
            }
        }
        // A scan goes out with each call: a few a second are plenty.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

dplay::Guid TestApplication() {
    dplay::Guid g;
    const char text[] = "session-tests-01";
    for (size_t i = 0; i < 16; ++i)
        g.bytes[i] = uint8_t(text[i]);
    // Test programs run side by side: each finds only its own sessions.
    const uint32_t pid = uint32_t(::getpid());
    // Overwrites the last four characters of the text with the process id, lowest byte first: id
    // 4660 (0x1234) gives 34 12 00 00. The first twelve bytes are the same in every program.
    for (size_t i = 0; i < 4; ++i)
        g.bytes[12 + i] = uint8_t(pid >> (8 * i));
    return g;
}

dplay::Error JoinWithPlayer(dplay::Session& machine, const std::string& name, dplay::PlayerId* id) {
    dplay::ScannedSession found;
    if (!ScanFor(machine, TestApplication(), "melee", &found))
        return dplay::Error::NoSessions;
    return JoinFoundWithPlayer(machine, found, name, id);
}

ENetAddress LinkOf(const dplay::Session& host) {
    ENetAddress link{};
    enet_address_set_host_ip(&link, "127.0.0.1");
    link.port = host.LinkPort();
    return link;
}

std::string MachineAddress(int n) { return "127.0.0." + std::to_string(n); }

ENetSocket BoundSocket(const std::string& address, uint16_t port, ENetAddress* bound) {
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s < 0)
        return -1;
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    enet_address_set_host_ip(bound, address.c_str());
    bound->port = port;
    // Reading the address back puts the port the system chose into `bound` when `port` was 0.
    if (enet_socket_bind(s, bound) != 0 || enet_socket_get_address(s, bound) != 0) {
        enet_socket_destroy(s);
        return -1;
    }
    return s;
}

// After a receive the event's packet is already freed, so callers may look at the event's type but
// not at its packet.
int ServiceByHand(ENetHost* machine, ENetEvent* event, uint32_t ms) {
    const int result = enet_host_service(machine, event, ms);
    if (result > 0 && event->type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(event->packet);
    return result;
}

ENetPeer* LinkByHand(ENetHost* machine, const dplay::Session& host, ENetAddress* link) {
    const ENetAddress to = LinkOf(host);
    if (link)
        *link = to;
    ENetPeer* peer = enet_host_connect(machine, &to, 2, 0);
    if (!peer)
        return nullptr;
    ENetEvent event;
    // Each poll services the machine for up to 1 ms, which is what drives the handshake; events
    // other than the connect are passed over.
    const bool linked =
        WaitFor([&] { return ServiceByHand(machine, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT; });
    // The acknowledgement that finishes the handshake at the host goes now,
    // not at the machine's next service, which a test may never call.
    enet_host_flush(machine);
    return linked ? peer : nullptr;
}

dplay::Packet HelloTo(const dplay::Session& host, uint32_t version, const dplay::Guid& joiner) {
    // The instance comes from the host's own description, so the hello names the session that the
    // host is running now.
    dplay::SessionDesc desc;
    host.GetSessionDesc(&desc);
    dplay::Packet hello;
    hello.kind = dplay::PacketKind::Hello;
    hello.instance = desc.instance;
    hello.version = version;
    hello.joiner = joiner;
    return hello;
}

void QueueByHand(ENetPeer* peer, const dplay::Packet& packet) {
    const std::vector<uint8_t> bytes = dplay::EncodePacket(packet);
    // ENet copies the bytes here, as no flag tells it otherwise, so the vector may go when the
    // function returns.
    enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
}

void SendByHand(ENetHost* machine, ENetPeer* peer, const dplay::Packet& packet) {
    QueueByHand(peer, packet);
    enet_host_flush(machine);
}

bool AnswerByHand(ENetHost* machine, dplay::Packet* answer, uint32_t ms) {
    // Kept apart from `came`: the first packet ends the wait even if it cannot be decoded, and the
    // result is then false. Packets after it stay for the next call.
    bool read = false;
    const bool came = WaitFor([&] {
        ENetEvent event;
        while (enet_host_service(machine, &event, 1) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            read = dplay::DecodePacket(event.packet->data, event.packet->dataLength, answer, nullptr);
            enet_packet_destroy(event.packet);
            return true;
        }
        return false;
    }, ms);
    return came && read;
}

std::vector<uint8_t> ConnectDatagram(uint32_t connectId) {
    ENetProtocolConnect connect;
    // Fields not set below, such as the bandwidths and the connect data, go out as zero.
    std::memset(&connect, 0, sizeof connect);
    connect.header.command =
        uint8_t(unsigned(ENET_PROTOCOL_COMMAND_CONNECT) | unsigned(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    // Connection commands travel outside the data channels, under channel 0xFF.
    connect.header.channelID = 0xFF;
    connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    connect.incomingSessionID = 0xFF;
    connect.outgoingSessionID = 0xFF;
    connect.mtu = ENET_HOST_TO_NET_32(1392);
    connect.windowSize = ENET_HOST_TO_NET_32(65536);
    connect.channelCount = ENET_HOST_TO_NET_32(2);
    connect.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
    connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
    connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
    connect.connectID = ENET_HOST_TO_NET_32(connectId);
    // The peer id and the flag share one field: 0x0FFF with 0x8000 gives 0x8FFF. The flag
    // announces the two bytes of sent time that follow, so the command starts at offset 4.
    const uint16_t peer = ENET_HOST_TO_NET_16(
        uint16_t(unsigned(ENET_PROTOCOL_MAXIMUM_PEER_ID) | unsigned(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
    const uint16_t sent = ENET_HOST_TO_NET_16(1);
    std::vector<uint8_t> bytes(4 + sizeof connect);
    std::memcpy(bytes.data(), &peer, 2);
    std::memcpy(bytes.data() + 2, &sent, 2);
    std::memcpy(bytes.data() + 4, &connect, sizeof connect);
    return bytes;
}

// Each early return leaves `began_` false and starts no thread; links already begun go with the
// machine.
SilentStrangers::SilentStrangers(const ENetAddress& link, size_t links, const std::string& address)
    : machine_(nullptr, enet_host_destroy) {
    ENetAddress at{};
    if (!address.empty() && enet_address_set_host_ip(&at, address.c_str()) != 0)
        return;
    machine_.reset(enet_host_create(address.empty() ? nullptr : &at, links, 2, 0, 0));
    if (!machine_)
        return;
    for (size_t i = 0; i < links; ++i)
        if (!enet_host_connect(machine_.get(), &link, 2, 0))
            return;
    began_ = true;
    // From here on only this thread may touch the ENet host, which is not made for use from
    // several threads. `keeper_` is declared after `machine_` and so is destroyed first: it asks
    // for the stop and joins before the host is freed.
    keeper_ = std::jthread([this](std::stop_token stop) {
        while (!stop.stop_requested())
            ServiceStrangers(machine_.get(), &linked, &ended, &told);
    });
}

namespace {
std::mutex holdMutex;
std::condition_variable holdChanged;
bool held = false, released = false;
dplay::TraceHook beforeHold = nullptr;

void OnHeldTrace(const char* line) {
    // The line is passed on before any waiting, so a Recorder has it, and has let go of its own
    // lock, by the time the thread is held.
    if (beforeHold)
        beforeHold(line);
    if (!std::strstr(line, "dropped a scan datagram"))
        return;
    std::unique_lock<std::mutex> lock(holdMutex);
    held = true;
    holdChanged.notify_all();
    // Once `released` is set it stays set until the next hold, so further dropped datagrams pass
    // straight through.
    holdChanged.wait(lock, [] { return released; });
}
} // namespace

// Make any Recorder first, since its constructor would replace this hook. Only one hold may live
// at a time: a second would save OnHeldTrace as the hook before it, which would then call itself.
NetworkThreadHold::NetworkThreadHold() {
    std::lock_guard<std::mutex> lock(holdMutex);
    held = released = false;
    beforeHold = dplay::SetTraceHook(&OnHeldTrace);
}

NetworkThreadHold::~NetworkThreadHold() {
    // The earlier hook goes back first, so new lines no longer enter the hold while the waiting
    // thread is let go.
    dplay::SetTraceHook(beforeHold);
    std::lock_guard<std::mutex> lock(holdMutex);
    released = true;
    holdChanged.notify_all();
}

// Waits for a dropped scan datagram, which the test has to provoke; false after ten seconds
// without one.
bool NetworkThreadHold::WaitHeld() {
    std::unique_lock<std::mutex> lock(holdMutex);
    return holdChanged.wait_for(lock, std::chrono::seconds(10), [] { return held; });
}

// In bytes, or 0 when the system's setting cannot be opened or read as a number.
long ReceiveBufferLimit() {
    long limit = 0;
    if (FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
        if (std::fscanf(f, "%ld", &limit) != 1)
            limit = 0;
        std::fclose(f);
    }
    return limit;
}

// Every answer must be the very next packet from the host; another kind in its place makes the
// join fail.
bool HandMember::Join(const dplay::Session& host) {
    machine.reset(enet_host_create(nullptr, 1, 2, 0, 0));
    if (!machine || !(link = LinkByHand(machine.get(), host)))
        return false;
    // With minimum and maximum both at 60000, ENet gives up on an unacknowledged reliable command
    // after about a minute, whatever the retry limit of 32 would allow.
    enet_peer_timeout(link, 32, 60000, 60000);
    SendByHand(machine.get(), link, HelloTo(host, 0, dplay::Guid::Generate()));
    dplay::Packet answer;
    if (!AnswerByHand(machine.get(), &answer) || answer.kind != dplay::PacketKind::Welcome)
        return false;
    dplay::Packet create;
    create.kind = dplay::PacketKind::CreatePlayer;
    create.player.name = "by hand";
    SendByHand(machine.get(), link, create);
    if (!AnswerByHand(machine.get(), &answer) || answer.kind != dplay::PacketKind::PlayerCreated)
        return false;
    id = answer.id;
    return true;
}

// Messages that do not match are consumed, so texts must be asked for in the order sent: after "a"
// and "b", Reads("b") swallows "a". The loop stops at the match and leaves later messages for the
// next call.
bool HandMember::Reads(const std::string& text, uint32_t ms) {
    bool ended = false, came = false;
    WaitFor([&] {
        ENetEvent event;
        while (!came && !ended && enet_host_service(machine.get(), &event, 1) > 0) {
            ended = event.type == ENET_EVENT_TYPE_DISCONNECT;
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            dplay::Packet packet;
            came = dplay::DecodePacket(event.packet->data, event.packet->dataLength, &packet, nullptr) &&
                   packet.kind == dplay::PacketKind::Data &&
                   std::string(packet.payload.begin(), packet.payload.end()) == text;
            enet_packet_destroy(event.packet);
        }
        return came || ended;
    }, ms);
    return came;
}

// An error from the host's list counts as not having the player.
bool HostHasPlayer(const dplay::Session& host, dplay::PlayerId id) {
    std::vector<dplay::PlayerInfo> players;
    return host.EnumPlayers(&players) == dplay::Error::Ok &&
           std::any_of(players.begin(), players.end(), [&](const dplay::PlayerInfo& p) { return p.id == id; });
}

} // namespace sessiontest
