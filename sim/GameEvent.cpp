/*
 * Writes game events to a buffer and reads them back. The base class handles the 16-bit type, and
 * a target change adds a 16-bit target number and a one-byte flag; reading and writing must keep
 * this same order.
 */
#include "sim/GameEvent.h"

#include "foundation/DataBuffer.h"
#include "sim/ActionRecordError.h"

GameEvent::GameEvent(DataBuffer* buffer) {
    uint16_t storedType = 0;
    buffer->Read(storedType);
    type = storedType;
}

void GameEvent::Write(DataBuffer* buffer) const {
    const uint16_t storedType = uint16_t(type);
    buffer->WriteData(&storedType, sizeof storedType);
}

TargetChangeEvent::TargetChangeEvent(DataBuffer* buffer) : SendableGameEvent(buffer), acquired(false) {
    // The base constructor has already consumed the type, so it can be checked before the event's
    // own items are read.
    if (GetType() != TARGET_CHANGE_EVENT_TYPE)
        RefuseRecord(buffer, "a target change event of another type");
    uint16_t number = 0;
    buffer->Read(number);
    targetId = ObjId(number);
    uint8_t flag = 0;
    buffer->Read(flag);
    if (flag > 1)
        RefuseRecord(buffer, "a target change flag other than 0 or 1");
    acquired = flag != 0;
}

void TargetChangeEvent::Write(DataBuffer* buffer) const {
    GameEvent::Write(buffer);
    const uint16_t number = uint16_t(targetId.Value());
    buffer->WriteData(&number, sizeof number);
    const uint8_t flag = acquired ? 1 : 0;
    buffer->WriteData(&flag, sizeof flag);
}
