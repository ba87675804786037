// Turrets and their guns: aiming within their limits, the firing decision
// with its line of fire, the fire-state action, their records and their
// definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/StartedGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/objects/TurretWorld.h"
#include "tools/sampledata/SampleData.h"
#include "world/GeneratedContent.h"

namespace {

class TurretTest : public TurretWorld {};

// Where a target stands and what the turret and its guns make of it after
// enough cycles to settle. The turret sits on top of the ship at (0, 1.5,
// 0), its guns 0.5 above it; yaw and pitch turn by 3 and 2.5 a cycle.
struct AimCase {
    const char* what;
    Vector3d<double> target;
    float minYaw, maxYaw, minPitch, maxPitch;
    TurretFireState fireState;
    float yaw, pitch; // where they settle
    bool fires;
};

// Bearings are multiples of the rates, so the turret comes to rest on them;
// the pitches lie a little beyond (guns exactly on target keep their last
// wish to fire, and on the step before they were not yet near enough).
const AimCase AIM_CASES[] = {
    {"ahead", {0, 2.5, 200}, -90, 90, -45, 45, TURRET_TRACK_AND_FIRE, 0, 0, true},
    {"right", {150, 2.5, 150}, -90, 90, -45, 45, TURRET_TRACK_AND_FIRE, 45, 0, true},
    {"left", {-150, 2.5, 150}, -90, 90, -45, 45, TURRET_TRACK_AND_FIRE, -45, 0, true},
    {"below", {0, -98.7, 100}, -90, 90, -45, 45, TURRET_TRACK_AND_FIRE, 0, 45, true},
    {"above", {0, 102.7, 100}, -90, 90, -45, 45, TURRET_TRACK_AND_FIRE, 0, -45, true},
    {"right of the yaw limit", {150, 2.5, 150}, -90, 20, -45, 45, TURRET_TRACK_AND_FIRE, 20, 0, false},
    {"left of the yaw limit", {-150, 2.5, 150}, -30, 90, -45, 45, TURRET_TRACK_AND_FIRE, -30, 0, false},
    {"below the pitch limit", {0, -98, 100}, -90, 90, -45, 30, TURRET_TRACK_AND_FIRE, 0, 30, false},
    {"tracked only", {150, 2.5, 150}, -90, 90, -45, 45, TURRET_TRACK_ONLY, 45, 0, false},
    {"stood down", {150, 2.5, 150}, -90, 90, -45, 45, TURRET_STAND_DOWN, 0, 0, false},
    {"idle", {150, 2.5, 150}, -90, 90, -45, 45, TURRET_IDLE, 0, 0, false},
};

} // namespace

TEST_F(TurretTest, ATurretTracksItsTargetWithinItsLimitsAndFiresOnTarget) {
    for (const AimCase& c : AIM_CASES) {
        TestMover* ship = MakeShip();
        Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0), c.minYaw, c.maxYaw, c.minPitch, c.maxPitch);
        TurretGuns* guns = turret->GetGuns();
        ASSERT_NE(nullptr, guns) << c.what;
        turret->SetTarget(MakeTarget(c.target)->GetId());
        turret->SetFireState(c.fireState);
        EXPECT_EQ(c.fireState, guns->GetFireState()) << c.what;

        int messages = 0;
        for (int cycle = 0; cycle < 40; ++cycle) {
            for (const SetTurretFireStateInfo& sent : Cycle(ship, {turret})) {
                EXPECT_EQ(guns->GetId(), sent.turretId) << c.what;
                EXPECT_EQ(c.fires ? 1 : 0, sent.firing) << c.what;
                ++messages;
            }
            EXPECT_LE(turret->GetYaw(), c.maxYaw) << c.what;
            EXPECT_GE(turret->GetYaw(), c.minYaw) << c.what;
            EXPECT_LE(guns->GetPitch(), c.maxPitch) << c.what;
            EXPECT_GE(guns->GetPitch(), c.minPitch) << c.what;
        }
        EXPECT_FLOAT_EQ(c.yaw, turret->GetYaw()) << c.what;
        EXPECT_FLOAT_EQ(c.pitch, guns->GetPitch()) << c.what;
        EXPECT_EQ(0.0, turret->GetYawRate()) << c.what;
        EXPECT_EQ(c.fires, guns->IsFiring()) << c.what;
        // A change of the wish to fire is reported once.
        EXPECT_EQ(c.fires ? 1 : 0, messages) << c.what;
    }
}

