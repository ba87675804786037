/*
 * Keeps one slot for each of the four named threads, holding its id, its thread object if it has
 * one, and whether it has terminated. The register calls fill the slots, and lookups by id search
 * them. The started and terminating hooks run on the thread concerned and pair its registration
 * with the memory manager. The dump walks the kernel's list of threads and labels those whose
 * kernel ids match a role.
 */
#include "foundation/ThreadLibrary.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ensemMgr/EnsemMgr.h"
#include "foundation/Assert.h"
#include "foundation/MemoryManager.h"
#include "foundation/Trace.h"
#include "platform/sys/Thread.h"

namespace {

const char* const kShortNames[THREAD_MAX] = {"App", "Sim", "Usr", "Ldr"};

// Null before the first use and again after destruction. Existing and CurrentThreadName read it
// directly, so asking through them does not create the library.
std::atomic<ThreadLibrary*> theLibrary{nullptr};

uint32_t GetCurrentThreadId() { return plat::CurrentThreadId(); }

} // namespace

ThreadLibrary& TheThreadLibrary() {
    // The usual path takes no lock. The pointer is tested again under the mutex, because a thread
    // that waited there may find that another has created the library meanwhile.
    ThreadLibrary* library = theLibrary.load();
    if (library)
        return *library;
    static std::mutex creating;
    std::lock_guard<std::mutex> lock(creating);
    if (!theLibrary.load())
        theLibrary = new ThreadLibrary; // deleted by the singleton manager
    return *theLibrary.load();
}

const ThreadLibrary* ThreadLibrary::Existing() { return theLibrary.load(); }

ThreadName ThreadLibrary::CurrentThreadName() {
    ThreadLibrary* library = theLibrary.load();
    return library ? library->FindThread(GetCurrentThreadId()) : THREAD_INVALID;
}

ThreadLibrary::ThreadLibrary() : thread{} { DebugTrace("**** ThreadLibrary ****\n"); }

ThreadLibrary::~ThreadLibrary() {
    // The exchange clears the global pointer only if it still names this object, so destroying
    // another instance leaves it alone. It needs a local variable because a failed exchange writes
    // the value it found into its first argument.
    ThreadLibrary* self = this;
    theLibrary.compare_exchange_strong(self, nullptr);
}

// Has to be called on the application thread itself, since both ids are those of the caller. This
// slot gets no thread object, so the kernel id is stored here for DumpThreads to use.
void ThreadLibrary::RegisterAppThread() {
    ASSERT(thread[THREAD_APP].id==0);
    thread[THREAD_APP].id = GetCurrentThreadId();
    thread[THREAD_APP].systemId = plat::CurrentSystemThreadId();
    DebugTrace("**** App thread created (0x%x)\n", thread[THREAD_APP].id);
}

// The id comes from the thread object and not from the caller, so another thread may do the
// registering. The zero checks refuse a second registration over an occupied slot.
void ThreadLibrary::RegisterSimThread(plat::Thread* simThread) {
    ASSERT(thread[THREAD_SIM].ptr==0);
    ASSERT(thread[THREAD_SIM].id==0);
    thread[THREAD_SIM].ptr = simThread;
    thread[THREAD_SIM].id = simThread->Id();
    DebugTrace("**** Sim thread created (0x%x)\n", thread[THREAD_SIM].id);
}

void ThreadLibrary::RegisterUserThread(plat::Thread* userThread) {
    ThreadInfo& info = thread[THREAD_USR];
    ASSERT(info.ptr==0);
    ASSERT(info.id==0);
    info.ptr = userThread;
    info.id = userThread->Id();
    DebugTrace("**** User thread created (0x%x)\n", info.id);
}

void ThreadLibrary::RegisterLoaderThread(plat::Thread* loaderThread) {
    ThreadInfo& info = thread[THREAD_LDR];
    ASSERT(info.ptr==0);
    ASSERT(info.id==0);
    info.ptr = loaderThread;
    info.id = loaderThread->Id();
    DebugTrace("**** Loader thread created (0x%x)\n", info.id);
}

// Emptying the whole slot lets a later loader thread pass the zero checks in RegisterLoaderThread.
void ThreadLibrary::UnregisterLoaderThread() { thread[THREAD_LDR] = ThreadInfo{}; }

