/*
 * Builds a ship's missiles and launches them. The rack weapon's constructor adds a rack and its
 * listed missiles to the owner as components and keeps the missiles' ids; Fire takes those ids in
 * list order, finds each missile in the current universe, readies it and sends the action that
 * detaches it. The single missile weapon carries the same kind of launch record and reload rule,
 * but builds nothing and its Fire does nothing. Both weapons are read back in the order their
 * Write lays down, and a launch record or rack count that cannot hold is refused with a
 * DataBufferError.
 */
#include "objects/MissileWeapons.h"

#include <algorithm>
#include <string>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/LocationDefinition.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

namespace {

MissileRackWeapon missileRackPrototype(MISSILE_RACK_WEAPON_CLASS);
MissileWeapon missilePrototype(MISSILE_WEAPON_CLASS);

// The launch record of a placement: the owner, the placement and the type
// of missile the weapon fires.
MissileInitialState LaunchRecord(const PhysicalThing& owner, int placementIndex, const WeaponDefinition* def) {
    // The record's target stays null: a rack missile gets its target from the owner at the moment
    // of firing.
    MissileInitialState state(owner.GetId(), placementIndex);
    ASSERT_AS(dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(def->projectileType)),
              "dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(def->projectileType))");
    state.exactType = def->projectileType;
    return state;
}

// The record goes out as its fixed 384-byte image, not through MissileInitialState::Write, whose
// layout differs. ReadLaunchRecord takes the same number of bytes, so the two must change
// together.
void WriteLaunchRecord(DataBuffer* buffer, const MissileInitialState& state) {
    RecordImage image(MissileInitialState::IMAGE_SIZE);
    RecordWriter writer = image.Writer();
    state.PutImage(writer);
    buffer->WriteData(image.Bytes(), image.Size());
}

// The launch record of a weapon's record; one that cannot be is refused.
MissileInitialState ReadLaunchRecord(DataBuffer* buffer, const char* weaponName) {
    const auto* bytes = static_cast<const unsigned char*>(buffer->ReadData(MissileInitialState::IMAGE_SIZE));
    MissileInitialState state;
    std::string reason;
    // FromImage fills the state only when it accepts the image. A placement number of 20 is
    // refused, while -1, no placement, passes.
    if (!MissileInitialState::FromImage(RecordReader(bytes, MissileInitialState::IMAGE_SIZE), &state, &reason)) {
        Trace(TRACE_SIM, "Refused %s record: %s\n", weaponName, reason.c_str());
        throw DataBufferError(std::string("a ") + weaponName + " record's launch record: " + reason);
    }
    return state;
}

PhysicalThing& PhysicalOwner(AbstractThing* owner) {
    auto* physical = dynamic_cast<PhysicalThing*>(owner);
    ASSERT_AS(physical, "dynamic_cast<PhysicalThing*>(locThing)");
    return *physical;
}

// A component of the owner that is being built: the next component id of
// the object being built, the owner's region and scale, placed by a pure
// translation in the owner's frame; it does not move by itself and does not
// enter the universe on its own.
void PlaceComponent(MoveableInitialState& state, PhysicalThing& owner, int exactType,
                    const Vector3d<double>& position) {
    state.exactType = exactType;
    state.scale = owner.GetScale();
    // Ids are drawn in build order, the rack first and then its missiles as listed, so reordering
    // the building changes which component gets which id.
    state.objectId = ObjectArray::NextComponentId();
    state.spaceRegionId = owner.GetSpaceRegionId();
    state.localTransform.SetTranslationMatrix(position);
    state.locationFlag = 1;
}

} // namespace

// ---- MissileRackWeapon ----

MissileRackWeapon::MissileRackWeapon(int classType) : Weapon(classType) {}

MissileRackWeapon::MissileRackWeapon(PhysicalThing& owner, int placementIndex, const MissileRackWeaponDefinition* def)
    : Weapon(def, LAUNCH_MISSILE_ACTION_TYPE), initialState(LaunchRecord(owner, placementIndex, def)) {
    // A rack type of -1 means the weapon has no rack: nothing is added to the owner and no missile
    // is listed.
    if (def->rack.rackType != -1) BuildRack(owner, def);
}

