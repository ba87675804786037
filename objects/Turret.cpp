/*
 * Turns turrets and their guns towards a target and decides when the guns fire. The Turret passes
 * the target and fire state it is given on to its guns; each Update then works out a rate for its
 * own axis, yaw or pitch, and adds it as thrust. Through SetOnTarget the turret tells the guns
 * whether its yaw is close enough, and they start firing only when their pitch is close too and
 * their own ship is out of the way. A changed wish to fire waits in a flag until UpdateFireState
 * sends it as an action.
 */
#include "objects/Turret.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Scalar.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/Multiverse.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"

namespace {

// The prototypes register under their class types; the fourteen turret and
// gun definitions under their exact types, filled from objects.def.
Turret turretPrototype(TURRET_CLASS);
TurretGuns turretGunsPrototype(TURRET_GUNS_CLASS);

// Gun sets must be declared as TurretGunsDefinition: Turret::CreateFromInitialState casts the
// definition found under its gunType to that class, and a gun type of another class leaves the
// turret without guns.
TurretGunsDefinition corvaneGuns(27, 603100);
TurretGunsDefinition bastideGunsA(31, 603101);
TurretGunsDefinition bastideGunsB(33, 603102);
TurretDefinition platformTurret1(50, 603200);
TurretDefinition platformTurret2(51, 603201);
TurretDefinition platformTurret3(52, 603202);
TurretDefinition battleshipTurret(55, 603203);
TurretDefinition drovanDefenseTurret(89, 603204);
TurretDefinition corvaneTurretDef(23, 603205);
TurretDefinition corvaneTurretDef3(24, 603206);
TurretDefinition corvaneTurretDef4(25, 603207);
TurretDefinition corvaneTurret2Def(26, 603208);
TurretDefinition bastideTurretADef(30, 603209);
TurretDefinition bastideTurretBDef(32, 603210);

// The two trace lines of every aiming step cost a transform each: they are
// made only when someone reads them.
bool TracingAim() { return (GetTraceFilterMask() & TRACE_SIM) != 0; }

// The rate that turns an angle towards its error: the full turn rate, or
// none inside the dead zone; a step that would pass a limit puts the angle
// on the limit and stops it.
void Steer(double error, float turnRate, float lowest, float highest, float& angle, double& rate) {
    // The rate is all or nothing: an error of 0.4 degrees gives 0, one of 0.5 or more gives the
    // full turn rate.
    const double scale = std::fabs(error) < TURRET_DEAD_ZONE ? 0.0 : 1.0;
    if (error > 0) {
        // With a turn rate of 2 and a highest angle of 45, an angle of 42 gives rate 2, and 43
        // does too because 45 does not pass the limit. From 44 the step would reach 46, so the
        // angle becomes 45 and the rate 0.
        if (angle + turnRate > highest) {
            angle = highest;
            rate = 0;
        } else {
            rate = turnRate * scale;
        }
    } else {
        if (angle - turnRate < lowest) {
            angle = lowest;
            rate = 0;
        } else {
            rate = -turnRate * scale;
        }
    }
}

} // namespace

// ---- Definitions ----

TurretGunsDefinition::TurretGunsDefinition(int exactType, int definitionId)
    : MoveableDefinition(exactType, definitionId) {}

void TurretGunsDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    MoveableDefinition::CopyFrom(data);
    // The turn rate sits directly behind the MoveableDefinition part of the record; WriteRecord
    // puts it back at the same offset.
    turnRate = data.Get<float>(OFFSET_TURN_RATE);
}

void TurretGunsDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<float>(OFFSET_TURN_RATE, turnRate);
}

TurretDefinition::TurretDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

void TurretDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    turnRate = data.Get<float>(OFFSET_TURN_RATE);
    data.GetXYZ<double>(OFFSET_SPARE_VECTOR, spareVector);
    data.GetXYZ<double>(OFFSET_GUN_OFFSET, gunOffset);
    gunType = data.Get<int32_t>(OFFSET_GUN_TYPE);
    MoveableDefinition::CopyFrom(data);
}

