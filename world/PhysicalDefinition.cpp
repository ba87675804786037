#include "world/PhysicalDefinition.h"

void PhysicalDefinition::CopyFrom(const RecordReader& data) {
    data.GetBytes(ObjectDefinition::RECORD_SIZE, physicalPart.data(), physicalPart.size());
    ObjectDefinition::CopyFrom(data);
}

void PhysicalDefinition::WriteRecord(RecordWriter& record) const {
    ObjectDefinition::WriteRecord(record);
    record.PutBytes(ObjectDefinition::RECORD_SIZE, physicalPart.data(), physicalPart.size());
}