void MissileRackWeapon::BuildRack(PhysicalThing& owner, const MissileRackWeaponDefinition* def) {
    const auto* shipDef = dynamic_cast<const LocationDefinition*>(ObjectDatabase::FindObjectDefinition(owner.GetExactType()));
    ASSERT_AS(shipDef, "dynamic_cast<const ShipDefinition*>(ObjectDef(owner->GetExactType()))");
    const auto* rackDef = dynamic_cast<const MissileRackDefinition*>(ObjectDatabase::FindObjectDefinition(def->rack.rackType));
    ASSERT_AS(rackDef, "static_cast<const MissileRackDefinition*>(ObjectDef(def->rack.rackType))");
    // Positions in the definitions are given before the ship's scale. With a size of 3, a rack
    // position of 2 along an axis lands at 6 in the ship's frame.
    const double shipScale = shipDef->size;

    MoveableInitialState rackState;
    rackState.transform = owner.GetTransform();
    PlaceComponent(rackState, owner, def->rack.rackType, def->rack.rackPosition * shipScale);
    // The rack takes this setting from the ship's own flag, unlike the missiles below, which are
    // given 0.
    rackState.addToUniverse = owner.TestFlag11() ? 1 : 0;
    MoveableThing* rack = ObjectDatabase::CreateMoveableInstance(rackDef->objectClass, &rackState);
    ASSERT_AS(rack, "component");
    owner.AddComponent(rack);

    // A rack holds what its list names, never more than it has room for.
    for (int i = 0; i < rackDef->MissileCount(); ++i) {
        const MissileInfo& info = rackDef->missileInfo[i];
        const auto* missileDef = dynamic_cast<const MissileDefinition*>(ObjectDatabase::FindObjectDefinition(info.missileType));
        ASSERT_AS(missileDef, "static_cast<const MissileDefinition*>(ObjectDef(rackDef->missileInfo[i].missileType))");
        MissileInitialState missileState;
        missileState.transform = owner.GetTransform();
        PlaceComponent(missileState, owner, info.missileType, info.position * shipScale);
        Trace(TRACE_SIM, "Missile Added: %d %d\n", missileState.objectId.Value(), missileState.objectId.ComponentId());
        // The missile's collision test spares the object with this id; Missile::Fire sets it again
        // at launch.
        missileState.ownerId = owner.GetId();
        missileState.addToUniverse = 0;
        MoveableThing* missile = ObjectDatabase::CreateMoveableInstance(missileDef->objectClass, &missileState);
        ASSERT_AS(missile, "missile");
        owner.AddComponent(missile);
        // The weapon keeps the id and no pointer, so Fire has to look the missile up again. The
        // order of these calls is the order of launching.
        AddMissile(missile->GetId());
    }
}

Weapon* MissileRackWeapon::CreateFor(AbstractThing* owner, int placementIndex,
                                     const WeaponDefinition* definition) const {
    const auto* def = dynamic_cast<const MissileRackWeaponDefinition*>(definition);
    ASSERT_AS(def, "dynamic_cast<const MissileRackWeaponDefinition*>(def)");
    return new MissileRackWeapon(PhysicalOwner(owner), placementIndex, def);
}

// Reads the fields in the order Write puts them, then checks the counts before anything can index
// the id list with them. A failed check throws out of the constructor, so no weapon results.
MissileRackWeapon::MissileRackWeapon(DataBuffer* buffer) : Weapon(buffer) {
    buffer->Read(lastFireCycle);
    initialState = ReadLaunchRecord(buffer, "missile rack");
    buffer->Read(numValidMissiles);
    buffer->Read(nextToFire);
    for (ObjId& id : missileId) buffer->Read(id);
    // The counts index the id list: a rack holds at most its room, and fires
    // only missiles it holds (a launched entry is null, a waiting one not).
    const auto refuse = [](const char* reason) {
        Trace(TRACE_SIM, "Refused missile rack record: %s\n", reason);
        throw DataBufferError(std::string("a missile rack record: ") + reason);
    };
    if (numValidMissiles < 0 || numValidMissiles > MAX_NUM_MISSILES_PER_RACK)
        refuse("its count of missiles is not what a rack holds");
    // Equality is allowed: a rack that has launched 4 of its 4 missiles has both numbers at 4.
    if (nextToFire < 0 || nextToFire > numValidMissiles) refuse("its next missile is not one it holds");
    // With 4 missiles and 2 launched, entries 2 and 3 must have ids; entries 0 and 1 are spent and
    // are not looked at.
    for (int i = nextToFire; i < numValidMissiles; ++i)
        if (missileId[i].IsNull()) refuse("a missile it still holds has no id");
}

Weapon* MissileRackWeapon::CreateFromBuffer(AbstractThing* /*owner*/, DataBuffer* buffer) const {
    return new MissileRackWeapon(buffer);
}

void MissileRackWeapon::Write(DataBuffer* buffer) const {
    Weapon::Write(buffer);
    buffer->Write(lastFireCycle, 4);
    WriteLaunchRecord(buffer, initialState);
    buffer->Write(numValidMissiles, 4);
    buffer->Write(nextToFire, 4);
    // The whole list is written, null entries included, because the reader takes a fixed number of
    // ids.
    for (const ObjId& id : missileId) buffer->Write(id, 4);
}

const MissileRackWeaponDefinition* MissileRackWeapon::GetMissileRackWeaponDefinition() const {
    return static_cast<const MissileRackWeaponDefinition*>(GetDefinition());
}