// The turret turns its transform by what it decides: a target that settles
// ahead of the turret lies ahead of the guns too.
TEST_F(TurretTest, ASettledTurretPointsItsGunsAtTheTarget) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0));
    TestMover* target = MakeTarget(Vector3d<double>(150, 2.5, 150));
    turret->SetTarget(target->GetId());
    turret->SetFireState(TURRET_TRACK_AND_FIRE);
    for (int cycle = 0; cycle < 20; ++cycle) Cycle(ship, {turret});
    Vector3d<double> local = target->GetPosition();
    turret->GetGuns()->TransformToLocal(local);
    EXPECT_NEAR(0.0, local.x, 1e-9);
    EXPECT_GT(local.z, 200.0);
}

// Within half a degree the turret holds still; a limit stops it exactly.
TEST_F(TurretTest, SmallErrorsLeaveTheTurretStillAndLimitsPinIt) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0));
    // 0.3 degrees (read as 0.42) to the right.
    const double a = 0.3 * M_PI / 180;
    turret->SetTarget(MakeTarget(Vector3d<double>(100 * std::sin(a), 1.5, 100 * std::cos(a)))->GetId());
    turret->SetFireState(TURRET_TRACK_ONLY);
    Cycle(ship, {turret});
    EXPECT_EQ(0.0, turret->GetYawRate());
    EXPECT_EQ(0.0f, turret->GetYaw());
}

// Guns whose line of fire runs through their own ship never fire, even on
// target.
TEST_F(TurretTest, GunsBehindTheirOwnHullHoldTheirFire) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 0, -3));
    turret->SetTarget(MakeTarget(Vector3d<double>(0, 1.0, 200))->GetId());
    turret->SetFireState(TURRET_TRACK_AND_FIRE);
    size_t sent = 0;
    for (int cycle = 0; cycle < 10; ++cycle) sent += Cycle(ship, {turret}).size();
    EXPECT_FALSE(turret->GetGuns()->IsFiring());
    EXPECT_EQ(0u, sent);
    // Lifted clear of the hull, the same guns fire.
    TestMover* other = MakeShip();
    Turret* clear = Mount(other, Vector3d<double>(0, 2, -3));
    clear->SetTarget(MakeTarget(Vector3d<double>(0, 3.0, 200))->GetId());
    clear->SetFireState(TURRET_TRACK_AND_FIRE);
    for (int cycle = 0; cycle < 3; ++cycle) Cycle(other, {clear});
    EXPECT_TRUE(clear->GetGuns()->IsFiring());
}

// A cleared target stops the firing at the guns' next update, reported once.
TEST_F(TurretTest, ClearingTheTargetStopsTheGunsOnce) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0));
    turret->SetTarget(MakeTarget(Vector3d<double>(0, 2.5, 200))->GetId());
    turret->SetFireState(TURRET_TRACK_AND_FIRE);
    ASSERT_EQ(1u, Cycle(ship, {turret}).size());
    ASSERT_TRUE(turret->GetGuns()->IsFiring());
    turret->ClearTarget();
    EXPECT_TRUE(turret->GetGuns()->GetTargetId().IsNull());
    const auto sent = Cycle(ship, {turret});
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, sent[0].firing);
    EXPECT_FALSE(turret->GetGuns()->IsFiring());
    EXPECT_TRUE(Cycle(ship, {turret}).empty());
}

// Targets elsewhere are not aimed at; one that is gone is forgotten by
// nobody but not followed either.
TEST_F(TurretTest, TargetsInAnotherRegionOrGoneAreNotAimedAt) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0));
    turret->SetTarget(MakeTarget(Vector3d<double>(150, 2.5, 150), REGION + 1)->GetId());
    turret->SetFireState(TURRET_TRACK_AND_FIRE);
    Cycle(ship, {turret});
    EXPECT_EQ(0.0f, turret->GetYaw());
    EXPECT_FALSE(turret->IsValidTarget(turret->GetTargetId()));
    turret->SetTarget(ObjId(4000));
    Cycle(ship, {turret});
    EXPECT_EQ(0.0f, turret->GetYaw());
    EXPECT_ASSERTION(turret->SetTarget(nullId), "id != nullId");
}

TEST_F(TurretTest, ATurretWithoutGunsTurnsButNeverReportsFiring) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0), -90, 90, -45, 45, BARE_TURRET_TYPE);
    EXPECT_EQ(nullptr, turret->GetGuns());
    turret->SetTarget(MakeTarget(Vector3d<double>(150, 2.5, 150))->GetId());
    turret->SetFireState(TURRET_TRACK_AND_FIRE);
    for (int cycle = 0; cycle < 20; ++cycle) EXPECT_TRUE(Cycle(ship, {turret}).empty());
    EXPECT_FLOAT_EQ(45.0f, turret->GetYaw());
}

