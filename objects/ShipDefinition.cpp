/*
 * Moves the definitions of ships and of their plain components between records with fixed byte
 * offsets and their fields. CopyFrom reads the ship's part, checks the two table counts, lets each
 * placement read its own slice and leaves the rest to the base class; WriteRecord puts the same
 * fields back at the same offsets. The reading and writing halves share their offsets, so a field
 * added to one has to be added to the other. A bad count or a wrong definition class ends the run,
 * so callers go on only with usable values.
 */
#include "objects/ShipDefinition.h"

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"

namespace {

// The plain components of ships: those of the capital ships, then the two
// pieces of the transports.
ShipComponentDefinition capitalPieceDef(29, 502001);
// The first number is the exact type, by which a component placement looks up its definition; the
// second is the definition id. Type 29, just above, is also the componentType a placement has by
// default.
ShipComponentDefinition capitalDishDef(57, 502002);
ShipComponentDefinition stationPieceDef(122, 502003);
ShipComponentDefinition stationRingDef(123, 502004);
ShipComponentDefinition stationMastDef(124, 502005);
ShipComponentDefinition quindarTransportPieceDef(71, 522000);
ShipComponentDefinition sorvikPieceDef(73, 522001);

} // namespace

// Both ends of the range are accepted: with a limit of 24, counts 0 and 24 come back unchanged,
// while -1 and 25 end the run. A bad count is refused, not clamped, so a caller never works with
// an altered one.
int32_t CheckedDefinitionCount(const RecordReader& data, unsigned offset, int32_t limit, int exactType,
                               const char* what) {
    const int32_t count = data.Get<int32_t>(offset);
    if (count < 0 || count > limit) {
        Trace(TRACE_SYSTEM, "objects.def: exact type %d lists %d %s, at most %d are possible\n", exactType, count,
              what, limit);
        ReleaseFatal("objects.def: exact type %d lists %d %s, at most %d are possible", exactType, count, what, limit);
    }
    return count;
}

// DefinitionAs dereferences its pointer right after this call, so this must not return; the header
// promises that with [[noreturn]].
void RefuseDefinitionClass(int exactType, const char* className) {
    Trace(TRACE_SYSTEM, "The definition of exact type %d is not a %s\n", exactType, className);
    ReleaseFatal("The definition of exact type %d is not a %s", exactType, className);
}

// ---- Placements. ----

void GunPlacement::Read(const RecordReader& data, unsigned offset) {
    placementType = data.Get<int32_t>(offset + OFFSET_PLACEMENT_TYPE);
    data.GetXYZ<double>(offset + OFFSET_POSITION, position);
    // MakeTurretState uses a single axis of each of these limits, such as y of maxAngles, but the
    // whole vectors are kept so that Write can put back what was read.
    data.GetXYZ<double>(offset + OFFSET_MAX_ANGLES, maxAngles);
    data.GetXYZ<double>(offset + OFFSET_MIN_ANGLES, minAngles);
    data.GetXYZ<double>(offset + OFFSET_GUN_MAX_ANGLES, gunMaxAngles);
    data.GetXYZ<double>(offset + OFFSET_GUN_MIN_ANGLES, gunMinAngles);
    data.GetXYZ<double>(offset + OFFSET_GUN_ANGLES, gunAngles);
    data.GetXYZ<double>(offset + OFFSET_ORIENTATION, orientation);
    reserved = data.Get<int32_t>(offset + OFFSET_RESERVED);
}

// The fields cover 176 of the slice's 184 bytes: bytes 4 to 7 and 180 to 183 are gaps that neither
// Read nor Write touches.
void GunPlacement::Write(RecordWriter& record, unsigned offset) const {
    record.Put<int32_t>(offset + OFFSET_PLACEMENT_TYPE, placementType);
    record.PutXYZ<double>(offset + OFFSET_POSITION, position);
    record.PutXYZ<double>(offset + OFFSET_MAX_ANGLES, maxAngles);
    record.PutXYZ<double>(offset + OFFSET_MIN_ANGLES, minAngles);
    record.PutXYZ<double>(offset + OFFSET_GUN_MAX_ANGLES, gunMaxAngles);
    record.PutXYZ<double>(offset + OFFSET_GUN_MIN_ANGLES, gunMinAngles);
    record.PutXYZ<double>(offset + OFFSET_GUN_ANGLES, gunAngles);
    record.PutXYZ<double>(offset + OFFSET_ORIENTATION, orientation);
    record.Put<int32_t>(offset + OFFSET_RESERVED, reserved);
}

