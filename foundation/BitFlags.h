#pragma once
// A fixed set of numbered flags 0..size (inclusive), serialisable through a
// DataBuffer: a 1-byte item with the size, then, when there are flags, one
// item with the 32-bit words as stored.
#include <cstdint>
#include <vector>

class DataBuffer;

class BitFlags {
public:
    explicit BitFlags(uint8_t numBits = 0);

    void Set(int flag);
    void Set(int flag, bool value);
    void Clear(int flag);
    bool IsSet(int flag) const;
    uint8_t GetSize() const { return size; }

    void Write(DataBuffer* buffer) const;
    // Replaces the flags by the ones stored in the buffer.
    void Read(DataBuffer* buffer);

private:
    static unsigned WordCount(uint8_t size) { return size / 32u + 1; }
    // Index of the word holding a valid flag, and the flag's bit in it.
    unsigned WordIndex(int flag) const;
    static uint32_t Bit(int flag);

    std::vector<uint32_t> words; // empty when there are no flags
    uint8_t size = 0;            // the highest valid flag number
};
