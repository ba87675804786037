/*
 * Turns a count and a list of records into one byte buffer and back. Write appends each field's
 * raw memory through Put and PutName; Parse takes the same fields in the same order through a
 * Cursor, so a change to one side needs its match in the other. Values keep the host's byte order.
 */
#include "world/SwitchPointsFile.h"

#include <cstring>

namespace SwitchPointsFile {

namespace {

void Put(std::vector<uint8_t>& out, const void* value, size_t n) {
    const auto* p = static_cast<const uint8_t*>(value);
    out.insert(out.end(), p, p + n);
}

// The length picks the form: 254 takes one byte, 300 becomes FF 2C 01, and 65534 or more takes the
// 32-bit form.
void PutName(std::vector<uint8_t>& out, const std::string& s) {
    const size_t length = s.size();
    if (length < 0xFF) {
        out.push_back(static_cast<uint8_t>(length));
    } else if (length < 0xFFFE) {
        out.push_back(0xFF);
        const auto wide = static_cast<uint16_t>(length);
        Put(out, &wide, 2);
    } else {
        out.push_back(0xFF);
        const uint16_t marker = 0xFFFF;
        Put(out, &marker, 2);
        const auto full = static_cast<uint32_t>(length);
        Put(out, &full, 4);
    }
    out.insert(out.end(), s.begin(), s.end());
}

// A cursor that never reads past the end; every read says whether it fitted.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    size_t Left() const { return size - pos; }
    bool Take(void* target, size_t n) {
        // Comparing with what is left, not pos + n with size, cannot overflow; pos never passes
        // size, so Left cannot wrap.
        if (n > Left())
            return false;
        std::memcpy(target, data + pos, n);
        pos += n;
        return true;
    }
};

} // namespace

std::vector<uint8_t> Write(int32_t count, const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    out.reserve(4 + records.size() * (MIN_RECORD_SIZE + 32));
    Put(out, &count, 4);
    for (const Record& r : records) {
        Put(out, &r.definitionId, 4);
        Put(out, r.model, sizeof r.model);
        Put(out, r.texture, sizeof r.texture);
        PutName(out, r.name);
    }
    return out;
}

bool Parse(const uint8_t* data, size_t size, int32_t& count, std::vector<Record>& records, std::string& error) {
    records.clear();
    Cursor in{data, size};
    if (!in.Take(&count, 4)) {
        error = "no count";
        return false;
    }
    // The bytes left drive the loop, not count, so even one stray trailing byte starts a record
    // and fails the parse.
    while (in.Left() > 0) {
        const size_t at = in.pos;
        Record r;
        if (!in.Take(&r.definitionId, 4) || !in.Take(r.model, sizeof r.model) || !in.Take(r.texture, sizeof r.texture)) {
            error = "a record cut short at byte " + std::to_string(at);
            records.clear();
            return false;
        }
        uint8_t shortLength = 0;
        uint32_t length = 0;
        bool fitted = in.Take(&shortLength, 1);
        length = shortLength;
        if (fitted && shortLength == 0xFF) {
            uint16_t wide = 0;
            fitted = in.Take(&wide, 2);
            length = wide;
            if (fitted && wide == 0xFFFF)
                fitted = in.Take(&length, 4);
        }
        // This check must precede the assign, which reads straight from data without Take's bounds
        // test.
        if (!fitted || length > in.Left()) {
            error = "a name longer than the file at byte " + std::to_string(at);
            records.clear();
            return false;
        }
        r.name.assign(reinterpret_cast<const char*>(data + in.pos), length);
        in.pos += length;
        records.push_back(std::move(r));
    }
    return true;
}

} // namespace SwitchPointsFile
