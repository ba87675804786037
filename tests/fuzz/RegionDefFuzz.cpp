// The region.def reader: any bytes either read as 172 region records, each
// with a terminated background name and at most three lights, or are refused
// with a reason. A refused file leaves the table as it was.
// fuzz-sources: world/SpaceRegionTables.cpp
// fuzz-seeds: build/game/data/region.def
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "world/SpaceRegionTables.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SpaceRegionDefinition regions[NUMBER_OF_SPACE_REGIONS];
    std::string error;
    // A file of the right length is built from the input so that the fuzzer
    // reaches the records, not only the length check.
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 8 && size < SpaceRegionFile::FILE_SIZE && data[0] == 'R') {
        bytes.resize(SpaceRegionFile::FILE_SIZE);
        const uint32_t head[2] = {NUMBER_OF_SPACE_REGIONS, SpaceRegionFile::TABLE_SIZE};
        std::memcpy(bytes.data(), head, 8);
    }
    if (!SpaceRegionFile::Parse(bytes.data(), bytes.size(), regions, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    for (const SpaceRegionDefinition& region : regions)
        if (region.numberOfLights > SpaceRegionDefinition::MAX_LIGHTS ||
            std::memchr(region.nebulaName, 0, sizeof region.nebulaName) == nullptr)
            __builtin_trap();
    return 0;
}
