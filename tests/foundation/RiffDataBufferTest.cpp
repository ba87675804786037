/*
 * Checks typed chunks that are written to and read from one flat buffer. Writing nests chunks
 * between BeginWriteChunk() and EndWriteChunk(). Reading finds a chunk by type, enters it with
 * BeginReadChunk() and leaves it with EndReadChunk(), which puts the cursor just past the chunk
 * however little was read. Sizes found in the buffer are checked against the space around them,
 * and HasBadChunk() reports one that does not fit. The later tests load damaged bytes and require
 * the cursor to stay within the stored data.
 */
#include "foundation/RiffDataBuffer.h"

#include <cstdio>
#include <vector>

#include "foundation/RandomNumberGenerator.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Stored(const DataBuffer& b) { return Bytes(b.Data(), b.Data() + b.StoredDataSize()); }

int ReadInt(DataBuffer& b) {
    int v;
    b.Read(v);
    return v;
}

// Puts raw bytes into a buffer as its stored content, as a recording's reader would.
void LoadBytes(RiffDataBuffer& buffer, const Bytes& bytes) {
    // Load() expects the byte count in front of the content, so four bytes are set aside for it
    // here.
    Bytes file(4);
    const uint32_t n = uint32_t(bytes.size());
    std::memcpy(file.data(), &n, 4);
    file.insert(file.end(), bytes.begin(), bytes.end());
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    ASSERT_TRUE(buffer.Load(f));
    std::fclose(f);
}

