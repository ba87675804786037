#include "sim/MeleeScenario.h"

#include <cstdint>

#include "foundation/DataBuffer.h"

// The layout's records come with the melee scenario's own classes; until
// then the layout is empty.
void WriteMeleeLayout(DataBuffer* buffer) { buffer->Write(int32_t(-1), 4); }
