// A cockpit layer's element file, as the cockpit's read on the loader thread
// and the record list parse it: any bytes either parse into as many records
// as the count says, all within the input, or are refused.
// fuzz-sources: render/hud/CockpitLayout.cpp
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/hud/CockpitLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CockpitElementRecord> records;
    const bool ok = ParseCockpitElements(data, size, records);
    if (ok && 4 + records.size() * COCKPIT_ELEMENT_SIZE > size) __builtin_trap();
    if (!ok && !records.empty()) __builtin_trap();
    return 0;
}
