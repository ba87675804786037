/*
 * Checks what a failed condition and a release-fatal error carry to the code that catches them as
 * AssertionFailed.
 */
#include "tests/fakes/AssertionCatcher.h"

#include "foundation/Assert.h"

namespace {

int Checked(int n) {
    ASSERT(0 <= n);
    return n;
}

TEST(Assert, FailedConditionCarriesItsTextFileAndLine) {
    EXPECT_EQ(3, Checked(3));
    EXPECT_ASSERTION(Checked(-1), "0 <= n");
    // Caught by hand, since EXPECT_ASSERTION is given only the condition text; FAIL leaves the
    // test when nothing is thrown.
    try {
        Checked(-1);
        FAIL();
    } catch (const AssertionFailed& e) {
        EXPECT_NE(std::string::npos, e.file.find("AssertTest.cpp"));
        EXPECT_GT(e.line, 0);
        EXPECT_EQ(AssertKind::Assertion, e.kind);
    }
}

TEST(Assert, ReleaseFatalIsCutAtTheFirstLineFeed) {
    try {
        ReleaseFatal("Unable to open %s VCR file\nsecond line", "record01");
        FAIL();
    } catch (const AssertionFailed& e) {
        EXPECT_EQ(AssertKind::ReleaseFatal, e.kind);
        EXPECT_EQ("Unable to open record01 VCR file", e.message);
    }
}

} // namespace
