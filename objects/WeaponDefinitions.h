#pragma once
// The weapon definitions by class. Every weapon type has one static
// definition, registered under its type at start-up; its values come from
// weapons.def, which the generator writes at every start. Which class of
// weapon a definition makes is its loaded weapon class type; the definition
// class fixes the record's layout.
#include "foundation/Vector3d.h"
#include "objects/Weapon.h"

// The cannons use the common fields only.
class PlasmaCannonDefinition : public WeaponDefinition {
public:
    explicit PlasmaCannonDefinition(int weaponType) : WeaponDefinition(weaponType, -1) {}
};

class HeavyPlasmaCannonDefinition : public WeaponDefinition {
public:
    explicit HeavyPlasmaCannonDefinition(int weaponType) : WeaponDefinition(weaponType, -1) {}
};

// A beam steers within these per-axis limits, in degrees.
class EnergyBeamWeaponDefinition : public WeaponDefinition {
public:
    static constexpr unsigned OFFSET_MAX_AIM_ANGLES = 40;
    static constexpr unsigned RECORD_SIZE = 64;
    static_assert(OFFSET_MAX_AIM_ANGLES + 24 == RECORD_SIZE);

    explicit EnergyBeamWeaponDefinition(int weaponType) : WeaponDefinition(weaponType, -1) {}
    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    Vector3d<double> maxAimAngles{0, 0, 0};
};

// A rack launches its missiles one per reload delay; the rack itself is a
// component of the rack's type at the rack position.
class MissileRackWeaponDefinition : public WeaponDefinition {
public:
    static constexpr unsigned OFFSET_RELOAD_DELAY = 36;
    static constexpr unsigned OFFSET_RACK_TYPE = 40;
    static constexpr unsigned OFFSET_RACK_POSITION = 48;
    static constexpr unsigned RECORD_SIZE = 72;
    static_assert(OFFSET_RACK_POSITION + 24 == RECORD_SIZE);

    struct Rack {
        int32_t rackType = -1;
        Vector3d<double> rackPosition{0, 0, 0};
    };

    explicit MissileRackWeaponDefinition(int weaponType) : WeaponDefinition(weaponType, -1) {}
    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    int32_t reloadDelay = 0; // cycles between two launches
    Rack rack;
};

class MissileWeaponDefinition : public WeaponDefinition {
public:
    static constexpr unsigned OFFSET_RELOAD_DELAY = 36;
    static constexpr unsigned RECORD_SIZE = 40;

    explicit MissileWeaponDefinition(int weaponType) : WeaponDefinition(weaponType, -1) {}
    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    int32_t reloadDelay = 0;
};
