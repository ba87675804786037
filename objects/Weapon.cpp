/*
 * Implements what the weapon classes share: loading definitions from records, keeping energy and
 * trigger state, and sending shots out as actions. A weapon stores its weapon type and looks the
 * definition up when it needs a limit or a cost, so definitions must be loaded before weapons are
 * built or used. A trigger change goes through SetTrigger to the class's own Fire, and PostAction
 * turns a filled record into an action for the messenger. The installed sound player is one static
 * pointer shared by all weapons.
 */
#include "objects/Weapon.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/CombatTally.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/TurretShotTally.h"
#include "sound/Sfx3DManager.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"
#include "world/RecordForms.h"

// Only the registration uses the weapon type here; the member of that name stays -1 until CopyFrom
// loads it.
WeaponDefinition::WeaponDefinition(int weaponType, int weaponClassType) : weaponClassType(weaponClassType) {
    RegisterWeaponDefinition(weaponType, this);
}

void WeaponDefinition::CopyFrom(const RecordReader& data) {
    weaponType = data.Get<int32_t>(OFFSET_WEAPON_TYPE);
    weaponClassType = data.Get<int32_t>(OFFSET_WEAPON_CLASS_TYPE);
    projectileType = data.Get<int32_t>(OFFSET_PROJECTILE_TYPE);
    rechargePerCycle = data.Get<int32_t>(OFFSET_RECHARGE_PER_CYCLE);
    energyPerShot = data.Get<int32_t>(OFFSET_ENERGY_PER_SHOT);
    maxEnergy = data.Get<int32_t>(OFFSET_MAX_ENERGY);
    refireCycles = data.Get<int32_t>(OFFSET_REFIRE_CYCLES);
    fireSound = data.Get<int32_t>(OFFSET_FIRE_SOUND);
}

void WeaponDefinition::WriteRecord(RecordWriter& record) const {
    record.Put<int32_t>(OFFSET_WEAPON_TYPE, weaponType);
    record.Put<int32_t>(OFFSET_WEAPON_CLASS_TYPE, weaponClassType);
    record.Put<int32_t>(OFFSET_PROJECTILE_TYPE, projectileType);
    record.Put<int32_t>(OFFSET_RECHARGE_PER_CYCLE, rechargePerCycle);
    record.Put<int32_t>(OFFSET_ENERGY_PER_SHOT, energyPerShot);
    record.Put<int32_t>(OFFSET_MAX_ENERGY, maxEnergy);
    record.Put<int32_t>(OFFSET_REFIRE_CYCLES, refireCycles);
    record.Put<int32_t>(OFFSET_FIRE_SOUND, fireSound);
}

const WeaponMount& WeaponMountOf(const PhysicalThing& owner, int placementNumber, const char* check) {
    const PhysicalDefinition* def = owner.GetPhysicalDefinition();
    ASSERT_AS(def, check);
    return def->weaponMounts[placementNumber];
}

// ---- Weapon. ----

Weapon::FireSoundPlayer Weapon::fireSoundPlayer = nullptr;

Weapon::Weapon(int classType) { RegisterWeaponClass(classType, this); }

Weapon::Weapon(const WeaponDefinition* definition, int actionType)
    : weaponType(definition->weaponType), actionType(actionType), energyLevel(definition->maxEnergy) {}

Weapon::Weapon(DataBuffer* buffer) {
    ASSERT_AS(buffer, "buffer");
    buffer->Read(weaponType);
    // Read as a byte and compared with 0, so that any non-zero value becomes a valid true.
    uint8_t trigger = 0;
    buffer->Read(trigger);
    firing = trigger != 0;
    aimPoint = ReadVectorItem(buffer);
    buffer->Read(reservedId);
    buffer->Read(actionType);
    buffer->Read(energyLevel);
}

