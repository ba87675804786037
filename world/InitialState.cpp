#include "world/InitialState.h"

#include "foundation/DataBuffer.h"
#include "world/RecordForms.h"

namespace {

void WriteShort(DataBuffer* buffer, uint16_t value) { buffer->WriteData(&value, sizeof value); }

} // namespace

InitialState::InitialState()
    : ActionInfo(0), objectId(nullId), superiorId(nullId), exactType(-1), stateWord(-1), locationFlag(0),
      addToUniverse(1), useInternalId(0), objectKey(0), superiorKey(0) {}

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

MoveableInitialState::MoveableInitialState(DataBuffer* buffer)
    : PhysicalInitialState(buffer), velocity(ReadVectorItem(buffer)), angularVelocity(ReadVectorItem(buffer)),
      localTransform(ReadMatrixItem(buffer)) {}

void MoveableInitialState::Write(DataBuffer* buffer) const {
    PhysicalInitialState::Write(buffer);
    WriteVectorItem(buffer, velocity);
    WriteVectorItem(buffer, angularVelocity);
    WriteMatrixItem(buffer, localTransform);
}
