/*
 * Validates a resource's raw bytes and gives back either its parsed header or the reason for
 * refusal.
 */
#include <cstring>

#include "render/model/SurfaceResource.h"

namespace {
uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

const char* CheckSurfaceResource(const uint8_t* bytes, size_t size, SurfaceHeader* out) {
    if (size < SurfaceHeader::SIZE) return "shorter than its header";
    if (Word(bytes) != SurfaceHeader::MAGIC) return "no 0xEEEEEEEE at its start";
    SurfaceHeader h{Word(bytes + 4), Word(bytes + 8), Word(bytes + 12)};
    if (h.sizeClass > 6) return "size class beyond 6";
    // Class 2 allows at most 256 >> 2 = 64 pixels; the last test admits only powers of two.
    if (h.width != h.height || h.width < 4 || h.width > (256u >> h.sizeClass) || (h.width & (h.width - 1)))
        return "not a square of 4 to 256 pixels";
    // A 64 by 64 level needs 16 * 16 * 8 = 2048 bytes.
    if (size - SurfaceHeader::SIZE < size_t(h.width / 4) * (h.height / 4) * 8) return "fewer pixels than its size";
    if (out) *out = h;
    return nullptr;
}
