#include "objects/Missile.h"

#include <algorithm>
#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "objects/controllers/BaseController.h"
#include "sim/CollisionInfo.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/RecordForms.h"

namespace {

Missile missilePrototype(MISSILE_CLASS);
MissileDefinition drovanMissile1Def(9, 302091);
MissileDefinition drovanMissile2Def(10, 302092);
MissileDefinition vaneMissileDef(37, 302093);

// 140 = 0 + 1 + 4 + ... + 49: the launch boost's share of the motion limit.
constexpr double LAUNCH_SHARE = 2.0 / 140.0;
// The region whose motion limits stand for every region but hyperspace.
constexpr int ORDINARY_REGION = 54;
// How far beyond the target a homing missile aims, as a share of the miss
// its flight would make: a missile turns its path slowly (its sideways
// drift dies away over a score of cycles), so the whole miss overshoots.
constexpr double MISS_SHARE = 0.75;
// A missile's hit is heard where it lands: the second, heavier explosion
// sound (the positional sound type 5).
constexpr int HIT_SOUND = 5;

void WriteFlag(DataBuffer* buffer, bool value) { buffer->WriteChar(value ? 1 : 0, 1); }
bool ReadFlag(DataBuffer* buffer) {
    uint8_t value = 0;
    buffer->Read(value);
    return value != 0;
}

double ClampedSetting(double angle, double rate) {
    if (!(rate > 0)) return 0.0;
    return std::clamp(angle / rate, -1.0, 1.0);
}

} // namespace

// ---- MissileInitialState ----

MissileInitialState::MissileInitialState()
    : ownerId(nullId), targetId(nullId), placementNumber(-1), spareVector(0, 0, 0), pilot(0) {}

MissileInitialState::MissileInitialState(const ObjId& ownerId, int placementNumber) : MissileInitialState() {
    this->ownerId = ownerId;
    this->placementNumber = placementNumber;
}

MissileInitialState::MissileInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    buffer->Read(ownerId);
    buffer->Read(targetId);
    buffer->Read(placementNumber);
    spareVector = ReadVectorItem(buffer);
    buffer->Read(pilot);
}

void MissileInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(ownerId, 4);
    buffer->Write(targetId, 4);
    buffer->Write(placementNumber, 4);
    WriteVectorItem(buffer, spareVector);
    buffer->Write(pilot, 4);
}

void MissileInitialState::PutImage(RecordWriter& record) const {
    WriteImage(record);
    record.Put<uint32_t>(OFFSET_OWNER_ID, ownerId.Word());
    record.Put<uint32_t>(OFFSET_TARGET_ID, targetId.Word());
    record.Put<int32_t>(OFFSET_PLACEMENT_NUMBER, placementNumber);
    record.PutXYZ<double>(OFFSET_SPARE_VECTOR, spareVector);
    record.Put<int32_t>(OFFSET_PILOT, pilot);
}

bool MissileInitialState::FromImage(const RecordReader& record, MissileInitialState* state, std::string* reason) {
    if (record.Size() != IMAGE_SIZE) {
        *reason = "the launch record is " + std::to_string(record.Size()) + " bytes, not " +
                  std::to_string(IMAGE_SIZE);
        return false;
    }
    MissileInitialState read;
    read.ReadImage(record);
    read.ownerId = ObjId::FromWord(record.Get<uint32_t>(OFFSET_OWNER_ID));
    read.targetId = ObjId::FromWord(record.Get<uint32_t>(OFFSET_TARGET_ID));
    read.placementNumber = record.Get<int32_t>(OFFSET_PLACEMENT_NUMBER);
    record.GetXYZ<double>(OFFSET_SPARE_VECTOR, read.spareVector);
    read.pilot = record.Get<int32_t>(OFFSET_PILOT);
    // -1 is the record of no placement (a default record).
    if (read.placementNumber < -1 || read.placementNumber >= MISSILE_PLACEMENT_COUNT) {
        *reason = "placement number " + std::to_string(read.placementNumber) + " is not a weapon placement";
        return false;
    }
    if (read.exactType < -1 || read.exactType >= NUMBER_OF_EXACT_TYPES) {
        *reason = "exact type " + std::to_string(read.exactType) + " is not a type";
        return false;
    }
    if (read.spaceRegionId < INVALID_SPACE_REGION || read.spaceRegionId >= NUMBER_OF_SPACE_REGIONS) {
        *reason = "space region " + std::to_string(read.spaceRegionId) + " is not a region";
        return false;
    }
    *state = read;
    return true;
}

// ---- MissileDefinition ----

void MissileDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    MoveableDefinition::CopyFrom(data);
    damage = data.Get<int32_t>(OFFSET_DAMAGE);
    impactStrength = data.Get<double>(OFFSET_IMPACT_STRENGTH);
    lifetime = data.Get<int32_t>(OFFSET_LIFETIME);
}

void MissileDefinition::Prepare() {
    MoveableDefinition::Prepare();
    hyperspaceLaunchAcceleration = GetMaxAcceleration(0) * LAUNCH_SHARE;
    launchAcceleration = GetMaxAcceleration(ORDINARY_REGION) * LAUNCH_SHARE;
}

void MissileDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_RESERVED, reserved);
    record.Put<int32_t>(OFFSET_DAMAGE, damage);
    record.Put<double>(OFFSET_IMPACT_STRENGTH, impactStrength);
    record.Put<int32_t>(OFFSET_LIFETIME, lifetime);
    record.Put<double>(OFFSET_LAUNCH_ACCELERATION, launchAcceleration);
    record.Put<double>(OFFSET_HYPERSPACE_LAUNCH_ACCELERATION, hyperspaceLaunchAcceleration);
}

// ---- Missile ----

Missile::Missile(int classType)
    : MoveableThing(classType), ownerId(nullId), launchCycle(0), expired(false), targetId(nullId), fired(false),
      launchApplied(false), launchVector(0, 0, 0) {}

Missile::Missile(const MissileInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), ownerId(state->ownerId), launchCycle(0), expired(false),
      targetId(nullId), fired(false), launchApplied(false), launchVector(0, 0, 0) {
    // The controllers its definition names steer it. Until the computer
    // pilots' classes exist, a class without a prototype is left out.
    const ObjectDefinition* def = ObjectDef(GetExactType());
    const auto addController = [this](int type) {
        if (ObjectDatabase::HasControllerClass(type)) ObjectDatabase::CreateController(type, this);
    };
    addController(def->aiControllerClass);
    if (state->pilot == 1)
        addController(GetId().IsLocalUniverse() ? def->humanControllerClass : def->remoteControllerClass);
}

Missile::Missile(const Missile& other)
    : MoveableThing(other), ownerId(other.ownerId), launchCycle(other.launchCycle), expired(other.expired),
      targetId(other.targetId), fired(other.fired), launchApplied(other.launchApplied),
      launchVector(other.launchVector) {}

Missile::Missile(DataBuffer* buffer) : MoveableThing(buffer) {
    buffer->Read(ownerId);
    buffer->Read(launchCycle);
    expired = ReadFlag(buffer);
    buffer->Read(targetId);
    fired = ReadFlag(buffer);
    launchApplied = ReadFlag(buffer);
    launchVector = ReadVectorItem(buffer);
}

void Missile::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    buffer->Write(ownerId, 4);
    buffer->Write(launchCycle, 4);
    WriteFlag(buffer, expired);
    buffer->Write(targetId, 4);
    WriteFlag(buffer, fired);
    WriteFlag(buffer, launchApplied);
    WriteVectorItem(buffer, launchVector);
}

AbstractThing* Missile::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const MissileInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const MissileInitialState*>(info)");
    auto* missile = new Missile(state);
    missile->ApplyDefinition();
    if (missile->TestFlag11()) {
        missile->Move();
        TheCurrentUniverse().AddObject(missile);
    }
    return missile;
}

const MissileDefinition* Missile::GetMissileDefinition() const {
    return static_cast<const MissileDefinition*>(ObjectDef(GetExactType()));
}

void Missile::Fire(const ObjId& newOwnerId, const ObjId& newTargetId) {
    fired = true;
    ClearFlag14();
    ownerId = newOwnerId;
    targetId = newTargetId;
    launchCycle = TheCurrentUniverse().GameCycle();
    LocationThing* owner = nullptr;
    if (TheCurrentUniverse().GetPointer(ownerId, &owner)) SetLinearVelocity(owner->GetPointVelocity(GetPosition()));
    Trace(TRACE_SIM, "Missile fired\n");
}

void Missile::Update() {
    if (fired && !GetParent()) {
        if (!launchApplied) {
            ApplyLaunch();
        } else {
            if (TheCurrentUniverse().GameCycle() >= launchCycle + MISSILE_LAUNCH_CYCLES) launchVector.Clear();
            HomeOnTarget();
        }
    }
    MoveableThing::Update();
}