// Uses the same offsets as CopyFrom, so a definition written here reads back unchanged; a field
// added to one must be added to the other.
void TurretDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<float>(OFFSET_TURN_RATE, turnRate);
    record.PutXYZ<double>(OFFSET_SPARE_VECTOR, spareVector);
    record.PutXYZ<double>(OFFSET_GUN_OFFSET, gunOffset);
    record.Put<int32_t>(OFFSET_GUN_TYPE, gunType);
}

// ---- Creation records ----

TurretInitialState::TurretInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    // The stream has no field names, so this order must match Write below. The yaw limits come
    // highest first, the pitch limits lowest first.
    buffer->Read(maxYaw);
    buffer->Read(minYaw);
    buffer->Read(gunMinPitch);
    buffer->Read(gunMaxPitch);
    buffer->Read(initialYaw);
    buffer->Read(initialPitch);
    buffer->Read(gunPlacementIndex);
}

void TurretInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(maxYaw, 4);
    buffer->Write(minYaw, 4);
    buffer->Write(gunMinPitch, 4);
    buffer->Write(gunMaxPitch, 4);
    buffer->Write(initialYaw, 4);
    buffer->Write(initialPitch, 4);
    buffer->Write(gunPlacementIndex, 4);
}

TurretGunsInitialState::TurretGunsInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    buffer->Read(minPitch);
    buffer->Read(maxPitch);
    buffer->Read(initialPitch);
}

void TurretGunsInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(minPitch, 4);
    buffer->Write(maxPitch, 4);
    buffer->Write(initialPitch, 4);
}

// ---- TurretGuns ----

TurretGuns::TurretGuns(int classType)
    : MoveableThing(classType), minPitch(0), maxPitch(0), initialPitch(0), pitch(0), mountTag(TURRET_MOUNT_TAG),
      targetId(nullId), fireState(TURRET_IDLE), onTarget(false), pitchRate(0), firing(false),
      fireStateChanged(false) {}

// The pitch starts at 0 whatever the record's initialPitch is. That tilt is already in the local
// transform which Turret::CreateFromInitialState puts into the record.
TurretGuns::TurretGuns(const TurretGunsInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), minPitch(state->minPitch), maxPitch(state->maxPitch),
      initialPitch(state->initialPitch), pitch(0), mountTag(TURRET_MOUNT_TAG), targetId(nullId),
      fireState(TURRET_IDLE), onTarget(false), pitchRate(0), firing(false), fireStateChanged(false) {}

TurretGuns::TurretGuns(DataBuffer* buffer) : MoveableThing(buffer) {
    buffer->Read(minPitch);
    buffer->Read(maxPitch);
    buffer->Read(initialPitch);
    buffer->Read(pitch);
    buffer->Read(mountTag);
    buffer->Read(targetId);
    buffer->Read(fireState);
    mountMatrix = ReadMatrixItem(buffer);
    // The flags travel as single bytes, and any value but 0 counts as set.
    uint8_t flag = 0;
    buffer->Read(flag);
    onTarget = flag != 0;
    buffer->Read(pitchRate);
    buffer->Read(flag);
    firing = flag != 0;
    buffer->Read(flag);
    fireStateChanged = flag != 0;
}

void TurretGuns::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    buffer->Write(minPitch, 4);
    buffer->Write(maxPitch, 4);
    buffer->Write(initialPitch, 4);
    buffer->Write(pitch, 4);
    buffer->Write(mountTag, 4);
    buffer->Write(targetId, 4);
    buffer->Write(fireState, 4);
    WriteMatrixItem(buffer, mountMatrix);
    buffer->WriteChar(onTarget ? 1 : 0, 1);
    // The rate is a double, so it is written as its raw bytes at full width, unlike the four-byte
    // fields around it.
    buffer->WriteData(&pitchRate, sizeof pitchRate);
    buffer->WriteChar(firing ? 1 : 0, 1);
    buffer->WriteChar(fireStateChanged ? 1 : 0, 1);
}

