/*
 * Turns the ten header bytes into checked fields and back, cutting the playable length to whole
 * sample frames on reading and giving the caller a header only when all checks pass.
 */
#include "sound/AudioResourceHeader.h"

#include <climits>

namespace {

// Each byte is widened before its shift, so a high top byte cannot run into the sign bit of an
// int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

bool ReadAudioResourceHeader(const uint8_t* bytes, size_t count, uint64_t resourceSize, AudioResourceHeader* header,
                             std::string* error) {
    if (count < AudioResourceHeader::SIZE || resourceSize < AudioResourceHeader::SIZE) {
        *error = "is shorter than an audio resource's header";
        return false;
    }
    AudioResourceHeader h;
    h.nominalLength = U32(bytes);
    h.channels = uint16_t(bytes[4] | bytes[5] << 8);
    h.storedSize = U32(bytes + 6);
    // Must be decided before the length is cut below, or PCM with a stray byte would look
    // compressed.
    h.compressed = h.storedSize != h.nominalLength;
    if (h.channels < 1 || h.channels > 2) {
        *error = "has " + std::to_string(h.channels) + " channels (1 or 2 can be played)";
        return false;
    }
    if (h.storedSize > h.nominalLength) {
        *error = "stores " + std::to_string(h.storedSize) + " bytes for a sound of " +
                 std::to_string(h.nominalLength);
        return false;
    }
    if (h.nominalLength > uint32_t(INT_MAX)) {
        *error = "has a sound too long to play";
        return false;
    }
    // The sound is whole sample frames; a stray byte at the end is not played.
    const uint32_t align = 2u * h.channels;
    // In stereo a frame is 4 bytes, so 1003 becomes 1000. PCM's stored size follows it; compressed
    // data keeps its own.
    const uint32_t whole = h.nominalLength - h.nominalLength % align;
    if (!h.compressed) h.storedSize = whole;
    h.nominalLength = whole;
    *header = h;
    return true;
}

// The compressed flag is not written; a reader works it out again from the two sizes.
void WriteAudioResourceHeader(const AudioResourceHeader& h, uint8_t out[AudioResourceHeader::SIZE]) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(h.nominalLength >> (8 * i));
    out[4] = uint8_t(h.channels);
    out[5] = uint8_t(h.channels >> 8);
    for (int i = 0; i < 4; ++i) out[6 + i] = uint8_t(h.storedSize >> (8 * i));
}