// The order and widths must match the constructor that reads the record. The weapon type must come
// first, since WeaponInfo peeks at it before the weapon is made.
void Weapon::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    buffer->Write(weaponType, 4);
    buffer->WriteChar(firing ? 1 : 0, 1);
    WriteVectorItem(buffer, aimPoint);
    buffer->Write(reservedId, 4);
    buffer->Write(actionType, 4);
    buffer->Write(energyLevel, 4);
}

PhysicalThing* Weapon::OwnerOf(AbstractThing* owner) {
    // The cast gives null for a null owner as well as for one that is not a physical thing, so one
    // check covers both.
    auto* physical = dynamic_cast<PhysicalThing*>(owner);
    ASSERT_AS(physical, "dynamic_cast<const PhysicalThing*>(owner)");
    return physical;
}

const WeaponDefinition* Weapon::GetDefinition() const { return WeaponDef(weaponType); }

bool Weapon::CanFire() const { return energyLevel >= GetDefinition()->energyPerShot; }

void Weapon::Recharge() {
    const WeaponDefinition* def = GetDefinition();
    if (energyLevel >= def->maxEnergy)
        return;
    // Summed in 64 bits so that a large recharge cannot overflow before the cap. With a maximum of
    // 100, level 95 and recharge 10 give 105, stored as 100.
    const int64_t sum = int64_t{energyLevel} + def->rechargePerCycle;
    energyLevel = sum < def->maxEnergy ? int32_t(sum) : def->maxEnergy;
}

double Weapon::GetChargeLevel() const { return double(energyLevel) / double(GetDefinition()->maxEnergy); }

void Weapon::UseEnergy(int cost) {
    // The cost is taken off before the check, so CanFire has to be asked first: level 20 less cost
    // 30 gives -10 and fails.
    energyLevel -= cost;
    ASSERT_AS(energyLevel >= 0, "energyLevel >= 0");
}

void Weapon::SetTrigger(bool on, PhysicalThing& owner) {
    if (on == firing)
        return;
    // Set before the call, so that the class's Fire sees the new state; it is called for a release
    // too.
    firing = on;
    Fire(owner, true);
}

void Weapon::PostAction(const ActionInfo& info, bool immediate) const {
    if (immediate)
        SendImmediateAction(info, actionType);
    else
        SendAction(info, actionType);
}

void Weapon::SendAction(const ActionInfo& info, int type) {
    TheMessenger().SendAction(ObjectDatabase::CreateAction(type, info));
}

void Weapon::SendImmediateAction(const ActionInfo& info, int type) {
    TheMessenger().SendImmediateAction(ObjectDatabase::CreateAction(type, info));
}

namespace {

// The universe's sound manager, once it plays sounds at things.
template <class Manager>
bool PlayAtThing(Manager& manager, int sound, const ObjId& ownerId) {
    // In a template the branch not taken is not instantiated, so a manager without a matching
    // PlayAndForget still builds. The sound then counts as played and nothing is traced.
    if constexpr (requires { manager.PlayAndForget(sound, ownerId, false); })
        return manager.PlayAndForget(sound, ownerId, false);
    else
        return true;
}

} // namespace

void Weapon::PlayFireSound(int sound, const ObjId& ownerId) {
    // Every shot of every weapon passes here, sound or not.
    CombatTally::NoteShot(ownerId);
    TurretShotTally::NoteShot(ownerId);
    PlaySoundOfShot(sound, ownerId);
}

void Weapon::PlaySoundOfShot(int sound, const ObjId& at) {
    if (sound == -1)
        return;
    // The current universe is asked for its sound manager only when no player is installed.
    const bool played = fireSoundPlayer ? fireSoundPlayer(sound, at)
                                        : PlayAtThing(TheCurrentUniverse().SoundManager(), sound, at);
    if (!played)
        Trace(TRACE_AUDIO, "The sound manager did not play weapon sound %d at %d\n", sound, at.Value());
}

Weapon::FireSoundPlayer Weapon::SetFireSoundPlayer(FireSoundPlayer player) {
    // Handed back so that the caller can restore the earlier player afterwards.
    FireSoundPlayer previous = fireSoundPlayer;
    fireSoundPlayer = player;
    return previous;
}
