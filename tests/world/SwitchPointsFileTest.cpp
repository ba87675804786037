// The switch points file's framing: what the viewer writes reads back the
// same, and a file whose records or names run past its end is refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "world/SwitchPointsFile.h"

namespace {

// Gives each slot of an array its own value, so that floats swapped or shifted within an array
// show up when the records are compared.
SwitchPointsFile::Record Named(int id, std::string name) {
    SwitchPointsFile::Record r;
    r.definitionId = id;
    for (int i = 0; i < 5; ++i) r.model[i] = 0.5f / float(i + 1);
    for (int i = 0; i < 4; ++i) r.texture[i] = 0.25f * float(i);
    r.name = std::move(name);
    return r;
}

TEST(SwitchPointsFile, WhatIsWrittenReadsBackWithNamesOfEveryLengthForm) {
    // The names have 12, 0, 300 and 70000 characters. The first two lengths fit in one byte, 300
    // needs the 16-bit form, and 70000 is above 65535 and so needs the 32-bit form.
    const std::vector<SwitchPointsFile::Record> written = {Named(511000, "Fighter Mk I"), Named(7, ""),
                                                           Named(8, std::string(300, 'x')),
                                                           Named(9, std::string(70000, 'y'))};
    const std::vector<uint8_t> bytes = SwitchPointsFile::Write(142, written);
    int32_t count = 0;
    std::vector<SwitchPointsFile::Record> read;
    std::string error;
    ASSERT_TRUE(SwitchPointsFile::Parse(bytes.data(), bytes.size(), count, read, error)) << error;
    EXPECT_EQ(142, count);
    ASSERT_EQ(written.size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(written[i].definitionId, read[i].definitionId);
        // Compared bit for bit, since the floats are stored and not recomputed; no rounding is
        // allowed for.
        EXPECT_EQ(0, std::memcmp(written[i].model, read[i].model, sizeof read[i].model));
        EXPECT_EQ(0, std::memcmp(written[i].texture, read[i].texture, sizeof read[i].texture));
        EXPECT_EQ(written[i].name, read[i].name);
    }
    // The archive's string forms: one byte, 0xFF + 16 bits, 0xFF 0xFFFF + 32 bits.
    const size_t second = 4 + 41 + 12;
    // A record has 40 bytes before its name: the id (4), five floats (20) and four floats (16).
    // The second record starts at 57, after the count and a first record of 40 + 1 + 12 bytes, so
    // its zero name length is at 97. The third starts at 98, with its 0xFF at 138.
    EXPECT_EQ(0, bytes[second + 40]);
    EXPECT_EQ(0xFF, bytes[second + 41 + 40]);
}

TEST(SwitchPointsFile, LengthsBeyondTheBytesLeftRefuseTheWholeFile) {
    const std::vector<uint8_t> good = SwitchPointsFile::Write(142, {Named(1, "Station"), Named(2, "Gate")});
    // The tail follows two whole records, so a parser that kept what it had read before the error
    // would fail the check for an empty list.
    auto withTail = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> b = good;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    std::vector<uint8_t> record(40, 0);
    // Adds a zeroed 40-byte record and then the given length bytes. {0xFF, 0x00, 0x01} announces
    // 256 characters with none following.
    auto named = [&](std::vector<uint8_t> length) {
        std::vector<uint8_t> r = record;
        r.insert(r.end(), length.begin(), length.end());
        return withTail(r);
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no count", {1, 2}},
        {"a record cut short", withTail({1, 2, 3, 4, 5})},
        {"a record without its name", withTail(record)},
        {"a short name past the end", named({5, 'a', 'b'})},
        {"a 16-bit length past the end", named({0xFF, 0x00, 0x01})},
        {"a 32-bit length of 4 GB", named({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"a 32-bit length cut short", named({0xFF, 0xFF, 0xFF, 0x01})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t count = 0;
        std::vector<SwitchPointsFile::Record> read;
        std::string error;
        EXPECT_FALSE(SwitchPointsFile::Parse(c.bytes.data(), c.bytes.size(), count, read, error));
        EXPECT_TRUE(read.empty()) << "nothing of a bad file is applied";
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
