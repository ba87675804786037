#pragma once
// What the application shell's tests share: a clock that moves only when the
// simulation sleeps, and a fixture that gives each test its own directory,
// settings, thread registry and clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "platform/sys/Clock.h"
#include "tests/fakes/StartedGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/ThreadRegistrations.h"
#include "tools/sampledata/SampleData.h"

// Time passes only in sleeps, so the simulation's cycles run back to back in
// no real time and the grid can be checked exactly. One sleep can be made
// late, as when the thread is descheduled. Stepping holds the sleeping thread
// in each sleep until the test lets it go, so that the test reads the
// simulation's state between two of its steps.
class SleepingClock : public plat::ClockSource {
public:
    struct SleepRecord {
        uint32_t at;
        uint32_t ms;
    };

    explicit SleepingClock(uint32_t start) : now(start) {}
    uint32_t Millis() override { return now.load(); }
    int64_t Nanos() override { return int64_t(now.load()) * 1'000'000; }
    void Sleep(uint32_t ms) override {
        std::unique_lock<std::mutex> lock(mutex);
        sleeps.push_back({now.load(), ms});
        now += ms + (sleeps.size() == lateSleep ? lateMs : 0);
        if (!stepping)
            return;
        held = true;
        changed.notify_all();
        changed.wait(lock, [this] { return grants > 0 || !stepping; });
        if (grants > 0)
            grants -= 1;
        held = false;
        changed.notify_all();
    }
    void StartStepping() {
        std::lock_guard<std::mutex> lock(mutex);
        stepping = true;
    }
    // Before the thread is stopped: every sleep returns again.
    void StopStepping() {
        std::lock_guard<std::mutex> lock(mutex);
        stepping = false;
        changed.notify_all();
    }
    // Waits until the thread is held in a sleep.
    void WaitHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return held && grants == 0; });
    }
    // Lets the held thread go on to its next sleep.
    void Step() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            grants += 1;
            changed.notify_all();
        }
        WaitHeld();
    }
    // Steps until `condition` holds (false after `limit` steps).
    bool StepUntil(const std::function<bool()>& condition, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            Step();
        }
        return condition();
    }
    void MakeLate(size_t sleepNumber, uint32_t ms) {
        std::lock_guard<std::mutex> lock(mutex);
        lateSleep = sleepNumber;
        lateMs = ms;
    }
    std::vector<SleepRecord> Sleeps() {
        std::lock_guard<std::mutex> lock(mutex);
        return sleeps;
    }

private:
    std::atomic<uint32_t> now;
    std::mutex mutex;
    std::vector<SleepRecord> sleeps;
    size_t lateSleep = 0;
    uint32_t lateMs = 0;
    std::condition_variable changed;
    bool stepping = false;
    bool held = false;
    int grants = 0;
};

struct ShellFixture : testing::Test {
    // A registry of the test's own: the simulation and application threads
    // register anew, and the program's input thread is known again afterwards.
    ScopedThreadRegistrations registrations{ScopedThreadRegistrations::Start::Empty};
    TempDir dir{true};
    ApplicationSettings settings{std::string()};
    ApplicationSettings* previousSettings;
    SleepingClock clock{1000};
    plat::ClockSource* previousClock;

    ShellFixture() {
        previousSettings = ApplicationSettings::Install(&settings);
        previousClock = plat::SetClockSource(&clock);
        // What the object database reads at start-up besides what it writes.
        sampledata::WriteStringTables(dir.Path() / "data");
        sampledata::WriteRegionTables(dir.Path() / "data", dir.Path() / "mod");
        std::filesystem::create_directory_symlink(SampleCollideDirectory(), dir.Path() / "collide");
    }
    ~ShellFixture() override {
        plat::SetClockSource(previousClock);
        ApplicationSettings::Install(previousSettings);
    }

    // Waits (in real time, bounded) until the other thread has got there.
    static bool Eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
};
