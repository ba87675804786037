/*
 * Writes, reads and searches nested typed chunks in a data buffer. Each Begin call pushes a record
 * of where the chunk's size and content lie, and the matching End call pops it, so chunks close in
 * reverse order of opening. The searches leave the read position at the header of the chunk they
 * find, ready for BeginReadChunk. To move on to the next match, read that chunk with
 * BeginReadChunk and EndReadChunk before searching again.
 */
#include "foundation/RiffDataBuffer.h"

#include <cstring>

#include "foundation/AssertAs.h"

namespace {

uint32_t LoadU32(const unsigned char* at) {
    uint32_t value;
    // Copied bytewise because a chunk may start at an offset that isn't aligned for uint32_t.
    std::memcpy(&value, at, sizeof value);
    return value;
}

struct ChunkHeader {
    int type;
    uint32_t end; // offset just past the chunk
};

// Reads the header of the chunk at `pos` without trusting it: the header and
// the content it announces must lie within `bound`.
bool ChunkHeaderAt(const unsigned char* data, uint32_t pos, uint32_t bound, ChunkHeader& header) {
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (bound < RiffDataBuffer::CHUNK_HEADER_SIZE || pos > bound - RiffDataBuffer::CHUNK_HEADER_SIZE) return false;
    const unsigned char* at = data + pos;
    if (LoadU32(at) != 4 || LoadU32(at + 8) != 4) return false;
    // In 32 bits a huge announced size could wrap to a small end and pass the bound check.
    const uint64_t end = uint64_t(pos) + RiffDataBuffer::CHUNK_HEADER_SIZE + LoadU32(at + 12);
    if (end > bound) return false;
    header = {int(LoadU32(at + 4)), uint32_t(end)};
    return true;
}

} // namespace

void RiffDataBuffer::SetMode(bool reading) {
    // The direction may change only while no chunk is open.
    if (!chunkStack.IsEmpty() && readingMode != reading) {
        if (reading) ReleaseFatal("Data Buffer in unstable state, trying to read when writing has not completed\n");
        ReleaseFatal("Data Buffer in unstable state, trying to write when reading has not completed\n");
    }
    readingMode = reading;
}

void RiffDataBuffer::BeginWriteChunk(int type) {
    SetMode(false);
    Write(type, sizeof type);
    const uint32_t sizePos = StoredDataSize();
    // A placeholder, since the size isn't known yet. EndWriteChunk replaces it: content starting
    // at 16 in a buffer grown to 40 gives 24, with nested chunks and their headers included.
    Write(0u, sizeof(unsigned));
    chunkStack.records.push_back({sizePos, StoredDataSize()});
}

void RiffDataBuffer::EndWriteChunk() {
    ASSERT_AS(!chunkStack.IsEmpty(), "node");
    const ChunkRecord node = chunkStack.records.back();
    chunkStack.records.pop_back();
    WriteUIntAt(node.sizePos, StoredDataSize() - node.dataStart);
}

void RiffDataBuffer::BeginReadChunk(int theType) {
    SetMode(true);
    int type;
    Read(type);
    ASSERT(type == theType);
    const uint32_t sizePos = DataRead();
    uint32_t size;
    Read(size);
    const uint32_t dataStart = DataRead();
    // A nested chunk must end within its parent, a top-level one within the stored data.
    const uint32_t bound = chunkStack.IsEmpty() ? StoredDataSize() : OpenChunkEnd();
    ASSERT_AS(uint64_t(dataStart) + size <= bound, "dataStart + size <= bound");
    chunkStack.records.push_back({sizePos, dataStart});
}

void RiffDataBuffer::EndReadChunk() {
    // Computed before the pop, as it needs the top record. Jumping to the end skips content the
    // caller left unread.
    const uint32_t end = OpenChunkEnd();
    chunkStack.records.pop_back();
    SetReadPosition(end);
}

uint32_t RiffDataBuffer::OpenChunkEnd() {
    ASSERT(!chunkStack.IsEmpty());
    const ChunkRecord& top = chunkStack.records.back();
    const uint64_t end = uint64_t(top.dataStart) + PeekAt(top.sizePos);
    ASSERT_AS(end <= StoredDataSize(), "dataStart + size <= bound");
    return uint32_t(end);
}

void RiffDataBuffer::ResetRead() {
    chunkStack.RemoveAll();
    badChunk = false;
    Rewind();
}

void RiffDataBuffer::ResetWrite() {
    chunkStack.RemoveAll();
    badChunk = false;
    BeginWrite();
}

// Searches from the current read position, which must be at a chunk header. A false result has two
// meanings: with badChunk clear the chunks ended exactly at the bound, with badChunk set a header
// was malformed and the read position stays at it.
bool RiffDataBuffer::FindChunkBefore(int type, uint32_t bound) {
    uint32_t pos = DataRead();
    badChunk = false;
    if (pos >= bound) return false;
    ASSERT(type != INVALID_CHUNK_TYPE);
    ChunkHeader header;
    while (ChunkHeaderAt(Data(), pos, bound, header)) {
        if (header.type == type) {
            SetReadPosition(pos);
            return true;
        }
        pos = header.end;
        SetReadPosition(pos);
        if (pos == bound) return false;
    }
    badChunk = true;
    return false;
}

bool RiffDataBuffer::FindFirstTopChunk(int type) {
    // Also forgets any chunks still open, so this can't be used to look around in the middle of a
    // nested read.
    ResetRead();
    return FindNextTopChunk(type);
}

bool RiffDataBuffer::FindNextTopChunk(int type) {
    // Reading starts at the beginning when the buffer was being written.
    if (!IsReading()) Rewind();
    return FindChunkBefore(type, StoredDataSize());
}

bool RiffDataBuffer::FindFirstSubChunk(int type) {
    ASSERT(type != INVALID_CHUNK_TYPE);
    ASSERT(!chunkStack.IsEmpty());
    SetReadPosition(chunkStack.records.back().dataStart);
    return FindNextSubChunk(type);
}

bool RiffDataBuffer::FindNextSubChunk(int type) {
    ASSERT(!chunkStack.IsEmpty());
    return FindChunkBefore(type, OpenChunkEnd());
}

bool RiffDataBuffer::FindFirstChunk(int type) {
    // With a chunk open the search covers only that chunk's content, otherwise the top level.
    return chunkStack.IsEmpty() ? FindFirstTopChunk(type) : FindFirstSubChunk(type);
}

bool RiffDataBuffer::FindNextChunk(int type) {
    return chunkStack.IsEmpty() ? FindNextTopChunk(type) : FindNextSubChunk(type);
}
