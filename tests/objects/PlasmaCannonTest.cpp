// The plasma cannons and their shots on a plain moving thing: shots by
// trigger and by refire, energy, alternate fire, aim at the owner's target,
// the shot record's image, the create-projectiles action and the launch.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/MultiMessenger.h"
#include "objects/PlasmaCannon.h"
#include "objects/Projectile.h"
#include "objects/WeaponInfo.h"
#include "sim/ActionRecordError.h"
#include "sim/WeaponActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/world/LocatedWorld.h"
#include "world/ObjectArray.h"
#include "world/GeneratedContent.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

namespace {

using V = Vector3d<double>;

constexpr int SHOT_TYPE = 1;
// The world base keys definitions and things by collision type, so this one value picks both the
// definition the constructor arms and the thing made from it. The targets in these tests use
// BOUNDING_SPHERE_COLLISION, so the mounts set up here do not touch their definition.
constexpr int SHIP = OBB_COLLISION;

// Kept outside the fixture because RecordSound is a plain function with no fixture to write to.
// The list outlives a test, so the constructor has to clear it before the next one counts.
std::vector<int>& Sounds() {
    static std::vector<int> sounds;
    return sounds;
}

bool RecordSound(int sound, const ObjId& /*owner*/) {
    Sounds().push_back(sound);
    return true;
}

// Arms a ship with one primary and two secondary mounts, then lets a test step time by hand:
// NextCycle moves the game cycle and the messenger, Set().Update gives the weapons their turn, and
// the two record readers show what was filed. A press files its shot for the immediate pass, while
// a shot fired from Update goes to the pending actions, so a test must look in the matching place.
class CannonTest : public LocatedWorld {
protected:
    CannonTest() {
        MoveableDefinition& def = Definition(SHIP);
        def.hasWeapons = true;
        // A tracking pair of barrels, primary.
        WeaponMount& pair = def.weaponMounts[0];
        // Mounts and weapon definitions meet by number: 0 here matches cannonDef, and the 7 below
        // matches heavyDef.
        pair.weaponType = 0;
        pair.word = 2;
        pair.muzzles[0] = V(-1, 0, 2);
        pair.muzzles[1] = V(1, 0, 2);
        pair.muzzleInUse[0] = pair.muzzleInUse[1] = 1;
        // For a tracking barrel these act as aim limits: 30 degrees for the first angle and 20 for
        // the second, which is where the tracking test sees its angles stop.
        pair.directions[0] = pair.directions[1] = V(30, 20, 0);
        // A heavy cannon and an alternating plasma cannon, secondary.
        WeaponMount& heavy = def.weaponMounts[1];
        heavy.weaponType = 7;
        heavy.primary = false;
        heavy.word = 2;
        heavy.byte = 1;
        WeaponMount& alternate = def.weaponMounts[2];
        // The copy brings over the weapon type, muzzles and limits, so the primary mount must be
        // complete by now, and the lines that make this mount differ must come after it or be
        // overwritten.
        alternate = pair;
        alternate.primary = false;
        alternate.byte = 1;
        alternate.muzzleInUse[0] = alternate.muzzleInUse[1] = 0;

        // The casts give both pointers one type, without which the braced list has no element type
        // to deduce.
        for (WeaponDefinition* w : {static_cast<WeaponDefinition*>(&cannonDef), static_cast<WeaponDefinition*>(&heavyDef)}) {
            w->projectileType = SHOT_TYPE;
            w->rechargePerCycle = 6;
            w->energyPerShot = 100;
            // Full energy pays for six shots, and a cycle gives back 6 of the 100 that a shot
            // costs, so the energy sums below tell the number of shots and of recharges apart.
            w->maxEnergy = 600;
            w->refireCycles = 4;
        }
        cannonDef.weaponType = 0;
        cannonDef.weaponClassType = PLASMA_CANNON_WEAPON_CLASS;
        cannonDef.fireSound = 5;
        heavyDef.weaponType = 7;
        heavyDef.weaponClassType = HEAVY_PLASMA_CANNON_WEAPON_CLASS;
        // With -1 no sound reaches the recorder, so three heavy shots and three plasma shots leave
        // three entries in Sounds().
        heavyDef.fireSound = -1;

        shotDef.objectClass = PROJECTILE_CLASS;
        shotDef.collisionType = VECTOR_COLLISION;
        shotDef.size = 1.0;
        shotDef.mass = shotDef.damagePoints = 1.0;
        shotDef.speed = 700.0;
        shotDef.lifetime = 30;
        // Comes after the fields because the launch figures are derived from the speed: 700 gives
        // a boost of 2 * 700 / 140 = 10 per cycle.
        shotDef.Prepare();

        Sounds().clear();
        // The player is set on Weapon as a whole, not on one cannon, so the earlier one is kept
        // here for the destructor to put back.
        previousPlayer = Weapon::SetFireSoundPlayer(RecordSound);
        for (int i = 0; i < 10; ++i)
            NextCycle();
        // Made last, once the mounts and weapon definitions it is armed from are filled in.
        ship = Make(SHIP, V(0, 0, 0));
    }
    // Members of this class are destroyed before the destructor of LocatedWorld runs, so leaving
    // the end of the world to the base would let it outlive the definitions its projectiles refer
    // to.
    ~CannonTest() override {
        Weapon::SetFireSoundPlayer(previousPlayer);
        world.ClearPending();
        // The shots' definitions are this fixture's: the world ends first.
        EndWorld();
    }

