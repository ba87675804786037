#pragma once
// What the assertion reporter needs from the rest of the program, and what
// the render loop calls. Only the render thread shows anything: a failure on
// another thread is parked (the thread suspends itself) until the render loop
// services it; the render thread then unwinds to the recovery point in the
// application's Run, which shuts the program down in order.
#include "foundation/ThreadLibrary.h"

// The screen manager's side: draws the trace and the boxes on the render
// thread. Each Show returns false when it could not show anything.
class AssertDisplay {
public:
    virtual ~AssertDisplay() = default;
    virtual bool ShowFinalTraceOutput() = 0;
    virtual bool ShowAssertDialog(const char* file, int line, const char* condition, ThreadName thread,
                                  const char* message) = 0;
    virtual bool ShowFatalAssertDialog(const char* file, int line, const char* message, ThreadName thread) = 0;
    virtual bool ShowReleaeFatalDialog(const char* message) = 0;
    virtual void RestoreDesktop() = 0;
};

// Installed while the screen manager exists (null: none yet, or gone).
void SetAssertDisplay(AssertDisplay* display);

// Reads one key directly on the calling thread (DirectInput key codes):
// false when the keyboard cannot be read. Without a reader (no keyboard, or
// headless) every box answers "abort" once it has written its report.
using AssertKeyReader = bool (*)(int keyCode, bool* down);
void SetAssertKeyReader(AssertKeyReader reader);

// Hides and deletes the splash window, when there is one.
using AssertSplashHider = void (*)();
void SetAssertSplashHider(AssertSplashHider hider);

// Thrown on the render thread to return to the recovery point.
struct AssertRecovery {};

// The recovery point: alive for the scope that catches AssertRecovery. Before
// one exists, a failure that would go down there ends the process with -1
// after saving the settings and closing the dump file.
class AssertRecoveryPoint {
public:
    AssertRecoveryPoint();
    ~AssertRecoveryPoint();
    AssertRecoveryPoint(const AssertRecoveryPoint&) = delete;
    AssertRecoveryPoint& operator=(const AssertRecoveryPoint&) = delete;
};
bool IsAssertRecoveryPointSet();

// The render loop checks these once per pass; the services never return.
bool IsAssertPending();
bool IsReleaseFatalPending();
[[noreturn]] void ServiceAssertRequest();
[[noreturn]] void ServiceReleaseFatalRequest();
