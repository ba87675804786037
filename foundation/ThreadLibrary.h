#pragma once
// The registry of the program's four named threads: who runs where, their
// ids, and the hooks through which they announce their start and end.
#include <cstdint>

#include "foundation/Singleton.h"

namespace plat {
class Thread;
}

enum ThreadName {
    THREAD_INVALID = -1,
    THREAD_APP = 0,
    THREAD_SIM = 1,
    THREAD_USR = 2,
    THREAD_LDR = 3,
    THREAD_MAX = 4,
};

struct ThreadInfo {
    plat::Thread* ptr;   // not owned; null while unregistered (the main thread has none)
    uint32_t id;         // plat::CurrentThreadId() of the thread; 0 while unregistered
    bool terminated;
    uint32_t systemId;   // the application thread's kernel id (it has no thread object); for the dump
};

class ThreadLibrary : public Singleton {
public:
    ThreadLibrary();
    ~ThreadLibrary() override;

    // Called by whoever creates the thread, on the creating thread. The
    // application (main) thread registers itself; it has no thread object.
    void RegisterAppThread();
    void RegisterSimThread(plat::Thread* thread);
    void RegisterUserThread(plat::Thread* thread);
    void RegisterLoaderThread(plat::Thread* thread);
    // The loader deletes its thread when it is destroyed; its slot is freed then.
    void UnregisterLoaderThread();

    uint32_t GetAppThreadID() const;
    uint32_t GetSimThreadID() const;
    plat::Thread* GetSimThread() const;
    uint32_t GetUserThreadID() const;
    plat::Thread* GetUserThread() const;
    uint32_t GetLoaderThreadID() const;
    plat::Thread* GetLoaderThread() const;

    uint32_t GetThreadID(ThreadName name) const;
    plat::Thread* GetThread(ThreadName name) const;
    const char* GetThreadNameString(ThreadName name) const;
    // The short name of the registered thread with that id, or null.
    const char* GetThreadName(uint32_t id) const;
    ThreadName FindThread(uint32_t id) const;

    // Run on the thread concerned.
    void AppThreadStarted();
    void SimThreadStarted();
    void UserThreadStarted();
    void LoaderThreadStarted();
    void AppThreadTerminating();
    void SimThreadTerminating();
    void UserThreadTerminating();
    void LoaderThreadTerminating();
    // A thread other than the render thread ending itself after an assertion.
    void ThreadTerminating(uint32_t id);

    bool IsThreadTerminated(ThreadName name) const { return GetThreadID(name) != 0 && thread[name].terminated; }
    bool IsSimThreadTerminated() const { return thread[THREAD_SIM].terminated; }
    bool IsUserThreadTerminated() const { return thread[THREAD_USR].terminated; }

    // Lists the threads of this process with their roles, to the debug trace.
    void DumpThreads();

    // The slot of the calling thread without creating the library: trace
    // lines may come before it exists or after it is gone.
    static ThreadName CurrentThreadName();
    // The instance if it exists now, without making one (the memory
    // manager's exit snapshot runs after the singleton manager deleted it).
    static const ThreadLibrary* Existing();

    // Every slot as it stands, and putting them back: tests that play the
    // program's threads leave the registry as they found it.
    struct Registrations {
        ThreadInfo thread[THREAD_MAX];
    };
    Registrations SaveRegistrations() const;
    void RestoreRegistrations(const Registrations& saved);

private:
    void Register(ThreadName name, plat::Thread* ptr, uint32_t id);
    void Terminating(ThreadName name, const char* line);
    void DumpThreadEntry(const char* label, uint32_t systemId);

    ThreadInfo thread[THREAD_MAX];
};

// The one instance, made on first use (on the application thread during start-up).
ThreadLibrary& TheThreadLibrary();
