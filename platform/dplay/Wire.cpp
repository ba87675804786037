/*
 * Turns layer packets and scan datagrams into bytes and back. Writer appends fields to a growing
 * vector, while Reader walks a received buffer and remembers its first failure, so a decoder can
 * read a whole layout and ask once at the end whether it held. Each encoder and its decoder must
 * name the same fields in the same order, since nothing on the wire marks where a field begins.
 * The decoders fill a local record and move it to the caller's only when every check has passed.
 */
#include "platform/dplay/Wire.h"

#include <algorithm>
#include <random>

namespace dplay {

bool Guid::IsNull() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Each 32-bit draw fills four bytes, low byte first, so four draws make the 16.
Guid Guid::Generate() {
    std::random_device device;
    Guid g;
    for (size_t i = 0; i < g.bytes.size(); i += 4) {
        uint32_t v = device();
        for (size_t k = 0; k < 4; ++k)
            g.bytes[i + k] = uint8_t(v >> (8 * k));
    }
    // A draw of all zeros would read as no id at all to IsNull, so one byte is set.
    if (g.IsNull())
        g.bytes[0] = 1;
    return g;
}

// The same rule that Reader::Str applies to names: 1 to 63 bytes (bytes, not characters) with no
// zero among them. A name that passes here also passes at the receiver.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '\0'; });
}

