/*
 * Runs real threads and judges suspending, resuming, exiting and ids by what their bodies leave in
 * local variables. The bodies capture these by reference, so each thread is joined or destroyed
 * before its result is read and the variables go out of scope.
 */
#include "platform/sys/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "platform/sys/Event.h"

namespace {

TEST(Thread, SuspendedThreadRunsOnlyAfterResumeAndKnowsItsIdBefore) {
    std::atomic<bool> ran{false};
    std::atomic<uint32_t> idInside{0};
    plat::Thread thread(
        [&] {
            idInside = plat::CurrentThreadId();
            ran = true;
        },
        plat::Thread::Start::Suspended);
    uint32_t id = thread.Id();
    EXPECT_NE(0u, id);
    EXPECT_NE(plat::CurrentThreadId(), id);
    EXPECT_FALSE(ran.load());
    // Resume() returns the suspend count from before the call: 1 for a thread that was suspended,
    // 0 for one that was not.
    EXPECT_EQ(1u, thread.Resume());
    thread.Join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(id, idInside.load());
    EXPECT_TRUE(thread.IsFinished());
}

TEST(Thread, NeverResumedThreadEndsWithoutRunning) {
    bool ran = false;
    { plat::Thread thread([&] { ran = true; }, plat::Thread::Start::Suspended); }
    EXPECT_FALSE(ran);
}

TEST(Thread, SelfSuspendedThreadWaitsForResume) {
    plat::Event aboutToSuspend;
    std::atomic<int> stage{0};
    plat::Thread thread([&] {
        stage = 1;
        aboutToSuspend.Set();
        EXPECT_TRUE(plat::Thread::SuspendSelf());
        stage = 2;
    });
    aboutToSuspend.Wait();
    // Whether the resume lands before or after the thread suspends, it wakes it.
    EXPECT_LE(thread.Resume(), 1u);
    thread.Join();
    EXPECT_EQ(2, stage.load());
}

TEST(Thread, ResumeThatArrivesFirstIsNotLost) {
    plat::Event resumed;
    plat::Thread thread([&] {
        resumed.Wait();
        EXPECT_TRUE(plat::Thread::SuspendSelf()); // returns at once: the resume came first
    });
    // The thread is still held by the event, so it cannot have suspended yet; the resume is kept
    // for later.
    EXPECT_EQ(0u, thread.Resume());
    resumed.Set();
    thread.Join();
    EXPECT_TRUE(thread.IsFinished());
}

TEST(Thread, SuspendSelfOnAForeignThreadRefuses) { EXPECT_FALSE(plat::Thread::SuspendSelf()); }

TEST(Thread, ExitCurrentUnwindsToTheThreadsEntry) {
    std::atomic<bool> destroyed{false};
    std::atomic<bool> after{false};
    struct Guard {
        std::atomic<bool>& flag;
        ~Guard() { flag = true; }
    };
    plat::Thread thread([&] {
        Guard guard{destroyed};
        // Leaves by unwinding the stack, so the guard's destructor runs while the line below is
        // never reached.
        plat::Thread::ExitCurrent();
        after = true;
    });
    thread.Join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_FALSE(after.load());
}

TEST(Thread, IdsAreUniqueAndNeverZero) {
    std::set<uint32_t> ids{plat::CurrentThreadId()};
    EXPECT_EQ(plat::CurrentThreadId(), *ids.begin());
    for (int i = 0; i < 8; ++i) {
        uint32_t inside = 0;
        plat::Thread thread([&] { inside = plat::CurrentThreadId(); }, plat::Thread::Start::Running,
                            plat::ThreadPriority::Highest);
        thread.Join();
        EXPECT_EQ(thread.Id(), inside);
        ids.insert(inside);
    }
    // The test's own thread and eight others, each gone before the next starts: an id is not used
    // again.
    EXPECT_EQ(9u, ids.size());
    EXPECT_EQ(0u, ids.count(0));
}

} // namespace
