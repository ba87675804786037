/*
 * Drives the timer by a manual clock, so no test has to sleep: a callback that falls due has run
 * by the time Advance returns. Start refuses a zero period and a timer that is running; Stop
 * succeeds once and ends the callbacks.
 */
#include "platform/sys/PeriodicTimer.h"

#include <gtest/gtest.h>

#include "platform/sys/Clock.h"
#include "platform/sys/Event.h"

namespace {

TEST(PeriodicTimer, FiresOncePerPeriodAsTheManualClockAdvances) {
    plat::ScopedManualClock clock(5000);
    plat::Event trigger;
    plat::PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(31, [&] { trigger.Set(); }));
    EXPECT_FALSE(timer.Start(31, [] {}));
    for (int tick = 0; tick < 10; ++tick) {
        clock->Advance(30);
        EXPECT_FALSE(trigger.Wait(0)) << tick;
        clock->Advance(1);
        EXPECT_TRUE(trigger.Wait(0)) << tick;
    }
    EXPECT_EQ(10u, timer.FireCount());
    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.Stop());
}

TEST(PeriodicTimer, MissedTicksCollapseAndKeepThePhase) {
    plat::ScopedManualClock clock(0);
    int calls = 0;
    plat::PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(31, [&] { ++calls; }));
    clock->Advance(31 * 5 + 10); // five periods late: one call
    EXPECT_EQ(1, calls);
    clock->Advance(20); // 185: the next due time is 186, on the old phase
    EXPECT_EQ(1, calls);
    // 165 + 20 + 1 = 186 = 6 x 31. Counting the period from the late call at 165 would give 196
    // instead.
    clock->Advance(1);
    EXPECT_EQ(2, calls);
    EXPECT_FALSE(timer.FireIfDue());
}

TEST(PeriodicTimer, NoCallbackAfterStop) {
    plat::ScopedManualClock clock(0);
    int calls = 0;
    plat::PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0, [&] { ++calls; }));
    ASSERT_TRUE(timer.Start(10, [&] { ++calls; }));
    timer.Stop();
    clock->Advance(100);
    EXPECT_FALSE(timer.FireIfDue());
    EXPECT_EQ(0, calls);
    EXPECT_FALSE(timer.IsRunning());
}

} // namespace
