/*
 * Moves creation records in and out of two binary forms. The stream form is built level by level:
 * each Write and each buffer constructor hands the buffer to its base class first and then handles
 * its own fields, so the action part leads and the moveable part ends the record. The image form
 * is flat: one pair of methods covers the whole inheritance chain at fixed byte offsets. In both
 * forms the writing and the reading side must agree on fields, widths and places, so a change to
 * one needs the same change to the other.
 */
#include "world/InitialState.h"

#include "foundation/DataBuffer.h"
#include "world/RecordForms.h"

namespace {

// Hands over the raw bytes of the value, so a key takes two bytes, the width of the uint16_t field
// it is read back into.
void WriteShort(DataBuffer* buffer, uint16_t value) { buffer->WriteData(&value, sizeof value); }

} // namespace

// Ids start null and exactType and stateWord at -1; of the two byte flags only addToUniverse
// starts set.
InitialState::InitialState()
    : ActionInfo(0), objectId(nullId), superiorId(nullId), exactType(-1), stateWord(-1), locationFlag(0),
      addToUniverse(1), useInternalId(0), objectKey(0), superiorKey(0) {}

// The base constructor consumes the action part before the body runs, and the body then reads in
// Write's order. Several neighbouring fields share a type, so two swapped reads would still
// compile and silently exchange their values.
InitialState::InitialState(DataBuffer* buffer) : ActionInfo(buffer) {
    buffer->Read(objectId);
    buffer->Read(superiorId);
    buffer->Read(exactType);
    buffer->Read(stateWord);
    buffer->Read(locationFlag);
    buffer->Read(addToUniverse);
    buffer->Read(useInternalId);
    buffer->Read(objectKey);
    buffer->Read(superiorKey);
}

void InitialState::Write(DataBuffer* buffer) const {
    ActionInfo::Write(buffer);
    buffer->Write(objectId, 4);
    buffer->Write(superiorId, 4);
    buffer->Write(exactType, 4);
    buffer->Write(stateWord, 4);
    // The cast keeps the eight bits: a flag of 200 becomes -56 where char is signed and is 200
    // again in the uint8_t field.
    buffer->WriteChar(static_cast<char>(locationFlag), 1);
    buffer->WriteChar(static_cast<char>(addToUniverse), 1);
    buffer->Write(useInternalId, 4);
    WriteShort(buffer, objectKey);
    WriteShort(buffer, superiorKey);
}

LocationInitialState::LocationInitialState() : spaceRegionId(INVALID_SPACE_REGION), raceType(-1) {}

LocationInitialState::LocationInitialState(DataBuffer* buffer) : InitialState(buffer) {
    buffer->Read(spaceRegionId);
    buffer->Read(raceType);
    transform = ReadMatrixItem(buffer);
}

void LocationInitialState::Write(DataBuffer* buffer) const {
    InitialState::Write(buffer);
    buffer->Write(spaceRegionId, 4);
    buffer->Write(raceType, 4);
    WriteMatrixItem(buffer, transform);
}

// Scale starts at 1.0, the neutral factor; a zero here would collapse anything multiplied by it.
PhysicalInitialState::PhysicalInitialState() : scale(1.0), physicalTag(0), physicalValue(0.0), physicalFlag(0) {}

PhysicalInitialState::PhysicalInitialState(DataBuffer* buffer) : LocationInitialState(buffer) {
    buffer->Read(scale);
    buffer->Read(physicalTag);
    buffer->Read(physicalValue);
    buffer->Read(physicalFlag);
}

void PhysicalInitialState::Write(DataBuffer* buffer) const {
    LocationInitialState::Write(buffer);
    buffer->WriteData(&scale, sizeof scale);
    buffer->Write(physicalTag, 4);
    buffer->WriteData(&physicalValue, sizeof physicalValue);
    buffer->WriteChar(static_cast<char>(physicalFlag), 1);
}

MoveableInitialState::MoveableInitialState() : velocity(0, 0, 0), angularVelocity(0, 0, 0) {}

// Members are initialised in the order the class declares them, not the order of this list, so the
// reads match Write only while the header keeps velocity, angularVelocity, localTransform in that
// order. Reordering those declarations would misread the stream.
MoveableInitialState::MoveableInitialState(DataBuffer* buffer)
    : PhysicalInitialState(buffer), velocity(ReadVectorItem(buffer)), angularVelocity(ReadVectorItem(buffer)),
      localTransform(ReadMatrixItem(buffer)) {}

void MoveableInitialState::Write(DataBuffer* buffer) const {
    PhysicalInitialState::Write(buffer);
    WriteVectorItem(buffer, velocity);
    WriteVectorItem(buffer, angularVelocity);
    WriteMatrixItem(buffer, localTransform);
}

