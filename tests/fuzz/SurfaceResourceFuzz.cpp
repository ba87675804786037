// The texture-level resource check: whatever the bytes, an accepted header
// names a square of 4 to 256 pixels that fits its size class, with at least
// the pixels of a DXT1 level of that size behind it.
// fuzz-sources: render/model/SurfaceHeader.cpp
#include <cstddef>
#include <cstdint>

#include "render/model/SurfaceResource.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SurfaceHeader h;
    if (CheckSurfaceResource(data, size, &h) == nullptr) {
        if (h.sizeClass > 6 || h.width != h.height || h.width < 4 || h.width > (256u >> h.sizeClass)) __builtin_trap();
        if (size - SurfaceHeader::SIZE < size_t(h.width / 4) * (h.height / 4) * 8) __builtin_trap();
    }
    return 0;
}
