// Defensive platforms: the turrets they carry on their definition's
// placements, their controllers by control mode, their extents, their
// records and their definitions as the generator writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "foundation/RecordImage.h"
#include "objects/DefensivePlatform.h"
#include "objects/Turret.h"
#include "tests/fakes/RecordPilot.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/fakes/StartedGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/objects/ThingRecords.h"
#include "tools/sampledata/SampleData.h"
#include "world/ObjectDatabase.h"

namespace {

using V = Vector3d<double>;

// Sets up two universes with three platform types, a turret and a component that is not a turret.
// Only PLATFORM has gun placements. Tests start with universe 0 current, and platforms they do not
// place in a universe belong to the fixture.
class DefensivePlatformTest : public testing::Test {
protected:
    static constexpr int PLATFORM = 49;
    static constexpr int WIDE_PLATFORM = 88;
    static constexpr int OTHER_PLATFORM = 80;
    static constexpr int TURRET = 50;
    static constexpr int NOT_A_TURRET = 57;
    static constexpr int REGION = 7;

    DefensivePlatformTest() {
        for (DefensivePlatformDefinition* def : {&platform, &widePlatform, &otherPlatform}) {
            Shape(*def, DEFENSIVE_PLATFORM_CLASS, 20.0);
            def->aiControllerClass = AI_DO_NOTHING_CONTROLLER_CLASS;
            def->humanControllerClass = HUMAN_CAPITAL_CONTROLLER_CLASS;
            def->remoteControllerClass = REMOTE_CAPITAL_CONTROLLER_CLASS;
        }
        Shape(turret, TURRET_CLASS, 4.0);
        turret.turnRate = 3;
        Shape(notATurret, SHIP_COMPONENT_CLASS, 1.0);
        platform.numGunPlacements = 3;
        // Each placement gets values of its own, so a turret built from the wrong one is noticed:
        // placement 0 has x = 5 and yaw from -100 to 100, placement 2 has x = 15, yaw from -102 to
        // 102 and hangs upside down.
        for (int i = 0; i < 3; ++i) {
            GunPlacement& p = platform.gunPlacements[i];
            p.placementType = TURRET;
            p.position = V(5.0 * (i + 1), 8, -2);
            p.maxAngles = V(0, 100 + i, 0);
            p.minAngles = V(0, -100 - i, 0);
            p.gunMaxAngles = V(10 + i, 0, 0);
            p.gunMinAngles = V(-70 - i, 0, 0);
            p.gunAngles = V(5, 0, 0);
            p.orientation = V(0, 30.0 * i, i == 2 ? 180 : 0);
        }
        // Runs after the fields above are filled in. Tests that alter a placement later do so
        // without preparing the definition again.
        for (PhysicalDefinition* def : std::initializer_list<PhysicalDefinition*>{
                 &platform, &widePlatform, &otherPlatform, &turret, &notATurret})
            def->Prepare();
        // Moves a universe whose cycle is still negative on by one before anything is built in it.
        for (int u = 0; u < 2; ++u)
            if (game.Universe(u).GameCycle() < 0) game.Universe(u).IncrementGameCycle();
        for (int u = 0; u < 2; ++u) {
            // Regions are created with their own universe as the current one. Universe 0 is made
            // current again afterwards, because Build works in whichever universe is current.
            game.world().SetCurrentUniverse(u);
            game.Universe(u).CreateRegions();
        }
        game.world().SetCurrentUniverse(0);
    }
    ~DefensivePlatformTest() override {
        // The things kept by the test go first, while the universes, prototypes and definitions
        // they were built from still exist.
        things.clear();
        game.world().DestroyUniverses();
    }

    // Takes the common base of the definitions, so platforms, turrets and the plain component are
    // all filled in here. Everything gets 200 damage points and a mass of 5; only class and size
    // differ.
    static void Shape(PhysicalDefinition& def, int objectClass, double size) {
        def.objectClass = objectClass;
        def.size = size;
        def.mass = 5.0;
        def.damagePoints = 200.0;
    }

