/*
 * Keeps numbered flags in 32-bit words: WordIndex checks the flag and picks the word, Bit gives
 * the mask, and the setters and IsSet combine the two. Write and Read must stay in step, since
 * Read recomputes the word count from the stored size.
 */
#include "foundation/BitFlags.h"

#include <cstring>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"

// Flag numBits itself is valid, so 32 needs two words: flag 32 is bit 0 of word 1. With 0 there
// are no words and even flag 0 is refused.
BitFlags::BitFlags(uint8_t numBits) : size(numBits) {
    if (numBits != 0) words.assign(WordCount(numBits), 0);
}

unsigned BitFlags::WordIndex(int flag) const {
    // A negative flag or a set without words would index outside the words.
    ASSERT_AS(0 <= flag && flag <= size && !words.empty(), "flag <= size");
    return unsigned(flag) / 32;
}

uint32_t BitFlags::Bit(int flag) { return 1u << (unsigned(flag) % 32); }

void BitFlags::Set(int flag) {
    const unsigned i = WordIndex(flag);
    words[i] |= Bit(flag);
}

void BitFlags::Clear(int flag) {
    const unsigned i = WordIndex(flag);
    words[i] &= ~Bit(flag);
}

void BitFlags::Set(int flag, bool value) {
    if (value) Set(flag);
    else Clear(flag);
}

bool BitFlags::IsSet(int flag) const {
    const unsigned i = WordIndex(flag);
    return (words[i] & Bit(flag)) != 0;
}

void BitFlags::Write(DataBuffer* buffer) const {
    buffer->WriteData(&size, sizeof size);
    if (!words.empty()) buffer->WriteData(words.data(), unsigned(words.size() * sizeof(uint32_t)));
}

void BitFlags::Read(DataBuffer* buffer) {
    buffer->Read(size);
    words.clear();
    if (size == 0) return;
    words.resize(WordCount(size));
    std::memcpy(words.data(), buffer->ReadData(unsigned(words.size() * sizeof(uint32_t))),
                words.size() * sizeof(uint32_t));
}