namespace {

// Checks no limits: text and blobs get a one-byte count in front, so their callers must keep them
// within 255 bytes, and within the reader's lower limits where it has them.
class Writer {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void Id(const Guid& g) { bytes.insert(bytes.end(), g.bytes.begin(), g.bytes.end()); }
    void Str(const std::string& s) {
        U8(uint8_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Blob(const std::vector<uint8_t>& b) {
        U8(uint8_t(b.size()));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    // The password is left out. The version comes last, so the older scan layout is the same bytes
    // with the end missing.
    void Desc(const SessionDesc& d, bool withVersion = true) {
        Id(d.instance);
        Id(d.application);
        U32(d.flags);
        U8(uint8_t(d.maxPlayers));
        U8(uint8_t(d.currentPlayers));
        Str(d.name);
        if (withVersion)
            U32(d.version);
    }
    std::vector<uint8_t> bytes;
};

// Reads fields in order; the first field that does not fit (or breaks a
// limit) sets `why` and every later read fails too.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Ok() const { return why == nullptr; }
    bool AtEnd() const { return p_ == end_; }
    size_t Left() const { return size_t(end_ - p_); }
    // The first reason stays: later failures only follow from it.
    void Fail(const char* reason) {
        if (!why)
            why = reason;
    }
    // A failed read gives 0, which looks like a real zero, so callers ask Ok() before they judge a
    // value.
    uint8_t U8() {
        if (!Need(1, "truncated"))
            return 0;
        return *p_++;
    }
    uint16_t U16() {
        if (!Need(2, "truncated"))
            return 0;
        uint16_t v = uint16_t(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4, "truncated"))
            return 0;
        // Widened before the shift: a byte of 0x80 or more moved up 24 bits would overflow a
        // signed int.
        uint32_t v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
        p_ += 4;
        return v;
    }
    Guid Id() {
        Guid g;
        if (Need(16, "truncated")) {
            std::copy(p_, p_ + 16, g.bytes.begin());
            p_ += 16;
        }
        return g;
    }
    // The limit is checked before the bytes are counted: with a limit of 63, a count of 64 is
    // "text too long" even when the datagram ends right there.
    std::string Str(size_t limit, bool mayBeEmpty) {
        size_t n = U8();
        if (!Ok())
            return {};
        if (n > limit) {
            Fail("text too long");
            return {};
        }
        if (n == 0 && !mayBeEmpty) {
            Fail("empty name");
            return {};
        }
        if (!Need(n, "truncated text"))
            return {};
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        if (s.find('\0') != std::string::npos)
            Fail("zero inside text");
        return s;
    }
    // Needs no limit of its own, as a one-byte count cannot pass kMaxPlayerData.
    std::vector<uint8_t> Blob() {
        size_t n = U8();
        if (!Need(n, "truncated data"))
            return {};
        std::vector<uint8_t> b(p_, p_ + n);
        p_ += n;
        return b;
    }
    std::vector<uint8_t> Rest() {
        std::vector<uint8_t> b(p_, end_);
        p_ = end_;
        return b;
    }
    SessionDesc Desc(bool withVersion = true) {
        SessionDesc d;
        d.instance = Id();
        d.application = Id();
        d.flags = U32();
        d.maxPlayers = U8();
        d.currentPlayers = U8();
        d.name = Str(kMaxNameLength, false);
        // Checked once the name is read, so a description cut short is reported as truncated and
        // not as a bad limit. A full session, 16 of 16, passes.
        if (Ok() && (d.maxPlayers < 2 || d.maxPlayers > kMaxPlayers))
            Fail("player limit out of range");
        if (Ok() && d.currentPlayers > d.maxPlayers)
            Fail("more players than the limit");
        if (withVersion)
            d.version = U32();
        return d;
    }
    // Without an id this is a joiner's request, name and data alone; the id and the address are
    // read only in what the host sends.
    PlayerInfo Player(bool withId) {
        PlayerInfo p;
        if (withId) {
            p.id = U32();
            if (Ok() && p.id == 0)
                Fail("player id 0");
        }
        p.name = Str(kMaxNameLength, false);
        p.data = Blob();
        if (withId) {
            p.host = U32();
            p.port = U16();
            // Address and port are both zero (the host's own player) or both set.
            if (Ok() && (p.host == 0) != (p.port == 0))
                Fail("half an address");
        }
        return p;
    }

    // Points at string literals, so the reason may outlive the reader.
    const char* why = nullptr;

private:
    // Compares counts and leaves the position alone; the caller moves it after reading.
    bool Need(size_t n, const char* reason) {
        if (!Ok())
            return false;
        if (Left() < n) {
            Fail(reason);
            return false;
        }
        return true;
    }
    const uint8_t* p_;
    const uint8_t* end_;
};

} // namespace

std::vector<uint8_t> EncodePacket(const Packet& packet) {
    Writer w;
    w.U8(uint8_t(packet.kind));
    switch (packet.kind) {
    case PacketKind::Hello:
        w.Id(packet.instance);
        w.Str(packet.password);
        w.U32(packet.version);
        w.Id(packet.joiner);
        break;
    case PacketKind::Rejoin:
        w.Id(packet.instance);
        w.U32(packet.id);
        break;
    case PacketKind::Welcome:
        w.Desc(packet.desc);
        w.U8(uint8_t(packet.players.size()));
        for (const PlayerInfo& p : packet.players) {
            w.U32(p.id);
            w.Str(p.name);
            w.Blob(p.data);
            w.U32(p.host);
            w.U16(p.port);
        }
        break;
    case PacketKind::Refused:
        w.U32(packet.error);
        break;
    case PacketKind::CreatePlayer:
        w.Str(packet.player.name);
        w.Blob(packet.player.data);
        break;
    case PacketKind::PlayerAdded:
        w.U32(packet.player.id);
        w.Str(packet.player.name);
        w.Blob(packet.player.data);
        w.U32(packet.player.host);
        w.U16(packet.player.port);
        // Of the description, only the new player count travels with an added player.
        w.U8(uint8_t(packet.desc.currentPlayers));
        break;
    case PacketKind::PlayerCreated:
    case PacketKind::PlayerGone:
    case PacketKind::DestroyPlayer:
        w.U32(packet.id);
        break;
    case PacketKind::Data:
        w.U32(packet.from);
        w.U32(packet.to);
        // The payload has no count and runs to the end of the packet, so it must stay the last
        // field.
        w.bytes.insert(w.bytes.end(), packet.payload.begin(), packet.payload.end());
        break;
    case PacketKind::SessionChanged:
        w.Desc(packet.desc);
        break;
    }
    // A member is not moved out by a plain return; without the move the bytes would be copied.
    return std::move(w.bytes);
}

bool DecodePacket(const uint8_t* data, size_t size, Packet* out, const char** why) {
    if (size == 0) {
        if (why)
            *why = "empty datagram";
        return false;
    }
    Reader r(data, size);
    Packet p;
    const uint8_t kind = r.U8();
    // Any byte may be cast to the enum, as its underlying type is fixed; unknown values reach the
    // default case.
    p.kind = PacketKind(kind);
    switch (p.kind) {
    case PacketKind::Hello:
        p.instance = r.Id();
        p.password = r.Str(kMaxPasswordLength, true);
        // Programs from before versions were carried end here.
        if (r.Ok() && r.AtEnd())
            r.Fail("a hello without a version");
        p.version = r.U32();
        p.joiner = r.Id();
        break;
    case PacketKind::Rejoin:
        p.instance = r.Id();
        p.id = r.U32();
        if (r.Ok() && p.id == 0)
            r.Fail("player id 0");
        break;
    case PacketKind::Welcome: {
        p.desc = r.Desc();
        const size_t n = r.U8();
        // Checked before the loop, which also stops at the first player that fails.
        if (r.Ok() && n > size_t(kMaxPlayers))
            r.Fail("too many players");
        for (size_t i = 0; r.Ok() && i < n; ++i)
            p.players.push_back(r.Player(true));
        break;
    }
    case PacketKind::Refused:
        p.error = r.U32();
        break;
    case PacketKind::CreatePlayer:
        p.player = r.Player(false);
        break;
    case PacketKind::PlayerAdded:
        p.player = r.Player(true);
        p.desc.currentPlayers = r.U8();
        if (r.Ok() && p.desc.currentPlayers > kMaxPlayers)
            r.Fail("player count out of range");
        break;
    case PacketKind::PlayerCreated:
    case PacketKind::PlayerGone:
    case PacketKind::DestroyPlayer:
        p.id = r.U32();
        if (r.Ok() && p.id == 0)
            r.Fail("player id 0");
        break;
    case PacketKind::Data:
        p.from = r.U32();
        p.to = r.U32();
        if (r.Ok() && r.Left() == 0)
            r.Fail("empty message");
        // Exactly 60000 bytes pass; a longer message is refused before it is copied.
        if (r.Ok() && r.Left() > kMaxPayload)
            r.Fail("message too long");
        if (r.Ok())
            p.payload = r.Rest();
        break;
    case PacketKind::SessionChanged:
        p.desc = r.Desc();
        break;
    default:
        r.Fail("unknown kind");
        break;
    }
    // A PlayerGone is 5 bytes, kind and id; a sixth fails it here.
    if (r.Ok() && !r.AtEnd())
        r.Fail("bytes after the end");
    // Null after a success, so a caller may test the reason as well as the result.
    if (why)
        *why = r.why;
    if (!r.Ok())
        return false;
    *out = std::move(p);
    return true;
}

// A query is 26 bytes: magic 4, layout 1, kind 1, application 16, token 4. A reply adds the port
// and the description.
std::vector<uint8_t> EncodeScan(const ScanPacket& packet) {
    Writer w;
    w.U32(kScanMagic);
    w.U8(packet.layout);
    w.U8(packet.reply ? 2 : 1);
    w.Id(packet.application);
    w.U32(packet.token);
    if (packet.reply) {
        w.U16(packet.port);
        w.Desc(packet.desc, packet.layout != kScanVersionWithoutVersions);
    }
    return std::move(w.bytes);
}

bool DecodeScan(const uint8_t* data, size_t size, ScanPacket* out, const char** why) {
    Reader r(data, size);
    ScanPacket p;
    // The read comes first in the condition, so Ok() already knows of a datagram too short for the
    // magic, and that one is reported as truncated.
    if (r.U32() != kScanMagic && r.Ok())
        r.Fail("not a scan datagram");
    p.layout = r.U8();
    if (r.Ok() && p.layout != kScanVersion && p.layout != kScanVersionWithoutVersions)
        r.Fail("unknown scan version");
    const uint8_t kind = r.U8();
    if (r.Ok() && kind != 1 && kind != 2)
        r.Fail("unknown scan kind");
    p.reply = kind == 2;
    p.application = r.Id();
    p.token = r.U32();
    if (p.reply) {
        p.port = r.U16();
        if (r.Ok() && p.port == 0)
            r.Fail("port 0");
        // The layout read above decides whether a version follows; without one it stays 0.
        p.desc = r.Desc(p.layout != kScanVersionWithoutVersions);
    }
    if (r.Ok() && !r.AtEnd())
        r.Fail("bytes after the end");
    if (why)
        *why = r.why;
    if (!r.Ok())
        return false;
    *out = std::move(p);
    return true;
}

} // namespace dplay
