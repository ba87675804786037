/*
 * Converts game messages and id lists to and from bytes, least significant first whatever the
 * machine, with readers that check their input and writers that do not.
 */
#include "net/NetworkFraming.h"

namespace netframe {

// The type is judged before the payload's presence, and payload and payloadSize are written only
// on success. The bytes 0B 00 00 00 07 give type 11 and a one-byte payload.
FrameError Read(const uint8_t* data, size_t size, int32_t* type, const uint8_t** payload, size_t* payloadSize) {
    if (!data || size < HEADER_SIZE)
        return FrameError::TooShort;
    const uint32_t word = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                          uint32_t(data[3]) << 24;
    *type = int32_t(word);
    if (*type != PACKET_MSG && *type != MESSENGER_MSG && *type != QUERY_HOST_MSG && *type != CURRENT_IDLIST_MSG)
        return FrameError::UnknownType;
    if (size == HEADER_SIZE)
        return FrameError::NoPayload;
    *payload = data + HEADER_SIZE;
    *payloadSize = size - HEADER_SIZE;
    return FrameError::None;
}

std::vector<uint8_t> Frame(int32_t type, const uint8_t* payload, size_t size) {
    std::vector<uint8_t> out(HEADER_SIZE + size);
    const uint32_t word = uint32_t(type);
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = uint8_t(word >> (8 * i));
    for (size_t i = 0; i < size; ++i)
        out[HEADER_SIZE + i] = payload[i];
    return out;
}

// On false, records may still hold the entries read before the bad one. Repeated numbers or ids
// pass here; HandleIdList looks for those.
bool ReadIdList(const uint8_t* data, size_t size, std::vector<IdRecord>* records) {
    records->clear();
    if (!data || size == 0 || size % ID_RECORD_SIZE != 0)
        return false;
    for (size_t at = 0; at < size; at += ID_RECORD_SIZE) {
        IdRecord r;
        r.playerNum = data[at];
        r.dpid = uint32_t(data[at + 1]) | uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]) << 16 |
                 uint32_t(data[at + 4]) << 24;
        if (r.playerNum >= 16 || r.dpid == 0)
            return false;
        records->push_back(r);
    }
    return true;
}

// The record {1, 0x01020304} becomes the bytes 01 04 03 02 01.
std::vector<uint8_t> WriteIdList(const std::vector<IdRecord>& records) {
    std::vector<uint8_t> out;
    for (const IdRecord& r : records) {
        out.push_back(uint8_t(r.playerNum));
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(r.dpid >> (8 * i)));
    }
    return out;
}

} // namespace netframe
