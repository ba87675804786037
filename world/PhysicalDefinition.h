#pragma once
// The definition of physical object types: record bytes 44 to 7575.
//
// Stand-in: the least the moveable definition needs, its base part of the
// record carried as it was read. The located and physical definitions' issues
// replace it with LocationDefinition and the full PhysicalDefinition.
#include <array>

#include "world/ObjectDefinition.h"

class PhysicalDefinition : public ObjectDefinition {
public:
    static constexpr unsigned RECORD_SIZE = 7576;

    using ObjectDefinition::ObjectDefinition;

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

private:
    std::array<unsigned char, RECORD_SIZE - ObjectDefinition::RECORD_SIZE> physicalPart{};
};
