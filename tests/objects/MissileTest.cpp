// Missiles: their creation record and its image, their definition, waiting
// on a ship, the launch, the first free update with its boost, homing on the
// target, the hit, the lifetime, and the launch-missile action; a game with
// a missile in flight comes out the same in every run.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/Missile.h"
#include "objects/MissileRackDefinition.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/CollisionModelWriter.h"
#include "sim/LaunchMissileAction.h"
#include "sim/ObjectActions.h"
#include "sim/PhysicalActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/MissileWorld.h"
#include "tests/objects/RegionPacket.h"
#include "world/ObjectArray.h"
#include "world/GeneratedContent.h"
#include "world/ObjectDatabase.h"

namespace {

using namespace missile_world;

// gtest builds a new fixture for each test, so every TEST_F starts from its own fresh game. The
// flight and lock-step tests are plain TESTs that build a MissileGame themselves; two of them need
// more than one world in a single test.
class MissileTest : public testing::Test, public MissileGame {};

// The constructor takes the owner id and the placement number, and the rest is filled by hand.
// Region, exact type and placement have to stay inside the ranges FromImage accepts, because the
// image tests use this record as their good one and spoil one field at a time.
MissileInitialState SampleRecord() {
    MissileInitialState state(ObjId(7), 3);
    state.exactType = MISSILE_TYPE;
    state.objectId = ObjId(42);
    state.superiorId = ObjId(5);
    state.spaceRegionId = 17;
    state.raceType = 2;
    state.transform.SetTranslation(V(1, 2, 3));
    // The turn is about Y because ExpectSameRecord looks only at the Z axis of the rotation: a
    // roll about Z would leave that axis in place and a lost rotation would go unnoticed.
    state.transform.RotateAboutYAxis(30);
    state.scale = 1.5;
    state.physicalTag = 3;
    state.velocity = V(0.5, -1, 2);
    state.angularVelocity = V(0, 1, 0);
    state.localTransform.SetTranslation(V(-4, 5, 6));
    state.targetId = ObjId(9);
    state.spareVector = V(7, 8, 9);
    state.pilot = 1;
    state.locationFlag = 1;
    state.addToUniverse = 0;
    return state;
}

// Doubles are compared exactly, since writing and reading a record must not change a bit. Of the
// two transforms only the translations and one Z axis are compared. A field added to the record
// needs a line here as well, or both the buffer and the image test will pass without it.
void ExpectSameRecord(const MissileInitialState& a, const MissileInitialState& b) {
    EXPECT_EQ(a.objectId, b.objectId);
    EXPECT_EQ(a.superiorId, b.superiorId);
    EXPECT_EQ(a.exactType, b.exactType);
    EXPECT_EQ(a.locationFlag, b.locationFlag);
    EXPECT_EQ(a.addToUniverse, b.addToUniverse);
    EXPECT_EQ(a.spaceRegionId, b.spaceRegionId);
    EXPECT_EQ(a.raceType, b.raceType);
    EXPECT_EQ(a.transform.Translation(), b.transform.Translation());
    EXPECT_EQ(a.transform.ZAxis(), b.transform.ZAxis());
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.physicalTag, b.physicalTag);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.angularVelocity, b.angularVelocity);
    EXPECT_EQ(a.localTransform.Translation(), b.localTransform.Translation());
    EXPECT_EQ(a.ownerId, b.ownerId);
    EXPECT_EQ(a.targetId, b.targetId);
    EXPECT_EQ(a.placementNumber, b.placementNumber);
    EXPECT_EQ(a.spareVector, b.spareVector);
    EXPECT_EQ(a.pilot, b.pilot);
}

} // namespace

// ---- The creation record. ----

