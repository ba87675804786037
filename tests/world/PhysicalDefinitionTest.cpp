#include <gtest/gtest.h>

#include <cstring>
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
    TestPhysicalDefinition(int exactType = 120, const char* code = "") : PhysicalDefinition(exactType, 1) {
        mass = 12.0;
        damagePoints = 50.0;
        SetModelCode(code);
    }
};

// A model directory of its own, and the database reading from it.
class PhysicalDefinitionTest : public ::testing::Test {
protected:
    PhysicalDefinitionTest() : saved(ObjectDatabase::GetDatabaseFiles()) { UseLevel(0); }
    ~PhysicalDefinitionTest() override {
        for (int i = 0;; ++i) {
            try {
                delete ObjectDatabase::GetFallApartCollisionModel(i);
            } catch (const AssertionFailed&) {
                break;
            }
        }
        ObjectDatabaseTestAccess::ClearCollisionModels();
        ObjectDatabase::UseDatabaseFiles(saved);
        PhysicalDefinition::SetFallApartRuleReader(nullptr);
    }

    void UseLevel(int level) {
        DatabaseFiles files;
        files.modelFiles = dir / "mod";
        files.collideDirectory = dir / "collide";
        files.modelLevel = level;
        ObjectDatabase::UseDatabaseFiles(files);
    }
    void WriteModel(const std::string& name) {
        CollisionMesh mesh;
        mesh.AddBox(Vector3d<float>(0, 0, 0), Vector3d<float>(0.5f, 0.25f, 0.25f), 61);
        const auto bytes = WriteCollisionModel(mesh);
        std::filesystem::create_directories(dir.Path() / "collide");
        std::ofstream(dir / ("collide/" + name + ".col"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteModelFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir.Path() / "mod");
        dir.Write("mod/" + name, text);
    }
    // A chunk file: scale, centre and the sub-systems.
    static std::string Chunk(const char* centre, const char* subSystems) {
        return std::string("scale: 1.0\ncentre: ") + centre + "\nsubsystems: " + subSystems + "\n";
    }

    TempDir dir;
    ObjectDatabaseSandbox sandbox;
    DatabaseFiles saved;
};

} // namespace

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
    def.inverseMass = 7.0;
    def.inertia = V(3, 4, 5);
    def.numSubTypes = 3;
    def.hasWeapons = true;
    def.weaponMounts[4].weaponType = 2;
    def.weaponMounts[4].primary = false;
    def.weaponMounts[4].muzzles[3] = V(0.1, 0.2, 0.3);
    def.weaponMounts[4].muzzleInUse[3] = 1;
    def.weaponMounts[4].directions[1] = V(0, 0, 1);
    def.light.kind = 3;
    def.numSpriteLights = 2;
    def.spriteLights[1].position = V(1, 2, 3);
    def.spriteLights[1].light.second = Vector3d<float>(0.5f, 0.25f, 1);
    def.fallsApart = true;
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    EXPECT_EQ(0, std::strcmp("ab", reinterpret_cast<const char*>(image.Bytes() + 153)));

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
    EXPECT_EQ(-1, copy.weaponMounts[5].weaponType);
    EXPECT_EQ(3u, copy.light.kind);
    EXPECT_EQ(2u, copy.numSpriteLights);
    EXPECT_TRUE(copy.spriteLights[1].position == V(1, 2, 3));
    EXPECT_EQ(0.25f, copy.spriteLights[1].light.second.y);
    EXPECT_TRUE(copy.fallsApart);
}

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
    writer.Put<uint32_t>(PhysicalDefinition::OFFSET_SPRITE_LIGHT_COUNT, 21);
    PhysicalDefinition copy(121, 2);
    EXPECT_FATAL(copy.CopyFrom(image.Reader()), "Invalid sprite light count 21");
}

TEST_F(PhysicalDefinitionTest, WithoutAModelTheInertiaIsThatOfTheDefaultCube) {
    TestPhysicalDefinition def;
    def.Prepare();
    EXPECT_TRUE(def.inertia == V(0.5, 0.5, 0.5));
    EXPECT_EQ(1.0 / 12.0, def.inverseMass);
    EXPECT_EQ(1.0 / 50.0, def.inverseDamagePoints);
    EXPECT_TRUE(def.isPhysical);
    EXPECT_EQ(0u, def.GetNumFallApartChunks());
    EXPECT_EQ(0u, def.GetNumFallApartRules());
}

TEST_F(PhysicalDefinitionTest, WithAModelTheInertiaIsThatOfItsScaledBox) {
    CollisionModel model(V(0.5, 0.25, 0.125));
    ObjectDatabaseTestAccess::SetCollisionModel(120, &model);
    TestPhysicalDefinition def;
    def.hasCollisionModel = true;
    def.size = 2.0;
    def.Prepare();
    const V e = model.GetScaledExtents();
    EXPECT_DOUBLE_EQ(12.0 * (e.y * e.y + e.z * e.z) / 12.0, def.inertia.x);
    EXPECT_DOUBLE_EQ(12.0 * (e.x * e.x + e.z * e.z) / 12.0, def.inertia.y);
    EXPECT_DOUBLE_EQ(12.0 * (e.x * e.x + e.y * e.y) / 12.0, def.inertia.z);
    EXPECT_NE(def.inertia.x, def.inertia.z);
}

