#pragma once
// Threads as the game uses them: created running or suspended, suspending
// themselves until another thread resumes them, and known by a 32-bit id.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

namespace detail {
// The calling thread's id once it has one, else 0. Plain thread-local
// storage in the initial-exec model (no call to reach it): the heap asks
// for it on every allocation.
extern __thread uint32_t currentThreadId __attribute__((tls_model("initial-exec")));
uint32_t AssignCurrentThreadId();
} // namespace detail

// The calling thread's id: 32 bits, unique within the process, never 0.
inline uint32_t CurrentThreadId() {
    uint32_t id = detail::currentThreadId;
    return id ? id : detail::AssignCurrentThreadId();
}

// Scheduling hints. They are advisory: this platform ignores them (and says
// so once in the log).
// The kernel's id of the calling thread.
uint32_t CurrentSystemThreadId();

enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

class Thread {
public:
    enum class Start { Running, Suspended };

    // Starts `body` on a new thread; a suspended thread waits at its start
    // gate until the first Resume.
    explicit Thread(std::function<void()> body, Start start = Start::Running,
                    ThreadPriority priority = ThreadPriority::Normal);
    // Joins the thread. A thread that never left its start gate ends without
    // running its body.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The id the thread has (and CurrentThreadId returns on it) from the
    // moment it is created, so that it can be registered before it runs.
    uint32_t Id() const { return id_; }
    // The kernel's id of the thread, 0 until it has started running.
    uint32_t SystemId() const { return systemId_.load(); }

    // Releases the start gate or wakes the thread from SuspendSelf. Returns
    // the suspend count before the call: 1 when the thread was held, 0 when
    // it was running. A resume that arrives before the thread has suspended
    // itself is kept, and its next SuspendSelf returns at once: a thread that
    // announces "resume me" and then suspends must not sleep for ever because
    // the answer came first.
    uint32_t Resume();

    // Suspends the calling thread until another thread resumes it. False
    // (and no wait) when the caller is not a Thread of this class.
    static bool SuspendSelf();

    // Ends the calling Thread from anywhere inside its body: unwinds its
    // stack (destructors run) back to the thread's entry. Only for Threads of
    // this class; code inside must not swallow the unwind with catch (...).
    [[noreturn]] static void ExitCurrent();

    void SetPriority(ThreadPriority priority);

    // Waits for the body to end (later calls return at once). Called on the
    // thread itself, it lets the thread go instead.
    void Join();
    bool IsFinished() const;

private:
    void Run(std::function<void()> body);

    uint32_t id_;
    std::atomic<uint32_t> systemId_{0};
    mutable std::mutex mutex_;
    std::condition_variable resumed_;
    uint32_t suspendCount_;
    uint32_t pendingResumes_ = 0;
    bool cancelled_ = false;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace plat
