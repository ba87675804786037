/*
 * Copies one damage section between its fields and the 216 bytes of a record that begin at offset.
 * Read and Write go through the same fields at the same header offsets, so a change to one needs
 * the matching change in the other, or the data no longer survives a round trip.
 */
#include "world/DamageSection.h"

#include "world/RecordForms.h"

void DamageSection::Read(const RecordReader& data, unsigned offset) {
    sectionType = data.Get<int32_t>(offset + OFFSET_SECTION_TYPE);
    // With offset 1000 the words come from bytes 1004, 1008 and 1012.
    for (int i = 0; i < 3; ++i)
        words[i] = data.Get<int32_t>(offset + OFFSET_WORDS + 4 * i);
    data.GetXYZ<double>(offset + OFFSET_FIRST_VECTOR, firstVector);
    transform = GetMatrix(data, offset + OFFSET_TRANSFORM);
    value = data.Get<int32_t>(offset + OFFSET_VALUE);
    data.GetXYZ<double>(offset + OFFSET_SECOND_VECTOR, secondVector);
    for (int i = 0; i < 4; ++i)
        moreWords[i] = data.Get<int32_t>(offset + OFFSET_MORE_WORDS + 4 * i);
    data.GetXYZ<double>(offset + OFFSET_THIRD_VECTOR, thirdVector);
}

void DamageSection::Write(RecordWriter& record, unsigned offset) const {
    record.Put<int32_t>(offset + OFFSET_SECTION_TYPE, sectionType);
    for (int i = 0; i < 3; ++i)
        record.Put<int32_t>(offset + OFFSET_WORDS + 4 * i, words[i]);
    record.PutXYZ<double>(offset + OFFSET_FIRST_VECTOR, firstVector);
    PutMatrix(record, offset + OFFSET_TRANSFORM, transform);
    // Bytes 148 to 151 behind this word are not written and keep what the record image held.
    record.Put<int32_t>(offset + OFFSET_VALUE, value);
    record.PutXYZ<double>(offset + OFFSET_SECOND_VECTOR, secondVector);
    for (int i = 0; i < 4; ++i)
        record.Put<int32_t>(offset + OFFSET_MORE_WORDS + 4 * i, moreWords[i]);
    record.PutXYZ<double>(offset + OFFSET_THIRD_VECTOR, thirdVector);
}
