/*
 * Runs a game session over ENet in which one machine, the host, keeps the list of players and
 * relays messages between the members, who link to it alone. The public calls and one network
 * thread share the session's state under mutex_. The thread's passes through Service turn ENet
 * events into HandleConnect, HandleReceive and HandleDisconnect, which branch by whether this
 * machine is the host. What the game should see goes through Deliver into inbox_, while Join and
 * CreatePlayer sleep on changed_ until a handler settles their request. InitializeConnection comes
 * first, then Create or Join, then CreatePlayer, and only then Send. When the host's link ends,
 * the members either agree on a new host or lose the session.
 */
#include "platform/dplay/Session.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dplay/Diagnostics.h"
#include "platform/dplay/SessionStrangers.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Event.h"

namespace dplay {
namespace {

// The tag fills the last four bytes, lowest byte first: tag 1 gives 01 00 00 00 after the stem.
Guid MakeGuid(uint32_t tag) {
    // The layer's own fixed provider ids: a common stem and a tag.
    Guid g;
    const uint8_t stem[12] = {0x4d, 0x52, 0x44, 0x4e, 0x2d, 0x53, 0x45, 0x53, 0x53, 0x4e, 0x2d, 0x50};
    std::memcpy(g.bytes.data(), stem, 12);
    for (int i = 0; i < 4; ++i)
        g.bytes[12 + i] = uint8_t(tag >> (8 * i));
    return g;
}

// ENet is set up once for the process and left up.
void StartEnet() {
    // A local static is initialised once even when several threads arrive together. A failed start
    // is traced that one time and not tried again.
    static const bool started = [] {
        if (enet_initialize() != 0) {
            Trace("dplay: ENet could not start\n");
            return false;
        }
        return true;
    }();
    (void)started;
}

// The channel also tells the receiver how a packet was sent: Service derives the reliable flag
// from the channel number, and HostData relays with the same kind of delivery. Sender and receiver
// must therefore agree on these numbers.
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kPlainChannel = 1;
constexpr size_t kChannels = 2;

// The session whose network thread is servicing ENet right now, for the
// intercept (the drop test setting, and making room for new links).
thread_local Session* servicing = nullptr;

} // namespace

// False means that nothing is waiting. Any other failure returns true with a length of -1 and
// known false, so the caller can tell an empty socket from a broken read. MSG_TRUNC makes the
// length that of the whole datagram even when the buffer holds a single byte, which
// DropLongDatagrams relies on.
bool ReceiveFrom(ENetSocket socket, uint8_t* buffer, size_t size, int flags, long* length, ENetAddress* from,
                 bool* known) {
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t n = ::recvfrom(socket, buffer, size, flags | MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return false;
    *length = long(n);
    *known = n >= 0 && senderLength >= socklen_t(sizeof sender) && sender.sin_family == AF_INET;
    if (*known) {
        // ENet keeps the host in network byte order and the port in the machine's own, so only the
        // port is converted.
        from->host = sender.sin_addr.s_addr;
        from->port = ntohs(sender.sin_port);
    }
    return true;
}

std::string AddressText(const ENetAddress& address) {
    char host[64] = "?";
    enet_address_get_host_ip(&address, host, sizeof host);
    return std::string(host) + ":" + std::to_string(address.port);
}

// One report of what may come in floods from strangers: a few lines a
// period, and the next line let through tells how many were held back.
void TraceLimited(plat::RateLimit& limit, const char* things, const char* what, const char* from, const char* why) {
    // held is filled in by the limiter when it lets a line through; a refused line leaves without
    // a trace.
    uint32_t held = 0;
    if (!limit.Allow(plat::TimeGetTime(), &held))
        return;
    if (held > 0)
        Trace("dplay: %u more %s dropped and not shown\n", held, things);
    Trace("dplay: dropped %s from %s: %s\n", what, from, why);
}

const Guid kLanProvider = MakeGuid(1);
const Guid kTcpIpProvider = MakeGuid(2);
const Guid kModemProvider = MakeGuid(3);
const Guid kSerialProvider = MakeGuid(4);
const char* const kLanProviderName = "IPX-style LAN connection over UDP";

const char* ErrorName(Error error) {
    switch (error) {
    case Error::Ok: return "ok";
    case Error::BufferTooSmall: return "buffer too small";
    case Error::NoMessages: return "no messages";
    case Error::InvalidParams: return "invalid parameters";
    case Error::InvalidPassword: return "invalid password";
    case Error::NoSessions: return "no such session";
    case Error::NoConnection: return "no connection";
    case Error::NoNewPlayers: return "no new players";
    case Error::SessionLost: return "session lost";
    case Error::Timeout: return "timed out";
    case Error::Generic: return "failed";
    case Error::Unavailable: return "unavailable";
    case Error::InvalidPlayer: return "invalid player";
    case Error::SendTooBig: return "message too big";
    case Error::Uninitialized: return "not initialised";
    case Error::AlreadyInitialized: return "already initialised";
    case Error::AccessDenied: return "access denied";
    case Error::CantCreatePlayer: return "cannot create player";
    case Error::OtherVersion: return "another version of the game";
    }
    return "unknown";
}

// Lists unavailable providers too, marked as such. The address is simply the provider's 16 bytes,
// the form that InitializeConnection reads back.
std::vector<Connection> EnumConnections() {
    std::vector<Connection> list;
    auto add = [&](const char* name, const Guid& provider) {
        Connection c;
        c.name = name;
        c.provider = provider;
        c.available = ProviderAvailable(provider);
        c.address.assign(provider.bytes.begin(), provider.bytes.end());
        list.push_back(std::move(c));
    };
    add(kLanProviderName, kLanProvider);
    add("Internet TCP/IP connection", kTcpIpProvider);
    add("Modem connection", kModemProvider);
    add("Serial connection", kSerialProvider);
    return list;
}

bool ProviderAvailable(const Guid& provider) { return provider == kLanProvider; }

// Takes both forms of a refusal: the reason of a disconnect, where the error is combined with
// kLinkRefused, and the bare number of a Refused packet, which the mask leaves alone. The number
// comes from the network, so it is cast to Error only within the known range; the test takes
// OtherVersion as the last value, and an error added after it would come out as Generic.
Error RefusalOf(uint32_t code) {
    // A refusal is never success: one that names none fails all the same.
    const uint32_t error = code & ~kLinkRefusedMask;
    return error == uint32_t(Error::Ok) || error > uint32_t(Error::OtherVersion) ? Error::Generic : Error(error);
}

Session::Session(const Config& config) : config_(config) {
    // A seed of 0 counts as not set and becomes 1. The same seed gives the same sequence of drop
    // decisions.
    dropState_ = config_.dropSeed ? config_.dropSeed : 1;
    // Two random bytes with bit 16 set on top: the token lies between 0x10000 and 0x1FFFF and so
    // is never 0.
    scanToken_ = Guid::Generate().bytes[0] | uint32_t(Guid::Generate().bytes[1]) << 8 | 0x10000u;
    // Made once for each Session object and sent with each hello, so a host can recognise this
    // joiner in its waiting line when it asks again.
    joiner_ = Guid::Generate();
}

// The lock is released before the join, because the thread needs mutex_ to finish its pass and
// would otherwise never end. The query socket goes last, since the thread may be polling it until
// then.
Session::~Session() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        CloseLocked();
    }
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (querySocket_ >= 0)
        enet_socket_destroy(querySocket_);
}

