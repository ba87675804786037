/*
 * Stores and loads a byte stream of little-endian numbers, strings with their length in front, and
 * object graphs in which a shared object is written once. Loading moves a position over bytes held
 * in memory, with Need checking what is left; storing appends to the same vector and passes it to
 * the stream in blocks. Classes and objects draw numbers from one sequence, kept in loaded_ or
 * stored_, and both directions must count in the same order or references would point to the wrong
 * entry. ArchiveClass entries register by name, which is how ReadObject finds a factory.
 */
#include "platform/archive/Archive.h"

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/sys/Files.h"

namespace plat {

namespace {

constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint16_t kClassTag = 0x8000;
// Equals kClassTag with the number 0x7FFF, which never occurs in short form because numbers from
// there on take the 32-bit one.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Highest number the reference scheme can address.
constexpr uint32_t kMaxNumber = 0x3FFFFFFEu;
constexpr uint16_t kUnicodeMarker = 0xFFFE;
constexpr size_t kStoreBuffer = 4096;
// Objects read inside objects: a bound keeps bad input from exhausting the stack.
constexpr int kMaxDepth = 1000;

std::map<std::string, const ArchiveClass*, std::less<>>& Registry() {
    // Built on the first call, so ArchiveClass objects can register during static initialization
    // in whatever order the files start up.
    static std::map<std::string, const ArchiveClass*, std::less<>> classes;
    return classes;
}

} // namespace

ArchiveClass::ArchiveClass(const char* name, uint16_t schema, Factory create)
    : name_(name), schema_(schema), create_(create) {
    Registry()[name] = this;
}

const ArchiveClass* ArchiveClass::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

// Slot 0 is filled from the start because number 0 means null, so the first class read gets number
// 1.
Archive::Archive(std::vector<uint8_t> bytes, std::string name)
    : loading_(true), name_(std::move(name)), data_(std::move(bytes)), loaded_(1) {}

Archive::Archive(std::string name, std::ostream* out) : loading_(false), name_(std::move(name)), out_(out) {}

Archive::~Archive() {
    // Writes the rest without reporting a failure; call Flush beforehand where a failed write has
    // to be noticed.
    if (out_ && !data_.empty())
        out_->write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
}

Archive Archive::LoadFile(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes)
        throw ArchiveError(path + ": cannot open the file");
    return Archive(std::move(*bytes), path);
}

void Archive::Fail(const std::string& what) const {
    throw ArchiveError(name_ + ": " + what + " at byte " + std::to_string(pos_));
}

void Archive::ExpectLoading() const {
    if (!loading_)
        throw std::logic_error(name_ + ": read from a storing archive");
}

void Archive::ExpectStoring() const {
    if (loading_)
        throw std::logic_error(name_ + ": write to a loading archive");
}

void Archive::Need(size_t n) const {
    ExpectLoading();
    // Comparing with the rest, not adding n to the position, keeps a huge n from wrapping around.
    if (n > Remaining())
        Fail("unexpected end of data (" + std::to_string(n) + " bytes wanted, " + std::to_string(Remaining()) +
             " left)");
}

void Archive::RequireItems(uint64_t count, size_t minBytesEach, const char* what) const {
    ExpectLoading();
    // Dividing avoids an overflowing product: with 10 bytes left and 4 per item, 2 items pass and
    // 3 fail.
    if (count > Remaining() / (minBytesEach ? minBytesEach : 1))
        Fail(std::string("count of ") + what + " (" + std::to_string(count) + ") exceeds the data left");
}

void Archive::ReadBytes(void* target, size_t n) {
    Need(n);
    if (n)
        std::memcpy(target, data_.data() + pos_, n);
    pos_ += n;
}

uint8_t Archive::ReadU8() {
    Need(1);
    return data_[pos_++];
}

