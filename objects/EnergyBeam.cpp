/*
 * Splits a beam weapon's ray between an emitter, which holds the length and the hits, and a beam,
 * which takes its place and size from the emitter and forwards collisions to it. CheckCollision
 * keeps the nearest hit; the emitter's next Sample applies it, posts a new length when one is due
 * and resets the search distance. The two are tied by ids, not ownership, and the beam looks its
 * emitter up on first use. The emitter must therefore be attached to its owner before the beam is
 * asked for its place.
 */
#include "objects/EnergyBeam.h"

#include <algorithm>
#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/RecordImage.h"
#include "objects/EffectActions.h"
#include "objects/Fire.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"

bool BeamEmitter::beamResizing = false;

namespace {

BeamEmitter emitterPrototype(ENERGY_BEAM_EMITTER_CLASS_TYPE);
EnergyBeam beamPrototype(ENERGY_BEAM_CLASS_TYPE);
BeamEmitterDefinition emitterDefinition(13, 300000);
EnergyBeamDefinition beamDefinition(ENERGY_BEAM_EXACT_TYPE, 300001);
BeamEmitterDefinition bastideEmitterDefinition(12, 300002);

// The values the game's two beam weapons' emitters are generated with: a hit
// plays the first explosion sound and strikes with 60, the beam reaches 7000.
constexpr int32_t SDE_EXPLOSION1 = 4;
// Runs during static initialisation, through emitterContentSet below. Both definitions must stay
// declared above that constant, because objects in one file are constructed in order of
// declaration. fireSound keeps its default of -1.
bool SetEmitterContent() {
    for (BeamEmitterDefinition* def : {&emitterDefinition, &bastideEmitterDefinition}) {
        def->hitSound = SDE_EXPLOSION1;
        def->hitStrength = 60.0;
        def->fullBeamLength = 7000.0;
    }
    return true;
}
const bool emitterContentSet = SetEmitterContent();

// The scale of a spark where a beam hits.
constexpr double SPARK_SCALE = 300.0;

void WriteDouble(DataBuffer* buffer, double value) { buffer->WriteData(&value, sizeof value); }

} // namespace

// ---- Creation records ----

BeamEmitterInitialState::BeamEmitterInitialState(int type, int placement, const PhysicalThing& owner)
    : ownerId(owner.GetId()), rootObjectId(owner.GetRootObjectId()), beamId(nullId) {
    exactType = type;
    raceType = EMITTER_RACE_TYPE;
    const auto* def = dynamic_cast<const PhysicalDefinition*>(ObjectDef(owner.GetExactType()));
    ASSERT_AS(def, "dynamic_cast<const PhysicalDefinition*>(objDef)");
    // The place must exist and have exactly one muzzle, since an emitter starts from a single
    // point. Only the translation is set here; the direction is changed with Rotate.
    ASSERT(placement >= 0 && placement < PhysicalDefinition::NUM_WEAPON_MOUNTS);
    const WeaponMount& mount = def->weaponMounts[placement];
    ASSERT_AS(mount.NumOffsets() == 1, "def->weaponPlacements[number].numOffsets == 1");
    localTransform.SetTranslation(mount.OffsetPosition(0));
}

BeamEmitterInitialState::BeamEmitterInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    buffer->Read(ownerId);
    buffer->Read(rootObjectId);
    buffer->Read(beamId);
}

void BeamEmitterInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(ownerId, 4);
    buffer->Write(rootObjectId, 4);
    buffer->Write(beamId, 4);
}

void BeamEmitterInitialState::Rotate(double x, double y, double z) {
    localTransform.RotateAboutXAxis(x);
    localTransform.RotateAboutYAxis(y);
    localTransform.RotateAboutZAxis(z);
}

// The base part is copied from the emitter's state, so id and exact type must then be overwritten
// or the beam would carry the emitter's. Both objectId and beamId of the emitter's state have to
// be drawn before this runs.
EnergyBeamInitialState::EnergyBeamInitialState(const BeamEmitterInitialState& emitter)
    : LocationInitialState(emitter), ownerId(emitter.ownerId), emitterId(emitter.objectId) {
    objectId = emitter.beamId;
    exactType = ENERGY_BEAM_EXACT_TYPE;
}