TEST_F(TurretTest, TheGunsAreBuiltFromTheTurretsDefinitionAndPlacement) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0), -60, 70, -10, 20, TURRET_TYPE, 30);
    TurretGuns* guns = turret->GetGuns();
    ASSERT_NE(nullptr, guns);
    EXPECT_EQ(GUNS_TYPE, guns->GetExactType());
    EXPECT_EQ(ship->GetId().Value(), guns->GetId().Value());
    EXPECT_EQ(turret->GetId().ComponentId() + 1, guns->GetId().ComponentId());
    EXPECT_EQ(-10.0f, guns->GetMinPitch());
    EXPECT_EQ(20.0f, guns->GetMaxPitch());
    EXPECT_EQ(70.0f, turret->GetMaxYaw());
    EXPECT_EQ(-60.0f, turret->GetMinYaw());
    EXPECT_EQ(30.0f, turret->GetInitialYaw());
    EXPECT_EQ(uint32_t(TURRET_IDLE), turret->GetFireState());
    EXPECT_EQ(uint32_t(TURRET_IDLE), guns->GetFireState());
    // The guns stand on the turret, which is turned by its heading.
    EXPECT_NEAR(0.0, (guns->GetPosition() - Vector3d<double>(0, 2.0, 0)).Length(), 1e-9);
    EXPECT_NEAR(std::sin(30 * M_PI / 180), guns->GetTransform().ZAxis().x, 1e-9);
}

TEST_F(TurretTest, AWrongRecordOrDefinitionIsRefused) {
    MoveableInitialState plain;
    EXPECT_ASSERTION(turretPrototype.CreateFromInitialState(&plain), "dynamic_cast<const TurretInitialState*>(info)");
    TurretInitialState state;
    state.exactType = GUNS_TYPE;
    EXPECT_ASSERTION(turretPrototype.CreateFromInitialState(&state),
                     "dynamic_cast<const TurretDefinition*>(ObjectDef(state.exactType))");
    TurretGunsInitialState gunsState;
    gunsState.exactType = TURRET_TYPE;
    EXPECT_ASSERTION(gunsPrototype.CreateFromInitialState(&gunsState),
                     "dynamic_cast<const TurretGunsDefinition*>(ObjectDef(state.exactType))");
}

// ---- The fire-state action ----

namespace {

// Guns with a weapon set: they keep what their primary trigger is set to.
class ArmedMover : public TestMover {
public:
    using TestMover::TestMover;
    void SetPrimaryFiring(bool on) override { primary.push_back(on); }
    std::vector<bool> primary;
};

} // namespace

TEST_F(TurretTest, TheFireStateActionSetsThePrimaryTriggerOfTheGuns) {
    MoveableInitialState state;
    state.exactType = TypeOf(NO_COLLISION);
    state.objectId = Universe().GetExternalId();
    state.spaceRegionId = REGION;
    ArmedMover armed(&state);
    Universe().AddLocationPointer(armed.GetId(), &armed);
    for (uint8_t firing : {1, 0}) {
        std::unique_ptr<Action> action(
            ObjectDatabase::CreateAction(SET_TURRET_FIRE_STATE_ACTION_TYPE, SetTurretFireStateInfo(armed.GetId(), firing)));
        EXPECT_EQ(SET_TURRET_FIRE_STATE_ACTION_TYPE, action->GetType());
        EXPECT_TRUE(action->Execute(&Universe()));
    }
    EXPECT_EQ((std::vector<bool>{true, false}), armed.primary);
    // Guns gone by the time the action runs (their ship destroyed in the
    // same cycle) are passed over.
    std::unique_ptr<Action> late(ObjectDatabase::CreateAction(SET_TURRET_FIRE_STATE_ACTION_TYPE,
                                                              SetTurretFireStateInfo(ObjId(4000), 1)));
    EXPECT_TRUE(late->Execute(&Universe()));
    Universe().RemoveFromObjectArray(armed.GetId());
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(SET_TURRET_FIRE_STATE_ACTION_TYPE, ApplyForceInfo(nullId, 0, {}, {})),
                     "dynamic_cast<const SetTurretFireStateInfo*>(&_info)");
}

// ---- Records ----

