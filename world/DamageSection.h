#pragma once
// The record of one damage section of a physical definition, 216 bytes in
// the definition file. Its fields are stored and copied whole; the physical
// things give them their meaning.
#include <cstdint>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/RecordImage.h"
#include "foundation/Vector3d.h"

struct DamageSection {
    static constexpr unsigned OFFSET_SECTION_TYPE = 0;
    static constexpr unsigned OFFSET_WORDS = 4;
    static constexpr unsigned OFFSET_FIRST_VECTOR = 16;
    static constexpr unsigned OFFSET_TRANSFORM = 40;
    static constexpr unsigned OFFSET_VALUE = 144;
    // Bytes 148..151 are filler before the next double.
    static constexpr unsigned OFFSET_SECOND_VECTOR = 152;
    static constexpr unsigned OFFSET_MORE_WORDS = 176;
    static constexpr unsigned OFFSET_THIRD_VECTOR = 192;
    static constexpr unsigned RECORD_SIZE = 216;
    static_assert(OFFSET_TRANSFORM + 104 == OFFSET_VALUE);
    static_assert(OFFSET_THIRD_VECTOR + 24 == RECORD_SIZE);

    int32_t sectionType = 0;
    int32_t words[3] = {};
    Vector3d<double> firstVector{0, 0, 0};
    QevDoubleMatrix transform;
    int32_t value = 0;
    Vector3d<double> secondVector{0, 0, 0};
    int32_t moreWords[4] = {};
    Vector3d<double> thirdVector{0, 0, 0};

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;
};
