#include "foundation/Assert.h"

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertReporter.h"
#include "foundation/MemoryManager.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Thread.h"

namespace {

// Key codes of the keyboard device.
constexpr int DIK_A = 0x1E;
constexpr int DIK_R = 0x13;
constexpr int DIK_RETURN = 0x1C;
// Between two looks at the keyboard.
constexpr uint32_t kKeyPollMs = 10;

std::atomic<AssertHandler> handler{nullptr};
std::atomic<AssertDisplay*> display{nullptr};
std::atomic<AssertKeyReader> keyReader{nullptr};
std::atomic<AssertSplashHider> splashHider{nullptr};
std::atomic<int> recoveryPoints{0};

// Set once and never cleared: the program does not come back from a failure.
std::atomic<bool> inAssert{false};
std::atomic<bool> inReleaseFatal{false};
std::atomic<bool> assertPending{false};
std::atomic<bool> releaseFatalPending{false};
// Set from a signal handler: plain lock-free flags only.
std::atomic<bool> exitRequested{false};
std::atomic<bool> systemBoxShown{false};
std::atomic<long> systemBoxThread{0};
static_assert(std::atomic<bool>::is_always_lock_free);

// The failure handed from another thread to the render loop. Written by the
// failing thread before it raises the pending flag, read by the render loop
// after it has seen the flag.
struct AssertRequest {
    bool isAssert;
    char file[255];
    int line;
    bool hasCondition;
    char condition[255];
    bool hasMessage;
    char message[255];
    ThreadName thread;
    std::atomic<bool> debugRequested;
} request;

void Copy(char (&to)[255], const char* from) { std::snprintf(to, sizeof to, "%s", from ? from : ""); }

// The reporter's lines go to the debug channel and, since the program is
// about to go down, to stderr as well.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    DebugTrace("%s", text);
    if (!DebugTraceEchoesToStderr()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

[[noreturn]] void EndProcess() {
    std::fflush(stderr);
    std::_Exit(-1);
}

bool DebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    return false;
}

// Stops in the debugger when one is attached; otherwise there is nothing to break into.
void BreakIntoDebugger() {
    if (DebuggerAttached())
        std::raise(SIGTRAP);
}

// The library may be gone already (a failure in a static destructor).
const char* ShortName(ThreadName name) {
    const ThreadLibrary* library = ThreadLibrary::Existing();
    return library && name != THREAD_INVALID ? library->GetThreadNameString(name) : "???";
}

// Before the application registers its thread, the failing thread is the
// main thread in start-up: it is treated as the render thread.
bool OnRenderThread() {
    const ThreadLibrary* library = ThreadLibrary::Existing();
    return !library || library->GetThreadID(THREAD_APP) == 0 ||
           library->FindThread(plat::CurrentThreadId()) == THREAD_APP;
}

void HideSplash() {
    if (AssertSplashHider hide = splashHider.load())
        hide();
}

void SaveAndClose() {
    TheApplicationSettings().Save();
    CloseDumpFile();
}

// The box's text as the player would read it, for stderr and dump.log.
std::string BoxText(const char* file, int line, const char* condition, const char* message, ThreadName thread) {
    std::string text;
    if (file && *file)
        text += "File: " + std::string(file) + "\nLine: " + std::to_string(line) + "\n";
    if (condition)
        text += "Condition: " + std::string(condition) + "\n";
    if (message)
        text += "Message: " + std::string(message) + "\n";
    text += "Thread: " + std::string(ShortName(thread)) + "\n";
    return text;
}

// Every failure's report goes to dump.log (before the file is closed) and to
// stderr, whatever else shows it.
void WriteReport(const char* title, const std::string& text) {
    std::string report = plat::MessageBoxText(title, text);
    Dump("%s", report.c_str());
    FlushDumpFile();
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
}

// The framework's own box, for when the screen manager cannot show one. The
// program does not go on after it. Headless the report on stderr is the box.
[[noreturn]] void FrameworkBox(const char* title, const std::string& text) {
    // The report is on stderr already: a box that cannot be shown adds nothing.
    // The system's box runs its own loop: a request to end the program,
    // which it cannot hear, ends the process (RequestAssertBoxExit).
    if (!exitRequested.load()) {
        systemBoxThread = long(plat::CurrentSystemThreadId());
        systemBoxShown = true;
        plat::ShowOkBox(title, text);
        systemBoxShown = false;
    }
    BreakIntoDebugger();
    EndProcess();
}

bool KeyDown(AssertKeyReader reader, int key, bool* readable) {
    bool down = false;
    *readable = reader(key, &down);
    return *readable && down;
}

enum class Answer { Abort, Debug };

// What the box's window got since the last look; nothing without a display.
AssertBoxInput LookAtWindow(AssertDisplay* screen) {
    return screen ? screen->TakeBoxInput() : AssertBoxInput::None;
}

bool ExitRequested() {
    if (!exitRequested.load())
        return false;
    Say("The program is asked to end: the box is answered\n");
    return true;
}

// A before R on every look; the window's keys, clicks and close button, and
// a request to end the program, before both. Without a keyboard the answer
// is "abort".
Answer AwaitAbortOrDebug(AssertDisplay* screen) {
    for (;;) {
        if (ExitRequested())
            return Answer::Abort;
        switch (LookAtWindow(screen)) {
        case AssertBoxInput::Abort:
        case AssertBoxInput::Close: return Answer::Abort;
        case AssertBoxInput::Retry: return Answer::Debug;
        case AssertBoxInput::Ok:
        case AssertBoxInput::None: break;
        }
        AssertKeyReader reader = keyReader.load();
        if (!reader)
            return Answer::Abort;
        bool readable = false;
        if (KeyDown(reader, DIK_A, &readable) || !readable)
            return Answer::Abort;
        if (KeyDown(reader, DIK_R, &readable))
            return Answer::Debug;
        if (!readable)
            return Answer::Abort;
        plat::SleepMs(kKeyPollMs);
    }
}

// Return, the box's Ok, closing the window or a request to end the program.
void AwaitReturn(AssertDisplay* screen) {
    for (;;) {
        if (ExitRequested())
            return;
        const AssertBoxInput input = LookAtWindow(screen);
        if (input == AssertBoxInput::Ok || input == AssertBoxInput::Close)
            return;
        AssertKeyReader reader = keyReader.load();
        if (!reader)
            return;
        bool readable = false;
        if (KeyDown(reader, DIK_RETURN, &readable) || !readable)
            return;
        plat::SleepMs(kKeyPollMs);
    }
}

// Back to the recovery point, from where the application shuts down in order.
[[noreturn]] void GoDown() {
    MemoryManager::SilenceErrorOutput();
    if (recoveryPoints.load() == 0) {
        Say("No recovery point yet -- ending the program\n");
        SaveAndClose();
        EndProcess();
    }
    throw AssertRecovery{};
}

// A thread other than the render thread hands its failure over and waits.
[[noreturn]] void ParkForRenderLoop(std::atomic<bool>& pending, ThreadName name, const char* title) {
    if (recoveryPoints.load() == 0) {
        // No render loop will ever look: report here and end.
        Say("No render loop to show the failure -- ending the program\n");
        const char* condition = request.hasCondition ? request.condition : nullptr;
        const char* message = request.hasMessage ? request.message : nullptr;
        WriteReport(title, BoxText(request.file, request.line, condition, message, name));
        SaveAndClose();
        EndProcess();
    }
    TheThreadLibrary().GetThread(name); // an unknown thread fails here, inside the assertion
    pending.store(true);
    if (!plat::Thread::SuspendSelf()) {
        Say("The failing thread cannot wait for the render loop -- ending the program\n");
        EndProcess();
    }
    if (request.debugRequested.load())
        BreakIntoDebugger();
    TheThreadLibrary().ThreadTerminating(plat::CurrentThreadId());
    Say("terminating ASSERT thread [%s]...\n", ShortName(name));
    plat::Thread::ExitCurrent();
}

void FillRequest(bool isAssert, const char* file, int line, const char* condition, const char* message,
                 ThreadName name) {
    request.isAssert = isAssert;
    Copy(request.file, file);
    request.line = line;
    request.hasCondition = condition != nullptr;
    Copy(request.condition, condition);
    request.hasMessage = message != nullptr;
    Copy(request.message, message);
    request.thread = name;
    request.debugRequested = false;
}

[[noreturn]] void ReportAssertion(const char* file, int line, const char* condition, const char* message,
                                  bool isAssert) {
    FlushDumpFile();
    if (inAssert.exchange(true)) {
        Say("\n**** ASSERT fired from within an ASSERT--aborting program ****\n");
        Say("**** %s(%d) ****\n\n", file, line);
        Say("**** [%s][%s] ****\n\n", condition ? condition : "", message ? message : "");
        EndProcess();
    }
    ThreadName name = ThreadLibrary::CurrentThreadName();
    Say("**** ASSERT at %s (line %d) [%s] ****\n", file, line, ShortName(name));

    if (!OnRenderThread()) {
        FillRequest(isAssert, file, line, condition, message, name);
        ParkForRenderLoop(assertPending, name, isAssert ? "Assertion Failed" : "Fatal Error");
    }

    const char* title = isAssert ? "Assertion Failed" : "Fatal Error";
    std::string text = BoxText(file, line, condition, message, THREAD_APP);
    HideSplash();
    AssertDisplay* screen = display.load();
    if (!screen) {
        Say("ScreenManager not created yet -- using AfxMessageBox\n");
        WriteReport(title, text);
        SaveAndClose();
        FrameworkBox(title, text);
    }
    if (!screen->ShowFinalTraceOutput()) {
        Say("ShowFinalTraceOutput() failed\n");
        WriteReport(title, text);
        SaveAndClose();
        FrameworkBox(title, text);
    }
    bool shown = isAssert ? screen->ShowAssertDialog(file, line, condition, THREAD_APP, message)
                          : screen->ShowFatalAssertDialog(file, line, message, THREAD_APP);
    WriteReport(title, text);
    if (!shown) {
        Say("ShowAssertDialog() failed\n");
        SaveAndClose();
        FrameworkBox(title, text);
    }
    Say("**** ASSERT ****\n");
    if (AwaitAbortOrDebug(screen) == Answer::Debug) {
        screen->RestoreDesktop();
        SaveAndClose();
        Say("Launching debugger (with render thread focus)...\n");
        BreakIntoDebugger();
    }
    Say("Aborting program...\n");
    GoDown();
}

[[noreturn]] void ReportReleaseFatal(const char* message) {
    FlushDumpFile();
    if (inReleaseFatal.exchange(true)) {
        Say("\n**** ASSERT fired from within an ASSERT--aborting program ****\n\n");
        EndProcess();
    }
    ThreadName name = ThreadLibrary::CurrentThreadName();
    Say("RELEASEFATAL (%s) [%s]\n", message, ShortName(name));

    if (!OnRenderThread()) {
        FillRequest(false, "", 0, nullptr, message, name);
        ParkForRenderLoop(releaseFatalPending, name, "Release Error");
    }

    const char* title = "Release Error";
    HideSplash();
    AssertDisplay* screen = display.load();
    if (!screen) {
        Say("Initialization not complete -- using AfxMessageBox\n");
        WriteReport(title, message);
        SaveAndClose();
        FrameworkBox(title, message);
    }
    bool shown = screen->ShowReleaeFatalDialog(message);
    WriteReport(title, message);
    if (!shown) {
        Say("ShowReleaeFatalDialog() failed\n");
        SaveAndClose();
        FrameworkBox(title, message);
    }
    if (AwaitAbortOrDebug(screen) == Answer::Debug) {
        screen->RestoreDesktop();
        SaveAndClose();
        Say("Launching debugger (with render thread focus)...\n");
        BreakIntoDebugger();
    }
    GoDown();
}

void ResumeRequester() {
    if (plat::Thread* thread = TheThreadLibrary().GetThread(request.thread))
        thread->Resume();
}

} // namespace