    // Fills in a creation state at (100, 0, 50). The maker is the universe that supplies the id
    // and need not be the one in which the platform is built; the controller test relies on that
    // difference. Every call draws a new id.
    DefensivePlatformInitialState State(int exactType, uint32_t controlMode = 0, bool placed = false,
                                        int maker = 0) {
        DefensivePlatformInitialState state;
        state.exactType = exactType;
        state.objectId = game.Universe(maker).GetExternalId();
        state.controlMode = controlMode;
        state.spaceRegionId = REGION;
        state.transform.SetTranslation(V(100, 0, 50));
        state.scale = 1.0;
        state.addToUniverse = placed ? 1 : 0;
        return state;
    }

    // Builds a platform in the current universe; the test keeps it unless it
    // entered the universe.
    DefensivePlatform* Build(const DefensivePlatformInitialState& state) {
        // The turrets take their component ids from this base while the platform is being made, so
        // it must be set first; they then share the platform's index.
        ObjectArray::SetBaseComponentId(state.objectId);
        auto* made = dynamic_cast<DefensivePlatform*>(ObjectDatabase::CreateClassInstance(DEFENSIVE_PLATFORM_CLASS, &state));
        // Decides ownership: a platform that entered the universe is left to it, and one that did
        // not goes into things. Keeping both kinds here would delete placed platforms twice.
        if (made && !state.addToUniverse) things.emplace_back(made);
        return made;
    }

    // Follows the chain of components from the first one. The order is kept, and the tests expect
    // the turret at position i to stand on placement i.
    static std::vector<MoveableThing*> Components(const PhysicalThing& thing) {
        std::vector<MoveableThing*> parts;
        for (MoveableThing* c = thing.GetFirstComponent(); c; c = c->GetNextComponent()) parts.push_back(c);
        return parts;
    }

    MeleeGame game{2};
    DefensivePlatform platformPrototype{DEFENSIVE_PLATFORM_CLASS};
    Turret turretPrototype{TURRET_CLASS};
    // The computer's and the remote player's controllers have prototypes here but the local
    // player's does not. The control mode test adds that one for itself, and the test after it
    // depends on its absence.
    RecordPilot computer{AI_DO_NOTHING_CONTROLLER_CLASS};
    RecordPilot remote{REMOTE_CAPITAL_CONTROLLER_CLASS};
    DefensivePlatformDefinition platform{PLATFORM, 101010};
    DefensivePlatformDefinition otherPlatform{OTHER_PLATFORM, 101011};
    DefensivePlatformDefinition widePlatform{WIDE_PLATFORM, 101012};
    TurretDefinition turret{TURRET, 603200};
    MoveableDefinition notATurret{NOT_A_TURRET, 502002};
    // Declared last and therefore destroyed first, ahead of the prototypes and definitions.
    std::vector<std::unique_ptr<AbstractThing>> things;
};

} // namespace

TEST_F(DefensivePlatformTest, APlatformCarriesATurretOnEachPlacementAtTheTurretsOwnScale) {
    auto state = State(PLATFORM, 0, true);
    // With the platform at scale 2, a turret that inherited the scale would answer 2.0 below, and
    // its position would be doubled if the scale were applied to the placement.
    state.scale = 2.0;
    DefensivePlatform* made = Build(state);
    ASSERT_NE(nullptr, made);
    const std::vector<MoveableThing*> parts = Components(*made);
    ASSERT_EQ(3u, parts.size());
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        auto* t = dynamic_cast<Turret*>(parts[size_t(i)]);
        ASSERT_NE(nullptr, t) << i;
        EXPECT_EQ(TURRET, t->GetExactType());
        EXPECT_EQ(uint32_t(i), t->GetGunPlacementIndex());
        EXPECT_EQ(float(100 + i), t->GetMaxYaw());
        EXPECT_EQ(float(-100 - i), t->GetMinYaw());
        EXPECT_EQ(float(30 * i), t->GetInitialYaw());
        EXPECT_EQ(1.0, t->GetScale());
        // The placement's position is taken over as it stands, so the third turret is at (15, 8,
        // -2) and not at (30, 16, -4).
        EXPECT_TRUE(t->GetLocalPosition() == V(5.0 * (i + 1), 8, -2));
        EXPECT_EQ(made->GetId().Value(), t->GetId().Value());
        EXPECT_EQ(REGION, t->GetSpaceRegionId());
        ids.push_back(t->GetId().ComponentId());
    }
    // Sorting puts equal ids side by side, so unique leaves the end unchanged only if all differ.
    // It also brings the smallest to the front, where a component id of 0 would be found.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_NE(0, ids.front());
    // The third hangs upside down: its mount turned about y, then z.
    QevDoubleMatrix mount;
    // Builds the expected mount of placement 2 by hand: position (15, 8, -2) and orientation (0,
    // 60, 180). The turns are made in the order x, y, z, as another order would give a different
    // matrix.
    mount.SetTranslationMatrix(V(15, 8, -2));
    mount.RotateAboutXAxis(0);
    mount.RotateAboutYAxis(60);
    mount.RotateAboutZAxis(180);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(mount[row] == parts[2]->GetLocalTransform()[row]) << row;
    EXPECT_TRUE(game.Universe(0).Contains(made->GetId()));
    EXPECT_EQ(REGION, made->GetSpaceRegionId());
}

