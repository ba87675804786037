// The fall-apart chunk list and chunk file readers: any text either reads as
// a count with at most ten file names, or as a chunk with as many sub-systems
// as its text holds, or is refused with a reason; names that leave the model
// directory are told apart.
// fuzz-sources: world/ChunkListReader.cpp
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/ChunkListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    unsigned long count = 0;
    std::vector<std::string> names;
    std::string error;
    if (ChunkListReader::ReadList(text, 10, count, names, error)) {
        if (names.size() > 10 || names.size() > count) __builtin_trap();
        for (const std::string& name : names) {
            if (name.size() > ChunkListReader::MAX_TOKEN) __builtin_trap();
            ChunkListReader::IsPlainFileName(name);
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    FallApartChunk chunk;
    error.clear();
    if (ChunkListReader::ReadChunk(text, chunk, error)) {
        if (chunk.subSystems.size() > size) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
