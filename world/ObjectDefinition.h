#pragma once
// Every exact object type has one definition: a static object built before
// main, registered with the object database under its exact type, filled from
// the object definition file at start-up and read-only afterwards.
//
// In the definition file a definition is stored as the image of the original
// 32-bit object (a 4-byte slot that readers ignore, then the fields of each
// class in inheritance order at their natural alignment). Each class writes
// and reads its own fields of that image at explicit offsets.
#include <cstdint>

#include "foundation/RecordImage.h"

class ObjectDefinition {
public:
    // Offsets of the fields in the record image.
    static constexpr unsigned OFFSET_EXACT_TYPE = 4;
    static constexpr unsigned OFFSET_OBJECT_CLASS = 8;
    static constexpr unsigned OFFSET_GENERAL_TYPE = 12;
    static constexpr unsigned OFFSET_GENERIC_TYPE = 16;
    static constexpr unsigned OFFSET_TYPE_FIELD = 20;
    static constexpr unsigned OFFSET_HUMAN_CONTROLLER = 24;
    static constexpr unsigned OFFSET_REMOTE_CONTROLLER = 28;
    static constexpr unsigned OFFSET_AI_CONTROLLER = 32;
    static constexpr unsigned OFFSET_IS_LOCATION_THING = 36;
    static constexpr unsigned OFFSET_DEFINITION_ID = 40;
    static constexpr unsigned RECORD_SIZE = 44;
    static_assert(OFFSET_DEFINITION_ID + 4 == RECORD_SIZE);

    ObjectDefinition(int exactType, int definitionId);
    ObjectDefinition(const ObjectDefinition&) = delete;
    ObjectDefinition& operator=(const ObjectDefinition&) = delete;

    virtual ~ObjectDefinition() = default;
    // The size of the definition's record image.
    virtual unsigned GetSize() const = 0;
    // Takes the data fields from a loaded record image of the same class;
    // each derived class copies its own fields, then calls its base's.
    virtual void CopyFrom(const RecordReader& data);
    virtual void Prepare() {}
    virtual void Cleanup(int /*argument*/) {}
    // Writes the definition's record image: every field at its offset;
    // the first slot and the filler bytes are left as they are (0 in a new
    // image).
    virtual void WriteRecord(RecordWriter& record) const;

    int32_t exactType;
    int32_t objectClass;
    int32_t generalType;
    int32_t genericType;
    int32_t typeField;
    int32_t humanControllerClass;
    int32_t remoteControllerClass;
    int32_t aiControllerClass;
    bool isLocationThing;
    int32_t definitionId;
};

// The commanders' definition: the class type of their subordinates follows.
class SuperiorDefinition : public ObjectDefinition {
public:
    static constexpr unsigned OFFSET_SUBORDINATE_CLASS = 44;
    static constexpr unsigned RECORD_SIZE = 48;
    static_assert(OFFSET_SUBORDINATE_CLASS + 4 == RECORD_SIZE);

    SuperiorDefinition(int exactType, int definitionId);

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    int32_t subordinateClass;
};
