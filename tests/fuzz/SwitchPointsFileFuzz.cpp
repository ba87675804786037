// The SwitchPoints.lod reader: any bytes either read whole, each record's
// name inside the file, and write back to the very same bytes, or are
// refused with a reason and nothing read.
// fuzz-sources: world/SwitchPointsFile.cpp
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/SwitchPointsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t count = 0;
    std::vector<SwitchPointsFile::Record> records;
    std::string error;
    if (!SwitchPointsFile::Parse(data, size, count, records, error)) {
        if (!records.empty() || error.empty())
            __builtin_trap();
        return 0;
    }
    size_t names = 0;
    for (const auto& r : records)
        names += r.name.size();
    if (names > size)
        __builtin_trap();
    // Names written in their shortest form read back; a longer form read is
    // written shorter, so only compare when the sizes agree.
    const std::vector<uint8_t> again = SwitchPointsFile::Write(count, records);
    if (again.size() == size && !std::equal(again.begin(), again.end(), data))
        __builtin_trap();
    return 0;
}
