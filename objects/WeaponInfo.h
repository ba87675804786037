#pragma once
// A physical thing's weapon set: a primary and a secondary group of four
// slots each, filled from the front, and the selected slot of each group.
// The selections share one byte (primary in the low four bits, secondary in
// the high four) and so do the counts; both bytes are what the record holds.
// Only the two selected weapons are updated: the others neither recharge
// nor fire.
#include <cstdint>

#include "objects/Weapon.h"

class DataBuffer;
class PhysicalThing;
struct WeaponMount;

class WeaponInfo {
public:
    // The slots of a group; a group holds at most three weapons, so its last
    // slot is always empty.
    static constexpr int MAX_NUMBER_WEAPONS = 4;
    static constexpr int NUM_PLACEMENTS = 20;

    WeaponInfo();
    // The weapons of the mounts that name a weapon type, in mount order.
    WeaponInfo(const WeaponMount (&placements)[NUM_PLACEMENTS], PhysicalThing* owner);
    WeaponInfo(const WeaponInfo& other);
    // Reads a set's record. The record is outside input: counts or
    // selections beyond the slots, or a weapon type without a weapon class,
    // refuse it before any slot is filled.
    WeaponInfo(PhysicalThing* owner, DataBuffer* buffer);
    WeaponInfo& operator=(const WeaponInfo&) = delete;
    ~WeaponInfo();

    void Write(DataBuffer* buffer) const;
    void Update(PhysicalThing& owner);
    void FirePrimary(bool on, PhysicalThing& owner);
    void FireSecondary(bool on, PhysicalThing& owner);
    double GetPrimaryCharge() const;
    double GetSecondaryCharge() const;
    void NextPrimary();
    void PreviousPrimary();
    void NextSecondary();
    void PreviousSecondary();

    int GetCurrentPrimary() const { return selection & 0x0F; }
    int GetCurrentSecondary() const { return selection >> 4; }
    int GetNumPrimaryWeapons() const { return counts & 0x0F; }
    int GetNumSecondaryWeapons() const { return counts >> 4; }
    Weapon* GetPrimaryWeapon(int slot) const { return primaryWeapons[slot]; }
    Weapon* GetSecondaryWeapon(int slot) const { return secondaryWeapons[slot]; }
    Weapon* GetCurrentPrimaryWeapon() const { return primaryWeapons[GetCurrentPrimary()]; }
    Weapon* GetCurrentSecondaryWeapon() const { return secondaryWeapons[GetCurrentSecondary()]; }
    // The two packed bytes: selections, then counts.
    uint8_t GetSelectionByte() const { return selection; }
    uint8_t GetCountByte() const { return counts; }

private:
    // Each group's nybble of a packed byte.
    static int Low(uint8_t byte) { return byte & 0x0F; }
    static int High(uint8_t byte) { return byte >> 4; }
    void SetCurrentPrimary(int slot) { selection = uint8_t((selection & 0xF0) | slot); }
    void SetCurrentSecondary(int slot) { selection = uint8_t((selection & 0x0F) | (slot << 4)); }
    void SetNumPrimaryWeapons(int n) { counts = uint8_t((counts & 0xF0) | n); }
    void SetNumSecondaryWeapons(int n) { counts = uint8_t((counts & 0x0F) | (n << 4)); }
    // The next slot of a group after `from` in the direction `step` (+1 or
    // -1, modulo 4) that holds a weapon; `from` itself when none does.
    static int Step(Weapon* const (&slots)[MAX_NUMBER_WEAPONS], int from, int step);
    void AddWeapons(const WeaponMount (&placements)[NUM_PLACEMENTS], PhysicalThing* owner);
    void DeleteWeapons();
    void ReadGroup(PhysicalThing* owner, DataBuffer* buffer, Weapon* (&slots)[MAX_NUMBER_WEAPONS], int count);

    uint8_t selection = 0;
    uint8_t counts = 0;
    Weapon* primaryWeapons[MAX_NUMBER_WEAPONS] = {};
    Weapon* secondaryWeapons[MAX_NUMBER_WEAPONS] = {};
};