AssertHandler SetAssertHandler(AssertHandler h) { return handler.exchange(h); }

void Assert(const char* file, int line, const char* condition, const char* message, bool isAssert) {
    if (AssertHandler h = handler.load())
        h({isAssert ? AssertKind::Assertion : AssertKind::Fatal, file, line, condition, message});
    ReportAssertion(file, line, condition, message, isAssert);
}

void ReleaseFatal(const char* format, ...) {
    char message[100];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (char* lineFeed = std::strchr(message, '\n'))
        *lineFeed = 0;
    if (AssertHandler h = handler.load())
        h({AssertKind::ReleaseFatal, "", 0, nullptr, message});
    ReportReleaseFatal(message);
}

void SetAssertDisplay(AssertDisplay* d) { display = d; }

void RequestAssertBoxExit() {
    exitRequested = true;
    if (systemBoxShown.load()) {
        plat::EndSystemBoxProcesses(systemBoxThread.load());
        std::_Exit(-1);
    }
}
bool IsAssertBoxExitRequested() { return exitRequested.load(); }
void SetAssertKeyReader(AssertKeyReader reader) { keyReader = reader; }
void SetAssertSplashHider(AssertSplashHider hider) { splashHider = hider; }

AssertRecoveryPoint::AssertRecoveryPoint() { ++recoveryPoints; }
AssertRecoveryPoint::~AssertRecoveryPoint() { --recoveryPoints; }
bool IsAssertRecoveryPointSet() { return recoveryPoints.load() > 0; }

