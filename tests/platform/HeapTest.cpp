#include "platform/heap/Heap.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sys/Thread.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"

namespace heaptest {
struct Marker {
    int value;
};
} // namespace heaptest

namespace {

using namespace plat::heap;

// Lines a heap report wrote, for the test to read.
std::string captured;
void Capture(const char* line) { captured += line; }

class HeapTest : public testing::Test {
protected:
    void SetUp() override {
        if (IsPassThrough()) GTEST_SKIP() << "the heap is a pass-through in this directory";
        captured.clear();
    }
};

TEST_F(HeapTest, BlockKnowsItsFileLineThreadAndAllocationOrder) {
    void* first = Allocate(10, kDefaultPool, "first.cpp", 11);
    void* second = Allocate(20, kDefaultPool, "second.cpp", 22);
    BlockInfo a, b;
    ASSERT_TRUE(GetBlockInfo(first, &a));
    ASSERT_TRUE(GetBlockInfo(second, &b));
    EXPECT_STREQ("first.cpp", a.file);
    EXPECT_EQ(11u, a.line);
    EXPECT_EQ(10u, a.size);
    EXPECT_EQ(kDefaultPool, a.pool);
    EXPECT_EQ(plat::CurrentThreadId(), a.threadId);
    EXPECT_LT(a.allocNumber, b.allocNumber);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);
    Free(first);
    Free(second);
}

TEST_F(HeapTest, NamedPoolsCountWalkAndFree) {
    PoolId pool = CreatePool(0x8000);
    ASSERT_NE(kNoPool, pool);
    EXPECT_TRUE(SetPoolName(pool, "GS Default Pool"));
    EXPECT_STREQ("GS Default Pool", PoolName(pool));
    std::vector<void*> blocks;
    for (size_t n : {8u, 16u, 100u}) blocks.push_back(Allocate(n, pool, __FILE__, __LINE__));
    EXPECT_EQ(3u, PoolCount(pool));
    EXPECT_EQ(124u, PoolBytes(pool));

    size_t seen = 0;
    WalkPool(
        pool,
        [](const BlockInfo& b, void* c) {
            *static_cast<size_t*>(c) += b.size;
            // A visitor may allocate and free while the pool is locked.
            Free(Allocate(b.size, kDefaultPool, __FILE__, __LINE__));
        },
        &seen);
    EXPECT_EQ(124u, seen);

    Free(blocks[1]);
    EXPECT_EQ(2u, PoolCount(pool));
    EXPECT_TRUE(FreePool(pool));
    EXPECT_EQ(0u, PoolCount(pool));
    EXPECT_EQ(nullptr, Allocate(8, pool, __FILE__, __LINE__)); // the pool is gone
    EXPECT_FALSE(FreePool(kDefaultPool));
}

TEST_F(HeapTest, AlignedBlocksAreAlignedAndFreedWhole) {
    for (size_t alignment : {32u, 64u, 4096u}) {
        void* p = AllocateAligned(100, alignment, kDefaultPool, "aligned.cpp", 7);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
        BlockInfo info;
        ASSERT_TRUE(GetBlockInfo(p, &info));
        EXPECT_EQ(100u, info.size);
        std::memset(p, 0xAB, 100);
        Free(p);
    }
    EXPECT_EQ(nullptr, AllocateAligned(8, 48, kDefaultPool, nullptr, 0)); // not a power of two
}

TEST_F(HeapTest, LeakReportNamesTheLeakedBlock) {
    uint32_t before = Checkpoint();
    SetCheckpoint(7);
    void* leaked = Allocate(48, kDefaultPool, "leaky.cpp", 99);
    SetCheckpoint(before);
    EXPECT_EQ(1u, ReportLeaks(kDefaultPool, 7, 7, &Capture));
    EXPECT_NE(std::string::npos, captured.find("leaky.cpp(99): 48 bytes")) << captured;
    EXPECT_NE(std::string::npos, captured.find("1 blocks (48 bytes) still allocated")) << captured;
    Free(leaked);
}