TEST(MissileInitialState, AWrittenRecordReadsBackWithItsFiveFields) {
    const MissileInitialState state = SampleRecord();
    DataBuffer buffer;
    state.Write(&buffer);
    buffer.BeginRead();
    const MissileInitialState read(&buffer);
    // Equal fields alone would not show a value that is written but never read; the buffer must
    // also be used up to its end.
    EXPECT_TRUE(buffer.IsReadDone());
    ExpectSameRecord(state, read);
    // Clone returns the base type. The cast to a reference throws when the copy is not a
    // MissileInitialState, so a Clone that drops to a base class fails here.
    const std::unique_ptr<InitialState> copy(state.Clone());
    ExpectSameRecord(state, dynamic_cast<const MissileInitialState&>(*copy));
}

TEST(MissileInitialState, TheLaunchRecordImageIs384BytesAtItsOffsetsAndReadsBack) {
    const MissileInitialState state = SampleRecord();
    RecordImage image(MissileInitialState::IMAGE_SIZE);
    RecordWriter writer = image.Writer();
    state.PutImage(writer);
    const RecordReader bytes = image.Reader();
    EXPECT_EQ(384u, image.Size());
    // The missile's own fields start at 336: owner at 336, target at 340, placement at 344. The
    // 8.0 at 360 is the y of the vector (7, 8, 9), which therefore begins at 352, and its 24 bytes
    // end at 376, where the pilot stands.
    EXPECT_EQ(ObjId(7).Word(), bytes.Get<uint32_t>(336));
    EXPECT_EQ(ObjId(9).Word(), bytes.Get<uint32_t>(340));
    EXPECT_EQ(3, bytes.Get<int32_t>(344));
    EXPECT_EQ(8.0, bytes.Get<double>(360));
    EXPECT_EQ(1, bytes.Get<int32_t>(376));
    EXPECT_EQ(MISSILE_TYPE, bytes.Get<int32_t>(16));
    EXPECT_EQ(17, bytes.Get<int32_t>(36));
    EXPECT_EQ(1.5, bytes.Get<double>(152));
    // The offset comes to 312, the x of the local translation (-4, 5, 6).
    EXPECT_EQ(-4.0, bytes.Get<double>(232 + 8 + 72));

    MissileInitialState read;
    std::string reason;
    ASSERT_TRUE(MissileInitialState::FromImage(bytes, &read, &reason)) << reason;
    ExpectSameRecord(state, read);
    // A default record (no placement yet) is a record too.
    RecordImage defaults(MissileInitialState::IMAGE_SIZE);
    RecordWriter defaultWriter = defaults.Writer();
    // Nothing is set here, so FromImage has to let unset values through. Demanding a usable region
    // is left to the launch action, tested further down.
    MissileInitialState().PutImage(defaultWriter);
    EXPECT_TRUE(MissileInitialState::FromImage(defaults.Reader(), &read, &reason)) << reason;
}

// A launch record read from a save or a peer indexes the weapon placements
// and the region and type tables: values outside them are refused.
TEST(MissileInitialState, AnImageThatIndexesOutsideItsTablesIsRefused) {
    // The region and the exact type stand at 36 and 16 of the moveable part.
    constexpr unsigned SPACE_REGION_AT = 36;
    constexpr unsigned EXACT_TYPE_AT = 16;
    const struct {
        unsigned offset;
        int32_t value;
        const char* says;
    } cases[] = {
        {MissileInitialState::OFFSET_PLACEMENT_NUMBER, 20, "placement number 20"},
        {MissileInitialState::OFFSET_PLACEMENT_NUMBER, -2, "placement number -2"},
        {MissileInitialState::OFFSET_PLACEMENT_NUMBER, 0x7FFFFFFF, "placement number 2147483647"},
        {SPACE_REGION_AT, 172, "space region 172"},
        {SPACE_REGION_AT, -5, "space region -5"},
        {EXACT_TYPE_AT, 142, "exact type 142"},
    };
    // Each case starts again from a good image and overwrites a single 32-bit field, so the
    // refusal can only come from that field. The reason must name both the field and the value;
    // rewording those messages means changing the table.
    for (const auto& c : cases) {
        RecordImage image(MissileInitialState::IMAGE_SIZE);
        RecordWriter writer = image.Writer();
        SampleRecord().PutImage(writer);
        writer.Put<int32_t>(c.offset, c.value);
        MissileInitialState read = SampleRecord();
        // The image carries pilot 1, so the target is set to 0 beforehand. A FromImage that copied
        // fields before it had checked them all would leave a 1 here.
        read.pilot = 0;
        std::string reason;
        EXPECT_FALSE(MissileInitialState::FromImage(image.Reader(), &read, &reason)) << c.says;
        EXPECT_NE(std::string::npos, reason.find(c.says)) << reason;
        EXPECT_EQ(0, read.pilot) << "a refused image changes nothing";
    }
    // With 100 bytes instead of 384 even the placement number at 344 lies past the end, so the
    // length has to be checked as well as the values.
    RecordImage shortImage(100);
    MissileInitialState read;
    std::string reason;
    EXPECT_FALSE(MissileInitialState::FromImage(shortImage.Reader(), &read, &reason));
}

