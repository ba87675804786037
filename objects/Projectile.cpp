/*
 * Carries a shot from its creation record to its strike. CreateFromInitialState builds a
 * projectile for the barrel at the record's curOffset, placed in the owner's frame; the first
 * Update calls Launch, which moves it to world space and starts the boost. CheckCollision then
 * stores the nearest hit, and the next Sample passes it to Strike and ends the shot. The record
 * has two stored forms, a sequential buffer and an image with fixed offsets, and both are checked
 * by IsValid. Launch uses the acceleration that the definition's Prepare derives from the speed.
 */
#include "objects/Projectile.h"

#include <algorithm>
#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "objects/Fire.h"
#include "sim/ActionRecordError.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"
#include "world/RecordForms.h"

namespace {

// Projectiles are launched as neutral things.
constexpr int32_t PROJECTILE_RACE_TYPE = 8;

Projectile projectilePrototype(PROJECTILE_CLASS);

// The shots' definitions, one per exact type.
ProjectileDefinition plasmaDef(1, 301000);
// Definition ids do not follow the exact types: types 2 and 3 have 301002 and 301001. Neither
// number can be computed from the other.
ProjectileDefinition quelvarPlasmaDef(2, 301002);
ProjectileDefinition drovanPlasmaDef(3, 301001);
ProjectileDefinition stormvaneBoltDef(4, 301003);
ProjectileDefinition heavyPlasmaDef(5, 301004);
ProjectileDefinition raiderFBoltDef(6, 301005);
ProjectileDefinition raiderMBoltDef(7, 301006);

} // namespace

// ---- The creation record. ----

ProjectileInitialState::ProjectileInitialState()
    : numOffsets(0), curOffset(0), ownerId(nullId), placementNumber(0), alternateFire(false) {
    for (ObjId& id : offsetIds)
        id = nullId;
}

// Only the mount's barrel count and firing mode are taken here. The barrel ids stay null and
// curOffset stays 0 until someone fills them for a shot. The owner is dereferenced at once, so it
// must not be null.
ProjectileInitialState::ProjectileInitialState(int exactType, int placementNumber, PhysicalThing* owner)
    : ProjectileInitialState() {
    this->exactType = exactType;
    ownerId = owner->GetId();
    this->placementNumber = placementNumber;
    spaceRegionId = owner->GetSpaceRegionId();
    raceType = PROJECTILE_RACE_TYPE;
    const WeaponMount& mount = WeaponMountOf(*owner, placementNumber);
    numOffsets = mount.NumOffsets();
    alternateFire = mount.AlternateFire();
}

ProjectileInitialState::ProjectileInitialState(const ProjectileInitialState& other)
    : MoveableInitialState(other), numOffsets(other.numOffsets), curOffset(other.curOffset), ownerId(other.ownerId),
      placementNumber(other.placementNumber), alternateFire(other.alternateFire) {
    for (int i = 0; i < MAX_WEAPON_OFFSETS; ++i)
        offsetIds[i] = nullId;
    // Only the barrels in use are copied; with numOffsets 2, slots 2 and 3 keep null ids whatever
    // the source held there. The clamp keeps the loop inside the arrays even if the count is out
    // of range, though numOffsets itself is copied unchanged.
    const int copied = std::clamp(numOffsets, 0, MAX_WEAPON_OFFSETS);
    for (int i = 0; i < copied; ++i) {
        offsetIds[i] = other.offsetIds[i];
        offsetAngles[i] = other.offsetAngles[i];
    }
}

// The whole record travels: a record written and read back is the record.
ProjectileInitialState::ProjectileInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    // The order and widths must match Write exactly, as the buffer holds no field names.
    buffer->Read(numOffsets);
    buffer->Read(curOffset);
    buffer->Read(ownerId);
    buffer->Read(placementNumber);
    uint8_t alternate = 0;
    buffer->Read(alternate);
    alternateFire = alternate != 0;
    for (ObjId& id : offsetIds)
        buffer->Read(id);
    for (Qev3dAngle& angles : offsetAngles)
        angles = Qev3dAngle(ReadVectorItem(buffer));
    // Checked after the last field has been read, because the limit for curOffset depends on
    // numOffsets.
    if (!IsValid()) {
        Trace(TRACE_SIM, "A shot record with %d offsets, offset %d, mount %d\n", int(numOffsets), int(curOffset),
              int(placementNumber));
        RefuseRecord(buffer, "a shot record's offsets and mount fit their arrays");
    }
}

void ProjectileInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(numOffsets, 4);
    buffer->Write(curOffset, 4);
    buffer->Write(ownerId, 4);
    buffer->Write(placementNumber, 4);
    buffer->WriteChar(alternateFire ? 1 : 0, 1);
    for (const ObjId& id : offsetIds)
        buffer->Write(id, 4);
    for (const Qev3dAngle& angles : offsetAngles)
        WriteVectorItem(buffer, angles);
}

// At least one barrel is required, so a default-constructed record is not valid. With 2 offsets,
// curOffset may be 0 or 1.
bool ProjectileInitialState::IsValid() const {
    return numOffsets > 0 && numOffsets <= MAX_WEAPON_OFFSETS && curOffset >= 0 && curOffset < numOffsets &&
           placementNumber >= 0 && placementNumber < PhysicalDefinition::NUM_WEAPON_MOUNTS;
}

void ProjectileInitialState::WriteImage(RecordWriter& image) const {
    MoveableInitialState::WriteImage(image);
    image.Put<int32_t>(OFFSET_NUM_OFFSETS, numOffsets);
    image.Put<int32_t>(OFFSET_CUR_OFFSET, curOffset);
    image.Put<uint32_t>(OFFSET_OWNER_ID, ownerId.Word());
    image.Put<int32_t>(OFFSET_PLACEMENT_NUMBER, placementNumber);
    image.PutBool(OFFSET_ALTERNATE_FIRE, alternateFire);
    // Ids take 4 bytes each from 356, angles three doubles each from 376. The four barrels' angles
    // therefore start at 376, 400, 424 and 448 and end at 472, the image size.
    for (int i = 0; i < MAX_WEAPON_OFFSETS; ++i) {
        image.Put<uint32_t>(OFFSET_OFFSET_IDS + 4 * i, offsetIds[i].Word());
        image.PutXYZ<double>(OFFSET_OFFSET_ANGLES + 24 * i, offsetAngles[i]);
    }
}

bool ProjectileInitialState::ReadImage(const RecordReader& image) {
    // Everything is read into a scratch record first, so that a refused image cannot leave this
    // one half changed.
    ProjectileInitialState read;
    read.MoveableInitialState::ReadImage(image);
    read.numOffsets = image.Get<int32_t>(OFFSET_NUM_OFFSETS);
    read.curOffset = image.Get<int32_t>(OFFSET_CUR_OFFSET);
    read.ownerId = ObjId::FromWord(image.Get<uint32_t>(OFFSET_OWNER_ID));
    read.placementNumber = image.Get<int32_t>(OFFSET_PLACEMENT_NUMBER);
    read.alternateFire = image.GetBool(OFFSET_ALTERNATE_FIRE);
    for (int i = 0; i < MAX_WEAPON_OFFSETS; ++i) {
        read.offsetIds[i] = ObjId::FromWord(image.Get<uint32_t>(OFFSET_OFFSET_IDS + 4 * i));
        image.GetXYZ<double>(OFFSET_OFFSET_ANGLES + 24 * i, read.offsetAngles[i]);
    }
    if (!read.IsValid()) {
        Trace(TRACE_SIM, "A shot record image with %d offsets, offset %d, mount %d\n", int(read.numOffsets),
              int(read.curOffset), int(read.placementNumber));
        return false;
    }
    MoveableInitialState::operator=(read);
    numOffsets = read.numOffsets;
    curOffset = read.curOffset;
    ownerId = read.ownerId;
    placementNumber = read.placementNumber;
    alternateFire = read.alternateFire;
    // All the slots are taken over, including those past numOffsets, which the copy constructor
    // would drop.
    for (int i = 0; i < MAX_WEAPON_OFFSETS; ++i) {
        offsetIds[i] = read.offsetIds[i];
        offsetAngles[i] = read.offsetAngles[i];
    }
    return true;
}

