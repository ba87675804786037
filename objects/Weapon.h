#pragma once
// Weapons: small objects that a physical thing owns through its weapon set
// (WeaponInfo), built from the weapon mounts of its definition, updated by it
// once a cycle and fired by the trigger its controller sets. A weapon never
// changes the world itself: it fills a creation record and posts an action
// (projectiles, beams), or launches a missile that already rides on the ship.
//
// Each weapon class has one prototype, registered under its class type; the
// object database makes weapons through it. A weapon's definition is found by
// its weapon type (the definitions are in objects/WeaponDefinitions.h).
#include <cstdint>

#include "foundation/RecordImage.h"
#include "foundation/Vector3d.h"
#include "world/ObjId.h"

class AbstractThing;
class ActionInfo;
class DataBuffer;
class PhysicalThing;
struct WeaponMount;

constexpr int INVALID_WEAPON_CLASS_TYPE = -1;
constexpr int NUMBER_OF_WEAPON_CLASS_TYPES = 5;
constexpr int INVALID_WEAPON_TYPE = -1;
constexpr int NUMBER_OF_WEAPON_TYPES = 12;
// The barrels a weapon mount can have.
constexpr int MAX_WEAPON_OFFSETS = 4;

enum WeaponClassType {
    PLASMA_CANNON_WEAPON_CLASS = 0,
    HEAVY_PLASMA_CANNON_WEAPON_CLASS = 1,
    ENERGY_BEAM_WEAPON_CLASS = 2,
    MISSILE_RACK_WEAPON_CLASS = 3,
    MISSILE_WEAPON_CLASS = 4,
};

enum WeaponType {
    PLASMA_CANNON_WEAPON_TYPE = 0,
    DROVAN_PLASMA_CANNON_WEAPON_TYPE = 1,
    QUELVAR_PLASMA_CANNON_WEAPON_TYPE = 2,
    STORMVANE_PLASMA_CANNON_WEAPON_TYPE = 3,
    ITHARI_PLASMA_CANNON_WEAPON_TYPE = 4,
    RAIDER_FIGHTER_CANNON_WEAPON_TYPE = 5,
    RAIDER_MOTHERSHIP_CANNON_WEAPON_TYPE = 6,
    HEAVY_PLASMA_CANNON_WEAPON_TYPE = 7,
    ENERGY_BEAM_WEAPON_TYPE = 8,
    BASTIDE_ENERGY_BEAM_WEAPON_TYPE = 9,
    MISSILE_RACK_WEAPON_TYPE = 10,
    MISSILE_WEAPON_TYPE = 11,
};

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
    int32_t rechargePerCycle = 0; // energy regained per recharge step (the weapons' recharge rate)
    int32_t energyPerShot = 0;    // energy a shot needs and spends (its energy cost)
    int32_t maxEnergy = 1;        // the ceiling, and a new weapon's energy
    int32_t refireCycles = 0;     // cycles between two shots of a cannon (its refire delay)
    int32_t fireSound = -1;       // positional sound of a shot; -1 none
};

// The weapon mount of the owner's definition at a placement number: the
// barrels a weapon fires from and the shots it makes leave. `check` is the
// text reported when the owner has no physical definition.
const WeaponMount& WeaponMountOf(
    const PhysicalThing& owner, int placementNumber,
    const char* check = "dynamic_cast<const PhysicalDefinition*>(ObjectDef(owner->GetExactType()))");

class Weapon {
public:
    // Prototype: registers itself under its class type.
    explicit Weapon(int classType);
    Weapon(const Weapon& other) = default;
    Weapon& operator=(const Weapon&) = delete;

    // ---- The weapon's slots, in their order. ----
    virtual ~Weapon() = default;
    // Per-cycle work while the weapon is selected.
    virtual void Update(PhysicalThing& owner) = 0;
    // The weapon's record: the common items first, then the class's own.
    virtual void Write(DataBuffer* buffer) const;
    virtual Weapon* Clone() const = 0;
    virtual void Fire(PhysicalThing& owner, bool immediate) = 0;
    // Enough energy for a shot.
    virtual bool CanFire() const;
    // Called on the prototype: a weapon for a mount of the owner, or one read
    // from a record.
    virtual Weapon* CreateFor(AbstractThing* owner, int placementIndex, const WeaponDefinition* definition) const = 0;
    virtual Weapon* CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const = 0;

    int GetWeaponType() const { return weaponType; }
    const WeaponDefinition* GetDefinition() const;
    bool IsFiring() const { return firing; }
    int GetEnergyLevel() const { return energyLevel; }
    int GetActionType() const { return actionType; }
    const Vector3d<double>& GetAimPoint() const { return aimPoint; }
    // Regains the definition's recharge, up to its maximum.
    void Recharge();
    // The energy as a share of the maximum (0 .. 1).
    double GetChargeLevel() const;
    void UseEnergy(int cost);
    // A change of the trigger fires (or stops) at once, in this cycle.
    void SetTrigger(bool on, PhysicalThing& owner);
    // Sends the record as an action of the weapon's type: an immediate shot
    // runs in this cycle's immediate pass, any other in the next cycle.
    void PostAction(const ActionInfo& info, bool immediate) const;
    static void SendAction(const ActionInfo& info, int type);
    static void SendImmediateAction(const ActionInfo& info, int type);

    // A shot of the owner, counted for the run's summary, and its positional
    // sound at the owner when the definition has one. A sound manager may
    // refuse (a busy mixer): only traced. Once per shot.
    static void PlayFireSound(int sound, const ObjId& ownerId);
    // The sound alone, for what follows a shot already counted (the beam
    // that its weapon's shot creates).
    static void PlaySoundOfShot(int sound, const ObjId& at);
    // Who plays the sounds: by default the current universe's sound manager.
    // Tests install a player that records; null puts the default back.
    using FireSoundPlayer = bool (*)(int sound, const ObjId& ownerId);
    static FireSoundPlayer SetFireSoundPlayer(FireSoundPlayer player);

protected:
    // The thing a weapon is made for, which must be a physical thing.
    static PhysicalThing* OwnerOf(AbstractThing* owner);

    // A weapon built from its definition for a mount.
    Weapon(const WeaponDefinition* definition, int actionType);
    // Reads the common items of a weapon's record.
    explicit Weapon(DataBuffer* buffer);
    // The weapons the prototypes create.
    Weapon() = default;

    int32_t weaponType = -1;
    bool firing = false;
    // Where an energy beam aims: nothing of the weapons moves it, so a beam
    // aims at the world origin unless a record carried another point.
    Vector3d<double> aimPoint{0, 0, 0};
    ObjId reservedId = nullId; // kept and written, never used
    int32_t actionType = -1;
    int32_t energyLevel = 0;

private:
    static FireSoundPlayer fireSoundPlayer;
};
