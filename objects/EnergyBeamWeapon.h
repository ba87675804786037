#pragma once
// The continuous weapon: pressing the trigger creates a beam emitter on the
// owner (with its beam) through a create-energy-beam action, holding it
// steers the emitter every cycle towards the aim point within per-axis
// limits, and releasing it detaches the emitter again. It neither spends nor
// regains energy.
#include "objects/EnergyBeam.h"
#include "objects/Weapon.h"
#include "objects/WeaponDefinitions.h"

class EnergyBeamWeapon : public Weapon {
public:
    // The emitter record's image: the moveable part, then the owner's id,
    // its root's id and the beam's id.
    static constexpr unsigned OFFSET_OWNER_ID = 336;
    static constexpr unsigned OFFSET_ROOT_OBJECT_ID = 340;
    static constexpr unsigned OFFSET_BEAM_ID = 344;
    static constexpr unsigned IMAGE_SIZE = 352;
    static_assert(OFFSET_OWNER_ID == MoveableInitialState::IMAGE_SIZE);

    explicit EnergyBeamWeapon(int classType);
    EnergyBeamWeapon(PhysicalThing* owner, int placementNumber, const EnergyBeamWeaponDefinition* def);
    EnergyBeamWeapon(const EnergyBeamWeapon& other);
    explicit EnergyBeamWeapon(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    void Update(PhysicalThing& owner) override;
    void Write(DataBuffer* buffer) const override;
    Weapon* Clone() const override { return new EnergyBeamWeapon(*this); }
    void Fire(PhysicalThing& owner, bool immediate) override;
    Weapon* CreateFor(AbstractThing* owner, int placementNumber, const WeaponDefinition* def) const override;
    Weapon* CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const override;

    // The owner's angles towards the aim point, each limited to its maximum.
    Vector3d<double> ComputeAimAngles(PhysicalThing& owner);

    static void WriteImage(const BeamEmitterInitialState& state, RecordWriter& image);
    static void ReadImage(BeamEmitterInitialState& state, const RecordReader& image);

    bool IsBeamActive() const { return beamActive; }
    BeamEmitter* GetEmitter() const { return emitter; }
    const BeamEmitterInitialState& GetEmitterRecord() const { return initialState; }
    const Vector3d<double>& GetMaxAimAngles() const { return maxAimAngles; }

private:
    // The emitter on the owner under the record's id; null until the create
    // action has run.
    BeamEmitter* FindEmitter(PhysicalThing& owner);

    BeamEmitterInitialState initialState;
    BeamEmitter* emitter = nullptr; // not owned
    bool beamActive = false;
    Vector3d<double> maxAimAngles{0, 0, 0};
};
