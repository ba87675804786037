// The beacons.def reader and the route check: any bytes either read as 172
// beacon records whose links all name other regions, or are refused; routes
// over accepted records, with any distances, are either proven or refused,
// and never loop.
// fuzz-sources: world/SpaceRegionTables.cpp
// fuzz-seeds: build/game/data/beacons.def
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "world/SpaceRegionTables.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HyperspaceBeaconDefinition beacons[NUMBER_OF_SPACE_REGIONS];
    static TravelDistanceTable distances;
    std::vector<uint8_t> bytes(data, data + size);
    // Short inputs become whole files whose records are the input repeated,
    // each with its own region id, so that the link checks are reached.
    if (size > 0 && size < BeaconFile::FILE_SIZE) {
        bytes.assign(BeaconFile::FILE_SIZE, 0);
        const uint32_t head[2] = {NUMBER_OF_SPACE_REGIONS, HyperspaceBeaconDefinition::RECORD_SIZE};
        std::memcpy(bytes.data(), head, 8);
        for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
            uint8_t* record = bytes.data() + 8 + i * HyperspaceBeaconDefinition::RECORD_SIZE;
            for (unsigned b = 0; b < HyperspaceBeaconDefinition::OFFSET_REGION_ID; ++b)
                record[b] = data[(i * 7 + b) % size];
            const int32_t id = i;
            std::memcpy(record + HyperspaceBeaconDefinition::OFFSET_REGION_ID, &id, 4);
        }
    }
    std::string error;
    if (!BeaconFile::Parse(bytes.data(), bytes.size(), beacons, error))
        return 0;
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = 0; j < NUMBER_OF_SPACE_REGIONS; ++j)
            distances[i][j] = static_cast<double>(data[(i * 13 + j) % size]);
    BeaconFile::CheckRoutes(beacons, distances, error);
    return 0;
}
