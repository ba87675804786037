#pragma once
// Nested typed chunks on a tagged DataBuffer, in the manner of RIFF files.
// A chunk is two 4-byte items, its type and its content size, followed by the
// content (items and further chunks); the size is filled in when the writer
// closes the chunk. Readers find chunks by type at the top level or inside the
// chunk they have open, and closing a chunk skips whatever was not read.
//
// The frame packets are built this way, and recordings are read back this
// way, so sizes read from the buffer are never trusted: a chunk that does not
// fit where it stands ends a search (HasBadChunk tells it from an absent one).
#include <cstdint>
#include <vector>

#include "foundation/DataBuffer.h"

class RiffDataBuffer : public DataBuffer {
public:
    static constexpr int INVALID_CHUNK_TYPE = -1;
    // Two tagged 4-byte items: type and size.
    static constexpr unsigned CHUNK_HEADER_SIZE = 16;

    RiffDataBuffer() = default;

    void BeginWriteChunk(int type);
    void EndWriteChunk();
    void BeginReadChunk(int theType);
    void EndReadChunk();

    // Open chunks must all have been opened for the same direction.
    void SetMode(bool reading);
    void ResetRead();
    void ResetWrite();

    // A found chunk leaves the cursor on its header, ready for BeginReadChunk.
    bool FindFirstTopChunk(int type);
    bool FindNextTopChunk(int type);
    bool FindFirstSubChunk(int type);
    bool FindNextSubChunk(int type);
    // The sub-chunk variant while a chunk is open, else the top-level one.
    bool FindFirstChunk(int type);
    bool FindNextChunk(int type);

    // True when the last search stopped at a chunk that does not fit.
    bool HasBadChunk() const { return badChunk; }
    int OpenChunkCount() const { return int(chunkStack.records.size()); }

private:
    struct ChunkRecord {
        uint32_t sizePos;   // offset of the size item
        uint32_t dataStart; // offset of the first content byte
    };
    struct ChunkStack {
        std::vector<ChunkRecord> records;
        bool IsEmpty() const { return records.empty(); }
        void RemoveAll() { records.clear(); }
    };

    // End of the innermost open chunk, checked against the stored content.
    uint32_t OpenChunkEnd();
    // Searches chunks from the cursor up to `bound`.
    bool FindChunkBefore(int type, uint32_t bound);

    ChunkStack chunkStack;
    bool readingMode = false;
    bool badChunk = false;
};