// ---- The definition. ----

void ProjectileDefinition::CopyFrom(const RecordReader& data) {
    // The launch acceleration and the travel distances are not read from the data, though
    // WriteRecord stores them. Prepare derives them, so it has to run after this.
    speed = data.Get<double>(OFFSET_SPEED);
    lifetime = data.Get<int32_t>(OFFSET_LIFETIME);
    impactStrength = data.Get<double>(OFFSET_IMPACT_STRENGTH);
    damage = data.Get<int32_t>(OFFSET_DAMAGE);
    specialGeneralType = data.Get<int32_t>(OFFSET_SPECIAL_GENERAL_TYPE);
    specialDamage = data.Get<int32_t>(OFFSET_SPECIAL_DAMAGE);
    spare = data.Get<int32_t>(OFFSET_SPARE);
    for (int i = 0; i < NUM_PLASMA_LAYERS; ++i) {
        // Layers are 40 bytes apart, at 8272 and 8312. Within one, the colour fills the first 24
        // bytes, then come the size at 24 and the style at 32.
        const unsigned at = OFFSET_PLASMA_LAYERS + i * PlasmaLayer::RECORD_SIZE;
        data.GetXYZ<double>(at, plasmaLayers[i].colour);
        plasmaLayers[i].size = data.Get<double>(at + 24);
        plasmaLayers[i].style = data.Get<int32_t>(at + 32);
    }
    MoveableDefinition::CopyFrom(data);
}

// 140 is the sum of k² for k from 0 to 7: the boost's eight cycles carry a
// shot twice its muzzle speed's worth.
void ProjectileDefinition::Prepare() {
    MoveableDefinition::Prepare();
    // A speed of 70 gives an acceleration of 1.0, and the travel distances then run 0, 1, 3, 6,
    // 10, 15, 21, 28, 36.
    launchAcceleration = 2.0 * speed / 140.0;
    travelDistance[0] = 0.0;
    for (int k = 1; k <= BOOST_CYCLES; ++k)
        travelDistance[k] = travelDistance[k - 1] + k * launchAcceleration;
}

void ProjectileDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<double>(OFFSET_SPEED, speed);
    record.Put<int32_t>(OFFSET_LIFETIME, lifetime);
    record.Put<double>(OFFSET_LAUNCH_ACCELERATION, launchAcceleration);
    record.Put<double>(OFFSET_IMPACT_STRENGTH, impactStrength);
    // A constant, not a member: CopyFrom skips this field, so whatever the source data held there
    // is not kept.
    record.Put<int32_t>(OFFSET_RESERVED, -1);
    record.Put<int32_t>(OFFSET_DAMAGE, damage);
    record.Put<int32_t>(OFFSET_SPECIAL_GENERAL_TYPE, specialGeneralType);
    record.Put<int32_t>(OFFSET_SPECIAL_DAMAGE, specialDamage);
    record.Put<int32_t>(OFFSET_SPARE, spare);
    for (int i = 0; i < NUM_PLASMA_LAYERS; ++i) {
        const unsigned at = OFFSET_PLASMA_LAYERS + i * PlasmaLayer::RECORD_SIZE;
        record.PutXYZ<double>(at, plasmaLayers[i].colour);
        record.Put<double>(at + 24, plasmaLayers[i].size);
        record.Put<int32_t>(at + 32, plasmaLayers[i].style);
    }
    for (int k = 0; k <= BOOST_CYCLES; ++k)
        record.Put<double>(OFFSET_TRAVEL_DISTANCE + 8 * k, travelDistance[k]);
}

// ---- The projectile. ----

Projectile::Projectile(int classType) : MoveableThing(classType) {}

