// The weapon set: weapons built from the mounts of a definition, the two
// groups' selections cycling over the filled slots, only the selected
// weapons updated and fired, the packed bytes and the record, and records
// that do not fit the slots refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/WeaponInfo.h"
#include "sim/ActionRecordError.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/world/LocatedWorld.h"
#include "world/PhysicalDefinition.h"

namespace {

// Mounts name a weapon type, the definition of that type names one of these class types, and the
// fixture holds one prototype for each.
constexpr int GUN_CLASS = PLASMA_CANNON_WEAPON_CLASS;
constexpr int OTHER_GUN_CLASS = ENERGY_BEAM_WEAPON_CLASS;

// A weapon that logs what its set asks of it.
class TestGun : public Weapon {
public:
    // This form serves the prototypes: they have no mount, so placement keeps its -1.
    explicit TestGun(int classType) : Weapon(classType) {}
    TestGun(const WeaponDefinition* def, int placement) : Weapon(def, CREATE_PROJECTILES_ACTION_TYPE), placement(placement) {}
    TestGun(const TestGun&) = default;
    // The base part must be read before the placement because Write stores them in that order. A
    // swapped or skipped read would leave the buffer out of step for the next weapon of the set.
    explicit TestGun(DataBuffer* buffer) : Weapon(buffer) { buffer->Read(placement); }

    // The test gun gains energy here, so a gun whose energy stands still through a set's update
    // was not updated.
    void Update(PhysicalThing& /*owner*/) override {
        ++updates;
        Recharge();
    }
    void Write(DataBuffer* buffer) const override {
        Weapon::Write(buffer);
        buffer->Write(placement, 4);
    }
    // The defaulted copy constructor takes the placement and also the updates and fires logged so
    // far, so a clone does not start with empty logs.
    Weapon* Clone() const override { return new TestGun(*this); }
    // One entry is added per call, so the length of the log is the number of calls. The value kept
    // is the immediate flag, which does not tell a pull of the trigger from its release.
    void Fire(PhysicalThing& /*owner*/, bool immediate) override { fires.push_back(immediate); }
    // The mount's index is kept in the gun, which lets a test tell which mount filled a slot after
    // the empty mounts have been skipped.
    Weapon* CreateFor(AbstractThing* /*owner*/, int placementIndex, const WeaponDefinition* def) const override {
        return new TestGun(def, placementIndex);
    }
    Weapon* CreateFromBuffer(AbstractThing* /*owner*/, DataBuffer* buffer) const override {
        return new TestGun(buffer);
    }
    using Weapon::energyLevel;

    int32_t placement = -1;
    int updates = 0;
    std::vector<bool> fires;
};

class WeaponInfoTest : public LocatedWorld {
protected:
    WeaponInfoTest() {
        gunDef.weaponType = 0;
        gunDef.weaponClassType = GUN_CLASS;
        // With 600 at most and 20 a cycle, a gun set to 100 stands at 120 after one update, and
        // 150 is a quarter charge.
        gunDef.maxEnergy = 600;
        gunDef.rechargePerCycle = 20;
        otherDef.weaponType = 1;
        otherDef.weaponClassType = OTHER_GUN_CLASS;
        otherDef.maxEnergy = 100;
    }

    // A set of `primary` and `secondary` weapons at mounts 0, 1, ... in turn.
    std::unique_ptr<WeaponInfo> Set(int primary, int secondary) {
        // Mounts left untouched carry no weapon and count as primary. The index m runs on through
        // both loops, so Set(2, 1) puts primaries at mounts 0 and 1 and the secondary at mount 2.
        WeaponMount mounts[WeaponInfo::NUM_PLACEMENTS];
        int m = 0;
        for (int i = 0; i < primary; ++i, ++m)
            mounts[m].weaponType = 0;
        for (int i = 0; i < secondary; ++i, ++m) {
            mounts[m].weaponType = 1;
            mounts[m].primary = false;
        }
        return std::make_unique<WeaponInfo>(mounts, nullptr);
    }
    // The result is null for an empty slot, so callers that dereference it must ask for a filled
    // one.
    static TestGun* Gun(Weapon* weapon) { return dynamic_cast<TestGun*>(weapon); }