TEST_F(DefensivePlatformTest, APlatformWithoutPlacementsHasNoTurretsAndAnUnplacedOneStaysOutOfTheWorld) {
    DefensivePlatform* made = Build(State(OTHER_PLATFORM));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(nullptr, made->GetFirstComponent());
    EXPECT_FALSE(game.Universe(0).Contains(made->GetId()));
}

TEST_F(DefensivePlatformTest, TheExtentIsACubeOfTheScaledSizeAndHalfAgainForTheWideType) {
    // The width is size times scale, and half as much again for the wide type: 20 * 1 = 20, 20 *
    // 1.5 = 30, 20 * 0.5 = 10 and 20 * 1.5 * 2 = 60.
    const struct {
        int type;
        double scale, width;
    } cases[] = {{PLATFORM, 1.0, 20}, {WIDE_PLATFORM, 1.0, 30}, {OTHER_PLATFORM, 0.5, 10}, {WIDE_PLATFORM, 2.0, 60}};
    for (const auto& c : cases) {
        auto state = State(c.type);
        state.scale = c.scale;
        DefensivePlatform* made = Build(state);
        const V low = made->GetLeftExtent(), high = made->GetRightExtent();
        EXPECT_TRUE(high - low == V(c.width, c.width, c.width)) << c.type << " at " << c.scale;
        // The cube must lie evenly about the platform's place, so the middle of its two corners is
        // that place.
        EXPECT_TRUE((low + high) * 0.5 == V(100, 0, 50)) << c.type;
    }
}

TEST_F(DefensivePlatformTest, OnlyControlModeOneAddsThePlayersControllerLocalOrRemoteByTheIdsUniverse) {
    // Makes the local player's controller class available for the length of this test only.
    RecordPilot person{HUMAN_CAPITAL_CONTROLLER_CLASS};
    // Modes 0, 2 and 7 leave the computer's controller alone, whoever made the id. With mode 1 the
    // player's controller comes first in the chain and the computer's stays behind it.
    const struct {
        uint32_t mode;
        int maker; // universe whose id the platform takes; 0 is the local one
        std::vector<int> chain;
    } cases[] = {
        {0, 0, {AI_DO_NOTHING_CONTROLLER_CLASS}},
        {2, 0, {AI_DO_NOTHING_CONTROLLER_CLASS}},
        {7, 1, {AI_DO_NOTHING_CONTROLLER_CLASS}},
        {1, 0, {HUMAN_CAPITAL_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS}},
        {1, 1, {REMOTE_CAPITAL_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS}},
    };
    for (const auto& c : cases) {
        // Every universe builds it alike: the choice follows the id.
        for (int u = 0; u < 2; ++u) {
            // The id is drawn with its maker current, then the platform is built with universe u
            // current. The expected chain does not depend on u: an id from universe 0 gives the
            // local controller even when the platform is built in universe 1.
            game.world().SetCurrentUniverse(c.maker);
            auto state = State(OTHER_PLATFORM, c.mode, false, c.maker);
            game.world().SetCurrentUniverse(u);
            EXPECT_EQ(c.chain, Chain(*Build(state))) << "mode " << c.mode << ", maker " << c.maker << ", in " << u;
        }
    }
}

// The local player's class has no controller for platforms: a platform that
// asks for it keeps the computer's instead of stopping the game.
TEST_F(DefensivePlatformTest, APlayersPlatformWithoutALocalControllerClassKeepsTheComputers) {
    DefensivePlatform* made = Build(State(OTHER_PLATFORM, 1));
    EXPECT_EQ(std::vector<int>{AI_DO_NOTHING_CONTROLLER_CLASS}, Chain(*made));
}