void ComponentPlacement::Read(const RecordReader& data, unsigned offset) {
    componentType = data.Get<int32_t>(offset + OFFSET_COMPONENT_TYPE);
    data.GetXYZ<double>(offset + OFFSET_POSITION, position);
}

void ComponentPlacement::Write(RecordWriter& record, unsigned offset) const {
    record.Put<int32_t>(offset + OFFSET_COMPONENT_TYPE, componentType);
    record.PutXYZ<double>(offset + OFFSET_POSITION, position);
}

// ---- Ship definition. ----

ShipDefinition::ShipDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

void ShipDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    reservedFlag = data.Get<uint8_t>(OFFSET_RESERVED_FLAG);
    for (int i = 0; i < 4; ++i)
        reservedWords[i] = data.Get<int32_t>(OFFSET_RESERVED_WORDS + 4 * i);
    data.GetXYZ<double>(OFFSET_OFFSET_VECTOR, offsetVector);
    // The type comes from the record's identity part, which the base copies
    // last: name the type the definition was made for.
    numGunPlacements =
        CheckedDefinitionCount(data, OFFSET_NUM_GUN_PLACEMENTS, MAX_GUN_PLACEMENTS, exactType, "gun placements");
    numComponents = CheckedDefinitionCount(data, OFFSET_NUM_COMPONENTS, MAX_COMPONENTS, exactType, "components");
    for (int i = 0; i < NUM_COCKPIT_SOUNDS; ++i)
        cockpitSounds[i] = data.Get<int32_t>(OFFSET_COCKPIT_SOUNDS + 4 * i);
    // Entry i starts at 8272 + i * 184: entry 1 at 8456, and entry 23 at 12504, which ends at
    // 12688 where the components begin. Entries beyond the count are kept too, so WriteRecord can
    // reproduce them.
    for (int i = 0; i < MAX_GUN_PLACEMENTS; ++i)
        gunPlacements[i].Read(data, OFFSET_GUN_PLACEMENTS + i * GunPlacement::RECORD_SIZE);
    for (int i = 0; i < MAX_COMPONENTS; ++i)
        components[i].Read(data, OFFSET_COMPONENTS + i * ComponentPlacement::RECORD_SIZE);
    MoveableDefinition::CopyFrom(data);
}

void ShipDefinition::Prepare() {
    // Set before the base class prepares, so that its step already finds the flag in place.
    isShip = true;
    MoveableDefinition::Prepare();
}

void ShipDefinition::WriteRecord(RecordWriter& record) const {
    // The base part ends at byte 8216, exactly where the offset vector begins, so the ship's
    // fields below overwrite nothing of it.
    MoveableDefinition::WriteRecord(record);
    record.PutXYZ<double>(OFFSET_OFFSET_VECTOR, offsetVector);
    record.Put<uint8_t>(OFFSET_RESERVED_FLAG, reservedFlag);
    for (int i = 0; i < 4; ++i)
        record.Put<int32_t>(OFFSET_RESERVED_WORDS + 4 * i, reservedWords[i]);
    record.Put<int32_t>(OFFSET_NUM_GUN_PLACEMENTS, numGunPlacements);
    record.Put<int32_t>(OFFSET_NUM_COMPONENTS, numComponents);
    for (int i = 0; i < MAX_GUN_PLACEMENTS; ++i)
        gunPlacements[i].Write(record, OFFSET_GUN_PLACEMENTS + i * GunPlacement::RECORD_SIZE);
    for (int i = 0; i < MAX_COMPONENTS; ++i)
        components[i].Write(record, OFFSET_COMPONENTS + i * ComponentPlacement::RECORD_SIZE);
    for (int i = 0; i < NUM_COCKPIT_SOUNDS; ++i)
        record.Put<int32_t>(OFFSET_COCKPIT_SOUNDS + 4 * i, cockpitSounds[i]);
}

// ---- Ship component definition. ----

void ShipComponentDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    // The two vectors take up bytes 8216 to 8263, directly behind the base part, and complete the
    // 8264-byte record.
    data.GetXYZ<double>(OFFSET_SPIN, spin);
    data.GetXYZ<double>(OFFSET_SECOND_VECTOR, secondVector);
    MoveableDefinition::CopyFrom(data);
}

void ShipComponentDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.PutXYZ<double>(OFFSET_SPIN, spin);
    record.PutXYZ<double>(OFFSET_SECOND_VECTOR, secondVector);
}
