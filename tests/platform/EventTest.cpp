/*
 * Tests waiting on events: what a wait clears, which event WaitAny reports, and how waits in
 * another thread end, by a Set or by the manual clock.
 */
#include "platform/sys/Event.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

namespace {

TEST(Event, AutoResetEventWakesOneWaitAndClears) {
    plat::Event event;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetEventStaysSetUntilCleared) {
    plat::Event event(plat::Event::Reset::Manual, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Clear();
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, WaitAnyReportsTheFirstSetEvent) {
    plat::Event trigger, exit;
    EXPECT_EQ(-1, plat::WaitAny(trigger, exit, 0));
    exit.Set();
    EXPECT_EQ(1, plat::WaitAny(trigger, exit, 0));
    trigger.Set();
    exit.Set();
    // With both set, the lower index wins and only that event is cleared; exit stays set for the
    // next call.
    EXPECT_EQ(0, plat::WaitAny(trigger, exit, 0));
    EXPECT_EQ(1, plat::WaitAny(trigger, exit, 0));
}

TEST(Event, WaitAnyWakesWhenAnotherThreadSets) {
    plat::Event trigger, exit;
    // -2 is no answer of WaitAny, so it shows a waiter that never stored one.
    std::atomic<int> woke{-2};
    plat::Thread waiter([&] { woke = plat::WaitAny(trigger, exit); });
    // Works whether or not the waiter is already waiting, since the event stays set until a wait
    // takes it.
    exit.Set();
    waiter.Join();
    EXPECT_EQ(1, woke.load());
}

TEST(Event, TimedWaitExpiresWhenTheManualClockPassesItsDeadline) {
    plat::ScopedManualClock clock(1000);
    plat::Event event;
    std::atomic<bool> done{false};
    // Starts true, so false can only come from the wait that expired.
    std::atomic<bool> result{true};
    plat::Thread waiter([&] {
        result = event.Wait(50);
        done = true;
    });
    // The waiter measures from whenever it starts; keep moving time until it gives up.
    for (int i = 0; i < 100000 && !done; ++i) {
        clock->Advance(10);
        std::this_thread::yield();
    }
    waiter.Join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(result.load());
}

} // namespace
