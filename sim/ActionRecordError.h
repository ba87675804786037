#pragma once
// A sendable record whose items are well framed but whose values cannot be
// (an unknown event type, a null or foreign id where a thing must be named).
// Records from peers and recordings are read from a checked buffer, whose
// reader catches this with the framing faults and drops the record; our own
// records never hold such values, so there it is an assertion.
#include "foundation/DataBuffer.h"

class ActionRecordError : public DataBufferError {
public:
    using DataBufferError::DataBufferError;
};

// Refuses a record: throws on a checked buffer, asserts the text otherwise.
[[noreturn]] void RefuseRecord(const DataBuffer* buffer, const char* text);