namespace {

// Where each field of the creation records stands in the 336-byte image.
enum MoveableImageOffset : unsigned {
    // Offsets follow natural alignment, which leaves gaps: the two byte flags end at 26 and the
    // next 32-bit field starts at 28; the race type ends at 44 and the transform starts at 48; the
    // physical flag ends at 177 and the velocity starts at 184. The vectors are three doubles
    // each, so 184 + 24 = 208 and 208 + 24 = 232.
    IMAGE_TYPE = 4,
    IMAGE_OBJECT_ID = 8,
    IMAGE_SUPERIOR_ID = 12,
    IMAGE_EXACT_TYPE = 16,
    IMAGE_STATE_WORD = 20,
    IMAGE_LOCATION_FLAG = 24,
    IMAGE_ADD_TO_UNIVERSE = 25,
    IMAGE_USE_INTERNAL_ID = 28,
    IMAGE_OBJECT_KEY = 32,
    IMAGE_SUPERIOR_KEY = 34,
    IMAGE_SPACE_REGION = 36,
    IMAGE_RACE_TYPE = 40,
    IMAGE_TRANSFORM = 48,
    IMAGE_SCALE = 152,
    IMAGE_PHYSICAL_TAG = 160,
    IMAGE_PHYSICAL_VALUE = 168,
    IMAGE_PHYSICAL_FLAG = 176,
    IMAGE_VELOCITY = 184,
    IMAGE_ANGULAR_VELOCITY = 208,
    IMAGE_LOCAL_TRANSFORM = 232,
};
// Both checks hold only for a matrix item of 104 bytes: 48 + 104 = 152 and 232 + 104 = 336. The
// offsets of the other fields are not checked at compile time.
static_assert(IMAGE_TRANSFORM + MATRIX_ITEM_SIZE == IMAGE_SCALE);
static_assert(IMAGE_LOCAL_TRANSFORM + MATRIX_ITEM_SIZE == MoveableInitialState::IMAGE_SIZE);

} // namespace

// Puts the base classes' fields itself instead of calling up the chain, so a field added to a base
// class does not reach the image until it gets an offset and a line here and in ReadImage. The
// gaps between fields are not written and keep what the writer's storage held.
void MoveableInitialState::WriteImage(RecordWriter& image) const {
    image.Put<uint32_t>(0, 0);
    image.Put<int32_t>(IMAGE_TYPE, type);
    image.Put<uint32_t>(IMAGE_OBJECT_ID, objectId.Word());
    image.Put<uint32_t>(IMAGE_SUPERIOR_ID, superiorId.Word());
    image.Put<int32_t>(IMAGE_EXACT_TYPE, exactType);
    image.Put<int32_t>(IMAGE_STATE_WORD, stateWord);
    image.Put<uint8_t>(IMAGE_LOCATION_FLAG, locationFlag);
    image.Put<uint8_t>(IMAGE_ADD_TO_UNIVERSE, addToUniverse);
    image.Put<uint32_t>(IMAGE_USE_INTERNAL_ID, useInternalId);
    image.Put<uint16_t>(IMAGE_OBJECT_KEY, objectKey);
    image.Put<uint16_t>(IMAGE_SUPERIOR_KEY, superiorKey);
    image.Put<int32_t>(IMAGE_SPACE_REGION, spaceRegionId);
    image.Put<int32_t>(IMAGE_RACE_TYPE, raceType);
    PutMatrix(image, IMAGE_TRANSFORM, transform);
    image.Put<double>(IMAGE_SCALE, scale);
    image.Put<uint32_t>(IMAGE_PHYSICAL_TAG, physicalTag);
    image.Put<double>(IMAGE_PHYSICAL_VALUE, physicalValue);
    image.Put<uint8_t>(IMAGE_PHYSICAL_FLAG, physicalFlag);
    image.PutXYZ<double>(IMAGE_VELOCITY, velocity);
    image.PutXYZ<double>(IMAGE_ANGULAR_VELOCITY, angularVelocity);
    PutMatrix(image, IMAGE_LOCAL_TRANSFORM, localTransform);
}

// Overwrites the fields of an object that is already constructed, including the action type
// inherited from ActionInfo. Ids pass through their 32-bit word in both directions.
void MoveableInitialState::ReadImage(const RecordReader& image) {
    type = image.Get<int32_t>(IMAGE_TYPE);
    objectId = ObjId::FromWord(image.Get<uint32_t>(IMAGE_OBJECT_ID));
    superiorId = ObjId::FromWord(image.Get<uint32_t>(IMAGE_SUPERIOR_ID));
    exactType = image.Get<int32_t>(IMAGE_EXACT_TYPE);
    stateWord = image.Get<int32_t>(IMAGE_STATE_WORD);
    locationFlag = image.Get<uint8_t>(IMAGE_LOCATION_FLAG);
    addToUniverse = image.Get<uint8_t>(IMAGE_ADD_TO_UNIVERSE);
    useInternalId = image.Get<uint32_t>(IMAGE_USE_INTERNAL_ID);
    objectKey = image.Get<uint16_t>(IMAGE_OBJECT_KEY);
    superiorKey = image.Get<uint16_t>(IMAGE_SUPERIOR_KEY);
    spaceRegionId = image.Get<int32_t>(IMAGE_SPACE_REGION);
    raceType = image.Get<int32_t>(IMAGE_RACE_TYPE);
    transform = GetMatrix(image, IMAGE_TRANSFORM);
    scale = image.Get<double>(IMAGE_SCALE);
    physicalTag = image.Get<uint32_t>(IMAGE_PHYSICAL_TAG);
    physicalValue = image.Get<double>(IMAGE_PHYSICAL_VALUE);
    physicalFlag = image.Get<uint8_t>(IMAGE_PHYSICAL_FLAG);
    image.GetXYZ<double>(IMAGE_VELOCITY, velocity);
    image.GetXYZ<double>(IMAGE_ANGULAR_VELOCITY, angularVelocity);
    localTransform = GetMatrix(image, IMAGE_LOCAL_TRANSFORM);
}