    // The prototypes must be alive while sets are built or read, since their CreateFor and
    // CreateFromBuffer make the TestGuns that the tests cast to.
    TestGun gunPrototype{GUN_CLASS};
    TestGun otherPrototype{OTHER_GUN_CLASS};
    WeaponDefinition gunDef{0, GUN_CLASS};
    WeaponDefinition otherDef{1, OTHER_GUN_CLASS};
};

} // namespace

TEST_F(WeaponInfoTest, TheMountsWithWeaponsFillTheirGroupsFromTheFront) {
    WeaponMount mounts[WeaponInfo::NUM_PLACEMENTS];
    mounts[2].weaponType = 0;
    // This mount has weapon type 1 but still lands in the primary group: the mount's primary flag
    // picks the group, not the type.
    mounts[5].weaponType = 1;
    WeaponInfo set(mounts, nullptr);
    EXPECT_EQ(2, set.GetNumPrimaryWeapons());
    EXPECT_EQ(0, set.GetNumSecondaryWeapons());
    // Slot and mount numbers differ: mounts 2 and 5 fill slots 0 and 1, and each gun remembers its
    // mount.
    EXPECT_EQ(2, Gun(set.GetPrimaryWeapon(0))->placement);
    EXPECT_EQ(5, Gun(set.GetPrimaryWeapon(1))->placement);
    EXPECT_EQ(nullptr, set.GetPrimaryWeapon(2));
    EXPECT_EQ(0, set.GetCurrentPrimary());
    EXPECT_EQ(0, set.GetCurrentSecondary());
    // The low nybble counts the primaries and the high nybble the secondaries, so two and none
    // give 0x02.
    EXPECT_EQ(0x02, set.GetCountByte());
    EXPECT_EQ(0x00, set.GetSelectionByte());
    // A new weapon is fully charged.
    EXPECT_EQ(600, set.GetPrimaryWeapon(0)->GetEnergyLevel());
    EXPECT_DOUBLE_EQ(1.0, set.GetPrimaryCharge());
}

// A group holds three weapons; a fourth is refused before it is added.
TEST_F(WeaponInfoTest, AFourthWeaponOfAGroupIsRefusedBeforeItIsAdded) {
    WeaponMount mounts[WeaponInfo::NUM_PLACEMENTS];
    for (int i = 0; i < 5; ++i)
        mounts[i].weaponType = 0;
    EXPECT_ASSERTION(WeaponInfo(mounts, nullptr), "numPrimaryWeapons < MAX_NUMBER_WEAPONS");
    // The same five mounts are turned into secondaries, so that the other group's limit is the one
    // reached.
    for (int i = 0; i < 5; ++i) {
        mounts[i].weaponType = 1;
        mounts[i].primary = false;
    }
    EXPECT_ASSERTION(WeaponInfo(mounts, nullptr), "numSecondaryWeapons < MAX_NUMBER_WEAPONS");
}

TEST_F(WeaponInfoTest, SelectionsCycleOverTheFilledSlotsOfTheirGroupOnly) {
    enum Op { NEXT, PREVIOUS };
    // Each row starts from selection 0. With two weapons, NEXT goes to 1, and a second NEXT passes
    // the empty slots and wraps to 0.
    const struct {
        int weapons;
        std::vector<Op> ops;
        int primary; // the selection after the steps
    } cases[] = {
        {2, {NEXT}, 1},
        {2, {NEXT, NEXT}, 0},            // 2 and 3 are empty
        {2, {PREVIOUS}, 1},              // from 0 back over 3 and 2
        {3, {PREVIOUS, PREVIOUS}, 1},
        {3, {NEXT, NEXT, NEXT}, 0},
        {1, {NEXT}, 0},                  // the only weapon stays selected
        {1, {PREVIOUS}, 0},
        {0, {NEXT, PREVIOUS, NEXT}, 0},  // an empty group ends where it began
    };
    for (const auto& c : cases) {
        auto set = Set(c.weapons, 3);
        // A selection of 2 in the high nybble makes it visible if a primary step, above all one
        // that wraps, spills into the other group's half of the byte.
        set->NextSecondary();
        set->NextSecondary(); // secondary on slot 2
        for (Op op : c.ops)
            op == NEXT ? set->NextPrimary() : set->PreviousPrimary();
        EXPECT_EQ(c.primary, set->GetCurrentPrimary()) << c.weapons << " weapons, " << c.ops.size() << " steps";
        EXPECT_EQ(2, set->GetCurrentSecondary()) << "the other group's nybble stays";
        // Three weapons and two steps back go 0, 2, 1, which with the secondary on 2 gives 0x21.
        EXPECT_EQ(0x20 | c.primary, set->GetSelectionByte());
        EXPECT_EQ(0x30 | c.weapons, set->GetCountByte());
    }
}