// A display driver's blocks, kept for the life of the process, would bury
// the program's own leaks: they are counted, not listed.
TEST_F(HeapTest, LeakReportCountsButDoesNotListSystemLibraryBlocks) {
    uint32_t before = Checkpoint();
    SetCheckpoint(8);
    void* ours = Allocate(16, kDefaultPool, nullptr, 0, reinterpret_cast<void*>(&Capture));
    void* runtime = Allocate(24, kDefaultPool, nullptr, 0, reinterpret_cast<void*>(&std::terminate));
    void* system = Allocate(32, kDefaultPool, nullptr, 0, reinterpret_cast<void*>(&SDL_GetVersion));
    SetCheckpoint(before);
    LeakCounts counts;
    EXPECT_EQ(3u, ReportLeaks(kDefaultPool, 8, 8, &Capture, &counts));
    EXPECT_EQ(1u, counts.own);
    EXPECT_EQ(1u, counts.runtime);
    EXPECT_EQ(1u, counts.system);
    EXPECT_NE(std::string::npos, captured.find(": 16 bytes")) << captured;
    EXPECT_NE(std::string::npos, captured.find(": 24 bytes")) << captured;
    // The runtime's blocks come after the program's, under a line that says whose they may be.
    const size_t heading = captured.find("allocated through the C/C++ runtime");
    ASSERT_NE(std::string::npos, heading) << captured;
    EXPECT_LT(captured.find(": 16 bytes"), heading);
    EXPECT_GT(captured.find(": 24 bytes"), heading);
    EXPECT_EQ(std::string::npos, captured.find(": 32 bytes")) << captured;
    EXPECT_NE(std::string::npos, captured.find("(1 blocks, 32 bytes, allocated by system libraries, not listed)"))
        << captured;
    EXPECT_NE(std::string::npos, captured.find("3 blocks (72 bytes) still allocated")) << captured;
    Free(ours);
    Free(runtime);
    Free(system);
}

// A driver's own strings come through the C++ runtime; kept from the call
// that loaded the driver, they are the driver's, not the program's.
TEST_F(HeapTest, RuntimeBlocksKeptFromASystemLibraryCallAreTheLibrarys) {
    uint32_t before = Checkpoint();
    SetCheckpoint(9);
    void* driver = nullptr;
    {
        SystemLibraryScope loading;
        driver = Allocate(40, kDefaultPool, nullptr, 0, reinterpret_cast<void*>(&std::terminate));
    }
    void* program = Allocate(56, kDefaultPool, nullptr, 0, reinterpret_cast<void*>(&std::terminate));
    SetCheckpoint(before);
    LeakCounts counts;
    EXPECT_EQ(2u, ReportLeaks(kDefaultPool, 9, 9, &Capture, &counts));
    EXPECT_EQ(0u, counts.own);
    EXPECT_EQ(1u, counts.runtime);
    EXPECT_EQ(1u, counts.system);
    EXPECT_NE(std::string::npos, captured.find(": 56 bytes")) << captured;
    EXPECT_EQ(std::string::npos, captured.find(": 40 bytes")) << captured;
    Free(driver);
    Free(program);
}

// A standard template has a copy in every module that uses it, and a system
// library's calls may bind to any of them (a display driver's option strings
// came through the session library's copy of std::string): under a system
// library's call such a copy speaks for the library, elsewhere for its module.
void* ProgramsCopyOfAStandardTemplate() {
    // Of a type with linkage, so that the copy is exported as a library's is.
    void (*copy)(heaptest::Marker&, heaptest::Marker&) noexcept = &std::swap<heaptest::Marker>;
    return reinterpret_cast<void*>(copy);
}

