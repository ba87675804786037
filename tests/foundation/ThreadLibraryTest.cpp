/*
 * Drives the registry that gives the app, simulation, user and loader threads a slot each, from
 * registration through lookup and ending to the diagnostic dump. Every test starts with a new
 * library whose slots are empty. Real threads fill the slots, most of them created suspended so
 * that registration comes before their bodies run. The dump is checked against the kernel's own
 * list of the process's threads.
 */
#include <dirent.h>

#include <atomic>
#include <string>

#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/sys/Thread.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// Linux keeps one entry per live thread in this directory, named by its id. Skipping names that
// start with a dot leaves out "." and "..".
int CountTasks() {
    int n = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

// Resumes the search one character after each match, so overlapping matches would count
// separately.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A library of the test's own (it is a singleton, so it is deleted early,
// which the manager reports).
struct ThreadLibraryFixture : testing::Test {
    ThreadLibrary* library = new ThreadLibrary;
    ~ThreadLibraryFixture() override { delete library; }
};

TEST_F(ThreadLibraryFixture, UnknownIdsFindNothing) {
    EXPECT_EQ(THREAD_INVALID, library->FindThread(plat::CurrentThreadId()));
    EXPECT_EQ(nullptr, library->GetThreadName(plat::CurrentThreadId()));
    // Registers the calling thread, which is why the lookups by current id succeed from here on.
    library->RegisterAppThread();
    EXPECT_EQ(THREAD_APP, library->FindThread(plat::CurrentThreadId()));
    EXPECT_STREQ("App", library->GetThreadName(plat::CurrentThreadId()));
    EXPECT_EQ(plat::CurrentThreadId(), library->GetAppThreadID());
}

TEST_F(ThreadLibraryFixture, NamesAreCheckedAgainstTheSlots) {
    EXPECT_STREQ("Ldr", library->GetThreadNameString(THREAD_LDR));
    EXPECT_STREQ("Sim", library->GetThreadNameString(THREAD_SIM));
    EXPECT_ASSERTION(library->GetThreadNameString(THREAD_MAX), "name < THREAD_MAX");
    EXPECT_ASSERTION(library->GetThreadNameString(THREAD_INVALID), "name > THREAD_INVALID");
    EXPECT_ASSERTION(library->GetThreadID(THREAD_MAX), "name < THREAD_MAX");
    EXPECT_ASSERTION(library->GetThread(THREAD_INVALID), "name > THREAD_INVALID");
    // By name, an empty slot answers 0 and null without complaint.
    EXPECT_EQ(0u, library->GetThreadID(THREAD_USR));
    EXPECT_EQ(nullptr, library->GetThread(THREAD_USR));
}

// Unlike the lookups by slot name, these getters treat an empty slot as an error, so callers may
// use them only after registration.
TEST_F(ThreadLibraryFixture, GettersOfEmptySlotsFail) {
    EXPECT_ASSERTION(library->GetAppThreadID(), "thread[THREAD_APP].id");
    EXPECT_ASSERTION(library->GetSimThreadID(), "thread[THREAD_SIM].id");
    EXPECT_ASSERTION(library->GetSimThread(), "thread[THREAD_SIM].ptr");
    EXPECT_ASSERTION(library->GetUserThread(), "thread[THREAD_USR].ptr");
    EXPECT_ASSERTION(library->GetLoaderThreadID(), "thread[THREAD_LDR].id");
}

TEST_F(ThreadLibraryFixture, ASlotIsRegisteredOnce) {
    // A suspended thread already has an id, which is all that registration and lookup need here.
    plat::Thread sim([] {}, plat::Thread::Start::Suspended);
    plat::Thread user([] {}, plat::Thread::Start::Suspended);
    plat::Thread loader([] {}, plat::Thread::Start::Suspended);
    library->RegisterSimThread(&sim);
    library->RegisterUserThread(&user);
    library->RegisterLoaderThread(&loader);
    EXPECT_EQ(sim.Id(), library->GetSimThreadID());
    EXPECT_EQ(&user, library->GetUserThread());
    EXPECT_EQ(&loader, library->GetLoaderThread());
    EXPECT_EQ(THREAD_LDR, library->FindThread(loader.Id()));
    // A filled slot refuses even the thread that is already in it.
    EXPECT_ASSERTION(library->RegisterSimThread(&sim), "thread[THREAD_SIM].ptr==0");
    EXPECT_ASSERTION(library->RegisterUserThread(&user), "info.ptr==0");
    library->RegisterAppThread();
    EXPECT_ASSERTION(library->RegisterAppThread(), "thread[THREAD_APP].id==0");
    EXPECT_NE(std::string::npos, RecentDebugTrace().find("**** Loader thread created (0x"));
    // Never resumed: the threads end without running their bodies.
}

TEST_F(ThreadLibraryFixture, ThreadTerminatingSetsTheFlagOfTheCallersSlotOnly) {
    library->RegisterAppThread();
    library->ThreadTerminating(0xFFFFFFF0u); // nobody's id: nothing changes
    EXPECT_FALSE(library->IsThreadTerminated(THREAD_APP));
    library->ThreadTerminating(plat::CurrentThreadId());
    EXPECT_TRUE(library->IsThreadTerminated(THREAD_APP));
    // The slot keeps its id after the end.
    EXPECT_EQ(THREAD_APP, library->FindThread(plat::CurrentThreadId()));
}

TEST_F(ThreadLibraryFixture, StartAndEndHooksRunOnTheirThread) {
    std::atomic<bool> ran{false};
    plat::Thread sim(
        [&] {
            library->SimThreadStarted();
            library->SimThreadTerminating();
            ran = true;
        },
        plat::Thread::Start::Suspended);
    // The slot must be filled before the thread is resumed: the ending hook compares the slot's id
    // with the id of the thread calling it, and would fail on an empty slot.
    library->RegisterSimThread(&sim);
    EXPECT_FALSE(library->IsSimThreadTerminated());
    sim.Resume();
    sim.Join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(library->IsSimThreadTerminated());
    // Called from any other thread the hook fails.
    EXPECT_ASSERTION(library->SimThreadTerminating(), "thread[THREAD_SIM].id == GetCurrentThreadId()");
    EXPECT_NE(std::string::npos, RecentDebugTrace().find("Sim thread terminating\n"));
}

TEST_F(ThreadLibraryFixture, TheDumpListsEveryThreadOfTheProcessOnce) {
    library->RegisterAppThread();
    std::atomic<bool> started{false};
    plat::Thread sim(
        [&] {
            library->SimThreadStarted();
            started = true;
            // Parks the thread so that it is still alive, and still listed, when the dump is
            // taken.
            plat::Thread::SuspendSelf();
            library->SimThreadTerminating();
        },
        plat::Thread::Start::Suspended);
    library->RegisterSimThread(&sim);
    sim.Resume();
    // Like the real loader, this one runs no start hook.
    std::atomic<bool> loaderStarted{false};
    plat::Thread loader([&] {
        loaderStarted = true;
        plat::Thread::SuspendSelf();
    });
    library->RegisterLoaderThread(&loader);
    std::atomic<bool> strangerStarted{false};
    // Never registered, so the dump has to show it without a name.
    plat::Thread stranger([&] {
        strangerStarted = true;
        plat::Thread::SuspendSelf();
    });
    // Each body sets its flag just before parking itself, so past this loop all three threads have
    // started and none has finished.
    while (!started || !strangerStarted || !loaderStarted)
        std::this_thread::yield();

    DebugTrace("-- dump follows --\n");
    library->DumpThreads();
    std::string dump = RecentDebugTrace();
    // The marker is 19 characters long with its newline. Searching from the end cuts off
    // everything traced before this dump, including text left by other tests.
    dump = dump.substr(dump.rfind("-- dump follows --\n") + 19);
    // Counted before the threads are resumed; once they end, the number would no longer match the
    // dump.
    int tasks = CountTasks();
    sim.Resume();
    stranger.Resume();
    loader.Resume();
    sim.Join();
    loader.Join();
    library->UnregisterLoaderThread();

    EXPECT_EQ(0u, dump.find("THREAD_PRIORITY_LOWEST        -2\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("THREAD_PRIORITY_TIME_CRITICAL 15\n"));
    EXPECT_EQ(tasks, Count(dump, "count="));
    EXPECT_EQ(1, Count(dump, "   APP: count="));
    EXPECT_EQ(1, Count(dump, "   SIM: count="));
    EXPECT_EQ(1, Count(dump, "   LDH: count="));
    // Three threads have a label and the rest of the process shows as unknown. With no threads
    // beyond the test's own there are 4 tasks, and the stranger is the 1 left over.
    EXPECT_EQ(tasks - 3, Count(dump, "   ???: count="));
    EXPECT_GE(tasks - 3, 1);
}

} // namespace
