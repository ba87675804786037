#pragma once
// The 10-byte header of an audio resource (".mra"), read and written.
#include <cstddef>
#include <cstdint>
#include <string>

// The header: all numbers little-endian.
struct AudioResourceHeader {
    static constexpr size_t SIZE = 10;
    uint32_t nominalLength = 0; // bytes of PCM the sound has when played
    uint16_t channels = 0;      // 1 or 2
    uint32_t storedSize = 0;    // bytes of sound data after the header
    // MPEG frames: the stored size differs from the length (as read, before
    // the length is cut to whole sample frames).
    bool compressed = false;
    bool Compressed() const { return compressed; }
};

// Reads and checks the header from the first bytes of a resource of
// `resourceSize` bytes; false with the reason in `error` (a phrase to follow
// the resource's name). A resource shorter than its header says is accepted:
// what is missing plays as silence.
bool ReadAudioResourceHeader(const uint8_t* bytes, size_t count, uint64_t resourceSize, AudioResourceHeader* header,
                             std::string* error);
// The header's ten bytes.
void WriteAudioResourceHeader(const AudioResourceHeader& header, uint8_t out[AudioResourceHeader::SIZE]);
