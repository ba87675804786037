/*
 * Pins down DataBuffer's stored bytes, its growth, its limits and its file form. A tagged item is
 * a 4-byte little-endian size followed by its bytes, while an untagged one is the bytes alone.
 * Reads advance a cursor that must meet the same item sizes in the same order as the writes, and a
 * write after a read starts the content afresh. Faults are assertions by default, exceptions once
 * the buffer is checked, and a false result when loading from a file.
 */
#include "foundation/DataBuffer.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

#include "tests/fakes/AssertionCatcher.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the whole content, tags included, wherever the read cursor stands.
Bytes Stored(const DataBuffer& buffer) {
    return Bytes(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

struct TmpFile {
    FILE* f = std::tmpfile();
    ~TmpFile() { std::fclose(f); }
    void Put(const Bytes& bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Going back to the start lets Load begin at the first byte, and C requires a reposition
        // between writing and reading the same stream.
        std::rewind(f);
    }
};

struct StoredCase {
    const char* name;
    bool untagged;
    std::function<void(DataBuffer&)> write;
    Bytes expected;
};

TEST(DataBuffer, StoresItemsTaggedOrRaw) {
    // The stored double shows the byte order: 1.0 is 0x3FF0000000000000, so F0 3F come last. An
    // empty item still costs its 4-byte tag.
    const StoredCase cases[] = {
        {"int 7 tagged", false, [](DataBuffer& b) { b.Write(7, 4); }, {4, 0, 0, 0, 7, 0, 0, 0}},
        {"int 7 untagged", true, [](DataBuffer& b) { b.Write(7, 4); }, {7, 0, 0, 0}},
        {"char tagged", false, [](DataBuffer& b) { b.WriteChar('A', 1); }, {1, 0, 0, 0, 'A'}},
        {"double tagged", false, [](DataBuffer& b) { double d = 1.0; b.WriteData(&d, 8); },
         {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"two items follow directly", false,
         [](DataBuffer& b) { b.WriteChar(1, 1); b.Write(-1, 4); },
         {1, 0, 0, 0, 1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"allocated item tagged", false,
         [](DataBuffer& b) { std::memset(b.AllocateWrite(2), 9, 2); }, {2, 0, 0, 0, 9, 9}},
        {"empty item tagged", false, [](DataBuffer& b) { b.WriteData(nullptr, 0); }, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        DataBuffer buffer;
        if (c.untagged) buffer.SetUntagged();
        c.write(buffer);
        EXPECT_EQ(c.expected, Stored(buffer)) << c.name;
    }
}

TEST(DataBuffer, ReadsBackWhatWasWrittenAndCatchesAReaderOutOfStep) {
    DataBuffer buffer;
    buffer.Write(7, 4);
    int value = 0;
    std::memcpy(&value, buffer.ReadData(4), 4);
    EXPECT_EQ(7, value);
    EXPECT_TRUE(buffer.IsReadDone());

    buffer.Rewind();
    // The stored tag says 4, so asking for 2 means the reader is out of step with the writer.
    EXPECT_ASSERTION(buffer.ReadData(2), "*reinterpret_cast<unsigned int*>(curLocation) == size");
    buffer.Rewind();
    EXPECT_ASSERTION(buffer.PeekData(2), "*reinterpret_cast<unsigned int*>(curTmp) == size");
    buffer.Rewind();
    buffer.ReadData(4);
    // All 8 bytes are consumed, and another item would need 8 + 4 + 4 = 16.
    EXPECT_ASSERTION(buffer.ReadData(4), "dataRead+size+sizeof(unsigned int) <= storedDataSize");
    EXPECT_ASSERTION(buffer.PeekData(4), "dataRead+size+sizeof(unsigned int) <= storedDataSize");
}

TEST(DataBuffer, TypedReadsCopyUnalignedItemsOut) {
    DataBuffer buffer;
    buffer.WriteChar('x', 1);
    const double d = 2.5;
    buffer.WriteData(&d, sizeof d);
    char c = 0;
    buffer.Read(c);
    // The char item takes 5 bytes and the next tag 4, so the double starts at offset 9 and cannot
    // be read in place as an aligned value. Peek leaves the cursor where it was, so Read gets the
    // same item again.
    EXPECT_EQ(2.5, buffer.Peek<double>());
    EXPECT_FALSE(buffer.IsReadDone());
    double back = 0;
    buffer.Read(back);
    EXPECT_EQ('x', c);
    EXPECT_EQ(2.5, back);
    EXPECT_TRUE(buffer.IsReadDone());
}

TEST(DataBuffer, UntaggedReadsStayInsideTheContent) {
    DataBuffer buffer;
    buffer.SetUntagged();
    buffer.Write(5, 4);
    EXPECT_EQ(5, buffer.Peek<int>());
    buffer.ReadData(2);
    // With no tag to compare, only the bounds can catch this: 2 + 4 is more than the 4 bytes
    // stored.
    EXPECT_ASSERTION(buffer.ReadData(4), "uint64_t(offset) + size <= storedDataSize");
}

TEST(DataBuffer, GrowsAdditivelyAndKeepsTheContent) {
    DataBuffer buffer;
    EXPECT_EQ(4096u, buffer.BufferSize());
    Bytes first(3996, 0x11);
    buffer.WriteData(first.data(), unsigned(first.size()));
    ASSERT_EQ(4000u, buffer.StoredDataSize());
    Bytes second(100, 0x22);
    buffer.WriteData(second.data(), 100);
    // The second item needs 4000 + 4 + 100 = 4104 bytes, over the 4096 available. The new size is
    // that need plus 1024.
    EXPECT_EQ(5128u, buffer.BufferSize());
    EXPECT_EQ(4104u, buffer.StoredDataSize());
    EXPECT_EQ(Bytes(buffer.Data() + 4, buffer.Data() + 4000), first);
    EXPECT_EQ(Bytes(buffer.Data() + 4004, buffer.Data() + 4104), second);
}

TEST(DataBuffer, ALargeBufferGrowsByHalfSoWritingItemByItemStaysLinear) {
    DataBuffer buffer;
    Bytes item(1000, 0x33);
    unsigned resizes = 0;
    unsigned lastSize = buffer.BufferSize();
    // An item takes 1004 bytes with its tag, so this makes 8356 writes. Steps of 1024 spare bytes
    // leave room for just one more item, which would mean copying the content on about every
    // second write.
    while (buffer.StoredDataSize() < 8u * 1024 * 1024) {
        buffer.WriteData(item.data(), unsigned(item.size()));
        if (buffer.BufferSize() != lastSize) {
            ++resizes;
            lastSize = buffer.BufferSize();
        }
    }
    // 1 KB steps up to the large size, then a handful of steps by half.
    EXPECT_LT(resizes, DataBuffer::LARGE_BUFFER / 1024 + 20);
    EXPECT_EQ(Bytes(buffer.Data() + buffer.StoredDataSize() - 1000, buffer.Data() + buffer.StoredDataSize()), item);
}

TEST(DataBuffer, SizeLimitsAreAssertions) {
    DataBuffer buffer;
    EXPECT_ASSERTION(buffer.Resize(0), "newSize");
    // The limit itself is already too large, as the comparison is strict.
    EXPECT_ASSERTION(buffer.Resize(DataBuffer::MAX_BUFFER_SIZE), "newSize < MAX_BUFFER_SIZE");
    EXPECT_ASSERTION(buffer.AllocateWrite(DataBuffer::MAX_BUFFER_SIZE - 1024), "newSize < MAX_BUFFER_SIZE");
    // A size near 2^32 must not wrap into a small reservation.
    EXPECT_ASSERTION(buffer.AllocateWrite(0xFFFFFFFEu), "newSize < MAX_BUFFER_SIZE");
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(DataBuffer, WritingAfterReadingDiscardsTheContent) {
    DataBuffer buffer;
    buffer.Write(0x01020304, 4);
    buffer.Write(0x05060708, 4);
    buffer.ReadData(4);
    // The first write after a read drops everything, including the second item that was not read
    // yet.
    buffer.WriteChar(9, 1);
    EXPECT_EQ((Bytes{1, 0, 0, 0, 9}), Stored(buffer));
    // The rest of the old content was overwritten, not left behind.
    EXPECT_EQ(Bytes(11, 0xDF), Bytes(buffer.Data() + 5, buffer.Data() + 16));
}

TEST(DataBuffer, PeeksAndPatchesByPosition) {
    DataBuffer buffer;
    buffer.WriteChar(1, 1);
    buffer.Write(0u, 4);
    // The position names the item's tag, not its value: the char item fills bytes 0 to 4, the tag
    // starts at 5 and the value at 9. Patching leaves the stored size and the cursor alone.
    buffer.WriteUIntAt(5, 0xAABBCCDD);
    EXPECT_EQ(13u, buffer.StoredDataSize());
    EXPECT_EQ(0xAABBCCDDu, buffer.PeekAt(5));
    EXPECT_EQ(0u, buffer.DataRead());
    EXPECT_ASSERTION(buffer.PeekAt(13), "pos < StoredDataSize()");
    EXPECT_ASSERTION(buffer.PeekAt(0), "*reinterpret_cast<unsigned int*>(loc) == size");
    // Position 9 is inside the content, but a tag and value from there would end at 17, past 13.
    EXPECT_ASSERTION(buffer.PeekAt(9), "pos+size+sizeof(unsigned int) <= storedDataSize");
    // This empties the content, so even position 0 has no item left to patch.
    buffer.BeginWrite();
    EXPECT_ASSERTION(buffer.WriteUIntAt(0, 1), "uint64_t(pos) + itemBytes <= storedDataSize");
}

TEST(DataBuffer, ReadsCallerMemoryWithoutOwningIt) {
    const unsigned char packet[12] = {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    DataBuffer buffer(packet, sizeof packet);
    // A buffer over caller memory starts out ready for reading, and writing is refused because the
    // memory is not its own.
    EXPECT_TRUE(buffer.IsReading());
    EXPECT_EQ(12u, buffer.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(buffer.ReadData(8), packet + 4, 8));
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_ASSERTION(buffer.Write(1, 4), "ownsData");
    EXPECT_EQ(8, packet[0]);
}

TEST(DataBuffer, FileFormRoundTripsSeveralBuffers) {
    TmpFile file;
    DataBuffer a, b;
    a.Write(7, 4);
    b.SetUntagged();
    b.WriteChar('z', 1);
    ASSERT_TRUE(a.WriteToFile(file.f));
    ASSERT_TRUE(b.WriteToFile(file.f));
    std::rewind(file.f);

    // The file holds a 4-byte count before each content, which is how one stream can carry several
    // buffers. Load replaces the old content and puts the cursor at 0, even when the last content
    // was only partly read.
    DataBuffer back;
    ASSERT_TRUE(back.Load(file.f));
    EXPECT_EQ(Stored(a), Stored(back));
    EXPECT_TRUE(back.IsReading());
    EXPECT_EQ(0u, back.DataRead());
    EXPECT_EQ(7, *static_cast<const unsigned char*>(back.ReadData(4)));
    ASSERT_TRUE(back.Load(file.f));
    EXPECT_EQ(Bytes{'z'}, Stored(back));

    EXPECT_FALSE(back.Load(file.f)); // sets the end-of-file indicator
    EXPECT_FALSE(back.Load(file.f)); // returns at once
    // A failed Load leaves the previous content in place.
    EXPECT_EQ(Bytes{'z'}, Stored(back));
}

TEST(DataBuffer, LoadRejectsCountsTheFileCannotBack) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // The last two counts are 0xFFFFFFF8, where adding a few header bytes would wrap past zero,
    // and 0x3FFFF0, which is 16 below 4 MiB and fails only because the file ends too soon.
    const Case cases[] = {
        {"count cut short", {4, 0}},
        {"content cut short", {4, 0, 0, 0, 1, 2}},
        {"count of 4 MiB", {0x00, 0x00, 0x40, 0x00}},
        {"count that would wrap the block size", {0xF8, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
        {"count just under the cap, file short", {0xF0, 0xFF, 0x3F, 0x00, 1}},
    };
    for (const auto& c : cases) {
        TmpFile file;
        file.Put(c.file);
        DataBuffer buffer;
        // Known content, so that the check after the failed Load can tell it was left untouched.
        buffer.Write(3, 4);
        EXPECT_FALSE(buffer.Load(file.f)) << c.name;
        EXPECT_EQ((Bytes{4, 0, 0, 0, 3, 0, 0, 0}), Stored(buffer)) << c.name;
    }
}

TEST(DataBuffer, LoadReadsFromStreamsThatCannotSeek) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const unsigned char bytes[] = {3, 0, 0, 0, 'a', 'b', 'c', 9, 0, 0, 0, 'd'};
    ASSERT_EQ(ssize_t(sizeof bytes), write(fds[1], bytes, sizeof bytes));
    // With the write end closed, the second Load meets the end of the data instead of blocking.
    // Its count promises 9 bytes and only one follows.
    close(fds[1]);
    FILE* pipeIn = fdopen(fds[0], "rb");
    DataBuffer buffer;
    EXPECT_TRUE(buffer.Load(pipeIn));
    EXPECT_EQ((Bytes{'a', 'b', 'c'}), Stored(buffer));
    EXPECT_FALSE(buffer.Load(pipeIn));
    EXPECT_EQ((Bytes{'a', 'b', 'c'}), Stored(buffer));
    std::fclose(pipeIn);
}

// Outside input is read checked: a framing fault is an error the reader
// catches, not an assertion; the cursor stays where the bad item begins.
TEST(DataBuffer, ACheckedBufferThrowsOnFramingFaults) {
    const unsigned char tagged[] = {4, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 1, 1};
    // The second item's tag is at byte 8. Asking for 1 stays in bounds but differs from the tag of
    // 2, asking for 4 needs 16 of 14 bytes, and a content of 10 bytes ends inside the tag.
    const struct {
        const char* name;
        unsigned size;
        unsigned readSize;
    } cases[] = {
        {"a tag that is not the size asked for", sizeof tagged, 1},
        {"an item past the content", sizeof tagged, 4},
        {"a tag cut short", 10, 2},
    };
    for (const auto& c : cases) {
        DataBuffer buffer(tagged, c.size);
        buffer.SetChecked(true);
        int32_t first = 0;
        buffer.Read(first);
        EXPECT_EQ(7, first) << c.name;
        EXPECT_THROW(buffer.ReadData(c.readSize), DataBufferError) << c.name;
        // The cursor moves only after an item has passed its checks, so it still points at the
        // second tag.
        EXPECT_EQ(8u, buffer.DataRead()) << c.name;
    }
    DataBuffer unchecked(tagged, sizeof tagged);
    unchecked.ReadData(4);
    EXPECT_ASSERTION(unchecked.ReadData(4), "dataRead+size+sizeof(unsigned int) <= storedDataSize");
    // Checked mode changes only how faults are reported: matching sizes read through to the end as
    // usual.
    DataBuffer whole(tagged, sizeof tagged);
    whole.SetChecked(true);
    whole.ReadData(4);
    EXPECT_EQ(1, *static_cast<const unsigned char*>(whole.ReadData(2)));
    EXPECT_TRUE(whole.IsReadDone());
}

} // namespace
