/*
 * Runs the memory manager through whole lifetimes and then inspects what it leaves behind: report
 * files, snapshot archives, the debug trace and the heap's error output. Settings come from
 * memmgr.ini, so a test writes that file before it constructs the manager, and most files are read
 * back after the manager is destroyed. Time comes from a manual clock, which makes the stamps in
 * the records exact. The heap's own mode is fixed once per process, so the last tests start the
 * program again to check both modes.
 */
#include "foundation/MemoryManager.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "platform/sys/Thread.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/ThreadRegistrations.h"

namespace {

using plat::heap::kDefaultPool;

// ASSERT_TRUE returns from the function it stands in, so this must return void, and a failure here
// does not stop the calling test.
void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(plat::WriteWholeFile(path, text.data(), text.size()));
}

// The records of a snapshot archive, and the count stored after the end record.
struct Snapshot {
    std::vector<BLOCKINFO> records;
    // Set only if both the end record and the count after it could be read.
    bool ended = false;
    uint32_t count = 0;
};

// A missing file reads as an empty archive: no records and ended false, which the callers assert
// on.
Snapshot ReadSnapshot(const std::string& path) {
    Snapshot s;
    MemoryArchive ar(plat::ReadWholeFile(path).value_or(std::vector<uint8_t>{}));
    for (;;) {
        BLOCKINFO info;
        if (!info.Serialize(ar)) break;
        // The end record describes no block. It is kept out of the list so that the list's size
        // can be compared with the stored count.
        if (info.end == 0xFF) {
            s.ended = ar.ReadU32(&s.count);
            break;
        }
        s.records.push_back(info);
    }
    return s;
}

// Each test runs in a fresh directory, where the manager writes its files.
class MemoryManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running.
        if (plat::heap::IsPassThrough()) GTEST_SKIP() << "the heap is a pass-through here";
    }
    ScopedThreadRegistrations registrations;
    TempDir dir{true};
    plat::ScopedManualClock clock{100000};
};

TEST_F(MemoryManagerTest, WithoutSettingsItWritesEmptyReportFilesAndTheCountsAtExit) {
    { MemoryManager manager; EXPECT_EQ(&manager, MemoryManager::Instance()); }
    // The inner block above has already run the destructor, which clears the instance and writes
    // the final counts to the trace.
    EXPECT_EQ(nullptr, MemoryManager::Instance());
    for (const char* name : {"gs.dat", "rt.dat", "memlog.txt"}) {
        ASSERT_TRUE(plat::FileExists(name)) << name;
        EXPECT_EQ(0u, plat::ReadWholeFile(name)->size()) << name;
    }
    EXPECT_FALSE(plat::FileExists("memoryadsfasd.log"));
    std::string trace = RecentDebugTrace();
    EXPECT_NE(std::string::npos, trace.find("blocks still allocated (default) **"));
    EXPECT_NE(std::string::npos, trace.find("**    0 blocks still allocated (gs)      **"));
    EXPECT_NE(std::string::npos, trace.find("**    0 blocks still allocated (rt)      **"));
}

TEST_F(MemoryManagerTest, LeakReportAtExitNamesTheLeakedBlock) {
    void* leaked = nullptr;
    testing::internal::CaptureStderr(); // the heap's error output
    {
        MemoryManager manager;
        leaked = plat::heap::Allocate(33, kDefaultPool, "leaky_widget.cpp", 42);
    }
    std::string report = testing::internal::GetCapturedStderr();
    // Into the run's dump file when it opened one, with one line on the
    // terminal that says where; else the whole report on the terminal.
    if (*DumpFilePath()) {
        // An empty path means that no dump file was opened.
        EXPECT_NE(std::string::npos, report.find(std::string("never freed: see the leak report in ") + DumpFilePath()))
            << report;
        EXPECT_EQ(std::string::npos, report.find("leak:")) << report;
        const std::vector<uint8_t> dump = plat::ReadWholeFile(DumpFilePath()).value_or(std::vector<uint8_t>());
        // From here on the report is the dump's text, so one check below serves both ways.
        report.assign(dump.begin(), dump.end());
    }
    EXPECT_NE(std::string::npos, report.find("leaky_widget.cpp(42): 33 bytes")) << report.substr(0, 2000);
    // Freed this late on purpose: the block had to be alive while the manager was destroyed.
    plat::heap::Free(leaked);
}

