#pragma once
// The input thread. It is made during static construction and stays idle until
// User::StartThread starts its 31 ms timer and creates the devices; from then
// on every tick handles the commands posted to its queue, then lets the
// device manager read the devices and post generic input events to the user
// interface and the simulation. It also answers, from any thread, whether a
// key is held down (the assertion reporter asks).
#include <atomic>
#include <cstdint>

#include "foundation/ThreadMessageTypes.h"
#include "platform/input/InputDevice.h"

class ThreadQueue;
class UserDeviceManager;
namespace plat {
class Event;
class PeriodicTimer;
class Thread;
} // namespace plat

class User {
public:
    static constexpr uint32_t kTimerPeriod = 31; // ms between ticks
    static constexpr uint32_t USERTIMER_RES = 10;
    enum { TRIGGER_EVENT = 0, EXIT_EVENT = 1 };

    // Static construction only: the program has one User.
    User();
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // Render thread, once: starts the ticks and creates the devices.
    static void StartThread(plat::InputWindow window);
    // Any thread but the input thread.
    static void PostMessage(int type, intptr_t param1, int param2, int param3);
    // Render thread at shutdown: ends the thread and waits until it has
    // stopped its timer and released the devices.
    static void KillThread();
    // The thread runs and reads its queue.
    static bool IsRunning();
    // Before the start only: forgets what was posted so far. In one test
    // process every test's interface posts to the one idle input thread;
    // the test that starts it begins from an empty queue.
    static void DiscardQueued();
    // Any thread.
    static bool IsKeyDown(int dik, bool* down);
    static void ConnectDevices();
    static void DisconnectDevices();

    // The timer's callback: wakes the thread for one tick.
    static void TimerCallback();
    static void StopTimer();

    // The device manager, for the debug overlay and tests.
    static UserDeviceManager* GetDeviceManager() { return userDeviceManager; }

private:
    static void ThreadProc();
    static void ProcessQueue();
    // Opens the thread's start gate (once).
    static void LetThreadRun();

    static ThreadQueue* threadQueue;
    static plat::Thread* thread;
    static plat::Event* threadEvent[2];
    static UserDeviceManager* userDeviceManager;
    static plat::PeriodicTimer* timer;
    static plat::InputWindow window;
    static std::atomic<bool> initialized;
    static std::atomic<bool> started;
    friend User& TheUser();
};

// The one User; asserts that it is constructed.
User& TheUser();
