/*
 * Checks the record an initial state writes to a DataBuffer and reads back from it. Items come
 * back in the order written, so the sizes, the defaults and the read-back state all rest on one
 * fixed order: the base record, then the located, physical and moveable parts. Non-located states
 * stop after the base record, and the list end state writes nothing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "world/InitialState.h"

namespace {

// Reads the next tagged item and answers its size.
unsigned ItemSize(DataBuffer& buffer, unsigned expected) {
    // The answer is the size asked for, so it is IsReadDone after the last item that shows the
    // list of sizes covers the whole record.
    buffer.ReadData(expected);
    return expected;
}

// Compares with no tolerance: a matrix passes through the buffer as one item of bytes and must
// come back exactly.
void ExpectSameMatrix(const QevDoubleMatrix& a, const QevDoubleMatrix& b) {
    EXPECT_EQ(a.RotationCount(), b.RotationCount());
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(a.Row(row).x, b.Row(row).x);
        EXPECT_EQ(a.Row(row).y, b.Row(row).y);
        EXPECT_EQ(a.Row(row).z, b.Row(row).z);
    }
}

} // namespace

TEST(InitialState, DefaultMoveableStateWrites315BytesOfItems) {
    const MoveableInitialState state;
    DataBuffer buffer;
    state.Write(&buffer);
    // The items in order: the base record, the located, physical and moveable parts.
    const unsigned sizes[] = {4, 4, 4, 4, 4, 1, 1, 4, 2, 2, 4, 4, 104, 8, 4, 8, 1, 24, 24, 104};
    unsigned total = 0;
    for (unsigned size : sizes)
        total += ItemSize(buffer, size);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(315u, total);
    // Each item also stores 4 bytes of its own: 20 items make 80, and 315 + 80 = 395.
    EXPECT_EQ(315u + 4 * 20, buffer.StoredDataSize());
}

TEST(InitialState, DefaultMoveableStateValues) {
    const MoveableInitialState state;
    DataBuffer buffer;
    state.Write(&buffer);
    int32_t word;
    buffer.Read(word);
    EXPECT_EQ(0, word); // the action type of every initial state
    ObjId id;
    buffer.Read(id);
    EXPECT_EQ(nullId, id);
    buffer.Read(id);
    EXPECT_EQ(nullId, id);
    buffer.Read(word);
    EXPECT_EQ(-1, word);
    buffer.Read(word);
    EXPECT_EQ(-1, word);
    uint8_t flag;
    buffer.Read(flag);
    EXPECT_EQ(0, flag);
    buffer.Read(flag);
    EXPECT_EQ(1, flag);
    uint32_t internal;
    buffer.Read(internal);
    EXPECT_EQ(0u, internal);
    uint16_t key;
    buffer.Read(key);
    EXPECT_EQ(0, key);
    buffer.Read(key);
    EXPECT_EQ(0, key);
    buffer.Read(word);
    EXPECT_EQ(-1, word);
    buffer.Read(word);
    EXPECT_EQ(-1, word);
    const auto* matrix = static_cast<const unsigned char*>(buffer.ReadData(104));
    // Copied out because the item need not lie on an 8-byte boundary. Four rows of three doubles
    // take 96 of the 104 bytes, so they start at byte 8, with the 1.0 of an unturned matrix first.
    double one;
    std::memcpy(&one, matrix + 8, 8);
    EXPECT_EQ(1.0, one);
    double scale;
    buffer.Read(scale);
    EXPECT_EQ(1.0, scale);
}

TEST(InitialState, MoveableStateReadsBackEqual) {
    // Neighbouring fields of one type get different values, such as keys 300 and 301, so that two
    // read in the wrong order would show.
    MoveableInitialState state;
    state.objectId = ObjId(77);
    state.superiorId = ObjId(12);
    state.exactType = 34;
    state.stateWord = 5;
    state.locationFlag = 1;
    state.addToUniverse = 0;
    state.useInternalId = 1;
    state.objectKey = 300;
    state.superiorKey = 301;
    state.spaceRegionId = 8;
    state.raceType = 11;
    state.transform.RotateAboutYAxis(30);
    state.transform.SetTranslation(Vector3d<double>(1, 2, 3));
    state.scale = 2.5;
    state.physicalTag = 3;
    state.physicalValue = 0.75;
    state.physicalFlag = 1;
    state.velocity = Vector3d<double>(0.5, 0, -1);
    state.angularVelocity = Vector3d<double>(0, 22.5, 0);
    state.localTransform.RotateAboutXAxis(-45);

    DataBuffer buffer;
    state.Write(&buffer);
    const MoveableInitialState read(&buffer);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(0, read.type);
    EXPECT_EQ(state.objectId, read.objectId);
    EXPECT_EQ(state.superiorId, read.superiorId);
    EXPECT_EQ(34, read.exactType);
    EXPECT_EQ(5, read.stateWord);
    EXPECT_EQ(1, read.locationFlag);
    EXPECT_EQ(0, read.addToUniverse);
    EXPECT_EQ(1u, read.useInternalId);
    EXPECT_EQ(300, read.objectKey);
    EXPECT_EQ(301, read.superiorKey);
    EXPECT_EQ(8, read.spaceRegionId);
    EXPECT_EQ(11, read.raceType);
    ExpectSameMatrix(state.transform, read.transform);
    EXPECT_EQ(2.5, read.scale);
    EXPECT_EQ(3u, read.physicalTag);
    EXPECT_EQ(0.75, read.physicalValue);
    EXPECT_EQ(1, read.physicalFlag);
    EXPECT_EQ(-1.0, read.velocity.z);
    EXPECT_EQ(22.5, read.angularVelocity.y);
    ExpectSameMatrix(state.localTransform, read.localTransform);

    // Clone hands back a new object through the base type, and the caller owns it; the cast shows
    // that the moveable class was kept.
    std::unique_ptr<InitialState> clone(read.Clone());
    auto* copy = dynamic_cast<MoveableInitialState*>(clone.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(2.5, copy->scale);
}

TEST(InitialState, NonLocationStatesWriteTheBaseRecordOnly) {
    NonLocationInitialState state;
    state.exactType = 120;
    DataBuffer buffer;
    state.Write(&buffer);
    // Ten items of 5*4 + 1 + 1 + 4 + 2 + 2 = 30 bytes, plus 4 for each, make 70.
    EXPECT_EQ(30u + 4 * 10, buffer.StoredDataSize());
    const NonLocationInitialState read(&buffer);
    EXPECT_EQ(120, read.exactType);
    EXPECT_TRUE(buffer.IsReadDone());
}

TEST(InitialState, ListEndStateWritesNothingAndCannotBeCloned) {
    const NonLocationListEndInitialState state(ObjId(9));
    EXPECT_EQ(ObjId(9), state.objectId);
    DataBuffer buffer;
    state.Write(&buffer);
    EXPECT_TRUE(buffer.IsEmpty());
    // Clone may give null, so code that copies states of unknown class has to check.
    EXPECT_EQ(nullptr, state.Clone());
}