AbstractThing* TurretGuns::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const TurretGunsInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const TurretGunsInitialState*>(info)");
    if (state == nullptr) return nullptr;
    const auto* def = dynamic_cast<const TurretGunsDefinition*>(ObjectDef(state->exactType));
    ASSERT_AS(def, "dynamic_cast<const TurretGunsDefinition*>(ObjectDef(state.exactType))");
    if (def == nullptr) return nullptr;
    auto* guns = new TurretGuns(state);
    guns->ApplyDefinition();
    return guns;
}

const TurretGunsDefinition* TurretGuns::GetTurretGunsDefinition() const {
    return dynamic_cast<const TurretGunsDefinition*>(ObjectDef(GetExactType()));
}

// GetPointer must come first: it fills in the target, and IsSameRegion reads through that pointer.
// A target that cannot be found, or that is in another space region, is not valid.
bool TurretGuns::IsValidTarget(const ObjId& id) {
    ASSERT_AS(!id.IsNull(), "id != nullId");
    LocationThing* target = nullptr;
    return TheCurrentUniverse().GetPointer(id, &target) && IsSameRegion(target);
}

void TurretGuns::Update() {
    ForgetComposedTransform();
    // Cleared every cycle, so that guns which do not aim this time stand still instead of
    // repeating their last rate.
    pitchRate = 0;
    if ((fireState == TURRET_TRACK_AND_FIRE || fireState == TURRET_TRACK_ONLY) && !targetId.IsNull() &&
        IsValidTarget(targetId))
        Aim();
    // Steer has already tested this same step, so adding it cannot carry the pitch past the limit
    // it moves towards.
    if (!isZero(pitchRate)) pitch += float(pitchRate);
    AddThrust(Vector3d<double>(pitchRate, 0, 0));
    // ClearTarget drops just the id. The guns stop firing here, and the change is flagged so that
    // UpdateFireState reports the stop as well.
    if (targetId.IsNull() && firing) {
        firing = false;
        fireStateChanged = true;
    }
    MoveableThing::Update();
}

void TurretGuns::Aim() {
    const bool wasFiring = firing;
    if (targetId.IsNull()) return;
    const TurretGunsDefinition* def = GetTurretGunsDefinition();
    ASSERT_AS(def, "dynamic_cast<const TurretGunsDefinition*>(ObjectDef(GetExactType()))");
    LocationThing* target = nullptr;
    if (def == nullptr || !TheCurrentUniverse().GetPointer(targetId, &target)) return;

    // The x angle is the pitch error; the turret takes the y angle of the same call for its yaw.
    const double error = AnglesTo(target->GetPosition()).x;
    if (isZero(error)) return;
    Steer(error, def->turnRate, minPitch, maxPitch, pitch, pitchRate);

    // The error is the one measured before this cycle's step. At 2 degrees the guns may fire while
    // still tilting, provided the turret has its yaw on target and the fire state allows firing;
    // with track-only they follow without firing. The ray test comes last, so it runs only when
    // the rest holds.
    if (std::fabs(error) < TURRET_ON_TARGET_ANGLE && onTarget && fireState == TURRET_TRACK_AND_FIRE)
        firing = HasLineOfFire();
    else
        firing = false;
    // The flag is set here and not cleared when nothing changes: a change from an earlier cycle
    // may still be waiting to be sent.
    if (firing != wasFiring) fireStateChanged = true;
}

bool TurretGuns::HasLineOfFire() {
    PhysicalThing* rootParent = GetRootObject();
    ASSERT_AS(rootParent, "rootParent");
    const QevDoubleMatrix& mount = GetParentTransform();
    // Starts 0.1 beyond the guns' own radius, so that the ray begins outside them. Guns of radius
    // 5 on a ship of radius 300 test a line from 5.1 ahead of their centre, 300 long.
    const Vector3d<double> start = GetPosition() + Vector3d<double>(0, 0, GetRadius() + 0.1).Rotate(mount);
    Vector3d<double> forward = mount.ZAxis();
    // Brought to unit length so that the ray is as long as the root's radius even if the axis is
    // not.
    forward.Normalize();
    const Vector3d<double> end = start + forward * rootParent->GetRadius();
    double hitDistanceSquared = DBL_MAX;
    Vector3d<double> hitNormal(0, 0, 0);
    // Only the root object is tested, so other ships in the way do not hold the fire. The hit's
    // distance and normal are not used.
    return !LocationThing::IntersectRay(rootParent, start, end, &hitDistanceSquared, &hitNormal);
}

