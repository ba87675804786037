#pragma once
// The projectile guns. Each keeps one shot record for its mount and, at a
// shot, gives it fresh ids (one per firing barrel, drawn before the action is
// sent, so that every universe makes the projectiles under the same ids) and
// posts it as a create-projectiles action. The plasma cannon aims each
// tracking barrel at its owner's target within the barrel's limits; the heavy
// plasma cannon fires straight from every barrel.
#include <cstdint>

#include "objects/Projectile.h"
#include "objects/Weapon.h"
#include "objects/WeaponDefinitions.h"

class PlasmaCannon : public Weapon {
public:
    explicit PlasmaCannon(int classType);
    PlasmaCannon(PhysicalThing* owner, int placementNumber, const WeaponDefinition* def);
    PlasmaCannon(const PlasmaCannon& other) = default;
    // Reads a cannon's record; its shot record is outside input and is
    // checked (see ProjectileInitialState::ReadImage).
    explicit PlasmaCannon(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    void Update(PhysicalThing& owner) override;
    void Write(DataBuffer* buffer) const override;
    Weapon* Clone() const override { return new PlasmaCannon(*this); }
    void Fire(PhysicalThing& owner, bool immediate) override;
    // Not before the refire delay has passed since the last shot, and only
    // with the energy for one.
    bool CanFire() const override;
    Weapon* CreateFor(AbstractThing* owner, int placementNumber, const WeaponDefinition* def) const override;
    Weapon* CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const override;

    // The aim angles (about x, then y) of a barrel at `offset` towards a
    // point of the owner's frame, each clamped to its limit. The angles come
    // from squares, not lengths: a true 45-degree direction gives 60.
    static Vector3d<double> AimAngles(const Vector3d<double>& target, const Vector3d<double>& offset,
                                      const Vector3d<double>& limits);

    int GetLastFireCycle() const { return lastFireCycle; }
    const ProjectileInitialState& GetShotRecord() const { return initialState; }

protected:
    PlasmaCannon() = default;
    // The common part of a shot: the energy, the cycle, the region, the
    // action and the sound.
    void Shoot(PhysicalThing& owner, bool immediate);

    int32_t lastFireCycle = 0;
    ProjectileInitialState initialState;
};

class HeavyPlasmaCannon : public PlasmaCannon {
public:
    explicit HeavyPlasmaCannon(int classType);
    HeavyPlasmaCannon(PhysicalThing* owner, int placementNumber, const WeaponDefinition* def);
    HeavyPlasmaCannon(const HeavyPlasmaCannon& other) = default;
    explicit HeavyPlasmaCannon(DataBuffer* buffer) : PlasmaCannon(buffer) {}

    Weapon* Clone() const override { return new HeavyPlasmaCannon(*this); }
    // Straight from every barrel; the barrel of an alternating mount never
    // advances.
    void Fire(PhysicalThing& owner, bool immediate) override;
    Weapon* CreateFor(AbstractThing* owner, int placementNumber, const WeaponDefinition* def) const override;
    Weapon* CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const override;
};
