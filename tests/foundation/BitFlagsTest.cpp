/*
 * Checks that a BitFlags built with a size holds flags 0 up to and including that size, and that
 * Write and Read carry it through a DataBuffer.
 */
#include "foundation/BitFlags.h"

#include <cstring>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(BitFlags, FlagsZeroToSizeInclusive) {
    BitFlags flags(32);
    flags.Set(0);
    flags.Set(31);
    flags.Set(32);
    flags.Set(5, true);
    flags.Set(5, false);
    flags.Clear(31);
    EXPECT_TRUE(flags.IsSet(0));
    EXPECT_FALSE(flags.IsSet(31));
    EXPECT_TRUE(flags.IsSet(32));
    EXPECT_FALSE(flags.IsSet(5));
    EXPECT_ASSERTION(flags.IsSet(33), "flag <= size");
    EXPECT_ASSERTION(flags.Set(-1), "flag <= size");
    BitFlags none;
    EXPECT_ASSERTION(none.IsSet(0), "flag <= size");
}

TEST(BitFlags, StoredFormIsTheSizeThenTheWords) {
    BitFlags flags(32);
    flags.Set(1);
    flags.Set(32);
    DataBuffer buffer;
    flags.Write(&buffer);
    // The 1-byte item is the size, 32. The 8-byte item is two words, because flag 32 is the 33rd
    // flag and lands in bit 0 of the second word.
    const unsigned char expected[] = {1, 0, 0, 0, 32, 8, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(sizeof expected, buffer.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(expected, buffer.Data(), sizeof expected));
    BitFlags back;
    back.Read(&buffer);
    EXPECT_EQ(32, back.GetSize());
    EXPECT_TRUE(back.IsSet(1));
    EXPECT_TRUE(back.IsSet(32));
    EXPECT_FALSE(back.IsSet(2));

    DataBuffer empty;
    // Without a size only the 5-byte size item is stored, and reading it takes back from 32 down
    // to 0.
    BitFlags().Write(&empty);
    EXPECT_EQ(5u, empty.StoredDataSize());
    back.Read(&empty);
    EXPECT_EQ(0, back.GetSize());
}

} // namespace
