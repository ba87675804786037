/*
 * Holds the limits that moving things read whenever they steer, together with the byte layout
 * those limits have in a definition record. The layout continues where the base definition's
 * record ends, and compile-time checks tie it to the base size and the number of jets. Steering
 * code gets its speed and acceleration limits through the two region getters, and reads turn rates
 * and jet strengths straight from the fields.
 */
#pragma once
// The definition of every moveable thing: turn rates, slide jets, the engine
// jets the renderer draws, and acceleration and speed limits, all per cycle.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/PhysicalDefinition.h"

constexpr int JET_BEHAVIOUR_NONE = 0;

// One engine jet of the renderer's jet behaviour; 32 bytes in a record.
struct JetEntry {
    // The flag takes one byte at 4 and the next three are unused, so the vectors start at 8. Each
    // is three 4-byte floats: 8 + 12 = 20, 20 + 12 = 32.
    static constexpr unsigned OFFSET_TYPE = 0;
    static constexpr unsigned OFFSET_FLAG = 4;
    static constexpr unsigned OFFSET_FIRST = 8;
    static constexpr unsigned OFFSET_SECOND = 20;
    static constexpr unsigned RECORD_SIZE = 32;

    int32_t jetType = -1;
    uint8_t flag = 0;
    Vector3d<float> first{0, 0, 0};
    Vector3d<float> second{0, 0, 0};

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;
};

class MoveableDefinition : public PhysicalDefinition {
public:
    static constexpr int NUM_JETS = 16;
    static constexpr unsigned OFFSET_MAX_YAW_RATE = 7576;
    static constexpr unsigned OFFSET_MAX_PITCH_RATE = 7584;
    static constexpr unsigned OFFSET_MAX_ROLL_RATE = 7592;
    static constexpr unsigned OFFSET_INVERSE_YAW_RATE = 7600;
    static constexpr unsigned OFFSET_INVERSE_PITCH_RATE = 7608;
    static constexpr unsigned OFFSET_INVERSE_ROLL_RATE = 7616;
    static constexpr unsigned OFFSET_JET_STRENGTH_X = 7624;
    static constexpr unsigned OFFSET_JET_STRENGTH_Z = 7632;
    static constexpr unsigned OFFSET_JET_STRENGTH_Y = 7640;
    static constexpr unsigned OFFSET_JET_BEHAVIOUR = 7648;
    static constexpr unsigned OFFSET_JETS = 7652;
    // Bytes 8164..8167 are filler before the next double.
    static constexpr unsigned OFFSET_BASE_MAX_ACCELERATION = 8168;
    static constexpr unsigned OFFSET_BASE_MAX_SPEED = 8176;
    static constexpr unsigned OFFSET_MAX_ACCELERATION = 8184;
    static constexpr unsigned OFFSET_HYPERSPACE_MAX_ACCELERATION = 8192;
    static constexpr unsigned OFFSET_MAX_SPEED = 8200;
    static constexpr unsigned OFFSET_HYPERSPACE_MAX_SPEED = 8208;
    static constexpr unsigned RECORD_SIZE = 8216;
    static_assert(OFFSET_MAX_YAW_RATE == PhysicalDefinition::RECORD_SIZE);
    // Sixteen jets of 32 bytes from 7652 end at 8164, and 4 filler bytes lead to 8168. Changing
    // NUM_JETS without moving the later offsets stops the build here.
    static_assert(OFFSET_JETS + NUM_JETS * JetEntry::RECORD_SIZE + 4 == OFFSET_BASE_MAX_ACCELERATION);
    static_assert(OFFSET_HYPERSPACE_MAX_SPEED + 8 == RECORD_SIZE);

    MoveableDefinition(int exactType, int definitionId);

    // The size of the record, not sizeof the object, which also carries the base class's members.
    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Prepare() override;
    void WriteRecord(RecordWriter& record) const override;

    // The limits for a space region: region 0 is hyperspace.
    double GetSpeedLimit(int spaceRegionId) const { return spaceRegionId == 0 ? hyperspaceMaxSpeed : maxSpeed; }
    double GetMaxAcceleration(int spaceRegionId) const {
        return spaceRegionId == 0 ? hyperspaceMaxAcceleration : maxAcceleration;
    }

    double maxYawRate = 0;
    double maxPitchRate = 0;
    double maxRollRate = 0;
    double inverseYawRate = 0;
    double inversePitchRate = 0;
    double inverseRollRate = 0;
    double jetStrengthX = 0;
    double jetStrengthZ = 0;
    double jetStrengthY = 0;
    int32_t jetBehaviour = JET_BEHAVIOUR_NONE;
    JetEntry jets[NUM_JETS];
    // The region getters do not read the two base values; they choose among the four limits below.
    double baseMaxAcceleration = 0;
    double baseMaxSpeed = 0;
    double maxAcceleration = 0;
    double hyperspaceMaxAcceleration = 0;
    double maxSpeed = 0;
    double hyperspaceMaxSpeed = 0;
};
