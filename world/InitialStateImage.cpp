/*
 * Copies a moveable's creation record to and from a fixed-offset record image, working from
 * outside through the state's public fields. Put and Get are mirror images: the same twenty
 * fields, each with the same offset and width on both sides. Neither keeps anything between calls,
 * so the record and the state passed in are all they touch.
 */
#include "world/InitialStateImage.h"

#include "world/InitialState.h"
#include "world/RecordForms.h"

// Ties the offsets to the size of a stored matrix: the scale must start right where the transform
// ends, so a changed matrix form stops the build instead of overlapping the next field.
static_assert(MoveableStateImage::OFFSET_TRANSFORM + MATRIX_ITEM_SIZE == MoveableStateImage::OFFSET_SCALE);
// The local transform is the last field, so its end must be the size of the whole image.
static_assert(MoveableStateImage::OFFSET_LOCAL_TRANSFORM + MATRIX_ITEM_SIZE == MoveableStateImage::SIZE);

// Writes the named fields and nothing else: unlike MoveableInitialState::WriteImage it puts no
// zero word at the front, so those bytes and any gaps stay as the caller's record has them.
void MoveableStateImage::Put(RecordWriter& record, const MoveableInitialState& state) {
    record.Put<int32_t>(OFFSET_ACTION_TYPE, state.type);
    record.Put<uint32_t>(OFFSET_OBJECT_ID, state.objectId.Word());
    record.Put<uint32_t>(OFFSET_SUPERIOR_ID, state.superiorId.Word());
    record.Put<int32_t>(OFFSET_EXACT_TYPE, state.exactType);
    record.Put<int32_t>(OFFSET_STATE_WORD, state.stateWord);
    record.Put<uint8_t>(OFFSET_LOCATION_FLAG, state.locationFlag);
    record.Put<uint8_t>(OFFSET_ADD_TO_UNIVERSE, state.addToUniverse);
    record.Put<uint32_t>(OFFSET_USE_INTERNAL_ID, state.useInternalId);
    record.Put<uint16_t>(OFFSET_OBJECT_KEY, state.objectKey);
    record.Put<uint16_t>(OFFSET_SUPERIOR_KEY, state.superiorKey);
    record.Put<int32_t>(OFFSET_SPACE_REGION, state.spaceRegionId);
    record.Put<int32_t>(OFFSET_RACE_TYPE, state.raceType);
    PutMatrix(record, OFFSET_TRANSFORM, state.transform);
    record.Put<double>(OFFSET_SCALE, state.scale);
    record.Put<uint32_t>(OFFSET_PHYSICAL_TAG, state.physicalTag);
    record.Put<double>(OFFSET_PHYSICAL_VALUE, state.physicalValue);
    record.Put<uint8_t>(OFFSET_PHYSICAL_FLAG, state.physicalFlag);
    record.PutXYZ<double>(OFFSET_VELOCITY, state.velocity);
    record.PutXYZ<double>(OFFSET_ANGULAR_VELOCITY, state.angularVelocity);
    PutMatrix(record, OFFSET_LOCAL_TRANSFORM, state.localTransform);
}

// Fills an existing state in place, and each field is replaced without a range check, so exactType
// or spaceRegionId can come out as any 32-bit value the record holds. A width changed here but not
// in Put would read part of a field or run into its neighbour.
void MoveableStateImage::Get(const RecordReader& record, MoveableInitialState& state) {
    state.type = record.Get<int32_t>(OFFSET_ACTION_TYPE);
    state.objectId = ObjId::FromWord(record.Get<uint32_t>(OFFSET_OBJECT_ID));
    state.superiorId = ObjId::FromWord(record.Get<uint32_t>(OFFSET_SUPERIOR_ID));
    state.exactType = record.Get<int32_t>(OFFSET_EXACT_TYPE);
    state.stateWord = record.Get<int32_t>(OFFSET_STATE_WORD);
    state.locationFlag = record.Get<uint8_t>(OFFSET_LOCATION_FLAG);
    state.addToUniverse = record.Get<uint8_t>(OFFSET_ADD_TO_UNIVERSE);
    state.useInternalId = record.Get<uint32_t>(OFFSET_USE_INTERNAL_ID);
    state.objectKey = record.Get<uint16_t>(OFFSET_OBJECT_KEY);
    state.superiorKey = record.Get<uint16_t>(OFFSET_SUPERIOR_KEY);
    state.spaceRegionId = record.Get<int32_t>(OFFSET_SPACE_REGION);
    state.raceType = record.Get<int32_t>(OFFSET_RACE_TYPE);
    state.transform = GetMatrix(record, OFFSET_TRANSFORM);
    state.scale = record.Get<double>(OFFSET_SCALE);
    state.physicalTag = record.Get<uint32_t>(OFFSET_PHYSICAL_TAG);
    state.physicalValue = record.Get<double>(OFFSET_PHYSICAL_VALUE);
    state.physicalFlag = record.Get<uint8_t>(OFFSET_PHYSICAL_FLAG);
    record.GetXYZ<double>(OFFSET_VELOCITY, state.velocity);
    record.GetXYZ<double>(OFFSET_ANGULAR_VELOCITY, state.angularVelocity);
    state.localTransform = GetMatrix(record, OFFSET_LOCAL_TRANSFORM);
}
