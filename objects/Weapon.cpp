#include "objects/Weapon.h"

#include "world/ObjectDatabase.h"

WeaponDefinition::WeaponDefinition(int weaponType, int weaponClassType) : weaponClassType(weaponClassType) {
    RegisterWeaponDefinition(weaponType, this);
}

void WeaponDefinition::CopyFrom(const RecordReader& data) {
    weaponType = data.Get<int32_t>(OFFSET_WEAPON_TYPE);
    weaponClassType = data.Get<int32_t>(OFFSET_WEAPON_CLASS_TYPE);
    projectileType = data.Get<int32_t>(OFFSET_PROJECTILE_TYPE);
    rechargePerCycle = data.Get<int32_t>(OFFSET_RECHARGE_PER_CYCLE);
    energyPerShot = data.Get<int32_t>(OFFSET_ENERGY_PER_SHOT);
    maxEnergy = data.Get<int32_t>(OFFSET_MAX_ENERGY);
    refireCycles = data.Get<int32_t>(OFFSET_REFIRE_CYCLES);
    fireSound = data.Get<int32_t>(OFFSET_FIRE_SOUND);
}

void WeaponDefinition::WriteRecord(RecordWriter& record) const {
    record.Put<int32_t>(OFFSET_WEAPON_TYPE, weaponType);
    record.Put<int32_t>(OFFSET_WEAPON_CLASS_TYPE, weaponClassType);
    record.Put<int32_t>(OFFSET_PROJECTILE_TYPE, projectileType);
    record.Put<int32_t>(OFFSET_RECHARGE_PER_CYCLE, rechargePerCycle);
    record.Put<int32_t>(OFFSET_ENERGY_PER_SHOT, energyPerShot);
    record.Put<int32_t>(OFFSET_MAX_ENERGY, maxEnergy);
    record.Put<int32_t>(OFFSET_REFIRE_CYCLES, refireCycles);
    record.Put<int32_t>(OFFSET_FIRE_SOUND, fireSound);
}

Weapon::Weapon(int classType) { RegisterWeaponClass(classType, this); }