EnergyBeamInitialState::EnergyBeamInitialState(DataBuffer* buffer) : LocationInitialState(buffer) {
    buffer->Read(ownerId);
    buffer->Read(emitterId);
}

void EnergyBeamInitialState::Write(DataBuffer* buffer) const {
    LocationInitialState::Write(buffer);
    buffer->Write(ownerId, 4);
    buffer->Write(emitterId, 4);
}

// ---- Definitions ----

void BeamEmitterDefinition::CopyFrom(const RecordReader& data) {
    fireSound = data.Get<int32_t>(OFFSET_FIRE_SOUND);
    hitSound = data.Get<int32_t>(OFFSET_HIT_SOUND);
    hitStrength = data.Get<double>(OFFSET_HIT_STRENGTH);
    fullBeamLength = data.Get<double>(OFFSET_FULL_BEAM_LENGTH);
    MoveableDefinition::CopyFrom(data);
}

void BeamEmitterDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_RESERVED_1, reserved1);
    record.Put<int32_t>(OFFSET_FIRE_SOUND, fireSound);
    record.Put<int32_t>(OFFSET_RESERVED_2, reserved2);
    record.Put<int32_t>(OFFSET_HIT_SOUND, hitSound);
    record.Put<double>(OFFSET_HIT_STRENGTH, hitStrength);
    record.Put<double>(OFFSET_FULL_BEAM_LENGTH, fullBeamLength);
}

// ---- BeamEmitter ----

BeamEmitter::BeamEmitter(int classType)
    : MoveableThing(classType), beamId(nullId), beamLength(0), beamSound(0), hitObjectId(nullId), pendingLength(0),
      lengthChanged(true), lengthRefreshCountdown(0) {}

// A set lengthChanged and a zero countdown make the first Sample post the full length. The body
// relies on the base constructor having taken the exact type from the state, because the full
// length is looked up by it.
BeamEmitter::BeamEmitter(const BeamEmitterInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), beamId(state->beamId), beamLength(0), beamSound(0),
      hitObjectId(nullId), pendingLength(0), lengthChanged(true), lengthRefreshCountdown(0) {
    beamLength = pendingLength = GetFullBeamLength();
}

// A copy starts with an empty hit record.
BeamEmitter::BeamEmitter(const BeamEmitter& other)
    : MoveableThing(other), beamId(other.beamId), beamLength(other.beamLength), beamSound(other.beamSound),
      hitObjectId(other.hitObjectId), pendingLength(other.pendingLength), lengthChanged(other.lengthChanged),
      lengthRefreshCountdown(other.lengthRefreshCountdown) {}

// hitObjectId is not part of the saved data: a read emitter has no hit waiting, and ProcessHit
// does nothing until a new one is found.
BeamEmitter::BeamEmitter(DataBuffer* buffer) : MoveableThing(buffer), hitObjectId(nullId) {
    buffer->Read(beamId);
    buffer->Read(beamLength);
    buffer->Read(beamSound);
    const auto* bytes = static_cast<const unsigned char*>(buffer->ReadData(CollisionInfo::SAVED_SIZE));
    collisionInfo.Read(RecordReader(bytes, CollisionInfo::SAVED_SIZE), 0);
    buffer->Read(pendingLength);
    uint8_t flag = 0;
    buffer->Read(flag);
    lengthChanged = flag != 0;
    buffer->Read(lengthRefreshCountdown);
}

void BeamEmitter::Write(DataBuffer* buffer) const {
    MoveableThing::Write(buffer);
    buffer->Write(beamId, 4);
    WriteDouble(buffer, beamLength);
    buffer->WriteData(&beamSound, sizeof beamSound);
    unsigned char bytes[CollisionInfo::SAVED_SIZE] = {};
    RecordWriter record(bytes, CollisionInfo::SAVED_SIZE);
    collisionInfo.Write(record, 0);
    buffer->WriteData(bytes, CollisionInfo::SAVED_SIZE);
    WriteDouble(buffer, pendingLength);
    buffer->WriteChar(lengthChanged ? 1 : 0, 1);
    buffer->Write(lengthRefreshCountdown, 4);
}

const BeamEmitterDefinition& BeamEmitter::Definition() const {
    const auto* def = dynamic_cast<const BeamEmitterDefinition*>(ObjectDef(GetExactType()));
    ASSERT(def);
    return *def;
}