TEST_F(DefensivePlatformTest, TheCreationRecordIsThePhysicalRecordAndTheControlMode) {
    const auto state = State(PLATFORM, 2);
    DataBuffer buffer;
    state.Write(&buffer);
    DataBuffer physical;
    // The qualified call writes only the base part of the same state, so the difference in length
    // is what the control mode adds.
    state.PhysicalInitialState::Write(&physical);
    EXPECT_EQ(physical.StoredDataSize() + 8, buffer.StoredDataSize()); // a tagged 4-byte item
    buffer.BeginRead();
    // The exact type tells the database which kind of state to make before any of it is read.
    std::unique_ptr<InitialState> read(ObjectDatabase::ReadInitialState(PLATFORM, &buffer));
    auto* back = dynamic_cast<DefensivePlatformInitialState*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(2u, back->controlMode);
    EXPECT_EQ(state.objectId, back->objectId);
    std::unique_ptr<InitialState> clone(back->Clone());
    EXPECT_EQ(2u, dynamic_cast<DefensivePlatformInitialState&>(*clone).controlMode);
    // A state fresh from the prototype starts in mode 0, in which a platform gets no player's
    // controller.
    std::unique_ptr<InitialState> fresh(platformPrototype.CreateInitialState());
    EXPECT_EQ(0u, dynamic_cast<DefensivePlatformInitialState&>(*fresh).controlMode);
}

TEST_F(DefensivePlatformTest, APlatformRecordRoundTripsThroughSaveAndCopy) {
    DefensivePlatform* made = Build(State(PLATFORM));
    const std::vector<unsigned char> original = Bytes(*made);
    DataBuffer buffer;
    made->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> restored(ObjectDatabase::ReadClassInstance(&buffer));
    ASSERT_NE(nullptr, dynamic_cast<DefensivePlatform*>(restored.get()));
    EXPECT_TRUE(buffer.IsReadDone());
    // Compares whole records byte by byte, turrets included, so any field lost in saving would
    // show.
    EXPECT_EQ(original, Bytes(*restored));
    EXPECT_EQ(3u, Components(dynamic_cast<PhysicalThing&>(*restored)).size());
    std::unique_ptr<AbstractThing> copy(made->Clone());
    EXPECT_EQ(original, Bytes(*copy));
    EXPECT_ASSERTION(made->Write(nullptr), "buffer");
}

TEST_F(DefensivePlatformTest, DefinitionsOfTheWrongClassAreRefusedNamingTheType) {
    // Type 57 has a definition, but of another class. The platform therefore has to check the
    // class it finds and not merely whether there is a definition.
    EXPECT_FATAL(Build(State(NOT_A_TURRET)), "The definition of exact type 57 is not a DefensivePlatformDefinition");
    // Only the middle placement is changed, so the failure comes from a turret lookup while the
    // platform's own definition is still right.
    platform.gunPlacements[1].placementType = NOT_A_TURRET;
    EXPECT_FATAL(Build(State(PLATFORM)), "The definition of exact type 57 is not a TurretDefinition");
    // A plain physical state has the right exact type but no control mode, so it must be turned
    // down before that field is used.
    PhysicalInitialState plain;
    plain.exactType = PLATFORM;
    EXPECT_ASSERTION(platformPrototype.CreateFromInitialState(&plain),
                     "dynamic_cast<const DefensivePlatformInitialState*>(info)");
}

