#pragma once
// The network I/O layer's framing of a game message: a 32-bit little-endian
// wire type, then the payload (at least one byte). And the host's list of
// identifiers and player numbers for a join in progress: 5-byte records
// {u8 player number, u32 id}. Both come from other machines; the readers
// here check sizes, types and ranges and depend on nothing else, so that
// they can be fuzzed alone.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace netframe {

enum WireType : int32_t {
    PACKET_MSG = 11,
    MESSENGER_MSG = 12,
    QUERY_HOST_MSG = 13,
    CURRENT_IDLIST_MSG = 14,
};

constexpr size_t HEADER_SIZE = 4;
constexpr size_t ID_RECORD_SIZE = 5;

enum class FrameError { None, TooShort, NoPayload, UnknownType };

// Splits a received game message. On success `payload` points into `data`.
FrameError Read(const uint8_t* data, size_t size, int32_t* type, const uint8_t** payload, size_t* payloadSize);

// The header and the payload, for a send.
std::vector<uint8_t> Frame(int32_t type, const uint8_t* payload, size_t size);

struct IdRecord {
    int playerNum;
    uint32_t dpid;
};

// False when the list is empty, not a whole number of records, names a
// player number beyond 15 or the id 0.
bool ReadIdList(const uint8_t* data, size_t size, std::vector<IdRecord>* records);
std::vector<uint8_t> WriteIdList(const std::vector<IdRecord>& records);

} // namespace netframe
