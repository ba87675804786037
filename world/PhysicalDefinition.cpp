#include "world/PhysicalDefinition.h"

void PhysicalDefinition::CopyFrom(const RecordReader& data) {
    data.GetBytes(LocationDefinition::RECORD_SIZE, physicalPart.data(), physicalPart.size());
    LocationDefinition::CopyFrom(data);
}

void PhysicalDefinition::WriteRecord(RecordWriter& record) const {
    LocationDefinition::WriteRecord(record);
    record.PutBytes(LocationDefinition::RECORD_SIZE, physicalPart.data(), physicalPart.size());
}