// Copies the slots with their ids, pointers and terminated flags. The thread objects are not
// copied, so they must outlive the use of the saved pointers.
ThreadLibrary::Registrations ThreadLibrary::SaveRegistrations() const {
    Registrations saved;
    std::copy(std::begin(thread), std::end(thread), saved.thread);
    return saved;
}

// Overwrites every slot without the zero checks of the register calls, so registrations made since
// the save are lost.
void ThreadLibrary::RestoreRegistrations(const Registrations& saved) {
    std::copy(std::begin(saved.thread), std::end(saved.thread), thread);
}

uint32_t ThreadLibrary::GetAppThreadID() const {
    ASSERT(thread[THREAD_APP].id);
    return thread[THREAD_APP].id;
}

uint32_t ThreadLibrary::GetSimThreadID() const {
    ASSERT(thread[THREAD_SIM].id);
    return thread[THREAD_SIM].id;
}

plat::Thread* ThreadLibrary::GetSimThread() const {
    ASSERT(thread[THREAD_SIM].ptr);
    return thread[THREAD_SIM].ptr;
}

uint32_t ThreadLibrary::GetUserThreadID() const {
    ASSERT(thread[THREAD_USR].id);
    return thread[THREAD_USR].id;
}

plat::Thread* ThreadLibrary::GetUserThread() const {
    ASSERT(thread[THREAD_USR].ptr);
    return thread[THREAD_USR].ptr;
}

uint32_t ThreadLibrary::GetLoaderThreadID() const {
    ASSERT(thread[THREAD_LDR].id);
    return thread[THREAD_LDR].id;
}

plat::Thread* ThreadLibrary::GetLoaderThread() const {
    ASSERT(thread[THREAD_LDR].ptr);
    return thread[THREAD_LDR].ptr;
}

// Only the name is checked here: an unregistered thread gives 0, where the getters for one
// particular thread assert.
uint32_t ThreadLibrary::GetThreadID(ThreadName name) const {
    ASSERT(name > THREAD_INVALID);
    ASSERT(name < THREAD_MAX);
    return thread[name].id;
}

plat::Thread* ThreadLibrary::GetThread(ThreadName name) const {
    ASSERT(name > THREAD_INVALID);
    ASSERT(name < THREAD_MAX);
    return thread[name].ptr;
}

const char* ThreadLibrary::GetThreadNameString(ThreadName name) const {
    ASSERT(name > THREAD_INVALID);
    ASSERT(name < THREAD_MAX);
    return kShortNames[name];
}

const char* ThreadLibrary::GetThreadName(uint32_t id) const {
    ThreadName name = FindThread(id);
    return name == THREAD_INVALID ? nullptr : kShortNames[name];
}

// The id asked for must be nonzero, because an unregistered slot holds 0 and would match. A
// terminated thread keeps its id and is still found.
ThreadName ThreadLibrary::FindThread(uint32_t id) const {
    for (int i = 0; i < THREAD_MAX; ++i)
        if (thread[i].id == id)
            return ThreadName(i);
    return THREAD_INVALID;
}

// The application thread is the heap's task thread: the memory manager
// registers it itself.
void ThreadLibrary::AppThreadStarted() {}

// The memory manager is given no thread argument, so each of these hooks has to be called on the
// new thread itself.
void ThreadLibrary::SimThreadStarted() { MemoryManager::RegisterThread(); }
void ThreadLibrary::UserThreadStarted() { MemoryManager::RegisterThread(); }
void ThreadLibrary::LoaderThreadStarted() { MemoryManager::RegisterThread(); }

// Leaves the memory manager alone, matching AppThreadStarted, which registers nothing there.
void ThreadLibrary::AppThreadTerminating() {
    ASSERT(thread[THREAD_APP].id == GetCurrentThreadId());
    thread[THREAD_APP].terminated = true;
    DebugTrace("App thread terminating\n");
}

void ThreadLibrary::SimThreadTerminating() {
    ASSERT(thread[THREAD_SIM].id == GetCurrentThreadId());
    Terminating(THREAD_SIM, "Sim thread terminating\n");
}

void ThreadLibrary::UserThreadTerminating() {
    ASSERT(thread[THREAD_USR].id == GetCurrentThreadId());
    Terminating(THREAD_USR, "Usr thread terminating\n");
}