TEST_F(HeapTest, AStandardTemplatesCopyInOurModulesSpeaksForTheSystemLibraryThatCalledIt) {
    void* const standard = ProgramsCopyOfAStandardTemplate();
    void* const ours = reinterpret_cast<void*>(&Capture);
    struct Case {
        const char* what;
        void* caller;
        bool inScope;
        size_t own, system;
    };
    for (const Case& c : {Case{"a standard template's copy under a library's call", standard, true, 0, 1},
                          Case{"a standard template's copy called by the program", standard, false, 1, 0},
                          Case{"the program's own function under a library's call", ours, true, 1, 0}}) {
        SCOPED_TRACE(c.what);
        uint32_t before = Checkpoint();
        SetCheckpoint(10);
        void* block = nullptr;
        if (c.inScope) {
            SystemLibraryScope loading;
            block = Allocate(44, kDefaultPool, nullptr, 0, c.caller);
        } else {
            block = Allocate(44, kDefaultPool, nullptr, 0, c.caller);
        }
        SetCheckpoint(before);
        LeakCounts counts;
        captured.clear();
        EXPECT_EQ(1u, ReportLeaks(kDefaultPool, 10, 10, &Capture, &counts));
        EXPECT_EQ(c.own, counts.own) << captured;
        EXPECT_EQ(c.system, counts.system) << captured;
        EXPECT_EQ(0u, counts.runtime) << captured;
        Free(block);
    }
}

TEST_F(HeapTest, FreeingTwiceIsReportedAndHarmless) {
#ifdef MERIDANE_SANITIZED
    GTEST_SKIP() << "the check reads freed memory, which the sanitizers rightly refuse";
#endif
    ASSERT_TRUE(SetDefaultErrorOutput(kOutputSink, &Capture));
    void* p = Allocate(16, kDefaultPool, __FILE__, __LINE__);
    size_t count = PoolCount(kDefaultPool);
    Free(p);
    EXPECT_EQ(count - 1, PoolCount(kDefaultPool));
    Free(p);
    EXPECT_NE(std::string::npos, captured.find("is not a live block")) << captured;
    captured.clear();
    ASSERT_TRUE(SetDefaultErrorOutput(kOutputNone, nullptr)); // silenced
    Free(p);
    EXPECT_TRUE(captured.empty());
    EXPECT_FALSE(SetDefaultErrorOutput(kOutputSink, nullptr));
    SetDefaultErrorOutput(kOutputStderr, nullptr);
}

TEST_F(HeapTest, GlobalNewGoesThroughTheHeap) {
    if (!ReplacesGlobalNew()) GTEST_SKIP() << "the sanitizers own the allocator";
    int* tagged = HEAP_NEW int(5);
    BlockInfo info;
    ASSERT_TRUE(GetBlockInfo(tagged, &info));
    EXPECT_STREQ(__FILE__, info.file);
    delete tagged;

    auto* plain = new std::string(100, 'x'); // two blocks: the string and its characters
    ASSERT_TRUE(GetBlockInfo(plain, &info));
    EXPECT_EQ(nullptr, info.file);
    EXPECT_NE(nullptr, info.caller);
    char where[128];
    DescribeCaller(info.caller, where, sizeof where);
    EXPECT_STRNE("", where);
    delete plain;

    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* wide = new Wide[3];
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % 64);
    EXPECT_TRUE(GetBlockInfo(wide, &info));
    delete[] wide;
}

TEST_F(HeapTest, ThreadRegistrationIsCountedPerThread) {
    EXPECT_FALSE(IsThreadRegistered());
    EXPECT_FALSE(UnregisterThread());
    int others = RegisteredThreadCount();
    EXPECT_TRUE(RegisterThread(__FILE__, __LINE__));
    EXPECT_TRUE(IsThreadRegistered());
    EXPECT_EQ(others + 1, RegisteredThreadCount());
    std::thread([] { EXPECT_FALSE(IsThreadRegistered()); }).join();
    EXPECT_TRUE(UnregisterThread());
    EXPECT_EQ(others, RegisteredThreadCount());
}

