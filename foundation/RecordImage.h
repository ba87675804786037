#pragma once
// Record images: the data files store records as the original 32-bit program
// laid its objects out in memory (little-endian, every field at its 32-bit
// alignment, 4-byte slots for pointers and the vtable). On a 64-bit host such
// a record is never copied to or from a C++ object: each field is written and
// read at its explicit offset with its fixed width. Every access is bounds
// checked against the record's size, so a layout mistake shows at once.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "foundation/Assert.h"

static_assert(std::endian::native == std::endian::little, "record images are little-endian");

// Read access to an image held elsewhere (a file's read buffer, a record
// written a moment ago).
class RecordReader {
public:
    RecordReader(const unsigned char* bytes, unsigned size) : bytes(bytes), size(size) {}

    unsigned Size() const { return size; }
    const unsigned char* Bytes() const { return bytes; }

    // A fixed-width arithmetic or enumeration field at its offset.
    template <class T>
    T Get(unsigned offset) const {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        Check(offset, sizeof(T));
        T value;
        std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }
    bool GetBool(unsigned offset) const { return Get<uint8_t>(offset) != 0; }
    void GetBytes(unsigned offset, void* out, unsigned count) const {
        Check(offset, count);
        std::memcpy(out, bytes + offset, count);
    }
    // Three consecutive components (x, y, z) of type C, for any vector type
    // with members x, y and z.
    template <class C, class V>
    void GetXYZ(unsigned offset, V& v) const {
        v.x = Get<C>(offset);
        v.y = Get<C>(offset + sizeof(C));
        v.z = Get<C>(offset + 2 * sizeof(C));
    }

private:
    void Check(unsigned offset, unsigned count) const {
        ASSERT_MSG(uint64_t{offset} + count <= size, "record field outside the record");
    }

    const unsigned char* bytes;
    unsigned size;
};

// Write access to an image held elsewhere.
class RecordWriter {
public:
    RecordWriter(unsigned char* bytes, unsigned size) : bytes(bytes), size(size) {}

    unsigned Size() const { return size; }

    template <class T>
    void Put(unsigned offset, T value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        Check(offset, sizeof(T));
        std::memcpy(bytes + offset, &value, sizeof(T));
    }
    void PutBool(unsigned offset, bool value) { Put<uint8_t>(offset, value ? 1 : 0); }
    void PutBytes(unsigned offset, const void* in, unsigned count) {
        Check(offset, count);
        std::memcpy(bytes + offset, in, count);
    }
    template <class C, class V>
    void PutXYZ(unsigned offset, const V& v) {
        Put<C>(offset, static_cast<C>(v.x));
        Put<C>(offset + sizeof(C), static_cast<C>(v.y));
        Put<C>(offset + 2 * sizeof(C), static_cast<C>(v.z));
    }

    RecordReader Reader() const { return RecordReader(bytes, size); }

private:
    void Check(unsigned offset, unsigned count) const {
        ASSERT_MSG(uint64_t{offset} + count <= size, "record field outside the record");
    }

    unsigned char* bytes;
    unsigned size;
};

// An owned, zero-filled image of a record of known size (filler bytes are 0).
class RecordImage {
public:
    explicit RecordImage(unsigned size) : bytes(size, 0) {}

    unsigned Size() const { return static_cast<unsigned>(bytes.size()); }
    const unsigned char* Bytes() const { return bytes.data(); }
    RecordWriter Writer() { return RecordWriter(bytes.data(), Size()); }
    RecordReader Reader() const { return RecordReader(bytes.data(), Size()); }

private:
    std::vector<unsigned char> bytes;
};
