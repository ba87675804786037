#pragma once
// The framing of objects.def and weapons.def: a header word (the sum of the
// record sizes, exclusive-or the number of types), then one entry per type in
// type order: a checksum word (objects.def only), a size word and the record.
// A type without a registered definition (in a program that registers only
// some) has an entry of size 0 and no record. The reader checks the framing
// against the sizes the registered definitions give; what the records hold is
// the definitions' business.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DefinitionFile {

struct Entry {
    uint32_t checksum = 0;
    uint32_t size = 0;
    const uint8_t* record = nullptr; // null for an empty entry
};

enum class Refusal {
    None,
    Header,    // the header word is not the expected one
    Size,      // the size word of `type` is not its definition's size
    Truncated, // the file ends inside the entry of `type`
};

struct Contents {
    Refusal refusal = Refusal::None;
    int type = -1;
    std::vector<Entry> entries;
};

// The header a file of records of these sizes has.
uint32_t Header(const std::vector<unsigned>& sizes);
// Reads the framing; stops at the first refusal.
Contents Read(const uint8_t* bytes, size_t size, const std::vector<unsigned>& expectedSizes, bool withChecksums);

} // namespace DefinitionFile
