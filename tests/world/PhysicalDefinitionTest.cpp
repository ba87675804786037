/*
 * Checks what a PhysicalDefinition keeps in its fixed-layout record, what Prepare derives from the
 * stored fields, and how Prepare loads fall-apart rules and chunks. Stored data goes through
 * WriteRecord into a RecordImage and comes back through CopyFrom, while inverses and inertia
 * appear once Prepare has run. The fixture points the shared database at a temporary directory and
 * afterwards resets the paths, collision models and reader hooks. Tests that load models have to
 * write the files, choose the level and install a reader before calling Prepare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/RecordImage.h"
#include "sim/CollisionModel.h"
#include "sim/CollisionModelWriter.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TempDirectory.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

namespace {

using V = Vector3d<double>;

// A definition with the least a prepared one needs.
class TestPhysicalDefinition : public PhysicalDefinition {
public:
    // Mass and damage points must be positive for Prepare to succeed. A mass of 12 also cancels
    // the divisor in the box inertia formula, which keeps the expected values simple.
    TestPhysicalDefinition(int exactType = 120, const char* code = "") : PhysicalDefinition(exactType, 1) {
        mass = 12.0;
        damagePoints = 50.0;
        SetModelCode(code);
    }
};

// A model directory of its own, and the database reading from it.
class PhysicalDefinitionTest : public ::testing::Test {
protected:
    // The current paths are saved before UseLevel replaces them. That call already needs the
    // temporary directory, which is declared earlier and so exists by now.
    PhysicalDefinitionTest() : saved(ObjectDatabase::GetDatabaseFiles()) { UseLevel(0); }
    ~PhysicalDefinitionTest() override {
        // The number of loaded chunk models is not known here, so the loop deletes by index until
        // the lookup asserts past the last one. It has to run before the models are cleared, while
        // the pointers can still be found.
        for (int i = 0;; ++i) {
            try {
                delete ObjectDatabase::GetFallApartCollisionModel(i);
            } catch (const AssertionFailed&) {
                break;
            }
        }
        ObjectDatabaseTestAccess::ClearCollisionModels();
        // The paths and the two readers are shared by the whole program, so leaving them set would
        // send later tests to this test's directory and fakes.
        ObjectDatabase::UseDatabaseFiles(saved);
        PhysicalDefinition::SetFallApartRuleReader(nullptr);
        PhysicalDefinition::SetFallApartChunkReader(nullptr);
    }

    // May be called again to change the level, as long as that happens before Prepare reads the
    // settings.
    void UseLevel(int level) {
        DatabaseFiles files;
        files.modelFiles = dir / "mod";
        files.collideDirectory = dir / "collide";
        files.modelLevel = level;
        ObjectDatabase::UseDatabaseFiles(files);
    }
    // Writes a one-box collision model under the full name it is looked up by: "ab0C" becomes
    // collide/ab0C.col.
    void WriteModel(const std::string& name) {
        CollisionMesh mesh;
        mesh.AddBox(Vector3d<float>(0, 0, 0), Vector3d<float>(0.5f, 0.25f, 0.25f), 61);
        const auto bytes = WriteCollisionModel(mesh);
        // Succeeds when the directory is already there, so a test can write several models.
        std::filesystem::create_directories(dir.Path() / "collide");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before Prepare reads it.
        std::ofstream(dir / ("collide/" + name + ".col"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    TempDir dir;
    ObjectDatabaseSandbox sandbox;
    DatabaseFiles saved;
};

} // namespace

// Pins the record layout by reading the written image at fixed offsets. Moving, resizing or
// inserting a stored field breaks these numbers.
TEST_F(PhysicalDefinitionTest, ANewDefinitionHoldsTheDefaultsAtTheirOffsets) {
    PhysicalDefinition def(120, 1);
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    const RecordReader r = image.Reader();
    EXPECT_EQ(7576u, def.GetSize());
    EXPECT_EQ(1, r.Get<uint8_t>(152));  // render mode
    EXPECT_EQ(1, r.Get<uint8_t>(194));  // render flag B
    EXPECT_EQ(1, r.Get<int32_t>(196)); // sub-types
    EXPECT_EQ(1.0, r.Get<double>(208));
    EXPECT_EQ(1.0, r.Get<double>(224));
    // The first and last of 20 mounts, 216 bytes each. They run from 232 to 232 + 20 * 216 = 4552,
    // which is where the next checked field starts.
    for (int mount : {0, 19}) {
        EXPECT_EQ(-1, r.Get<int32_t>(232 + 216 * mount));
        EXPECT_EQ(1, r.Get<uint8_t>(232 + 216 * mount + 4));
    }
    EXPECT_EQ(0.5f, r.Get<float>(4552));
    EXPECT_EQ(0.005f, r.Get<float>(4568));
    EXPECT_EQ(0.01f, r.Get<float>(4584));
    EXPECT_EQ(8u, r.Get<uint32_t>(4592 + 4)); // light record
    EXPECT_EQ(1.0, r.Get<double>(4592 + 8));
    EXPECT_EQ(1.0f, r.Get<float>(4592 + 48));
    // The 20 sprite lights take 144 bytes each from 4672, so they end at 4672 + 2880 = 7552, the
    // offset checked last.
    for (int sprite : {0, 19}) {
        const unsigned at = 4672 + 144 * sprite;
        EXPECT_EQ(-1, r.Get<int32_t>(at));
        EXPECT_EQ(8u, r.Get<uint32_t>(at + 4));
        EXPECT_EQ(8u, r.Get<uint32_t>(at + 8 + 4));
        EXPECT_EQ(2u, r.Get<uint32_t>(at + 124));
        EXPECT_EQ(1.0f, r.Get<float>(at + 128));
        EXPECT_EQ(1.0f, r.Get<float>(at + 136));
    }
    EXPECT_EQ(0, r.Get<uint8_t>(7552));
}

TEST_F(PhysicalDefinitionTest, TheStoredFieldsAreCopiedAndTheDerivedOnesAreNot) {
    TestPhysicalDefinition def(120, "ab");
    def.hasCollisionModel = true;
    def.passHitsToRoot = true;
    // These two values are derived, not stored. They differ from the defaults, so they would show
    // up in the copy if the record carried them: the copy must keep 0.0 and (1, 1, 1).
    def.inverseMass = 7.0;
    def.inertia = V(3, 4, 5);
    def.numSubTypes = 3;
    def.hasWeapons = true;
    // Entries inside the tables are used, not the first ones, so a wrong stride or inner offset
    // would be noticed.
    def.weaponMounts[4].weaponType = 2;
    def.weaponMounts[4].primary = false;
    def.weaponMounts[4].muzzles[3] = V(0.1, 0.2, 0.3);
    def.weaponMounts[4].muzzleInUse[3] = 1;
    def.weaponMounts[4].directions[1] = V(0, 0, 1);
    def.light.kind = 3;
    def.numSpriteLights = 2;
    def.spriteLights[1].position = V(1, 2, 3);
    def.spriteLights[1].light.second = Vector3d<float>(0.5f, 0.25f, 1);
    def.spriteLights[1].word116 = 250;
    def.fallsApart = true;
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    // The model code starts right after the render mode byte at 152 and must be zero-terminated to
    // compare as a string.
    EXPECT_EQ(0, std::strcmp("ab", reinterpret_cast<const char*>(image.Bytes() + 153)));

    // A definition registers under its type and 120 is taken by def, so the copy needs another
    // number.
    PhysicalDefinition copy(121, 2);
    copy.CopyFrom(image.Reader());
    EXPECT_EQ(12.0, copy.mass);
    EXPECT_EQ(0.0, copy.inverseMass);
    EXPECT_TRUE(copy.inertia == V(1, 1, 1));
    EXPECT_STREQ("ab", copy.GetModelName());
    EXPECT_TRUE(copy.GetModelFlag());
    EXPECT_TRUE(copy.passHitsToRoot);
    EXPECT_EQ(50.0, copy.damagePoints);
    EXPECT_EQ(3, copy.numSubTypes);
    EXPECT_TRUE(copy.hasWeapons);
    EXPECT_EQ(2, copy.weaponMounts[4].weaponType);
    EXPECT_FALSE(copy.weaponMounts[4].primary);
    EXPECT_TRUE(copy.weaponMounts[4].muzzles[3] == V(0.1, 0.2, 0.3));
    EXPECT_EQ(1, copy.weaponMounts[4].muzzleInUse[3]);
    EXPECT_TRUE(copy.weaponMounts[4].directions[1] == V(0, 0, 1));
    // The neighbouring mount must keep its default, which shows that mount 4 did not spill over.
    EXPECT_EQ(-1, copy.weaponMounts[5].weaponType);
    EXPECT_EQ(3u, copy.light.kind);
    EXPECT_EQ(2u, copy.numSpriteLights);
    EXPECT_TRUE(copy.spriteLights[1].position == V(1, 2, 3));
    EXPECT_EQ(0.25f, copy.spriteLights[1].light.second.y);
    EXPECT_EQ(250u, copy.spriteLights[1].word116);
    EXPECT_TRUE(copy.fallsApart);
}

// The two checks sit in different places: CopyFrom refuses the mass as it reads the record, and
// Prepare refuses the damage points. Writing a record with zero mass raises no objection.
TEST_F(PhysicalDefinitionTest, MassAndDamagePointsMustBePositive) {
    TestPhysicalDefinition def;
    def.mass = 0.0;
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    PhysicalDefinition copy(121, 2);
    EXPECT_ASSERTION(copy.CopyFrom(image.Reader()), "mass > 0.0");

    TestPhysicalDefinition noPoints(122);
    noPoints.damagePoints = 0.0;
    EXPECT_ASSERTION(noPoints.Prepare(), "damagePoints > 0.0");
}

TEST_F(PhysicalDefinitionTest, ASpriteLightCountBeyondTheTableIsRefused) {
    TestPhysicalDefinition def;
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    // Overwrites the count in the finished image and leaves the rest valid. 21 is one more than
    // the 20 entries of the table.
    writer.Put<uint32_t>(PhysicalDefinition::OFFSET_SPRITE_LIGHT_COUNT, 21);
    PhysicalDefinition copy(121, 2);
    EXPECT_FATAL(copy.CopyFrom(image.Reader()), "Invalid sprite light count 21");
}

TEST_F(PhysicalDefinitionTest, WithoutAModelTheInertiaIsThatOfTheDefaultCube) {
    TestPhysicalDefinition def;
    def.Prepare();
    // Matches the box formula for edges of 0.5: 12 * (0.25 + 0.25) / 12 = 0.5 on each axis.
    EXPECT_TRUE(def.inertia == V(0.5, 0.5, 0.5));
    EXPECT_EQ(1.0 / 12.0, def.inverseMass);
    EXPECT_EQ(1.0 / 50.0, def.inverseDamagePoints);
    EXPECT_TRUE(def.isPhysical);
    EXPECT_EQ(0u, def.GetNumFallApartChunks());
    EXPECT_EQ(0u, def.GetNumFallApartRules());
}

TEST_F(PhysicalDefinitionTest, WithAModelTheInertiaIsThatOfItsScaledBox) {
    CollisionModel model(V(0.5, 0.25, 0.125));
    // The database is given the address of a local model, so the model has to outlive the Prepare
    // call.
    ObjectDatabaseTestAccess::SetCollisionModel(120, &model);
    TestPhysicalDefinition def;
    def.hasCollisionModel = true;
    def.size = 2.0;
    def.Prepare();
    // The extents are taken from the model after Prepare, so the lines below check the inertia
    // formula and not the scaling itself.
    const V e = model.GetScaledExtents();
    EXPECT_DOUBLE_EQ(12.0 * (e.y * e.y + e.z * e.z) / 12.0, def.inertia.x);
    EXPECT_DOUBLE_EQ(12.0 * (e.x * e.x + e.z * e.z) / 12.0, def.inertia.y);
    EXPECT_DOUBLE_EQ(12.0 * (e.x * e.x + e.y * e.y) / 12.0, def.inertia.z);
    // The three sides differ, so swapped axes would be noticed.
    EXPECT_NE(def.inertia.x, def.inertia.z);
}

TEST_F(PhysicalDefinitionTest, TheRuleFileIsNamedAfterTheModel) {
    // A static can be used in the lambda without being captured. It keeps its value between runs,
    // so it is cleared first.
    static std::string asked;
    asked.clear();
    PhysicalDefinition::SetFallApartRuleReader([](const std::string& path, std::vector<FallApartRule>* rules) {
        asked = path;
        rules->resize(2);
        return true;
    });
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    // The path is the model directory, the model code and ".bar". The reader's two rules are kept
    // because it returned true.
    EXPECT_EQ(dir / "mod/ab.bar", asked);
    EXPECT_EQ(2u, def.GetNumFallApartRules());
}

namespace {
// A chunk reader that answers `chunks` chunks (none without a list) and
// remembers what it was asked.
struct FakeChunks {
    // These statics outlive a test, so a test sets the values it depends on before calling
    // Prepare.
    static inline std::string directory, code;
    static inline int level = -1;
    static inline int chunks = 0;
    static inline int subSystems = 1;
    static bool Read(const std::string& modelDirectory, const std::string& modelCode, int modelLevel,
                     std::vector<FallApartChunkRecord>* out) {
        directory = modelDirectory;
        code = modelCode;
        level = modelLevel;
        // Returning false stands for a missing list, and the output is left untouched.
        if (chunks == 0) return false;
        out->resize(size_t(chunks));
        // Gives each chunk the chosen number of sub-systems. With 0 the list is empty, which
        // Prepare refuses.
        for (FallApartChunkRecord& chunk : *out)
            chunk.subSystems.assign(size_t(subSystems), 3);
        return true;
    }
};
} // namespace

// A chunk's model name is the code, the chunk number and a letter, which is C at level 0: "ab0C"
// and "ab1C". Both files must exist before Prepare, since a missing one is fatal.
TEST_F(PhysicalDefinitionTest, LevelZeroLoadsTheCModelsOfTheChunks) {
    PhysicalDefinition::SetFallApartChunkReader(FakeChunks::Read);
    FakeChunks::chunks = 2;
    FakeChunks::subSystems = 1;
    WriteModel("ab0C");
    WriteModel("ab1C");
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    EXPECT_EQ(dir / "mod", FakeChunks::directory);
    EXPECT_EQ("ab", FakeChunks::code);
    EXPECT_EQ(0, FakeChunks::level);
    ASSERT_EQ(2u, def.GetNumFallApartChunks());
    // The indices refer to the database's list of fall-apart models and start at 0, because the
    // fixture leaves that list empty after each test.
    EXPECT_EQ(0, def.fallApartChunks[0].fallApartIndex);
    EXPECT_EQ(1, def.fallApartChunks[1].fallApartIndex);
    EXPECT_NE(nullptr, ObjectDatabase::GetFallApartCollisionModel(1));
}

TEST_F(PhysicalDefinitionTest, OtherLevelsLoadTheKModels) {
    // Replaces the level 0 set by the fixture. The K file is the sole model written, so a request
    // for the C name would stop with an error.
    UseLevel(2);
    PhysicalDefinition::SetFallApartChunkReader(FakeChunks::Read);
    FakeChunks::chunks = 1;
    FakeChunks::subSystems = 1;
    WriteModel("ab0K");
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    EXPECT_EQ(2, FakeChunks::level);
    ASSERT_EQ(1u, def.GetNumFallApartChunks());
    EXPECT_EQ(0, def.fallApartChunks[0].fallApartIndex);
}

// Covers both ways to have no chunks on one definition: first no reader is installed, then a
// reader reports no list. Prepare can be repeated on the same object.
TEST_F(PhysicalDefinitionTest, WithoutAListOrAReaderThereAreNoChunks) {
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    EXPECT_EQ(0u, def.GetNumFallApartChunks());
    PhysicalDefinition::SetFallApartChunkReader(FakeChunks::Read);
    FakeChunks::chunks = 0;
    def.Prepare();
    EXPECT_EQ(0u, def.GetNumFallApartChunks());
}

TEST_F(PhysicalDefinitionTest, MoreThanTenChunksKeepTheFirstTen) {
    PhysicalDefinition::SetFallApartChunkReader(FakeChunks::Read);
    // 13 chunks are offered but models exist for the first ten alone, so trying to load an
    // eleventh would fail.
    FakeChunks::chunks = 13;
    FakeChunks::subSystems = 1;
    for (int i = 0; i < 10; ++i)
        WriteModel("ab" + std::to_string(i) + "C");
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    EXPECT_EQ(10u, def.GetNumFallApartChunks());
}

// No model file is written here. With no sub-systems the assertion comes first, which shows that
// the count is checked before the model is loaded. With one sub-system the same definition gets
// further and stops at the missing file.
TEST_F(PhysicalDefinitionTest, AChunkWithoutSubSystemsOrModelStopsTheProgram) {
    PhysicalDefinition::SetFallApartChunkReader(FakeChunks::Read);
    FakeChunks::chunks = 1;
    FakeChunks::subSystems = 0;
    TestPhysicalDefinition def(120, "ab");
    EXPECT_ASSERTION(def.Prepare(), "fallApartChunks[i].numSubSystems > 0");
    FakeChunks::subSystems = 1;
    EXPECT_FATAL(def.Prepare(), "Error loading collision model ab0C.");
}