Error Session::InitializeConnection(const uint8_t* address, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connectionInitialized_)
        return Error::AlreadyInitialized;
    // Only the first 16 bytes, the provider id, are read; a longer address is accepted.
    if (!address || size < 16)
        return Error::InvalidParams;
    Guid provider;
    std::memcpy(provider.bytes.data(), address, 16);
    if (!ProviderAvailable(provider))
        return Error::Unavailable;
    StartEnet();
    connectionInitialized_ = true;
    return Error::Ok;
}

void Session::SetApplicationVersion(uint32_t version) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.applicationVersion = version;
}

bool Session::ConnectionInitialized() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connectionInitialized_;
}

Caps Session::GetCaps() const {
    Caps caps;
    caps.maxBufferSize = kMaxPayload;
    caps.latencyMs = 1;
    caps.headerLength = 9;
    return caps;
}

// Called with mutex_ held. The thread outlives Close and serves the next session as well; only the
// destructor stops it.
void Session::EnsureThread() {
    if (!thread_.joinable()) {
        stop_ = false;
        thread_ = std::thread([this] { ThreadMain(); });
    }
}

void Session::ThreadMain() {
    // The sockets are collected under the lock, but the wait runs without it, so public calls are
    // not held up for those 5 ms. What poll reports is not looked at: it only cuts the wait short,
    // and Service tests the sockets again under the lock, as one may have been closed in the
    // meantime.
    while (!stop_) {
        pollfd fds[3];
        nfds_t n = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (host_)
                fds[n++] = {host_->socket, POLLIN, 0};
            if (answerSocket_ >= 0)
                fds[n++] = {answerSocket_, POLLIN, 0};
            if (querySocket_ >= 0)
                fds[n++] = {querySocket_, POLLIN, 0};
        }
        // Short waits: ENet's resends and keep-alives run from Service.
        ::poll(fds, n, 5);
        if (config_.passDelayMs != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(config_.passDelayMs));
        std::lock_guard<std::mutex> lock(mutex_);
        Service();
    }
}

// ENet calls this for each datagram it has read, inside enet_host_service, so mutex_ is already
// held through Service. The callback has no parameter for the session, which is why it comes from
// servicing. Returning 1 makes ENet discard the datagram, 0 lets it go on.
int Session::Intercept(ENetHost* host, ENetEvent*) {
    Session* self = servicing;
    if (!self)
        return 0;
    // ENet reads the next datagram once this one is handled.
    self->DropLongDatagrams();
    if (self->config_.dropPerMille != 0) {
        // A small generator of the layer's own: which datagrams are lost must
        // not depend on anything else in the process.
        self->dropState_ = self->dropState_ * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so the upper ones are used. The
        // remainder is 0 to 999: with dropPerMille at 50, the values 0 to 49 drop the datagram,
        // about one in twenty.
        if (((self->dropState_ >> 16) % 1000u) < self->config_.dropPerMille)
            return 1;
    }
    // A connect that finds every place taken would be ignored: strangers
    // that began a link and said nothing since would keep a real joiner out
    // for as long as they keep coming. One of them gives way.
    if (IsNewConnect(host) && !HasFreePlace(host))
        self->MakeRoom();
    return 0;
}

// Returns true when something is still waiting that ENet should read, false when the socket is
// empty. Service uses that answer to decide whether another pass is worth making.
bool Session::DropLongDatagrams() {
    // ENet cuts a datagram longer than it reads and forgets who sent it:
    // each is taken from the socket before ENet reads it, and traced with
    // its sender.
    uint8_t byte = 0;
    long n = 0;
    ENetAddress from{};
    bool known = false;
    // A look with MSG_PEEK leaves the datagram in the socket, so one of acceptable length is still
    // there for ENet.
    while (ReceiveFrom(host_->socket, &byte, 1, MSG_PEEK, &n, &from, &known)) {
        // known is tested first because after an error n is -1, which would turn into a huge size.
        if (!known || size_t(n) <= sizeof host_->packetData[0])
            return true;
        // The same read without MSG_PEEK, which takes the long datagram out of the socket.
        ReceiveFrom(host_->socket, &byte, 1, 0, &n, &from, &known);
        Drop(AddressText(from).c_str(), "longer than a datagram of the link");
    }
    return false;
}

// Needs mutex_ held for the whole pass, as the handlers it calls change the session without
// locking again.
void Session::Service() {
    if (host_) {
        servicing = this;
        WatchLinks();
        ENetEvent event;
        // Bounded so that a steady flood cannot keep the pass going, and mutex_ taken, without
        // end. What is left over waits for the next pass.
        for (int guard = 0; guard < 256; ++guard) {
            DropLongDatagrams();
            const int r = enet_host_service(host_, &event, 0);
            TraceEvictedLinks();
            if (r < 0) {
                // A socket error: anyone can cause one, so it is counted and
                // traced a few times a period.
                Drop("an unknown address", "unreadable");
                continue;
            }
            if (r == 0) {
                // The socket is read, or ENet stopped at its own limit of
                // datagrams a call with more waiting: a late pass reads on
                // to the socket's end, and ENet makes the timeout checks it
                // held for it then, in this pass.
                if (timeoutChecksHeld_ && DropLongDatagrams())
                    continue;
                if (ReleaseTimeoutChecks())
                    continue;
                break;
            }
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                HandleConnect(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                // HandleReceive decodes the bytes in place, and a received packet belongs to the
                // caller of enet_host_service, so it is destroyed here after the handler returns.
                HandleReceive(event.peer, event.channelID == kReliableChannel, event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                HandleDisconnect(event.peer, event.data);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
            }
            if (!host_)
                break;
        }
        if (host_ && isHost_)
            ExpireMigration();
        if (host_)
            DropStuckLinks();
        if (host_)
            DropStrangers();
        // Sends what the handlers have queued now instead of leaving it for the next pass.
        if (host_)
            enet_host_flush(host_);
        servicing = nullptr;
    }
    ServiceScanSockets();
}

// Port 0 lets the system choose, and linkAddress sets only the host part; LinkPort reports the
// port in use. Without listen the ENet host has no address bound and room for one link. A
// malformed linkAddress fails before anything is created.
bool Session::OpenHost(bool listen) {
    ENetAddress own{ENET_HOST_ANY, 0};
    if (!config_.linkAddress.empty() && enet_address_set_host_ip(&own, config_.linkAddress.c_str()) != 0) {
        Trace("dplay: the link address %s is not an address\n", config_.linkAddress.c_str());
        return false;
    }
    host_ = enet_host_create(listen ? &own : nullptr, listen ? kLinkTableSize : 1, kChannels, 0, 0);
    if (!host_)
        return false;
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kReceiveBufferBytes);
    // One slot for each place in ENet's peer table, cleared here because nothing recorded for an
    // earlier ENet host applies to this one.
    handshakeSince_.assign(host_->peerCount, 0);
    unacknowledged_.assign(host_->peerCount, Unacknowledged{});
    lastWatch_ = 0;
    timeoutChecksHeld_ = false;
    host_->maximumPacketSize = kMaxPayload + 16;
    host_->intercept = &Session::Intercept;
    return true;
}