Projectile::Projectile(const ProjectileInitialState* state, PhysicalThing* owner)
    : MoveableThing(PROJECTILE_CLASS, state), aimAngles(state->offsetAngles[state->curOffset]) {
    // Without an owner the shot keeps only its aim angles: the owner id stays null and the birth
    // cycle 0.
    if (!TestFlag11() || owner == nullptr)
        return;
    PlayerUniverse& universe = TheCurrentUniverse();
    // Age counts from the cycle after creation. Update and Sample both measure from this number.
    birthCycle = universe.GameCycle() + 1;
    ownerId = owner->GetId();
    const WeaponMount& mount = WeaponMountOf(*owner, state->placementNumber);
    // Until the launch the place is the barrel's, in the owner's frame.
    const Vector3d<double>& p = mount.OffsetPosition(state->curOffset);
    TransformMatrix().SetTranslation(p);
    Vector3d<double> centre = p;
    TransformToWorld(centre);
    const double half = GetScaledSize();
    SetExtents(centre - Vector3d<double>(half, half, half), centre + Vector3d<double>(half, half, half));
    // Decides whether Launch applies the aim angles; they are stored for a barrel that does not
    // track too, but have no effect there.
    tracking = mount.OffsetTracking(state->curOffset);
}

// The nearest hit is left out on purpose of the list: it is a unique_ptr and cannot be copied. A
// copy starts with no hit and the largest possible distance, so it cannot deliver the same strike
// again.
Projectile::Projectile(const Projectile& other)
    : MoveableThing(other), launchVector(other.launchVector), birthCycle(other.birthCycle), ownerId(other.ownerId),
      launched(other.launched), tracking(other.tracking), aimAngles(other.aimAngles) {}

Projectile::Projectile(DataBuffer* buffer) : MoveableThing(buffer) {
    // Same order as Write. A pending hit is not stored, so a projectile read back starts without
    // one.
    launchVector = ReadVectorItem(buffer);
    buffer->Read(birthCycle);
    buffer->Read(ownerId);
    uint8_t flag = 0;
    buffer->Read(flag);
    launched = flag != 0;
    buffer->Read(flag);
    tracking = flag != 0;
    aimAngles = Qev3dAngle(ReadVectorItem(buffer));
}

void Projectile::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    MoveableThing::Write(buffer);
    WriteVectorItem(buffer, launchVector);
    buffer->Write(birthCycle, 4);
    buffer->Write(ownerId, 4);
    buffer->WriteChar(launched ? 1 : 0, 1);
    buffer->WriteChar(tracking ? 1 : 0, 1);
    WriteVectorItem(buffer, aimAngles);
}

// Looked up by exact type on every call; the projectile holds no pointer to its definition.
const ProjectileDefinition& Projectile::Definition() const {
    const auto* def = dynamic_cast<const ProjectileDefinition*>(ObjectDatabase::GetObjectDefinition(GetExactType()));
    ASSERT_AS(def, "dynamic_cast<const ProjectileDefinition*>(ObjectDef(GetExactType()))");
    return *def;
}

void Projectile::GetInitialState(InitialState* state) const {
    auto* projectile = dynamic_cast<ProjectileInitialState*>(state);
    ASSERT_AS(projectile, "dynamic_cast<ProjectileInitialState*>(state)");
    // Only the owner's id is added. The shot does not remember its mount or the other barrels, so
    // those fields stay as the caller's record had them.
    projectile->ownerId = ownerId;
    MoveableThing::GetInitialState(state);
}

