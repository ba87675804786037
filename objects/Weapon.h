#pragma once
// Weapons and their definitions, created by type through the object database.
//
// Stand-in: the least the object database needs (the type ranges, prototype
// and definition registration, the weapon class a definition names, and the
// two weapon factories). The weapons issue completes both classes.
#include <cstdint>

class AbstractThing;
class DataBuffer;

constexpr int INVALID_WEAPON_CLASS_TYPE = -1;
constexpr int NUMBER_OF_WEAPON_CLASS_TYPES = 5;
constexpr int INVALID_WEAPON_TYPE = -1;
constexpr int NUMBER_OF_WEAPON_TYPES = 12;

class WeaponDefinition {
public:
    WeaponDefinition(int weaponType, int weaponClassType);
    WeaponDefinition(const WeaponDefinition&) = delete;
    WeaponDefinition& operator=(const WeaponDefinition&) = delete;
    virtual ~WeaponDefinition() = default;

    int32_t weaponClassType;
};

class Weapon {
public:
    // Prototype: registers itself under its class type.
    explicit Weapon(int classType);
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;
    virtual ~Weapon() = default;
    virtual Weapon* CreateFor(AbstractThing* owner, int placementIndex, const WeaponDefinition* definition) const = 0;
    virtual Weapon* CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const = 0;

protected:
    // The weapons the prototypes create.
    Weapon() = default;
};