// Opens a session with no player in it: even the host's own comes from a later CreatePlayer. The
// instance id is new each time, and the version is taken from the configuration, not from the
// caller's description.
Error Session::Create(const SessionDesc& desc) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connectionInitialized_)
        return Error::Uninitialized;
    if (open_)
        return Error::AlreadyInitialized;
    if (!ValidName(desc.name) || desc.maxPlayers < 2 || desc.maxPlayers > kMaxPlayers ||
        desc.password.size() > kMaxPasswordLength || desc.application.IsNull())
        return Error::InvalidParams;
    if (!OpenHost(true))
        return Error::Generic;
    OpenAnswerSocket();
    desc_ = desc;
    desc_.instance = Guid::Generate();
    desc_.currentPlayers = 0;
    desc_.version = config_.applicationVersion;
    waiting_.clear();
    // The flag follows the password, whatever the caller's flags say, so the two cannot disagree.
    if (!desc_.password.empty())
        desc_.flags |= kPasswordRequired;
    else
        desc_.flags &= ~uint32_t(kPasswordRequired);
    open_ = true;
    isHost_ = true;
    // Ids start at 1 because 0 stands for no player throughout, as in localId_, hostPlayer_ and
    // Link::player.
    nextId_ = 1;
    EnsureThread();
    return Error::Ok;
}

// Blocks until the host answers or joinTimeoutMs passes. The session must be in scanned_, whose
// entry gives the address and the first description. The wait releases mutex_, so the network
// thread can do the rest: HandleConnect sends the hello, and MemberWelcome, MemberRefused or
// HandleDisconnect sets joinState_ and wakes this call.
Error Session::Join(const Guid& instance, const std::string& password) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!connectionInitialized_)
        return Error::Uninitialized;
    if (open_)
        return Error::AlreadyInitialized;
    auto it = std::find_if(scanned_.begin(), scanned_.end(),
                           [&](const Scanned& s) { return s.session.desc.instance == instance; });
    if (it == scanned_.end())
        return Error::NoSessions;
    // Its messages would be misread here and this program's there.
    if (it->session.desc.version != config_.applicationVersion)
        return Error::OtherVersion;
    if (password.size() > kMaxPasswordLength)
        return Error::InvalidParams;
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, it->session.host.c_str()) != 0)
        return Error::NoConnection;
    address.port = it->session.port;
    // A member listens too: it may become the host.
    if (!OpenHost(true))
        return Error::Generic;
    desc_ = it->session.desc;
    desc_.password = password;
    hostPeer_ = enet_host_connect(host_, &address, kChannels, 0);
    if (!hostPeer_) {
        CloseLocked();
        return Error::NoConnection;
    }
    hostPeerSince_ = enet_time_get();
    SetPeerTimeouts(hostPeer_);
    joinState_ = JoinState::Connecting;
    // Set before the wait, so a second Create or Join is refused meanwhile. A Close from another
    // thread resets joinState_ to None, which ends the wait and comes out as NoConnection.
    open_ = true;
    isHost_ = false;
    EnsureThread();
    const bool answered = changed_.wait_for(lock, std::chrono::milliseconds(config_.joinTimeoutMs),
                                            [&] { return joinState_ != JoinState::Connecting; });
    if (!answered || joinState_ != JoinState::Welcomed) {
        // No answer at all is a timeout, a refusal gives the host's own reason, and a link that
        // ended in any other way is NoConnection.
        const Error error = !answered ? Error::Timeout
                            : joinState_ == JoinState::Refused ? joinError_
                                                               : Error::NoConnection;
        CloseLocked();
        return error;
    }
    return Error::Ok;
}

// Needs mutex_ held, and may run on a session that is partly open or already closed, as Join and
// the destructor do. The network thread, the scan results and the query socket are left alone.
void Session::CloseLocked() {
    if (host_) {
        // Tell everyone at once: the link goes away with the host object.
        for (size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer* peer = &host_->peers[i];
            // Sends the notice at once and frees the place without an event, so HandleDisconnect
            // does not run for these links.
            if (peer->state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_disconnect_now(peer, kLinkClosed);
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    if (answerSocket_ >= 0) {
        enet_socket_destroy(answerSocket_);
        answerSocket_ = -1;
    }
    open_ = false;
    isHost_ = false;
    desc_ = SessionDesc();
    players_.clear();
    // The links are keyed by pointers into the ENet host's peer table, which went with the host
    // above, so no entry may survive it.
    links_.clear();
    waiting_.clear();
    pendingStrangerTraces_.clear();
    evictionsPending_ = false;
    hostPeer_ = nullptr;
    hostPlayer_ = 0;
    awaitingRejoins_ = false;
    joinState_ = JoinState::None;
    localId_ = 0;
    awaitingPlayer_ = false;
    receiveEvent_ = nullptr;
    inbox_.clear();
    // Wakes a Join or CreatePlayer that is still waiting, which then finds joinState_ or open_
    // reset.
    changed_.notify_all();
}

Error Session::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    CloseLocked();
    return Error::Ok;
}

bool Session::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

bool Session::IsHost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_ && isHost_;
}

Error Session::GetSessionDesc(SessionDesc* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    if (!out)
        return Error::InvalidParams;
    *out = desc_;
    return Error::Ok;
}

Error Session::SetSessionDesc(const SessionDesc& desc) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    if (!isHost_)
        return Error::AccessDenied;
    if (!ValidName(desc.name) || desc.maxPlayers < 2 || desc.maxPlayers > kMaxPlayers)
        return Error::InvalidParams;
    desc_.name = desc.name;
    // The limit does not fall below those already in: with 5 players present, a request for 3
    // becomes 5.
    desc_.maxPlayers = std::max(desc.maxPlayers, desc_.currentPlayers);
    // Password protection stays as Create set it; the caller's bit is ignored. Instance,
    // application and password do not change here either.
    desc_.flags = (desc.flags & ~uint32_t(kPasswordRequired)) | (desc_.flags & kPasswordRequired);
    Packet changed;
    changed.kind = PacketKind::SessionChanged;
    changed.desc = desc_;
    BroadcastToMembers(changed, nullptr);
    return Error::Ok;
}

