#pragma once
// The session layer's records and their bytes on the wire. Every datagram a
// peer sends is decoded here, field by field against the limits of its
// layout, before anything reads it; a decode that fails leaves its output
// unspecified and the caller drops the datagram with a trace line.
//
// Layer packets travel as ENet packets between the members of a session;
// scan packets travel as plain UDP datagrams (queries broadcast, replies
// sent back to the asker). All numbers are little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dplay {

// 16 raw bytes, compared as bytes.
struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool IsNull() const;
    bool operator==(const Guid&) const = default;
    // A fresh id for a new session (not for anything the simulation sees).
    static Guid Generate();
};

using PlayerId = uint32_t;
// As a destination: every other player. As a sender: the session layer itself.
constexpr PlayerId kAllPlayers = 0;
constexpr PlayerId kSystemSender = 0;

// Session flags, with the values the library's callers know.
enum SessionFlags : uint32_t {
    kNewPlayersDisabled = 0x001,
    kMigrateHost = 0x004,
    kJoinDisabled = 0x020,
    kKeepAlive = 0x040,
    kPrivate = 0x200,
    kPasswordRequired = 0x800,
};

constexpr size_t kMaxNameLength = 63;     // session and player names
constexpr size_t kMaxPasswordLength = 63;
constexpr size_t kMaxPlayerData = 255;
constexpr int kMaxPlayers = 16;
// The largest message a player can send; bigger ones are refused on sending
// and dropped on receipt.
constexpr size_t kMaxPayload = 60000;

struct SessionDesc {
    Guid instance;
    Guid application;
    uint32_t flags = 0;
    int maxPlayers = 0;
    int currentPlayers = 0;
    std::string name;
    std::string password; // never sent; only the host holds it
    // The version of the application's own records (its messages' bytes),
    // as the application gives it: the layer only carries and compares it.
    // Programs of two versions misread each other's messages, so a joiner
    // of another version is refused. Hosts from before versions were
    // carried read as 0.
    uint32_t version = 0;
};

struct PlayerInfo {
    PlayerId id = 0;
    std::string name;
    std::vector<uint8_t> data;
    // Where the player's machine can be reached, as the host sees it
    // (IPv4 in network order, port); 0 for the host's own player. A new
    // host is reached there when the old one goes.
    uint32_t host = 0;
    uint16_t port = 0;
};

// Kinds of layer packets (first byte).
enum class PacketKind : uint8_t {
    Hello = 1,         // joiner -> host: instance, password, version, joiner
    Welcome = 2,       // host -> joiner: session, players so far
    Refused = 3,       // host -> joiner: why
    CreatePlayer = 4,  // member -> host: name, data
    PlayerCreated = 5, // host -> member: the new player's id
    PlayerAdded = 6,   // host -> members: a new player
    PlayerGone = 7,    // host -> members: a player left
    Data = 8,          // any: from, to, payload
    SessionChanged = 9, // host -> members: the session's new description
    DestroyPlayer = 10, // member -> host: its player leaves (the link stays)
    Rejoin = 11,        // member -> new host after a migration: instance, own id
};

// One decoded layer packet; which fields count depends on the kind.
struct Packet {
    PacketKind kind = PacketKind::Data;
    Guid instance;
    std::string password;
    uint32_t version = 0; // Hello: the joiner's application version
    Guid joiner;          // Hello: the joining machine, the same at every try
    SessionDesc desc;
    std::vector<PlayerInfo> players; // Welcome
    PlayerInfo player;               // CreatePlayer, PlayerAdded
    PlayerId id = 0;                 // PlayerCreated, PlayerGone, DestroyPlayer, Rejoin
    uint32_t error = 0;              // Refused
    PlayerId from = 0, to = 0;       // Data
    std::vector<uint8_t> payload;    // Data
};

std::vector<uint8_t> EncodePacket(const Packet& packet);
// False (with `why` naming the fault) when the bytes are not a whole, valid
// packet of a known kind.
bool DecodePacket(const uint8_t* data, size_t size, Packet* out, const char** why);

// Scan datagrams. Layout 2 carries the application's version in a reply's
// description; a scanner also asks in layout 1, which programs from before
// versions were carried answer (their sessions read as version 0), so that
// their games are listed as of another version rather than not at all.
// A host answers questions of its own layout only.
constexpr uint32_t kScanMagic = 0x5344524du; // "MRDS"
constexpr uint8_t kScanVersion = 2;
constexpr uint8_t kScanVersionWithoutVersions = 1;
struct ScanPacket {
    uint8_t layout = kScanVersion;
    bool reply = false;
    Guid application;
    uint32_t token = 0;
    uint16_t port = 0;   // reply: the session's port at the replying address
    SessionDesc desc;    // reply
};
std::vector<uint8_t> EncodeScan(const ScanPacket& packet);
bool DecodeScan(const uint8_t* data, size_t size, ScanPacket* out, const char** why);

// Checks shared by senders and receivers.
bool ValidName(const std::string& name);

} // namespace dplay