// ---- The definitions. ----

TEST(MissileDefinition, ItsRecordCarriesDamageImpactAndLifetimeAndPrepareDerivesTheBoost) {
    ObjectDatabaseSandbox sandbox;
    MissileDefinition def(MISSILE_TYPE, 302091);
    def.mass = def.damagePoints = 1.0;
    EXPECT_EQ(8256u, def.GetSize());
    EXPECT_EQ(-1, def.damage);
    def.damage = 60;
    def.impactStrength = 0.25;
    def.lifetime = 160;
    def.baseMaxAcceleration = 7.0;
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    // Damage is already 60 at this point and stands at 8220; the -1 at 8216 belongs to the field
    // before it. The pair pins the two neighbours apart.
    EXPECT_EQ(-1, image.Reader().Get<int32_t>(8216));
    EXPECT_EQ(60, image.Reader().Get<int32_t>(8220));
    EXPECT_EQ(0.25, image.Reader().Get<double>(8224));
    EXPECT_EQ(160, image.Reader().Get<int32_t>(8232));

    // A fresh definition has damage -1, as seen above, so the 60 found here can only have come
    // from the record.
    MissileDefinition read(10, 302092);
    read.CopyFrom(image.Reader());
    EXPECT_EQ(60, read.damage);
    EXPECT_EQ(0.25, read.impactStrength);
    EXPECT_EQ(160, read.lifetime);
    // Prepare has to follow CopyFrom, because the launch acceleration is worked out from the
    // values just read: 2 * 7.0 / 140 = 0.1. Region 0 gives the same figure here; a later test
    // sets hyperspaceLaunchAcceleration and gets that value there instead.
    read.Prepare();
    EXPECT_DOUBLE_EQ(2 * 7.0 / 140, read.GetLaunchAcceleration(REGION));
    EXPECT_DOUBLE_EQ(2 * 7.0 / 140, read.GetLaunchAcceleration(0));
}

