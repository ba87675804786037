// Every test program: headless backends, and assertions that throw so that a
// test can check exactly which one fired.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/fakes/AssertionCatcher.h"

int main(int argc, char** argv) {
    setenv("MERIDANE_HEADLESS", "1", 0);
    InstallThrowingAssertHandler();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
