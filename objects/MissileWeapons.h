#pragma once
// The missile weapons. A missile rack weapon builds, when it is made for a
// ship, the rack and the rack's missiles on the ship as components of the
// ship; each launch takes the next missile, fires it at the ship's current
// target and has it detached from the ship. It uses no energy: the reload
// delay and the missiles it holds limit it. The missile weapon keeps a
// launch record but never holds a missile, so it never launches.
#include <cstdint>

#include "objects/Missile.h"
#include "objects/MissileRackDefinition.h"
#include "objects/Weapon.h"
#include "objects/WeaponDefinitions.h"
#include "world/ObjId.h"

class MissileRackWeapon : public Weapon {
public:
    // Prototype.
    explicit MissileRackWeapon(int classType);
    MissileRackWeapon(const MissileRackWeapon& other) = default;
    MissileRackWeapon& operator=(const MissileRackWeapon&) = delete;

    // ---- The weapon's slots, in their order. ----
    ~MissileRackWeapon() override = default;
    void Update(PhysicalThing& owner) override { Fire(owner, false); }
    void Write(DataBuffer* buffer) const override;
    Weapon* Clone() const override { return new MissileRackWeapon(*this); }
    void Fire(PhysicalThing& owner, bool immediate) override;
    // The reload delay has passed since the last launch.
    bool CanFire() const override;
    Weapon* CreateFor(AbstractThing* owner, int placementIndex, const WeaponDefinition* definition) const override;
    // The record comes from a save or a peer: a launch record or missile
    // counts that cannot be the rack's are refused (DataBufferError).
    Weapon* CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const override;

    void AddMissile(const ObjId& id);
    bool HasMissile() const { return nextToFire < numValidMissiles; }
    // The next missile's id; its entry becomes null.
    ObjId GetNextMissile();

    int32_t GetLastFireCycle() const { return lastFireCycle; }
    int32_t GetNumValidMissiles() const { return numValidMissiles; }
    int32_t GetNextToFire() const { return nextToFire; }
    const ObjId& GetMissileId(int i) const { return missileId[i]; }
    const MissileInitialState& GetLaunchRecord() const { return initialState; }

private:
    MissileRackWeapon(PhysicalThing& owner, int placementIndex, const MissileRackWeaponDefinition* def);
    explicit MissileRackWeapon(DataBuffer* buffer);
    const MissileRackWeaponDefinition* GetMissileRackWeaponDefinition() const;
    // The rack and its missiles, components of the owner.
    void BuildRack(PhysicalThing& owner, const MissileRackWeaponDefinition* def);

    int32_t lastFireCycle = 0;
    MissileInitialState initialState;
    ObjId missileId[MAX_NUM_MISSILES_PER_RACK];
    int32_t numValidMissiles = 0;
    int32_t nextToFire = 0;
};

class MissileWeapon : public Weapon {
public:
    // Prototype.
    explicit MissileWeapon(int classType);
    MissileWeapon(const MissileWeapon& other) = default;
    MissileWeapon& operator=(const MissileWeapon&) = delete;

    ~MissileWeapon() override = default;
    void Update(PhysicalThing& owner) override { Fire(owner, false); }
    void Write(DataBuffer* buffer) const override;
    Weapon* Clone() const override { return new MissileWeapon(*this); }
    void Fire(PhysicalThing& owner, bool immediate) override;
    bool CanFire() const override;
    Weapon* CreateFor(AbstractThing* owner, int placementIndex, const WeaponDefinition* definition) const override;
    Weapon* CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const override;

    bool HasMissile() const { return false; }
    int32_t GetLastFireCycle() const { return lastFireCycle; }
    const MissileInitialState& GetLaunchRecord() const { return initialState; }

private:
    MissileWeapon(PhysicalThing& owner, int placementIndex, const MissileWeaponDefinition* def);
    explicit MissileWeapon(DataBuffer* buffer);

    int32_t lastFireCycle = 0;
    MissileInitialState initialState;
    int32_t missileSlotCount = 0;
};