    WeaponInfo& Set() { return *ship->GetWeaponInfo(); }
    PlasmaCannon& Cannon() { return *dynamic_cast<PlasmaCannon*>(Set().GetPrimaryWeapon(0)); }
    // The messenger's window moves with the cycles.
    void NextCycle() {
        // Time moves here without the weapons having their turn. A test that wants recharge or a
        // refire calls Set().Update itself, once for each cycle it means to count.
        Universe().IncrementGameCycle();
        static_cast<MultiMessenger&>(TheMessenger()).CollectOutgoingActions();
    }

    // The shot records the cannons filed for the next cycle, and for this
    // cycle's immediate pass.
    std::vector<ProjectileInitialState> Shots() {
        // Copies the records, so the result stays usable after ClearPending. The cast relies on
        // the pending list holding nothing but create-projectiles actions, which a test must keep
        // true.
        std::vector<ProjectileInitialState> shots;
        for (Action* action : world.Pending())
            shots.push_back(*static_cast<CreateProjectilesAction*>(action)->GetInitialState());
        return shots;
    }
    std::vector<ProjectileInitialState> ImmediateShots() {
        std::vector<ProjectileInitialState> shots;
        // Asks for the current cycle, so a test has to look before it calls NextCycle. Looking
        // does not use the shots up: the alternate fire test reads the same one twice.
        ActionIterator list = TheMessenger().GetImmediateActions(0, Universe().GameCycle());
        for (list.First(); !list.IsDone(); list.Next())
            shots.push_back(*static_cast<CreateProjectilesAction&>(list.CurrentAction()).GetInitialState());
        return shots;
    }

    PlasmaCannonDefinition cannonDef{0};
    HeavyPlasmaCannonDefinition heavyDef{7};
    ProjectileDefinition shotDef{SHOT_TYPE, 9001};
    PlasmaCannon cannonPrototype{PLASMA_CANNON_WEAPON_CLASS};
    HeavyPlasmaCannon heavyPrototype{HEAVY_PLASMA_CANNON_WEAPON_CLASS};
    Projectile projectilePrototype{PROJECTILE_CLASS};
    CreateProjectilesAction createPrototype{CREATE_PROJECTILES_ACTION_TYPE};
    Weapon::FireSoundPlayer previousPlayer = nullptr;
    TestMover* ship = nullptr;
};

} // namespace

