/*
 * Checks sampled image ids from 0 to 46 against their file names, pins the count at 47, and
 * expects an assertion for the id just outside each end of the table.
 */
#include <gtest/gtest.h>

#include "app/ImageNames.h"
#include "tests/fakes/AssertionCatcher.h"

TEST(ImageNames, TableEntries) {
    EXPECT_EQ(47, ImageCount());
    EXPECT_EQ("bmp/radarglobe_back.bmp", ImageFileName(0));
    EXPECT_EQ("bmp/cursor.bmp", ImageFileName(14));
    EXPECT_EQ("bmp/spin001.bmp", ImageFileName(15));
    EXPECT_EQ("bmp/spin030.bmp", ImageFileName(44));
    EXPECT_EQ("bmp/TargetDot.bmp", ImageFileName(45));
    EXPECT_EQ("bmp/Reticle.bmp", ImageFileName(46));
}

TEST(ImageNames, IdsOutsideTheTableAreRefused) {
    EXPECT_ASSERTION(ImageFileName(-1), "id>=0");
    EXPECT_ASSERTION(ImageFileName(47), "id<IMAGE_MAX");
}