TEST(MissileRackDefinition, ItsRecordListsItsMissilesAndALongerListKeepsEight) {
    ObjectDatabaseSandbox sandbox;
    MissileRackDefinition def(38, 512099);
    def.mass = def.damagePoints = 1.0;
    // The missile list closes the record: it begins at 8272 and has eight entries of 32 bytes, and
    // 8272 + 256 = 8528.
    EXPECT_EQ(8528u, def.GetSize());
    def.numMissiles = 3;
    for (int i = 0; i < MAX_NUM_MISSILES_PER_RACK; ++i)
        def.missileInfo[i] = MissileInfo{V(i, -i, 0.5), 30 + i};
    def.spin = V(0, 1, 0);
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    EXPECT_EQ(3, image.Reader().Get<int32_t>(8264));
    // Entry 2 starts at 8272 + 64 = 8336. Its position comes first, with y 8 bytes in (-2.0), and
    // its missile type follows the three doubles at 24 (30 + 2 = 32).
    EXPECT_EQ(32, image.Reader().Get<int32_t>(8272 + 2 * 32 + 24));
    EXPECT_EQ(-2.0, image.Reader().Get<double>(8272 + 2 * 32 + 8));

    MissileRackDefinition read(39, 1);
    read.CopyFrom(image.Reader());
    EXPECT_EQ(3, read.MissileCount());
    EXPECT_EQ(32, read.missileInfo[2].missileType);
    EXPECT_EQ(V(2, -2, 0.5), read.missileInfo[2].position);
    EXPECT_EQ(V(0, 1, 0), read.spin);

    // The count comes from outside and bounds loops over an eight-entry array, so CopyFrom clamps
    // it to 0..8: 1000 becomes 8 and -3 becomes 0. The field numMissiles is checked besides
    // MissileCount(), so code that loops on the field directly stays inside the array too.
    for (const auto& [listed, kept] : std::vector<std::pair<int32_t, int>>{{8, 8}, {9, 8}, {1000, 8}, {-3, 0}}) {
        writer.Put<int32_t>(8264, listed);
        read.CopyFrom(image.Reader());
        EXPECT_EQ(kept, read.MissileCount()) << listed;
        EXPECT_EQ(kept, read.numMissiles) << listed;
    }
}

TEST(MissileContent, TheGeneratorAuthorsTheMissilesAndThePlayerFightersRack) {
    ObjectDatabaseSandbox sandbox;
    MissileDefinition own(37, 302093);
    ApplyMissileContent(own);
    EXPECT_EQ(80, own.damage);
    EXPECT_EQ(160, own.lifetime);
    EXPECT_GT(own.impactStrength, 0.0);
    MissileRackDefinition rack(38, 512099);
    ApplyMissileContent(rack);
    ASSERT_EQ(4, rack.MissileCount());
    // The rack must name the type of the missile authored above, 37. Renumbering that missile in
    // the content means changing the rack's entries with it.
    for (int i = 0; i < rack.MissileCount(); ++i) EXPECT_EQ(37, rack.missileInfo[i].missileType);
}

// ---- Waiting, launch and flight. ----

TEST_F(MissileTest, AWaitingMissileNeitherMovesNorStrikesAndFireFreesIt) {
    Hull* carrier = MakeHull(SHIP_TYPE, V(0, 0, 0), V(0, 0, 3));
    Hull* other = MakeHull(TARGET_TYPE, V(0, 0, 50));
    Missile* m = Arm(carrier, V(1, -1, 0));
    EXPECT_EQ(0.0, m->GetSpeed());
    EXPECT_TRUE(m->TestFlag14());
    EXPECT_FALSE(m->CanCollideWith(other));
    EXPECT_FALSE(m->CanCollideWith(carrier));

    // Moving the cycle on makes the launch cycle checked below differ from the one in which the
    // missile was armed.
    Universe().IncrementGameCycle();
    m->Fire(carrier->GetId(), other->GetId());
    EXPECT_EQ(1.0, m->GetSpeed());
    EXPECT_FALSE(m->TestFlag14());
    EXPECT_EQ(Universe().GameCycle(), m->GetLaunchCycle());
    // Fire hands over the carrier's velocity at once, before any Update of the missile.
    EXPECT_EQ(V(0, 0, 3), m->GetLinearVelocity());
    EXPECT_EQ(other->GetId(), m->GetTargetId());
    // A fired missile strikes what weapons strike, but never its ship.
    EXPECT_TRUE(m->CanCollideWith(other));
    EXPECT_FALSE(m->CanCollideWith(carrier));
}