TEST_F(MemoryManagerTest, NamedPoolsAreCreatedAndMustBeEmptyAtExit) {
    auto manager = std::make_unique<MemoryManager>();
    plat::heap::PoolId gs = MemoryManager::GetGSPool();
    plat::heap::PoolId rt = MemoryManager::GetRTPool();
    EXPECT_STREQ("GS Default Pool", plat::heap::PoolName(gs));
    EXPECT_STREQ("RT Default Pool", plat::heap::PoolName(rt));
    void* stray = plat::heap::Allocate(8, gs, __FILE__, __LINE__);
    EXPECT_EQ(1u, plat::heap::PoolCount(gs));
    // release() gives up ownership first. The assertion interrupts the destructor, and the
    // unique_ptr would otherwise delete the same manager a second time at the end of the test.
    EXPECT_ASSERTION(delete manager.release(), "MemPoolCount( gsPool ) == 0");
    // The destructor stopped at the assertion: tidy up behind it.
    plat::heap::Free(stray);
    plat::heap::FreePool(gs);
    plat::heap::FreePool(rt);
    plat::heap::UnregisterThread();
}

TEST_F(MemoryManagerTest, SnapshotsSkipTheFirstFourDueAndAreAtLeastTheDelayApart) {
    WriteText("memmgr.ini", "[Options]\nSavememory=1\n");
    // Allocated by a thread that no slot of the thread library holds (an
    // earlier test may have made the test's own thread the application
    // thread), and that has ended before the snapshots.
    void* marked = nullptr;
    std::thread([&] { marked = plat::heap::Allocate(77, kDefaultPool, "snap.cpp", 5); }).join();
    std::set<uint32_t> writtenAt;
    {
        MemoryManager manager;
        ASSERT_TRUE(manager.IsSavingMemory());
        // Each round makes one due call, one at once after it and one 9999 later, and only the
        // first may count; the last step completes the delay of 10000. The due calls thus fall at
        // 100000, 110000, 120000, 130000 and 140000, and the loop leaves the clock at 150000.
        for (int due = 1; due <= 5; ++due) {
            MemoryManager::SaveMemory(false);
            EXPECT_EQ(uint32_t(due), manager.SaveCount());
            MemoryManager::SaveMemory(false); // too soon: not even counted
            EXPECT_EQ(uint32_t(due), manager.SaveCount());
            clock->Advance(9999);
            MemoryManager::SaveMemory(false);
            EXPECT_EQ(uint32_t(due), manager.SaveCount());
            clock->Advance(1);
        }
        EXPECT_GT(manager.BlocksWritten(), 0u);
    }
    Snapshot s = ReadSnapshot("memoryadsfasd.log");
    ASSERT_TRUE(s.ended);
    // Both snapshots lie in one archive with a single end record, so the count covers the two
    // together.
    EXPECT_EQ(s.records.size(), s.count);
    bool found = false;
    for (const BLOCKINFO& r : s.records) {
        // A snapshot stamps its records with one time, so the set shrinks to one entry for each
        // snapshot written.
        writtenAt.insert(r.time);
        if (r.file == "snap.cpp") {
            found = true;
            EXPECT_EQ(5u, r.line);
            EXPECT_EQ(77u, r.size);
            EXPECT_EQ("None", r.thread); // the thread library knows no such thread
        }
    }
    EXPECT_TRUE(found);
    // The fifth due snapshot (at 140000) and the forced one at exit (150000).
    EXPECT_EQ((std::set<uint32_t>{140000, 150000}), writtenAt);
    plat::heap::Free(marked);
}

TEST_F(MemoryManagerTest, MaxsavesStopsSnapshotsAfterTheLimitExceptTheForcedOne) {
    WriteText("memmgr.ini",
              "[Options]\nSavememory=1\nSavememoryfile=snaps.bin\nMaxsaves=2\nIgnoresaves=1\nDelay=100\n");
    // A live block gives each snapshot at least one record, without which its time would not show
    // up in the file.
    void* marked = plat::heap::Allocate(1, kDefaultPool, "max.cpp", 1);
    {
        MemoryManager manager;
        // The calls come at 100000 to 100500, each a full delay apart. With these settings the
        // first one already writes, and three are counted and written before the limit holds. The
        // clock then stands at 100600, the stamp of the forced snapshot at exit.
        for (int call = 0; call < 6; ++call) {
            MemoryManager::SaveMemory(false);
            clock->Advance(100);
        }
        EXPECT_EQ(3u, manager.SaveCount());
    }
    Snapshot s = ReadSnapshot("snaps.bin");
    ASSERT_TRUE(s.ended);
    std::set<uint32_t> writtenAt;
    for (const BLOCKINFO& r : s.records) writtenAt.insert(r.time);
    EXPECT_EQ((std::set<uint32_t>{100000, 100100, 100200, 100600}), writtenAt);
    plat::heap::Free(marked);
}

