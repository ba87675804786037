/*
 * Copies a collision record to and from a fixed 176-byte image at the caller's offset inside a
 * larger record. Write and Read address the fields through the same constants, so changing one
 * moves the field in both directions and makes images already saved unreadable.
 */
#include "sim/CollisionInfo.h"

namespace {

// Byte offsets from the start of the image. Paired fields hold side 0 first, so side 1's linear
// impulse lies at 72 + 24 = 96.
constexpr unsigned SIDE = 0;
constexpr unsigned COMPONENT_IDS = 4;
constexpr unsigned SECTIONS = 12;
constexpr unsigned POINT = 24;
constexpr unsigned NORMAL = 48;
constexpr unsigned LINEAR_IMPULSES = 72;
constexpr unsigned ANGULAR_IMPULSES = 120;
constexpr unsigned IMPACT_MAGNITUDE = 168;
static_assert(IMPACT_MAGNITUDE + 8 == CollisionInfo::SAVED_SIZE);

} // namespace

void CollisionInfo::Write(RecordWriter& out, unsigned offset) const {
    out.Put<uint32_t>(offset + SIDE, side);
    for (unsigned s = 0; s < 2; ++s) {
        out.Put<uint32_t>(offset + COMPONENT_IDS + 4 * s, componentIds[s].Word());
        out.Put<int32_t>(offset + SECTIONS + 4 * s, sections[s]);
        out.PutXYZ<double>(offset + LINEAR_IMPULSES + 24 * s, linearImpulses[s]);
        out.PutXYZ<double>(offset + ANGULAR_IMPULSES + 24 * s, angularImpulses[s]);
    }
    // The sections end at 20 and the doubles begin at 24; zeroing the gap keeps the image
    // independent of what the buffer held before.
    out.Put<uint32_t>(offset + 20, 0);
    out.PutXYZ<double>(offset + POINT, point);
    out.PutXYZ<double>(offset + NORMAL, normal);
    out.Put<double>(offset + IMPACT_MAGNITUDE, impactMagnitude);
}

void CollisionInfo::Read(const RecordReader& in, unsigned offset) {
    side = in.Get<uint32_t>(offset + SIDE) == 1 ? 1 : 0;
    for (unsigned s = 0; s < 2; ++s) {
        componentIds[s] = ObjId::FromWord(in.Get<uint32_t>(offset + COMPONENT_IDS + 4 * s));
        sections[s] = in.Get<int32_t>(offset + SECTIONS + 4 * s);
        in.GetXYZ<double>(offset + LINEAR_IMPULSES + 24 * s, linearImpulses[s]);
        in.GetXYZ<double>(offset + ANGULAR_IMPULSES + 24 * s, angularImpulses[s]);
    }
    in.GetXYZ<double>(offset + POINT, point);
    in.GetXYZ<double>(offset + NORMAL, normal);
    impactMagnitude = in.Get<double>(offset + IMPACT_MAGNITUDE);
}
