#pragma once
// One bay of a carrier's definition (a capital ship's or the station
// cylinder's): its door and where it sits, 216 bytes in the definition's
// record; and the one way every carrier builds its bays from those records.
#include <cstdint>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"

class PhysicalThing;
class RecordReader;
class RecordWriter;

struct BayPlacement {
    static constexpr unsigned OFFSET_HAS_DOOR = 0;
    static constexpr unsigned OFFSET_DOOR_TYPE = 4;
    static constexpr unsigned OFFSET_DOOR_STATE = 8;
    static constexpr unsigned OFFSET_DOOR_AXIS = 12;
    static constexpr unsigned OFFSET_DOOR_OFFSET = 16;
    static constexpr unsigned OFFSET_BAY_TRANSFORM = 40;
    static constexpr unsigned OFFSET_SET_ID = 144;
    static constexpr unsigned OFFSET_BAY_VECTOR = 152;
    static constexpr unsigned OFFSET_BAY_VALUE_1 = 176;
    static constexpr unsigned OFFSET_BAY_VALUE_2 = 180;
    static constexpr unsigned OFFSET_BAY_VALUE_3 = 184;
    static constexpr unsigned OFFSET_BAY_VALUE_4 = 188;
    static constexpr unsigned OFFSET_BAY_VECTOR_2 = 192;
    static constexpr unsigned RECORD_SIZE = 216;
    static_assert(OFFSET_BAY_VECTOR_2 + 24 == RECORD_SIZE);

    bool hasDoor = true;
    int32_t doorType = -1;
    int32_t doorState = 3; // closed
    int32_t doorAxis = 1;
    Vector3d<double> doorOffset{0, 0, 0};
    QevDoubleMatrix bayTransform;
    uint32_t setId = 0;
    Vector3d<double> bayVector{0, 0, 0};
    uint32_t bayValue1 = 0;
    uint32_t bayValue2 = 0;
    uint32_t bayValue3 = 0;
    int32_t bayValue4 = -1;
    Vector3d<double> bayVector2{0, 0, 0};

    // The record as a definition starts it before loading: every byte 0.
    static BayPlacement Zeroed();

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;
};

// Builds the first `count` bays of `placements` as components of `carrier`
// (each registers with the carrier's bay watcher as it is attached), with a
// double door where a bay's record gives one: `hasDoor` set and a door type
// other than -1. The bays and doors take component ids of the object
// array's current base, which must be the carrier's root.
void AddPlacedBays(PhysicalThing& carrier, const BayPlacement* placements, int count);