// The host gives itself an id at once, while a member asks the host and waits. One machine has one
// player at most, and awaitingPlayer_ keeps a second request out while the first is under way.
Error Session::CreatePlayer(const std::string& name, const std::vector<uint8_t>& data, plat::Event* receiveEvent,
                            PlayerId* id) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    if (!id || !ValidName(name) || data.size() > kMaxPlayerData)
        return Error::InvalidParams;
    if (localId_ != 0 || awaitingPlayer_)
        return Error::CantCreatePlayer;
    PlayerInfo info{0, name, data};
    if (isHost_) {
        if (desc_.currentPlayers >= desc_.maxPlayers)
            return Error::NoNewPlayers;
        info.id = nextId_++;
        // The null peer marks a player with no link of its own, here the host's. Its info carries
        // no address, and members recognise the host's player by an address of 0.
        players_[info.id] = Player{info, nullptr};
        desc_.currentPlayers = int(players_.size());
        localId_ = info.id;
        Packet added;
        added.kind = PacketKind::PlayerAdded;
        added.player = info;
        added.desc.currentPlayers = desc_.currentPlayers;
        BroadcastToMembers(added, nullptr);
    } else {
        Packet create;
        create.kind = PacketKind::CreatePlayer;
        create.player = info;
        awaitingPlayer_ = true;
        createError_ = Error::Ok;
        SendPacket(hostPeer_, create, true);
        enet_host_flush(host_);
        // Ended by MemberPlayerCreated, by MemberRefused, by a close or by LoseSession. The last
        // leaves the session open with neither an id nor an error set, which gives
        // CantCreatePlayer below.
        const bool answered = changed_.wait_for(lock, std::chrono::milliseconds(config_.joinTimeoutMs),
                                                [&] { return !awaitingPlayer_ || !open_; });
        if (!open_)
            return Error::SessionLost;
        if (!answered) {
            awaitingPlayer_ = false;
            return Error::Timeout;
        }
        if (localId_ == 0)
            return createError_ == Error::Ok ? Error::CantCreatePlayer : createError_;
        info.id = localId_;
        players_[info.id] = Player{info, nullptr};
    }
    receiveEvent_ = receiveEvent;
    // Messages may have arrived before the event was known here; without this Set the caller could
    // wait on it although the inbox is not empty.
    if (receiveEvent_ && !inbox_.empty())
        receiveEvent_->Set();
    *id = localId_;
    return Error::Ok;
}

// localId_ is cleared after the removal, not before: RemovePlayer compares against it to leave out
// the notice about the machine's own player. The session and its link stay open, so another player
// can be created.
Error Session::DestroyPlayer(PlayerId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    if (id == 0 || id != localId_)
        return Error::InvalidPlayer;
    if (isHost_) {
        RemovePlayer(id, true);
    } else {
        Packet destroy;
        destroy.kind = PacketKind::DestroyPlayer;
        destroy.id = id;
        SendPacket(hostPeer_, destroy, true);
        players_.erase(id);
    }
    localId_ = 0;
    receiveEvent_ = nullptr;
    return Error::Ok;
}

Error Session::DropPlayer(PlayerId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    if (!isHost_)
        return Error::AccessDenied;
    auto it = players_.find(id);
    if (id == 0 || id == localId_ || it == players_.end())
        return Error::InvalidPlayer;
    // Copied first, because RemovePlayer erases the entry. It is null for a player who has not
    // linked up again after a change of host.
    ENetPeer* peer = it->second.peer;
    RemovePlayer(id, true, peer);
    if (peer) {
        // With the link forgotten, the disconnect event that comes later finds nothing in
        // HandleDisconnect and the player is not removed twice. The dropped machine gets no
        // PlayerGone packet; it learns of it from the reason kDroppedByHost.
        links_.erase(peer);
        enet_peer_disconnect(peer, kDroppedByHost);
        enet_host_flush(host_);
    }
    Trace("dplay: player %u dropped by the host\n", id);
    return Error::Ok;
}

void Session::SetReceiveEvent(plat::Event* receiveEvent) {
    std::lock_guard<std::mutex> lock(mutex_);
    receiveEvent_ = receiveEvent;
    if (receiveEvent_ && !inbox_.empty())
        receiveEvent_->Set();
}

plat::Event* Session::ReceiveEvent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return receiveEvent_;
}

Error Session::EnumPlayers(std::vector<PlayerInfo>* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    if (!out)
        return Error::InvalidParams;
    out->clear();
    for (const auto& [id, player] : players_)
        if (id != localId_)
            out->push_back(player.info);
    return Error::Ok;
}

// A member sends everything to the host, whatever the destination, and HostData passes it on. The
// host sends straight to the players' links. The sender must be this machine's own player, and a
// message to everyone does not come back to it.
Error Session::Send(PlayerId from, PlayerId to, bool guaranteed, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return Error::NoConnection;
    if (localId_ == 0 || from != localId_)
        return Error::InvalidPlayer;
    if (!isHost_ && !hostPeer_)
        return Error::NoConnection; // between hosts
    if (!data || size == 0)
        return Error::InvalidParams;
    if (size > kMaxPayload)
        return Error::SendTooBig;
    if (to == localId_ || (to != kAllPlayers && players_.find(to) == players_.end()))
        return Error::InvalidPlayer;
    Packet packet;
    packet.kind = PacketKind::Data;
    packet.from = from;
    packet.to = to;
    packet.payload.assign(data, data + size);
    if (!isHost_) {
        SendPacket(hostPeer_, packet, guaranteed);
    } else if (to == kAllPlayers) {
        for (const auto& [id, player] : players_)
            if (player.peer)
                SendPacket(player.peer, packet, guaranteed);
    } else {
        // The index cannot add an entry, as the id was looked up above. A player still to link up
        // again has a null peer, which SendPacket passes over, so that message is lost although
        // the call returns Ok.
        SendPacket(players_[to].peer, packet, guaranteed);
    }
    enet_host_flush(host_);
    return Error::Ok;
}

Error Session::Receive(Incoming* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out)
        return Error::InvalidParams;
    if (inbox_.empty())
        return Error::NoMessages;
    *out = std::move(inbox_.front());
    inbox_.pop_front();
    return Error::Ok;
}

size_t Session::WaitingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inbox_.size();
}

uint16_t Session::LinkPort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_ ? host_->address.port : 0;
}

size_t Session::MostPromisedToOneAddress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostPromisedToOneAddress_;
}

// Only queues the packet; a flush or the next service call sends it. ENet owns the packet once
// enet_peer_send succeeds, so it is destroyed here only on failure.
void Session::SendPacket(ENetPeer* peer, const Packet& packet, bool reliable) {
    if (!peer)
        return;
    const std::vector<uint8_t> bytes = EncodePacket(packet);
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer, reliable ? kReliableChannel : kPlainChannel, p) != 0)
        enet_packet_destroy(p);
}

