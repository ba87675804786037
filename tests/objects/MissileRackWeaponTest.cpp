// The missile weapons: a rack builds its rack and missiles on the ship,
// launches them in order one reload delay apart while the trigger is held
// and then stays silent; the missile weapon never launches; their records
// round-trip and a record that cannot be a rack's is refused; a rack firing
// at a target comes out the same in every run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/MissileWeapons.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/MissileWorld.h"

namespace {

using namespace missile_world;

constexpr int RACK_TYPE = 38;
constexpr int PLACEMENT = 2;
constexpr int LAUNCH_SOUND = 18;

// The rack itself: a plain part of the ship.
class RackPart : public MoveableThing {
public:
    explicit RackPart(int classType) : MoveableThing(classType) {}
    explicit RackPart(const MoveableInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    RackPart(const RackPart&) = default;
    explicit RackPart(DataBuffer* buffer) : MoveableThing(buffer) {}

    AbstractThing* Clone() const override { return new RackPart(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        auto* part = new RackPart(static_cast<const MoveableInitialState*>(state));
        part->ApplyDefinition();
        return part;
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new RackPart(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
};

struct Sound {
    int sound;
    ObjId at;
};
std::vector<Sound> sounds;
bool RecordSound(int sound, const ObjId& at) {
    sounds.push_back({sound, at});
    return true;
}

struct RackGame : MissileGame {
    RackGame() {
        rack.objectClass = SHIP_COMPONENT_CLASS;
        rack.collisionType = NO_COLLISION;
        rack.size = 2.0;
        rack.mass = rack.damagePoints = 1.0;
        rack.Prepare();
        rack.numMissiles = 3;
        for (int i = 0; i < MAX_NUM_MISSILES_PER_RACK; ++i)
            rack.missileInfo[i] = MissileInfo{V(0.25 * (i - 1), -0.5, 0.25), MISSILE_TYPE};
        rackWeapon.weaponType = MISSILE_RACK_WEAPON_TYPE;
        rackWeapon.weaponClassType = MISSILE_RACK_WEAPON_CLASS;
        rackWeapon.projectileType = MISSILE_TYPE;
        rackWeapon.reloadDelay = 16;
        rackWeapon.fireSound = LAUNCH_SOUND;
        rackWeapon.rack.rackType = RACK_TYPE;
        rackWeapon.rack.rackPosition = V(0, -0.25, 0.5);
        missileWeapon.weaponType = MISSILE_WEAPON_TYPE;
        missileWeapon.weaponClassType = MISSILE_WEAPON_CLASS;
        missileWeapon.projectileType = MISSILE_TYPE;
        missileWeapon.reloadDelay = 16;
        previousPlayer = Weapon::SetFireSoundPlayer(RecordSound);
        sounds.clear();
    }
    ~RackGame() { Weapon::SetFireSoundPlayer(previousPlayer); }

    // The rack weapon of the ship's placement, built as the ship is.
    std::unique_ptr<MissileRackWeapon> Build(Hull* ship) {
        ObjectArray::SetBaseComponentId(ship->GetId());
        Weapon* weapon = ObjectDatabase::CreateWeapon(ship, MISSILE_RACK_WEAPON_TYPE, PLACEMENT);
        EXPECT_NE(nullptr, dynamic_cast<MissileRackWeapon*>(weapon));
        return std::unique_ptr<MissileRackWeapon>(static_cast<MissileRackWeapon*>(weapon));
    }
    static void Target(Hull* ship, const ObjId& target) {
        ControllerTargetingData data;
        data.currentTarget = target;
        ship->SetTargetingData(&data);
    }
    Missile* MissileOf(Hull* ship, const ObjId& id) {
        LocationThing* found = nullptr;
        return ship->FindComponent(id, &found) ? dynamic_cast<Missile*>(found) : nullptr;
    }

    RackPart rackPrototype{SHIP_COMPONENT_CLASS};
    MissileRackDefinition rack{RACK_TYPE, 512099};
    MissileRackWeaponDefinition rackWeapon{MISSILE_RACK_WEAPON_TYPE};
    MissileWeaponDefinition missileWeapon{MISSILE_WEAPON_TYPE};
    MissileRackWeapon rackWeaponPrototype{MISSILE_RACK_WEAPON_CLASS};
    MissileWeapon missileWeaponPrototype{MISSILE_WEAPON_CLASS};
    Weapon::FireSoundPlayer previousPlayer = nullptr;
};

class MissileRackTest : public testing::Test, public RackGame {};

// The offsets of a rack's record items (each item is a 4-byte length tag
// and its bytes): the weapon's common items, the last launch cycle, the
// launch record, the two counts, the eight ids.
constexpr unsigned LAUNCH_RECORD_AT = (4 + 4) + (4 + 1) + (4 + 24) + 3 * (4 + 4) + (4 + 4) + 4;
constexpr unsigned NUM_VALID_AT = LAUNCH_RECORD_AT + 384 + 4;
constexpr unsigned NEXT_TO_FIRE_AT = NUM_VALID_AT + 8;
constexpr unsigned FIRST_ID_AT = NEXT_TO_FIRE_AT + 8;

} // namespace

TEST_F(MissileRackTest, ARackBuildsItsRackAndMissilesOnTheShip) {
    Hull* ship = MakeHull(SHIP_TYPE, V(0, 0, 0));
    const auto weapon = Build(ship);
    EXPECT_EQ(LAUNCH_MISSILE_ACTION_TYPE, weapon->GetActionType());
    EXPECT_EQ(ship->GetId(), weapon->GetLaunchRecord().ownerId);
    EXPECT_EQ(PLACEMENT, weapon->GetLaunchRecord().placementNumber);
    EXPECT_EQ(MISSILE_TYPE, weapon->GetLaunchRecord().exactType);
    ASSERT_EQ(3, weapon->GetNumValidMissiles());
    EXPECT_EQ(0, weapon->GetNextToFire());
    auto* part = dynamic_cast<RackPart*>(ship->GetFirstComponent());
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(RACK_TYPE, part->GetExactType());
    // Places in units of the ship's size (4).
    EXPECT_EQ(V(0, -1, 2), part->GetLocalPosition());
    EXPECT_TRUE(part->TestFlag14());
    for (int i = 0; i < 3; ++i) {
        Missile* m = MissileOf(ship, weapon->GetMissileId(i));
        ASSERT_NE(nullptr, m) << i;
        EXPECT_EQ(ship->GetId().Value(), m->GetId().Value());
        EXPECT_EQ(V(1.0 * (i - 1), -2, 1), m->GetLocalPosition());
        EXPECT_EQ(ship, m->GetParent());
        EXPECT_FALSE(m->IsFired());
        EXPECT_TRUE(m->TestFlag14());
        EXPECT_FALSE(m->TestFlag11());
    }
    for (int i = 3; i < MAX_NUM_MISSILES_PER_RACK; ++i) EXPECT_TRUE(weapon->GetMissileId(i).IsNull());
}

// Reload 16: an immediate launch in cycle c records c - 1, so the next can
// come in c + 15 and the third in c + 31; then the rack is empty.
TEST_F(MissileRackTest, ARackLaunchesItsMissilesInOrderOneReloadDelayApartAndRunsOut) {
    Hull* ship = MakeHull(SHIP_TYPE, V(0, 0, 0));
    Hull* aim = MakeHull(TARGET_TYPE, V(0, 0, 5000));
    Target(ship, aim->GetId());
    const auto weapon = Build(ship);
    std::vector<Missile*> missiles;
    std::vector<ObjId> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(weapon->GetMissileId(i));
        missiles.push_back(MissileOf(ship, ids.back()));
    }
    // A new rack counts its reload from cycle 0.
    RunCycles(20);
    const int c = Universe().GameCycle();
    weapon->SetTrigger(true, *ship);
    std::vector<int> launches = {weapon->GetNextToFire() == 1 ? c : -1};
    EXPECT_EQ(c - 1, weapon->GetLastFireCycle());
    EXPECT_TRUE(weapon->GetMissileId(0).IsNull());
    EXPECT_EQ(ids[1], weapon->GetMissileId(1));
    EXPECT_TRUE(missiles[0]->IsFired());
    EXPECT_EQ(aim->GetId(), missiles[0]->GetTargetId());
    EXPECT_FALSE(missiles[1]->IsFired());
    for (int cycle = 0; cycle < 60; ++cycle) {
        RunCycles(1);
        const int before = weapon->GetNextToFire();
        weapon->Update(*ship);
        if (weapon->GetNextToFire() != before) launches.push_back(Universe().GameCycle());
    }
    EXPECT_EQ((std::vector<int>{c, c + 15, c + 31}), launches);
    EXPECT_FALSE(weapon->HasMissile());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(missiles[i]->IsFired()) << i;
        EXPECT_EQ(nullptr, missiles[i]->GetParent()) << i;
        EXPECT_TRUE(weapon->GetMissileId(i).IsNull()) << i;
    }
    ASSERT_EQ(3u, sounds.size());
    for (const Sound& s : sounds) {
        EXPECT_EQ(LAUNCH_SOUND, s.sound);
        EXPECT_EQ(ship->GetId(), s.at);
    }
    // The rack stays on the ship.
    EXPECT_NE(nullptr, dynamic_cast<RackPart*>(ship->GetFirstComponent()));
}

TEST_F(MissileRackTest, ARackWithoutARackTypeHoldsNothingAndNeverLaunches) {
    rackWeapon.rack.rackType = -1;
    Hull* ship = MakeHull(SHIP_TYPE, V(0, 0, 0));
    const auto weapon = Build(ship);
    EXPECT_EQ(nullptr, ship->GetFirstComponent());
    EXPECT_FALSE(weapon->HasMissile());
    RunCycles(20);
    weapon->SetTrigger(true, *ship);
    for (int i = 0; i < 20; ++i) weapon->Update(*ship);
    EXPECT_EQ(0, weapon->GetLastFireCycle());
    EXPECT_TRUE(sounds.empty());
}

// A rack holds eight missiles: a list of more builds eight, and a ninth
// missile added is refused (the id list has eight entries).
TEST_F(MissileRackTest, ARackHoldsEightMissilesAtMost) {
    rack.numMissiles = 12;
    Hull* ship = MakeHull(SHIP_TYPE, V(0, 0, 0));
    const auto weapon = Build(ship);
    EXPECT_EQ(8, weapon->GetNumValidMissiles());
    EXPECT_ASSERTION(weapon->AddMissile(ObjId(99)), "numValidMissiles < MAX_NUM_MISSILES_PER_RACK");
    EXPECT_EQ(8, weapon->GetNumValidMissiles());
    EXPECT_ASSERTION(weapon->AddMissile(nullId), "missileId != nullId");
}

TEST_F(MissileRackTest, TheRacksRecordReadsBackWithWhatItHoldsAndCopiesToo) {
    Hull* ship = MakeHull(SHIP_TYPE, V(0, 0, 0));
    const auto weapon = Build(ship);
    RunCycles(20);
    weapon->SetTrigger(true, *ship);
    DataBuffer buffer;
    weapon->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<Weapon> read(ObjectDatabase::ReadWeapon(ship, MISSILE_RACK_WEAPON_TYPE, &buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    const std::unique_ptr<Weapon> copy(weapon->Clone());
    for (const Weapon* w : {read.get(), copy.get()}) {
        const auto* r = dynamic_cast<const MissileRackWeapon*>(w);
        ASSERT_NE(nullptr, r);
        EXPECT_TRUE(r->IsFiring());
        EXPECT_EQ(weapon->GetLastFireCycle(), r->GetLastFireCycle());
        EXPECT_EQ(3, r->GetNumValidMissiles());
        EXPECT_EQ(1, r->GetNextToFire());
        for (int i = 0; i < MAX_NUM_MISSILES_PER_RACK; ++i) EXPECT_EQ(weapon->GetMissileId(i), r->GetMissileId(i));
        EXPECT_EQ(ship->GetId(), r->GetLaunchRecord().ownerId);
        EXPECT_EQ(PLACEMENT, r->GetLaunchRecord().placementNumber);
    }
    EXPECT_EQ(NUM_VALID_AT, buffer.StoredDataSize() - 8 * 8 - 16 + 4);
}

// A rack's record from a save or a peer: counts that index outside the id
// list, a next missile that has no id, or a launch record naming a
// placement the ship cannot have, are refused.
TEST_F(MissileRackTest, ARackRecordThatCannotBeARacksIsRefused) {
    Hull* ship = MakeHull(SHIP_TYPE, V(0, 0, 0));
    const auto weapon = Build(ship);
    RunCycles(20);
    weapon->SetTrigger(true, *ship);
    ASSERT_EQ(1, weapon->GetNextToFire());
    DataBuffer written;
    weapon->Write(&written);
    const std::vector<unsigned char> good(written.Data(), written.Data() + written.StoredDataSize());
    const struct {
        unsigned at;
        int32_t value;
    } cases[] = {
        {NUM_VALID_AT, 9},         {NUM_VALID_AT, -1},        {NUM_VALID_AT, 0x7FFFFFFF},
        {NEXT_TO_FIRE_AT, 4},      {NEXT_TO_FIRE_AT, -1},     {FIRST_ID_AT + 8 * 1, 0},
        {LAUNCH_RECORD_AT + 344, 20}, {LAUNCH_RECORD_AT + 344, -9},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bad = good;
        std::memcpy(bad.data() + c.at, &c.value, sizeof c.value);
        DataBuffer buffer(bad.data(), unsigned(bad.size()));
        buffer.SetChecked(true);
        EXPECT_THROW(std::unique_ptr<Weapon>(ObjectDatabase::ReadWeapon(ship, MISSILE_RACK_WEAPON_TYPE, &buffer)),
                     DataBufferError)
            << c.at << " " << c.value;
    }
    // The record as written reads back.
    DataBuffer buffer(good.data(), unsigned(good.size()));
    EXPECT_NO_THROW(std::unique_ptr<Weapon>(ObjectDatabase::ReadWeapon(ship, MISSILE_RACK_WEAPON_TYPE, &buffer)));
}

TEST_F(MissileRackTest, AMissileWeaponNeverLaunchesAndItsRecordReadsBack) {
    Hull* ship = MakeHull(SHIP_TYPE, V(0, 0, 0));
    std::unique_ptr<Weapon> weapon(ObjectDatabase::CreateWeapon(ship, MISSILE_WEAPON_TYPE, 4));
    auto* m = dynamic_cast<MissileWeapon*>(weapon.get());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(4, m->GetLaunchRecord().placementNumber);
    RunCycles(20);
    m->SetTrigger(true, *ship);
    for (int i = 0; i < 40; ++i) {
        RunCycles(1);
        m->Update(*ship);
    }
    EXPECT_EQ(0, m->GetLastFireCycle());
    EXPECT_FALSE(m->HasMissile());
    EXPECT_TRUE(sounds.empty());
    DataBuffer buffer;
    m->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<Weapon> read(ObjectDatabase::ReadWeapon(ship, MISSILE_WEAPON_TYPE, &buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    ASSERT_NE(nullptr, dynamic_cast<MissileWeapon*>(read.get()));
    EXPECT_EQ(4, static_cast<MissileWeapon&>(*read).GetLaunchRecord().placementNumber);
}

// A rack launching at a target drifting across its bow, twice: the same
// worlds cycle by cycle, and the target is struck.
TEST(MissileRackLockStep, TwoRunsOfARackFiringHaveTheSameWorldChecksums) {
    const auto run = [] {
        RackGame game;
        Hull* ship = game.MakeHull(SHIP_TYPE, V(0, 0, 0), V(0, 0, 1));
        Hull* aim = game.MakeHull(TARGET_TYPE, V(10, -5, 300), V(-0.1, 0, 0));
        RackGame::Target(ship, aim->GetId());
        const auto weapon = game.Build(ship);
        game.RunCycles(16);
        weapon->SetTrigger(true, *ship);
        for (int c = 0; c < 60; ++c) {
            game.RunCycles(1);
            weapon->Update(*ship);
        }
        EXPECT_FALSE(weapon->HasMissile());
        EXPECT_LT(aim->GetDamagePoints(), 1000.0);
        return game.sums;
    };
    const std::vector<uint32_t> one = run();
    const std::vector<uint32_t> two = run();
    EXPECT_EQ(76u, one.size());
    EXPECT_EQ(one, two);
}
