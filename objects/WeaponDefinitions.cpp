/*
 * Loads and writes the fields that beam, rack and missile definitions add to the common record,
 * and creates the static definitions. Each override calls the base version first, then handles its
 * own fields at offsets past the common 36 bytes; the cannon definitions use the base versions
 * alone.
 */
#include "objects/WeaponDefinitions.h"

void EnergyBeamWeaponDefinition::CopyFrom(const RecordReader& data) {
    WeaponDefinition::CopyFrom(data);
    // Three doubles take 24 bytes, from 40 up to the record's end at 64; bytes 36 to 39 are
    // filler.
    data.GetXYZ<double>(OFFSET_MAX_AIM_ANGLES, maxAimAngles);
}

void EnergyBeamWeaponDefinition::WriteRecord(RecordWriter& record) const {
    WeaponDefinition::WriteRecord(record);
    record.PutXYZ<double>(OFFSET_MAX_AIM_ANGLES, maxAimAngles);
}

void MissileRackWeaponDefinition::CopyFrom(const RecordReader& data) {
    WeaponDefinition::CopyFrom(data);
    reloadDelay = data.Get<int32_t>(OFFSET_RELOAD_DELAY);
    rack.rackType = data.Get<int32_t>(OFFSET_RACK_TYPE);
    data.GetXYZ<double>(OFFSET_RACK_POSITION, rack.rackPosition);
}

void MissileRackWeaponDefinition::WriteRecord(RecordWriter& record) const {
    WeaponDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_RELOAD_DELAY, reloadDelay);
    record.Put<int32_t>(OFFSET_RACK_TYPE, rack.rackType);
    // The 4-byte rack type ends at 44 and the position starts at 48, so the four bytes between are
    // not written.
    record.PutXYZ<double>(OFFSET_RACK_POSITION, rack.rackPosition);
}

void MissileWeaponDefinition::CopyFrom(const RecordReader& data) {
    WeaponDefinition::CopyFrom(data);
    reloadDelay = data.Get<int32_t>(OFFSET_RELOAD_DELAY);
}

void MissileWeaponDefinition::WriteRecord(RecordWriter& record) const {
    WeaponDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_RELOAD_DELAY, reloadDelay);
}

namespace {

// The twelve definitions, one per weapon type.
PlasmaCannonDefinition plasmaDef(PLASMA_CANNON_WEAPON_TYPE);
// Nothing uses these objects by name: constructing one registers it, so dropping a line leaves its
// weapon type without a definition.
PlasmaCannonDefinition drovanPlasmaDef(DROVAN_PLASMA_CANNON_WEAPON_TYPE);
PlasmaCannonDefinition quelvarPlasmaDef(QUELVAR_PLASMA_CANNON_WEAPON_TYPE);
PlasmaCannonDefinition stormvaneBoltDef(STORMVANE_PLASMA_CANNON_WEAPON_TYPE);
PlasmaCannonDefinition ithariPlasmaDef(ITHARI_PLASMA_CANNON_WEAPON_TYPE);
PlasmaCannonDefinition raiderFighterCannonDef(RAIDER_FIGHTER_CANNON_WEAPON_TYPE);
PlasmaCannonDefinition raiderMotherCannonDef(RAIDER_MOTHERSHIP_CANNON_WEAPON_TYPE);
HeavyPlasmaCannonDefinition heavyPlasmaDef(HEAVY_PLASMA_CANNON_WEAPON_TYPE);
EnergyBeamWeaponDefinition beamDef(ENERGY_BEAM_WEAPON_TYPE);
EnergyBeamWeaponDefinition bastideBeamDef(BASTIDE_ENERGY_BEAM_WEAPON_TYPE);
// Mind the names: missileDef2 is the rack's definition, missileDef the missile's.
MissileRackWeaponDefinition missileDef2(MISSILE_RACK_WEAPON_TYPE);
MissileWeaponDefinition missileDef(MISSILE_WEAPON_TYPE);

} // namespace
