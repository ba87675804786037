#pragma once
// DirectPlay-like sessions over ENet (UDP). One Session object is one
// machine's view of at most one session at a time: it finds sessions on the
// LAN (UDP broadcast scans, answered by each session's host), creates one as
// host or joins one, carries its one local player, and sends and receives
// messages between the players, guaranteed or plain, to one player or to all.
//
// Players form a star round the host: a member's messages to others travel
// through the host, which stamps the sender from the link they came in on,
// so no member can speak for another or for the session layer. Player ids
// are handed out by the host and so are the same on every machine; they are
// never 0 (0 is "all players" as a destination, the layer as a sender).
// When the host of a session that allows it goes, the player with the
// lowest id becomes the host (it is told so) and the others link to it.
//
// Received messages wait in a first-in, first-out inbox with the layer's own
// system messages (player added, player gone, session changed, session
// lost). A thread of the object services the network; the local player's
// receive event is set whenever a message is added.
//
// Every datagram from the network is decoded against its layout before it is
// read (Wire.h); what fails is dropped with a trace line.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dplay/Wire.h"
#include "platform/sys/RateLimit.h"

namespace plat {
class Event;
}
struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace dplay {

// Dropped scan datagrams are traced this many times a period, then counted.
constexpr uint32_t kScanDropTraceBurst = 8;
constexpr uint32_t kScanDropTracePeriodMs = 10000;
// And so are datagrams dropped at the session's link.
constexpr uint32_t kLinkDropTraceBurst = 8;
constexpr uint32_t kLinkDropTracePeriodMs = 10000;
// And so are the links dropped for never saying hello.
constexpr uint32_t kStrangerTraceBurst = 8;
constexpr uint32_t kStrangerTracePeriodMs = 10000;
// The receive buffer asked for the link socket and the scan port's (the
// system gives at most its own limit, net.core.rmem_max): datagrams that
// come while the network thread waits for the processor wait in it, and a
// flood from anyone fills a small one, which drops the session's own
// datagrams with it.
constexpr int kReceiveBufferBytes = 4 << 20;
// Places for links at one machine: the session's players and, beside them,
// room for strangers still shaking hands (a link holds a place from its
// first datagram until it says hello or is dropped).
constexpr size_t kLinkTableSize = 64;
// The reason a host gives when it ends a link because it dropped the link's
// player: the member then knows that the session is lost for it rather than
// that the host went.
constexpr uint32_t kDroppedByHost = 0x44524f50u; // "DROP"
// The reasons the other ends of a link give, so that a link that ENet ends
// for silence (reason 0) is told from one its other end ended: a machine
// that closed its session, a host that ended a stranger's link, a host that
// refused (with the refusal's error in the low half).
constexpr uint32_t kLinkClosed = 0x434c4f53u; // "CLOS"
constexpr uint32_t kStrangerEnded = 0x454e4453u; // "ENDS"
constexpr uint32_t kLinkRefused = 0x52460000u; // "RF"
constexpr uint32_t kLinkRefusedMask = 0xffff0000u;

// Results of the layer's operations.
enum class Error : int {
    Ok = 0,
    BufferTooSmall,
    NoMessages,
    InvalidParams,
    InvalidPassword,
    NoSessions,
    NoConnection,
    NoNewPlayers,
    SessionLost,
    Timeout,
    Generic,
    Unavailable,
    InvalidPlayer,
    SendTooBig,
    Uninitialized,
    AlreadyInitialized,
    AccessDenied,
    CantCreatePlayer,
    // The session is of another version of the application (its messages
    // would be misread): listed by scans, never joined.
    OtherVersion,
};
const char* ErrorName(Error error);
// The error a refusal carries (in a refused packet, or in the low half of a
// kLinkRefused disconnect); none (0), or one this layer does not know, reads
// as Generic.
Error RefusalOf(uint32_t code);

// The connection types a machine offers. Only the LAN one is carried out;
// the others are listed and refuse to start.
struct Connection {
    std::string name;
    Guid provider;
    bool available = false;
    std::vector<uint8_t> address; // what InitializeConnection takes
};
extern const Guid kLanProvider;
extern const Guid kTcpIpProvider;
extern const Guid kModemProvider;
extern const Guid kSerialProvider;
// The LAN provider's name holds "IPX", which the game's match maker looks for.
extern const char* const kLanProviderName;
std::vector<Connection> EnumConnections();
bool ProviderAvailable(const Guid& provider);

struct Config {
    // The UDP port on which hosts answer scans, and where scans are sent.
    uint16_t scanPort = 28770;
    std::vector<std::string> scanAddresses{"255.255.255.255"};
    // A player not heard from this long is gone (sessions with keep-alive).
    uint32_t peerTimeoutMs = 5000;
    uint32_t pingIntervalMs = 500;
    // How long Join and CreatePlayer wait for the host.
    uint32_t joinTimeoutMs = 5000;
    // A machine that links must finish ENet's handshake and say hello within
    // this, or its link is dropped; a welcomed link must have a player within
    // this and the join timeout. Anyone can link, and a link that says
    // nothing would hold its place for good.
    uint32_t helloTimeoutMs = 3000;
    // A scanned session that has not answered for this long leaves the list.
    uint32_t scanLifetimeMs = 3000;
    // The version of the application's own records: sessions of another
    // version are listed as such and never joined (see SessionDesc).
    uint32_t applicationVersion = 0;
    // A joiner refused for want of a place waits in line while it keeps
    // asking at least this often; a place that comes free goes to the one
    // that has waited longest rather than to whoever asks first. An address
    // stands in the line once, whatever ids its hellos name.
    uint32_t waitingJoinerMs = 5000;
    // The address this machine's link is bound to, dotted (empty: every
    // address of the machine). Tests on loopback give machines of their own
    // an address of their own (127.0.0.2 and up).
    std::string linkAddress;
    // Test setting: received datagrams dropped, per thousand (0: none).
    uint32_t dropPerMille = 0;
    uint32_t dropSeed = 1;
    // Test setting: the network thread waits this long before each pass, as
    // on a machine too busy to run it on time (0: not at all).
    uint32_t passDelayMs = 0;
};

enum class SystemKind : uint32_t {
    None = 0,
    PlayerAdded = 0x3,
    PlayerGone = 0x5,
    SessionLost = 0x31,
    Host = 0x101,
    SessionChanged = 0x104,
};

// One message from the inbox.
struct Incoming {
    PlayerId from = 0; // kSystemSender for system messages
    PlayerId to = 0;
    SystemKind system = SystemKind::None;
    PlayerInfo player;       // PlayerAdded, PlayerGone
    int currentPlayers = 0;  // PlayerAdded, PlayerGone
    SessionDesc desc;        // SessionChanged
    std::vector<uint8_t> bytes;
};

struct ScannedSession {
    SessionDesc desc;
    std::string host; // dotted address
    uint16_t port = 0;
};

struct Caps {
    uint32_t maxBufferSize = kMaxPayload;
    uint32_t latencyMs = 0;
    uint32_t headerLength = 0;
};

class Session {
public:
    explicit Session(const Config& config = Config());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The application's version from now on (Config::applicationVersion):
    // the sessions this object makes, and those it may join.
    void SetApplicationVersion(uint32_t version);

    // Chooses the connection type (once in the object's life).
    Error InitializeConnection(const uint8_t* address, size_t size);
    bool ConnectionInitialized() const;
    Caps GetCaps() const;

    // Sends a scan and gives the sessions of `application` heard so far.
    Error EnumSessions(const Guid& application, std::vector<ScannedSession>* out);

    // Host: opens a new session (instance id made here) from `desc`.
    Error Create(const SessionDesc& desc);
    // Joins a session found by a scan; waits (bounded) for the host's answer.
    Error Join(const Guid& instance, const std::string& password);
    Error Close();
    bool IsOpen() const;
    bool IsHost() const;

    Error GetSessionDesc(SessionDesc* out) const;
    // Host only: new flags, name and player limit, told to every member.
    Error SetSessionDesc(const SessionDesc& desc);

    // The one local player; `receiveEvent` (may be null) is set whenever a
    // message arrives from then on.
    Error CreatePlayer(const std::string& name, const std::vector<uint8_t>& data, plat::Event* receiveEvent,
                       PlayerId* id);
    Error DestroyPlayer(PlayerId id);
    // Host only: ends the session for another player (its link is closed
    // with kDroppedByHost and every member hears that the player is gone).
    Error DropPlayer(PlayerId id);
    // Replaces the local player's receive event (null: none); setting one
    // while messages wait sets it at once.
    void SetReceiveEvent(plat::Event* receiveEvent);
    plat::Event* ReceiveEvent() const;
    // Every player of the session but the local one, by id.
    Error EnumPlayers(std::vector<PlayerInfo>* out) const;

    // `to` kAllPlayers: every other player.
    Error Send(PlayerId from, PlayerId to, bool guaranteed, const uint8_t* data, size_t size);
    // The oldest message, NoMessages when none waits.
    Error Receive(Incoming* out);
    size_t WaitingCount() const;

    // The UDP port of the session's link (0 when none): tests aim at it.
    uint16_t LinkPort() const;
    // The UDP port scans go out from and answers come to (0: no scan yet).
    uint16_t QueryPort() const;
    // Places of the link table held by a link in any state, and by links
    // whose ENet handshake is under way (tests).
    size_t HeldPlaceCount() const;
    size_t HandshakeCount() const;
    // Datagrams dropped at the link since the object was made, traced or not.
    uint64_t DroppedCount() const;
    // And at the scan sockets.
    uint64_t DroppedScanCount() const;
    // Links that are not yet a member's: handshakes under way, links that
    // have not said hello, and links refused at their hello (tests).
    size_t StrangerCount() const;
    // Links dropped for never saying hello or having no player in time.
    uint64_t DroppedStrangerCount() const;
    // Host: joiners refused for want of a place that still ask (tests).
    size_t WaitingJoinerCount() const;
    // Host: the most welcomes that links of one address held at once while
    // they had yet to make their players (tests).
    size_t MostPromisedToOneAddress() const;

private:
    struct Link;
    void EnsureThread();
    void ThreadMain();
    void Service();
    // The scan and answer sockets (SessionScan.cpp).
    void ServiceScanSockets();
    void OpenAnswerSocket();
    void TraceScanDrop(const char* from, const char* why);
    void HandleConnect(::_ENetPeer* peer);
    void HandleReceive(::_ENetPeer* peer, bool reliable, const uint8_t* data, size_t size);
    // `traced`: the caller said why the link ended.
    void HandleDisconnect(::_ENetPeer* peer, uint32_t reason = 0, bool traced = false);
    // The links' health (SessionLinkHealth.cpp).
    void SetPeerTimeouts(::_ENetPeer* peer);
    // Notes what ENet holds unacknowledged on every link (for the trace of a
    // link that times out) and bounds the waits between its resends.
    void WatchLinks();
    // Lets ENet check its links for timeouts again once the socket is read,
    // where a late pass held the checks; false when it had not.
    bool ReleaseTimeoutChecks();
    // Why the link of `peer` ended, for the trace: the reason its other end
    // gave, or what went unacknowledged when ENet gave up on it.
    std::string WhyLinkEnded(const ::_ENetPeer* peer, uint32_t reason) const;
    // Ends the links whose peers ENet left outside the connected state
    // without a word for the player timeout.
    void DropStuckLinks();
    void HostReceive(::_ENetPeer* peer, Link& link, Packet& packet, bool reliable);
    // Host: each kind of packet a member sends, from the link of `peer`
    // (`from`: its address, for trace lines).
    void HostHello(::_ENetPeer* peer, Link& link, const Packet& packet, const char* from);
    void HostCreatePlayer(::_ENetPeer* peer, Link& link, const Packet& packet, const char* from);
    void HostRejoin(::_ENetPeer* peer, Link& link, const Packet& packet, const char* from);
    void HostDestroyPlayer(::_ENetPeer* peer, Link& link, const Packet& packet, const char* from);
    void HostData(::_ENetPeer* peer, const Link& link, const Packet& packet, bool reliable, const char* from);
    // Host: why a hello from `address` is refused (Ok: it is welcomed); a
    // joiner refused for want of a place joins the line.
    Error JudgeHello(uint32_t address, const Packet& packet);
    void RefuseHello(::_ENetPeer* peer, Link& link, Error refusal);
    // The link's joiner is promised a place, and told the session and its
    // players.
    void Welcome(::_ENetPeer* peer, Link& link, const Packet& packet);
    void MemberReceive(Packet& packet);
    // Member: each kind of packet the host sends (`from`: the host, for
    // trace lines).
    void MemberWelcome(const Packet& packet, const char* from);
    void MemberRefused(const Packet& packet, const char* from);
    void MemberPlayerCreated(const Packet& packet, const char* from);
    void MemberPlayerAdded(Packet& packet, const char* from);
    void MemberPlayerGone(const Packet& packet, const char* from);
    void MemberData(Packet& packet, const char* from);
    void MemberSessionChanged(const Packet& packet, const char* from);
    void Deliver(Incoming&& message);
    void SendPacket(::_ENetPeer* peer, const Packet& packet, bool reliable);
    void BroadcastToMembers(const Packet& packet, ::_ENetPeer* except);
    void RemovePlayer(PlayerId id, bool tellMembers, ::_ENetPeer* except = nullptr);
    void LoseSession();
    void Migrate();
    void BecomeHost();
    void ExpireMigration();
    // The link table's places and the strangers that hold them
    // (SessionStrangers.cpp).
    // Ends handshakes and links that went past the hello deadline.
    void DropStrangers();
    // A stranger's link is ended so that a new link finds a place (nothing
    // when no stranger holds a place).
    void MakeRoom();
    bool IsStranger(const ::_ENetPeer* peer, uint32_t* since) const;
    // Places of the link table whose peer `which` picks (0 without a host).
    template <typename Which>
    size_t CountPlaces(Which which) const;
    void EndStranger(::_ENetPeer* peer, const char* why);
    // Host: the link of `peer` ends once its other end acknowledges what was
    // sent it, with `reason`; until then it is a stranger's.
    void RefuseLink(::_ENetPeer* peer, Link& link, uint32_t reason);
    // Traces the links MakeRoom ended while ENet was reading a datagram
    // (they are ended already; only their trace lines wait for ENet).
    void TraceEvictedLinks();
    // Tells the other end of `peer`'s link that the link ended, without
    // ENet (which may be in the middle of reading a datagram).
    void SendLinkEnd(const ::_ENetPeer* peer, uint32_t reason);
    // Host: whether a hello of `joiner` from `address` finds a free place
    // (held by no player, nor promised by a welcome to a link that has yet
    // to make its player) that no joiner who has waited longer is owed.
    // Refused for want of a place, a joiner joins the line (NoteWaiting)
    // unless another of its address stands there, and leaves it with its
    // player made, or when the link it was welcomed on goes without one
    // (LinkEnded).
    bool TakesAPlace(uint32_t address, const Guid& joiner, uint32_t now);
    void NoteWaiting(uint32_t address, const Guid& joiner, uint32_t now);
    void ForgetWaiting(uint32_t address, const Guid& joiner);
    // Host: a link of `peer` leaves the table.
    void LinkEnded(const ::_ENetPeer* peer, const Link& link);
    void CloseLocked();
    bool OpenHost(bool listen);
    void Drop(const char* from, const char* why);
    // Takes the datagrams too long for ENet from the head of the link
    // socket's queue, each traced with its sender; true when a datagram
    // that ENet will read still waits.
    bool DropLongDatagrams();
    static int Intercept(::_ENetHost* host, ::_ENetEvent* event);

    struct Player {
        PlayerInfo info;
        ::_ENetPeer* peer = nullptr; // host: the link it came on
    };
    struct Link {
        bool welcomed = false;
        PlayerId player = 0;
        uint32_t since = 0; // ENet time the link was made, or lost its player
        Guid joiner;        // what the hello named (null: none yet)
        bool refused = false; // by RefuseLink; `since` is then the refusal's time
    };
    // A joiner refused for want of a place; the line's order is its
    // standing. The id is the sender's choice and the address is not (a
    // hello comes on a link, whose handshake went to the address and back):
    // the address holds the place in the line, the id tells which of the
    // programs behind it stands there.
    struct Waiting {
        uint32_t address = 0; // the joiner's host, in ENet's order
        Guid joiner;
        uint32_t lastAsked = 0; // plat::TimeGetTime of its last hello
    };
    enum class JoinState { None, Connecting, Welcomed, Refused, Failed };

    Config config_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    bool connectionInitialized_ = false;
    ::_ENetHost* host_ = nullptr;
    int answerSocket_ = -1; // host: answers scans
    int querySocket_ = -1;  // scanner: sends scans, hears answers
    uint32_t scanToken_ = 0;
    // This machine as a joiner: the same at every try of the object's life
    // (each try links from a new port), so that a host knows how long it has
    // waited.
    Guid joiner_;
    std::vector<Waiting> waiting_; // host: oldest first
    Guid scanApplication_;
    struct Scanned {
        ScannedSession session;
        std::chrono::steady_clock::time_point heard;
    };
    std::vector<Scanned> scanned_;
    // Trace lines of dropped scan datagrams: a few per period.
    plat::RateLimit scanDropTraces_{kScanDropTraceBurst, kScanDropTracePeriodMs};
    // The same for datagrams at the link, which any machine that links can send.
    plat::RateLimit linkDropTraces_{kLinkDropTraceBurst, kLinkDropTracePeriodMs};
    uint64_t dropped_ = 0;
    uint64_t droppedScans_ = 0;
    plat::RateLimit strangerTraces_{kStrangerTraceBurst, kStrangerTracePeriodMs};
    uint64_t droppedStrangers_ = 0;
    size_t mostPromisedToOneAddress_ = 0;
    // Links ended while ENet read a datagram, traced once it returns.
    std::vector<std::string> pendingStrangerTraces_;
    // MakeRoom ended a link that TraceEvictedLinks has yet to trace.
    bool evictionsPending_ = false;
    // ENet time each place of the link table was first seen shaking hands
    // (0: not), by the peer's index.
    std::vector<uint32_t> handshakeSince_;
    // What a connected link had unacknowledged at the last pass, by the
    // peer's index: ENet forgets it before it tells that the link timed out.
    struct Unacknowledged {
        uint32_t lookedAt = 0;  // ENet time of the look (0: none at a connected link)
        size_t messages = 0;    // reliable messages sent and not acknowledged
        uint16_t sends = 0;     // sends of the one waiting longest
        uint32_t firstLate = 0; // ENet's earliest unanswered send (0: none)
        uint32_t lastSent = 0;  // the longest waiting one's last send
        uint32_t resendWait = 0;
        // ENet's time of the other end's last acknowledgement: ENet notes
        // no other datagram's time (0: none).
        uint32_t acknowledged = 0;
        uint32_t roundTrip = 0, variance = 0;
    };
    std::vector<Unacknowledged> unacknowledged_;
    uint32_t lastWatch_ = 0; // ENet time of the last pass that looked
    bool timeoutChecksHeld_ = false; // by a late pass, until its socket is read

    bool open_ = false;
    bool isHost_ = false;
    SessionDesc desc_;
    std::map<PlayerId, Player> players_;
    std::map< ::_ENetPeer*, Link> links_;
    ::_ENetPeer* hostPeer_ = nullptr;
    uint32_t hostPeerSince_ = 0; // ENet time the link to the host was begun
    PlayerId hostPlayer_ = 0; // member: the host's player
    bool awaitingRejoins_ = false;
    std::chrono::steady_clock::time_point rejoinDeadline_;
    JoinState joinState_ = JoinState::None;
    Error joinError_ = Error::Ok;
    PlayerId nextId_ = 1;
    PlayerId localId_ = 0;
    bool awaitingPlayer_ = false;
    Error createError_ = Error::Ok;
    plat::Event* receiveEvent_ = nullptr;
    std::deque<Incoming> inbox_;
    uint32_t dropState_ = 1;
};

} // namespace dplay
