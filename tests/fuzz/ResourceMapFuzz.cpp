// The master-map parser: any text either parses or is refused with a
// ResourceMapError; nothing else may happen.
// fuzz-sources: foundation/ResourceMap.cpp foundation/ResourceTypes.cpp platform/sys/Files.cpp
// fuzz-seeds: build/game/data/meridanemaster.map build/game/patch/*.map
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/ResourceMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ResourceMap map = ParseResourceMap(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.map");
        // What parsed is within the bounds the loader relies on.
        if (map.records.size() > size_t(RESOURCE_TYPE_COUNT))
            __builtin_trap();
        for (const ResourceRecord& record : map.records)
            for (const ResourceHeader& h : record.headers)
                if (h.patch_file_name.size() > MAX_PATCH_FILE_NAME || (h.valid && h.resource_file_index >= map.hdStreams.size()))
                    __builtin_trap();
    } catch (const ResourceMapError&) {
    }
    return 0;
}