TEST_F(MissileTest, TheFirstFreeUpdatePlacesItOnTheShipWithTheShipsVelocityAndBoostsIt) {
    Hull* carrier = MakeHull(SHIP_TYPE, V(10, 20, 30), V(0, 0, 4));
    // With the ship turned, its nose no longer points along its velocity (0, 0, 4). The boost
    // along the nose and the drift along world Z then show up separately, and a placement that
    // ignored the ship's rotation would miss.
    carrier->TransformMatrix().RotateAboutYAxis(90);
    Missile* m = Arm(carrier, V(2, 0, 1));
    Universe().IncrementGameCycle();
    // Launch takes the missile off the ship and returns the id it goes by from then on.
    const ObjId freed = Launch(carrier, m, nullId);
    EXPECT_EQ(freed, m->GetId());
    EXPECT_EQ(nullptr, m->GetParent());
    m->Update();
    EXPECT_TRUE(m->IsLaunchApplied());
    // The place on the ship, carried through the ship's rotation and position into the world.
    V expected(2, 0, 1);
    expected *= carrier->GetTransform();
    const V forward = carrier->GetTransform().ZAxis();
    const double a = missile.GetLaunchAcceleration(REGION);
    EXPECT_EQ(forward * a, m->GetLaunchVector());
    // Placed where it sat on the ship, then one motion step at the ship's
    // velocity plus the first push of the boost.
    const V moved = m->GetPosition() - expected;
    EXPECT_NEAR(forward.x * a, moved.x, 1e-9);
    EXPECT_NEAR(4 + forward.z * a, moved.z, 1e-9);
    EXPECT_NEAR(4 + 2 * forward.z * a, m->GetLinearVelocity().z, 1e-9);
    EXPECT_EQ(forward, m->GetTransform().ZAxis());

    // The boost ends eight cycles after the launch.
    for (int i = 0; i < MISSILE_LAUNCH_CYCLES - 1; ++i) {
        Universe().IncrementGameCycle();
        m->Update();
        EXPECT_EQ(forward * a, m->GetLaunchVector()) << i;
    }
    // The first Update fell in launch cycle L and the loop above covered L + 1 to L + 7. This one
    // is L + 8, the first without a push.
    Universe().IncrementGameCycle();
    m->Update();
    EXPECT_EQ(V(0, 0, 0), m->GetLaunchVector());
}

TEST_F(MissileTest, AMissileWhoseShipIsGoneKeepsItsPlaceButIsStillBoostedAndHyperspaceBoostsByItsOwn) {
    missile.hyperspaceLaunchAcceleration = 0.5;
    for (int region : {REGION, 0}) {
        Hull* carrier = MakeHull(SHIP_TYPE, V(0, 0, 0));
        Missile* m = Arm(carrier, V(0, 0, 5));
        Universe().IncrementGameCycle();
        Launch(carrier, m, nullId);
        m->SetSpaceRegionId(region);
        const V before = m->GetPosition();
        // The carrier is taken out of the universe and out of the object array, so the owner id
        // leads nowhere when the missile makes its first free update. From then on the carrier is
        // the test's to delete.
        Universe().RemoveObject(carrier);
        Universe().RemoveFromObjectArray(carrier->GetId());
        m->Update();
        const double a = region == 0 ? 0.5 : missile.launchAcceleration;
        EXPECT_EQ(V(0, 0, a), m->GetLaunchVector()) << region;
        // The ship was at rest, so the only movement is the push itself: one step of a along Z,
        // with no jump to a place worked out from a ship.
        EXPECT_NEAR(before.z + a, m->GetPosition().z, 1e-9) << region;
        m->SetSpaceRegionId(REGION);
        delete carrier;
    }
}

