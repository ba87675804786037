/*
 * Checks that records keep a fixed binary layout: values go into an image at given offsets through
 * a writer and come back through a reader. Definitions and damage sections are written this way,
 * looked up at literal offsets and then read into a second object. The expected numbers are the
 * layout itself, so a moved or resized field fails here. A definition registers itself by type
 * when constructed, so the tests that make one set up a sandbox database first.
 */
#include <gtest/gtest.h>

#include "foundation/RecordImage.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "world/DamageSection.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

TEST(RecordImage, FieldsAreLittleEndianAtTheirOffsets) {
    RecordImage image(16);
    RecordWriter writer = image.Writer();
    writer.Put<int32_t>(4, -2);
    writer.Put<uint16_t>(8, 0x1234);
    writer.PutBool(10, true);
    // -2 is FE FF FF FF with the low byte first and 0x1234 is 34 12. The bytes nobody wrote are
    // zero because an image starts zeroed.
    const unsigned char expected[16] = {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, image.Bytes(), 16));
    EXPECT_EQ(-2, image.Reader().Get<int32_t>(4));
    EXPECT_EQ(0x1234, image.Reader().Get<uint16_t>(8));
    EXPECT_TRUE(image.Reader().GetBool(10));
}

TEST(RecordImage, AFieldOutsideTheRecordIsCaught) {
    RecordImage image(8);
    RecordWriter writer = image.Writer();
    // The end of the field counts, not its start: 4 + 8 = 12 here and 6 + 4 = 10 below both pass
    // the 8 bytes. The sum is made in 64 bits, so that a huge offset cannot wrap round to a small
    // one.
    EXPECT_ASSERTION(writer.Put<double>(4, 1.0), "uint64_t{offset} + count <= size");
    EXPECT_ASSERTION(image.Reader().Get<int32_t>(6), "uint64_t{offset} + count <= size");
}

namespace {

// Writes a definition's image and reads it into another definition.
template <class Def>
void CopyImage(const Def& from, Def& to) {
    RecordImage image(from.GetSize());
    RecordWriter writer = image.Writer();
    from.WriteRecord(writer);
    to.CopyFrom(image.Reader());
}

} // namespace

TEST(ObjectDefinition, RecordSizes) {
    ObjectDatabaseSandbox sandbox;
    SuperiorDefinition superior(0, 100);
    MoveableDefinition moveable(1, 101);
    EXPECT_EQ(44u, ObjectDefinition::RECORD_SIZE);
    // The superior adds one 4-byte word to the 44 bytes of the base record, its subordinate class
    // at offset 44.
    EXPECT_EQ(48u, superior.GetSize());
    EXPECT_EQ(7576u, PhysicalDefinition::RECORD_SIZE);
    EXPECT_EQ(8216u, moveable.GetSize());
    EXPECT_EQ(216u, DamageSection::RECORD_SIZE);
    EXPECT_EQ(32u, JetEntry::RECORD_SIZE);
}

TEST(ObjectDefinition, ConstructionRegistersAndSetsDefaults) {
    ObjectDatabaseSandbox sandbox;
    SuperiorDefinition def(141, 900);
    EXPECT_EQ(&def, ObjectDef(141));
    EXPECT_EQ(141, def.exactType);
    EXPECT_EQ(900, def.definitionId);
    EXPECT_EQ(-1, def.objectClass);
    EXPECT_EQ(-1, def.aiControllerClass);
    EXPECT_EQ(-1, def.subordinateClass);
    EXPECT_FALSE(def.isLocationThing);
    // A type has room for one definition. 141 is the last valid type, so 142 fails the range
    // check, as does -1; 0 is in range but has no definition, which is a different assertion.
    EXPECT_ASSERTION(SuperiorDefinition(141, 901), "objectDefinitions[type] == NULL");
    EXPECT_ASSERTION(ObjectDef(142), "type > INVALID_OBJECT_TYPE && type < NUMBER_OF_EXACT_TYPES");
    EXPECT_ASSERTION(ObjectDef(-1), "type > INVALID_OBJECT_TYPE && type < NUMBER_OF_EXACT_TYPES");
    EXPECT_ASSERTION(ObjectDef(0), "objectDefinitions[type]");
}

TEST(ObjectDefinition, SuperiorImageLayout) {
    ObjectDatabaseSandbox sandbox;
    SuperiorDefinition def(3, 77);
    def.objectClass = FACTION_CLASS;
    def.generalType = 4;
    def.genericType = 5;
    def.humanControllerClass = 6;
    def.remoteControllerClass = 7;
    def.aiControllerClass = 8;
    def.isLocationThing = true;
    def.subordinateClass = BATTLEGROUP_CLASS;
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    const RecordReader r = image.Reader();
    // Word i lies at byte 4 x i. Word 5 was not set above and shows its default of -1; word 9 is
    // the location flag, read as a whole word.
    const int32_t words[] = {0, 3, FACTION_CLASS, 4, 5, -1, 6, 7, 8, 1, 77, BATTLEGROUP_CLASS};
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(words[i], r.Get<int32_t>(4 * i)) << "word " << i;

    // The copy takes the data fields, not the location flag or the id.
    SuperiorDefinition other(4, 78);
    other.CopyFrom(r);
    EXPECT_EQ(3, other.exactType);
    EXPECT_EQ(FACTION_CLASS, other.objectClass);
    EXPECT_EQ(8, other.aiControllerClass);
    EXPECT_EQ(BATTLEGROUP_CLASS, other.subordinateClass);
    EXPECT_FALSE(other.isLocationThing);
    EXPECT_EQ(78, other.definitionId);
}

