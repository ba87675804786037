#pragma once
// The one serialisation medium of the program: a growable block of bytes with
// a write cursor and a read cursor. By default every item is framed by a
// 4-byte size tag, so a reader out of step with its writer is caught at the
// next item. Stored bytes are little-endian, as the files and messages are.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "foundation/Assert.h"

// A read that does not fit the framing of a checked buffer.
class DataBufferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataBuffer {
public:
    // A saved game holds every universe whole plus a copy of the AI behaviour lists per universe
    // (about 1.9 MB each in the sample melee), so the cap must take a full 16-player game.
    static constexpr unsigned MAX_BUFFER_SIZE = 64 * 1024 * 1024;
    static constexpr unsigned DEFAULT_SIZE = 4096;
    // From this size on a buffer grows by half instead of by 1 KB.
    static constexpr unsigned LARGE_BUFFER = 256 * 1024;

    DataBuffer() : DataBuffer(DEFAULT_SIZE) {}
    explicit DataBuffer(unsigned size);
    // Reads memory that the caller owns and keeps alive; writing is refused.
    DataBuffer(const void* memory, unsigned size);
    virtual ~DataBuffer();
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    // Writing. Each switches to write mode first (discarding the content when
    // the buffer was being read).
    void WriteData(const void* bytes, unsigned size);
    template <class T>
    void Write(const T& value, unsigned size) {
        static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>, "Write takes 4-byte values");
        ASSERT(size == sizeof(T));
        WriteData(&value, size);
    }
    void WriteChar(char value, unsigned size);
    // Appends size bytes for the caller to fill in place.
    void* AllocateWrite(unsigned size);
    // Patches a 4-byte item written earlier at byte offset pos of the content.
    void WriteUIntAt(unsigned pos, uint32_t value);

    // Reading. Each switches to read mode first (cursor at the start when the
    // buffer was being written). The pointers stay valid until the next write.
    const void* ReadData(unsigned size);
    const void* PeekData(unsigned size);
    uint32_t PeekAt(unsigned pos);
    // Typed reads that copy the item out (items are not aligned in the block).
    template <class T>
    void Read(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(&value, ReadData(sizeof(T)), sizeof(T));
    }
    template <class T>
    T Peek() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, PeekData(sizeof(T)), sizeof(T));
        return value;
    }

    void BeginRead();
    void Rewind() { BeginRead(); }
    void BeginWrite();
    void Clear();
    void SetUntagged() { untagged = true; }
    // Outside input (a peer's records, a recording's) is read checked: an
    // item that runs past the content or whose tag is not the size asked for
    // throws DataBufferError instead of failing an assertion.
    void SetChecked(bool on) { checked = on; }
    bool IsChecked() const { return checked; }
    bool IsUntagged() const { return untagged; }
    bool IsReading() const { return reading; }

    unsigned StoredDataSize() const { return storedDataSize; }
    unsigned BufferSize() const { return bufferSize; }
    unsigned DataRead() const { return dataRead; }
    bool IsEmpty() const { return storedDataSize == 0; }
    bool IsReadDone() const { return dataRead == storedDataSize; }
    // The stored content, for writers of files and messages.
    const unsigned char* Data() const { return data; }

    void Reserve(unsigned size);
    void Resize(unsigned newSize);

    // File form: a 4-byte byte count, then the stored bytes.
    // True when every byte reached the stream.
    bool WriteToFile(FILE* file) const;
    // False (buffer unchanged) at end of file, on a short read, or when the
    // count is larger than a buffer may be or than what the file still holds.
    bool Load(FILE* file);

protected:
    // Moves the read cursor to byte offset pos of the content (read mode).
    void SetReadPosition(unsigned pos);

private:
    void EnsureWriting();
    void EnsureReading();
    void ReserveBytes(uint64_t size);
    unsigned char* AppendItem(unsigned size);
    const unsigned char* ItemAt(uint32_t offset, unsigned size, const char* boundText, const char* tagText) const;
    void FreeBlock();

    bool reading = false;
    bool ownsData = true;
    bool untagged = false;
    bool checked = false;
    unsigned char* data = nullptr;
    unsigned char* curLocation = nullptr;
    uint32_t bufferSize = 0;
    uint32_t storedDataSize = 0;
    uint32_t dataRead = 0;
};