double BeamEmitter::GetFullBeamLength() const { return Definition().fullBeamLength; }

AbstractThing* BeamEmitter::CreateFromInitialState(const InitialState* state) const {
    ASSERT_AS(dynamic_cast<const BeamEmitterInitialState*>(state), "dynamic_cast<const BeamEmitterInitialState*>(state)");
    const auto* emitterState = static_cast<const BeamEmitterInitialState*>(state);
    auto* emitter = new BeamEmitter(emitterState);
    if (emitterState->addToUniverse) {
        LocationThing* theOwner = nullptr;
        ASSERT_AS(TheCurrentUniverse().FindComponent(emitterState->rootObjectId, emitterState->ownerId, &theOwner),
                  "TheCurrentUniverse().FindComponent(emitterState->objectId,emitterState->ownerId,&theOwner)");
        ASSERT(dynamic_cast<PhysicalThing*>(theOwner));
        static_cast<PhysicalThing*>(theOwner)->AddComponent(emitter);
    }
    emitter->ApplyDefinition();
    return emitter;
}

void BeamEmitter::ApplyDefinition() {
    MoveableThing::ApplyDefinition();
    SetBeamLength(GetFullBeamLength());
    ApplyBeamLength(beamLength);
}

// The upper limit leaves room for the 1.1 that ProcessHit applies: a hit at 6500 of 7000 asks for
// 7150, well under 14000. Only the number changes here; ApplyBeamLength resizes the model.
void BeamEmitter::SetBeamLength(double newLength) {
    ASSERT(newLength > 0.0);
    ASSERT(newLength < GetFullBeamLength()*2.0);
    beamLength = newLength;
}

// While the flag is up, GetAttachment answers true to whatever the base SetScale calls. The flag
// is shared by all emitters, so it must be lowered right after. A length of 7000 sets a scale of
// 14000.
void BeamEmitter::ApplyBeamLength(double length) {
    beamResizing = true;
    MoveableThing::SetScale(2.0 * length);
    beamResizing = false;
}

// The second call has the last word: with beamLength 7000 and s 0.5 it passes 2.0 * 3500 = 7000 to
// the base. beamLength itself stays unchanged.
void BeamEmitter::SetScale(double s) {
    MoveableThing::SetScale(s);
    ApplyBeamLength(s * beamLength);
}

void BeamEmitter::Rotate(double x, double y, double z) {
    RotateAboutXAxis(x);
    RotateAboutYAxis(y);
    RotateAboutZAxis(z);
}

// pendingLength doubles as the distance to beat. Starting from 7000, hits at 5000, 6000 and 3000
// leave 3000, and anything beyond 7000 is ignored. The hit is only kept here; ProcessHit applies
// it in the next Sample.
void BeamEmitter::CheckCollision(LocationThing* obj, CollisionInfo& record) {
    ASSERT(obj != this);
    ASSERT(record.GetComponentId() != GetId());
    ASSERT(dynamic_cast<const PhysicalThing*>(obj));
    const double hitLength = (record.GetPoint() - GetPosition()).Length();
    // A hit at the same distance replaces the earlier one; a farther one
    // changes nothing.
    if (hitLength > pendingLength)
        return;
    hitObjectId = obj->GetId();
    ASSERT(hitLength > 0.0);
    pendingLength = hitLength;
    collisionInfo = record;
    if (collisionInfo.GetComponentId() == beamId)
        collisionInfo.SetSide(collisionInfo.GetSide() == 0 ? 1 : 0);
}

// Writes the strike into the record. With hitStrength 60, k is 600 * 600 = 360000, and the
// emitter's z axis times k goes in as angular velocity, on the other party's side if the kept hit
// names the beam as its component. The time field carries the strength itself.
void BeamEmitter::HandleCollision(CollisionInfo& record) {
    const double hitStrength = Definition().hitStrength;
    const double k = (10.0 * hitStrength) * (10.0 * hitStrength);
    const Vector3d<double> spin = GetTransform().Row(2) * k;
    if (collisionInfo.GetComponentId() == beamId) {
        record.SetOtherVelocity(Vector3d<double>(0, 0, 0));
        record.SetOtherAngularVelocity(spin);
    } else {
        record.SetVelocity(Vector3d<double>(0, 0, 0));
        record.SetAngularVelocity(spin);
    }
    record.SetTime(hitStrength);
}