// A missile lives `lifetime` cycles after its launch: with 160 and a launch
// in cycle L the sample of cycle L + 160 keeps it, the one of L + 161 ends it.
TEST(MissileFlight, AMissileOutlivingItsLifetimeKillsItself) {
    MissileGame game;
    Hull* carrier = game.MakeHull(SHIP_TYPE, V(0, 0, 0));
    Missile* m = game.Arm(carrier, V(0, 0, 5));
    game.RunCycles(3);
    game.Launch(carrier, m, nullId);
    const int launched = m->GetLaunchCycle();
    EXPECT_EQ(game.Universe().GameCycle(), launched);
    // Between cycles the game cycle is the one to come: the last of these
    // samples the missile in cycle launched + 160.
    while (game.Universe().GameCycle() <= launched + 160) {
        game.RunCycles(1);
        ASSERT_FALSE(m->IsExpired()) << game.Universe().GameCycle();
    }
    EXPECT_TRUE(m->IsAlive());
    // The loop ended with the game cycle at launched + 161, and this call samples the missile in
    // that cycle.
    game.RunCycles(1);
    EXPECT_TRUE(m->IsExpired());
    EXPECT_FALSE(m->IsAlive());
    game.RunCycles(1);
    EXPECT_TRUE(m->IsExpired());
}

// The missile turns after its target: fired with a target off its nose it
// strikes it; fired with none it flies straight past.
TEST(MissileFlight, AMissileHomesOnItsTargetAndStrikesIt) {
    for (const bool aimed : {true, false}) {
        MissileGame game;
        Hull* carrier = game.MakeHull(SHIP_TYPE, V(0, 0, 0));
        Hull* aim = game.MakeHull(TARGET_TYPE, V(70, 30, 300));
        Missile* m = game.Arm(carrier, V(0, -3, 3));
        game.RunCycles(1);
        const ObjId id = game.Launch(carrier, m, aimed ? aim->GetId() : nullId);
        double closest = 1e9;
        for (int c = 0; c < 60 && m->IsAlive(); ++c) {
            game.RunCycles(1);
            // Sampled once a cycle, since the missile may pass its nearest point long before the
            // loop ends.
            closest = std::fmin(closest, (m->GetPosition() - aim->GetPosition()).Length());
        }
        game.RunCycles(2);
        if (aimed) {
            EXPECT_FALSE(m->IsAlive());
            // Dead but not expired tells a hit from a missile that merely ran out; 60 cycles are
            // also well short of the lifetime of 160.
            EXPECT_FALSE(m->IsExpired());
            EXPECT_NEAR(1000.0 - 60.0, aim->GetDamagePoints(), 1e-9);
            EXPECT_EQ(1000.0, carrier->GetDamagePoints());
        } else {
            EXPECT_TRUE(m->IsAlive());
            // Flying straight along Z from (0, -3, 3), the missile passes the target at (70, 30,
            // 300) about 77 units off: the root of 70 * 70 + 33 * 33. The bound of 40 leaves room
            // for that.
            EXPECT_GT(closest, 40.0);
            EXPECT_EQ(1000.0, aim->GetDamagePoints());
        }
        EXPECT_EQ(id, m->GetId());
    }
}

// ---- The launch-missile action. ----

TEST_F(MissileTest, TheLaunchActionBuildsTheMissileUnderTheIdItCarries) {
    Hull* carrier = MakeHull(SHIP_TYPE, V(0, 0, 0));
    MissileInitialState state(carrier->GetId(), 2);
    state.exactType = MISSILE_TYPE;
    // The id is drawn before the action exists and travels in its record. Run builds the missile
    // under that id instead of drawing one of its own, and the action's player number is read from
    // it too.
    state.objectId = Universe().GetInternalId();
    state.spaceRegionId = REGION;
    state.transform.SetTranslation(V(0, 0, 10));
    std::unique_ptr<Action> action(ObjectDatabase::CreateAction(LAUNCH_MISSILE_ACTION_TYPE, state));
    EXPECT_EQ(state.objectId, static_cast<LaunchMissileAction&>(*action).GetInitialState()->objectId);
    EXPECT_EQ(state.objectId.GetPlayerNum(), action->GetPlayerNum());
    action->Run(&Universe());
    Missile* built = nullptr;
    ASSERT_TRUE(Universe().GetTypedPointer(state.objectId, &built));
    EXPECT_EQ(carrier->GetId(), built->GetOwnerId());
    EXPECT_EQ(V(0, 0, 10), built->GetPosition());
}