TEST(RiffDataBuffer, AChunkWithOneIntegerIs24Bytes) {
    RiffDataBuffer b;
    b.BeginWriteChunk(7);
    b.Write(5, 4);
    b.EndWriteChunk();
    // Each value follows its own 4-byte size: type 7, chunk size 8, then the integer 5. The chunk
    // size counts the integer with its size tag, 4 + 4, but not the 16-byte chunk header.
    const Bytes expected = {4, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(expected, Stored(b));

    ASSERT_TRUE(b.FindFirstChunk(7));
    b.BeginReadChunk(7);
    EXPECT_EQ(5, ReadInt(b));
    b.EndReadChunk();
    EXPECT_TRUE(b.IsReadDone());
    EXPECT_FALSE(b.FindNextChunk(7));
    EXPECT_FALSE(b.HasBadChunk());

    RiffDataBuffer copy;
    LoadBytes(copy, expected);
    ASSERT_TRUE(copy.FindFirstChunk(7));
    copy.BeginReadChunk(7);
    EXPECT_EQ(5, ReadInt(copy));
}

TEST(RiffDataBuffer, NestedChunkSizesCountTheInnerHeaders) {
    // Chunk 1 holds an item, then chunks 2 and 3; chunk 4 follows at the top.
    RiffDataBuffer b;
    b.BeginWriteChunk(1);
    b.Write(10, 4);
    b.BeginWriteChunk(2);
    b.Write(20, 4);
    b.EndWriteChunk();
    b.BeginWriteChunk(3);
    b.EndWriteChunk();
    b.EndWriteChunk();
    b.BeginWriteChunk(4);
    b.Write(40, 4);
    b.EndWriteChunk();
    // Offset 8 is where the size item of chunk 1 starts. Its content is 8 bytes for the integer,
    // 16 + 8 for chunk 2 and 16 for chunk 3, which is a header alone: 48 in all.
    EXPECT_EQ(8u + 24 + 16, b.PeekAt(8));

    ASSERT_TRUE(b.FindFirstChunk(1));
    b.BeginReadChunk(1);
    EXPECT_EQ(10, ReadInt(b));
    ASSERT_TRUE(b.FindNextChunk(2));
    b.BeginReadChunk(2);
    EXPECT_EQ(20, ReadInt(b));
    b.EndReadChunk();
    EXPECT_TRUE(b.FindNextChunk(3));
    EXPECT_FALSE(b.FindNextChunk(4)); // only the top level holds chunk 4
    EXPECT_FALSE(b.HasBadChunk());
    // Chunk 3 was found but never entered; leaving chunk 1 still skips it and lands on chunk 4.
    b.EndReadChunk();
    ASSERT_TRUE(b.FindNextChunk(4));
    b.BeginReadChunk(4);
    EXPECT_EQ(40, ReadInt(b));
    b.EndReadChunk();
    EXPECT_TRUE(b.IsReadDone());
}

TEST(RiffDataBuffer, FindsByTypeInOrder) {
    RiffDataBuffer b;
    // Each chunk takes 16 + 8 = 24 bytes, so the three start at 0, 24 and 48.
    for (int type : {5, 6, 5}) {
        b.BeginWriteChunk(type);
        b.Write(type * 100, 4);
        b.EndWriteChunk();
    }
    EXPECT_FALSE(b.FindFirstTopChunk(9));
    ASSERT_TRUE(b.FindFirstTopChunk(6));
    EXPECT_EQ(24u, b.DataRead()); // on the second chunk's header
    std::vector<int> fives;
    for (bool found = b.FindFirstChunk(5); found; found = b.FindNextChunk(5)) {
        b.BeginReadChunk(5);
        b.EndReadChunk(); // nothing read: still just past the chunk
        fives.push_back(int(b.DataRead()));
    }
    // The ends of the first and third chunks, the two of type 5.
    EXPECT_EQ((std::vector<int>{24, 72}), fives);
    EXPECT_ASSERTION(b.FindFirstTopChunk(RiffDataBuffer::INVALID_CHUNK_TYPE), "type != INVALID_CHUNK_TYPE");
}

TEST(RiffDataBuffer, MisuseIsCaught) {
    RiffDataBuffer b;
    EXPECT_ASSERTION(b.EndWriteChunk(), "node");
    b.BeginWriteChunk(1);
    b.EndWriteChunk();
    ASSERT_TRUE(b.FindFirstChunk(1));
    EXPECT_ASSERTION(b.BeginReadChunk(2), "type == theType");
    b.ResetRead();
    b.BeginReadChunk(1);
    // Chunk 1 is still open for reading. Reads and writes must not overlap, and the opposite order
    // is refused below.
    EXPECT_FATAL(b.BeginWriteChunk(3), "trying to write when reading has not completed");
    b.ResetWrite();
    b.BeginWriteChunk(3);
    EXPECT_FATAL(b.BeginReadChunk(3), "trying to read when writing has not completed");
    // The open chunk is the one being written; the refused read added none.
    EXPECT_EQ(1, b.OpenChunkCount());
    EXPECT_ASSERTION(RiffDataBuffer().FindFirstSubChunk(1), "!chunkStack.IsEmpty()");
}

TEST(RiffDataBuffer, SizesFromTheBufferAreNotTrusted) {
    const Bytes good = {4, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Byte 12 is the low byte of the chunk size. The true size is 8, so 9 reaches one byte past
    // the stored data.
    auto withSize = [&](uint8_t size) {
        Bytes b = good;
        b[12] = size;
        return b;
    };
    Bytes trailing = good;
    trailing.insert(trailing.end(), {4, 0, 0});
    Bytes badTag = good;
    // Byte 8 starts the tag of the size item, which should say 4 bytes.
    badTag[8] = 3;
    Bytes hugeSize = good;
    // The top byte of the size, which becomes 0xFF000008.
    hugeSize[15] = 0xFF;
    const Case cases[] = {
        {"size past the end", withSize(9)},
        {"size near 2^32", hugeSize},
        {"header cut short", Bytes(good.begin(), good.begin() + 10)},
        {"bytes after the last chunk", trailing},
        {"size item without its tag", badTag},
    };
    for (const auto& c : cases) {
        RiffDataBuffer b;
        LoadBytes(b, c.bytes);
        // No chunk here has type 8, so the search has to pass over every chunk and meets the
        // damage on the way.
        bool found = b.FindFirstChunk(8);
        for (; found; found = b.FindNextChunk(8)) {
            b.BeginReadChunk(8);
            b.EndReadChunk();
        }
        EXPECT_TRUE(b.HasBadChunk()) << c.name;
        EXPECT_LE(b.DataRead(), b.StoredDataSize()) << c.name;
    }

    // An inner chunk larger than the chunk around it.
    RiffDataBuffer nested;
    nested.BeginWriteChunk(1);
    nested.BeginWriteChunk(2);
    nested.Write(1, 4);
    nested.EndWriteChunk();
    nested.EndWriteChunk();
    // Offset 24 is the size item of chunk 2: 16 bytes for the header of chunk 1, then 8 for the
    // type of chunk 2. The content of chunk 2 starts at 32, so a size of 40 would reach 72, while
    // chunk 1 ends at 40.
    nested.WriteUIntAt(24, 40);
    ASSERT_TRUE(nested.FindFirstChunk(1));
    nested.BeginReadChunk(1);
    EXPECT_FALSE(nested.FindFirstChunk(2));
    EXPECT_TRUE(nested.HasBadChunk());
    EXPECT_ASSERTION(nested.BeginReadChunk(2), "dataStart + size <= bound");
}

// Walks every chunk at every depth, as a reader of recordings would.
int WalkChunks(RiffDataBuffer& b, int depth) {
    int chunks = 0;
    for (int type = 0; type < 3; ++type) {
        // Each type needs a fresh search from the start of the enclosing chunk, because chunks of
        // different types are mixed.
        for (bool found = b.FindFirstChunk(type); found; found = b.FindNextChunk(type)) {
            b.BeginReadChunk(type);
            ++chunks;
            // The depth limit bounds the recursion whatever the bytes claim.
            if (depth < 3) chunks += WalkChunks(b, depth + 1);
            // Returns to this level before FindNextChunk() goes on; without it the search would
            // stay inside the chunk just entered.
            b.EndReadChunk();
        }
    }
    return chunks;
}

TEST(RiffDataBuffer, CorruptContentNeverMovesTheCursorOutside) {
    RiffDataBuffer source;
    for (int i = 0; i < 4; ++i) {
        source.BeginWriteChunk(i % 3);
        source.BeginWriteChunk((i + 1) % 3);
        source.Write(i, 4);
        source.EndWriteChunk();
        source.EndWriteChunk();
    }
    const Bytes clean = Stored(source);
    // Fixed numbers make the same damage come up on each run, as long as the global seed is the
    // usual one.
    RandomNumberGenerator rng(11, 22, 33);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = clean;
        const int flips = rng.RandomInt(1, 4);
        // New values stay below 12, close to real types and sizes, so a damaged header can still
        // pass for a real one.
        for (int f = 0; f < flips; ++f)
            bytes[rng.RandomInt(0, int(bytes.size()) - 1)] = uint8_t(rng.RandomInt(0, 255) % 12);
        // Cuts the data to between half and all of its length, so chunks can also lose their ends.
        bytes.resize(rng.RandomInt(int(bytes.size()) / 2, int(bytes.size())));
        RiffDataBuffer b;
        LoadBytes(b, bytes);
        WalkChunks(b, 0);
        ASSERT_LE(b.DataRead(), b.StoredDataSize());
    }
}

} // namespace
