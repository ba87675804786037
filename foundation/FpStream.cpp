/*
 * Moves single values and zero-terminated strings between variables and binary files, going
 * straight to the stream's buffer so that no text formatting or whitespace skipping takes part.
 * Each typed operator picks the stored width and hands over to ReadValue or WriteValue, which in
 * turn use ReadBytes and WriteBytes. Those two test the stream state first, so a chain of reads or
 * writes can run to its end and be checked once.
 */
#include "foundation/FpStream.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "stored values are the host's little-endian bytes");

ifpstream::ifpstream(const char* name, std::ios::openmode mode, int /*protection*/) : std::ifstream(name, mode) {}

ofpstream::ofpstream(const char* name, std::ios::openmode mode, int /*protection*/) : std::ofstream(name, mode) {}

namespace {

// Reads exactly `size` bytes into `bytes`, or fails the stream.
bool ReadBytes(ifpstream& is, void* bytes, std::streamsize size) {
    // A stream that only has eofbit set is not good either, so the next read adds failbit and the
    // caller's test of the stream sees the failure.
    if (!is.good()) {
        is.setstate(std::ios::failbit);
        return false;
    }
    if (is.rdbuf()->sgetn(static_cast<char*>(bytes), size) == size) return true;
    is.setstate(std::ios::failbit | std::ios::eofbit);
    return false;
}

// Reads into a Stored of the file's width and converts only after success, which keeps value
// unchanged on failure. A long is thus filled from 4 bytes even where the host's long has 8, and
// -1 stays -1.
template <class Stored, class T>
ifpstream& ReadValue(ifpstream& is, T& value) {
    Stored stored;
    if (ReadBytes(is, &stored, sizeof stored)) value = T(stored);
    return is;
}

ofpstream& WriteBytes(ofpstream& os, const void* bytes, std::streamsize size) {
    if (os.good() && os.rdbuf()->sputn(static_cast<const char*>(bytes), size) != size) os.setstate(std::ios::badbit);
    return os;
}

template <class Stored>
ofpstream& WriteValue(ofpstream& os, Stored value) {
    return WriteBytes(os, &value, sizeof value);
}

} // namespace

ifpstream& operator>>(ifpstream& is, char& value) { return ReadValue<char>(is, value); }
ifpstream& operator>>(ifpstream& is, unsigned char& value) { return ReadValue<unsigned char>(is, value); }
ifpstream& operator>>(ifpstream& is, short& value) { return ReadValue<int16_t>(is, value); }
ifpstream& operator>>(ifpstream& is, unsigned short& value) { return ReadValue<uint16_t>(is, value); }
ifpstream& operator>>(ifpstream& is, int& value) { return ReadValue<int32_t>(is, value); }
ifpstream& operator>>(ifpstream& is, unsigned int& value) { return ReadValue<uint32_t>(is, value); }
ifpstream& operator>>(ifpstream& is, long& value) { return ReadValue<int32_t>(is, value); }
ifpstream& operator>>(ifpstream& is, unsigned long& value) { return ReadValue<uint32_t>(is, value); }
ifpstream& operator>>(ifpstream& is, float& value) { return ReadValue<float>(is, value); }
ifpstream& operator>>(ifpstream& is, double& value) { return ReadValue<double>(is, value); }

ifpstream& ReadString(ifpstream& is, std::string& text, std::size_t maxLength) {
    std::string read;
    for (;;) {
        char c;
        if (!ReadBytes(is, &c, 1)) return is;
        if (c == '\0') break;
        // Tested after the zero, so a string of exactly maxLength fits: with 3, "abc" and its zero
        // pass, while a fourth character fails the stream.
        if (read.size() == maxLength) {
            is.setstate(std::ios::failbit);
            return is;
        }
        read.push_back(c);
    }
    text = std::move(read);
    return is;
}

ifpstream& ReadString(ifpstream& is, char* buffer, std::size_t capacity) {
    // Without room for the zero nothing can be stored, and capacity - 1 below would wrap round to
    // a huge limit.
    if (capacity == 0) {
        is.setstate(std::ios::failbit);
        return is;
    }
    std::string text;
    if (ReadString(is, text, capacity - 1)) std::memcpy(buffer, text.c_str(), text.size() + 1);
    else buffer[0] = '\0';
    return is;
}

ofpstream& operator<<(ofpstream& os, char value) { return WriteValue(os, value); }
ofpstream& operator<<(ofpstream& os, unsigned char value) { return WriteValue(os, value); }
ofpstream& operator<<(ofpstream& os, short value) { return WriteValue<int16_t>(os, value); }
ofpstream& operator<<(ofpstream& os, unsigned short value) { return WriteValue<uint16_t>(os, value); }
ofpstream& operator<<(ofpstream& os, int value) { return WriteValue<int32_t>(os, value); }
ofpstream& operator<<(ofpstream& os, unsigned int value) { return WriteValue<uint32_t>(os, value); }
// Cast to 4 bytes, as the reader expects; where long has 8 bytes, the upper half is dropped.
ofpstream& operator<<(ofpstream& os, long value) { return WriteValue(os, static_cast<int32_t>(value)); }
ofpstream& operator<<(ofpstream& os, unsigned long value) { return WriteValue(os, static_cast<uint32_t>(value)); }
ofpstream& operator<<(ofpstream& os, float value) { return WriteValue(os, value); }
ofpstream& operator<<(ofpstream& os, double value) { return WriteValue(os, value); }
ofpstream& operator<<(ofpstream& os, const char* text) { return WriteBytes(os, text, std::strlen(text) + 1); }
