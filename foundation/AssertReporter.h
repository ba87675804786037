#pragma once
// What the assertion reporter needs from the rest of the program, and what
// the render loop calls. Only the render thread shows anything: a failure on
// another thread is parked (the thread suspends itself) until the render loop
// services it; the render thread then unwinds to the recovery point in the
// application's Run, which shuts the program down in order.
#include "foundation/ThreadLibrary.h"

// What the player did to a box while it waits, besides the keys the key
// reader sees: a key or a click on one of the box's buttons (Abort: A or
// Escape; Retry: R; Ok: Return), or a request to close the window.
enum class AssertBoxInput { None, Abort, Retry, Ok, Close };

// The screen manager's side: draws the trace and the boxes on the render
// thread. Each Show returns false when it could not show anything.
class AssertDisplay {
public:
    // One look at the window the box is drawn in, on the render thread, at
    // every look at the keyboard while a box waits. The render loop, which
    // moves the window system's events along, is stopped in the box: without
    // this, keys and clicks on the box would reach nothing. Null: nothing.
    virtual AssertBoxInput TakeBoxInput() { return AssertBoxInput::None; }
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

// A request to end the program (a termination signal): a waiting box takes
// it as its way out (Abort, or Ok on a release error), and so does every box
// shown later; a box of the system's own, which has no way to hear it, ends
// the process at once. Safe in a signal handler.
void RequestAssertBoxExit();
bool IsAssertBoxExitRequested();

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