// Sends the latest wish once for each flagged change. If it changed several times since the last
// call, only the present value goes out.
void TurretGuns::UpdateFireState() {
    if (!fireStateChanged) return;
    const SetTurretFireStateInfo info(GetId(), firing ? 1 : 0, 0);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(SET_TURRET_FIRE_STATE_ACTION_TYPE, info));
    Trace(TRACE_SIM, "Turret Fire Message: %d\n", firing ? 1 : 0);
    fireStateChanged = false;
}

// ---- Turret ----

Turret::Turret(int classType)
    : MoveableThing(classType), maxYaw(0), minYaw(0), initialYaw(0), yaw(0), mountTag(TURRET_MOUNT_TAG),
      targetId(nullId), fireState(TURRET_IDLE), gunPlacementIndex(0), yawRate(0) {}

Turret::Turret(const TurretInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), maxYaw(state->maxYaw), minYaw(state->minYaw),
      initialYaw(state->initialYaw), yaw(0), mountTag(TURRET_MOUNT_TAG), targetId(nullId), fireState(TURRET_IDLE),
      gunPlacementIndex(state->gunPlacementIndex), yawRate(0) {}

// The yaw rate is not in the stream; it starts at 0, and Update works it out afresh before using
// it.
Turret::Turret(DataBuffer* buffer) : MoveableThing(buffer), yawRate(0) {
    buffer->Read(maxYaw);
    buffer->Read(minYaw);
    buffer->Read(initialYaw);
    buffer->Read(yaw);
    buffer->Read(mountTag);
    buffer->Read(targetId);
    buffer->Read(fireState);
    mountMatrix = ReadMatrixItem(buffer);
    buffer->Read(gunPlacementIndex);
}

void Turret::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    buffer->Write(maxYaw, 4);
    buffer->Write(minYaw, 4);
    buffer->Write(initialYaw, 4);
    buffer->Write(yaw, 4);
    buffer->Write(mountTag, 4);
    buffer->Write(targetId, 4);
    buffer->Write(fireState, 4);
    WriteMatrixItem(buffer, mountMatrix);
    buffer->Write(gunPlacementIndex, 4);
}

AbstractThing* Turret::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const TurretInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const TurretInitialState*>(info)");
    if (state == nullptr) return nullptr;
    const auto* def = dynamic_cast<const TurretDefinition*>(ObjectDef(state->exactType));
    ASSERT_AS(def, "dynamic_cast<const TurretDefinition*>(ObjectDef(state.exactType))");
    if (def == nullptr) return nullptr;

    // Held by a unique_ptr so that the turret is freed if building its guns throws.
    auto turret = std::make_unique<Turret>(state);
    // The guns are built with the turret, from the pitch half of its creation record. If gunType
    // names a definition of another class, and the assertion lets the game go on, the turret is
    // still made, without guns.
    if (def->gunType != NO_TURRET_GUNS) {
        const bool gunsDefined = dynamic_cast<const TurretGunsDefinition*>(ObjectDef(def->gunType)) != nullptr;
        ASSERT_AS(gunsDefined, "dynamic_cast<const TurretGunsDefinition*>(ObjectDef(def->gunType))");
        if (gunsDefined) {
            TurretGunsInitialState guns(turret->GetTransform());
            guns.exactType = def->gunType;
            guns.scale = state->scale;
            // The next component of the ship the turret is built for.
            guns.objectId = ObjectArray::NextComponentIdOf(state->objectId);
            guns.minPitch = state->gunMinPitch;
            guns.maxPitch = state->gunMaxPitch;
            guns.initialPitch = state->initialPitch;
            // The guns' place in the turret's frame: first the offset from the definition, then
            // the initial tilt about their x axis.
            guns.localTransform.SetTranslationMatrix(def->gunOffset);
            guns.localTransform.RotateAboutXAxis(state->initialPitch);
            turret->AddComponent(ObjectDatabase::CreateMoveableInstance(TURRET_GUNS_CLASS, &guns));
        }
    }
    turret->ApplyDefinition();
    return turret.release();
}