TEST_F(DefensivePlatformTest, TheDefinitionRecordHoldsThePlacementsAndTheirCountAtTheirOffsets) {
    // A value that no other field has, to show that the reserved word is carried through writing
    // and reading.
    platform.gunPlacements[2].reserved = 77;
    RecordImage image(platform.GetSize());
    RecordWriter writer = image.Writer();
    platform.WriteRecord(writer);
    const RecordReader reader = image.Reader();
    EXPECT_EQ(12000u, image.Size());
    // The placements begin at 7576 and take 184 bytes each. The next check reads x of placement 1
    // at 7576 + 184 + 8 = 7768, which is 5 * 2 = 10.
    EXPECT_EQ(TURRET, reader.Get<int32_t>(7576));
    EXPECT_EQ(10.0, reader.Get<double>(7576 + 184 + 8));
    EXPECT_EQ(77, reader.Get<int32_t>(7576 + 2 * 184 + 176));
    // The count follows the room for 24 placements directly: 7576 + 24 * 184 = 11992.
    EXPECT_EQ(3, reader.Get<int32_t>(11992));
    DefensivePlatformDefinition back{89, 101013};
    back.CopyFrom(reader);
    EXPECT_EQ(3, back.numGunPlacements);
    EXPECT_TRUE(back.gunPlacements[1].position == V(10, 8, -2));
    EXPECT_EQ(77, back.gunPlacements[2].reserved);
    EXPECT_EQ(platform.mass, back.mass);

    RecordWriter tamper = image.Writer();
    // Overwrites only the count in the finished image. A 25th placement would begin at 11992, on
    // the count itself, so reading has to refuse it before it copies anything that far.
    tamper.Put<int32_t>(11992, 25);
    EXPECT_FATAL(back.CopyFrom(image.Reader()), "lists 25 gun placements, at most 24");
}

// What the generator writes for the platforms is read back: three records
// of 12000 bytes with turrets on their placements.
TEST(DefensivePlatformDefinitions, TheGeneratedPlatformsAreReadBack) {
    TempDir dir;
    const DatabaseFiles files = GeneratorDirectory(dir.Path());
    ObjectDatabaseSandbox sandbox;
    // These exist before the database is loaded, and nothing but the load fills them in; the
    // checks below read them directly.
    DefensivePlatformDefinition platforms[] = {{49, 101010}, {80, 101011}, {88, 101012}};
    TurretDefinition turrets[] = {{50, 603200}, {51, 603201}, {52, 603202}};
    ObjectDatabase::LoadDatabase(files);

    for (const DefensivePlatformDefinition& def : platforms) {
        SCOPED_TRACE(def.exactType);
        EXPECT_EQ(DEFENSIVE_PLATFORM_CLASS, def.objectClass);
        EXPECT_EQ(AI_DO_NOTHING_CONTROLLER_CLASS, def.aiControllerClass);
        EXPECT_EQ(HUMAN_CAPITAL_CONTROLLER_CLASS, def.humanControllerClass);
        EXPECT_EQ(REMOTE_CAPITAL_CONTROLLER_CLASS, def.remoteControllerClass);
        // Without this a platform that came back empty would pass the loop below unchecked.
        ASSERT_GT(def.numGunPlacements, 0);
        for (int i = 0; i < def.numGunPlacements; ++i) {
            const GunPlacement& p = def.gunPlacements[i];
            EXPECT_GE(p.placementType, 50);
            EXPECT_LE(p.placementType, 52);
            // Within the platform's box, on its top or under it.
            EXPECT_LE(std::abs(p.position.x), def.halfSize);
            EXPECT_LE(std::abs(p.position.z), def.halfSize);
            EXPECT_GT(std::abs(p.position.y), 0.0);
        }
    }
    EXPECT_EQ(180.0, platforms[0].size);
    const std::vector<uint8_t> bytes = [&] {
        std::FILE* file = std::fopen((dir.Path() / "data" / "objects.def").c_str(), "rb");
        std::vector<uint8_t> all;
        // A file that cannot be opened leaves the vector empty, and the size check that follows
        // then fails before any byte is read.
        for (int c; file && (c = std::fgetc(file)) != EOF;) all.push_back(uint8_t(c));
        if (file) std::fclose(file);
        return all;
    }();
    // Each of the six records: sum, size, then the image.
    ASSERT_EQ(4 + 142 * 8 + 3 * 12000 + 3 * 8280u, bytes.size());
    // Skips the file's first 4 bytes. From there each of the 142 types has 4 bytes of sum and 4 of
    // size, followed by as many bytes as the size says; a type without a record still has those 8
    // bytes, with a size of 0.
    size_t at = 4;
    std::vector<uint32_t> sizes;
    for (int type = 0; type < 142; ++type) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (size != 0) sizes.push_back(size);
        at += 8 + size;
    }
    // Records lie in the order of their types: platform 49, turrets 50 to 52, then platforms 80
    // and 88.
    EXPECT_EQ((std::vector<uint32_t>{12000, 8280, 8280, 8280, 12000, 12000}), sizes);
    ObjectDatabase::ReleaseDatabase();
}
