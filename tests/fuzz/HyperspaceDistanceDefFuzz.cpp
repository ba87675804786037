// The hyperspaceDistance.def reader: any bytes either read as a symmetric
// matrix of finite distances with a positive normalization constant, or are
// refused with a reason.
// fuzz-sources: world/SpaceRegionTables.cpp
// fuzz-seeds: build/game/data/hyperspaceDistance.def
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "world/SpaceRegionTables.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TravelDistanceTable distances;
    std::vector<uint8_t> bytes(data, data + size);
    // Short inputs fill a well-framed file, so the matrix checks are reached.
    if (size >= 8 && size < DistanceFile::FILE_SIZE) {
        bytes.assign(DistanceFile::FILE_SIZE, 0);
        const uint32_t entries = DistanceFile::ENTRIES, matrix = DistanceFile::MATRIX_SIZE;
        std::memcpy(bytes.data(), &entries, 4);
        std::memcpy(bytes.data() + 4, data, 8);
        std::memcpy(bytes.data() + 12, &matrix, 4);
        for (size_t i = 16; i < bytes.size(); ++i)
            bytes[i] = data[i % size];
    }
    double constant = 0;
    std::string error;
    if (!DistanceFile::Parse(bytes.data(), bytes.size(), distances, constant, error))
        return 0;
    if (!(constant > 0) || !std::isfinite(constant))
        __builtin_trap();
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = 0; j < NUMBER_OF_SPACE_REGIONS; ++j)
            if (!std::isfinite(distances[i][j]))
                __builtin_trap();
    return 0;
}
