#pragma once
// The definition of a missile rack: a ship component that lists the missiles
// a rack weapon builds on the ship, each with its place in the ship's frame
// (before the ship's scale) and its missile type.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/MoveableDefinition.h"

// The missiles a rack holds at most.
constexpr int MAX_NUM_MISSILES_PER_RACK = 8;

struct MissileInfo {
    static constexpr unsigned OFFSET_POSITION = 0;
    static constexpr unsigned OFFSET_MISSILE_TYPE = 24;
    static constexpr unsigned RECORD_SIZE = 32;

    Vector3d<double> position{0, 0, 0};
    int32_t missileType = -1;
};

class MissileRackDefinition : public MoveableDefinition {
public:
    // The ship component's part.
    static constexpr unsigned OFFSET_SPIN = 8216;
    static constexpr unsigned OFFSET_SECOND_VECTOR = 8240;
    // The rack's own.
    static constexpr unsigned OFFSET_NUM_MISSILES = 8264;
    static constexpr unsigned OFFSET_MISSILE_INFO = 8272;
    static constexpr unsigned RECORD_SIZE = 8528;
    static_assert(OFFSET_SPIN == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_MISSILE_INFO + MAX_NUM_MISSILES_PER_RACK * MissileInfo::RECORD_SIZE == RECORD_SIZE);

    MissileRackDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    // A record that lists more missiles than a rack holds keeps the first
    // MAX_NUM_MISSILES_PER_RACK (traced); a negative count lists none.
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    // The missiles to build: the count, never more than the list holds.
    int MissileCount() const;

    Vector3d<double> spin{0, 0, 0};
    Vector3d<double> secondVector{0, 0, 0};
    int32_t numMissiles = 0;
    MissileInfo missileInfo[MAX_NUM_MISSILES_PER_RACK];
};
