#pragma once
// What the ship tasks share: the checks after a behaviour is installed, and
// the read and write of their fields as single items.
#include "ai/AITask.h"
#include "foundation/DataBuffer.h"
#include "foundation/Vector3d.h"

class AIPhysicalController;

namespace task_frame {

// Asserts a behaviour of the category is installed and valid, and answers
// its validity (false when there is none).
bool Installed(AITask* task, AIPhysicalController* controller, int category, const char* categoryText);

inline void WriteVector(DataBuffer* buffer, const Vector3d<double>& v) { buffer->WriteData(&v, sizeof v); }
inline void WriteDouble(DataBuffer* buffer, double d) { buffer->WriteData(&d, sizeof d); }
inline void WriteBool(DataBuffer* buffer, bool b) { buffer->WriteChar(b ? 1 : 0, 1); }
template <class T>
T ReadItem(DataBuffer* buffer) {
    T value{};
    buffer->Read(value);
    return value;
}
inline bool ReadBool(DataBuffer* buffer) { return ReadItem<char>(buffer) != 0; }

} // namespace task_frame
