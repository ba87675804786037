#pragma once
// The definition of physical object types: record bytes 136 to 7575.
//
// Stand-in: the least the moveable definition needs, its own part of the
// record carried as it was read, and whether the type has a collision model.
// The physical definitions' issue replaces it with the full PhysicalDefinition.
#include <array>

#include "world/LocationDefinition.h"

class PhysicalDefinition : public LocationDefinition {
public:
    static constexpr unsigned RECORD_SIZE = 7576;

    PhysicalDefinition(int exactType, int definitionId) : LocationDefinition(exactType, definitionId) {
        isPhysical = true;
    }

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;
    bool GetModelFlag() const override { return hasCollisionModel; }

    bool hasCollisionModel = false;

private:
    std::array<unsigned char, RECORD_SIZE - LocationDefinition::RECORD_SIZE> physicalPart{};
};