void BeamEmitter::ProcessHit() {
    if (hitObjectId.IsNull())
        return;
    PlayerUniverse& universe = TheCurrentUniverse();
    AbstractThing* hitObj = nullptr;
    // A dropped hit does not shorten the ray: lengthChanged is not set on this path, and Sample
    // resets pendingLength before it ends.
    if (!universe.GetPointer(hitObjectId, &hitObj)) {
        // The thing hit has gone: the hit is dropped.
        hitObjectId = nullId;
        return;
    }
    ASSERT(dynamic_cast<const PhysicalThing*>(hitObj));
    auto* hit = static_cast<PhysicalThing*>(hitObj);
    // Must come before TestCollision, which is handed the record with velocities and strength
    // filled in.
    HandleCollision(collisionInfo);
    const ObjId rootId = GetRootObjectId();
    hit->TestCollision(static_cast<unsigned char>(GetId().GetPlayerNum()), rootId.IsNull() ? GetId() : rootId,
                       Definition().hitSound, collisionInfo);
    ASSERT(GetId().IsCurrentUniverse());

    // The spark is part of the world: every universe makes it, whoever
    // looks, from the generator the emitter and the cycle seed.
    PostImpactFire(*this, *hit, collisionInfo, collisionInfo.GetComponentId(), SPARK_SCALE);

    // A hit at 3000 asks for 3300, so the ray reaches past the point it struck. Clearing the id
    // keeps the hit from being applied twice. The rest of this Sample uses up the countdown of 1,
    // leaving 0 for the next.
    pendingLength *= 1.1;
    lengthChanged = true;
    hitObjectId = nullId;
    lengthRefreshCountdown = 1;
}

// After a hit the shortened length is posted at once. If the next Sample has no hit, it finds the
// countdown at 0, posts the full length once and goes quiet with NO_REFRESH. Hits in successive
// cycles set the countdown back to 1 each time, so the full length is not posted between them.
void BeamEmitter::Sample() {
    MoveableThing::Sample();
    ProcessHit();
    if (lengthRefreshCountdown != 0) {
        lengthRefreshCountdown -= 1;
    } else {
        lengthRefreshCountdown = NO_REFRESH;
        pendingLength = GetFullBeamLength();
        lengthChanged = true;
    }
    if (lengthChanged) {
        PostEffectAction(SET_ENERGY_BEAM_LENGTH_ACTION_TYPE, BeamLengthInfo(beamId, pendingLength));
        lengthChanged = false;
    }
    // Opens the search for the next cycle at full reach. This must follow the post, which needs
    // the shortened value.
    pendingLength = GetFullBeamLength();
}

// The present region and -1 are ignored. For any other id the beam must already be in the
// universe, since it is looked up there to move its sound along.
void BeamEmitter::SetSpaceRegionId(int id) {
    if (id == GetSpaceRegionId() || id == -1)
        return;
    MoveableThing::SetSpaceRegionId(id);
    AbstractThing* beam = nullptr;
    ASSERT(TheCurrentUniverse().GetPointer(beamId,&beam));
    // Beam and emitter always share a region.
    static_cast<LocationThing*>(beam)->UpdateRegionSound(id, GetRootObject());
}

// The beam is an object of its own, so the emitter has to take it along. If the emitter is still
// alive after the base call, the removal travels as an action; otherwise the beam is destroyed
// directly.
void BeamEmitter::Destroy() {
    const bool alive = IsAlive();
    if (alive)
        MoveableThing::Destroy();
    ASSERT(!beamId.IsNull() && TheCurrentUniverse().Contains(beamId));
    if (IsAlive())
        PostEffectAction(DESTROY_OBJECT_ACTION_TYPE, DestroyObjectInfo(beamId));
    else
        TheCurrentUniverse().DestroyObject(beamId);
}

// ---- EnergyBeam ----

EnergyBeam::EnergyBeam(int classType) : LocationThing(classType), ownerId(nullId), emitterId(nullId) {}

EnergyBeam::EnergyBeam(const EnergyBeamInitialState* state)
    : LocationThing(INVALID_CLASS_TYPE, state), ownerId(state->ownerId), emitterId(state->emitterId) {}