TEST_F(MemoryManagerTest, UnwritableSnapshotFileTurnsSnapshotsOff) {
    WriteText("memmgr.ini", "[Options]\nSavememory=1\nSavememoryfile=no/such/dir/file\n");
    MemoryManager manager;
    EXPECT_FALSE(manager.IsSavingMemory());
    // Even a forced snapshot must simply return when saving is off; reaching the end is the check.
    MemoryManager::SaveMemory(true);
}

TEST_F(MemoryManagerTest, UsageReportAndPoolListing) {
    ThreadLibrary& library = TheThreadLibrary();
    ScopedThreadRegistrations::RegisterAppThreadIfNone();
    // Usage is split by the thread that allocated, so the block below counts as the application's
    // only if this thread is registered as such. An earlier test may have left another thread in
    // that slot.
    if (library.GetThreadID(THREAD_APP) != plat::CurrentThreadId()) GTEST_SKIP() << "another thread is the app thread";
    {
        MemoryManager manager;
        void* block = plat::heap::Allocate(5, kDefaultPool, "memlog_block.cpp", 12);

        unsigned appBlocks, simBlocks, otherBlocks, overheadBlocks;
        size_t appBytes, simBytes, otherBytes, overheadBytes;
        MemoryManager::GetPoolUsage(kDefaultPool, appBlocks, appBytes, simBlocks, simBytes, otherBlocks, otherBytes,
                                    overheadBlocks, overheadBytes);
        // A lower bound, because the default pool may hold other blocks of this thread.
        EXPECT_GE(appBlocks, 1u);
        EXPECT_EQ(0u, simBlocks);
        EXPECT_EQ(0u, overheadBlocks);
        // The three shares must add up to the pool's total, with nothing counted twice or left
        // out.
        EXPECT_EQ(plat::heap::PoolBytes(kDefaultPool), appBytes + simBytes + otherBytes);
        EXPECT_EQ(unsigned(plat::heap::PoolBytes(kDefaultPool)), MemoryManager::GetPoolBytesInUse(kDefaultPool));

        MemoryManager::Report();
        std::string trace = RecentDebugTrace();
        EXPECT_NE(std::string::npos, trace.find("****** MEMORY MANAGER REPORT ******\nDEFAULT pool\n  app usage   "));

        MemoryManager::WritePoolInfo(kDefaultPool);
        MemoryManager::SaveRTMemory();
        MemoryManager::SaveGSMemory(); // no simulation thread: nothing to write
        plat::heap::Free(block);
    }
    std::string log = plat::ReadWholeTextFile("memlog.txt").value_or("");
    EXPECT_NE(std::string::npos, log.find("memlog_block.cpp(12) bytes=5 pass=1 alloc=")) << log.substr(0, 500);

    std::vector<uint8_t> rt = plat::ReadWholeFile("rt.dat").value_or(std::vector<uint8_t>{});
    // Records have a fixed 72 bytes. A whole number of them also keeps the reads below in range,
    // as the last field ends at byte 71.
    ASSERT_EQ(0u, rt.size() % 72);
    bool found = false;
    for (size_t at = 0; at < rt.size(); at += 72) {
        if (std::string(reinterpret_cast<const char*>(&rt[at])) != "memlog_block.cpp") continue;
        found = true;
        // Puts a little-endian number together byte by byte, whatever the machine's own order. The
        // fields checked are the line at 52, the time at 56, the sample number at 64 and the size
        // at 68, after a zero-ended file name at 0.
        auto u32 = [&](size_t off) {
            return uint32_t(rt[at + off]) | uint32_t(rt[at + off + 1]) << 8 | uint32_t(rt[at + off + 2]) << 16 |
                   uint32_t(rt[at + off + 3]) << 24;
        };
        EXPECT_EQ(12u, u32(52));
        EXPECT_EQ(100000u, u32(56));
        EXPECT_EQ(0u, u32(64)); // the first sample
        EXPECT_EQ(5u, u32(68));
    }
    EXPECT_TRUE(found);
    // The one-byte fallback makes a missing file fail here; an empty fallback would pass for an
    // empty file.
    EXPECT_EQ(0u, plat::ReadWholeFile("gs.dat").value_or(std::vector<uint8_t>{1}).size());
}

TEST_F(MemoryManagerTest, SilencedHeapSaysNothingAndWarnAndForwardIsFatal) {
    MemoryManager manager;
    MemoryManager::SilenceErrorOutput();
    testing::internal::CaptureStderr();
    plat::heap::ReportLeaks(MemoryManager::GetGSPool(), 1, 1);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_FATAL(MemoryManager::WarnAndForward(1), "no no");
    // The heap's output setting outlives the manager, and the leak report test needs it on stderr.
    plat::heap::SetDefaultErrorOutput(plat::heap::kOutputStderr, nullptr);
}

