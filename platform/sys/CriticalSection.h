#pragma once
// A recursive lock: the game re-enters its critical sections on one thread.
#include <mutex>

namespace plat {

class CriticalSection {
public:
    // Both return true on success, so callers can assert them as the game does.
    bool Lock() { mutex_.lock(); return true; }
    bool Unlock() { mutex_.unlock(); return true; }
    bool TryLock() { return mutex_.try_lock(); }

    // BasicLockable, for std::lock_guard and std::unique_lock.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

} // namespace plat