AbstractThing* Projectile::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const ProjectileInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const ProjectileInitialState*>(info)");
    // A record not meant for the universe gives a free-standing projectile: no owner is looked up
    // and it is not added to anything.
    if (!state->addToUniverse) {
        auto* projectile = new Projectile(state, nullptr);
        projectile->ApplyDefinition();
        return projectile;
    }
    PlayerUniverse& universe = TheCurrentUniverse();
    PhysicalThing* owner = nullptr;
    ASSERT_AS(universe.GetTypedPointer(state->ownerId, &owner) && owner,
              "TheCurrentUniverse().GetPointer(state->ownerId,&owner)");
    // Built with the owner named in the record, before the switch to the root below, because the
    // mount and the barrel's position belong to that very component.
    auto* projectile = new Projectile(state, owner);
    // When a component fired, its root object is the one the shot is added near.
    if (owner->GetId().ComponentId() != 0)
        ASSERT_AS(universe.GetTypedPointer(owner->GetRootObjectId(), &owner) && owner,
                  "TheCurrentUniverse().GetPointer(owner->GetRootObjectId(),&owner)");
    universe.AddObjectNear(projectile, owner);
    projectile->ApplyDefinition();
    return projectile;
}

// The first update launches the projectile from its barrel; the boost then
// lasts eight cycles.
void Projectile::Update() {
    if (!launched) {
        Launch();
        return;
    }
    // With a birth cycle of 101 the launch vector is cleared from cycle 109 on, before the base
    // update moves the shot.
    if (TheCurrentUniverse().GameCycle() >= birthCycle + ProjectileDefinition::BOOST_CYCLES)
        launchVector.Clear();
    MoveableThing::Update();
}

void Projectile::Launch() {
    // Set before the owner is looked up, so a launch is tried just once. If the owner has gone in
    // the meantime, the shot is destroyed instead.
    launched = true;
    PhysicalThing* owner = nullptr;
    if (!TheCurrentUniverse().GetTypedPointer(ownerId, &owner) || owner == nullptr) {
        Destroy();
        return;
    }
    // The barrel's place must be saved first, because the next line overwrites the whole
    // transform, translation included, with the owner's.
    const Vector3d<double> barrel = GetPosition();
    TransformMatrix() = owner->GetTransform();
    SetPosition(barrel * owner->GetTransform());
    if (tracking) {
        RotateAboutXAxis(aimAngles.x);
        RotateAboutYAxis(aimAngles.y);
        RotateAboutZAxis(aimAngles.z);
    }
    // The shot inherits the owner's velocity at the muzzle, so the position has to be final by
    // now.
    SetLinearVelocity(owner->GetPointVelocity(GetPosition()));
    // Row 2 is the shot's forward axis, so this must follow the aim rotations or the boost would
    // ignore them.
    launchVector = GetTransform().Row(2) * Definition().launchAcceleration;
    AddExponentialAcceleration(ProjectileDefinition::BOOST_CYCLES, launchVector, launchVector,
                               Vector3d<double>(0, 0, 0));
    // Doubled only after the boost has been given the plain vector. From here on it serves as the
    // extra displacement that GetDisplacement adds.
    launchVector = launchVector * 2.0;
}

void Projectile::Sample() {
    if (!launched)
        return;
    // With a birth cycle of 101 and a lifetime of 30, the shot expires at the first sample from
    // cycle 131 on.
    const int age = TheCurrentUniverse().GameCycle() - birthCycle;
    if (age >= Definition().lifetime)
        Destroy();
    if (!nearestHit) {
        MoveableThing::Sample();
        return;
    }
    Strike();
    Destroy();
}

// The thing struck takes the damage in every universe; the damage is the
// special one for things of the definition's special general type.
void Projectile::Strike() {
    PlayerUniverse& universe = TheCurrentUniverse();
    const ObjId struckId = nearestHit->GetComponentIdOfSide(0);
    PhysicalThing* struck = nullptr;
    // The struck thing may have gone since the hit was recorded. No damage is dealt then, but
    // Sample still destroys the shot.
    if (!universe.GetTypedPointer(struckId, &struck) || struck == nullptr)
        return;
    const ProjectileDefinition& def = Definition();
    // Has to come before SetTime below: it writes the impact strength into the same field, which
    // the damage then replaces.
    HandleCollision(*nearestHit);
    // A definition without a special type (-1) has no special damage, even
    // against a thing whose own general type is not set.
    const bool special = def.specialGeneralType != -1 && struck->GetGeneralType() == def.specialGeneralType;
    // With damage 5, special type 3 and special damage 20, a thing of general type 3 takes 20 and
    // others take 5.
    const int damage = special ? def.specialDamage : def.damage;
    // The struck thing's response takes the damage from the record's impact
    // value; the impulses stay the projectile's.
    nearestHit->SetTime(double(damage));
    struck->TestCollision(static_cast<unsigned char>(GetId().GetPlayerNum()), ownerId, HIT_SOUND, *nearestHit);
    PostImpactFire(*this, *struck, *nearestHit, nearestHit->GetComponentIdOfSide(0), IMPACT_FIRE_SCALE);
}

