// The definition files: what the generator writes, what the loader reads
// back and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "objects/Weapon.h"
#include "platform/archive/Archive.h"
#include "platform/sys/Files.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/StartedGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/platform/FailingSave.h"
#include "tools/sampledata/SampleData.h"
#include "world/GeneratedContent.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace fs = std::filesystem;

namespace {

// Definitions of the record sizes the exact types' classes have.
template <unsigned SIZE>
class SizedMoveable : public MoveableDefinition {
public:
    using MoveableDefinition::MoveableDefinition;
    // The loader compares the size stored in the file with that of the registered definition, so
    // SIZE has to be the record size of the exact type the object is built with, such as 12920 for
    // type 34.
    unsigned GetSize() const override { return SIZE; }
};

class SizedLocation : public LocationDefinition {
public:
    using LocationDefinition::LocationDefinition;
    // In these tests this is the 136-byte record of exact type 11, the number that the size sums
    // and RecordOf count on.
    unsigned GetSize() const override { return LocationDefinition::RECORD_SIZE; }
};

template <unsigned SIZE>
class SizedWeapon : public WeaponDefinition {
public:
    using WeaponDefinition::WeaponDefinition;
    unsigned GetSize() const override { return SIZE; }
};

// The result is dereferenced without a check, so the file has to exist and be readable; callers
// run the generator or write the file first.
std::vector<uint8_t> ReadAll(const fs::path& path) { return *plat::ReadWholeFile(path.string()); }

// A file left read-only by MakeReadOnly gets its owner write bit back first, since opening it for
// writing would otherwise fail. It stays writable afterwards, so a test that wants the loader to
// keep the new bytes of a generated file calls MakeReadOnly again.
void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
    if (fs::exists(path))
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    // Truncation matters when the new image is shorter than the old one: no tail of the old file
    // may remain. The stream is a temporary, so the file is flushed and closed when this statement
    // ends.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes the write bits from owner, group and others alike and leaves the read bits as they are.
void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// Copies the four bytes out because a word in the image need not be aligned. The value is taken in
// the machine's own byte order, and there is no range check: at + 4 must not pass the end.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
}

// A game directory with the string tables and the hyperspace tables, and a
// few definitions registered: the player's fighter, the energy beam and the
// story commander.
class DefinitionFiles : public ::testing::Test {
protected:
    // dir is declared before files, so the directory exists when GeneratorDirectory fills it and
    // answers the paths to use.
    DefinitionFiles() : files(GeneratorDirectory(dir.Path())) {}
    // The destructor's body runs before the members are destroyed, so the database is released
    // while the definitions and the sandbox still exist.
    ~DefinitionFiles() override { ObjectDatabase::ReleaseDatabase(); }

    fs::path Data(const char* name) const { return dir.Path() / "data" / name; }
    // Uses the files member as it stands at the call, so a test that wants another data path or
    // the switch points setting changes it beforehand.
    void Load() { ObjectDatabase::LoadDatabase(files); }

    TempDir dir;
    DatabaseFiles files;
    // Declared before the definitions, so it is set up before they are constructed and goes away
    // after them.
    ObjectDatabaseSandbox sandbox;
    // The arguments are the exact type and the definition id: 34 is the type that error messages
    // name, and 511000 is what FindDefinitionById looks for.
    SizedMoveable<12920> fighter{34, 511000};
    SizedLocation beam{11, 300001};
    SuperiorDefinition story{141, 881002};
};

TEST_F(DefinitionFiles, WhatIsGeneratedIsReadBack) {
    Load();
    const std::vector<uint8_t> bytes = ReadAll(Data("objects.def"));
    // The header word is the sum of the record sizes XOR the number of exact types. Here 12920 +
    // 136 + 48 = 13104, and 13104 ^ 142 = 13246.
    EXPECT_EQ((12920u + 136 + 48) ^ 142, WordAt(bytes, 0));
    // After the four-byte header come eight bytes for each of the 142 exact types, also for those
    // with no definition, whose record is empty. That makes 4 + 1136 + 13104 = 14244 bytes.
    EXPECT_EQ(4 + 142 * 8 + 12920 + 136 + 48, bytes.size());

    EXPECT_EQ(FIGHTER_CLASS, fighter.objectClass);
    EXPECT_EQ(AI_FIGHTER_TEST_CONTROLLER_CLASS, fighter.aiControllerClass);
    EXPECT_EQ(10.3, fighter.size);
    EXPECT_EQ(5.15, fighter.halfSize); // prepared
    EXPECT_EQ(FACTION_CLASS, story.subordinateClass);
    EXPECT_EQ(BEAM_COLLISION, beam.collisionType);
    EXPECT_TRUE(beam.isLocationThing);
    EXPECT_EQ(&fighter, ObjectDatabase::FindDefinitionById(511000));
    EXPECT_EQ(nullptr, ObjectDatabase::FindDefinitionById(511001));
}

