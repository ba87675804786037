/*
 * Opens the system's maths library by file name, calls a function found in it, and checks what
 * lookups and the error text give after a failed lookup, a close and a failed open.
 */
#include "platform/sys/SharedLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedLibrary, LoadsByNameAndFindsFunctions) {
    plat::SharedLibrary math;
    ASSERT_TRUE(math.Open("libm.so.6")) << math.Error();
    auto cosine = math.Function<double (*)(double)>("cos");
    ASSERT_NE(nullptr, cosine);
    EXPECT_EQ(1.0, cosine(0.0));
    EXPECT_EQ(nullptr, math.Symbol("no_such_function_here"));
    EXPECT_FALSE(math.Error().empty());
    math.Close();
    EXPECT_FALSE(math.IsOpen());
    // Found before Close(), the same name now gives null.
    EXPECT_EQ(nullptr, math.Symbol("cos"));
}

TEST(SharedLibrary, MissingLibrarySaysWhy) {
    plat::SharedLibrary missing;
    EXPECT_FALSE(missing.Open("libmeridane-no-such-library.so"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(std::string::npos, missing.Error().find("libmeridane-no-such-library.so"));
}

} // namespace
