#pragma once
// What a ship-control record does with a ship's weapons: the two fire
// switches and the two weapon selectors of the helm. A thing with a weapon
// set answers these (each does nothing when it has no weapons); the
// ship-control actions reach them through this interface, which
// PhysicalThing implements with its weapon set.
class WeaponControls {
public:
    virtual void SetPrimaryFiring(bool firing) = 0;
    virtual void SetSecondaryFiring(bool firing) = 0;
    virtual void NextPrimaryWeapon() = 0;
    virtual void PreviousPrimaryWeapon() = 0;
    virtual void NextSecondaryWeapon() = 0;
    virtual void PreviousSecondaryWeapon() = 0;

protected:
    ~WeaponControls() = default;
};
