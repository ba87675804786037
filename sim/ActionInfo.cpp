/*
 * Reads and writes a parameter record's type, its only stored item here.
 */
#include "sim/ActionInfo.h"

#include "foundation/DataBuffer.h"

ActionInfo::ActionInfo(DataBuffer* buffer) { buffer->Read(type); }

void ActionInfo::Write(DataBuffer* buffer) const { buffer->Write(type, 4); }