namespace {

std::vector<uint8_t> RecordOf(const AbstractThing& thing) {
    DataBuffer buffer;
    thing.Write(&buffer);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

} // namespace

// A ship with a firing turret, saved and read back, and copied for another
// universe, writes the same record; the restored turret goes on as the
// original does.
TEST_F(TurretTest, ATurretRecordRoundTripsThroughSaveAndCopy) {
    TestMover* ship = MakeShip();
    Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0), -80, 85, -30, 40);
    turret->SetTarget(MakeTarget(Vector3d<double>(150, 60, 150))->GetId());
    turret->SetFireState(TURRET_TRACK_AND_FIRE);
    for (int cycle = 0; cycle < 6; ++cycle) Cycle(ship, {turret});
    const std::vector<uint8_t> original = RecordOf(*turret);

    DataBuffer buffer;
    ship->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> restored(ObjectDatabase::ReadClassInstance(&buffer));
    ASSERT_NE(nullptr, restored);
    EXPECT_TRUE(buffer.IsReadDone());
    auto* restoredShip = dynamic_cast<TestMover*>(restored.get());
    ASSERT_NE(nullptr, restoredShip);
    auto* restoredTurret = dynamic_cast<Turret*>(restoredShip->GetFirstComponent());
    ASSERT_NE(nullptr, restoredTurret);
    EXPECT_EQ(original, RecordOf(*restoredTurret));
    std::unique_ptr<AbstractThing> copy(ship->Clone());
    auto* copiedTurret = dynamic_cast<Turret*>(dynamic_cast<TestMover&>(*copy).GetFirstComponent());
    ASSERT_NE(nullptr, copiedTurret);
    EXPECT_EQ(original, RecordOf(*copiedTurret));

    ASSERT_NE(nullptr, restoredTurret->GetGuns());
    EXPECT_EQ(turret->GetTargetId(), restoredTurret->GetTargetId());
    EXPECT_EQ(turret->GetGunPlacementIndex(), restoredTurret->GetGunPlacementIndex());
    restoredShip->SetComponentParents();
    for (int cycle = 0; cycle < 12; ++cycle) {
        ship->Update();
        restoredShip->Update();
        EXPECT_EQ(turret->GetYaw(), restoredTurret->GetYaw()) << cycle;
        EXPECT_EQ(turret->GetGuns()->GetPitch(), restoredTurret->GetGuns()->GetPitch()) << cycle;
        EXPECT_EQ(turret->GetGuns()->IsFiring(), restoredTurret->GetGuns()->IsFiring()) << cycle;
    }
    world.ClearPending();
}