// The cached emitter pointer is deliberately absent from the list: the copy starts with null and
// looks its emitter up by id on first use.
EnergyBeam::EnergyBeam(const EnergyBeam& other)
    : LocationThing(other), ownerId(other.ownerId), emitterId(other.emitterId) {}

EnergyBeam::EnergyBeam(DataBuffer* buffer) : LocationThing(buffer) {
    buffer->Read(ownerId);
    buffer->Read(emitterId);
}

EnergyBeam::~EnergyBeam() { emitter = nullptr; }

void EnergyBeam::Write(DataBuffer* buffer) const {
    LocationThing::Write(buffer);
    buffer->Write(ownerId, 4);
    buffer->Write(emitterId, 4);
}

AbstractThing* EnergyBeam::CreateFromInitialState(const InitialState* state) const {
    ASSERT_AS(dynamic_cast<const EnergyBeamInitialState*>(state), "dynamic_cast<const EnergyBeamInitialState*>(state)");
    auto* beam = new EnergyBeam(static_cast<const EnergyBeamInitialState*>(state));
    beam->LocationThing::ApplyDefinition();
    TheCurrentUniverse().AddObject(beam);
    return beam;
}

// Resolves owner and emitter by id once and then answers from the cache. The pointer is not
// refreshed afterwards, so the beam must not be asked for its place once the emitter is deleted.
BeamEmitter* EnergyBeam::GetBeamEmitter() const {
    if (emitter)
        return emitter;
    AbstractThing* theOwner = nullptr;
    ASSERT(TheCurrentUniverse().GetPointer(ownerId,&theOwner));
    LocationThing* theEmitter = nullptr;
    ASSERT_AS(static_cast<LocationThing*>(theOwner)->FindComponent(emitterId, &theEmitter),
              "theOwner->FindComponent(emitterId,&theEmitter)");
    ASSERT(dynamic_cast<BeamEmitter*>(theEmitter));
    emitter = static_cast<BeamEmitter*>(theEmitter);
    return emitter;
}

const Vector3d<double>& EnergyBeam::GetPosition() { return GetBeamEmitter()->GetPosition(); }
QevDoubleMatrix& EnergyBeam::GetTransform() { return GetBeamEmitter()->GetTransform(); }
QevDoubleMatrix& EnergyBeam::GetInverseTransform() { return GetBeamEmitter()->GetInverseTransform(); }
double EnergyBeam::GetScale() const { return GetBeamEmitter()->GetScale(); }
double EnergyBeam::GetRadius() const { return GetBeamEmitter()->GetRadius(); }

// Uses the applied beamLength, not pendingLength, so a hit just kept does not alter the ray's
// reach.
Vector3d<double> EnergyBeam::GetDisplacement() {
    BeamEmitter* e = GetBeamEmitter();
    return e->GetTransform().Row(2) * e->GetBeamLength();
}

// The z extent is three quarters of the ray: 5250 for a unit axis and a length of 7000.
Vector3d<double> EnergyBeam::GetExtents() const {
    BeamEmitter* e = GetBeamEmitter();
    return Vector3d<double>(1.0, 1.0, 0.75 * (e->GetTransform().Row(2) * e->GetBeamLength()).Length());
}

// Smallest and largest values are taken per axis because the ray can point any way: from (0,0,0)
// to (-10,5,2) the corners are (-10,0,0) and (0,5,2).
void EnergyBeam::Move() {
    const Vector3d<double> start = GetPosition();
    const Vector3d<double> end = GetNextPosition();
    SetExtentsFrom(Vector3d<double>(std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)),
                   Vector3d<double>(std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)));
}

bool EnergyBeam::TestSegment(LocationThing* other, CollisionInfo& record) {
    return DispatchCollisionTest(this, other, record);
}

bool EnergyBeam::CanCollideWith(LocationThing* other) {
    if (!other->GetDefinitionFlag82())
        return false;
    // No part of the firing ship is ever hit.
    return other->GetId().Value() != ownerId.Value();
}

void EnergyBeam::CheckCollision(LocationThing* other, CollisionInfo& record) {
    GetBeamEmitter()->CheckCollision(other, record);
}

void EnergyBeam::HandleCollision(CollisionInfo& record) { GetBeamEmitter()->HandleCollision(record); }