std::atomic<int> handlerCalls{0};
void CountingHandler(const CallInfo& call) {
    ++handlerCalls;
    char text[128];
    DescribeCall(call, text, sizeof text);
    std::string copy(text); // a handler that allocates is not called again for it
}

TEST_F(HeapTest, EntryHandlerSeesEachCallOnce) {
    handlerCalls = 0;
    SetEntryHandler(&CountingHandler);
    Free(Allocate(1000, kDefaultPool, "entry.cpp", 3));
    SetEntryHandler(nullptr);
    EXPECT_EQ(2, handlerCalls.load());
    char text[32];
    DescribeCall(CallInfo{"allocate", nullptr, 5, kDefaultPool, "f.cpp", 9}, text, sizeof text);
    EXPECT_EQ(31u, std::strlen(text));
}

TEST_F(HeapTest, ThreadsAllocateAndFreeEachOthersBlocks) {
    std::vector<void*> shared(4000);
    std::vector<std::thread> threads;
    threads.reserve(4);
    size_t before = PoolCount(kDefaultPool);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < 4000; i += 4) shared[i] = Allocate(static_cast<size_t>(i % 200), kDefaultPool, __FILE__, i);
        });
    }
    for (auto& th : threads) th.join();
    threads.clear();
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = (t + 1) % 4; i < 4000; i += 4) Free(shared[i]); // blocks of another thread
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(before, PoolCount(kDefaultPool));
}

// Each thread keeps its blocks in a cache of its own; the blocks of a thread
// that has ended stay counted, walked, reported and freeable, and blocks
// released by another thread leave the counts and walks at once.
TEST_F(HeapTest, BlocksOutliveTheThreadThatAllocatedThem) {
    PoolId pool = CreatePool(0);
    ASSERT_NE(kNoPool, pool);
    uint32_t before = Checkpoint();
    SetCheckpoint(9);
    std::vector<void*> blocks(100);
    std::thread([&] {
        for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = Allocate(i, pool, "ended.cpp", static_cast<int>(i));
        Free(Allocate(5000, pool, "ended.cpp", 0)); // a large one, through and back
    }).join();
    SetCheckpoint(before);
    EXPECT_EQ(100u, PoolCount(pool));
    EXPECT_EQ(4950u, PoolBytes(pool));
    struct Seen {
        size_t count = 0, lines = 0;
    } seen;
    WalkPool(
        pool,
        [](const BlockInfo& b, void* c) {
            auto& seen = *static_cast<Seen*>(c);
            seen.count += 1;
            seen.lines += b.line;
        },
        &seen);
    EXPECT_EQ(100u, seen.count);
    EXPECT_EQ(4950u, seen.lines);
    EXPECT_EQ(100u, ReportLeaks(pool, 9, 9, &Capture));
    EXPECT_NE(std::string::npos, captured.find("ended.cpp(99): 99 bytes")) << captured.substr(0, 500);

    // Released here, from the blocks of another cache; a new thread may take
    // the ended thread's cache over and allocate again.
    for (size_t i = 0; i < 50; ++i) Free(blocks[i]);
    EXPECT_EQ(50u, PoolCount(pool));
    void* fresh = nullptr;
    std::thread([&] { fresh = Allocate(7, pool, "fresh.cpp", 1); }).join();
    seen = {};
    WalkPool(
        pool, [](const BlockInfo&, void* c) { static_cast<Seen*>(c)->count += 1; }, &seen);
    EXPECT_EQ(51u, seen.count);
    EXPECT_EQ(51u, PoolCount(pool));
    Free(fresh);
    for (size_t i = 50; i < 100; ++i) Free(blocks[i]);
    EXPECT_EQ(0u, PoolCount(pool));
    EXPECT_EQ(0u, PoolBytes(pool));
    EXPECT_TRUE(FreePool(pool));
}