TEST_F(DefinitionFiles, AStoredMotionLimitIsThePerSecondValueOverSixteen) {
    Load();
    // Listed in the same order as the members in stored, which puts the Z strength before Y.
    // Division by sixteen is exact in binary for these numbers, so they can be compared with
    // EXPECT_EQ: 180 / 16 = 11.25 and 140 / 16 = 8.75.
    const double perSecond[] = {180, 110, 120, 25, 25, 25, 2, 140};
    const double stored[] = {fighter.maxYawRate,   fighter.maxPitchRate, fighter.maxRollRate,
                             fighter.jetStrengthX, fighter.jetStrengthZ, fighter.jetStrengthY,
                             fighter.baseMaxAcceleration, fighter.baseMaxSpeed};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(perSecond[i] / 16, stored[i]) << i;
    EXPECT_EQ(11.25, fighter.maxYawRate);
    EXPECT_EQ(8.75, fighter.GetSpeedLimit(3));
}

TEST_F(DefinitionFiles, TwoDefinitionsWithOneIdStopBeforeAnyFileIsWritten) {
    // The exact type differs from the fighter's and the id is the same, so it is the id alone that
    // clashes.
    SizedMoveable<12920> twin{39, 511000};
    EXPECT_FATAL(Load(), "We got a problem");
    // The check for duplicates has to come before the writing; otherwise a failed start would
    // leave an objects.def behind.
    EXPECT_FALSE(fs::exists(Data("objects.def")));
}

TEST_F(DefinitionFiles, WhatTheRegistriesLackIsNamed) {
    const std::vector<std::string> missing = ObjectDatabase::MissingRegistrations();
    ASSERT_FALSE(missing.empty());
    // The fixture registers exact types 11, 34 and 141, the last of the table, so the gaps are the
    // three ranges around them, each reported with both ends included.
    EXPECT_EQ("definitions of exact types 0-10, 12-33, 35-140", missing[0]);
    EXPECT_EQ("thing classes 0-36", missing[1]);
}

// A definition file that is read-only is used as it stands: the tests below
// change one and let the loader find what they changed.
class TamperedObjectFile : public DefinitionFiles {
protected:
    // Generates the files as a start would (the definitions not yet
    // prepared), then changes objects.def.
    void Tamper(const std::function<void(std::vector<uint8_t>&)>& change) {
        // The paths must be set before the generator runs. Changing the bytes comes next and the
        // write protection last, because a writable objects.def would be generated anew by Load
        // and the change lost.
        ObjectDatabase::UseDatabaseFiles(files);
        ObjectDatabase::WriteDefinitionFiles();
        std::vector<uint8_t> bytes = ReadAll(Data("objects.def"));
        change(bytes);
        WriteAll(Data("objects.def"), bytes);
        MakeReadOnly(Data("objects.def"));
    }
    // Offset of the record of an exact type (types before it are empty
    // except 11).
    static size_t RecordOf(int type) {
        // Steps over the header, then over the eight-byte head of each earlier type and the 136
        // bytes of type 11. For type 34 this gives 4 + 34 * 8 + 136 = 412 for the head and 420 for
        // the record. The record of type 34 itself is not counted, so the answer holds for types
        // up to 34.
        size_t at = 4;
        for (int t = 0; t < type; ++t)
            at += 8 + (t == 11 ? 136 : 0);
        return at + 8;
    }
};

TEST_F(TamperedObjectFile, AChangedHeaderIsRefusedBeforeAnyRecord) {
    // One flipped bit is enough, as the header must equal the value computed from the sizes. The
    // records stay intact, so nothing else can cause the refusal.
    Tamper([](std::vector<uint8_t>& bytes) { bytes[0] ^= 1; });
    EXPECT_FATAL(Load(), "Invalid object database file!");
}

TEST_F(TamperedObjectFile, ARecordSizeThatDiffersNamesItsType) {
    // The word just before a record is its size, and the checksum stands four bytes earlier.
    // Flipping bit 3 in the low byte turns 12920 into 12912, while the header still matches the
    // registered definitions; the message can therefore name the type.
    Tamper([](std::vector<uint8_t>& bytes) { bytes[RecordOf(34) - 4] ^= 8; });
    EXPECT_FATAL(Load(), "Data size mis-match reading object data for type 34");
}

TEST_F(TamperedObjectFile, AChangedValueFailsItsTypesChecksum) {
    // The change lies inside the record, beyond the first slot that the checksum skips. Header and
    // size word stay correct, so the load gets as far as comparing checksums.
    Tamper([](std::vector<uint8_t>& bytes) { bytes[RecordOf(34) + LocationDefinition::OFFSET_SIZE + 7] ^= 0x10; });
    EXPECT_FATAL(Load(), "Checksum mis-match reading object data for type 34");
}

TEST_F(TamperedObjectFile, TheFirstSlotAndTheDefinitionIdAreNotLookedAt) {
    Tamper([](std::vector<uint8_t>& bytes) {
        // Neither change makes the load fail, so the checksum leaves both places out. The id in
        // memory remains the one given to the constructor, not the altered one in the file.
        bytes[RecordOf(34)] = 0x5A;
        bytes[RecordOf(34) + ObjectDefinition::OFFSET_DEFINITION_ID] ^= 0xFF;
    });
    Load();
    EXPECT_EQ(511000, fighter.definitionId);
}

