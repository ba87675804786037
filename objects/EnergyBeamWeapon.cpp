#include "objects/EnergyBeamWeapon.h"

#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/ObjectActions.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"
#include "world/RecordForms.h"

namespace {

EnergyBeamWeapon energyBeamWeaponPrototype(ENERGY_BEAM_WEAPON_CLASS);

} // namespace

EnergyBeamWeapon::EnergyBeamWeapon(int classType) : Weapon(classType) {}

EnergyBeamWeapon::EnergyBeamWeapon(PhysicalThing* owner, int placementNumber, const EnergyBeamWeaponDefinition* def)
    : Weapon(def, CREATE_ENERGY_BEAM_ACTION_TYPE), initialState(def->projectileType, placementNumber, *owner),
      maxAimAngles(def->maxAimAngles) {
    // The record is written with the weapon, so it carries the owner's region
    // from the start, not only once the weapon first fires.
    initialState.spaceRegionId = owner->GetSpaceRegionId();
}

// A copy finds its emitter again on its next held cycle.
EnergyBeamWeapon::EnergyBeamWeapon(const EnergyBeamWeapon& other)
    : Weapon(other), initialState(other.initialState), beamActive(other.beamActive),
      maxAimAngles(other.maxAimAngles) {}

EnergyBeamWeapon::EnergyBeamWeapon(DataBuffer* buffer) : Weapon(buffer) {
    const auto* image = static_cast<const unsigned char*>(buffer->ReadData(IMAGE_SIZE));
    ReadImage(initialState, RecordReader(image, IMAGE_SIZE));
    uint8_t active = 0;
    buffer->Read(active);
    beamActive = active != 0;
    maxAimAngles = ReadVectorItem(buffer);
}

Weapon* EnergyBeamWeapon::CreateFor(AbstractThing* owner, int placementNumber, const WeaponDefinition* def) const {
    const auto* beamDef = dynamic_cast<const EnergyBeamWeaponDefinition*>(def);
    ASSERT_AS(beamDef, "dynamic_cast<const EnergyBeamWeaponDefinition*>(def)");
    return new EnergyBeamWeapon(OwnerOf(owner), placementNumber, beamDef);
}

Weapon* EnergyBeamWeapon::CreateFromBuffer(AbstractThing* owner, DataBuffer* buffer) const {
    if (owner)
        OwnerOf(owner);
    return new EnergyBeamWeapon(buffer);
}

void EnergyBeamWeapon::WriteImage(const BeamEmitterInitialState& state, RecordWriter& image) {
    state.MoveableInitialState::WriteImage(image);
    image.Put<uint32_t>(OFFSET_OWNER_ID, state.ownerId.Word());
    image.Put<uint32_t>(OFFSET_ROOT_OBJECT_ID, state.rootObjectId.Word());
    image.Put<uint32_t>(OFFSET_BEAM_ID, state.beamId.Word());
}

void EnergyBeamWeapon::ReadImage(BeamEmitterInitialState& state, const RecordReader& image) {
    state.MoveableInitialState::ReadImage(image);
    state.ownerId = ObjId::FromWord(image.Get<uint32_t>(OFFSET_OWNER_ID));
    state.rootObjectId = ObjId::FromWord(image.Get<uint32_t>(OFFSET_ROOT_OBJECT_ID));
    state.beamId = ObjId::FromWord(image.Get<uint32_t>(OFFSET_BEAM_ID));
}

void EnergyBeamWeapon::Write(DataBuffer* buffer) const {
    Weapon::Write(buffer);
    RecordImage image(IMAGE_SIZE);
    RecordWriter writer = image.Writer();
    WriteImage(initialState, writer);
    buffer->WriteData(image.Bytes(), image.Size());
    buffer->WriteChar(beamActive ? 1 : 0, 1);
    WriteVectorItem(buffer, maxAimAngles);
}

void EnergyBeamWeapon::Update(PhysicalThing& owner) { Fire(owner, false); }

Vector3d<double> EnergyBeamWeapon::ComputeAimAngles(PhysicalThing& owner) {
    const Vector3d<double> a = owner.AnglesTo(aimPoint);
    auto limit = [](double angle, double max) {
        return (angle >= 0.0 ? 1.0 : -1.0) * std::fmin(std::fabs(angle), max);
    };
    return Vector3d<double>(limit(a.x, maxAimAngles.x), limit(a.y, maxAimAngles.y), limit(a.z, maxAimAngles.z));
}

BeamEmitter* EnergyBeamWeapon::FindEmitter(PhysicalThing& owner) {
    LocationThing* component = nullptr;
    if (!owner.FindComponent(initialState.objectId, &component) || component == nullptr)
        return nullptr;
    auto* found = dynamic_cast<BeamEmitter*>(component);
    ASSERT_AS(found, "dynamic_cast<BeamEmitter*>(tObj)");
    return found;
}

// The emitter is looked up by the record's id each cycle it is needed, so a
// weapon never keeps a pointer to an emitter that has gone; a release before
// the emitter was ever found still detaches it, by the same id.
void EnergyBeamWeapon::Fire(PhysicalThing& owner, bool immediate) {
    if (!firing) {
        if (!beamActive)
            return;
        emitter = FindEmitter(owner);
        const ObjId emitterId = emitter ? emitter->GetId() : initialState.objectId;
        const DetatchComponentInfo info(owner.GetRootObject()->GetId(), emitterId, true);
        SendAction(info, DETATCH_COMPONENT_ACTION_TYPE);
        beamActive = false;
        emitter = nullptr;
        return;
    }
    if (!beamActive) {
        PlayerUniverse& universe = TheCurrentUniverse();
        // The emitter rides on the owner's root, a part the root gains now:
        // numbered from this universe's own class of the root's numbers, as
        // another universe may be giving the root a part in these cycles.
        // The beam is a thing of its own.
        initialState.beamId = universe.GetInternalId();
        initialState.objectId = ObjectArray::NextGainedComponentIdOf(owner.GetRootObjectId());
        initialState.spaceRegionId = owner.GetSpaceRegionId();
        const Vector3d<double> angles = ComputeAimAngles(owner);
        initialState.Rotate(angles.x, angles.y, angles.z);
        PostAction(initialState, immediate);
        PlayFireSound(GetDefinition()->fireSound, initialState.ownerId);
        beamActive = true;
        return;
    }
    emitter = FindEmitter(owner);
    if (!emitter) {
        Trace(TRACE_SIM, "Beam weapon of %d: its emitter %d is not there yet\n", owner.GetId().Value(),
              initialState.objectId.Value());
        return;
    }
    const Vector3d<double> angles = ComputeAimAngles(owner);
    emitter->Rotate(angles.x, angles.y, angles.z);
}