// While a pool is locked, the other threads' calls wait: a walk and the
// counts agree however busy the other threads are.
TEST_F(HeapTest, AWalkSeesEveryBlockWhileOtherThreadsAllocate) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&stop, t] {
            std::vector<void*> mine(64);
            for (size_t step = 0; !stop.load(std::memory_order_relaxed); ++step) {
                size_t slot = (step * 7 + static_cast<size_t>(t)) % mine.size();
                Free(mine[slot]);
                mine[slot] = Allocate((step * 13) % 300, kDefaultPool, "busy.cpp", t);
            }
            for (void* p : mine) Free(p);
        });
    }
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(LockPool(kDefaultPool));
        struct Seen {
            size_t count = 0, bytes = 0;
        } seen;
        WalkPool(
            kDefaultPool,
            [](const BlockInfo& b, void* c) {
                static_cast<Seen*>(c)->count += 1;
                static_cast<Seen*>(c)->bytes += b.size;
            },
            &seen);
        EXPECT_EQ(PoolCount(kDefaultPool), seen.count);
        EXPECT_EQ(PoolBytes(kDefaultPool), seen.bytes);
        ASSERT_TRUE(UnlockPool(kDefaultPool));
    }
    stop = true;
    for (auto& th : threads) th.join();
}

// The mode is chosen at the process's first allocation, so the pass-through
// is checked in a child started in a directory whose memmgr.ini asks for it.
TEST(HeapPassThrough, GlobalNewAndDeleteAreMallocAndFree) {
    if (!ReplacesGlobalNew()) GTEST_SKIP() << "the sanitizers own the allocator";
    TempDir dir;
    dir.Write("memmgr.ini", "[Options]\nPassthrough=1\n");
    pid_t pid = ForkEndingWithTestProgram();
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0) _exit(90);
        setenv("MERIDANE_HEAP_PASSTHROUGH_CHILD", "1", 1);
        execl("/proc/self/exe", "platform_tests", "--gtest_filter=HeapPassThroughChild.*", nullptr);
        _exit(91);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("yes", dir.Read("child-ran"));
}

TEST(HeapPassThroughChild, GlobalNewAndDeleteAreMallocAndFree) {
    if (!std::getenv("MERIDANE_HEAP_PASSTHROUGH_CHILD")) GTEST_SKIP() << "runs only as the child of HeapPassThrough";
    ASSERT_TRUE(IsPassThrough());
    size_t count = PoolCount(kDefaultPool);

    // Zero bytes still give distinct blocks.
    void* none = ::operator new(0);
    void* another = ::operator new(0);
    EXPECT_NE(nullptr, none);
    EXPECT_NE(nullptr, another);
    EXPECT_NE(none, another);
    ::operator delete(none);
    ::operator delete(another);

    // Blocks are malloc's own, with no header in front: malloc knows them,
    // free takes them, and the heap neither counts nor describes them.
    void* block = ::operator new(40);
    EXPECT_GE(malloc_usable_size(block), 40u);
    BlockInfo info;
    EXPECT_FALSE(GetBlockInfo(block, &info));
    EXPECT_EQ(count, PoolCount(kDefaultPool));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
    std::free(block);
    void* plain = std::malloc(24);
    ::operator delete(plain);
#pragma GCC diagnostic pop

    int* tagged = HEAP_NEW int(7);
    EXPECT_FALSE(GetBlockInfo(tagged, &info));
    delete tagged;
    auto* array = new int[100]();
    EXPECT_GE(malloc_usable_size(array), 100 * sizeof(int));
    delete[] array;
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* wide = new Wide[3];
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % 64);
    delete[] wide;
    EXPECT_EQ(count, PoolCount(kDefaultPool));
    std::FILE* ran = std::fopen("child-ran", "w");
    ASSERT_NE(nullptr, ran);
    std::fputs("yes", ran);
    std::fclose(ran);
}

} // namespace