bool MissileRackWeapon::CanFire() const {
    // Counts from the recorded cycle: with a delay of 10, a shot recorded at cycle 100 allows the
    // next at 110.
    return TheCurrentUniverse().GameCycle() - lastFireCycle >= GetMissileRackWeaponDefinition()->reloadDelay;
}

void MissileRackWeapon::AddMissile(const ObjId& id) {
    ASSERT_AS(!id.IsNull(), "missileId != nullId");
    ASSERT_AS(numValidMissiles < MAX_NUM_MISSILES_PER_RACK, "numValidMissiles < MAX_NUM_MISSILES_PER_RACK");
    // A null id or a full list leaves the rack unchanged, which keeps the count within the array.
    if (id.IsNull() || numValidMissiles >= MAX_NUM_MISSILES_PER_RACK) return;
    Trace(TRACE_SIM, "Missile Added: %d %d\n", id.Value(), id.ComponentId());
    missileId[numValidMissiles] = id;
    numValidMissiles += 1;
}

ObjId MissileRackWeapon::GetNextMissile() {
    ASSERT_AS(nextToFire < numValidMissiles && nextToFire >= 0, "nextToFire < numValidMissiles && nextToFire >= 0");
    const ObjId id = missileId[nextToFire];
    // The spent entry is nulled and the index moves on, but numValidMissiles stays: it counts the
    // missiles added, not those left. Requires a missile still waiting.
    missileId[nextToFire] = nullId;
    nextToFire += 1;
    return id;
}

void MissileRackWeapon::Fire(PhysicalThing& owner, bool immediate) {
    if (!firing || !CanFire() || !HasMissile()) return;
    // An immediate shot is recorded one cycle earlier, so the next is ready a cycle sooner: fired
    // at 100 with a delay of 10, it is ready at 109.
    lastFireCycle = TheCurrentUniverse().GameCycle() - (immediate ? 1 : 0);
    const ObjId id = GetNextMissile();
    ASSERT_AS(!id.IsNull(), "missileId != nullId");
    LocationThing* thing = nullptr;
    ASSERT_AS(TheCurrentUniverse().GetPointer(id, &thing), "TheCurrentUniverse().GetPointer(missileId,&thing)");
    auto* missile = dynamic_cast<Missile*>(thing);
    ASSERT_AS(missile, "dynamic_cast<Missile*>(thing)");
    if (!missile) return;
    // Readied while still attached: Missile::Update holds back the launch boost and homing as long
    // as the missile has a parent, so they start only once the detach sent below has taken it off
    // the ship.
    missile->Fire(owner.GetId(), owner.GetCurrentTargetId());
    PlayFireSound(GetDefinition()->fireSound, initialState.ownerId);
    const DetatchComponentInfo detach(owner.GetId(), id, false);
    SendAction(detach, DETATCH_COMPONENT_ACTION_TYPE);
}

// ---- MissileWeapon ----

MissileWeapon::MissileWeapon(int classType) : Weapon(classType) {}

// Only the launch record is prepared here; unlike the rack weapon, no component is added to the
// owner.
MissileWeapon::MissileWeapon(PhysicalThing& owner, int placementIndex, const MissileWeaponDefinition* def)
    : Weapon(def, LAUNCH_MISSILE_ACTION_TYPE), initialState(LaunchRecord(owner, placementIndex, def)) {}

Weapon* MissileWeapon::CreateFor(AbstractThing* owner, int placementIndex, const WeaponDefinition* definition) const {
    const auto* def = dynamic_cast<const MissileWeaponDefinition*>(definition);
    ASSERT_AS(def, "dynamic_cast<const MissileWeaponDefinition*>(def)");
    return new MissileWeapon(PhysicalOwner(owner), placementIndex, def);
}

MissileWeapon::MissileWeapon(DataBuffer* buffer) : Weapon(buffer) {
    buffer->Read(lastFireCycle);
    initialState = ReadLaunchRecord(buffer, "missile weapon");
    // Comes after the launch record, as in Write; moving it on one side alone would shift the
    // bytes the other expects.
    buffer->Read(missileSlotCount);
}

Weapon* MissileWeapon::CreateFromBuffer(AbstractThing* /*owner*/, DataBuffer* buffer) const {
    return new MissileWeapon(buffer);
}

void MissileWeapon::Write(DataBuffer* buffer) const {
    Weapon::Write(buffer);
    buffer->Write(lastFireCycle, 4);
    WriteLaunchRecord(buffer, initialState);
    buffer->Write(missileSlotCount, 4);
}

bool MissileWeapon::CanFire() const {
    // The same reload rule as the rack's, with the delay from this weapon's own definition.
    return TheCurrentUniverse().GameCycle() - lastFireCycle >=
           static_cast<const MissileWeaponDefinition*>(GetDefinition())->reloadDelay;
}

// The weapon never holds a missile: a held trigger changes nothing.
void MissileWeapon::Fire(PhysicalThing& /*owner*/, bool /*immediate*/) {}
