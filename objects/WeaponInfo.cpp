/*
 * Owns a thing's weapons in two groups of slots, primary and secondary, each with a count and a
 * current selection. The set is built from weapon mounts, cloned from another set or read from a
 * record, and each way fills a group from slot 0 without gaps, which Write relies on. Updates,
 * triggers and charge queries go to the selected weapons alone, and the Next and Previous methods
 * move a selection to another filled slot.
 */
#include "objects/WeaponInfo.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/ActionRecordError.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

// A placement's index is handed to the weapon made for it and serves as a mount number of the
// owner's definition, so both arrays must have the same length.
static_assert(WeaponInfo::NUM_PLACEMENTS == PhysicalDefinition::NUM_WEAPON_MOUNTS);

WeaponInfo::WeaponInfo() = default;

// The check comes before the weapon goes in: a group never grows past its
// slots, whatever the mounts say.
WeaponInfo::WeaponInfo(const WeaponMount (&placements)[NUM_PLACEMENTS], PhysicalThing* owner) {
    // When a constructor throws, the object's destructor does not run, so the weapons made so far
    // must be deleted here.
    try {
        AddWeapons(placements, owner);
    } catch (...) {
        DeleteWeapons();
        throw;
    }
}

// Mounts are taken in order and packed by group, while each weapon keeps its mount's own index.
// Mounts that are primary, empty, secondary, primary give primary slots 0 and 1 from mounts 0 and
// 3, and secondary slot 0 from mount 2.
void WeaponInfo::AddWeapons(const WeaponMount (&placements)[NUM_PLACEMENTS], PhysicalThing* owner) {
    for (int i = 0; i < NUM_PLACEMENTS; ++i) {
        const WeaponMount& placement = placements[i];
        if (placement.weaponType == INVALID_WEAPON_TYPE)
            continue;
        if (placement.primary) {
            const int n = GetNumPrimaryWeapons();
            // At most MAX_NUMBER_WEAPONS - 1 weapons fit, so the last slot stays empty; the record
            // reader refuses larger counts by the same limit.
            ASSERT_AS(n + 1 < MAX_NUMBER_WEAPONS, "numPrimaryWeapons < MAX_NUMBER_WEAPONS");
            primaryWeapons[n] = ObjectDatabase::CreateWeapon(owner, placement.weaponType, i);
            SetNumPrimaryWeapons(n + 1);
        } else {
            const int n = GetNumSecondaryWeapons();
            ASSERT_AS(n + 1 < MAX_NUMBER_WEAPONS, "numSecondaryWeapons < MAX_NUMBER_WEAPONS");
            secondaryWeapons[n] = ObjectDatabase::CreateWeapon(owner, placement.weaponType, i);
            SetNumSecondaryWeapons(n + 1);
        }
    }
}

// The counts are copied first because the loops run by them. The weapons are cloned, not shared,
// since each set deletes its own.
WeaponInfo::WeaponInfo(const WeaponInfo& other) : selection(other.selection), counts(other.counts) {
    for (int i = 0; i < GetNumPrimaryWeapons(); ++i)
        primaryWeapons[i] = other.primaryWeapons[i] ? other.primaryWeapons[i]->Clone() : nullptr;
    for (int i = 0; i < GetNumSecondaryWeapons(); ++i)
        secondaryWeapons[i] = other.secondaryWeapons[i] ? other.secondaryWeapons[i]->Clone() : nullptr;
}

WeaponInfo::WeaponInfo(PhysicalThing* owner, DataBuffer* buffer) {
    ASSERT_AS(buffer, "buffer");
    uint8_t bytes[4] = {};
    for (uint8_t& byte : bytes)
        buffer->Read(byte);
    const int currentPrimary = Low(bytes[0]);
    const int currentSecondary = Low(bytes[1]);
    const int numPrimary = Low(bytes[2]);
    const int numSecondary = Low(bytes[3]);
    // Checked before use, because the selections and counts index the slot arrays.
    if (currentPrimary >= MAX_NUMBER_WEAPONS || currentSecondary >= MAX_NUMBER_WEAPONS ||
        numPrimary >= MAX_NUMBER_WEAPONS || numSecondary >= MAX_NUMBER_WEAPONS) {
        Trace(TRACE_SIM, "A weapon set record with selections %d/%d of %d/%d weapons\n", currentPrimary,
              currentSecondary, numPrimary, numSecondary);
        RefuseRecord(buffer, "the weapon set's selections and counts fit its slots");
    }
    SetCurrentPrimary(currentPrimary);
    SetCurrentSecondary(currentSecondary);
    try {
        ReadGroup(owner, buffer, primaryWeapons, numPrimary);
        ReadGroup(owner, buffer, secondaryWeapons, numSecondary);
    } catch (...) {
        // A refused record leaves nothing behind: the weapons read so far go.
        DeleteWeapons();
        throw;
    }
    // Set once both groups are read, so the counts never promise weapons that a refused record
    // failed to deliver.
    SetNumPrimaryWeapons(numPrimary);
    SetNumSecondaryWeapons(numSecondary);
}