void Session::BroadcastToMembers(const Packet& packet, ENetPeer* except) {
    // Members that have been welcomed, in order of their players' ids first
    // and then those without a player yet.
    for (const auto& [id, player] : players_)
        if (player.peer && player.peer != except)
            SendPacket(player.peer, packet, true);
    // Links that have a player were served through players_ above, so the test for player 0 keeps
    // them from getting the packet twice.
    for (const auto& [peer, link] : links_)
        if (link.welcomed && link.player == 0 && peer != except)
            SendPacket(peer, packet, true);
}

// Called with mutex_ held. The message is queued before the event is set, so whoever the event
// wakes finds it there.
void Session::Deliver(Incoming&& message) {
    inbox_.push_back(std::move(message));
    if (receiveEvent_)
        receiveEvent_->Set();
}

void Session::Drop(const char* from, const char* why) {
    // A linked machine can send bad datagrams as fast as it likes: a flood
    // writes a few lines a period, and the count of the rest.
    dropped_ += 1;
    TraceLimited(linkDropTraces_, "datagrams", "a datagram", from, why);
}

uint64_t Session::DroppedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

// On the host this only starts a link without rights: it is neither welcomed nor tied to a player
// until a hello or a rejoin is accepted. On a member the link to the host is up, and the member
// speaks first, with a hello while joining or a rejoin after a migration.
void Session::HandleConnect(ENetPeer* peer) {
    if (isHost_) {
        links_[peer] = Link{};
        links_[peer].since = enet_time_get();
        SetPeerTimeouts(peer);
        return;
    }
    if (peer != hostPeer_) {
        // Only the host links to a member; the place is freed at once.
        enet_peer_disconnect_now(peer, kLinkRefused | uint32_t(Error::AccessDenied));
        return;
    }
    if (joinState_ == JoinState::Connecting) {
        Packet hello;
        hello.kind = PacketKind::Hello;
        hello.instance = desc_.instance;
        hello.password = desc_.password;
        hello.version = config_.applicationVersion;
        hello.joiner = joiner_;
        SendPacket(peer, hello, true);
    } else if (localId_ != 0) {
        // A new host after a migration.
        Packet rejoin;
        rejoin.kind = PacketKind::Rejoin;
        rejoin.instance = desc_.instance;
        rejoin.id = localId_;
        SendPacket(peer, rejoin, true);
    }
}

// traced is true when the end has already been written to the log, and only silences the line
// here.
void Session::HandleDisconnect(ENetPeer* peer, uint32_t reason, bool traced) {
    if (isHost_) {
        auto it = links_.find(peer);
        if (it == links_.end())
            return;
        const PlayerId player = it->second.player;
        if (player != 0 && !traced)
            Trace("dplay: the link of player %u (%s) ended: %s\n", unsigned(player), AddressText(peer->address).c_str(),
                  WhyLinkEnded(peer, reason).c_str());
        // The order matters: LinkEnded reads the link, so it comes before the erase, and the erase
        // comes before RemovePlayer so that its broadcast does not meet the ended link. The
        // player's id was copied for the same reason.
        LinkEnded(peer, it->second);
        links_.erase(it);
        if (player != 0)
            RemovePlayer(player, true);
        return;
    }
    if (peer != hostPeer_)
        return;
    if (!traced)
        Trace("dplay: the link to the host (%s) ended: %s\n", AddressText(peer->address).c_str(),
              WhyLinkEnded(peer, reason).c_str());
    // From here a null hostPeer_ means that there is no host: Send refuses and SendPacket does
    // nothing.
    hostPeer_ = nullptr;
    if (joinState_ == JoinState::Connecting) {
        // The reason repeats the refusal for a joiner that never saw the Refused packet. Masking
        // keeps only the mark, so it matches whichever error is combined with it.
        const bool refused = (reason & kLinkRefusedMask) == kLinkRefused;
        joinState_ = refused ? JoinState::Refused : JoinState::Failed;
        joinError_ = refused ? RefusalOf(reason) : joinError_;
        changed_.notify_all();
        return;
    }
    if (reason == kDroppedByHost) {
        // The host is still there: the session is over for this machine
        // alone, and no other member may take the host's place for it.
        Trace("dplay: the host dropped this machine's player\n");
        LoseSession();
        return;
    }
    // Only a machine with a player takes part, since the new host is picked from the players and a
    // rejoin names one.
    if ((desc_.flags & kMigrateHost) != 0 && localId_ != 0)
        Migrate();
    else
        LoseSession();
}

// The lowest id left becomes the host. With players 1, 2, 3 and 5 and player 1 hosting, all remove
// 1 and choose 2: that machine calls BecomeHost, while 3 and 5 link to the address stored for it.
// The removal is not broadcast, as each machine makes it for itself.
void Session::Migrate() {
    // Every machine left knows the same players, so all choose the same one.
    if (hostPlayer_ != 0)
        RemovePlayer(hostPlayer_, false);
    hostPlayer_ = players_.begin()->first;
    if (hostPlayer_ == localId_) {
        BecomeHost();
        return;
    }
    const PlayerInfo& next = players_[hostPlayer_].info;
    ENetAddress address{next.host, next.port};
    // An address of 0 means that none is known for the chosen player, and the session is then
    // lost.
    hostPeer_ = address.host != 0 ? enet_host_connect(host_, &address, kChannels, 0) : nullptr;
    if (!hostPeer_) {
        LoseSession();
        return;
    }
    hostPeerSince_ = enet_time_get();
    SetPeerTimeouts(hostPeer_);
    Trace("dplay: the host left; linking to player %u, the new host\n", hostPlayer_);
}

// Join opened the ENet host listening and with a full link table, so it serves on unchanged and
// the others can link to it.
void Session::BecomeHost() {
    isHost_ = true;
    hostPeer_ = nullptr;
    hostPlayer_ = 0;
    links_.clear();
    // New ids must not meet existing ones: with players 2 and 5 left, the next is 6. The larger of
    // the two values keeps the counter from going back.
    nextId_ = std::max(nextId_, players_.rbegin()->first + 1);
    desc_.currentPlayers = int(players_.size());
    // The others have until then to link up again.
    awaitingRejoins_ = players_.size() > 1;
    rejoinDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.joinTimeoutMs);
    OpenAnswerSocket();
    Trace("dplay: the host left; this machine is the host now\n");
    Incoming notice;
    notice.system = SystemKind::Host;
    Deliver(std::move(notice));
}

// A player whose peer is still null at the deadline did not come back. The ids are collected first
// because RemovePlayer erases from players_, which would break the loop over it.
void Session::ExpireMigration() {
    if (!awaitingRejoins_ || std::chrono::steady_clock::now() < rejoinDeadline_)
        return;
    awaitingRejoins_ = false;
    std::vector<PlayerId> missing;
    for (const auto& [id, player] : players_)
        if (id != localId_ && !player.peer)
            missing.push_back(id);
    for (PlayerId id : missing)
        RemovePlayer(id, true);
}