TEST_F(WeaponInfoTest, OnlyTheSelectedWeaponsAreUpdatedAndFired) {
    auto set = Set(2, 1);
    // New guns start at their maximum, where a recharge would not show, so both are lowered first.
    for (int s = 0; s < 2; ++s)
        Gun(set->GetPrimaryWeapon(s))->energyLevel = 100;
    // Moving off slot 0 tells the selected weapon apart from the first one.
    set->NextPrimary();
    PhysicalThing* owner = Make(OBB_COLLISION, Vector3d<double>(0, 0, 0));
    set->Update(*owner);
    EXPECT_EQ(0, Gun(set->GetPrimaryWeapon(0))->updates);
    EXPECT_EQ(1, Gun(set->GetPrimaryWeapon(1))->updates);
    EXPECT_EQ(1, Gun(set->GetSecondaryWeapon(0))->updates);
    EXPECT_EQ(100, set->GetPrimaryWeapon(0)->GetEnergyLevel()) << "unselected weapons do not recharge";
    EXPECT_EQ(120, set->GetPrimaryWeapon(1)->GetEnergyLevel());

    set->FirePrimary(true, *owner);
    set->FirePrimary(true, *owner); // the same state again calls nothing
    // The release is a change of state and calls Fire once more. The log therefore holds two
    // entries for three calls, both true because they record the immediate flag.
    set->FirePrimary(false, *owner);
    EXPECT_EQ(std::vector<bool>({true, true}), Gun(set->GetPrimaryWeapon(1))->fires);
    EXPECT_TRUE(Gun(set->GetPrimaryWeapon(0))->fires.empty());
}

TEST_F(WeaponInfoTest, AnEmptyGroupHasNoChargeAndIgnoresItsTrigger) {
    auto set = Set(1, 0);
    PhysicalThing* owner = Make(OBB_COLLISION, Vector3d<double>(0, 0, 0));
    // The selection of an empty group still reads 0, but that slot holds no weapon, so the
    // trigger, the update and the charge must each cope with a missing one.
    set->FireSecondary(true, *owner);
    set->Update(*owner);
    EXPECT_DOUBLE_EQ(0.0, set->GetSecondaryCharge());
    EXPECT_DOUBLE_EQ(1.0, set->GetPrimaryCharge());
}

TEST_F(WeaponInfoTest, RechargeStopsAtTheMaximum) {
    auto set = Set(1, 0);
    TestGun* gun = Gun(set->GetPrimaryWeapon(0));
    // The rows lie on both sides of the limit: 579 ends one short at 599, 580 reaches 600 exactly,
    // and 590 would come to 610 but is held at 600.
    const struct {
        int before, after;
    } cases[] = {{590, 600}, {600, 600}, {0, 20}, {579, 599}, {580, 600}};
    for (const auto& c : cases) {
        gun->energyLevel = c.before;
        gun->Recharge();
        EXPECT_EQ(c.after, gun->GetEnergyLevel()) << c.before;
    }
    gun->energyLevel = 150;
    EXPECT_DOUBLE_EQ(0.25, gun->GetChargeLevel());
    gun->UseEnergy(100);
    EXPECT_EQ(50, gun->GetEnergyLevel());
    // One more than the 50 left would take the level to -1, which the assertion refuses.
    EXPECT_ASSERTION(gun->UseEnergy(51), "energyLevel >= 0");
}

