/*
 * Stores items one after another in a growing block and reads them back in the same order, each
 * behind a 4-byte tag with its size unless untagged is set. Writing and reading share curLocation:
 * the first read after writing starts at the beginning, and the first write after reading discards
 * what was stored. Writing keeps storedDataSize below bufferSize, so one byte stays spare.
 * WriteToFile and Load move the stored bytes, tags included, behind a 4-byte count.
 */
#include "foundation/DataBuffer.h"

#include <algorithm>
#include <bit>
#include <new>
#include <string>

#include "foundation/AssertAs.h"

static_assert(std::endian::native == std::endian::little, "stored items are the host's little-endian bytes");

namespace {

constexpr unsigned TAG_SIZE = sizeof(uint32_t);
constexpr unsigned char CLEARED_BYTE = 0xDF;
// Slack that Load adds to a block beyond the bytes it reads.
constexpr unsigned LOAD_SLACK = 10;

uint32_t LoadU32(const unsigned char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void StoreU32(unsigned char* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

unsigned char* AllocateBlock(unsigned size) {
    unsigned char* tmp = new (std::nothrow) unsigned char[size];
    ASSERT(tmp);
    return tmp;
}

} // namespace

DataBuffer::DataBuffer(unsigned size) {
    ASSERT(size);
    ASSERT(size < MAX_BUFFER_SIZE);
    data = AllocateBlock(size);
    std::memset(data, 0, size);
    curLocation = data;
    bufferSize = size;
}

// The memory is used in place and must outlive its use here. The buffer starts in reading mode, so
// a write first goes through Clear, which refuses lent memory.
DataBuffer::DataBuffer(const void* memory, unsigned size)
    : reading(true),
      ownsData(false),
      data(static_cast<unsigned char*>(const_cast<void*>(memory))),
      curLocation(data),
      bufferSize(size),
      storedDataSize(size) {}

DataBuffer::~DataBuffer() {
    FreeBlock();
    data = nullptr;
    curLocation = nullptr;
}

void DataBuffer::FreeBlock() {
    if (ownsData) delete[] data;
}

void DataBuffer::EnsureWriting() {
    if (reading) BeginWrite();
}

void DataBuffer::EnsureReading() {
    if (!reading) BeginRead();
}

void DataBuffer::BeginRead() {
    reading = true;
    curLocation = data;
    dataRead = 0;
}

void DataBuffer::BeginWrite() {
    reading = false;
    Clear();
}

void DataBuffer::Clear() {
    // Memory lent by a caller is only ever read.
    ASSERT(ownsData);
    std::memset(data, CLEARED_BYTE, storedDataSize);
    storedDataSize = 0;
    dataRead = 0;
    curLocation = data;
}

// Counts raw bytes: room for tagged items must include 4 bytes for each tag.
void DataBuffer::Reserve(unsigned size) { ReserveBytes(size); }

void DataBuffer::ReserveBytes(uint64_t size) {
    ASSERT(StoredDataSize() < bufferSize);
    const uint64_t need = uint64_t(storedDataSize) + size;
    // Strictly less, to leave the spare byte: 90 bytes stored plus 10 in a 100-byte block need
    // 100, so the block grows to 1124.
    if (need < bufferSize) return;
    const uint64_t newSize = need + 1024;
    ASSERT_AS(newSize < MAX_BUFFER_SIZE, "newSize < MAX_BUFFER_SIZE");
    // Small buffers grow by 1 KB, as every record expects; a large one (a saved
    // game of many universes) grows by half, or writing it item by item would
    // copy the whole block once a kilobyte.
    const uint64_t roomy = need >= LARGE_BUFFER ? std::min<uint64_t>(need + need / 2, MAX_BUFFER_SIZE - 1) : newSize;
    Resize(unsigned(std::max(newSize, roomy)));
}

// Pointers handed out earlier die with an owned old block. Shrinking cuts stored data: 50 bytes
// resized to 40 leave 39.
void DataBuffer::Resize(unsigned newSize) {
    ASSERT(newSize);
    ASSERT(newSize < MAX_BUFFER_SIZE);
    unsigned char* tmp = AllocateBlock(newSize);
    // Keep the invariant of one spare byte when the block shrinks.
    storedDataSize = std::min(storedDataSize, newSize - 1);
    dataRead = std::min(dataRead, storedDataSize);
    std::memcpy(tmp, data, storedDataSize);
    FreeBlock();
    data = tmp;
    ownsData = true;
    bufferSize = newSize;
    curLocation = data + (reading ? dataRead : storedDataSize);
}

// Returns room for size bytes, valid until the block is next replaced and not necessarily aligned.
// A tagged 1-byte item at offset 0 has its tag in bytes 0 to 3 and its value in byte 4, making
// storedDataSize 5.
unsigned char* DataBuffer::AppendItem(unsigned size) {
    EnsureWriting();
    ReserveBytes(uint64_t(size) + (untagged ? 0 : TAG_SIZE));
    if (!untagged) {
        StoreU32(curLocation, size);
        curLocation += TAG_SIZE;
        storedDataSize += TAG_SIZE;
        ASSERT(StoredDataSize() < bufferSize);
    }
    unsigned char* item = curLocation;
    curLocation += size;
    storedDataSize += size;
    ASSERT(StoredDataSize() < bufferSize);
    return item;
}

// The source must not lie inside this buffer: AppendItem may clear or free the block before the
// copy.
void DataBuffer::WriteData(const void* bytes, unsigned size) {
    unsigned char* item = AppendItem(size);
    if (size) std::memcpy(item, bytes, size);
}

void DataBuffer::WriteChar(char value, unsigned size) {
    ASSERT(size == sizeof(char));
    WriteData(&value, size);
}

// The room is not initialised; the caller has to fill it.
void* DataBuffer::AllocateWrite(unsigned size) { return AppendItem(size); }

// Overwrites an item already written, with pos at the start of its tag, and leaves the append
// position alone. A buffer that was switched to reading is emptied first, so the bound check then
// fails.
void DataBuffer::WriteUIntAt(unsigned pos, uint32_t value) {
    EnsureWriting();
    const unsigned itemBytes = untagged ? sizeof value : TAG_SIZE + sizeof value;
    ASSERT(uint64_t(pos) + itemBytes <= storedDataSize);
    unsigned char* at = data + pos;
    if (!untagged) {
        StoreU32(at, sizeof value);
        at += TAG_SIZE;
    }
    StoreU32(at, value);
}

const unsigned char* DataBuffer::ItemAt(uint32_t offset, unsigned size, const char* boundText,
                                        const char* tagText) const {
    const unsigned char* at = data + offset;
    if (checked) {
        // The bound is checked before the tag, as the tag itself could lie past the end; the
        // 64-bit sum keeps a huge size from wrapping. With 13 bytes held, a tagged 4-byte item at
        // byte 5 just fits (5 + 4 + 4).
        const uint64_t need = uint64_t(offset) + size + (untagged ? 0 : TAG_SIZE);
        if (need > storedDataSize)
            throw DataBufferError("an item of " + std::to_string(size) + " bytes at byte " + std::to_string(offset) +
                                  " runs past the " + std::to_string(storedDataSize) + " bytes held");
        if (!untagged && LoadU32(at) != size)
            throw DataBufferError("the item at byte " + std::to_string(offset) + " holds " +
                                  std::to_string(LoadU32(at)) + " bytes, not " + std::to_string(size));
    }
    if (untagged) {
        ASSERT(uint64_t(offset) + size <= storedDataSize);
        return at;
    }
    ASSERT_AS(uint64_t(offset) + size + TAG_SIZE <= storedDataSize, boundText);
    ASSERT_AS(LoadU32(at) == size, tagText);
    return at + TAG_SIZE;
}

const void* DataBuffer::ReadData(unsigned size) {
    EnsureReading();
    const unsigned char* item = ItemAt(dataRead, size, "dataRead+size+sizeof(unsigned int) <= storedDataSize",
                                       "*reinterpret_cast<unsigned int*>(curLocation) == size");
    // Working from the item's own address covers both layouts: from 0, a tagged 1-byte item moves
    // dataRead to 5, an untagged one to 1.
    dataRead = uint32_t(item - data) + size;
    curLocation = data + dataRead;
    return item;
}

const void* DataBuffer::PeekData(unsigned size) {
    // A peek keeps the position, but right after writing it still rewinds to the start.
    EnsureReading();
    return ItemAt(dataRead, size, "dataRead+size+sizeof(unsigned int) <= storedDataSize",
                  "*reinterpret_cast<unsigned int*>(curTmp) == size");
}

uint32_t DataBuffer::PeekAt(unsigned pos) {
    ASSERT(pos < StoredDataSize());
    EnsureReading();
    return LoadU32(ItemAt(pos, sizeof(uint32_t), "pos+size+sizeof(unsigned int) <= storedDataSize",
                          "*reinterpret_cast<unsigned int*>(loc) == size"));
}

void DataBuffer::SetReadPosition(unsigned pos) {
    // Must come before the assignments: BeginRead would reset the new position to 0.
    EnsureReading();
    ASSERT(pos <= StoredDataSize());
    dataRead = pos;
    curLocation = data + pos;
}

bool DataBuffer::WriteToFile(FILE* file) const {
    ASSERT(file);
    unsigned char count[TAG_SIZE];
    StoreU32(count, storedDataSize);
    return std::fwrite(count, 1, sizeof count, file) == sizeof count &&
           std::fwrite(data, 1, storedDataSize, file) == storedDataSize;
}

namespace {

// Whether the stream still holds at least `count` bytes. Streams that cannot
// seek are judged by the read itself.
bool StreamHolds(FILE* file, uint32_t count) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return true;
    const long end = std::ftell(file);
    // Load goes on reading from here, so the position is put back.
    std::fseek(file, here, SEEK_SET);
    return end < 0 || end - here >= long(count);
}

} // namespace

bool DataBuffer::Load(FILE* file) {
    ASSERT(file);
    if (std::feof(file)) return false;
    unsigned char countBytes[TAG_SIZE];
    if (std::fread(countBytes, 1, sizeof countBytes, file) != sizeof countBytes) return false;
    const uint32_t count = LoadU32(countBytes);
    // The count comes from the file: it must fit a buffer and the file.
    if (count >= MAX_BUFFER_SIZE - LOAD_SLACK || !StreamHolds(file, count)) return false;

    // The new block is filled before the old one is freed, so a failed read leaves the buffer as
    // it was. A count of 0 succeeds and gives an empty buffer.
    unsigned char* block = AllocateBlock(count + LOAD_SLACK);
    if (std::fread(block, 1, count, file) != count) {
        delete[] block;
        return false;
    }
    std::memset(block + count, 0, LOAD_SLACK);
    FreeBlock();
    data = block;
    ownsData = true;
    bufferSize = count + LOAD_SLACK;
    storedDataSize = count;
    reading = true;
    dataRead = 0;
    curLocation = data;
    return true;
}