TEST(MoveableDefinition, ImageRoundTripAndPrepare) {
    ObjectDatabaseSandbox sandbox;
    MoveableDefinition def(10, 10);
    def.maxYawRate = 2.5;
    def.maxPitchRate = 4.0;
    def.maxRollRate = 0.0;
    def.jetStrengthX = 1.0;
    def.jetStrengthY = 2.0;
    def.jetStrengthZ = 3.0;
    def.jetBehaviour = 2;
    def.jets[15].jetType = 4;
    def.jets[15].flag = 1;
    def.jets[15].second = Vector3d<float>(1.5f, -2.0f, 0.25f);
    def.baseMaxAcceleration = 0.5;
    def.baseMaxSpeed = 30.0;
    def.mass = def.damagePoints = 1.0;

    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    const RecordReader r = image.Reader();
    EXPECT_EQ(2.5, r.Get<double>(7576));
    EXPECT_EQ(2, r.Get<int32_t>(7648));
    EXPECT_EQ(-1, r.Get<int32_t>(7652));
    // Jet entries take 32 bytes each from 7652 on, so entry 15 starts at 7652 + 480 = 8132, and
    // the z of its second vector lies 28 bytes into it, at 8160.
    EXPECT_EQ(4, r.Get<int32_t>(7652 + 15 * 32));
    EXPECT_EQ(0.25f, r.Get<float>(7652 + 15 * 32 + 28));
    EXPECT_EQ(30.0, r.Get<double>(8176));

    MoveableDefinition copy(11, 11);
    CopyImage(def, copy);
    EXPECT_EQ(2.5, copy.maxYawRate);
    EXPECT_EQ(3.0, copy.jetStrengthZ);
    EXPECT_EQ(1, copy.jets[15].flag);
    EXPECT_EQ(-2.0f, copy.jets[15].second.y);
    EXPECT_EQ(-1, copy.jets[0].jetType);
    // The derived values are not copied: Prepare makes them.
    EXPECT_EQ(0.0, copy.maxSpeed);
    copy.maxPitchRate = -1.0;
    copy.Prepare();
    // A positive rate gives its reciprocal, 1 / 2.5 = 0.4. The negative pitch rate and the zero
    // roll rate give 0, so there is no division by zero.
    EXPECT_EQ(0.4, copy.inverseYawRate);
    EXPECT_EQ(0.0, copy.inversePitchRate);
    EXPECT_EQ(0.0, copy.inverseRollRate);
    EXPECT_EQ(30.0, copy.GetSpeedLimit(0));
    EXPECT_EQ(30.0, copy.GetSpeedLimit(17));
    EXPECT_EQ(0.5, copy.GetMaxAcceleration(0));
    EXPECT_EQ(0.5, copy.GetMaxAcceleration(171));
}

TEST(DamageSection, ImageRoundTrip) {
    DamageSection section;
    section.sectionType = 12;
    section.words[2] = -3;
    section.firstVector = Vector3d<double>(1, 2, 3);
    section.transform.RotateAboutZAxis(90);
    section.transform.SetTranslation(Vector3d<double>(4, 5, 6));
    section.value = 99;
    section.moreWords[3] = 7;
    section.thirdVector = Vector3d<double>(-1, -2, -3);
    RecordImage image(DamageSection::RECORD_SIZE);
    RecordWriter writer = image.Writer();
    section.Write(writer, 0);
    // The one rotation made above is counted in the record beside the matrix. Reading and
    // assigning both have to carry the count along, so it is still 1 in the last copy.
    EXPECT_EQ(1, image.Reader().Get<uint16_t>(40));
    EXPECT_EQ(99, image.Reader().Get<int32_t>(144));
    EXPECT_EQ(-3.0, image.Reader().Get<double>(208));

    DamageSection copy;
    copy.Read(image.Reader(), 0);
    DamageSection assigned;
    assigned = copy;
    EXPECT_EQ(12, assigned.sectionType);
    EXPECT_EQ(-3, assigned.words[2]);
    EXPECT_EQ(3.0, assigned.firstVector.z);
    EXPECT_EQ(1, assigned.transform.RotationCount());
    EXPECT_EQ(section.transform.Row(0).y, assigned.transform.Row(0).y);
    EXPECT_EQ(6.0, assigned.transform.Translation().z);
    EXPECT_EQ(7, assigned.moreWords[3]);
    EXPECT_EQ(-1.0, assigned.thirdVector.x);
}
