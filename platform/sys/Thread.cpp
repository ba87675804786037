/*
 * Runs a function on a std::thread and adds counted suspend and resume, an early exit and numeric
 * thread ids. The constructor launches Run, which records the ids, points currentThread at the
 * object, waits until suspendCount_ is 0 and then calls the body. Suspension is cooperative: a
 * thread stops only before its body or where it calls SuspendSelf itself.
 */
#include "platform/sys/Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/sys/Log.h"

namespace plat {
namespace {

std::atomic<uint32_t> nextThreadId{1};
thread_local Thread* currentThread = nullptr;

uint32_t NewThreadId() { return nextThreadId.fetch_add(1, std::memory_order_relaxed); }

// Thrown by ExitCurrent, caught only at the thread's entry.
struct ThreadExit {};

} // namespace

namespace detail {

__thread uint32_t currentThreadId = 0;

uint32_t AssignCurrentThreadId() { return currentThreadId = NewThreadId(); }

} // namespace detail

uint32_t CurrentSystemThreadId() { return uint32_t(::syscall(SYS_gettid)); }

Thread::Thread(std::function<void()> body, Start start, ThreadPriority priority)
    : id_(NewThreadId()), suspendCount_(start == Start::Suspended ? 1 : 0) {
    SetPriority(priority);
    thread_ = std::thread(&Thread::Run, this, std::move(body));
}

Thread::~Thread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without this release Join would wait forever on a suspended thread. One that has not
        // begun its body skips it, while one parked in SuspendSelf carries on with it.
        if (suspendCount_ > 0) {
            cancelled_ = true;
            suspendCount_ = 0;
            resumed_.notify_all();
        }
    }
    Join();
}

void Thread::Run(std::function<void()> body) {
    detail::currentThreadId = id_;
    systemId_ = CurrentSystemThreadId();
    currentThread = this;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        resumed_.wait(lock, [this] { return suspendCount_ == 0; });
    }
    if (!cancelled_) {
        try {
            body();
        } catch (const ThreadExit&) {
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
}

uint32_t Thread::Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t previous = suspendCount_;
    if (previous > 0) {
        if (--suspendCount_ == 0) resumed_.notify_all();
    } else if (!finished_) {
        // A resume that comes before its suspend is kept: after two early calls the next two
        // SuspendSelf calls return at once and the third blocks.
        ++pendingResumes_;
    }
    return previous;
}

bool Thread::SuspendSelf() {
    Thread* self = currentThread;
    if (!self) return false;
    std::unique_lock<std::mutex> lock(self->mutex_);
    if (self->pendingResumes_ > 0) {
        --self->pendingResumes_;
        return true;
    }
    ++self->suspendCount_;
    self->resumed_.wait(lock, [self] { return self->suspendCount_ == 0; });
    return true;
}

// Unwinds the body to the catch in Run, so the destructors of its locals run; a catch-all on the
// way must rethrow or the thread carries on.
void Thread::ExitCurrent() { throw ThreadExit{}; }

void Thread::SetPriority(ThreadPriority priority) {
    static std::atomic<bool> told{false};
    if (priority != ThreadPriority::Normal && !told.exchange(true))
        Log("thread priorities are advisory on this platform and are ignored");
}

void Thread::Join() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach(); // a thread that lets go of its own object
    } else {
        thread_.join();
    }
}

bool Thread::IsFinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

} // namespace plat
