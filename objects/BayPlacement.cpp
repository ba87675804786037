/*
 * Carries a bay's record between its stored bytes and a BayPlacement, and builds working bays from
 * such placements. Read and Write use the same offsets, counted from where the record starts in
 * its parent, so a change to one must be made in the other. AddPlacedBays copies the fields into a
 * BayInitialState, and it is there that the plainly numbered values get their meaning.
 */
#include "objects/BayPlacement.h"

#include "objects/Door.h"
#include "objects/ShipBay.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"
#include "world/RecordForms.h"

// Only members whose defaults may differ from zero are reset here, such as doorType with its -1. A
// new member with another default needs a line here too.
BayPlacement BayPlacement::Zeroed() {
    BayPlacement zero;
    zero.hasDoor = false;
    zero.doorType = 0;
    zero.doorState = 0;
    zero.doorAxis = 0;
    for (int row = 0; row < 4; ++row) zero.bayTransform.Row(row) = Vector3d<double>(0, 0, 0);
    zero.bayValue4 = 0;
    return zero;
}

void BayPlacement::Read(const RecordReader& data, unsigned offset) {
    hasDoor = data.GetBool(offset + OFFSET_HAS_DOOR);
    doorType = data.Get<int32_t>(offset + OFFSET_DOOR_TYPE);
    doorState = data.Get<int32_t>(offset + OFFSET_DOOR_STATE);
    doorAxis = data.Get<int32_t>(offset + OFFSET_DOOR_AXIS);
    data.GetXYZ<double>(offset + OFFSET_DOOR_OFFSET, doorOffset);
    // A row is three doubles, 24 bytes, so the rows start at 40, 64, 88 and 112 and end at 136.
    // The set id follows at 144, and the 8 bytes between are neither read nor written.
    for (int row = 0; row < 4; ++row)
        data.GetXYZ<double>(offset + OFFSET_BAY_TRANSFORM + 24 * row, bayTransform.Row(row));
    setId = data.Get<uint32_t>(offset + OFFSET_SET_ID);
    data.GetXYZ<double>(offset + OFFSET_BAY_VECTOR, bayVector);
    bayValue1 = data.Get<uint32_t>(offset + OFFSET_BAY_VALUE_1);
    bayValue2 = data.Get<uint32_t>(offset + OFFSET_BAY_VALUE_2);
    bayValue3 = data.Get<uint32_t>(offset + OFFSET_BAY_VALUE_3);
    bayValue4 = data.Get<int32_t>(offset + OFFSET_BAY_VALUE_4);
    data.GetXYZ<double>(offset + OFFSET_BAY_VECTOR_2, bayVector2);
}

void BayPlacement::Write(RecordWriter& record, unsigned offset) const {
    record.PutBool(offset + OFFSET_HAS_DOOR, hasDoor);
    record.Put<int32_t>(offset + OFFSET_DOOR_TYPE, doorType);
    record.Put<int32_t>(offset + OFFSET_DOOR_STATE, doorState);
    record.Put<int32_t>(offset + OFFSET_DOOR_AXIS, doorAxis);
    record.PutXYZ<double>(offset + OFFSET_DOOR_OFFSET, doorOffset);
    for (int row = 0; row < 4; ++row)
        record.PutXYZ<double>(offset + OFFSET_BAY_TRANSFORM + 24 * row, bayTransform.Row(row));
    record.Put<uint32_t>(offset + OFFSET_SET_ID, setId);
    record.PutXYZ<double>(offset + OFFSET_BAY_VECTOR, bayVector);
    record.Put<uint32_t>(offset + OFFSET_BAY_VALUE_1, bayValue1);
    record.Put<uint32_t>(offset + OFFSET_BAY_VALUE_2, bayValue2);
    record.Put<uint32_t>(offset + OFFSET_BAY_VALUE_3, bayValue3);
    record.Put<int32_t>(offset + OFFSET_BAY_VALUE_4, bayValue4);
    record.PutXYZ<double>(offset + OFFSET_BAY_VECTOR_2, bayVector2);
}

void AddPlacedBays(PhysicalThing& carrier, const BayPlacement* placements, int count) {
    // One door record serves every bay: each bay clones what it is given.
    DoubleDoorInitialState door(carrier.GetTransform());
    door.exactType = DOUBLE_DOOR_EXACT_TYPE;
    door.scale = 1.0;
    for (int i = 0; i < count; ++i) {
        const BayPlacement& placement = placements[i];
        // A fresh state for each bay keeps a doorless one from inheriting the door pointer set for
        // the bay before it.
        BayInitialState bay(placement.bayTransform);
        bay.exactType = BAY_EXACT_TYPE;
        bay.scale = 1.0;
        bay.objectId = ObjectArray::NextComponentId();
        if (placement.hasDoor && placement.doorType != -1) {
            // The door record is shared between rounds, so all three fields must be set each time
            // or a bay would get its predecessor's door.
            door.doorType = placement.doorType;
            door.doorState = placement.doorState;
            door.doorAxis = placement.doorAxis;
            bay.doorInitialState = &door;
        }
        // This follows the flag alone: with hasDoor set and a door type of -1 it is true although
        // no door record is given.
        bay.isDoubleDoor = placement.hasDoor;
        // Only the low 16 bits of the set id count: 0x10002 becomes bay 2.
        bay.bayNumber = uint16_t(placement.setId & 0xFFFF);
        bay.doorPosition = placement.doorOffset;
        bay.launchAngles = placement.bayVector;
        bay.doorOpenCycles = int32_t(placement.bayValue1);
        bay.idleCycles = int32_t(placement.bayValue2);
        // The rest of the record too: a bay left without its mode could
        // neither launch nor dock, and its first launch would fail.
        bay.releaseCycles = int32_t(placement.bayValue3);
        bay.bayMode = placement.bayValue4;
        bay.baySize = placement.bayVector2;
        carrier.AddComponent(ObjectDatabase::CreateMoveableInstance(BAY_CLASS, &bay));
    }
}
