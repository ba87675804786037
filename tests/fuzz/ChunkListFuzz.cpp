// The ".chl" chunk list and chunk file readers: any text either reads as at
// most ten chunk file names that stay inside the model directory (and as a
// chunk with at least one sub-system and a finite scale and centre), or is
// refused with a reason.
// fuzz-sources: world/FallApartRules.cpp platform/sys/Files.cpp
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/FallApartRules.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
void Trace(unsigned, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    std::string error;
    if (ParseChunkList(text, &names, &error)) {
        if (names.size() > size_t(MAX_FALL_APART_CHUNKS)) __builtin_trap();
        for (const std::string& name : names)
            if (name.empty() || name.size() > FALL_APART_TOKEN_LIMIT || name.find('/') != std::string::npos ||
                name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
                __builtin_trap();
    } else if (error.empty() || !names.empty()) {
        __builtin_trap();
    }
    FallApartChunkRecord chunk;
    error.clear();
    if (ParseChunkFile(text, &chunk, &error)) {
        if (chunk.subSystems.empty() || !std::isfinite(chunk.scale) || !std::isfinite(chunk.centre.x) ||
            !std::isfinite(chunk.centre.y) || !std::isfinite(chunk.centre.z))
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
