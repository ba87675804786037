#include "objects/Weapon.h"

#include "world/ObjectDatabase.h"

WeaponDefinition::WeaponDefinition(int weaponType, int weaponClassType) : weaponClassType(weaponClassType) {
    RegisterWeaponDefinition(weaponType, this);
}

Weapon::Weapon(int classType) { RegisterWeaponClass(classType, this); }
