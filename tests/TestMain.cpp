// Every test program: headless backends, and assertions that throw so that a
// test can check exactly which one fired.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/fakes/AssertionCatcher.h"

#ifdef MERIDANE_SANITIZED
// Starting SDL's video opens a D-Bus connection whose buffers the library
// keeps until the process ends; they are not the program's leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

int main(int argc, char** argv) {
    setenv("MERIDANE_HEADLESS", "1", 0);
    InstallThrowingAssertHandler();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