TEST_F(TurretTest, CreationRecordsRoundTrip) {
    TurretInitialState state;
    state.exactType = TURRET_TYPE;
    state.maxYaw = 10, state.minYaw = -20, state.gunMinPitch = -5, state.gunMaxPitch = 15;
    state.initialYaw = 33, state.initialPitch = 4, state.gunPlacementIndex = 7;
    DataBuffer buffer;
    state.Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<InitialState> back(turretPrototype.CreateInitialStateFromBuffer(&buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    auto* turretState = dynamic_cast<TurretInitialState*>(back.get());
    ASSERT_NE(nullptr, turretState);
    EXPECT_EQ(10.0f, turretState->maxYaw);
    EXPECT_EQ(-20.0f, turretState->minYaw);
    EXPECT_EQ(-5.0f, turretState->gunMinPitch);
    EXPECT_EQ(15.0f, turretState->gunMaxPitch);
    EXPECT_EQ(33.0f, turretState->initialYaw);
    EXPECT_EQ(4.0f, turretState->initialPitch);
    EXPECT_EQ(7u, turretState->gunPlacementIndex);

    TurretGunsInitialState gunsState;
    gunsState.minPitch = -3, gunsState.maxPitch = 9, gunsState.initialPitch = 2;
    DataBuffer gunsBuffer;
    gunsState.Write(&gunsBuffer);
    gunsBuffer.BeginRead();
    std::unique_ptr<InitialState> gunsBack(gunsPrototype.CreateInitialStateFromBuffer(&gunsBuffer));
    auto* gunsCopy = dynamic_cast<TurretGunsInitialState*>(gunsBack.get());
    ASSERT_NE(nullptr, gunsCopy);
    EXPECT_TRUE(gunsBuffer.IsReadDone());
    EXPECT_EQ(-3.0f, gunsCopy->minPitch);
    EXPECT_EQ(9.0f, gunsCopy->maxPitch);
    EXPECT_EQ(2.0f, gunsCopy->initialPitch);
}

namespace {

// A ship whose turret tracks a moving target, in a world of its own; the
// world's checksum after every cycle.
class TrackingRun : public TurretWorld {
public:
    void TestBody() override {}

    std::vector<uint32_t> Run(int cycles) {
        TestMover* ship = MakeShip();
        Turret* turret = Mount(ship, Vector3d<double>(0, 1.5, 0));
        TestMover* target = Make(NO_COLLISION, Vector3d<double>(-200, 40, 150), Vector3d<double>(7, -1, 0));
        turret->SetTarget(target->GetId());
        turret->SetFireState(TURRET_TRACK_AND_FIRE);
        std::vector<uint32_t> sums;
        for (int c = 0; c < cycles; ++c) {
            target->Update();
            Cycle(ship, {turret});
            sums.push_back(Universe().Checksum());
        }
        return sums;
    }
};

} // namespace

// Lock-step: two runs of the same chase give the same world checksums.
TEST(TurretLockStep, TwoRunsOfAChaseGiveTheSameChecksums) {
    std::vector<uint32_t> first, second;
    { TrackingRun run; first = run.Run(40); }
    { TrackingRun run; second = run.Run(40); }
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
}

// ---- Definitions ----

// What the generator writes for the turrets is read back into them, with
// their records' sizes.
TEST(TurretDefinitions, TheGeneratedTurretsAreReadBack) {
    TempDir dir;
    const DatabaseFiles files = GeneratorDirectory(dir.Path());
    ObjectDatabaseSandbox sandbox;
    TurretDefinition carrierTurret{23, 603205};
    TurretDefinition sensorMount{89, 603204};
    TurretGunsDefinition guns{27, 603100};
    ObjectDatabase::LoadDatabase(files);

    EXPECT_EQ(8280u, carrierTurret.GetSize());
    EXPECT_EQ(8224u, guns.GetSize());
    EXPECT_EQ(TURRET_CLASS, carrierTurret.objectClass);
    EXPECT_EQ(TURRET_GUNS_CLASS, guns.objectClass);
    EXPECT_EQ(27, carrierTurret.gunType);
    EXPECT_EQ(NO_TURRET_GUNS, sensorMount.gunType);
    EXPECT_FLOAT_EQ(60.0f / 16, carrierTurret.turnRate);
    EXPECT_FLOAT_EQ(40.0f / 16, guns.turnRate);
    EXPECT_GT(carrierTurret.gunOffset.y, 0.0);
    EXPECT_TRUE(guns.hasWeapons);
    EXPECT_GE(guns.weaponMounts[0].weaponType, 0);
    ObjectDatabase::ReleaseDatabase();
}

// The turret parts of the two records, at their offsets.
TEST(TurretDefinitions, TheRecordsHoldTheTurretFieldsAtTheirOffsets) {
    ObjectDatabaseSandbox sandbox;
    TurretDefinition turret{23, 603205};
    turret.mass = turret.damagePoints = 1.0;
    turret.turnRate = 1.5f;
    turret.spareVector = Vector3d<double>(1, 2, 3);
    turret.gunOffset = Vector3d<double>(4, 5, 6);
    turret.gunType = 27;
    RecordImage image(turret.GetSize());
    RecordWriter writer = image.Writer();
    turret.WriteRecord(writer);
    const RecordReader reader = image.Reader();
    EXPECT_EQ(1.5f, reader.Get<float>(8216));
    EXPECT_EQ(2.0, reader.Get<double>(8232));
    EXPECT_EQ(6.0, reader.Get<double>(8264));
    EXPECT_EQ(27, reader.Get<int32_t>(8272));
    TurretDefinition back{24, 603206};
    back.CopyFrom(reader);
    EXPECT_EQ(1.5f, back.turnRate);
    EXPECT_EQ(Vector3d<double>(4, 5, 6), back.gunOffset);
    EXPECT_EQ(27, back.gunType);

    TurretGunsDefinition guns{27, 603100};
    guns.mass = guns.damagePoints = 1.0;
    guns.turnRate = 2.25f;
    RecordImage gunsImage(guns.GetSize());
    RecordWriter gunsWriter = gunsImage.Writer();
    guns.WriteRecord(gunsWriter);
    TurretGunsDefinition gunsBack{31, 603101};
    gunsBack.CopyFrom(gunsImage.Reader());
    EXPECT_EQ(2.25f, gunsBack.turnRate);
}