// Once Update has cleared the launch vector, this is the plain displacement again.
Vector3d<double> Projectile::GetDisplacement() { return LocationThing::GetDisplacement() + launchVector; }

Vector3d<double> Projectile::GetExtents() const {
    auto* self = const_cast<Projectile*>(this);
    // The length along z is the distance to the next position: a step of (30, 0, 40) gives (1, 1,
    // 50).
    return Vector3d<double>(1.0, 1.0, (self->GetNextPosition() - self->GetPosition()).Length());
}

void Projectile::Move() {
    const Vector3d<double> now = GetPosition();
    const Vector3d<double> next = GetNextPosition();
    // The box covers the whole step from here to the next position, so that a fast shot is not
    // missed between two cycles. Minimum and maximum are taken per axis because a step may go
    // backwards: from 0 to -40 in z gives -40 to 0.
    SetExtents(Vector3d<double>(std::fmin(now.x, next.x), std::fmin(now.y, next.y), std::fmin(now.z, next.z)),
               Vector3d<double>(std::fmax(now.x, next.x), std::fmax(now.y, next.y), std::fmax(now.z, next.z)));
}

bool Projectile::TestSegment(LocationThing* other, CollisionInfo& record) {
    return DispatchCollisionTest(this, other, record);
}

// A shot never strikes any part of the thing that fired it.
bool Projectile::CanCollideWith(LocationThing* obj) {
    ASSERT_AS(obj, "obj");
    if (!obj->GetDefinitionFlag82())
        return false;
    return obj->GetId().Value() != ownerId.Value();
}

// The nearest hit of the cycle wins; an equally near one replaces it. Only
// the universe of the shot's id keeps hits (it alone samples the shot and
// sends the strike, which every universe then runs); a pair tested from the
// other side elsewhere leaves the shot alone.
void Projectile::CheckCollision(LocationThing* /*obj*/, CollisionInfo& record) {
    if (!GetId().IsCurrentUniverse())
        return;
    // Squared distances are enough for comparing and save the square root. A hit at 16 replaces
    // one at 25.
    const double d2 = (record.GetPoint() - GetPosition()).LengthSquared();
    if (d2 > nearestHitDistanceSq)
        return;
    nearestHitDistanceSq = d2;
    if (!nearestHit)
        nearestHit = std::make_unique<CollisionInfo>();
    // The struck component goes into side 0, where Strike looks for it, whichever side it had in
    // the incoming record; 1 minus the record's side picks the opposite one.
    nearestHit->SetComponentId(0, record.GetOtherComponentId());
    nearestHit->SetCollisionType(0, record.GetCollisionTypeOfSide(1 - record.GetSide()));
    nearestHit->SetHitPoint(record.GetPoint());
    nearestHit->SetHitNormal(record.GetNormal());
}

void Projectile::HandleCollision(CollisionInfo& record) {
    const double f = Definition().impactStrength;
    record.SetVelocity(Vector3d<double>(0, 0, 0));
    // The angular velocity field carries the forward axis scaled by the square of ten times the
    // strength: strength 2 gives 400.
    record.SetAngularVelocity(GetTransform().Row(2) * ((10.0 * f) * (10.0 * f)));
    record.SetTime(f);
}

void Projectile::Destroy() {
    // Launch and Sample both end a shot through here, and the flag is set before the base class's
    // Destroy runs.
    SetFlag4();
    MoveableThing::Destroy();
}