TEST_F(CannonTest, APressFiresAtOnceThenTheRefireDelayAndTheEnergyRule) {
    // The immediate shot is booked under c - 1, so with a delay of 4 the next one is due in c - 1
    // + 4 = c + 3.
    const int c = Universe().GameCycle();
    ship->SetPrimaryFiring(true);
    EXPECT_EQ(c - 1, Cannon().GetLastFireCycle()) << "an immediate shot counts from the cycle before";
    EXPECT_EQ(500, Cannon().GetEnergyLevel());
    std::vector<ProjectileInitialState> immediate = ImmediateShots();
    ASSERT_EQ(1u, immediate.size());
    EXPECT_EQ(2, immediate[0].numOffsets);
    EXPECT_EQ(ship->GetId(), immediate[0].ownerId);
    EXPECT_EQ(REGION, immediate[0].spaceRegionId);
    // The barrels fire together and each shot becomes a projectile of its own, so one record needs
    // two different ids.
    EXPECT_NE(immediate[0].offsetIds[0], immediate[0].offsetIds[1]);
    EXPECT_FALSE(immediate[0].offsetIds[1].IsNull());
    EXPECT_EQ(std::vector<int>({5}), Sounds());

    // The three cycles from the press are within the delay of 4; the fourth
    // fires (for the next cycle).
    for (int cycle = c; cycle <= c + 3; ++cycle) {
        ASSERT_EQ(cycle, Universe().GameCycle());
        Set().Update(*ship);
        EXPECT_EQ(cycle == c + 3 ? 1u : 0u, Shots().size()) << cycle - c;
        if (cycle < c + 3)
            NextCycle();
    }
    EXPECT_EQ(c + 3, Cannon().GetLastFireCycle());
    // Four updates, from c to c + 3, add 24 to the 500 left after the press, and the second shot
    // takes 100, which leaves 424.
    EXPECT_EQ(500 + 4 * 6 - 100, Cannon().GetEnergyLevel());
    const ProjectileInitialState shot = Shots()[0];
    EXPECT_NE(shot.offsetIds[0], immediate[0].offsetIds[0]) << "every shot takes new ids";
    world.ClearPending();

    // Without the energy for a shot nothing fires.
    Cannon().UseEnergy(Cannon().GetEnergyLevel() - 50);
    for (int i = 0; i < 5; ++i) {
        NextCycle();
        Set().Update(*ship);
    }
    EXPECT_TRUE(Shots().empty());
    EXPECT_EQ(80, Cannon().GetEnergyLevel());
    // Releasing the trigger stops the shots.
    ship->SetPrimaryFiring(false);
    // Ten more recharges of 6 would take the 80 to 140, past the price of a shot at the fourth, so
    // silence here is due to the released trigger and not to low energy.
    for (int i = 0; i < 10; ++i) {
        NextCycle();
        Set().Update(*ship);
    }
    EXPECT_TRUE(Shots().empty());
}

TEST_F(CannonTest, AimAnglesComeFromSquaresAndAreClamped) {
    // The expected values are not plain bearings. They match the arc cosine of the forward square
    // over the sum of both squares: 10 sideways and 10 forward give 100 / 200 = 0.5, hence 60
    // degrees where the bearing is 45. The first angle is negative for a target above, the second
    // positive for one towards positive x.
    const struct {
        V target, offset, limits;
        double first, second;
    } cases[] = {
        {V(0, 0, 10), V(0, 0, 0), V(90, 90, 0), 0, 0},       // straight ahead
        {V(0, 10, 0), V(0, 0, 0), V(90, 90, 0), -90, 0},     // straight above
        {V(0, 10, 0), V(0, 0, 0), V(30, 30, 0), -30, 0},     // clamped
        {V(10, 0, 10), V(0, 0, 0), V(90, 90, 0), 0, 60},     // 45 degrees gives 60
        {V(-10, 0, 10), V(0, 0, 0), V(90, 90, 0), 0, -60},
        {V(0, -10, 10), V(0, 0, 0), V(90, 90, 0), 60, 0},
        {V(0, 0, -10), V(0, 0, 0), V(30, 20, 0), 30, 20},    // behind: both at their limits
        {V(1, 0, 10), V(1, 0, 0), V(90, 90, 0), 0, 0},       // from the barrel, not the centre
        {V(0, 0, 0), V(0, 0, 0), V(90, 90, 0), 0, 0},        // on the barrel
    };
    for (const auto& c : cases) {
        const V a = PlasmaCannon::AimAngles(c.target, c.offset, c.limits);
        EXPECT_NEAR(c.first, a.x, 1e-9) << c.target.x << " " << c.target.y << " " << c.target.z;
        EXPECT_NEAR(c.second, a.y, 1e-9) << c.target.x << " " << c.target.y << " " << c.target.z;
        EXPECT_EQ(0.0, a.z);
    }
}

