/*
 * Moves a missile rack's definition between its record and its fields. Reading clamps the missile
 * count into range, so a record written afterwards carries the clamped number, while all eight
 * list entries are copied both ways whatever the count says.
 */
#include "objects/MissileRackDefinition.h"

#include <algorithm>

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"

namespace {
MissileRackDefinition vaneMissileRackDef(38, 512099);
} // namespace

void MissileRackDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    numMissiles = data.Get<int32_t>(OFFSET_NUM_MISSILES);
    // The trace runs before the clamp so that it can show the count as read: 11 is kept as 8, -1
    // as 0.
    if (numMissiles < 0 || numMissiles > MAX_NUM_MISSILES_PER_RACK) {
        Trace(TRACE_SIM, "Missile rack of type %d lists %d missiles: it holds %d\n", exactType, numMissiles,
              std::clamp(numMissiles, 0, MAX_NUM_MISSILES_PER_RACK));
        numMissiles = std::clamp(numMissiles, 0, MAX_NUM_MISSILES_PER_RACK);
    }
    for (int i = 0; i < MAX_NUM_MISSILES_PER_RACK; ++i) {
        // Entry 7 starts at 8272 + 7 * 32 = 8496 and ends at 8528, the record's size.
        const unsigned at = OFFSET_MISSILE_INFO + i * MissileInfo::RECORD_SIZE;
        missileInfo[i].missileType = data.Get<int32_t>(at + MissileInfo::OFFSET_MISSILE_TYPE);
        data.GetXYZ<double>(at + MissileInfo::OFFSET_POSITION, missileInfo[i].position);
    }
    data.GetXYZ<double>(OFFSET_SPIN, spin);
    data.GetXYZ<double>(OFFSET_SECOND_VECTOR, secondVector);
    MoveableDefinition::CopyFrom(data);
}

void MissileRackDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.PutXYZ<double>(OFFSET_SPIN, spin);
    record.PutXYZ<double>(OFFSET_SECOND_VECTOR, secondVector);
    record.Put<int32_t>(OFFSET_NUM_MISSILES, numMissiles);
    for (int i = 0; i < MAX_NUM_MISSILES_PER_RACK; ++i) {
        const unsigned at = OFFSET_MISSILE_INFO + i * MissileInfo::RECORD_SIZE;
        record.PutXYZ<double>(at + MissileInfo::OFFSET_POSITION, missileInfo[i].position);
        record.Put<int32_t>(at + MissileInfo::OFFSET_MISSILE_TYPE, missileInfo[i].missileType);
    }
}

// The field is public and can change after reading, so the bound is applied again here.
int MissileRackDefinition::MissileCount() const { return std::clamp(int(numMissiles), 0, MAX_NUM_MISSILES_PER_RACK); }