// The first free update: the missile leaves the ship where it sat on it,
// facing the ship's way, as fast as the ship is there, and is boosted
// along its nose.
void Missile::ApplyLaunch() {
    launchApplied = true;
    LocationThing* owner = nullptr;
    if (TheCurrentUniverse().GetPointer(ownerId, &owner)) {
        const Vector3d<double> onShip = GetLocalPosition();
        TransformMatrix() = owner->GetTransform();
        SetPosition(onShip * TransformMatrix());
        SetLinearVelocity(owner->GetPointVelocity(GetPosition()));
    }
    launchVector = TransformMatrix().ZAxis() * GetMissileDefinition()->GetLaunchAcceleration(GetSpaceRegionId());
    AddExponentialAcceleration(MISSILE_LAUNCH_CYCLES, launchVector, launchVector, Vector3d<double>(0, 0, 0));
}

// Pursuit: the helm turns the nose as fast as the missile turns, at full
// throttle, towards the target and beyond it by a share of the miss the
// flight would make as it goes (where the target would be when the two
// pass, seen from where the missile would be): so the path itself, not only
// the nose, comes round onto the target, a moving one too. A missile without a target (or whose target is
// gone) flies on as it goes.
void Missile::HomeOnTarget() {
    LocationThing* target = nullptr;
    if (targetId.IsNull() || !TheCurrentUniverse().GetPointer(targetId, &target) || !target->IsAlive()) return;
    const Vector3d<double> toTarget = target->GetPosition() - GetPosition();
    const Vector3d<double> closingVelocity = target->GetLinearVelocity() - GetLinearVelocity();
    const double distance = toTarget.Length();
    const double closing = distance > 0 ? -toTarget.Dot(closingVelocity) / distance : 0.0;
    Vector3d<double> aim = toTarget;
    if (closing > 0) aim += (toTarget + closingVelocity * (distance / closing)) * MISS_SHARE;
    TransformByInverseOrientation(aim);
    const Qev3dAngle angles = DirectionToAngles(aim);
    const MoveableDefinition* def = GetMoveableDefinition();
    SetHelmSettings(ClampedSetting(angles.x, def->maxPitchRate), ClampedSetting(angles.y, def->maxYawRate), 0.0, 1.0);
    SetHelmEnabled(true);
}

void Missile::Sample() {
    if (!fired || expired) {
        MoveableThing::Sample();
        return;
    }
    if (TheCurrentUniverse().GameCycle() - launchCycle > GetMissileDefinition()->lifetime) {
        expired = true;
        Kill(0);
        return;
    }
    MoveableThing::Sample();
}

Vector3d<double> Missile::GetExtents() const {
    auto* self = const_cast<Missile*>(this);
    return Vector3d<double>(1.0, 1.0, (self->GetNextPosition() - self->GetPosition()).Length());
}

Vector3d<double> Missile::GetDisplacement() { return MoveableThing::GetDisplacement() + launchVector; }

// The box the missile sweeps this cycle, a unit wide around its path (a
// missile at rest still has a box).
void Missile::Move() {
    ASSERT(!GetParent());
    const Vector3d<double> now = GetPosition();
    const Vector3d<double> next = GetNextPosition();
    const Vector3d<double> half(0.5, 0.5, 0.5);
    SetExtents(Vector3d<double>(std::fmin(now.x, next.x), std::fmin(now.y, next.y), std::fmin(now.z, next.z)) - half,
               Vector3d<double>(std::fmax(now.x, next.x), std::fmax(now.y, next.y), std::fmax(now.z, next.z)) + half);
}

// Waiting missiles never strike; a fired one strikes anything weapons can
// strike but the ship that fired it, and strikes once.
bool Missile::CanCollideWith(LocationThing* obj) {
    ASSERT_AS(obj, "obj");
    return fired && IsAlive() && obj->GetDefinitionFlag82() && obj->GetId() != ownerId;
}

void Missile::HandleCollision(CollisionInfo& info) {
    const double f = GetMissileDefinition()->impactStrength;
    info.SetVelocity(Vector3d<double>(0, 0, 0));
    info.SetAngularVelocity(TransformMatrix().ZAxis() * ((10 * f) * (10 * f)));
    info.SetTime(f);
}

// The hit is the business of the universe the missile belongs to (the
// others run its outcome, the collide and destroy actions, as it sends
// them); the first thing struck takes it, later meetings of the same pass
// find the missile gone.
void Missile::CheckCollision(LocationThing* obj, CollisionInfo& info) {
    auto* struck = dynamic_cast<PhysicalThing*>(obj);
    ASSERT_AS(struck, "dynamic_cast<const PhysicalThing*>(obj)");
    if (!struck || !GetId().IsCurrentUniverse() || !IsAlive()) return;
    if (struck->IsAlive()) {
        info.SetTime(GetMissileDefinition()->damage);
        struck->TestCollision(static_cast<unsigned char>(GetId().GetPlayerNum()), ownerId, HIT_SOUND, info);
    }
    Destroy();
}
