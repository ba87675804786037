#pragma once
// The object archive format of the game's binary data files (string tables,
// level-of-detail switch points, memory snapshots, songs).
//
// Everything is little-endian. A string is a length prefix and its bytes
// without terminator: one byte below 255; else 0xFF and a 16-bit length below
// 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length. A count is 16 bits below
// 0xFFFF, else 0xFFFF and 32 bits. Object references share one numbering of
// classes and objects that starts at 1 (0 is null):
//   0x0000              null
//   0x0001 .. 0x7FFE    an object already read
//   0x7FFF + u32        bit 31 clear: an object already read; set: a new
//                       object of a class already read
//   0x8001 .. 0xFFFE    a new object of the class numbered (tag & 0x7FFF)
//   0xFFFF              a new class (u16 schema, u16 name length, name), then
//                       a new object of it
// Loading archives read from memory and check every length, count and number
// against what is there; bad input throws ArchiveError naming the archive.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plat {

class Archive;
class ArchiveObject;

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A class whose objects an archive can create by name. Instances are static
// objects; they register themselves when constructed.
class ArchiveClass {
public:
    using Factory = ArchiveObject* (*)();
    ArchiveClass(const char* name, uint16_t schema, Factory create);
    ArchiveClass(const ArchiveClass&) = delete;
    ArchiveClass& operator=(const ArchiveClass&) = delete;

    const char* Name() const { return name_; }
    uint16_t Schema() const { return schema_; }
    ArchiveObject* Create() const { return create_(); }

    // The registered class of that exact name, or null.
    static const ArchiveClass* Find(std::string_view name);

private:
    const char* name_;
    uint16_t schema_;
    Factory create_;
};

// An object that can be written to and read from an archive by reference.
class ArchiveObject {
public:
    virtual ~ArchiveObject() = default;
    virtual const ArchiveClass& GetArchiveClass() const = 0;
    virtual void Serialize(Archive& ar) = 0;
};

// Longest class name a reader accepts.
inline constexpr size_t kMaxArchiveClassName = 63;

class Archive {
public:
    // A loading archive over `bytes`; `name` (usually the file name) appears in every error.
    Archive(std::vector<uint8_t> bytes, std::string name);
    // A loading archive over a whole file (its name found ignoring case);
    // throws ArchiveError when it cannot be read.
    static Archive LoadFile(const std::string& path);
    // A storing archive. With `out` the bytes go there through a 4096-byte
    // buffer (Flush, or the destructor, writes the rest); without it they are
    // kept in memory (Bytes).
    explicit Archive(std::string name, std::ostream* out = nullptr);
    ~Archive();
    Archive(Archive&&) = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsLoading() const { return loading_; }
    bool IsStoring() const { return !loading_; }
    const std::string& Name() const { return name_; }

    // Loading.
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32();
    double ReadF64();
    void ReadBytes(void* target, size_t n);
    std::string ReadString();
    uint32_t ReadCount();
    // The referenced object: new ones are created through their registered
    // class and read at once (the caller then owns them); null for a null reference.
    ArchiveObject* ReadObject();
    template <class T>
    T* ReadObjectAs();
    // Throws unless `count` items of at least `minBytesEach` bytes can still follow.
    void RequireItems(uint64_t count, size_t minBytesEach, const char* what) const;
    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ == data_.size(); }

    // Storing.
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteBytes(const void* source, size_t n);
    void WriteString(std::string_view s);
    void WriteCount(uint32_t n);
    void WriteObject(const ArchiveObject* object);
    // Storing into memory: the bytes written so far.
    const std::vector<uint8_t>& Bytes() const { return data_; }
    // Storing into a stream: writes the buffered bytes; throws when the stream fails.
    void Flush();

    // The framework's operator forms, for Serialize functions.
    template <class T>
    Archive& operator<<(const T& v);
    template <class T>
    Archive& operator>>(T& v);

    [[noreturn]] void Fail(const std::string& what) const;

private:
    void Need(size_t n) const;
    void ExpectLoading() const;
    void ExpectStoring() const;
    void WriteClassTag(uint32_t number);
    void WriteObjectNumber(uint32_t number);
    void Append(const void* source, size_t n);

    bool loading_;
    std::string name_;
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
    std::ostream* out_ = nullptr;

    // Loading: what each number stands for (index 0, null, unused).
    struct Loaded {
        const ArchiveClass* cls = nullptr;
        ArchiveObject* object = nullptr;
    };
    std::vector<Loaded> loaded_;
    int depth_ = 0;
    // Storing: the numbers given so far.
    std::map<const void*, uint32_t> stored_;
    uint32_t nextNumber_ = 1;
};

template <class T>
T* Archive::ReadObjectAs() {
    ArchiveObject* object = ReadObject();
    if (!object)
        return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        Fail(std::string("object of class ") + object->GetArchiveClass().Name() + " is not of the expected class");
    return typed;
}

template <class T>
Archive& Archive::operator<<(const T& v) {
    if constexpr (std::is_same_v<T, std::string> || std::is_convertible_v<const T&, std::string_view>)
        WriteString(v);
    else if constexpr (std::is_same_v<T, float>)
        WriteF32(v);
    else if constexpr (std::is_same_v<T, double>)
        WriteF64(v);
    else if constexpr (std::is_same_v<T, bool> || sizeof(T) == 1)
        WriteU8(static_cast<uint8_t>(v));
    else if constexpr (sizeof(T) == 2)
        WriteU16(static_cast<uint16_t>(v));
    else {
        static_assert(std::is_integral_v<T> && sizeof(T) == 4, "archives hold 8-, 16- and 32-bit integers");
        WriteU32(static_cast<uint32_t>(v));
    }
    return *this;
}

template <class T>
Archive& Archive::operator>>(T& v) {
    if constexpr (std::is_same_v<T, std::string>)
        v = ReadString();
    else if constexpr (std::is_same_v<T, float>)
        v = ReadF32();
    else if constexpr (std::is_same_v<T, double>)
        v = ReadF64();
    else if constexpr (std::is_same_v<T, bool>)
        v = ReadU8() != 0;
    else if constexpr (sizeof(T) == 1)
        v = static_cast<T>(ReadU8());
    else if constexpr (sizeof(T) == 2)
        v = static_cast<T>(ReadU16());
    else {
        static_assert(std::is_integral_v<T> && sizeof(T) == 4, "archives hold 8-, 16- and 32-bit integers");
        v = static_cast<T>(ReadU32());
    }
    return *this;
}

} // namespace plat