// Short strings have a one-byte length. 300 is 0x012C and takes FF and two bytes, 2C 01. 70000 is
// 0x00011170, too big for two bytes, and takes FF FF FF and four bytes, 70 11 01 00.
TEST(MemoryArchive, StringsTakeTheFrameworksThreeLengthForms) {
    TempDir dir;
    std::string path = dir / "a.bin";
    {
        MemoryArchive ar(path);
        ASSERT_TRUE(ar.IsOpen());
        ar.WriteString("abc");
        ar.WriteString(std::string(300, 'x'));
        ar.WriteString(std::string(70000, 'y'));
    }
    std::vector<uint8_t> bytes = plat::ReadWholeFile(path).value_or(std::vector<uint8_t>{});
    ASSERT_EQ(1u + 3 + 3 + 300 + 7 + 70000, bytes.size());
    EXPECT_EQ(3, bytes[0]);
    // The first string takes 1 + 3 bytes, so the second starts at 4 and the third at 4 + 3 + 300 =
    // 307.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x2C, 0x01}), std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 7));
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}),
              std::vector<uint8_t>(bytes.begin() + 307, bytes.begin() + 314));
    MemoryArchive in(bytes);
    std::string s;
    ASSERT_TRUE(in.ReadString(&s));
    EXPECT_EQ("abc", s);
    ASSERT_TRUE(in.ReadString(&s));
    EXPECT_EQ(300u, s.size());
    ASSERT_TRUE(in.ReadString(&s));
    EXPECT_EQ(70000u, s.size());
    EXPECT_FALSE(in.ReadString(&s));
    // The length promises 16 characters but one follows, so the read must fail rather than return
    // a short string.
    MemoryArchive truncated(std::vector<uint8_t>{0xFF, 0x10, 0x00, 'a'});
    EXPECT_FALSE(truncated.ReadString(&s));
}

// The heap chooses pass-through or not from memmgr.ini at its first
// allocation, so each choice is checked in a fresh process started in a
// directory of its own.
int RunChildIn(const std::string& dir, const char* expectPassThrough) {
    // The child changes directory before it replaces itself with a new copy of this program, so
    // the new heap finds that directory's settings at its first allocation. The variable is set in
    // the child alone and leaves the parent's environment as it was.
    pid_t pid = ForkEndingWithTestProgram();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(90);
        setenv("MERIDANE_EXPECT_PASSTHROUGH", expectPassThrough, 1);
        execl("/proc/self/exe", "foundation_tests", "--gtest_filter=MemoryManagerChild.*", nullptr);
        // Reached only if execl failed. _exit skips the exit handlers and buffered output copied
        // from the parent, and 90 and 91 tell the two failures apart; a child ended by a signal
        // gives -1.
        _exit(91);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MemoryManagerPassThrough, SettingsFileSwitchesTheHeapToPlainMalloc) {
    for (bool passThrough : {true, false}) {
        TempDir dir;
        // The other round has no settings file at all, which must leave the normal heap on. The
        // capitals check that the name is found whatever its case.
        if (passThrough) WriteText(dir / "MemMgr.ini", "[Options]\nSavememory=0\nPassthrough=1\n");
        EXPECT_EQ(0, RunChildIn(dir.Path(), passThrough ? "1" : "0")) << passThrough;
        // Exit code 0 is not enough, since a run whose filter matches nothing, or whose test is
        // skipped, also ends with 0.
        EXPECT_TRUE(plat::FileExists(dir / "child-ran")) << passThrough;
        EXPECT_TRUE(plat::FileExists(dir / "gs.dat")) << passThrough;
    }
}

TEST(MemoryManagerChild, HeapModeFollowsTheSettingsFile) {
    const char* expected = std::getenv("MERIDANE_EXPECT_PASSTHROUGH");
    if (!expected) GTEST_SKIP() << "runs only as the child of MemoryManagerPassThrough";
    bool passThrough = std::string(expected) == "1";
    EXPECT_EQ(passThrough, plat::heap::IsPassThrough());
    {
        MemoryManager manager;
        void* block = plat::heap::Allocate(4, kDefaultPool, __FILE__, __LINE__);
        plat::heap::BlockInfo info;
        // A pass-through heap keeps no data about its blocks, so the lookup has to fail there.
        EXPECT_EQ(!passThrough, plat::heap::GetBlockInfo(block, &info));
        plat::heap::Free(block);
    }
    if (passThrough) {
        EXPECT_NE(std::string::npos, RecentDebugTrace().find("**    0 blocks still allocated (default) **"));
    }
    WriteText("child-ran", "yes");
}

} // namespace
