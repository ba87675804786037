#pragma once
// The AI's records come back from saved states and recordings: a count, id
// or type number that cannot be what the AI wrote refuses the record, as an
// error on a checked buffer (the restore or the playback is refused) and as
// the end of the program otherwise, and is never used to index a table.
#include <string>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"

[[noreturn]] inline void RefuseAIRecord(DataBuffer* buffer, const std::string& what) {
    if (buffer->IsChecked())
        throw DataBufferError(what);
    ReleaseFatal("Corrupt AI record: %s", what.c_str());
}

// The bytes a reader may still take from a buffer.
inline unsigned AIRecordBytesLeft(const DataBuffer* buffer) {
    return buffer->IsReading() ? buffer->StoredDataSize() - buffer->DataRead() : buffer->StoredDataSize();
}