TEST_F(CannonTest, TrackingBarrelsAimAtTheTargetOrStraightWithoutOne) {
    TestMover* target = Make(BOUNDING_SPHERE_COLLISION, V(0, 10, 0));
    ControllerTargetingData targeting;
    targeting.currentTarget = target->GetId();
    ship->SetTargetingData(&targeting);
    ship->SetPrimaryFiring(true);
    const ProjectileInitialState& record = Cannon().GetShotRecord();
    // From barrel 0 at (-1, 0, 2) the target at (0, 10, 0) lies at (1, 10, -2): above, slightly to
    // the positive side and behind the muzzle. Both angles therefore stop at their limits, -30 and
    // 20.
    EXPECT_NEAR(-30.0, record.offsetAngles[0].x, 1e-9);
    EXPECT_NEAR(20.0, record.offsetAngles[0].y, 1e-9);
    // Barrel 1 at (1, 0, 2) sees the same target at (-1, 10, -2), so the second angle changes
    // sign. One shared angle for both barrels would fail here.
    EXPECT_NEAR(-30.0, record.offsetAngles[1].x, 1e-9);
    EXPECT_NEAR(-20.0, record.offsetAngles[1].y, 1e-9);

    targeting.currentTarget = nullId;
    ship->SetTargetingData(&targeting);
    // Four cycles on from the press the delay has run out, so the single Update below fires one
    // shot.
    for (int i = 0; i < 4; ++i)
        NextCycle();
    Set().Update(*ship);
    ASSERT_EQ(1u, Shots().size());
    // The same record held -30 and 20 after the first shot, so the angles must be set back to zero
    // and not merely left alone when the target goes.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Cannon().GetShotRecord().offsetAngles[i] == Qev3dAngle()) << i;
}

TEST_F(CannonTest, AlternateFireTakesTheBarrelsInTurnButTheHeavyCannonKeepsTheFirst) {
    WeaponInfo& set = Set();
    ASSERT_NE(nullptr, dynamic_cast<HeavyPlasmaCannon*>(set.GetSecondaryWeapon(0)));
    std::vector<int> heavyOffsets, plasmaOffsets;
    for (int shot = 0; shot < 3; ++shot) {
        // A press fires at once and the release ends it, so each pass makes one shot. The ten
        // cycles that follow exceed the delay of 4, which lets the next press fire at once too.
        set.FireSecondary(true, *ship);
        set.FireSecondary(false, *ship);
        world.ClearPending();
        for (int i = 0; i < 10; ++i)
            NextCycle();
    }
    set.NextSecondary();
    ASSERT_EQ(nullptr, dynamic_cast<HeavyPlasmaCannon*>(set.GetCurrentSecondaryWeapon()));
    for (int shot = 0; shot < 3; ++shot) {
        set.FireSecondary(true, *ship);
        // Read before the release and before the cycles move on, while the shot still belongs to
        // the current cycle's immediate pass.
        plasmaOffsets.push_back(ImmediateShots().back().curOffset);
        const ProjectileInitialState last = ImmediateShots().back();
        EXPECT_FALSE(last.offsetIds[last.curOffset].IsNull());
        set.FireSecondary(false, *ship);
        world.ClearPending();
        for (int i = 0; i < 10; ++i)
            NextCycle();
    }
    EXPECT_EQ(std::vector<int>({1, 0, 1}), plasmaOffsets) << "a new cannon's first shot comes from barrel 1";
    const auto* heavy = dynamic_cast<HeavyPlasmaCannon*>(set.GetSecondaryWeapon(0));
    // Both secondary mounts have byte set to 1, yet after three shots the heavy cannon is still on
    // barrel 0, where the plasma cannon would have switched.
    EXPECT_EQ(0, heavy->GetShotRecord().curOffset);
    EXPECT_FALSE(heavy->GetShotRecord().offsetIds[1].IsNull()) << "the idle barrel takes an id too";
    EXPECT_EQ(600 - 3 * 100 + 0, heavy->GetEnergyLevel()) << "unselected weapons do not recharge";
    EXPECT_TRUE(Sounds().size() == 3u) << "the heavy cannon has no sound here";
}