TEST_F(TamperedObjectFile, AReadOnlyFileIsNotRegenerated) {
    Tamper([](std::vector<uint8_t>&) {});
    fighter.size = 99; // what the generator would set again
    Load();
    EXPECT_EQ(10.3, fighter.size);
}

TEST_F(TamperedObjectFile, ATruncatedFileIsAClearError) {
    // The file shrinks from 14244 to 14144 bytes. The last type takes 8 + 48 of the lost 100, and
    // the other 44 are heads of empty types: the cut falls in the middle of the head of type 135,
    // after its checksum.
    Tamper([](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() - 100); });
    EXPECT_FATAL(Load(), "objects.def is truncated");
}

TEST_F(DefinitionFiles, AReadOnlyDirectoryKeepsItsFiles) {
    ObjectDatabase::UseDatabaseFiles(files);
    ObjectDatabase::WriteDefinitionFiles(); // as a start in a writable directory would
    std::vector<uint8_t> regions = ReadAll(Data("region.def"));
    // The region file has an eight-byte header followed by records of equal size, each starting
    // with the nebula name. Six bytes are copied so that the terminating zero goes along with the
    // five characters.
    std::memcpy(regions.data() + 8 + 3 * SpaceRegionDefinition::RECORD_SIZE, "#kept", 6);
    WriteAll(Data("region.def"), regions);
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Here the directory loses its write permission while the files in it keep theirs. The loader
    // has to take that as a reason to use the files as they stand, or the name would be generated
    // over.
    fs::permissions(dir.Path() / "data", writable, fs::perm_options::remove);
    Load();
    // Given back before the check, since entries of a directory without write permission cannot be
    // removed when the test cleans up.
    fs::permissions(dir.Path() / "data", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_STREQ("#kept", SpaceRegionDef(3).nebulaName);
}

TEST_F(DefinitionFiles, AFileThatCannotBeWrittenIsReportedNotReplacedByAnOldOne) {
    // The generator does not create the missing directory; the failed write stops the start
    // instead of letting it go on to read.
    files.dataPath = (dir.Path() / "no such directory").string();
    EXPECT_FATAL(Load(), "Unable to write");
}

// A start that finds no room to write a definition file stops, naming it,
// and the file it found is there as it was for the next start.
TEST_F(DefinitionFiles, AFileWrittenWithNoRoomStopsTheStartAndKeepsTheOldFile) {
    fs::create_directories(Data("objects.def").parent_path());
    const std::vector<uint8_t> old = {'a', 'n', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    WriteAll(Data("objects.def"), old);
    // This local listing hides the fixture's member of the same name inside the test body; Load
    // still uses the member. It is compared with a second listing at the end, which would show a
    // partly written file left beside the old one.
    const std::vector<std::string> files = plat::ListDirectory(Data("objects.def").parent_path().string());
    const SaveAnswer answer = SaveInTrouble(
        SaveTrouble::NoRoom, Data("objects.def").parent_path().string(), Data("objects.def").string(),
        [&] {
            // Answers false just when Load stops with "Unable to write". A start that goes
            // through, or one that stops with another message, answers true and so does not pass
            // for the expected refusal.
            try {
                Load();
            } catch (const AssertionFailed& e) {
                return e.message.find("Unable to write") == std::string::npos;
            }
            return true;
        },
        old.size());
    EXPECT_EQ(SaveAnswer::Refused, answer);
    EXPECT_EQ(old, ReadAll(Data("objects.def")));
    EXPECT_EQ(files, plat::ListDirectory(Data("objects.def").parent_path().string()));
}

TEST_F(DefinitionFiles, WeaponsFileOfTwelveDefinitions) {
    std::vector<std::unique_ptr<WeaponDefinition>> weapons;
    for (int type = 0; type < NUMBER_OF_WEAPON_TYPES; ++type) {
        // The class is picked by the record size in the content table, so that GetSize agrees with
        // what the generator writes. Sizes other than 36, 64 and 72 are taken to be 40.
        const unsigned size = WeaponTypeContent(type).recordSize;
        if (size == 36)
            weapons.push_back(std::make_unique<SizedWeapon<36>>(type, -1));
        else if (size == 64)
            weapons.push_back(std::make_unique<SizedWeapon<64>>(type, -1));
        else if (size == 72)
            weapons.push_back(std::make_unique<SizedWeapon<72>>(type, -1));
        else
            weapons.push_back(std::make_unique<SizedWeapon<40>>(type, -1));
    }
    Load();
    const std::vector<uint8_t> bytes = ReadAll(Data("weapons.def"));
    // The records add up to 528 bytes. With the four-byte header and a four-byte head for each of
    // the twelve weapons the file has 4 + 48 + 528 = 580 bytes, and its header is 528 ^ 12 = 540.
    EXPECT_EQ(580u, bytes.size());
    EXPECT_EQ(540u, WordAt(bytes, 0));
    const WeaponDefinition& plasma = *weapons[0];
    EXPECT_EQ(6, plasma.rechargePerCycle);
    EXPECT_EQ(4, plasma.refireCycles);
    EXPECT_EQ(600, plasma.maxEnergy);
    EXPECT_EQ(1, plasma.projectileType);
    EXPECT_EQ(8, weapons[9]->weaponType); // the second beam reports the first's type
    EXPECT_EQ(1, weapons[2]->refireCycles);
    EXPECT_EQ(9, weapons[7]->refireCycles);
    EXPECT_EQ(-1, weapons[11]->fireSound);

    // No checksum: a changed value is accepted, a short file is not.
    std::vector<uint8_t> changed = bytes;
    // Skips the file header and the head of weapon 0, then changes the lowest byte of its maximum
    // energy.
    changed[4 + 4 + WeaponDefinition::OFFSET_MAX_ENERGY] = 7;
    WriteAll(Data("weapons.def"), changed);
    // Without the write protection the next Load would generate the file again and put 600 back.
    MakeReadOnly(Data("weapons.def"));
    Load();
    // 600 is 0x258. Its low byte is replaced by 7 and the upper part, 512, remains, so the value
    // read is 519.
    EXPECT_EQ(7 + (600 & ~0xFF), plasma.maxEnergy);
    // Twenty bytes go missing at the end, less than the smallest record, so the cut falls inside
    // the last weapon's record.
    changed.resize(560);
    WriteAll(Data("weapons.def"), changed);
    MakeReadOnly(Data("weapons.def"));
    EXPECT_FATAL(Load(), "weapons.def is truncated");
}

TEST_F(DefinitionFiles, RegionRecordsWithTheirLights) {
    // Hyperspace's background gets a lights file too: it is not used.
    const std::string hyperspaceBackground = SpaceRegionBackgroundName(0);
    WriteAll(dir.Path() / "mod" / (hyperspaceBackground + ".nli"),
             LightsFileImage({{1, 1, 1, 1}}, {{0, 0, 1}}));
    // Region 5's background declares five lights: three are taken.
    std::vector<LightColor> five(5, LightColor{0.5f, 0.5f, 0.5f, 1});
    std::vector<Vector3d<double>> directions(5, Vector3d<double>(1, 0, 0));
    // Marks the third light, so that the check after loading can tell that the first three lights
    // are kept, in their order.
    five[2].red = 0.25f;
    WriteAll(dir.Path() / "mod" / (SpaceRegionBackgroundName(5) + ".nli"), LightsFileImage(five, directions));
    // Region 6 is left without a lights file. That is no error: it loads with zero lights.
    fs::remove(dir.Path() / "mod" / (SpaceRegionBackgroundName(6) + ".nli"));
    Load();

    // 172 records of 928 bytes make 159616, after a header of eight bytes.
    EXPECT_EQ(8u + 159616u, ReadAll(Data("region.def")).size());
    EXPECT_EQ(0u, SpaceRegionDef(0).numberOfLights);
    EXPECT_EQ(3u, SpaceRegionDef(5).numberOfLights);
    EXPECT_EQ(0.25f, SpaceRegionDef(5).lightColors[2].red);
    EXPECT_EQ(0u, SpaceRegionDef(6).numberOfLights);
    EXPECT_EQ(3u, SpaceRegionDef(7).numberOfLights); // the sample key, fill and back lights
    EXPECT_STREQ("neb2", SpaceRegionDef(47).nebulaName);
    EXPECT_FALSE(SpaceRegionDef(2).hasJumpGate);
    EXPECT_TRUE(SpaceRegionDef(1).hasJumpGate);
    EXPECT_EQ(-1, SpaceRegionDef(6).planets[0].subType);
    EXPECT_EQ(53, SpaceRegionDef(8).planets[0].subType);
    // The spin rate is divided by sixteen like the motion limits of the fighter.
    EXPECT_DOUBLE_EQ(1.0 / 180 / 16, SpaceRegionDef(8).planets[0].spinRate);
    for (int region = 0; region < NUMBER_OF_SPACE_REGIONS; ++region)
        EXPECT_LE(std::strlen(SpaceRegionDef(region).nebulaName), 9u);

    // Region 2 is generated without a jump gate. Setting the id has to turn the flag on as well,
    // or the two fields would contradict each other.
    ObjectDatabase::SetRegionJumpGateId(2, ObjId(77));
    EXPECT_TRUE(SpaceRegionDef(2).hasJumpGate);
    EXPECT_EQ(ObjId(77), SpaceRegionDef(2).jumpGateId);
}

TEST_F(DefinitionFiles, SwitchPointsFileWithAWrongCountStopsTheStart) {
    // The file is looked at when this setting is on, so the wrong count would otherwise go
    // unnoticed.
    files.readSwitchPoints = true;
    plat::Archive ar("SwitchPoints.lod");
    // The first number has to be the number of exact types, 142; one less is enough to stop the
    // start.
    ar.WriteI32(141);
    const std::vector<uint8_t>& bytes = ar.Bytes();
    std::ofstream(Data("SwitchPoints.lod"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_FATAL(Load(), "Invalid SwitchPoints.def file:  141, 142");
}

TEST_F(DefinitionFiles, SwitchPointsFileReplacesTheGeneratedValuesWhenAsked) {
    plat::Archive ar("SwitchPoints.lod");
    // This is the number of exact types and not the number of entries: two entries follow and the
    // file is accepted.
    ar.WriteI32(142);
    for (int id : {511000, 999999}) { // the fighter, then an id nobody has
        ar.WriteI32(id);
        // The nine floats run from 0.25 to 2.25 in steps of 0.25, so a value tells its place in
        // the entry: the first model switch point is 0.25, and the last texture switch point is
        // the ninth float, 2.25.
        for (int i = 0; i < 9; ++i)
            ar.WriteF32(0.25f * static_cast<float>(i + 1));
        ar.WriteString("Fighter Mk I");
    }
    const std::vector<uint8_t>& bytes = ar.Bytes();
    std::ofstream(Data("SwitchPoints.lod"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Load();
    EXPECT_EQ(2.0f, fighter.modelSwitchPoints[0]); // the setting is off: generated
    // The first load is released before the second, which has to start from the generated values
    // and then put those of the file over them. The entry with the unknown id must not stop it.
    ObjectDatabase::ReleaseDatabase();
    files.readSwitchPoints = true;
    Load();
    EXPECT_EQ(0.25f, fighter.modelSwitchPoints[0]);
    EXPECT_EQ(2.25f, fighter.textureSwitchPoints[3]);
}

TEST(ExactTypeContent, TheValuesTheDesignFixes) {
    const PhysicalContent& beacon = *PhysicalTypeContent(118);
    // This is the largest finite float, held in a double. The gate's damage points below are the
    // largest finite double, so the two must not be exchanged for each other.
    EXPECT_EQ(3.4028234663852886e38, beacon.mass);
    EXPECT_EQ(3.4028234663852886e38, beacon.damagePoints);
    EXPECT_FALSE(beacon.hasCollisionModel);
    const PhysicalContent& gate = *PhysicalTypeContent(58);
    EXPECT_STREQ("jpg01", gate.modelCode);
    EXPECT_EQ(1.7976931348623157e308, gate.damagePoints);
    EXPECT_TRUE(gate.hasCollisionModel);
    EXPECT_EQ(169, PhysicalTypeContent(74)->numSubTypes);
    const PhysicalContent& fighter = *PhysicalTypeContent(34);
    EXPECT_EQ(5000, fighter.mass);
    EXPECT_EQ(200, fighter.damagePoints);
    EXPECT_EQ(5, fighter.numSubTypes);
    EXPECT_EQ(0.0871f, SwitchPointsOf(34).model[2]);
    EXPECT_EQ(1000, PhysicalTypeContent(35)->mass);
    // 141 lies inside the table, and so does 11, yet neither has physical content. Callers have to
    // expect a null pointer for a valid exact type, as the loop below does.
    EXPECT_EQ(nullptr, PhysicalTypeContent(141));
    EXPECT_EQ(nullptr, PhysicalTypeContent(11));
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type)
        if (const PhysicalContent* physical = PhysicalTypeContent(type)) {
            EXPECT_GT(physical->mass, 0) << type;
            EXPECT_GT(physical->damagePoints, 0) << type;
            EXPECT_LT(std::strlen(physical->modelCode), 20u) << type;
            EXPECT_GE(ExactTypeContent(type).recordSize, 7576u) << type;
        }
}

TEST(ExactTypeContent, TheTablesRecordSizesMakeTheCompleteFile) {
    uint32_t sum = 0;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        EXPECT_EQ(type, ExactTypeContent(type).exactType);
        sum += ExactTypeContent(type).recordSize;
    }
    // The sizes add up to 1478440, and 1478440 ^ 142 = 1478566. The two numbers share a set bit,
    // so adding instead of XOR would give 1478582.
    EXPECT_EQ(1478566u, sum ^ NUMBER_OF_EXACT_TYPES);
    // 4 + 142 * 8 + 1478440 = 1479580, the size the generated file is held to further down.
    EXPECT_EQ(1479580u, 4 + NUMBER_OF_EXACT_TYPES * 8 + sum);
    uint32_t weapons = 0;
    for (int type = 0; type < NUMBER_OF_WEAPON_TYPES; ++type)
        weapons += WeaponTypeContent(type).recordSize;
    EXPECT_EQ(540u, weapons ^ NUMBER_OF_WEAPON_TYPES);
}

// Writes objects.def from the program's own definitions into a directory,
// in a child process: the generator fills the definitions as a start does,
// and this process keeps them as they are. Answers whether it was written.
bool GenerateProgramsObjectsFile(const fs::path& dataPath) {
    const pid_t pid = ForkEndingWithTestProgram();
    if (pid == 0) {
        // Stays 1 until the generator has returned, so an exception caught below ends the child
        // with a failure code.
        int code = 1;
        try {
            DatabaseFiles files;
            files.dataPath = dataPath.string();
            ObjectDatabase::UseDatabaseFiles(files);
            ObjectDatabase::BuildObjectDefinitions();
            code = 0;
        } catch (...) {
        }
        // Ends the child on the spot, without running exit handlers or flushing buffered output
        // copied from the parent. Returning instead would let the child carry on with the
        // remaining tests.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A failed fork gives -1. The status might then still be 0, which reads as a normal exit with
    // code 0, so the pid has to be tested too.
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(GeneratedObjectsFile, HoldsEveryDefinitionOfTheProgramAtItsRecordSize) {
    TempDir dir;
    fs::create_directories(dir.Path() / "data");
    ASSERT_TRUE(GenerateProgramsObjectsFile(dir.Path() / "data"));
    const std::vector<uint8_t> bytes = ReadAll(dir.Path() / "data" / "objects.def");

    EXPECT_EQ(1479580u, bytes.size());
    EXPECT_EQ(1478566u, WordAt(bytes, 0));
    // Walks the file by its own size words: each type has a checksum, a size and then that many
    // bytes, and the next head follows directly.
    size_t at = 4;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        SCOPED_TRACE(type);
        // A fatal check, as is the one on the record below: a wrong size would otherwise make the
        // walk read past the end of the buffer.
        ASSERT_LE(at + 8, bytes.size());
        const uint32_t size = WordAt(bytes, at + 4);
        EXPECT_EQ(ExactTypeContent(type).recordSize, size);
        ASSERT_LE(at + 8 + size, bytes.size());
        // An empty type has no first slot to leave out, and size - 4 would wrap round to a huge
        // length. For the others the checksum covers the record from its fifth byte on.
        if (size > 0) {
            EXPECT_EQ(ObjectDatabase::DataChecksum(bytes.data() + at + 8 + 4, size - 4), WordAt(bytes, at));
        }
        at += 8 + size;
    }
    // The walk must end exactly at the end of the file, with no bytes left over.
    EXPECT_EQ(bytes.size(), at);
}

} // namespace

namespace {

// The sample network, as the sample directory holds it.
struct SampleNetwork {
    // The tests hold this in function-local statics, so the large tables stay off the stack and a
    // test that alters its network does not disturb the others.
    SampleNetwork() { sampledata::BuildHyperspaceNetwork(beacons, distances, normalization); }
    std::vector<uint8_t> BeaconBytes() const { return BeaconFile::Image(beacons); }
    HyperspaceBeaconDefinition beacons[NUMBER_OF_SPACE_REGIONS];
    TravelDistanceTable distances;
    double normalization = 0;
};

TEST(SampleHyperspaceNetwork, LinksGoBothWaysAndEveryRouteArrives) {
    static SampleNetwork network;
    std::string error;
    EXPECT_TRUE(BeaconFile::CheckRoutes(network.beacons, network.distances, error)) << error;
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        const HyperspaceBeaconDefinition& beacon = network.beacons[i];
        EXPECT_EQ(i, beacon.regionId);
        for (int l = 0; l < beacon.numberOfLinks; ++l) {
            const HyperspaceBeaconDefinition& other = network.beacons[beacon.links[l]];
            // For a link from i, the linked beacon must list i among its own links. std::find
            // answers the end of the used part when it does not.
            EXPECT_NE(other.links + other.numberOfLinks, std::find(other.links, other.links + other.numberOfLinks, i))
                << i << " -> " << beacon.links[l];
        }
    }
}

// The mission sends the human formation that waits in the combat start's
// region 54 to region 8: the two beacons stand side by side in hyperspace,
// linked, so the journey takes minutes.
TEST(SampleHyperspaceNetwork, TheStartRegionsBeaconStandsBesideTheMissionRegions) {
    static SampleNetwork network;
    constexpr int START = 54, MISSION = 8;
    const Vector3d<double> apart = network.beacons[START].position - network.beacons[MISSION].position;
    // The positions are still in the units of the file, so the length is scaled here before it is
    // compared.
    EXPECT_LT(apart.Length() * HyperspaceBeaconDefinition::HYPERSPACE_SCALING_CONSTANT, 20000.0);
    EXPECT_GT(apart.Length(), 0.0);
    const auto linked = [&](int from, int to) {
        const HyperspaceBeaconDefinition& b = network.beacons[from];
        return std::find(b.links, b.links + b.numberOfLinks, to) != b.links + b.numberOfLinks;
    };
    EXPECT_TRUE(linked(START, MISSION));
    EXPECT_TRUE(linked(MISSION, START));
    // For these two linked regions the table has to hold the straight distance between the
    // beacons, in the same unscaled units.
    EXPECT_DOUBLE_EQ(apart.Length(), network.distances[START][MISSION]);
}

TEST(BeaconFile, BadRecordsAreRefusedWithTheirReason) {
    static SampleNetwork network;
    struct Case {
        const char* what;
        std::function<void(HyperspaceBeaconDefinition*)> change;
        const char* reason;
    };
    // Each case breaks one rule, and the reason must name the region at fault. Region numbers run
    // from 0 to 171, which makes 172 the first one past the table.
    const Case cases[] = {
        {"foreign record", [](HyperspaceBeaconDefinition* b) { b[5].regionId = 6; }, "record 5 belongs to region 6"},
        {"too many links", [](HyperspaceBeaconDefinition* b) { b[7].numberOfLinks = 21; }, "region 7 has 21 links"},
        {"negative count", [](HyperspaceBeaconDefinition* b) { b[7].numberOfLinks = -1; }, "region 7 has -1 links"},
        {"link past the table", [](HyperspaceBeaconDefinition* b) { b[9].links[0] = 172; }, "region 9 links to region 172"},
        {"link to itself", [](HyperspaceBeaconDefinition* b) { b[9].links[0] = 9; }, "region 9 links to region 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static HyperspaceBeaconDefinition changed[NUMBER_OF_SPACE_REGIONS];
        // Starts from the good network each time, since changed is static and still holds the
        // damage of the previous case.
        std::copy(std::begin(network.beacons), std::end(network.beacons), changed);
        c.change(changed);
        // Image writes the bad records out unchecked; the refusal has to come from Parse.
        const std::vector<uint8_t> bytes = BeaconFile::Image(changed);
        static HyperspaceBeaconDefinition read[NUMBER_OF_SPACE_REGIONS];
        std::string error;
        EXPECT_FALSE(BeaconFile::Parse(bytes.data(), bytes.size(), read, error));
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    }
    std::vector<uint8_t> shortFile = network.BeaconBytes();
    // A single missing byte is enough for a refusal, even though the records before it are good.
    shortFile.resize(shortFile.size() - 1);
    static HyperspaceBeaconDefinition read[NUMBER_OF_SPACE_REGIONS];
    std::string error;
    EXPECT_FALSE(BeaconFile::Parse(shortFile.data(), shortFile.size(), read, error));
}

TEST(BeaconFile, NextHopsThatGoRoundInCirclesAreRefused) {
    // 1 - 2 - 4 - 3 in a line, but region 2 believes 1 lies nearer to 3.
    static HyperspaceBeaconDefinition beacons[NUMBER_OF_SPACE_REGIONS];
    static TravelDistanceTable distances;
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        beacons[i].regionId = i;
    // Adds links in one direction, so both ends of each connection are listed below. The regions
    // without links do not make CheckRoutes fail.
    auto link = [](HyperspaceBeaconDefinition& b, std::initializer_list<int> to) {
        for (int t : to)
            b.links[b.numberOfLinks++] = t;
    };
    link(beacons[1], {2});
    link(beacons[2], {1, 4});
    link(beacons[4], {2, 3});
    link(beacons[3], {4});
    // Indexed by region, with entry 0 unused: region 3 stands at place 3 and region 4 at place 2,
    // so the distance from 1 to 3 is 3 and from 4 to 3 is 1.
    const int place[] = {0, 0, 1, 3, 2}; // along the line
    for (int i : {1, 2, 3, 4})
        for (int j : {1, 2, 3, 4})
            distances[i][j] = std::abs(place[i] - place[j]);
    std::string error;
    EXPECT_TRUE(BeaconFile::CheckRoutes(beacons, distances, error)) << error;
    // Region 2 picks its next hop towards 3 by the distance from its neighbours: 1 now claims 0.5
    // against 1 for region 4, so the route goes to 1. Region 1 has no link but the one to 2, and
    // the route swings between them for good.
    distances[1][3] = 0.5;
    EXPECT_FALSE(BeaconFile::CheckRoutes(beacons, distances, error));
    EXPECT_NE(std::string::npos, error.find("to region 3 does not arrive")) << error;
    distances[1][3] = 3;
    EXPECT_TRUE(BeaconFile::CheckRoutes(beacons, distances, error)) << error;
}

TEST(HyperspaceBeacon, OfTwoEqualLinksTheFirstWins) {
    static TravelDistanceTable distances;
    HyperspaceBeaconDefinition beacon;
    beacon.regionId = 1;
    beacon.numberOfLinks = 3;
    beacon.links[0] = 4;
    beacon.links[1] = 2;
    beacon.links[2] = 3;
    // What counts is the distance from the linked region to the destination. Region 4 is first in
    // the list but loses with 5; regions 2 and 3 tie at 3, and 2 stands earlier.
    distances[4][9] = 5;
    distances[2][9] = 3;
    distances[3][9] = 3;
    EXPECT_EQ(2, beacon.NextHop(9, distances));
}

TEST(DistanceFile, AMatrixThatIsNotSymmetricIsRefused) {
    static SampleNetwork network;
    static TravelDistanceTable changed;
    std::copy(&network.distances[0][0], &network.distances[0][0] + DistanceFile::ENTRIES, &changed[0][0]);
    // One direction is changed and its mirror entry is not.
    changed[3][4] += 1;
    const std::vector<uint8_t> bytes = DistanceFile::Image(changed, network.normalization);
    static TravelDistanceTable read;
    double constant = 0;
    std::string error;
    EXPECT_FALSE(DistanceFile::Parse(bytes.data(), bytes.size(), read, constant, error));
    EXPECT_NE(std::string::npos, error.find("between regions 3 and 4 differ")) << error;
    // The matrix is symmetric again, but a distance of zero between two different regions is
    // refused as well.
    changed[3][4] = changed[4][3] = 0;
    const std::vector<uint8_t> zero = DistanceFile::Image(changed, network.normalization);
    EXPECT_FALSE(DistanceFile::Parse(zero.data(), zero.size(), read, constant, error));
    // The distances are good here, so the refusal comes from the normalization constant of zero.
    const std::vector<uint8_t> badConstant = DistanceFile::Image(network.distances, 0);
    EXPECT_FALSE(DistanceFile::Parse(badConstant.data(), badConstant.size(), read, constant, error));
}

TEST_F(DefinitionFiles, HyperspaceDataIsScaledAfterLoading) {
    static SampleNetwork network;
    network.beacons[1].position = {1, 0, 0};
    static TravelDistanceTable distances;
    std::copy(&network.distances[0][0], &network.distances[0][0] + DistanceFile::ENTRIES, &distances[0][0]);
    // Both directions are set, because an asymmetric matrix would be refused before anything is
    // scaled.
    distances[1][2] = distances[2][1] = 2;
    distances[0][5] = distances[5][0] = 7;
    WriteAll(Data("beacons.def"), BeaconFile::Image(network.beacons));
    WriteAll(Data("hyperspaceDistance.def"), DistanceFile::Image(distances, 2));
    Load();
    // One unit in the file becomes 150000 after loading. The distance of 2 and the constant of 2
    // become 300000 alike, while the entries between region 0 and region 5 keep their 7.
    EXPECT_EQ(150000, ObjectDatabase::GetHyperspaceBeaconDefinition(1).position.x);
    EXPECT_EQ(300000, ObjectDatabase::TravelDistances()[1][2]);
    EXPECT_EQ(300000, ObjectDatabase::TravelDistances()[2][1]);
    EXPECT_EQ(0, ObjectDatabase::TravelDistances()[5][5]);
    EXPECT_EQ(7, ObjectDatabase::TravelDistances()[0][5]);
    EXPECT_EQ(300000, HyperspaceBeaconDefinition::GetNormalizationConstant());
}

TEST_F(DefinitionFiles, RoutesAcrossTheMap) {
    Load();
    std::vector<int> route;
    // A route from a region to itself is answered with false and leaves the vector empty, so
    // callers cannot take false to mean that the regions are unconnected.
    EXPECT_FALSE(ObjectDatabase::FindHyperspaceRoute(5, 5, &route));
    EXPECT_TRUE(route.empty());

    ASSERT_TRUE(ObjectDatabase::FindHyperspaceRoute(1, 171, &route));
    EXPECT_EQ(1, route.front());
    EXPECT_EQ(171, route.back());
    // Crossing 19 columns takes 18 moves, which list 19 regions with both ends; the bound leaves
    // room for one more.
    EXPECT_LE(route.size(), 20u); // across a 19 x 9 grid with diagonals
    for (size_t i = 1; i < route.size(); ++i) {
        const HyperspaceBeaconDefinition& from = ObjectDatabase::GetHyperspaceBeaconDefinition(route[i - 1]);
        EXPECT_NE(from.links + from.numberOfLinks, std::find(from.links, from.links + from.numberOfLinks, route[i]));
    }
    // Emptied so that the comparison below sees the second route alone.
    route.clear();
    ASSERT_TRUE(ObjectDatabase::FindHyperspaceRoute(20, 21, &route));
    EXPECT_EQ((std::vector<int>{20, 21}), route);
}

TEST_F(DefinitionFiles, ABeaconFileWithABadLinkStopsTheStart) {
    static SampleNetwork network;
    // Changes the static network of this test alone. The loader must put the file's name in front
    // of the reason that the parser gives.
    network.beacons[9].links[0] = 200;
    WriteAll(Data("beacons.def"), BeaconFile::Image(network.beacons));
    EXPECT_FATAL(Load(), "beacons.def: region 9 links to region 200");
}

TEST(LightsFile, MoreThanThreeLightsKeepThree) {
    std::vector<LightColor> colors(4, LightColor{1, 1, 1, 1});
    std::vector<Vector3d<double>> directions(4, Vector3d<double>(0, 1, 0));
    const std::vector<uint8_t> bytes = LightsFileImage(colors, directions);
    SpaceRegionDefinition region;
    unsigned dropped = 0;
    ASSERT_TRUE(ReadLightsFile(bytes.data(), bytes.size(), region, dropped));
    EXPECT_EQ(3u, region.numberOfLights);
    // The surplus is counted and not treated as an error: of four lights one is dropped, and the
    // read still succeeds.
    EXPECT_EQ(1u, dropped);
    // The same image cut to its first 30 bytes is refused.
    EXPECT_FALSE(ReadLightsFile(bytes.data(), 30, region, dropped));
}

} // namespace
