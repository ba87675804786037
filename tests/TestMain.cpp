// Every test program: headless backends, and assertions that throw so that a
// test can check exactly which one fired.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/heap/Heap.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

#ifdef MERIDANE_SANITIZED
// Starting SDL's video opens a D-Bus connection whose buffers the library
// keeps until the process ends; they are not the program's leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {
// The memory manager's leak report names the blocks of the first checkpoint.
// What a test program allocates before its first test (static objects,
// GoogleTest's record of every test) lives to the end by design, so it gets
// checkpoint 0, set before any other static object is built, and the tests
// start at 1: a clean run reports no leaks.
struct StartUpCheckpoint {
    StartUpCheckpoint() { plat::heap::SetCheckpoint(0); }
} startUpCheckpoint __attribute__((init_priority(101)));
} // namespace

int main(int argc, char** argv) {
    setenv("MERIDANE_HEADLESS", "1", 0);
    InstallThrowingAssertHandler();
    testing::InitGoogleTest(&argc, argv);
    UseOwnDumpDirectory(argv[0], GTEST_FLAG_GET(filter));
    plat::heap::SetCheckpoint(1);
    return RUN_ALL_TESTS();
}