TEST_F(WeaponInfoTest, ASetIsWrittenAsFourBytesAndItsWeaponsAndReadBackWhole) {
    auto set = Set(2, 1);
    // Selection 1 and energy 321 differ from what a new set holds, so a reader that fell back to
    // starting values would be noticed.
    set->NextPrimary();
    Gun(set->GetPrimaryWeapon(1))->energyLevel = 321;
    DataBuffer buffer;
    set->Write(&buffer);
    buffer.BeginRead();
    WeaponInfo read(nullptr, &buffer);
    // Nothing may be left over: the reader has to consume the set's bytes and each weapon's
    // record, including the placement that TestGun adds.
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(set->GetSelectionByte(), read.GetSelectionByte());
    EXPECT_EQ(set->GetCountByte(), read.GetCountByte());
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(s, Gun(read.GetPrimaryWeapon(s))->placement);
    EXPECT_EQ(2, Gun(read.GetSecondaryWeapon(0))->placement);
    EXPECT_EQ(1, read.GetSecondaryWeapon(0)->GetWeaponType());
    EXPECT_EQ(321, read.GetPrimaryWeapon(1)->GetEnergyLevel());
    EXPECT_EQ(nullptr, read.GetPrimaryWeapon(2));

    // The copy has weapons of its own with the same state. Shared pointers would let one set's
    // firing drain the other's energy.
    WeaponInfo copy(read);
    EXPECT_NE(read.GetPrimaryWeapon(1), copy.GetPrimaryWeapon(1));
    EXPECT_EQ(321, copy.GetPrimaryWeapon(1)->GetEnergyLevel());
    EXPECT_EQ(read.GetSelectionByte(), copy.GetSelectionByte());
}

// The record comes from a save or a peer: counts and selections beyond the
// slots, and weapon types nothing can build, refuse it before use.
TEST_F(WeaponInfoTest, ARecordThatDoesNotFitTheSlotsIsRefused) {
    // The first four rows each put a different one of the four leading bytes out of range. The
    // last three keep small bytes and name the types 11, -7 and 12, which the fixture does not
    // define; -7 covers a negative index.
    const struct {
        uint8_t values[4];
        int32_t weaponType;
    } cases[] = {
        {{15, 0, 1, 0}, 0}, {{0, 4, 1, 0}, 0}, {{0, 0, 15, 0}, 0}, {{0, 0, 1, 4}, 0},
        {{0, 0, 1, 0}, 11}, {{0, 0, 1, 0}, -7}, {{0, 0, 1, 0}, 12},
    };
    for (const auto& c : cases) {
        // Both modes must refuse the record but report it differently: a checked buffer raises
        // ActionRecordError, an unchecked one fails an assertion. A fresh buffer is filled for
        // each, as reading uses it up.
        for (bool checked : {true, false}) {
            DataBuffer buffer;
            for (uint8_t v : c.values)
                buffer.WriteChar(char(v), 1);
            buffer.Write(c.weaponType, 4);
            buffer.BeginRead();
            buffer.SetChecked(checked);
            if (checked)
                EXPECT_THROW(WeaponInfo(nullptr, &buffer), ActionRecordError) << int(c.values[0]);
            else
                EXPECT_THROW(WeaponInfo(nullptr, &buffer), AssertionFailed) << int(c.values[0]);
        }
    }
}

// ---- The weapon set of a physical thing. ----

namespace {

class ArmedThingTest : public WeaponInfoTest {
protected:
    // The shared definition is changed through a reference before a test makes its things, so
    // things of the OBB type get a set. The bounding sphere type is left alone and serves as the
    // unarmed case.
    ArmedThingTest() {
        MoveableDefinition& def = Definition(OBB_COLLISION);
        def.hasWeapons = true;
        def.weaponMounts[3].weaponType = 0;
        def.weaponMounts[4].weaponType = 0;
        def.weaponMounts[7].weaponType = 1;
        def.weaponMounts[7].primary = false;
    }
};

} // namespace

