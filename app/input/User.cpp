#include "app/input/User.h"

#include <unistd.h>

#include "app/input/InputBindingTable.h"
#include "app/input/UserDeviceManager.h"
#include "foundation/Assert.h"
#include "foundation/AssertReporter.h"
#include "foundation/MemoryManager.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "platform/sys/Event.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/PeriodicTimer.h"
#include "platform/sys/Thread.h"

ThreadQueue* User::threadQueue = nullptr;
plat::Thread* User::thread = nullptr;
plat::Event* User::threadEvent[2] = {};
UserDeviceManager* User::userDeviceManager = nullptr;
plat::PeriodicTimer* User::timer = nullptr;
plat::InputWindow User::window = nullptr;
std::atomic<bool> User::initialized{false};
std::atomic<bool> User::started{false};

namespace {
// The process that made the thread; a forked child (a death test) has no
// input thread and must not wait for it.
pid_t ownerProcess = 0;
// The input thread exists from static construction on.
User theUser;

// The assertion boxes wait for A, R or Return on the keyboard; without one
// they must answer at once rather than wait for ever.
bool ReadKeyForAssertBox(int dik, bool* down) {
    UserDeviceManager* manager = User::GetDeviceManager();
    return manager && manager->HasKeyboard() && User::IsKeyDown(dik, down);
}

} // namespace

User& TheUser() {
    const bool initialized = User::initialized;
    ASSERT(initialized);
    return theUser;
}

User::User() {
    DebugTrace("User::User()\n");
    userDeviceManager = new UserDeviceManager();
    threadEvent[TRIGGER_EVENT] = new plat::Event(plat::Event::Reset::Auto);
    threadEvent[EXIT_EVENT] = new plat::Event(plat::Event::Reset::Auto);
    // The thread waits at its start gate until StartThread: a thread that
    // registers with the heap and traces while the program is still being
    // constructed would race every program that forks early (death tests).
    thread = new plat::Thread(&User::ThreadProc, plat::Thread::Start::Suspended, plat::ThreadPriority::Highest);
    TheThreadLibrary().RegisterUserThread(thread);
    threadQueue = new ThreadQueue(THREAD_USR);
    ownerProcess = getpid();
    initialized = true;
}

User::~User() {
    initialized = false;
    if (getpid() != ownerProcess)
        return;
    StopTimer();
    // A program that started the thread and never reached KillThread still
    // ends it before freeing what it uses; one that never started it lets
    // it go from its start gate.
    if (started && !thread->IsFinished()) {
        threadEvent[EXIT_EVENT]->Set();
        thread->Join();
    }
    delete threadQueue;
    threadQueue = nullptr;
    delete thread;
    thread = nullptr;
    delete threadEvent[EXIT_EVENT];
    delete threadEvent[TRIGGER_EVENT];
    threadEvent[EXIT_EVENT] = threadEvent[TRIGGER_EVENT] = nullptr;
    delete userDeviceManager;
    userDeviceManager = nullptr;
    DebugTrace("User::~User()\n");
}

void User::StartThread(plat::InputWindow mainWindow) {
    window = mainWindow;
    DebugTrace("User::StartThread()\n");
    userDeviceManager->StartRecordingOrPlayback();
    LetThreadRun();
    timer = new plat::PeriodicTimer();
    if (!timer->Start(kTimerPeriod, &User::TimerCallback)) {
        delete timer;
        timer = nullptr;
    }
    ASSERT(timer!=0);
    userDeviceManager->CreateDirectInput();
    userDeviceManager->InitDevices(window);
    // Headless, nobody is there to press a key: the boxes answer by themselves.
    if (!plat::IsHeadless())
        SetAssertKeyReader(&ReadKeyForAssertBox);
}

void User::LetThreadRun() {
    if (!started.exchange(true))
        thread->Resume();
}

bool User::IsRunning() { return started && thread && !thread->IsFinished(); }

void User::DiscardQueued() {
    ASSERT(threadQueue);
    ASSERT(!started);
    threadQueue->DiscardAll();
}

void User::PostMessage(int type, intptr_t param1, int param2, int param3) {
    ASSERT(threadQueue);
    threadQueue->PostEvent(type, param1, param2, param3);
}

void User::KillThread() {
    if (TheThreadLibrary().IsUserThreadTerminated()) {
        DebugTrace("User::KillThread() -- already terminated\n");
        return;
    }
    DebugTrace("User::KillThread() -- setting termation flag...\n");
    ASSERT(threadEvent[EXIT_EVENT]->Set());
    LetThreadRun();
    // Returns once the thread has stopped the timer and released the devices.
    thread->Join();
}

bool User::IsKeyDown(int dik, bool* down) {
    ASSERT(userDeviceManager);
    return userDeviceManager->IsKeyDown(dik, down);
}

void User::ConnectDevices() {
    ASSERT(userDeviceManager);
    userDeviceManager->Connect();
}

void User::DisconnectDevices() {
    ASSERT(userDeviceManager);
    userDeviceManager->Disconnect();
}

void User::TimerCallback() { ASSERT(threadEvent[TRIGGER_EVENT]->Set()); }

void User::StopTimer() {
    if (!timer) {
        DebugTrace("USER TIMER: can't disable (already disabled or never initialized\n");
        return;
    }
    DebugTrace("DISABLING USER TIMER...\n");
    timer->Stop();
    delete timer;
    timer = nullptr;
}

void User::ThreadProc() {
    DebugTrace("USR: going active...\n");
    TheThreadLibrary().UserThreadStarted();
    // Ticks that come while one runs collapse into one more (auto-reset event).
    while (plat::WaitAny(*threadEvent[TRIGGER_EVENT], *threadEvent[EXIT_EVENT]) != EXIT_EVENT) {
        ProcessQueue();
        userDeviceManager->SendDeviceStates();
        MemoryManager::SaveMemory(false);
    }
    StopTimer();
    SetAssertKeyReader(nullptr);
    userDeviceManager->ReleaseDevices();
    // At the very end of the program the registry may already be gone.
    if (ThreadLibrary::Existing())
        TheThreadLibrary().UserThreadTerminating();
}

void User::ProcessQueue() {
    ASSERT(threadQueue);
    ASSERT(userDeviceManager);
    while (threadQueue->HasEvents()) {
        ThreadMessageHeader* msg = threadQueue->GetEvent();
        switch (msg->type) {
        case USER_MSG_PING:
            if (msg->param1)
                Trace(0, "ping! (%d)", *reinterpret_cast<const int*>(msg->param1));
            break;
        case USER_MSG_SET_BINDINGS:
            ASSERT(msg->param2 == sizeof(InputBindingTable));
            userDeviceManager->SetBindings(*reinterpret_cast<const InputBindingTable*>(msg->param1));
            break;
        case USER_MSG_RESET_INPUT: userDeviceManager->SetResetFlag(); break;
        case USER_MSG_DETECT_MODE_1: userDeviceManager->SetDetectionMode(1); break;
        case USER_MSG_DETECT_MODE_2: userDeviceManager->SetDetectionMode(2); break;
        case USER_MSG_DETECT_MODE_3: userDeviceManager->SetDetectionMode(3); break;
        case USER_MSG_DETECT_MODE_8: userDeviceManager->SetDetectionMode(8); break;
        case USER_MSG_DETECT_MODE_16: userDeviceManager->SetDetectionMode(16); break;
        case USER_MSG_DETECT_OFF:
            userDeviceManager->SetDetectionMode(0);
            userDeviceManager->FlushAll();
            break;
        default: break; // not ours: released unhandled
        }
        threadQueue->ReleaseEvent(msg);
    }
}