TEST_F(CannonTest, AShotRecordRoundTripsThroughItsImageAndABadOneIsRefused) {
    TestMover* target = Make(BOUNDING_SPHERE_COLLISION, V(5, 5, 30));
    ControllerTargetingData targeting;
    targeting.currentTarget = target->GetId();
    ship->SetTargetingData(&targeting);
    ship->SetPrimaryFiring(true);

    DataBuffer buffer;
    Cannon().Write(&buffer);
    buffer.BeginRead();
    // The weapon read back belongs to the caller, hence the unique_ptr. The cast below then checks
    // that the reader chose the right class from the data.
    std::unique_ptr<Weapon> read(ObjectDatabase::ReadWeapon(ship, 0, &buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    auto* copy = dynamic_cast<PlasmaCannon*>(read.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(Cannon().GetLastFireCycle(), copy->GetLastFireCycle());
    // Comparing the two images byte for byte covers the whole record, including fields this test
    // does not name.
    RecordImage a(ProjectileInitialState::IMAGE_SIZE), b(ProjectileInitialState::IMAGE_SIZE);
    RecordWriter wa = a.Writer(), wb = b.Writer();
    Cannon().GetShotRecord().WriteImage(wa);
    copy->GetShotRecord().WriteImage(wb);
    EXPECT_EQ(0, std::memcmp(a.Bytes(), b.Bytes(), a.Size()));
    EXPECT_EQ(2, copy->GetShotRecord().numOffsets);
    EXPECT_EQ(Cannon().GetShotRecord().offsetIds[1], copy->GetShotRecord().offsetIds[1]);

    // The image item follows the weapon's items and the cycle: patch its
    // barrels, barrel and mount to values the arrays cannot take.
    const unsigned imageStart = (4 + 4) + (4 + 1) + (4 + 24) + (4 + 4) + (4 + 4) + (4 + 4) + (4 + 4) + 4;
    // The good record has two barrels and mount 0. The cases step outside the range on both sides,
    // such as barrel 2, one past the last of two.
    const struct {
        unsigned offset;
        int32_t value;
    } bad[] = {
        {ProjectileInitialState::OFFSET_NUM_OFFSETS, 5},     {ProjectileInitialState::OFFSET_NUM_OFFSETS, 0},
        {ProjectileInitialState::OFFSET_CUR_OFFSET, 2},      {ProjectileInitialState::OFFSET_CUR_OFFSET, -1},
        {ProjectileInitialState::OFFSET_PLACEMENT_NUMBER, 20}, {ProjectileInitialState::OFFSET_PLACEMENT_NUMBER, -3},
    };
    std::vector<unsigned char> bytes(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
    for (const auto& c : bad) {
        // Starts from the good bytes each time, so a refusal can be due to one field alone. The
        // value goes in by memcpy because byte 77 plus an offset need not be aligned for an
        // int32_t.
        std::vector<unsigned char> patched = bytes;
        std::memcpy(patched.data() + imageStart + c.offset, &c.value, 4);
        DataBuffer checked(patched.data(), unsigned(patched.size()));
        // Must be set before the read: the refusal expected here is an exception from a checked
        // buffer, whereas the good record above was read without the flag.
        checked.SetChecked(true);
        EXPECT_THROW(ObjectDatabase::ReadWeapon(ship, 0, &checked), ActionRecordError) << c.offset << " " << c.value;
    }
}

TEST_F(CannonTest, TheActionMakesOneProjectilePerBarrelUnderTheRecordsIds) {
    ship->SetPrimaryFiring(true);
    const ProjectileInitialState shot = ImmediateShots().at(0);
    // The press has only filed its shot, so the test runs an action of its own on a copy of the
    // record and can look for projectiles under the ids the record carries.
    CreateProjectilesAction action(shot);
    action.Run(&Universe());
    for (int i = 0; i < 2; ++i) {
        Projectile* projectile = nullptr;
        ASSERT_TRUE(Universe().GetTypedPointer(shot.offsetIds[i], &projectile)) << i;
        EXPECT_EQ(ship->GetId(), projectile->GetOwnerId());
        EXPECT_EQ(Universe().GameCycle() + 1, projectile->GetBirthCycle());
        EXPECT_TRUE(projectile->IsTracking());
        EXPECT_FALSE(projectile->IsLaunched());
        // The launch puts it at its barrel, turned by its aim, moving with
        // the ship, boosted along its forward axis.
        projectile->Update();
        EXPECT_TRUE(projectile->IsLaunched());
        // The ship stands unturned at the origin, so the muzzle positions of the mount are also
        // world positions and can be compared exactly.
        const V barrel = i == 0 ? V(-1, 0, 2) : V(1, 0, 2);
        EXPECT_TRUE(projectile->GetPosition() == barrel) << i;
        // The launch vector is twice the launch acceleration of 10 that the speed of 700 gives.
        EXPECT_NEAR(2 * 10.0, projectile->GetLaunchVector().Length(), 1e-9);
        EXPECT_EQ(1u, projectile->GetImpulseCount());
    }

    // Alternate fire makes only the record's barrel.
    ProjectileInitialState one = shot;
    one.alternateFire = true;
    one.curOffset = 1;
    // New ids are needed because the first run has already put projectiles under the old ones, and
    // Contains would find those whatever this action did.
    one.offsetIds[0] = Universe().GetInternalId();
    one.offsetIds[1] = Universe().GetInternalId();
    CreateProjectilesAction alternate(one);
    alternate.Run(&Universe());
    EXPECT_FALSE(Universe().Contains(one.offsetIds[0]));
    EXPECT_TRUE(Universe().Contains(one.offsetIds[1]));

    // Barrel counts the arrays cannot take are refused before use.
    for (int n : {0, 5, -1}) {
        ProjectileInitialState broken = shot;
        broken.numOffsets = n;
        EXPECT_ASSERTION(CreateProjectilesAction{broken},
                         "initialState->numOffsets > 0 && initialState->numOffsets <= MAX_WEAPON_OFFSETS");
    }
}

TEST_F(CannonTest, AShotWhoseShipHasGoneMakesNothingAndGivesItsIdsBack) {
    ship->SetPrimaryFiring(true);
    ProjectileInitialState shot = ImmediateShots().at(0);
    // The rest of the record stays valid, so the missing owner is the sole reason for making
    // nothing. This must pass quietly, since a ship can go between the shot being filed and being
    // run.
    shot.ownerId = ObjId(4000); // nothing has this id
    CreateProjectilesAction action(shot);
    EXPECT_NO_THROW(action.Run(&Universe()));
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(Universe().Contains(shot.offsetIds[i]));
}

TEST_F(CannonTest, TheDefinitionDerivesTheBoostAndItsTravel) {
    EXPECT_DOUBLE_EQ(10.0, shotDef.launchAcceleration);
    // The speed grows by 10 a cycle, so step k adds 10 * k and the total is 10 * k * (k + 1) / 2:
    // after 3 cycles 60, after 8 cycles 360.
    const double expected[] = {0, 10, 30, 60, 100, 150, 210, 280, 360};
    for (int k = 0; k <= ProjectileDefinition::BOOST_CYCLES; ++k)
        EXPECT_DOUBLE_EQ(expected[k], shotDef.travelDistance[k]) << k;

    RecordImage image(ProjectileDefinition::RECORD_SIZE);
    RecordWriter writer = image.Writer();
    shotDef.damage = 9;
    shotDef.specialGeneralType = 10;
    shotDef.plasmaLayers[1].size = 2.5;
    shotDef.WriteRecord(writer);
    // A different type and tag show that the values checked below come from the record and not
    // from the definition's own setup.
    ProjectileDefinition read{SHOT_TYPE + 1, 9002};
    read.CopyFrom(image.Reader());
    // Runs after CopyFrom so that the travel table is worked out from the speed just read; 700
    // again gives 360 at step 8.
    read.Prepare();
    EXPECT_EQ(700.0, read.speed);
    EXPECT_EQ(9, read.damage);
    EXPECT_EQ(10, read.specialGeneralType);
    EXPECT_EQ(2.5, read.plasmaLayers[1].size);
    EXPECT_EQ(360.0, read.travelDistance[8]);
}

TEST_F(CannonTest, TheCreationRecordIsWrittenWhole) {
    // The barrel count and the owner are not set by the test, so the 2 and the ship's id read back
    // below are what the constructor took from the ship and its mount 0.
    ProjectileInitialState record(SHOT_TYPE, 0, ship);
    record.curOffset = 1;
    // Slot 1 is filled and not slot 0, so a record that carried just its first barrel would be
    // caught.
    record.offsetIds[1] = ObjId(321);
    record.offsetAngles[1] = Qev3dAngle(3, 4, 5);
    DataBuffer buffer;
    record.Write(&buffer);
    buffer.BeginRead();
    ProjectileInitialState read(&buffer);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(2, read.numOffsets);
    EXPECT_EQ(1, read.curOffset);
    EXPECT_EQ(ship->GetId(), read.ownerId);
    EXPECT_EQ(ObjId(321), read.offsetIds[1]);
    EXPECT_TRUE(read.offsetAngles[1] == Qev3dAngle(3, 4, 5));
}

TEST_F(CannonTest, TheGeneratorGivesTheShotsTheirFlight) {
    // The equation below fixes the speed: 560 / 16 is 35 per cycle, and 8 * 2 * speed / 140 = 35
    // holds for a speed of 306.25, in place of the fixture's 700.
    ApplyProjectileContent(shotDef);
    // The table's 560 a second is the speed the shot flies on at once its
    // launch is over: eight cycles of 2 x speed / 140 each.
    EXPECT_DOUBLE_EQ(560.0 / 16.0, ProjectileDefinition::BOOST_CYCLES * 2.0 * shotDef.speed / 140.0) << "per cycle";
    // The fixture had set 30, so 48 can only come from the generator.
    EXPECT_EQ(48, shotDef.lifetime);
    EXPECT_GT(shotDef.damage, 0);
    EXPECT_GT(shotDef.plasmaLayers[1].size, shotDef.plasmaLayers[0].size);
    // The fields get values of their own first, so that a change made to a definition of another
    // kind would show.
    MoveableDefinition other{SHOT_TYPE + 20, 9003};
    other.baseMaxSpeed = 3.0;
    other.mass = 4.0;
    other.damagePoints = 5.0;
    ApplyProjectileContent(other); // not a shot: nothing to do
    EXPECT_EQ(3.0, other.baseMaxSpeed);
    EXPECT_EQ(4.0, other.mass);
    EXPECT_EQ(5.0, other.damagePoints);
}
