#pragma once
// The definition of physical object types: record bytes 136 to 7575.
//
// Stand-in: the least the moveable definition needs, its own part of the
// record carried as it was read, and whether the type has a collision model.
// The physical definitions' issue replaces it with the full PhysicalDefinition.
#include <algorithm>
#include <array>
#include <iterator>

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

    static constexpr int MODEL_SWITCH_POINTS = 5;
    static constexpr int TEXTURE_SWITCH_POINTS = 4;
    // The level-of-detail distances of the type's models and textures.
    void SetSwitchPoints(const float (&model)[MODEL_SWITCH_POINTS], const float (&texture)[TEXTURE_SWITCH_POINTS]) {
        std::copy(std::begin(model), std::end(model), modelSwitchPoints);
        std::copy(std::begin(texture), std::end(texture), textureSwitchPoints);
    }

    bool hasCollisionModel = false;
    float modelSwitchPoints[MODEL_SWITCH_POINTS] = {};
    float textureSwitchPoints[TEXTURE_SWITCH_POINTS] = {};

private:
    std::array<unsigned char, RECORD_SIZE - LocationDefinition::RECORD_SIZE> physicalPart{};
};
