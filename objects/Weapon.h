#pragma once
// Weapons and their definitions, created by type through the object database.
//
// Stand-in: the least the object database needs (the type ranges, prototype
// and definition registration, the weapon class a definition names, the
// common part of a definition's record in weapons.def, and the two weapon
// factories). The weapons issue completes both classes.
#include <cstdint>

#include "foundation/RecordImage.h"

class AbstractThing;
class DataBuffer;

constexpr int INVALID_WEAPON_CLASS_TYPE = -1;
constexpr int NUMBER_OF_WEAPON_CLASS_TYPES = 5;
constexpr int INVALID_WEAPON_TYPE = -1;
constexpr int NUMBER_OF_WEAPON_TYPES = 12;

// A weapon definition's record in weapons.def: a 4-byte slot that readers
// ignore, then the fields below at their offsets; each derived class adds
// its own after them.
class WeaponDefinition {
public:
    static constexpr unsigned OFFSET_WEAPON_TYPE = 4;
    static constexpr unsigned OFFSET_WEAPON_CLASS_TYPE = 8;
    static constexpr unsigned OFFSET_PROJECTILE_TYPE = 12;
    static constexpr unsigned OFFSET_RECHARGE_PER_CYCLE = 16;
    static constexpr unsigned OFFSET_ENERGY_PER_SHOT = 20;
    static constexpr unsigned OFFSET_MAX_ENERGY = 24;
    static constexpr unsigned OFFSET_REFIRE_CYCLES = 28;
    static constexpr unsigned OFFSET_FIRE_SOUND = 32;
    static constexpr unsigned RECORD_SIZE = 36;

    WeaponDefinition(int weaponType, int weaponClassType);
    WeaponDefinition(const WeaponDefinition&) = delete;
    WeaponDefinition& operator=(const WeaponDefinition&) = delete;
    virtual ~WeaponDefinition() = default;

    // The size of the definition's record.
    virtual unsigned GetSize() const { return RECORD_SIZE; }
    // Takes the fields from a loaded record of the same class.
    virtual void CopyFrom(const RecordReader& data);
    // Writes every field at its offset; the first slot and fillers stay as
    // they are.
    virtual void WriteRecord(RecordWriter& record) const;

    int32_t weaponType = -1;
    int32_t weaponClassType;
    int32_t projectileType = -1;
    int32_t rechargePerCycle = 0;
    int32_t energyPerShot = 0;
    int32_t maxEnergy = 1;
    int32_t refireCycles = 0;
    int32_t fireSound = -1;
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