// The game gets a notice for each other player and SessionLost last. The session stays open in
// name, with the notices still to be read, until Close is called.
void Session::LoseSession() {
    // The host is gone, and with it every link: every other player is gone
    // for this machine, then the session.
    std::vector<PlayerId> gone;
    for (const auto& [id, player] : players_)
        if (id != localId_)
            gone.push_back(id);
    for (PlayerId id : gone)
        RemovePlayer(id, false);
    Incoming lost;
    lost.system = SystemKind::SessionLost;
    Deliver(std::move(lost));
    // Ends a CreatePlayer that is waiting for an answer from the host that has gone.
    awaitingPlayer_ = false;
    changed_.notify_all();
}

// An unknown id is ignored, so a repeated removal does no harm. The notice is filled before the
// entry is erased, and goes to the game unless the player is this machine's own.
void Session::RemovePlayer(PlayerId id, bool tellMembers, ENetPeer* except) {
    auto it = players_.find(id);
    if (it == players_.end())
        return;
    Incoming gone;
    gone.system = SystemKind::PlayerGone;
    gone.player = it->second.info;
    players_.erase(it);
    // The host counts its own list, which is the authority. A member takes one off the number it
    // was last told, and not below 0.
    if (isHost_)
        desc_.currentPlayers = int(players_.size());
    else
        desc_.currentPlayers = std::max(0, desc_.currentPlayers - 1);
    gone.currentPlayers = desc_.currentPlayers;
    if (tellMembers && isHost_) {
        Packet packet;
        packet.kind = PacketKind::PlayerGone;
        packet.id = id;
        BroadcastToMembers(packet, except);
    }
    if (id != localId_)
        Deliver(std::move(gone));
}

// Three steps guard the session's state: the bytes must decode, the sender must hold a link (on
// the host) or be the host (on a member), and the handler then checks that the packet fits the
// state. What fails is counted by Drop and changes nothing else.
void Session::HandleReceive(ENetPeer* peer, bool reliable, const uint8_t* data, size_t size) {
    const std::string from = AddressText(peer->address);
    Packet packet;
    const char* why = nullptr;
    if (!DecodePacket(data, size, &packet, &why)) {
        Drop(from.c_str(), why ? why : "malformed");
        return;
    }
    if (isHost_) {
        auto it = links_.find(peer);
        if (it == links_.end()) {
            Drop(from.c_str(), "not a member");
            return;
        }
        HostReceive(peer, it->second, packet, reliable);
        return;
    }
    if (peer != hostPeer_) {
        Drop(from.c_str(), "not the session's host");
        return;
    }
    MemberReceive(packet);
}

void Session::HostReceive(ENetPeer* peer, Link& link, Packet& packet, bool reliable) {
    const std::string from = AddressText(peer->address);
    switch (packet.kind) {
    case PacketKind::Hello:
        HostHello(peer, link, packet, from.c_str());
        return;
    case PacketKind::CreatePlayer:
        HostCreatePlayer(peer, link, packet, from.c_str());
        return;
    case PacketKind::Rejoin:
        HostRejoin(peer, link, packet, from.c_str());
        return;
    case PacketKind::DestroyPlayer:
        HostDestroyPlayer(peer, link, packet, from.c_str());
        return;
    case PacketKind::Data:
        HostData(peer, link, packet, reliable, from.c_str());
        return;
    default:
        Drop(from.c_str(), "a packet only the host sends");
        return;
    }
}

// A link is judged once. A joiner that was refused has to connect again to ask again.
void Session::HostHello(ENetPeer* peer, Link& link, const Packet& packet, const char* from) {
    if (link.welcomed || link.refused) {
        Drop(from, "a second hello");
        return;
    }
    const Error refusal = JudgeHello(peer->address.host, packet);
    if (refusal != Error::Ok)
        RefuseHello(peer, link, refusal);
    else
        Welcome(peer, link, packet);
}

// The order decides which reason a joiner hears: with a wrong password at a full session it is
// told NoNewPlayers, not InvalidPassword. TakesAPlace comes last because it is the costly test and
// matters only when all others pass.
Error Session::JudgeHello(uint32_t address, const Packet& packet) {
    const uint32_t now = plat::TimeGetTime();
    const bool password = desc_.password.empty() || packet.password == desc_.password;
    Error refusal = Error::Ok;
    if (!(packet.instance == desc_.instance))
        refusal = Error::NoSessions;
    else if (packet.version != desc_.version)
        refusal = Error::OtherVersion;
    else if ((desc_.flags & (kJoinDisabled | kNewPlayersDisabled)) != 0 ||
             desc_.currentPlayers >= desc_.maxPlayers)
        refusal = Error::NoNewPlayers;
    else if (!password)
        refusal = Error::InvalidPassword;
    else if (!TakesAPlace(address, packet.joiner, now))
        refusal = Error::NoNewPlayers;
    // Only a joiner with the right password gets into the line. One refused because joining is
    // switched off waits in it too, as the error is the same.
    if (refusal == Error::NoNewPlayers && password)
        NoteWaiting(address, packet.joiner, now);
    return refusal;
}

void Session::RefuseHello(ENetPeer* peer, Link& link, Error refusal) {
    // The refused packet, and the link's end (RefuseLink), which carries the
    // refusal too, for a joiner whose ENet throws the refusal away (ENet
    // drops what it has not yet handed over when a disconnect comes).
    Packet refused;
    refused.kind = PacketKind::Refused;
    refused.error = uint32_t(refusal);
    SendPacket(peer, refused, true);
    RefuseLink(peer, link, kLinkRefused | uint32_t(refusal));
}

void Session::Welcome(ENetPeer* peer, Link& link, const Packet& packet) {
    // Marked before the count, so the count below includes this link. From here the link also gets
    // the broadcasts, which keep the list sent in the welcome up to date.
    link.welcomed = true;
    link.joiner = packet.joiner;
    const auto promised = std::count_if(links_.begin(), links_.end(), [&](const auto& entry) {
        return entry.second.welcomed && entry.second.player == 0 && entry.first->address.host == peer->address.host;
    });
    // The highest number of places promised to one address at a time so far; it is never lowered.
    mostPromisedToOneAddress_ = std::max(mostPromisedToOneAddress_, size_t(promised));
    Packet welcome;
    welcome.kind = PacketKind::Welcome;
    welcome.desc = desc_;
    for (const auto& [id, player] : players_)
        welcome.players.push_back(player.info);
    SendPacket(peer, welcome, true);
}