// A launch whose launcher is gone builds nothing, and the id it carried is
// free again once every universe has counted it.
TEST_F(MissileTest, ALaunchWhoseLauncherIsGoneGivesItsIdBack) {
    std::vector<ObjId> carried;
    // Three launches are the fewest that work: of three freed ids the last two stay at the end of
    // the list, and only the first can come round again.
    for (int i = 0; i < 3; ++i) {
        MissileInitialState state(ObjId(1234), 0);
        state.exactType = MISSILE_TYPE;
        state.spaceRegionId = REGION;
        state.objectId = Universe().GetInternalId();
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(LAUNCH_MISSILE_ACTION_TYPE, state));
        action->Run(&Universe());
        AbstractThing* thing = nullptr;
        EXPECT_FALSE(Universe().GetPointer(state.objectId, &thing));
        carried.push_back(state.objectId);
    }
    // Freed ids join the end of the list, whose last two entries stay in
    // place: the first id comes round again before the list runs dry.
    bool cameBack = false;
    // The loop draws ids and frees none, so the first one can turn up a second time only if Run
    // gave it back.
    for (int i = 0; i < 40000 && !cameBack; ++i) cameBack = Universe().GetInternalId() == carried.front();
    EXPECT_TRUE(cameBack);
}

TEST_F(MissileTest, TheLaunchActionWantsALaunchRecordWithARegionAndAMissileType) {
    // This record has a valid region, so the only thing wrong with it is its class.
    MoveableInitialState notMissile;
    notMissile.spaceRegionId = REGION;
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(LAUNCH_MISSILE_ACTION_TYPE, notMissile),
                     "dynamic_cast<const MissileInitialState*>(&info)");
    Hull* carrier = MakeHull(SHIP_TYPE, V(0, 0, 0));
    MissileInitialState state(carrier->GetId(), 0);
    state.exactType = MISSILE_TYPE;
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(LAUNCH_MISSILE_ACTION_TYPE, state),
                     "initialState->spaceRegionId != INVALID_SPACE_REGION");
    // One past the last region, the smallest value that must fail the upper bound.
    state.spaceRegionId = NUMBER_OF_SPACE_REGIONS;
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(LAUNCH_MISSILE_ACTION_TYPE, state),
                     "initialState->spaceRegionId < NUMBER_OF_SPACE_REGIONS");
    state.spaceRegionId = REGION;
    // A wrong type gets through creation and is caught only in Run, where the definition is looked
    // up. SHIP_TYPE has a definition that is not a missile's; 500 and -7 lie outside the type
    // table.
    for (int type : {SHIP_TYPE, 500, -7}) {
        state.exactType = type;
        state.objectId = Universe().GetInternalId();
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(LAUNCH_MISSILE_ACTION_TYPE, state));
        SCOPED_TRACE(type);
        EXPECT_ASSERTION(action->Run(&Universe()),
                         "dynamic_cast<const MissileDefinition*>(ObjectDef(initialState->exactType))");
    }
}

// ---- Saved and restored; lock-step. ----

