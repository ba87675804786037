#pragma once
// The input thread. It is made during static construction and stays idle until
// User::StartThread starts its 31 ms timer and creates the devices; from then
// on every tick handles the commands posted to its queue, then lets the
// device manager read the devices and post generic input events to the user
// interface and the simulation. It also answers, from any thread, whether a
// key is held down (the assertion reporter asks).
#include <atomic>
#include <cstdint>

#include "platform/input/InputDevice.h"

class ThreadQueue;
class UserDeviceManager;
namespace plat {
class Event;
class PeriodicTimer;
class Thread;
} // namespace plat

// The messages of the input thread's queue.
enum UserMessageType {
    USER_MSG_PING = 0,         // param1: an int to trace
    USER_MSG_SET_BINDINGS = 1, // param1: an InputBindingTable, param2 6860, param3 1
    USER_MSG_RESET_INPUT = 2,  // the next tick sends every device's full state
    USER_MSG_DETECT_MODE_1 = 3,
    USER_MSG_DETECT_MODE_2 = 4,
    USER_MSG_DETECT_MODE_3 = 5,
    USER_MSG_DETECT_MODE_8 = 6,
    USER_MSG_DETECT_MODE_16 = 7,
    USER_MSG_DETECT_OFF = 8, // detection off, and buffered input discarded
};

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