void Session::HostCreatePlayer(ENetPeer* peer, Link& link, const Packet& packet, const char* from) {
    if (!link.welcomed || link.player != 0) {
        Drop(from, link.welcomed ? "a second player on one link" : "a player before the hello");
        return;
    }
    // Tested again although the hello was judged, since the session may have been closed to
    // newcomers or have filled up in between. The link stays welcomed after this refusal.
    if ((desc_.flags & kNewPlayersDisabled) != 0 || desc_.currentPlayers >= desc_.maxPlayers) {
        Packet refused;
        refused.kind = PacketKind::Refused;
        refused.error = uint32_t(Error::NoNewPlayers);
        SendPacket(peer, refused, true);
        return;
    }
    PlayerInfo info = packet.player;
    info.id = nextId_++;
    // The address is the one the host sees, replacing whatever the packet said. Members keep it to
    // reach this player should it become the host.
    info.host = peer->address.host;
    info.port = peer->address.port;
    link.player = info.id;
    ForgetWaiting(peer->address.host, link.joiner);
    Packet created;
    created.kind = PacketKind::PlayerCreated;
    created.id = info.id;
    SendPacket(peer, created, true);
    Packet added;
    added.kind = PacketKind::PlayerAdded;
    added.player = info;
    // The player is added to players_ only after the broadcast, hence the + 1: with 3 players in,
    // the others are told 4. The new player's own machine is left out, as PlayerCreated already
    // told it.
    added.desc.currentPlayers = int(players_.size()) + 1;
    BroadcastToMembers(added, peer);
    players_[info.id] = Player{info, peer};
    desc_.currentPlayers = int(players_.size());
    Incoming notice;
    notice.system = SystemKind::PlayerAdded;
    notice.player = info;
    notice.currentPlayers = desc_.currentPlayers;
    Deliver(std::move(notice));
}

// After a migration the players are known but have no peer until their machines claim them here. A
// player with a peer, or the host's own, cannot be claimed. No reply is sent, and setting the peer
// is what saves the player from ExpireMigration.
void Session::HostRejoin(ENetPeer* peer, Link& link, const Packet& packet, const char* from) {
    auto it = players_.find(packet.id);
    // A refused link claims nothing either, though nothing of it is read
    // after its refusal (RefuseLink: a claim would leave the player behind).
    if (link.welcomed || link.refused || !(packet.instance == desc_.instance) || it == players_.end() ||
        it->second.peer || packet.id == localId_) {
        Drop(from, "a rejoin of no player that waits");
        RefuseLink(peer, link, kLinkRefused | uint32_t(Error::InvalidPlayer));
        return;
    }
    link.welcomed = true;
    link.player = packet.id;
    it->second.peer = peer;
    // The new host records the address it sees itself, for a later migration.
    it->second.info.host = peer->address.host;
    it->second.info.port = peer->address.port;
}

void Session::HostDestroyPlayer(ENetPeer* peer, Link& link, const Packet& packet, const char* from) {
    if (link.player == 0 || packet.id != link.player) {
        Drop(from, "a player that is not the link's");
        return;
    }
    // The link stays welcomed without a player, so it may create another, and TakesAPlace counts
    // it as a promised place again. The time starts anew, because the link has been without a
    // player only from now.
    link.player = 0;
    link.since = enet_time_get();
    RemovePlayer(packet.id, true, peer);
}

// A link may speak only for its own player, so no member can send in another's name. The message
// then goes to the host's game, to the other links, or to both when it is for everyone.
void Session::HostData(ENetPeer* peer, const Link& link, const Packet& packet, bool reliable, const char* from) {
    if (link.player == 0 || packet.from != link.player) {
        Drop(from, packet.from == kSystemSender ? "a message claiming to come from the session"
                                                : "a sender that is not the link's player");
        return;
    }
    if (packet.to == kAllPlayers || packet.to == localId_) {
        // A host without a player still relays but has no one to deliver to.
        if (localId_ != 0) {
            Incoming message;
            message.from = packet.from;
            message.to = packet.to;
            // Copied, not moved, because the same packet may still have to be relayed below.
            message.bytes = packet.payload;
            Deliver(std::move(message));
        }
    }
    if (packet.to == kAllPlayers) {
        for (const auto& [id, player] : players_)
            if (player.peer && player.peer != peer)
                SendPacket(player.peer, packet, reliable);
    } else if (packet.to != localId_) {
        auto target = players_.find(packet.to);
        if (target == players_.end() || !target->second.peer) {
            Drop(from, "a message for an unknown player");
            return;
        }
        SendPacket(target->second.peer, packet, reliable);
    }
}

void Session::MemberReceive(Packet& packet) {
    const char* from = "the host";
    switch (packet.kind) {
    case PacketKind::Welcome:
        MemberWelcome(packet, from);
        return;
    case PacketKind::Refused:
        MemberRefused(packet, from);
        return;
    case PacketKind::PlayerCreated:
        MemberPlayerCreated(packet, from);
        return;
    case PacketKind::PlayerAdded:
        MemberPlayerAdded(packet, from);
        return;
    case PacketKind::PlayerGone:
        MemberPlayerGone(packet, from);
        return;
    case PacketKind::Data:
        MemberData(packet, from);
        return;
    case PacketKind::SessionChanged:
        MemberSessionChanged(packet, from);
        return;
    default:
        Drop(from, "a packet only members send");
        return;
    }
}

// Accepted only while joining and for the instance asked for. Instance, version and password keep
// the values that Join set; the list of players is replaced as a whole.
void Session::MemberWelcome(const Packet& packet, const char* from) {
    if (joinState_ != JoinState::Connecting || !(packet.desc.instance == desc_.instance)) {
        Drop(from, "an unexpected welcome");
        return;
    }
    desc_.flags = packet.desc.flags;
    desc_.maxPlayers = packet.desc.maxPlayers;
    desc_.currentPlayers = packet.desc.currentPlayers;
    desc_.name = packet.desc.name;
    desc_.application = packet.desc.application;
    players_.clear();
    for (PlayerInfo p : packet.players) {
        if (p.host == 0) {
            // The host's own player: reached where this link goes.
            hostPlayer_ = p.id;
            // The host does not know how it is reached from here, so its player arrives with
            // address 0 and gets the address of this link. All peers are null, since members have
            // no links among themselves.
            p.host = hostPeer_->address.host;
            p.port = hostPeer_->address.port;
        }
        players_[p.id] = Player{p, nullptr};
    }
    joinState_ = JoinState::Welcomed;
    changed_.notify_all();
}

// One kind of packet answers two requests; the state tells which. While joining it ends Join, and
// while a player is awaited it ends CreatePlayer and leaves the session open.
void Session::MemberRefused(const Packet& packet, const char* from) {
    if (joinState_ == JoinState::Connecting) {
        joinState_ = JoinState::Refused;
        joinError_ = RefusalOf(packet.error);
    } else if (awaitingPlayer_) {
        awaitingPlayer_ = false;
        createError_ = RefusalOf(packet.error);
    } else {
        Drop(from, "an unexpected refusal");
        return;
    }
    changed_.notify_all();
}