TEST_F(PhysicalDefinitionTest, TheRuleFileIsNamedAfterTheModel) {
    static std::string asked;
    asked.clear();
    PhysicalDefinition::SetFallApartRuleReader([](const std::string& path, std::vector<FallApartRule>& rules) {
        asked = path;
        rules.resize(2);
        return true;
    });
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    EXPECT_EQ(dir / "mod/ab.bar", asked);
    EXPECT_EQ(2u, def.GetNumFallApartRules());
}

TEST_F(PhysicalDefinitionTest, LevelZeroReadsTheUListAndLoadsTheCModels) {
    WriteModelFile("abU.chl", "chunks 2 abA.txt abB.txt\n");
    WriteModelFile("abH.chl", "chunks 1 abA.txt\n");
    WriteModelFile("abA.txt", Chunk("0.2 0.0 -0.1", "2 sub 3 sub 7"));
    WriteModelFile("abB.txt", Chunk("-0.2 0.5 0.1", "1 sub -4"));
    WriteModel("ab0C");
    WriteModel("ab1C");
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    ASSERT_EQ(2u, def.GetNumFallApartChunks());
    const FallApartChunk& first = def.fallApartChunks[0];
    EXPECT_EQ("ab0", first.name);
    EXPECT_EQ(1.0, first.scale);
    EXPECT_EQ(double(0.2f), first.centre.x);
    EXPECT_EQ(double(-0.1f), first.centre.z);
    EXPECT_EQ((std::vector<int32_t>{3, 7}), first.subSystems);
    EXPECT_EQ(0, first.fallApartIndex);
    EXPECT_EQ("ab1", def.fallApartChunks[1].name);
    EXPECT_EQ((std::vector<int32_t>{-4}), def.fallApartChunks[1].subSystems);
    EXPECT_EQ(1, def.fallApartChunks[1].fallApartIndex);
    EXPECT_NE(nullptr, ObjectDatabase::GetFallApartCollisionModel(1));
}

TEST_F(PhysicalDefinitionTest, OtherLevelsReadTheHListAndLoadTheKModels) {
    UseLevel(2);
    WriteModelFile("abU.chl", "chunks 2 abA.txt abB.txt\n");
    WriteModelFile("abH.chl", "chunks 1 abA.txt\n");
    WriteModelFile("abA.txt", Chunk("0 0 0", "1 sub 3"));
    WriteModel("ab0K");
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    ASSERT_EQ(1u, def.GetNumFallApartChunks());
    EXPECT_EQ(0, def.fallApartChunks[0].fallApartIndex);
}

TEST_F(PhysicalDefinitionTest, ACountOfZeroGivesNoChunksWhateverFollows) {
    WriteModelFile("abU.chl", "chunks 0 abA.txt\n");
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    EXPECT_EQ(0u, def.GetNumFallApartChunks());
}

TEST_F(PhysicalDefinitionTest, ChunkNamesCarryTheirIndexInFull) {
    std::string list = "chunks 13";
    for (int i = 0; i < 13; ++i)
        list += " c.txt";
    WriteModelFile("abU.chl", list);
    WriteModelFile("c.txt", Chunk("0 0 0", "1 sub 1"));
    for (int i = 0; i < 10; ++i)
        WriteModel("ab" + std::to_string(i) + "C");
    TestPhysicalDefinition def(120, "ab");
    def.Prepare();
    // The rules name chunks 0 to 9: the rest of the list is left out.
    ASSERT_EQ(10u, def.GetNumFallApartChunks());
    EXPECT_EQ("ab3", def.fallApartChunks[3].name);
    EXPECT_EQ("ab9", def.fallApartChunks[9].name);
    EXPECT_EQ("ab12", "ab" + std::to_string(12)); // as the names are made
}

TEST_F(PhysicalDefinitionTest, BadChunkFilesAreClearErrors) {
    TestPhysicalDefinition def(120, "ab");
    WriteModelFile("c.txt", Chunk("0 0 0", "0"));
    WriteModelFile("abU.chl", "chunks 1 c.txt");
    EXPECT_ASSERTION(def.Prepare(), "fallApartChunks[i].numSubSystems > 0");
    WriteModelFile("abU.chl", "chunks 1 missing.txt");
    EXPECT_ASSERTION(def.Prepare(), "chi.is_open()");
    const struct {
        const char* list;
        const char* chunk;
        const char* message;
    } cases[] = {
        {"chunks 1 ../c.txt", "", "lies outside the model directory"},
        {"chunks 1 sub/c.txt", "", "lies outside the model directory"},
        {"chunks 1 c.txt", "scale: 1 centre: 0 0", "ends before the centre"},
        {"chunks 1 c.txt", "scale: x", "is not a number"},
        {"chunks 1 c.txt", "scale: 1 centre: 0 0 0 n: 3 s 1 s 2", "ends before the label"},
        {"chunks -1", "", "is not a count"},
        {"chunks", "", "ends before the chunk count"},
    };
    for (const auto& c : cases) {
        WriteModelFile("abU.chl", c.list);
        WriteModelFile("c.txt", c.chunk);
        EXPECT_FATAL(def.Prepare(), c.message);
    }
    WriteModelFile("abU.chl", "chunks 1 " + std::string(100, 'x'));
    EXPECT_FATAL(def.Prepare(), "name is longer than 99 characters");
}

TEST_F(PhysicalDefinitionTest, AChunkModelThatCannotBeLoadedStopsTheProgram) {
    WriteModelFile("abU.chl", "chunks 1 c.txt");
    WriteModelFile("c.txt", Chunk("0 0 0", "1 s 1"));
    TestPhysicalDefinition def(120, "ab");
    EXPECT_FATAL(def.Prepare(), "Error loading collision model ab0C.");
}
