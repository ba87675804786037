/*
 * Carries the motion limits, turn rates and jets of a moveable object between a binary record and
 * its fields, and derives further values from them. CopyFrom loads the authored values, Prepare
 * computes the working limits and inverse rates, and WriteRecord stores both kinds. Prepare
 * therefore has to run after CopyFrom and before WriteRecord, or the derived values written will
 * not match the loaded ones.
 */
#include "world/MoveableDefinition.h"

// The offset is the start of this entry within the whole record; the field offsets count from
// there. Write must use the same layout.
void JetEntry::Read(const RecordReader& data, unsigned offset) {
    jetType = data.Get<int32_t>(offset + OFFSET_TYPE);
    flag = data.Get<uint8_t>(offset + OFFSET_FLAG);
    data.GetXYZ<float>(offset + OFFSET_FIRST, first);
    data.GetXYZ<float>(offset + OFFSET_SECOND, second);
}

void JetEntry::Write(RecordWriter& record, unsigned offset) const {
    record.Put<int32_t>(offset + OFFSET_TYPE, jetType);
    record.Put<uint8_t>(offset + OFFSET_FLAG, flag);
    record.PutXYZ<float>(offset + OFFSET_FIRST, first);
    record.PutXYZ<float>(offset + OFFSET_SECOND, second);
}

MoveableDefinition::MoveableDefinition(int exactType, int definitionId) : PhysicalDefinition(exactType, definitionId) {}

void MoveableDefinition::CopyFrom(const RecordReader& data) {
    baseMaxAcceleration = data.Get<double>(OFFSET_BASE_MAX_ACCELERATION);
    baseMaxSpeed = data.Get<double>(OFFSET_BASE_MAX_SPEED);
    maxYawRate = data.Get<double>(OFFSET_MAX_YAW_RATE);
    maxPitchRate = data.Get<double>(OFFSET_MAX_PITCH_RATE);
    maxRollRate = data.Get<double>(OFFSET_MAX_ROLL_RATE);
    jetStrengthX = data.Get<double>(OFFSET_JET_STRENGTH_X);
    jetStrengthZ = data.Get<double>(OFFSET_JET_STRENGTH_Z);
    jetStrengthY = data.Get<double>(OFFSET_JET_STRENGTH_Y);
    jetBehaviour = data.Get<int32_t>(OFFSET_JET_BEHAVIOUR);
    // Entries lie back to back: entry 2 starts two record sizes after the first.
    for (int i = 0; i < NUM_JETS; ++i)
        jets[i].Read(data, OFFSET_JETS + i * JetEntry::RECORD_SIZE);
    PhysicalDefinition::CopyFrom(data);
}

namespace {
// A rate of zero or below yields 0 instead of a division by zero; a rate of 0.05 yields 20.
double InverseRate(double rate) { return rate > 0 ? 1.0 / rate : 0.0; }
} // namespace

void MoveableDefinition::Prepare() {
    PhysicalDefinition::Prepare();
    // Normal and hyperspace limits both start from the base values. Running Prepare again
    // overwrites any change made to them since.
    maxSpeed = hyperspaceMaxSpeed = baseMaxSpeed;
    maxAcceleration = hyperspaceMaxAcceleration = baseMaxAcceleration;
    inverseYawRate = InverseRate(maxYawRate);
    inversePitchRate = InverseRate(maxPitchRate);
    inverseRollRate = InverseRate(maxRollRate);
}

void MoveableDefinition::WriteRecord(RecordWriter& record) const {
    PhysicalDefinition::WriteRecord(record);
    record.Put<double>(OFFSET_MAX_YAW_RATE, maxYawRate);
    record.Put<double>(OFFSET_MAX_PITCH_RATE, maxPitchRate);
    record.Put<double>(OFFSET_MAX_ROLL_RATE, maxRollRate);
    // The inverse rates are written but not read back by CopyFrom; Prepare computes them anew.
    record.Put<double>(OFFSET_INVERSE_YAW_RATE, inverseYawRate);
    record.Put<double>(OFFSET_INVERSE_PITCH_RATE, inversePitchRate);
    record.Put<double>(OFFSET_INVERSE_ROLL_RATE, inverseRollRate);
    record.Put<double>(OFFSET_JET_STRENGTH_X, jetStrengthX);
    record.Put<double>(OFFSET_JET_STRENGTH_Z, jetStrengthZ);
    record.Put<double>(OFFSET_JET_STRENGTH_Y, jetStrengthY);
    record.Put<int32_t>(OFFSET_JET_BEHAVIOUR, jetBehaviour);
    for (int i = 0; i < NUM_JETS; ++i)
        jets[i].Write(record, OFFSET_JETS + i * JetEntry::RECORD_SIZE);
    record.Put<double>(OFFSET_BASE_MAX_ACCELERATION, baseMaxAcceleration);
    record.Put<double>(OFFSET_BASE_MAX_SPEED, baseMaxSpeed);
    // These four limits are derived too, so a loaded definition takes them from the base values
    // above, not from the record.
    record.Put<double>(OFFSET_MAX_ACCELERATION, maxAcceleration);
    record.Put<double>(OFFSET_HYPERSPACE_MAX_ACCELERATION, hyperspaceMaxAcceleration);
    record.Put<double>(OFFSET_MAX_SPEED, maxSpeed);
    record.Put<double>(OFFSET_HYPERSPACE_MAX_SPEED, hyperspaceMaxSpeed);
}
