/*
 * Packs a pilot's controls into six bytes and unpacks them. Both setters build the new byte,
 * compare it with the stored one, store it and then raise the changed bit if they differed.
 */
#include "sim/Helm.h"

#include <cmath>
#include <cstring>

#include "foundation/Assert.h"

namespace {

constexpr double AXIS_STEPS = 127.0;
constexpr uint8_t RESERVED_BITS = 0xC0;

// Truncation rounds towards zero: 0.5 gives 63.5 and is stored as 63, and -0.5 as -63, so both
// directions behave alike.
int8_t AxisByte(double t) { return static_cast<int8_t>(std::trunc(AXIS_STEPS * t)); }

} // namespace

Helm::Helm() : bytes{} {}

Helm Helm::FromBytes(const uint8_t in[SIZE]) {
    Helm helm;
    std::memcpy(helm.bytes, in, SIZE);
    helm.bytes[1] &= uint8_t(~RESERVED_BITS);
    for (int axis = PITCH; axis <= THROTTLE; ++axis)
        if (static_cast<int8_t>(helm.bytes[axis]) == INT8_MIN)
            helm.bytes[axis] = static_cast<uint8_t>(int8_t(-127));
    return helm;
}

void Helm::ToBytes(uint8_t out[SIZE]) const { std::memcpy(out, bytes, SIZE); }

void Helm::SetAxis(Axis axis, double t) {
    ASSERT(fabs(t)<=1.0);
    const uint8_t stored = static_cast<uint8_t>(AxisByte(t));
    const bool differs = stored != bytes[axis];
    bytes[axis] = stored;
    MarkChanged(differs);
}

double Helm::GetAxis(Axis axis) const {
    const int8_t stored = static_cast<int8_t>(bytes[axis]);
    return (stored == INT8_MIN ? -127 : stored) / AXIS_STEPS;
}

// Bits of the value above the mask are dropped: a lateral slide of 5 with mask 3 is stored as 1,
// in bit 4.
void Helm::SetBits(int byte, int shift, unsigned mask, unsigned value) {
    const uint8_t cleared = uint8_t(bytes[byte] & ~(mask << shift));
    const uint8_t stored = uint8_t(cleared | ((value & mask) << shift));
    const bool differs = stored != bytes[byte];
    bytes[byte] = stored;
    MarkChanged(differs);
}

void PlayerHelm::ToBytes(uint8_t out[SIZE]) const {
    helm.ToBytes(out);
    std::memset(out + Helm::SIZE, 0, sizeof reserved);
}
