/*
 * Checks the time value types and the watches and timers that report in them. A value is either a
 * count from zero up or invalid, and arithmetic or ordering with an invalid one asserts instead of
 * giving a wrong time. The clock tests install a manual clock for their scope, so time moves only
 * when they advance it and exact readings can be expected without sleeping.
 */
#include "foundation/PerformanceClock.h"
#include "foundation/StopWatch.h"
#include "foundation/TimeValues.h"
#include "foundation/Timer.h"
#include "platform/sys/Clock.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(Msecs, DefaultIsInvalidAndCopiesStayInvalid) {
    Msecs none;
    EXPECT_FALSE(none.IsValid());
    Msecs copy = none;
    EXPECT_FALSE(copy.IsValid());
    // Equality accepts invalid values, unlike the ordering operators, so this is a legal way to
    // test for one.
    EXPECT_EQ(INVALID_MSECS, copy);
    EXPECT_ASSERTION(none.Value(), "IsValid()");
    EXPECT_ASSERTION(Msecs(-1), "0 <= n");
}

TEST(Msecs, DifferencesMustNotBeNegative) {
    EXPECT_EQ(2, (Msecs(7) - Msecs(5)).Value());
    EXPECT_EQ(0, (Msecs(5) - Msecs(5)).Value());
    // The result, -2, is refused by the same check that rejects a negative constructor argument,
    // so the operands must be given later time first.
    EXPECT_ASSERTION(Msecs(5) - Msecs(7), "0 <= n");
}

TEST(Msecs, ComparingAnInvalidValueFails) {
    EXPECT_TRUE(Msecs(3) < Msecs(4));
    EXPECT_TRUE(Msecs(4) > Msecs(3));
    // The cast discards the result, which is not needed because the comparison is expected to
    // assert.
    EXPECT_ASSERTION((void)(INVALID_MSECS < Msecs(4)), "lhs.IsValid()");
    EXPECT_ASSERTION((void)(Msecs(4) > INVALID_MSECS), "rhs.IsValid()");
    EXPECT_ASSERTION(INVALID_MSECS - ZERO_MSECS, "lhs.IsValid()");
}

TEST(Msecs, AddingChecksBothSides) {
    Msecs total = ZERO_MSECS;
    total += Msecs(40);
    total += Msecs(2);
    EXPECT_EQ(42, total.Value());
    EXPECT_ASSERTION(total += INVALID_MSECS, "rhs.IsValid()");
    Msecs none;
    EXPECT_ASSERTION(none += total, "IsValid()");
    // A sum beyond the int range is not a valid time.
    EXPECT_ASSERTION(Msecs(INT32_MAX) + Msecs(1), "0 <= n");
}

TEST(Samples, ComparisonsAndArithmetic) {
    Samples a(10000), b(2500);
    EXPECT_EQ(12500, (a + b).Value());
    EXPECT_EQ(7500, (a - b).Value());
    EXPECT_TRUE(b <= a && a >= b && b < a && a > b);
    EXPECT_TRUE(a <= Samples(10000) && a >= Samples(10000));
    EXPECT_ASSERTION(b - a, "0 <= n");
    EXPECT_ASSERTION((void)(INVALID_SAMPLES <= a), "lhs.IsValid()");
    EXPECT_ASSERTION((void)(a >= INVALID_SAMPLES), "rhs.IsValid()");
    // IsNegative can be asked of an invalid value without an assertion.
    EXPECT_TRUE(INVALID_SAMPLES.IsNegative());
    EXPECT_FALSE(ZERO_SAMPLES.IsNegative());
}

TEST(StopWatch, AccumulatesOverIntervalsUnderTheManualClock) {
    plat::ScopedManualClock clock(1000);
    StopWatch watch;
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(0, watch.Elapsed().Value());
    watch.Start();
    clock->Advance(30);
    watch.Stop();
    clock->Advance(500); // stopped: not counted
    watch.Start();
    clock->Advance(20);
    // Read while running: the finished interval of 30 plus the 20 so far in the current one.
    EXPECT_EQ(50, watch.Elapsed().Value());
    EXPECT_TRUE(watch.IsRunning());
}

TEST(StopWatch, SuccessiveElapsedReadingsAddUpToTheRunningTime) {
    plat::ScopedManualClock clock;
    StopWatch watch;
    watch.Start();
    int previous = 0, sum = 0;
    // The step of 0 checks that a reading may repeat. The differences add up to the last reading,
    // 3 + 0 + 17 + 1 + 62 = 83, so nothing is lost between readings.
    for (int step : {3, 0, 17, 1, 62}) {
        clock->Advance(uint32_t(step));
        int now = watch.Elapsed().Value();
        sum += now - previous;
        previous = now;
    }
    EXPECT_EQ(83, sum);
}

TEST(StopWatch, StopAndResetEdges) {
    plat::ScopedManualClock clock;
    StopWatch watch;
    watch.Stop(); // stopped: nothing happens
    EXPECT_FALSE(watch.IsRunning());
    watch.Start();
    // The refused second start leaves the watch running, as the check after Reset relies on.
    EXPECT_ASSERTION(watch.Start(), "!IsRunning()");
    clock->Advance(10);
    watch.Reset(); // keeps running from zero
    EXPECT_TRUE(watch.IsRunning());
    clock->Advance(4);
    EXPECT_EQ(4, watch.Elapsed().Value());
    watch.Stop();
    watch.Reset(); // stays stopped
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(0, watch.Elapsed().Value());
}

TEST(StopWatch, RunsAcrossTheFormerTwentyFiveDayLimit) {
    // The platform clock counts from process start, so 2^31 ms lies weeks
    // away; under a manual clock the watch works right up to it.
    plat::ScopedManualClock clock(0x7FFFFF00u);
    StopWatch watch;
    watch.Start();
    // Brings the clock to 0x7FFFFFF0, 15 ms short of the largest signed 32-bit value.
    clock->Advance(0xF0);
    EXPECT_EQ(0xF0, watch.Elapsed().Value());
}

TEST(Timer, SetTimeMovesRealTimeForEveryUser) {
    plat::ScopedManualClock clock(5000);
    // Sets the reading to 1000 while the platform clock stays at 5000. Later advances add to the
    // new value, so 62 ms on, the shared instance reads 1062.
    RealTime().SetTime(1000);
    EXPECT_EQ(1000u, RealTime().GetTime());
    clock->Advance(62);
    EXPECT_EQ(1062u, Timer::Instance().GetTime());
}

TEST(PerformanceClock, MeasuresFractionalMilliseconds) {
    plat::ScopedManualClock clock;
    PerformanceClock perf;
    // 1,500,000 ns is 1.5 ms. Measuring began at construction, and the Start below begins again
    // from zero.
    clock->AdvanceNanos(1'500'000);
    EXPECT_DOUBLE_EQ(1.5, perf.ElapsedMs());
    perf.Start();
    EXPECT_DOUBLE_EQ(0.0, perf.ElapsedMs());
}

} // namespace