void Session::MemberPlayerCreated(const Packet& packet, const char* from) {
    if (!awaitingPlayer_ || players_.count(packet.id)) {
        Drop(from, "an unexpected player id");
        return;
    }
    localId_ = packet.id;
    awaitingPlayer_ = false;
    // Counted here because the host leaves this machine out of the PlayerAdded broadcast.
    // CreatePlayer enters the player in players_ once it wakes.
    desc_.currentPlayers = std::min(desc_.currentPlayers + 1, kMaxPlayers);
    changed_.notify_all();
}

void Session::MemberPlayerAdded(Packet& packet, const char* from) {
    if (joinState_ != JoinState::Welcomed || players_.count(packet.player.id) || packet.player.id == localId_) {
        Drop(from, "a player already known");
        return;
    }
    // Address 0 marks the host's own player here too, for a host that creates it after this
    // machine joined.
    if (packet.player.host == 0 && hostPeer_) {
        hostPlayer_ = packet.player.id;
        packet.player.host = hostPeer_->address.host;
        packet.player.port = hostPeer_->address.port;
    }
    players_[packet.player.id] = Player{packet.player, nullptr};
    // The host's number is taken over as it is, but for the upper bound, so an earlier difference
    // in the count is put right.
    desc_.currentPlayers = std::min(packet.desc.currentPlayers, kMaxPlayers);
    Incoming notice;
    notice.system = SystemKind::PlayerAdded;
    notice.player = packet.player;
    notice.currentPlayers = desc_.currentPlayers;
    Deliver(std::move(notice));
}

void Session::MemberPlayerGone(const Packet& packet, const char* from) {
    if (!players_.count(packet.id) || packet.id == localId_) {
        Drop(from, "an unknown player gone");
        return;
    }
    RemovePlayer(packet.id, false);
}

// The sender must be a known player other than this machine's own, and the destination this player
// or everyone.
void Session::MemberData(Packet& packet, const char* from) {
    if (packet.from == kSystemSender || packet.from == localId_ || !players_.count(packet.from)) {
        Drop(from, packet.from == kSystemSender ? "a message claiming to come from the session"
                                                : "a message from an unknown player");
        return;
    }
    if (packet.to != kAllPlayers && packet.to != localId_) {
        Drop(from, "a message for another player");
        return;
    }
    // A message to everyone may still arrive after DestroyPlayer; it is no error, so it is left
    // out without a call to Drop.
    if (localId_ == 0)
        return;
    Incoming message;
    message.from = packet.from;
    message.to = packet.to;
    message.bytes = std::move(packet.payload);
    Deliver(std::move(message));
}

void Session::MemberSessionChanged(const Packet& packet, const char* from) {
    if (!(packet.desc.instance == desc_.instance)) {
        Drop(from, "a description of another session");
        return;
    }
    // Only what SetSessionDesc can alter is taken over, with the count; the notice then carries
    // the full description.
    desc_.flags = packet.desc.flags;
    desc_.maxPlayers = packet.desc.maxPlayers;
    desc_.currentPlayers = packet.desc.currentPlayers;
    desc_.name = packet.desc.name;
    Incoming notice;
    notice.system = SystemKind::SessionChanged;
    notice.desc = desc_;
    Deliver(std::move(notice));
}

bool Session::TakesAPlace(uint32_t address, const Guid& joiner, uint32_t now) {
    // A joiner that gave up asking leaves the line.
    std::erase_if(waiting_, [&](const Waiting& w) { return now - w.lastAsked > config_.waitingJoinerMs; });
    // A welcome promises its joiner a place until it makes its player or
    // its link ends. Were it not counted, links that say hello and never
    // make a player would all be welcomed while one place is free, hold
    // every place of the link table, and be made again as soon as they end.
    int promised = 0;
    auto holdsAWelcome = [&](const Waiting& w) {
        return std::any_of(links_.begin(), links_.end(), [&](const auto& entry) {
            return entry.second.welcomed && entry.second.player == 0 && entry.first->address.host == w.address &&
                   entry.second.joiner == w.joiner;
        });
    };
    // Summed over all links: welcomed but without a player means a place promised and not yet
    // taken.
    for (const auto& [peer, link] : links_)
        promised += link.welcomed && link.player == 0 ? 1 : 0;
    // For a joiner that never waited, mine is the end of the line, so the count below covers
    // everyone in it.
    auto mine = std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const Waiting& w) { return w.address == address && w.joiner == joiner; });
    // The line is oldest first: those before this joiner are owed a place
    // first, but for those whose place is already promised. One that never
    // waited stands behind all of them.
    const auto ahead = std::count_if(waiting_.begin(), mine, [&](const Waiting& w) { return !holdsAWelcome(w); });
    // With 8 places, 6 players and 1 promise, one place is free: the first in line passes with 0 <
    // 1, the second fails with 1 < 1. Counting a waiting joiner that holds a welcome both as
    // promised and as ahead would take two places for it, which is why it is left out of ahead.
    const int free = desc_.maxPlayers - desc_.currentPlayers - promised;
    return int(ahead) < free;
}

void Session::NoteWaiting(uint32_t address, const Guid& joiner, uint32_t now) {
    // One place in the line an address: the id in a hello is the sender's to
    // make up, and one machine naming many would stand before every real
    // joiner. Programs behind one address (a shared router, or one machine)
    // wait in turn: the next of them to ask takes the address's place once
    // the one standing there has its player or goes.
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.address == address; });
    if (it != waiting_.end()) {
        // Asking again renews the entry without moving it, so the joiner keeps its turn. Another
        // program at the same address does not renew it, so the entry runs out when its own joiner
        // stops asking.
        if (it->joiner == joiner)
            it->lastAsked = now;
        return;
    }
    // Bounded: past it, a newcomer waits as one that never asked.
    if (waiting_.size() < kLinkTableSize)
        waiting_.push_back({address, joiner, now});
}

// Both must match: the address alone could remove the entry of another program behind it.
void Session::ForgetWaiting(uint32_t address, const Guid& joiner) {
    std::erase_if(waiting_, [&](const Waiting& w) { return w.address == address && w.joiner == joiner; });
}

void Session::LinkEnded(const ENetPeer* peer, const Link& link) {
    // Welcomed to the place it waited for, it went without taking it: it had
    // its turn, and its address's place in the line is free for the next.
    if (link.welcomed && link.player == 0)
        ForgetWaiting(peer->address.host, link.joiner);
}

// Entries that have run out stay in waiting_ until the next TakesAPlace clears them, so the same
// limit is applied here when counting.
size_t Session::WaitingJoinerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t now = plat::TimeGetTime();
    return size_t(std::count_if(waiting_.begin(), waiting_.end(),
                                [&](const Waiting& w) { return now - w.lastAsked <= config_.waitingJoinerMs; }));
}

} // namespace dplay
