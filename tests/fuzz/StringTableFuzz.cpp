// The ".sdb" reader: any bytes either read as a table or are refused with an
// ArchiveError; nothing else may happen.
// fuzz-sources: foundation/StringTable.cpp platform/archive/Archive.cpp platform/sys/Files.cpp
// fuzz-seeds: build/game/data/*.sdb
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/StringTable.h"
#include "platform/archive/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::Archive ar(std::vector<uint8_t>(data, data + size), "fuzz.sdb");
    StringTable table;
    try {
        ar >> table;
        if (table.keys.size() != table.tableSize || table.values.size() != table.tableSize)
            __builtin_trap();
    } catch (const plat::ArchiveError&) {
    }
    return 0;
}
