// Recordings and frame packets read back: any bytes either fail to load or
// load into a buffer whose chunks can be walked at every depth without a
// check firing and without the cursor leaving the content. Any assertion or
// fatal error reached here is a fault.
// fuzz-sources: foundation/DataBuffer.cpp foundation/RiffDataBuffer.cpp
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/RiffDataBuffer.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

namespace {

void Walk(RiffDataBuffer& buffer, int depth) {
    for (int type = 0; type < 4; ++type) {
        for (bool found = buffer.FindFirstChunk(type); found; found = buffer.FindNextChunk(type)) {
            buffer.BeginReadChunk(type);
            if (depth < 4) Walk(buffer, depth + 1);
            buffer.EndReadChunk();
            if (buffer.DataRead() > buffer.StoredDataSize()) __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    FILE* file = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (file == nullptr) return 0;
    RiffDataBuffer buffer;
    while (buffer.Load(file)) Walk(buffer, 0);
    std::fclose(file);
    return 0;
}