void WeaponInfo::ReadGroup(PhysicalThing* owner, DataBuffer* buffer, Weapon* (&slots)[MAX_NUMBER_WEAPONS],
                           int count) {
    for (int i = 0; i < count; ++i) {
        // Only peeked at: the weapon's own constructor reads the type again as the first item of
        // its record.
        const int32_t type = buffer->Peek<int32_t>();
        if (!ObjectDatabase::HasWeaponClassFor(type)) {
            Trace(TRACE_SIM, "A weapon set record names weapon type %d\n", int(type));
            RefuseRecord(buffer, "a weapon of a known weapon type");
        }
        // Stored at once, so that the constructor's cleanup finds this weapon if a later one is
        // refused.
        slots[i] = ObjectDatabase::ReadWeapon(owner, type, buffer);
    }
}

WeaponInfo::~WeaponInfo() { DeleteWeapons(); }

// Goes through every slot instead of the counts, which are not yet set when reading a record
// fails. Deleting a null slot does nothing.
void WeaponInfo::DeleteWeapons() {
    for (Weapon*& weapon : primaryWeapons) {
        delete weapon;
        weapon = nullptr;
    }
    for (Weapon*& weapon : secondaryWeapons) {
        delete weapon;
        weapon = nullptr;
    }
}

void WeaponInfo::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    buffer->WriteChar(char(GetCurrentPrimary()), 1);
    buffer->WriteChar(char(GetCurrentSecondary()), 1);
    buffer->WriteChar(char(GetNumPrimaryWeapons()), 1);
    buffer->WriteChar(char(GetNumSecondaryWeapons()), 1);
    // Stops at the first empty slot, so the number of weapons written matches the count byte only
    // while the group has no gaps. The reader has no other mark between the groups.
    for (Weapon* weapon : primaryWeapons) {
        if (!weapon)
            break;
        weapon->Write(buffer);
    }
    for (Weapon* weapon : secondaryWeapons) {
        if (!weapon)
            break;
        weapon->Write(buffer);
    }
}

// A weapon that is not selected gets no update from here.
void WeaponInfo::Update(PhysicalThing& owner) {
    if (Weapon* weapon = GetCurrentPrimaryWeapon())
        weapon->Update(owner);
    if (Weapon* weapon = GetCurrentSecondaryWeapon())
        weapon->Update(owner);
}

void WeaponInfo::FirePrimary(bool on, PhysicalThing& owner) {
    if (Weapon* weapon = GetCurrentPrimaryWeapon())
        weapon->SetTrigger(on, owner);
}

void WeaponInfo::FireSecondary(bool on, PhysicalThing& owner) {
    if (Weapon* weapon = GetCurrentSecondaryWeapon())
        weapon->SetTrigger(on, owner);
}

double WeaponInfo::GetPrimaryCharge() const {
    const Weapon* weapon = GetCurrentPrimaryWeapon();
    // An empty slot reads as no charge, the same as a drained weapon.
    return weapon ? weapon->GetChargeLevel() : 0.0;
}

double WeaponInfo::GetSecondaryCharge() const {
    const Weapon* weapon = GetCurrentSecondaryWeapon();
    return weapon ? weapon->GetChargeLevel() : 0.0;
}

// Adding MAX_NUMBER_WEAPONS keeps the remainder from going negative: from slot 0, a step of -1
// gives the last slot. Empty slots are passed over, so with weapons in 0 and 1, a step of 1 from
// slot 1 wraps round to 0. Coming back to the start ends the search, so a lone weapon stays
// selected and an empty group does not loop forever.
int WeaponInfo::Step(Weapon* const (&slots)[MAX_NUMBER_WEAPONS], int from, int step) {
    int slot = (from + step + MAX_NUMBER_WEAPONS) % MAX_NUMBER_WEAPONS;
    while (!slots[slot] && slot != from)
        slot = (slot + step + MAX_NUMBER_WEAPONS) % MAX_NUMBER_WEAPONS;
    return slot;
}

void WeaponInfo::NextPrimary() { SetCurrentPrimary(Step(primaryWeapons, GetCurrentPrimary(), 1)); }
void WeaponInfo::PreviousPrimary() { SetCurrentPrimary(Step(primaryWeapons, GetCurrentPrimary(), -1)); }
void WeaponInfo::NextSecondary() { SetCurrentSecondary(Step(secondaryWeapons, GetCurrentSecondary(), 1)); }
void WeaponInfo::PreviousSecondary() { SetCurrentSecondary(Step(secondaryWeapons, GetCurrentSecondary(), -1)); }