const TurretDefinition* Turret::GetTurretDefinition() const {
    return dynamic_cast<const TurretDefinition*>(ObjectDef(GetExactType()));
}

// Looks at the first component alone, so the guns must stay first; with another component ahead of
// them the turret would act as if it had none. Callers test for null.
TurretGuns* Turret::GetGuns() const { return dynamic_cast<TurretGuns*>(GetFirstComponent()); }

void Turret::SetTarget(const ObjId& id) {
    ASSERT_AS(!id.IsNull(), "id != nullId");
    if (TurretGuns* guns = GetGuns()) guns->SetTarget(id);
    targetId = id;
}

// Does nothing when the turret has no target, not even to the guns. SetTarget and this method give
// both the same target, and both are needed to keep them in step.
void Turret::ClearTarget() {
    if (targetId.IsNull()) return;
    targetId = nullId;
    if (TurretGuns* guns = GetGuns()) guns->ClearTarget();
}

void Turret::SetFireState(const TurretFireState& state) {
    fireState = state;
    if (TurretGuns* guns = GetGuns()) guns->SetFireState(state);
}

void Turret::UpdateFireState() {
    if (TurretGuns* guns = GetGuns()) guns->UpdateFireState();
}

bool Turret::IsValidTarget(const ObjId& id) {
    ASSERT_AS(!id.IsNull(), "id != nullId");
    LocationThing* target = nullptr;
    return TheCurrentUniverse().GetPointer(id, &target) && IsSameRegion(target);
}

// Runs the same steps as TurretGuns::Update, but turning about y. The rate is cleared first, so a
// turret without a valid target adds no turn.
void Turret::Update() {
    ForgetComposedTransform();
    yawRate = 0;
    if ((fireState == TURRET_TRACK_AND_FIRE || fireState == TURRET_TRACK_ONLY) && !targetId.IsNull() &&
        IsValidTarget(targetId))
        Aim();
    if (!isZero(yawRate)) yaw += float(yawRate);
    AddThrust(Vector3d<double>(0, yawRate, 0));
    MoveableThing::Update();
}

void Turret::Aim() {
    if (targetId.IsNull()) return;
    const TurretDefinition* def = GetTurretDefinition();
    ASSERT_AS(def, "dynamic_cast<const TurretDefinition*>(ObjectDef(GetExactType()))");
    if (def == nullptr) return;
    LocationThing* target = nullptr;
    if (!TheCurrentUniverse().GetPointer(targetId, &target)) {
        ClearTarget();
        return;
    }
    const double error = AnglesTo(target->GetPosition()).y;
    TurretGuns* guns = GetGuns();
    // Withdrawn before each new measurement, so the guns cannot fire on an earlier cycle's answer
    // once the yaw error has grown.
    if (guns) guns->SetOnTarget(false);
    if (isZero(error)) {
        yawRate = 0;
        if (guns) guns->SetOnTarget(true);
        return;
    }
    // Steer takes the lowest angle first, although the fields are declared and stored with the
    // highest first.
    Steer(error, def->turnRate, minYaw, maxYaw, yaw, yawRate);
    // An error of 2 degrees counts as on target while the turret is still turning; one of 0.4 lies
    // in the dead zone, so the turret rests and stays on target.
    if (guns && std::fabs(error) < TURRET_ON_TARGET_ANGLE) guns->SetOnTarget(true);
    if (TracingAim()) {
        Trace(TRACE_SIM, "CurAngle %f\n", double(yaw));
        Trace(TRACE_SIM, "Yaw %f\n", ComputeYaw());
    }
}

double Turret::ComputeYaw() {
    PhysicalThing* parent = GetParent();
    // A turret that stands on nothing has no parent axis to measure, so the trace shows 0.
    if (parent == nullptr) return 0.0;
    const Vector3d<double> forward = parent->GetTransform().ZAxis().Rotate(mountMatrix);
    return LocationThing::DirectionToAngles(forward).y;
}