uint16_t Archive::ReadU16() {
    Need(2);
    uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t Archive::ReadU32() {
    Need(4);
    // Without the casts the bytes would be shifted as int, and a top byte of 0x80 or more would
    // reach the sign bit.
    uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
                 uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

float Archive::ReadF32() {
    uint32_t bits = ReadU32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double Archive::ReadF64() {
    // Two statements fix the order: in one expression the compiler could read either half first.
    uint64_t lo = ReadU32();
    uint64_t bits = lo | uint64_t(ReadU32()) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string Archive::ReadString() {
    size_t length = ReadU8();
    if (length == 0xFF) {
        uint16_t wide = ReadU16();
        if (wide == kUnicodeMarker)
            Fail("wide-character string (not used by the game's files)");
        length = wide == 0xFFFF ? ReadU32() : wide;
        if (length == 0xFFFFFFFFu)
            Fail("string with a 64-bit length");
    }
    // Checked before the string is built, so a false length fails without allocating.
    Need(length);
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), length);
    pos_ += length;
    return s;
}

uint32_t Archive::ReadCount() {
    uint16_t n = ReadU16();
    return n == 0xFFFF ? ReadU32() : n;
}

// A new object passes to the caller; a later reference to it returns the same pointer, which must
// not be deleted twice.
ArchiveObject* Archive::ReadObject() {
    ExpectLoading();
    uint16_t tag = ReadU16();
    if (tag == kNullTag)
        return nullptr;
    const ArchiveClass* cls = nullptr;
    if (tag == kNewClassTag) {
        uint16_t schema = ReadU16();
        uint16_t length = ReadU16();
        if (length > kMaxArchiveClassName)
            Fail("class name of " + std::to_string(length) + " characters");
        Need(length);
        std::string name(reinterpret_cast<const char*>(data_.data() + pos_), length);
        pos_ += length;
        cls = ArchiveClass::Find(name);
        if (!cls)
            Fail("unknown class \"" + name + "\"");
        if (schema != cls->Schema())
            Fail("class \"" + name + "\" has schema " + std::to_string(schema) + ", expected " +
                 std::to_string(cls->Schema()));
        if (loaded_.size() > kMaxNumber)
            Fail("too many classes and objects");
        loaded_.push_back({cls, nullptr});
    } else {
        // 0x8005 asks for a new object of class number 5, 0x0005 refers to object number 5.
        bool newObject = (tag & kClassTag) != 0;
        uint32_t number = tag & ~kClassTag;
        if (tag == kBigObjectTag) {
            uint32_t big = ReadU32();
            newObject = (big & kBigClassTag) != 0;
            number = big & ~kBigClassTag;
        }
        if (number == 0 || number >= loaded_.size())
            Fail("reference to number " + std::to_string(number) + ", which was not read yet");
        if (!newObject) {
            if (!loaded_[number].object)
                Fail("number " + std::to_string(number) + " is a class, not an object");
            return loaded_[number].object;
        }
        cls = loaded_[number].cls;
        if (!cls)
            Fail("number " + std::to_string(number) + " is an object, not a class");
    }
    if (loaded_.size() > kMaxNumber)
        Fail("too many classes and objects");
    // The object is numbered before its body, so that the body can refer to it.
    if (depth_ >= kMaxDepth)
        Fail("objects nested deeper than " + std::to_string(kMaxDepth));
    // The unique_ptr frees the object if its body throws; loaded_ still lists it then, so nothing
    // more may be read from this archive after a failure.
    std::unique_ptr<ArchiveObject> object(cls->Create());
    loaded_.push_back({nullptr, object.get()});
    ++depth_;
    object->Serialize(*this);
    --depth_;
    return object.release();
}

void Archive::Append(const void* source, size_t n) {
    ExpectStoring();
    const auto* bytes = static_cast<const uint8_t*>(source);
    data_.insert(data_.end(), bytes, bytes + n);
    if (out_ && data_.size() >= kStoreBuffer)
        Flush();
}

void Archive::Flush() {
    ExpectStoring();
    if (!out_)
        return;
    out_->write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
    // Emptied before the stream is tested, so the destructor does not write the same bytes again
    // after a failure.
    data_.clear();
    if (!*out_)
        throw ArchiveError(name_ + ": cannot write");
}

void Archive::WriteBytes(const void* source, size_t n) { Append(source, n); }

void Archive::WriteU8(uint8_t v) { Append(&v, 1); }

void Archive::WriteU16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Append(b, 2);
}

void Archive::WriteU32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Append(b, 4);
}

void Archive::WriteF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteU32(bits);
}

void Archive::WriteF64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteU32(uint32_t(bits));
    WriteU32(uint32_t(bits >> 32));
}

void Archive::WriteString(std::string_view s) {
    if (s.size() >= 0xFFFFFFFFu)
        throw ArchiveError(name_ + ": string too long for an archive");
    if (s.size() < 0xFF) {
        WriteU8(uint8_t(s.size()));
    } else {
        WriteU8(0xFF);
        // A length of 300 is written as FF 2C 01. A length of 0xFFFE takes the 32-bit form, since
        // ReadString would take that value for the wide-character marker.
        if (s.size() < kUnicodeMarker) {
            WriteU16(uint16_t(s.size()));
        } else {
            WriteU16(0xFFFF);
            WriteU32(uint32_t(s.size()));
        }
    }
    WriteBytes(s.data(), s.size());
}

void Archive::WriteCount(uint32_t n) {
    if (n < 0xFFFF) {
        WriteU16(uint16_t(n));
    } else {
        WriteU16(0xFFFF);
        WriteU32(n);
    }
}

// Number 5 becomes 0x8005; number 0x7FFF becomes 0x7FFF followed by 0x80007FFF. kMaxNumber keeps
// the top bit free for the mark.
void Archive::WriteClassTag(uint32_t number) {
    if (number < kBigObjectTag) {
        WriteU16(uint16_t(kClassTag | number));
    } else {
        WriteU16(kBigObjectTag);
        WriteU32(kBigClassTag | number);
    }
}

void Archive::WriteObjectNumber(uint32_t number) {
    if (number < kBigObjectTag) {
        WriteU16(uint16_t(number));
    } else {
        WriteU16(kBigObjectTag);
        WriteU32(number);
    }
}

void Archive::WriteObject(const ArchiveObject* object) {
    ExpectStoring();
    if (!object) {
        WriteU16(kNullTag);
        return;
    }
    // Identity is the address, so a stored object has to stay alive until storing ends, or a new
    // one at its place would pass for it.
    if (auto known = stored_.find(object); known != stored_.end()) {
        WriteObjectNumber(known->second);
        return;
    }
    if (nextNumber_ > kMaxNumber)
        throw ArchiveError(name_ + ": too many classes and objects");
    const ArchiveClass& cls = object->GetArchiveClass();
    if (auto known = stored_.find(&cls); known != stored_.end()) {
        WriteClassTag(known->second);
    } else {
        std::string_view name = cls.Name();
        if (name.size() > kMaxArchiveClassName)
            throw ArchiveError(name_ + ": class name too long: " + std::string(name));
        WriteU16(kNewClassTag);
        WriteU16(cls.Schema());
        WriteU16(uint16_t(name.size()));
        WriteBytes(name.data(), name.size());
        // The class is numbered before its object, as ReadObject counts them: there the first
        // class gets 1 and its object 2.
        stored_[&cls] = nextNumber_++;
    }
    // Numbered before its body, so a body that leads back to this object writes a reference and
    // not an endless chain.
    stored_[object] = nextNumber_++;
    const_cast<ArchiveObject*>(object)->Serialize(*this);
}

} // namespace plat