bool IsAssertPending() { return assertPending.load(); }
bool IsReleaseFatalPending() { return releaseFatalPending.load(); }

void ServiceAssertRequest() {
    HideSplash();
    const char* condition = request.hasCondition ? request.condition : nullptr;
    const char* message = request.hasMessage ? request.message : nullptr;
    const char* title = request.isAssert ? "Assertion Failed" : "Fatal Error";
    std::string text = BoxText(request.file, request.line, condition, message, request.thread);
    AssertDisplay* screen = display.load();
    if (!screen || !screen->ShowFinalTraceOutput()) {
        Say("ShowFinalTraceOutput() failed\n");
        WriteReport(title, text);
        SaveAndClose();
        FrameworkBox(title, text);
    }
    bool shown = request.isAssert
                     ? screen->ShowAssertDialog(request.file, request.line, condition, request.thread, message)
                     : screen->ShowFatalAssertDialog(request.file, request.line, message, request.thread);
    WriteReport(title, text);
    if (!shown) {
        Say("ShowAssertDialog() failed\n");
        SaveAndClose();
        FrameworkBox(title, text);
    }
    if (AwaitAbortOrDebug(screen) == Answer::Abort) {
        Say("Aborting program...\n");
    } else {
        Say("Launching debugger (with game sim focus)...\n");
        screen->RestoreDesktop();
        request.debugRequested = true;
    }
    ResumeRequester();
    GoDown();
}

void ServiceReleaseFatalRequest() {
    HideSplash();
    const char* title = "Release Error";
    AssertDisplay* screen = display.load();
    if (!screen || !screen->ShowFinalTraceOutput()) {
        Say("ShowFinalTraceOutput() failed\n");
        WriteReport(title, request.message);
        FrameworkBox(title, request.message);
    }
    bool shown = screen->ShowReleaeFatalDialog(request.message);
    WriteReport(title, request.message);
    if (!shown) {
        Say("ShowReleaeFatalDialog() failed\n");
        FrameworkBox(title, request.message);
    }
    AwaitReturn(screen);
    ResumeRequester();
    GoDown();
}
