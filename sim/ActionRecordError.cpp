#include "sim/ActionRecordError.h"

#include "foundation/AssertAs.h"

void RefuseRecord(const DataBuffer* buffer, const char* text) {
    if (buffer->IsChecked())
        throw ActionRecordError(text);
    ASSERT_AS(false, text);
    throw ActionRecordError(text); // after "continue" the record is still refused
}