TEST_F(ArmedThingTest, AThingOfATypeWithWeaponsCarriesItsSetAndAnswersTheHelm) {
    TestMover* armed = Make(OBB_COLLISION, Vector3d<double>(0, 0, 0));
    TestMover* plain = Make(BOUNDING_SPHERE_COLLISION, Vector3d<double>(5, 0, 0));
    EXPECT_EQ(nullptr, plain->GetWeaponInfo());
    // Without a set the weapon calls do nothing and the charge reads 0, so a helm need not ask
    // first whether its thing is armed.
    plain->NextPrimaryWeapon();
    plain->SetPrimaryFiring(true);
    EXPECT_DOUBLE_EQ(0.0, plain->GetPrimaryCharge());

    WeaponInfo* set = armed->GetWeaponInfo();
    ASSERT_NE(nullptr, set);
    // Mounts 3 and 4 give two primaries and mount 7 one secondary, hence 0x12.
    EXPECT_EQ(0x12, set->GetCountByte());
    WeaponControls& helm = *armed;
    // The selection moves before the trigger is pulled, so the shot must reach slot 1.
    helm.NextPrimaryWeapon();
    helm.SetPrimaryFiring(true);
    helm.SetSecondaryFiring(true);
    EXPECT_EQ(1, set->GetCurrentPrimary());
    EXPECT_EQ(std::vector<bool>({true}), Gun(set->GetPrimaryWeapon(1))->fires);
    EXPECT_EQ(std::vector<bool>({true}), Gun(set->GetSecondaryWeapon(0))->fires);
    // The primary steps back from 1 to 0, and the lone secondary stays on 0, so both nybbles are
    // zero.
    helm.PreviousPrimaryWeapon();
    helm.NextSecondaryWeapon();
    EXPECT_EQ(0x00, set->GetSelectionByte());

    // The set is updated from the thing's sample.
    armed->Sample();
    EXPECT_EQ(1, Gun(set->GetPrimaryWeapon(0))->updates);
    EXPECT_EQ(0, Gun(set->GetPrimaryWeapon(1))->updates);
    EXPECT_EQ(1, Gun(set->GetSecondaryWeapon(0))->updates);
    EXPECT_DOUBLE_EQ(1.0, armed->GetSecondaryCharge());
}

TEST_F(ArmedThingTest, TheSetTravelsWithTheThingsRecordAndCopy) {
    TestMover* armed = Make(OBB_COLLISION, Vector3d<double>(1, 2, 3));
    armed->NextPrimaryWeapon();
    Gun(armed->GetWeaponInfo()->GetPrimaryWeapon(1))->energyLevel = 77;
    DataBuffer saved;
    armed->Write(&saved);
    saved.BeginRead();
    TestMover restored(&saved);
    EXPECT_TRUE(saved.IsReadDone());
    ASSERT_NE(nullptr, restored.GetWeaponInfo());
    EXPECT_EQ(1, restored.GetWeaponInfo()->GetCurrentPrimary());
    EXPECT_EQ(77, restored.GetWeaponInfo()->GetPrimaryWeapon(1)->GetEnergyLevel());
    EXPECT_EQ(7, Gun(restored.GetWeaponInfo()->GetSecondaryWeapon(0))->placement);
    DataBuffer set, again;
    armed->GetWeaponInfo()->Write(&set);
    restored.GetWeaponInfo()->Write(&again);
    // The sizes must match before the bytes are compared, or memcmp could read past the shorter
    // buffer.
    ASSERT_EQ(set.StoredDataSize(), again.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(set.Data(), again.Data(), set.StoredDataSize()));

    // Copying the thing must clone its weapons too, keeping the energy of 77 under different
    // pointers.
    TestMover copy(*armed);
    ASSERT_NE(nullptr, copy.GetWeaponInfo());
    EXPECT_NE(armed->GetWeaponInfo()->GetPrimaryWeapon(1), copy.GetWeaponInfo()->GetPrimaryWeapon(1));
    EXPECT_EQ(77, copy.GetWeaponInfo()->GetPrimaryWeapon(1)->GetEnergyLevel());
}
