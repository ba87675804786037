#pragma once
// Small pieces the concrete behaviours share: the start of a flying
// behaviour's cycle, the fields' placeholder values and the read and write
// of vectors and doubles as single items.
#include <limits>

#include "foundation/DataBuffer.h"
#include "foundation/Vector3d.h"

class AIBehaviorBaseNav;
class AIPhysicalController;
class Ship;

namespace behavior_frame {

inline constexpr double LARGEST = std::numeric_limits<double>::max();
// Placeholders of a point not yet known: far beyond any weapon's reach.
inline Vector3d<double> FarAbove() { return Vector3d<double>(0, LARGEST, 0); }
inline Vector3d<double> FarBelow() { return Vector3d<double>(0, -LARGEST, 0); }
// A targeting error that no fire threshold accepts.
inline Vector3d<double> NoAim() { return Vector3d<double>(LARGEST, LARGEST, LARGEST); }

inline void WriteVector(DataBuffer* buffer, const Vector3d<double>& v) { buffer->WriteData(&v, sizeof v); }
inline void WriteDouble(DataBuffer* buffer, double d) { buffer->WriteData(&d, sizeof d); }
inline void WriteFloat(DataBuffer* buffer, float f) { buffer->Write(f, 4); }
inline void WriteBool(DataBuffer* buffer, bool b) { buffer->WriteChar(b ? 1 : 0, 1); }
inline Vector3d<double> ReadVector(DataBuffer* buffer) {
    Vector3d<double> v;
    buffer->Read(v);
    return v;
}
inline double ReadDouble(DataBuffer* buffer) {
    double d = 0;
    buffer->Read(d);
    return d;
}
inline float ReadFloat(DataBuffer* buffer) {
    float f = 0;
    buffer->Read(f);
    return f;
}
inline bool ReadBool(DataBuffer* buffer) {
    char c = 0;
    buffer->Read(c);
    return c != 0;
}

// The opening of every flying behaviour's cycle: asserts an enabled
// controller and a working behaviour, then ends the behaviour (false) when
// its lifetime is over (with the time-out trace when traced is set) or the
// controller may not navigate; otherwise loads the helm in force and
// answers true.
bool BeginFlyingCycle(AIBehaviorBaseNav* behavior, AIPhysicalController* controller, bool traced = true);

// The world point of the owner's slot in its formation: the leader's slot
// offset carried by the leader's heading in a frame whose first axis stays
// at right angles to levelAxis (the roll is not followed). Without a
// superior, a formation leader or one that exists, the owner's next
// position. A leader heading along levelAxis, either way, places the slot
// with its own transform: no level frame is defined there.
Vector3d<double> FormationSlotInLevelFrame(Ship* owner, const Vector3d<double>& levelAxis);

// A band of range radii that a working attack behaviour can use.
inline bool BandIsSound(float minimum, float maximum) { return minimum > 0.0f && maximum > minimum; }

} // namespace behavior_frame