TEST_F(MissileTest, AMissileSavedInFlightAndReadBackFliesOnAsTheOriginal) {
    Hull* carrier = MakeHull(SHIP_TYPE, V(0, 0, 0));
    Hull* aim = MakeHull(TARGET_TYPE, V(200, 40, 900));
    Missile* m = Arm(carrier, V(0, -3, 3));
    RunCycles(1);
    Launch(carrier, m, aim->GetId());
    // Four cycles in, the eight-cycle boost is still running, so the record is saved with a launch
    // vector that matters. The twelve steps compared below then pass through the end of the boost.
    RunCycles(4);
    DataBuffer saved;
    m->Write(&saved);
    saved.BeginRead();
    std::unique_ptr<AbstractThing> thing(ObjectDatabase::ReadClassInstance(&saved));
    auto* copy = dynamic_cast<Missile*>(thing.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(saved.IsReadDone());
    EXPECT_EQ(m->GetOwnerId(), copy->GetOwnerId());
    EXPECT_EQ(m->GetTargetId(), copy->GetTargetId());
    EXPECT_EQ(m->GetLaunchCycle(), copy->GetLaunchCycle());
    EXPECT_EQ(m->IsLaunchApplied(), copy->IsLaunchApplied());
    EXPECT_EQ(m->GetLaunchVector(), copy->GetLaunchVector());
    for (int c = 0; c < 12; ++c) {
        Universe().IncrementGameCycle();
        // Both are updated by hand in the same cycle, so they see the same target in the same
        // place. RunCycles would move the original by itself.
        for (Missile* one : {m, copy}) one->Update();
        EXPECT_EQ(m->GetPosition(), copy->GetPosition()) << c;
        EXPECT_EQ(m->GetLinearVelocity(), copy->GetLinearVelocity()) << c;
        EXPECT_EQ(m->GetTransform().ZAxis(), copy->GetTransform().ZAxis()) << c;
        EXPECT_EQ(m->GetLaunchVector(), copy->GetLaunchVector()) << c;
    }
    const std::unique_ptr<AbstractThing> clone(m->Clone());
    EXPECT_EQ(m->GetTargetId(), static_cast<Missile&>(*clone).GetTargetId());
}

TEST(MissileLockStep, TwoRunsOfTheSameLaunchHaveTheSameWorldChecksums) {
    // Both runs share one process, so anything the first game leaves behind in static state would
    // show as a difference in the second. The sums are returned by value because the game ends
    // with the lambda.
    const auto run = [] {
        MissileGame game;
        Hull* carrier = game.MakeHull(SHIP_TYPE, V(0, 0, 0), V(0, 0, 1));
        Hull* aim = game.MakeHull(TARGET_TYPE, V(-60, 20, 280), V(0.5, 0, 0));
        Missile* first = game.Arm(carrier, V(-1, -1, 1));
        Missile* second = game.Arm(carrier, V(1, -1, 1));
        game.RunCycles(2);
        game.Launch(carrier, first, aim->GetId());
        game.RunCycles(5);
        game.Launch(carrier, second, aim->GetId());
        game.RunCycles(40);
        // Both strike the target crossing their path.
        EXPECT_EQ(1000.0 - 2 * 60.0, aim->GetDamagePoints());
        EXPECT_FALSE(first->IsAlive());
        EXPECT_FALSE(second->IsAlive());
        return game.sums;
    };
    const std::vector<uint32_t> one = run();
    const std::vector<uint32_t> two = run();
    // One checksum per cycle: 2 + 5 + 40 = 47.
    EXPECT_EQ(47u, one.size());
    EXPECT_EQ(one, two);
    // Checksums that never changed would make the comparison above pass for nothing, so two
    // cycles, one early and one later, must differ.
    EXPECT_NE(one[3], one[20]);
}

TEST_F(MissileTest, AMissileRidesInItsShipsRecordsUntilItFliesInTheRegionsFramePacket) {
    Hull* carrier = MakeHull(SHIP_TYPE, V(10, 20, 30), V(0, 0, 4));
    Missile* m = Arm(carrier, V(2, 0, 1));
    // While it waits, the missile is written behind its ship as part of the ship's own records.
    EXPECT_EQ((std::vector<int32_t>{SHIP_TYPE, MISSILE_TYPE}), RecordsWrittenBy(*carrier));
    Universe().IncrementGameCycle();
    const ObjId freed = Launch(carrier, m, nullId);
    EXPECT_EQ(std::vector<int32_t>{SHIP_TYPE}, RecordsWrittenBy(*carrier));
    // The packet is narrowed to the missile's new id. Together with the line above, this shows
    // that a launched missile is sent once, by the region and no longer by the ship.
    EXPECT_EQ(std::vector<int32_t>{MISSILE_TYPE}, RecordsOf(ThingsInPacket(Universe().GetSpaceRegion(REGION)), freed));
}
