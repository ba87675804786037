/*
 * Moves the definition fields shared by all object types between memory and the record image, and
 * enters each definition in the object database as it is constructed. CopyFrom and WriteRecord use
 * the same offsets and must stay in step. A derived class handles its own fields and passes the
 * same record to its base.
 */
#include "world/ObjectDefinition.h"

#include "world/ObjectDatabase.h"

ObjectDefinition::ObjectDefinition(int exactType, int definitionId)
    : exactType(exactType), objectClass(-1), generalType(-1), genericType(-1), typeField(-1),
      humanControllerClass(-1), remoteControllerClass(-1), aiControllerClass(-1), isLocationThing(false),
      definitionId(definitionId) {
    // Runs before the derived constructors, so the object is still only an ObjectDefinition here
    // and a virtual call on it would not reach the derived class.
    ObjectDatabase::RegisterDefinition(exactType, this);
}

// isLocationThing and definitionId are not taken from the record, although WriteRecord stores
// them: the values already in the object stay.
void ObjectDefinition::CopyFrom(const RecordReader& data) {
    exactType = data.Get<int32_t>(OFFSET_EXACT_TYPE);
    objectClass = data.Get<int32_t>(OFFSET_OBJECT_CLASS);
    generalType = data.Get<int32_t>(OFFSET_GENERAL_TYPE);
    genericType = data.Get<int32_t>(OFFSET_GENERIC_TYPE);
    typeField = data.Get<int32_t>(OFFSET_TYPE_FIELD);
    humanControllerClass = data.Get<int32_t>(OFFSET_HUMAN_CONTROLLER);
    remoteControllerClass = data.Get<int32_t>(OFFSET_REMOTE_CONTROLLER);
    aiControllerClass = data.Get<int32_t>(OFFSET_AI_CONTROLLER);
}

void ObjectDefinition::WriteRecord(RecordWriter& record) const {
    record.Put<int32_t>(OFFSET_EXACT_TYPE, exactType);
    record.Put<int32_t>(OFFSET_OBJECT_CLASS, objectClass);
    record.Put<int32_t>(OFFSET_GENERAL_TYPE, generalType);
    record.Put<int32_t>(OFFSET_GENERIC_TYPE, genericType);
    record.Put<int32_t>(OFFSET_TYPE_FIELD, typeField);
    record.Put<int32_t>(OFFSET_HUMAN_CONTROLLER, humanControllerClass);
    record.Put<int32_t>(OFFSET_REMOTE_CONTROLLER, remoteControllerClass);
    record.Put<int32_t>(OFFSET_AI_CONTROLLER, aiControllerClass);
    // A bool in a 4-byte slot: its one byte, then three bytes of filler.
    record.PutBool(OFFSET_IS_LOCATION_THING, isLocationThing);
    record.Put<int32_t>(OFFSET_DEFINITION_ID, definitionId);
}

SuperiorDefinition::SuperiorDefinition(int exactType, int definitionId)
    : ObjectDefinition(exactType, definitionId), subordinateClass(-1) {}

void SuperiorDefinition::CopyFrom(const RecordReader& data) {
    subordinateClass = data.Get<int32_t>(OFFSET_SUBORDINATE_CLASS);
    ObjectDefinition::CopyFrom(data);
}

void SuperiorDefinition::WriteRecord(RecordWriter& record) const {
    ObjectDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_SUBORDINATE_CLASS, subordinateClass);
}