void ThreadLibrary::LoaderThreadTerminating() {
    ASSERT(thread[THREAD_LDR].id == GetCurrentThreadId());
    Terminating(THREAD_LDR, "Ldr thread terminating\n");
}

// Sets only the flag; the id and pointer stay in the slot, so the thread can still be looked up
// afterwards.
void ThreadLibrary::Terminating(ThreadName name, const char* line) {
    thread[name].terminated = true;
    MemoryManager::UnregisterThread();
    DebugTrace("%s", line);
}

// The same steps for a caller that knows just its id. Threads without a slot are ignored, and the
// assertion lets a thread report only its own end.
void ThreadLibrary::ThreadTerminating(uint32_t id) {
    ThreadName i = FindThread(id);
    if (i == THREAD_INVALID)
        return;
    ASSERT(thread[i].id == GetCurrentThreadId());
    thread[i].terminated = true;
    if (i != THREAD_APP)
        MemoryManager::UnregisterThread();
}

void ThreadLibrary::DumpThreadEntry(const char* label, uint32_t systemId) {
    // The kernel's scheduling priority and nice value stand in for the base
    // priority and its delta; threads carry no usage count here.
    int priority = 0, nice = 0;
    std::string statPath = "/proc/self/task/" + std::to_string(systemId) + "/stat";
    // A thread may end between the directory listing and this open; its line is then still
    // printed, with 0 for both values.
    if (std::FILE* stat = std::fopen(statPath.c_str(), "r")) {
        char text[1024] = {};
        // Reads one byte less than the buffer holds, which leaves room for the terminator.
        size_t n = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        text[n] = 0;
        // Fields after the command name, which may hold blanks: state is
        // field 3, priority field 18, nice field 19.
        if (const char* rest = std::strrchr(text, ')')) {
            char state;
            // Starting after the last parenthesis copes with a name that contains one: in "12 (a)
            // b) S 1" the scan begins at " S 1". The state is field 3, the fourteen starred items
            // skip fields 4 to 17, and the last two read fields 18 and 19.
            std::sscanf(rest + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %d %d", &state,
                        &priority, &nice);
        }
    }
    DebugTrace("%6s: ", label);
    DebugTrace("count=%d ", 0);
    DebugTrace("base=%d ", priority);
    DebugTrace("delta=%d ", nice);
    DebugTrace("id=%x ", systemId);
    DebugTrace("\n");
}

void ThreadLibrary::DumpThreads() {
    // This directory has one entry per thread of the process, named by its kernel id in decimal.
    DIR* snapShot = ::opendir("/proc/self/task");
    ASSERT(snapShot != nullptr);
    DebugTrace("THREAD_PRIORITY_LOWEST        %d\n", -2);
    DebugTrace("THREAD_PRIORITY_BELOW_NORMAL  %d\n", -1);
    DebugTrace("THREAD_PRIORITY_NORMAL        %d\n", 0);
    DebugTrace("THREAD_PRIORITY_HIGHEST       %d\n", 2);
    DebugTrace("THREAD_PRIORITY_ABOVE_NORMAL  %d\n", 1);
    DebugTrace("THREAD_PRIORITY_TIME_CRITICAL %d\n", 15);
    // The loader's hard-disk reader is the loader thread; there is no CD reader.
    // Threads are known by the kernel id their thread object took when it
    // started; the application thread, which has none, by the one it registered.
    auto systemId = [this](ThreadName name) {
        const ThreadInfo& info = thread[name];
        return info.ptr ? info.ptr->SystemId() : info.systemId;
    };
    struct {
        const char* label;
        uint32_t id;
    } const roles[] = {
        {"APP", systemId(THREAD_APP)}, {"SIM", systemId(THREAD_SIM)},
        {"USR", systemId(THREAD_USR)}, {"LDH", systemId(THREAD_LDR)},
        {"LDC", 0},                           {"NET", uint32_t(GetEnsemThreadID())},
    };
    while (dirent* entry = ::readdir(snapShot)) {
        // Passes over "." and "..", which are not threads.
        if (entry->d_name[0] == '.')
            continue;
        uint32_t id = uint32_t(std::strtoul(entry->d_name, nullptr, 10));
        const char* label = "???";
        for (const auto& role : roles) {
            if (role.id != 0 && role.id == id) {
                label = role.label;
                break;
            }
        }
        DumpThreadEntry(label, id);
    }
    ASSERT(::closedir(snapShot) == 0);
}
