#include "platform/heap/Heap.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/membarrier.h>
#include <sched.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/sys/Thread.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

// Everything here is constant-initialised and trivially destroyed: operator
// new runs before any constructor of the program and after its destructors.
//
// How the pieces fit:
// - Every thread takes a cache of its own at its first heap call: the lists
//   of the live blocks it allocated (one per pool), lists of free blocks by
//   size, and its own block and byte counts. Its own calls touch nothing
//   else, so the common allocation and release take no lock.
// - A block released by another thread cannot leave its owner's list from
//   there: it is marked released (walks skip it) and pushed on the owner's
//   remote list, which the owner empties at its next allocation.
// - A thread that ends hands its cache back; the next new thread adopts it,
//   blocks, counts and all. Caches are never destroyed, so walks, counts
//   and leak reports always find every block. Calls a thread makes after
//   its cache went back (its last destructors) share one locked cache.
// - Locking a pool takes the one heap lock, which stops every other thread
//   at the door of its next call and waits until those inside have left:
//   each thread says it is inside with a plain store on its own cache, and
//   the locker makes those stores visible with one process-wide barrier
//   (membarrier), so the threads themselves need no fence.

namespace plat::heap {

namespace detail {
constinit PassThroughFlag passingThrough;
} // namespace detail

namespace {

// The header in front of every block. 48 bytes keep the block 16-aligned.
struct BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    // The source file, or the caller's address (kCallerInFile); once another
    // thread released the block, the next block of its owner's remote list.
    const char* file;
    uint64_t sizeAndOwner; // the size, and in the top 16 bits the owning cache
    uint32_t allocNumber;
    uint32_t threadId;
    uint32_t line;
    uint8_t pool;
    uint8_t sizeClass; // 1 + the size class of a block the caches keep; 0: malloc'd on its own
    uint8_t state;
    uint8_t checkpoint;
};
static_assert(sizeof(BlockHeader) == 48, "the header keeps blocks 16-byte aligned");
static_assert(offsetof(BlockHeader, pool) == offsetof(BlockHeader, line) + 4 &&
                  offsetof(BlockHeader, checkpoint) == offsetof(BlockHeader, line) + 7 &&
                  __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "Link writes the header's last eight bytes at once");

constexpr int kOwnerShift = 48;
constexpr uint64_t kSizeMask = (uint64_t(1) << kOwnerShift) - 1;
constexpr size_t kMaxBlockSize = kSizeMask - 4096;

size_t SizeOf(const BlockHeader* h) { return static_cast<size_t>(h->sizeAndOwner & kSizeMask); }
unsigned OwnerOf(const BlockHeader* h) { return static_cast<unsigned>(h->sizeAndOwner >> kOwnerShift); }

constexpr uint8_t kLiveMask = 0xFC;
constexpr uint8_t kLive = 0xA0;
constexpr uint8_t kAligned = 0x01;      // the malloc'd address sits just before the header
constexpr uint8_t kCallerInFile = 0x02; // `file` holds a return address
constexpr uint8_t kFreed = 0xDD;
// Released by another thread, still in its owner's list; the two flags stay.
constexpr uint8_t kReleased = 0xD0;

bool IsLive(const BlockHeader* h) { return (h->state & kLiveMask) == kLive; }

// Small blocks come in classes 16 bytes apart; a freed one waits in its
// thread's cache for the next block of its class.
constexpr size_t kClassStep = 16;
constexpr int kClasses = 65; // payloads of 0, 16, ..., 1024 bytes
constexpr size_t kLargestCached = (kClasses - 1) * kClassStep;
// The most a cache keeps in free blocks; beyond it they go back to malloc.
constexpr size_t kCacheBytes = 512 * 1024;

int ClassOf(size_t size) { return static_cast<int>((size + kClassStep - 1) / kClassStep); }
size_t ClassBytes(int sizeClass) { return sizeof(BlockHeader) + static_cast<size_t>(sizeClass) * kClassStep; }

// Free blocks are no one's to read: the address sanitizer is told so.
void Poison([[maybe_unused]] BlockHeader* h, [[maybe_unused]] int sizeClass) {
#ifdef __SANITIZE_ADDRESS__
    ASAN_POISON_MEMORY_REGION(h + 1, static_cast<size_t>(sizeClass) * kClassStep);
#endif
}
void Unpoison([[maybe_unused]] BlockHeader* h, [[maybe_unused]] int sizeClass) {
#ifdef __SANITIZE_ADDRESS__
    ASAN_UNPOISON_MEMORY_REGION(h + 1, static_cast<size_t>(sizeClass) * kClassStep);
#endif
}

// One step of a wait for another thread: spin a little, then give way.
void Pause(int& spins) {
    if (++spins >= 64) {
        sched_yield();
        spins = 0;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A spin lock for the short sections off the common path.
class SpinLock {
public:
    void Lock() {
        for (int spins = 0; locked_.exchange(true, std::memory_order_acquire);) Pause(spins);
    }
    void Unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

struct Pool {
    std::atomic<bool> inUse{false};
    uint32_t flags = 0;
    char name[64] = {};
};

constinit Pool pools[kMaxPools];

// One thread's share of the heap (see above). Only the thread that holds the
// cache writes it, except `remote`, which others push on, and the counts,
// which the heap lock's holder may reset.
struct alignas(64) Cache {
    std::atomic<uint32_t> busy{0}; // the holder is inside a heap call
    unsigned index = 0;
    BlockHeader* live[kMaxPools] = {};
    // Blocks and bytes this cache allocated less those it released: one
    // cache's may be negative, the sum over the caches is the pool's.
    std::atomic<int64_t> count[kMaxPools] = {};
    std::atomic<int64_t> bytes[kMaxPools] = {};
    BlockHeader* freeBlocks[kClasses] = {};
    size_t freeBytes = 0;
    Cache* nextReturned = nullptr;
    alignas(64) std::atomic<BlockHeader*> remote{nullptr};
};

// Cache 0 is shared, under its lock, by the threads without one of their own.
constinit Cache sharedCache;
SpinLock sharedCacheLock;

constexpr unsigned kMaxCaches = 1024; // the owner's 16 bits in a header hold more
constinit std::atomic<Cache*> caches[kMaxCaches] = {&sharedCache};
constinit std::atomic<unsigned> cacheCount{1};
SpinLock registryLock; // cacheCount's growth and the returned caches
Cache* returnedCaches = nullptr;

enum : int { kUndecided = 0, kDeciding = 1, kDebug = 2, kPassThrough = 3 };
constinit std::atomic<int> mode{kUndecided};
// Set once, before the mode is known, when the process-wide barrier works;
// else every call fences for itself.
bool processBarrier = false;

// The counters that threads write live on cache lines of their own, away
// from the settings every allocation reads.
alignas(64) std::atomic<uint32_t> nextAllocNumber{1};
alignas(64) std::atomic<uint32_t> heapLockOwner{0}; // a thread id, 0 when free
uint32_t heapLockDepth = 0;
alignas(64) std::atomic<int> registeredThreads{0};
alignas(64) std::atomic<uint32_t> currentCheckpoint{1};
std::atomic<uint8_t> checkpointByte{1}; // what a header holds of it (at most 255)
std::atomic<uint32_t> errorOutput{kOutputStderr};
std::atomic<ReportSink> errorSink{nullptr};
std::atomic<EntryHandler> entryHandler{nullptr};

// Per-thread state, plain thread-local storage (no constructors, no
// destructors: it is used while threads start and end).
struct ThreadState {
    Cache* cache;        // the thread's own, from its first heap call until it ends
    bool shared;         // the thread uses the shared cache (it is ending, or none was left)
    int registrations;
    bool inEntryHandler;
    uint32_t nextAlloc;  // the thread's current range of allocation numbers
    uint32_t allocEnd;
};
// Initial-exec: the objects are built position-independent, and the general
// model would make every access a call (and every heap call save registers).
__thread ThreadState self __attribute__((tls_model("initial-exec")));

// Allocation numbers are handed to threads in ranges, so that threads do
// not fight over one counter: unique, and increasing on each thread.
constexpr uint32_t kAllocRange = 64;

// --- the pass-through choice -------------------------------------------------

bool NameIs(const char* begin, const char* end, const char* word) {
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    size_t n = std::strlen(word);
    return static_cast<size_t>(end - begin) == n && strncasecmp(begin, word, n) == 0;
}

// Passthrough=<not 0> in [Options] of memmgr.ini. Read without operator new
// (it is what we are deciding about); only the file's first 16 KB count.
bool SettingsAskForPassThrough() {
    char path[320] = "memmgr.ini";
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The name may be spelt in another case.
        if (DIR* dir = opendir(".")) {
            while (dirent* e = readdir(dir)) {
                if (strcasecmp(e->d_name, "memmgr.ini") == 0) {
                    std::snprintf(path, sizeof path, "%s", e->d_name);
                    break;
                }
            }
            closedir(dir);
        }
        fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
    }
    char text[16384];
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof text)) {
        ssize_t n = read(fd, text + got, sizeof text - static_cast<size_t>(got));
        if (n <= 0) break;
        got += n;
    }
    close(fd);

    bool inOptions = false;
    const char* end = text + got;
    for (const char* line = text; line < end;) {
        const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!eol) eol = end;
        const char* p = line;
        while (p < eol && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (p < eol && *p == '[') {
            const char* close = static_cast<const char*>(std::memchr(p, ']', static_cast<size_t>(eol - p)));
            inOptions = close && NameIs(p + 1, close, "Options");
        } else if (inOptions) {
            const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(eol - p)));
            if (eq && NameIs(p, eq, "Passthrough")) {
                char value[32] = {};
                size_t n = static_cast<size_t>(eol - eq - 1);
                std::memcpy(value, eq + 1, n < sizeof value - 1 ? n : sizeof value - 1);
                return std::strtol(value, nullptr, 0) != 0;
            }
        }
        line = eol + 1;
    }
    return false;
}

int Mode() {
    int m = mode.load(std::memory_order_acquire);
    if (m >= kDebug) return m;
    int expected = kUndecided;
    if (mode.compare_exchange_strong(expected, kDeciding, std::memory_order_acq_rel)) {
        m = SettingsAskForPassThrough() ? kPassThrough : kDebug;
        if (m == kDebug)
            processBarrier = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        detail::passingThrough.on.store(m == kPassThrough, std::memory_order_relaxed);
        mode.store(m, std::memory_order_release);
        return m;
    }
    while ((m = mode.load(std::memory_order_acquire)) < kDebug) sched_yield();
    return m;
}

// --- reports -----------------------------------------------------------------

void WriteLine(ReportSink sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(ReportSink sink, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (sink) {
        sink(line);
        return;
    }
    uint32_t flags = errorOutput.load(std::memory_order_relaxed);
    if (flags & kOutputStderr) std::fputs(line, stderr);
    if (flags & kOutputSink) {
        if (ReportSink s = errorSink.load(std::memory_order_relaxed)) s(line);
    }
}

// --- the heap lock and the doors of the caches -------------------------------

// The door of a cache: entered by its holder around every heap call.
void WaitForTheHeapLock(Cache* c);

inline void Enter(Cache* c) {
    if (c == &sharedCache) sharedCacheLock.Lock();
    if (processBarrier) {
        c->busy.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
        c->busy.store(1, std::memory_order_seq_cst);
    }
    if (heapLockOwner.load(std::memory_order_acquire) != 0) WaitForTheHeapLock(c);
}

inline void Leave(Cache* c) {
    c->busy.store(0, std::memory_order_release);
    if (c == &sharedCache) sharedCacheLock.Unlock();
}

// Outside the door until the heap lock is free, unless this thread holds it.
__attribute__((noinline)) void WaitForTheHeapLock(Cache* c) {
    uint32_t me = CurrentThreadId();
    for (;;) {
        uint32_t owner = heapLockOwner.load(std::memory_order_acquire);
        if (owner == 0 || owner == me) return;
        c->busy.store(0, std::memory_order_release);
        if (c == &sharedCache) sharedCacheLock.Unlock();
        for (int spins = 0; heapLockOwner.load(std::memory_order_acquire) != 0;) Pause(spins);
        if (c == &sharedCache) sharedCacheLock.Lock();
        c->busy.store(1, std::memory_order_seq_cst);
    }
}

// Takes the heap lock (recursively) and waits until every other thread has
// left the heap; then the holder may read and change every cache.
void AcquireHeap() {
    Mode(); // the barrier's kind is settled with the mode
    uint32_t me = CurrentThreadId();
    if (heapLockOwner.load(std::memory_order_relaxed) == me) {
        ++heapLockDepth;
        return;
    }
    for (int spins = 0;; Pause(spins)) {
        uint32_t expected = 0;
        if (heapLockOwner.load(std::memory_order_relaxed) == 0 &&
            heapLockOwner.compare_exchange_weak(expected, me, std::memory_order_seq_cst))
            break;
    }
    heapLockDepth = 1;
    // Every thread inside the heap now shows it, and every thread that
    // comes later sees the lock.
    if (processBarrier) syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    unsigned n = cacheCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < n; ++i) {
        Cache* c = caches[i].load(std::memory_order_acquire);
        for (int spins = 0; c->busy.load(std::memory_order_acquire) != 0;) Pause(spins);
    }
}

bool ReleaseHeap() {
    if (heapLockOwner.load(std::memory_order_relaxed) != CurrentThreadId()) return false;
    if (--heapLockDepth == 0) heapLockOwner.store(0, std::memory_order_release);
    return true;
}

template <typename Visit>
void ForEachCache(Visit visit) {
    unsigned n = cacheCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < n; ++i) visit(*caches[i].load(std::memory_order_acquire));
}

// --- caches ------------------------------------------------------------------

void* RawOf(BlockHeader* h) { return (h->state & kAligned) ? reinterpret_cast<void**>(h)[-1] : h; }

// Takes the block out of its cache's list of live blocks.
void Unlink(Cache* c, BlockHeader* h) {
    if (h->prev) {
        h->prev->next = h->next;
    } else {
        c->live[h->pool - 1] = h->next;
    }
    if (h->next) h->next->prev = h->prev;
}

// A block out of every list: kept for its class, or back to malloc.
void Recycle(Cache* c, BlockHeader* h) {
    void* raw = RawOf(h);
    h->state = kFreed;
    int sizeClass = h->sizeClass - 1;
    if (sizeClass >= 0 && c->freeBytes + ClassBytes(sizeClass) <= kCacheBytes) {
        h->next = c->freeBlocks[sizeClass];
        c->freeBlocks[sizeClass] = h;
        c->freeBytes += ClassBytes(sizeClass);
        Poison(h, sizeClass);
        return;
    }
    std::free(raw);
}

// Takes in the blocks other threads released.
void TakeRemoteReleases(Cache* c) {
    BlockHeader* h = c->remote.exchange(nullptr, std::memory_order_acquire);
    while (h) {
        auto* next = reinterpret_cast<BlockHeader*>(const_cast<char*>(h->file));
        Unlink(c, h);
        Recycle(c, h);
        h = next;
    }
}

void ReturnFreeBlocks(Cache* c) {
    for (int k = 0; k < kClasses; ++k) {
        while (BlockHeader* h = c->freeBlocks[k]) {
            Unpoison(h, k);
            c->freeBlocks[k] = h->next;
            std::free(h);
        }
    }
    c->freeBytes = 0;
}

Cache* BindCache();

// Hands the thread's cache back when the thread ends: its free blocks go to
// malloc, the rest waits for the next thread.
struct CacheReturn {
    bool bound = false;
    ~CacheReturn() {
        Cache* c = self.cache;
        if (!bound || !c) return;
        Enter(c);
        TakeRemoteReleases(c);
        ReturnFreeBlocks(c);
        Leave(c);
        self.cache = nullptr;
        self.shared = true;
        registryLock.Lock();
        c->nextReturned = returnedCaches;
        returnedCaches = c;
        registryLock.Unlock();
    }
};
thread_local CacheReturn cacheReturn;

// The calling thread's cache, taken at its first call: one a thread that
// ended handed back, or a new one.
Cache* BindCache() {
    Cache* c = &sharedCache;
    registryLock.Lock();
    if (returnedCaches) {
        c = returnedCaches;
        returnedCaches = c->nextReturned;
        c->nextReturned = nullptr;
    } else if (unsigned n = cacheCount.load(std::memory_order_relaxed); n < kMaxCaches) {
        if (void* memory = std::aligned_alloc(alignof(Cache), sizeof(Cache))) {
            c = new (memory) Cache;
            c->index = n;
            caches[n].store(c, std::memory_order_release);
            cacheCount.store(n + 1, std::memory_order_release);
        }
    }
    registryLock.Unlock();
    if (c == &sharedCache) {
        self.shared = true;
    } else {
        self.cache = c;
        cacheReturn.bound = true;
    }
    return c;
}

Cache* MyCache() {
    if (self.cache) return self.cache;
    return self.shared ? &sharedCache : BindCache();
}

// --- blocks ------------------------------------------------------------------

bool PoolInUse(PoolId id) {
    return id == kDefaultPool || (id > kDefaultPool && id <= kMaxPools && pools[id - 1].inUse.load(std::memory_order_acquire));
}

Pool* PoolAt(PoolId id) { return PoolInUse(id) ? &pools[id - 1] : nullptr; }

uint32_t NextAllocNumber() {
    if (self.nextAlloc == self.allocEnd) {
        self.nextAlloc = nextAllocNumber.fetch_add(kAllocRange, std::memory_order_relaxed);
        self.allocEnd = self.nextAlloc + kAllocRange;
    }
    return self.nextAlloc++;
}

void Notify(const char* operation, const void* block, size_t size, PoolId pool, const char* file, uint32_t line) {
    EntryHandler handler = entryHandler.load(std::memory_order_relaxed);
    if (!handler || self.inEntryHandler) return;
    self.inEntryHandler = true;
    handler(CallInfo{operation, block, size, pool, file, line});
    self.inEntryHandler = false;
}

void Add(std::atomic<int64_t>& counter, int64_t n) {
    // Only the cache's holder writes it: no read-modify-write needed.
    counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

// Fills the header and puts the block at the head of its pool's list.
__attribute__((always_inline)) inline void* Link(Cache* c, BlockHeader* h, size_t size, PoolId pool,
                                                 const char* file, int line, void* caller, uint8_t flags,
                                                 uint8_t sizeClass, uint32_t thread, uint32_t allocNumber) {
    h->file = file ? file : static_cast<const char*>(caller);
    h->sizeAndOwner = size | (uint64_t(c->index) << kOwnerShift);
    h->allocNumber = allocNumber;
    h->threadId = thread;
    // line, pool, sizeClass, state and checkpoint in one store
    uint8_t state = static_cast<uint8_t>(kLive | flags | (file ? 0 : kCallerInFile));
    uint64_t tail = uint64_t(static_cast<uint32_t>(line)) | uint64_t(pool) << 32 | uint64_t(sizeClass) << 40 |
                    uint64_t(state) << 48 | uint64_t(checkpointByte.load(std::memory_order_relaxed)) << 56;
    std::memcpy(&h->line, &tail, sizeof tail);
    BlockHeader*& head = c->live[pool - 1];
    h->prev = nullptr;
    h->next = head;
    if (head) head->prev = h;
    head = h;
    Add(c->count[pool - 1], 1);
    Add(c->bytes[pool - 1], static_cast<int64_t>(size));
    return h + 1;
}

// A block of `size` bytes (and its header) from the cache or from malloc.
BlockHeader* TakeBlock(Cache* c, size_t size, uint8_t* sizeClass) {
    if (size > kLargestCached) {
        *sizeClass = 0;
        return static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    }
    int k = ClassOf(size);
    *sizeClass = static_cast<uint8_t>(k + 1);
    if (BlockHeader* h = c->freeBlocks[k]) {
        Unpoison(h, k);
        c->freeBlocks[k] = h->next;
        c->freeBytes -= ClassBytes(k);
        return h;
    }
    return static_cast<BlockHeader*>(std::malloc(ClassBytes(k)));
}

void FillInfo(const BlockHeader* h, BlockInfo* info) {
    bool callerInFile = h->state & kCallerInFile;
    info->address = h + 1;
    info->size = SizeOf(h);
    info->pool = h->pool;
    info->file = callerInFile ? nullptr : h->file;
    info->caller = callerInFile ? const_cast<char*>(h->file) : nullptr;
    info->line = h->line;
    info->allocNumber = h->allocNumber;
    info->threadId = h->threadId;
    info->checkpoint = h->checkpoint;
}

// Allocation and release by every road; the common cases take the short
// ones below.
__attribute__((noinline)) void* AllocateAnyhow(size_t size, PoolId pool, const char* file, int line, void* caller) {
    if (Mode() == kPassThrough) return std::malloc(size ? size : 1);
    if (size > kMaxBlockSize) return nullptr;
    Cache* c = MyCache();
    Enter(c);
    if (!PoolInUse(pool)) {
        Leave(c);
        return nullptr;
    }
    if (c->remote.load(std::memory_order_relaxed)) TakeRemoteReleases(c);
    uint8_t sizeClass;
    BlockHeader* h = TakeBlock(c, size, &sizeClass);
    void* block = h ? Link(c, h, size, pool, file, line, caller, 0, sizeClass, CurrentThreadId(), NextAllocNumber()) : nullptr;
    Leave(c);
    if (block) Notify("allocate", block, size, pool, file, static_cast<uint32_t>(line));
    return block;
}

__attribute__((noinline)) void FreeAnyhow(void* block) {
    if (!block) return;
    if (Mode() == kPassThrough) {
        std::free(block);
        return;
    }
    auto* h = static_cast<BlockHeader*>(block) - 1;
    if (!IsLive(h) || h->pool < 1 || h->pool > kMaxPools ||
        OwnerOf(h) >= cacheCount.load(std::memory_order_relaxed)) {
        WriteLine(nullptr, "heap: %p is not a live block (freed twice, or not from this heap); left alone\n", block);
        return;
    }
    size_t size = SizeOf(h);
    Notify("free", block, size, h->pool, (h->state & kCallerInFile) ? nullptr : h->file, h->line);
    Cache* c = MyCache();
    Enter(c);
    int pool = h->pool - 1;
    Add(c->count[pool], -1);
    Add(c->bytes[pool], -static_cast<int64_t>(size));
    if (OwnerOf(h) == c->index) {
        Unlink(c, h);
        Recycle(c, h);
    } else {
        // Another cache's list holds it: its holder takes it out.
        Cache* owner = caches[OwnerOf(h)].load(std::memory_order_relaxed);
        h->state = static_cast<uint8_t>(kReleased | (h->state & (kAligned | kCallerInFile)));
        BlockHeader* head = owner->remote.load(std::memory_order_relaxed);
        do {
            h->file = reinterpret_cast<const char*>(head);
        } while (!owner->remote.compare_exchange_weak(head, h, std::memory_order_release, std::memory_order_relaxed));
    }
    Leave(c);
}

// The door of the thread's own cache on the short roads: a thread that
// finds the heap locked, or blocks to take in, goes the long way.
__attribute__((always_inline)) inline bool EnterQuickly(Cache* c) {
    if (processBarrier) {
        c->busy.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
        c->busy.store(1, std::memory_order_seq_cst);
    }
    if (__builtin_expect(heapLockOwner.load(std::memory_order_acquire) == 0, 1)) return true;
    c->busy.store(0, std::memory_order_release);
    return false;
}

} // namespace

bool IsPassThrough() { return Mode() == kPassThrough; }

namespace {

// The short road: a small block of the default pool, a free one of its
// class in the thread's cache, no entry handler. Null: take the long one.
__attribute__((always_inline)) inline void* AllocateQuickly(size_t size, const char* file, int line, void* caller) {
    Cache* c = self.cache; // only in the debugging mode
    if (__builtin_expect(!c || size > kLargestCached || self.nextAlloc == self.allocEnd ||
                             entryHandler.load(std::memory_order_relaxed) != nullptr,
                         0))
        return nullptr;
    int k = ClassOf(size);
    BlockHeader* h = c->freeBlocks[k];
    uint32_t thread = plat::detail::currentThreadId;
    if (__builtin_expect(!h || thread == 0 || c->remote.load(std::memory_order_relaxed) != nullptr, 0) ||
        !EnterQuickly(c))
        return nullptr;
    Unpoison(h, k);
    c->freeBlocks[k] = h->next;
    c->freeBytes -= ClassBytes(k);
    void* block = Link(c, h, size, kDefaultPool, file, line, caller, 0, static_cast<uint8_t>(k + 1), thread,
                       self.nextAlloc++);
    c->busy.store(0, std::memory_order_release);
    return block;
}

} // namespace

// In the pass-through mode a thread has no cache: the first test of the
// short road sends it straight to malloc.
void* Allocate(size_t size, PoolId pool, const char* file, int line, void* caller) {
    if (pool == kDefaultPool) {
        if (void* block = AllocateQuickly(size, file, line, caller)) return block;
    }
    if (mode.load(std::memory_order_relaxed) == kPassThrough) return std::malloc(size ? size : 1);
    return AllocateAnyhow(size, pool, file, line, caller);
}

void* AllocateForCaller(size_t size, void* caller, AllocationFailed orElse) {
    if (void* block = AllocateQuickly(size, nullptr, 0, caller)) return block;
    void* block = mode.load(std::memory_order_relaxed) == kPassThrough
                      ? std::malloc(size ? size : 1)
                      : AllocateAnyhow(size, kDefaultPool, nullptr, 0, caller);
    return block ? block : orElse(size, caller);
}

void* AllocateAligned(size_t size, size_t alignment, PoolId pool, const char* file, int line, void* caller) {
    if (alignment <= alignof(std::max_align_t)) return Allocate(size, pool, file, line, caller);
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    if (Mode() == kPassThrough) {
        size_t rounded = (size + alignment - 1) / alignment * alignment;
        return std::aligned_alloc(alignment, rounded ? rounded : alignment);
    }
    size_t extra = sizeof(BlockHeader) + sizeof(void*) + alignment;
    if (extra > kMaxBlockSize || size > kMaxBlockSize - extra) return nullptr;
    Cache* c = MyCache();
    Enter(c);
    void* block = nullptr;
    if (PoolInUse(pool)) {
        if (void* raw = std::malloc(size + extra)) {
            uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + sizeof(BlockHeader);
            uintptr_t aligned = (first + alignment - 1) & ~(alignment - 1);
            auto* h = reinterpret_cast<BlockHeader*>(aligned) - 1;
            reinterpret_cast<void**>(h)[-1] = raw;
            block = Link(c, h, size, pool, file, line, caller, kAligned, 0, CurrentThreadId(), NextAllocNumber());
        }
    }
    Leave(c);
    if (block) Notify("allocate", block, size, pool, file, static_cast<uint32_t>(line));
    return block;
}

// The short road: a block of the default pool that the thread's own cache
// holds and will keep, no entry handler.
void Free(void* block) noexcept {
    Cache* c = self.cache; // only in the debugging mode
    if (__builtin_expect(!c, 0)) {
        if (mode.load(std::memory_order_relaxed) == kPassThrough) return std::free(block);
        return FreeAnyhow(block);
    }
    if (__builtin_expect(!block || entryHandler.load(std::memory_order_relaxed) != nullptr, 0))
        return FreeAnyhow(block);
    auto* h = static_cast<BlockHeader*>(block) - 1;
    int k = h->sizeClass - 1;
    if (__builtin_expect((h->state & ~kCallerInFile) != kLive || k < 0 || h->pool != kDefaultPool || OwnerOf(h) != c->index ||
                             c->freeBytes + ClassBytes(k) > kCacheBytes,
                         0))
        return FreeAnyhow(block);
    if (!EnterQuickly(c)) return FreeAnyhow(block);
    Add(c->count[0], -1);
    Add(c->bytes[0], -static_cast<int64_t>(SizeOf(h)));
    Unlink(c, h);
    h->state = kFreed;
    h->next = c->freeBlocks[k];
    c->freeBlocks[k] = h;
    c->freeBytes += ClassBytes(k);
    Poison(h, k);
    c->busy.store(0, std::memory_order_release);
}

bool GetBlockInfo(const void* block, BlockInfo* info) {
    if (!block || Mode() == kPassThrough) return false;
    auto* h = static_cast<const BlockHeader*>(block) - 1;
    if (!IsLive(h)) return false;
    FillInfo(h, info);
    return true;
}

bool RegisterThread(const char*, int) {
    if (self.registrations++ == 0) registeredThreads.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool UnregisterThread() {
    if (self.registrations == 0) return false;
    if (--self.registrations == 0) registeredThreads.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

bool IsThreadRegistered() { return self.registrations > 0; }
int RegisteredThreadCount() { return registeredThreads.load(std::memory_order_relaxed); }

PoolId CreatePool(uint32_t flags) {
    for (PoolId id = kDefaultPool + 1; id <= kMaxPools; ++id) {
        Pool& pool = pools[id - 1];
        bool expected = false;
        if (pool.inUse.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            pool.flags = flags;
            pool.name[0] = '\0';
            return id;
        }
    }
    return kNoPool;
}

bool SetPoolName(PoolId id, const char* name) {
    Pool* p = PoolAt(id);
    if (!p || !name) return false;
    std::snprintf(p->name, sizeof p->name, "%s", name);
    return true;
}

const char* PoolName(PoolId id) {
    Pool* p = PoolAt(id);
    return p ? p->name : "";
}

// Every pool shares the one heap lock: a walk stops the allocations of
// every other thread, whichever pool they use.
bool LockPool(PoolId id) {
    if (!PoolInUse(id)) return false;
    AcquireHeap();
    return true;
}

bool UnlockPool(PoolId id) { return PoolInUse(id) && ReleaseHeap(); }

bool FreePool(PoolId id) {
    if (id == kDefaultPool || !LockPool(id)) return false;
    ForEachCache([id](Cache& c) {
        // Blocks another thread released stay for their holder to take in.
        for (BlockHeader *h = c.live[id - 1], *next; h; h = next) {
            next = h->next;
            if (!IsLive(h)) continue;
            Unlink(&c, h);
            void* raw = RawOf(h);
            h->state = kFreed;
            std::free(raw);
        }
        c.count[id - 1].store(0, std::memory_order_relaxed);
        c.bytes[id - 1].store(0, std::memory_order_relaxed);
    });
    pools[id - 1].inUse.store(false, std::memory_order_release);
    ReleaseHeap();
    return true;
}

namespace {

using Counters = std::atomic<int64_t>[kMaxPools];

int64_t SumOverCaches(PoolId id, Counters Cache::*counters) {
    if (!PoolInUse(id)) return 0;
    int64_t n = 0;
    ForEachCache([&](Cache& c) { n += (c.*counters)[id - 1].load(std::memory_order_relaxed); });
    return n > 0 ? n : 0;
}

} // namespace

size_t PoolCount(PoolId id) { return static_cast<size_t>(SumOverCaches(id, &Cache::count)); }
size_t PoolBytes(PoolId id) { return static_cast<size_t>(SumOverCaches(id, &Cache::bytes)); }

void WalkPool(PoolId id, BlockVisitor visitor, void* context) {
    if (!LockPool(id)) return;
    ForEachCache([&](Cache& c) {
        // The next block is read after the visit: the visitor may have
        // freed it (or allocated in front of us, which we do not visit).
        for (BlockHeader* h = c.live[id - 1]; h; h = h->next) {
            if (!IsLive(h)) continue;
            BlockInfo info;
            FillInfo(h, &info);
            visitor(info, context);
        }
    });
    UnlockPool(id);
}

void SetCheckpoint(uint32_t checkpoint) {
    currentCheckpoint.store(checkpoint, std::memory_order_relaxed);
    checkpointByte.store(static_cast<uint8_t>(checkpoint > 255 ? 255 : checkpoint), std::memory_order_relaxed);
}
uint32_t Checkpoint() { return currentCheckpoint.load(std::memory_order_relaxed); }

bool SetDefaultErrorOutput(uint32_t flags, ReportSink sink) {
    if ((flags & kOutputSink) && !sink) return false;
    errorSink.store(sink, std::memory_order_relaxed);
    errorOutput.store(flags, std::memory_order_relaxed);
    return true;
}

void DescribeCaller(void* caller, char* text, size_t size) {
    Dl_info where;
    if (caller && dladdr(caller, &where) && where.dli_sname) {
        std::snprintf(text, size, "%s+0x%lx", where.dli_sname,
                      static_cast<unsigned long>(static_cast<char*>(caller) - static_cast<char*>(where.dli_saddr)));
    } else if (caller && dladdr(caller, &where) && where.dli_fname) {
        const char* module = std::strrchr(where.dli_fname, '/');
        std::snprintf(text, size, "%s+0x%lx", module ? module + 1 : where.dli_fname,
                      static_cast<unsigned long>(static_cast<char*>(caller) - static_cast<char*>(where.dli_fbase)));
    } else {
        std::snprintf(text, size, "%p", caller);
    }
}

namespace {

enum class Allocator { Own, Runtime, System };

// A block whose allocating call lies in a library of the system (a display
// driver keeps thousands of blocks for the life of the process) is that
// library's business: it is counted but not listed. A call from the C or C++
// runtime is a container's or a string's growth, the program's or a
// library's (a driver's option strings show up there): listed, apart.
// `program` is the load address of the module the heap lives in.
// The allocation numbers each scope's thread took within it: a thread's
// numbers only grow, so [from, to) on that thread is the scope's.
struct LibraryRange {
    uint32_t thread, from, to;
};
constexpr int kLibraryRanges = 8;
LibraryRange libraryRanges[kLibraryRanges];
int libraryRangeCount = 0;
std::mutex libraryRangesLock;

bool InLibraryScope(const BlockInfo& b) {
    std::lock_guard<std::mutex> hold(libraryRangesLock);
    for (int i = 0; i < libraryRangeCount; ++i) {
        const LibraryRange& r = libraryRanges[i];
        if (b.threadId == r.thread && b.allocNumber >= r.from && b.allocNumber < r.to)
            return true;
    }
    return false;
}

// A standard template is compiled into every module that uses it, and the
// dynamic linker binds every module's calls to the first copy it finds: a
// block an outside library allocates may come from a copy in one of ours.
// Such a copy is the runtime, whichever module holds it.
bool IsStandardTemplate(const Dl_info& call) {
    const char* name = call.dli_sname;
    return name && (std::strncmp(name, "_ZNSt", 5) == 0 || std::strncmp(name, "_ZNKSt", 6) == 0 ||
                    std::strncmp(name, "_ZSt", 4) == 0);
}

Allocator WhoAllocated(const BlockInfo& b, const void* program) {
    if (b.file || !b.caller)
        return Allocator::Own;
    Dl_info call{};
    if (!dladdr(b.caller, &call) || !call.dli_fname)
        return Allocator::Own;
    if (IsStandardTemplate(call) && InLibraryScope(b))
        return Allocator::System;
    if (call.dli_fbase == program)
        return Allocator::Own;
    const char* slash = std::strrchr(call.dli_fname, '/');
    const char* module = slash ? slash + 1 : call.dli_fname;
    if (std::strncmp(module, "libEnsemMgr", 11) == 0)
        return Allocator::Own;
    for (const char* runtime : {"libstdc++", "libc.", "libc-", "libgcc_s", "libm.", "ld-linux"})
        if (std::strncmp(module, runtime, std::strlen(runtime)) == 0)
            return InLibraryScope(b) ? Allocator::System : Allocator::Runtime;
    return Allocator::System;
}

} // namespace

SystemLibraryScope::SystemLibraryScope() : from_(self.nextAlloc) {}

SystemLibraryScope::~SystemLibraryScope() {
    const uint32_t thread = plat::detail::currentThreadId;
    if (thread == 0 || self.nextAlloc == from_)
        return;
    // A new range of numbers may have begun within the scope: it lies above
    // the old one, so the scope still covers [from, next).
    std::lock_guard<std::mutex> hold(libraryRangesLock);
    if (libraryRangeCount < kLibraryRanges)
        libraryRanges[libraryRangeCount++] = {thread, from_, self.nextAlloc};
}

size_t ReportLeaks(PoolId id, uint32_t fromCheckpoint, uint32_t toCheckpoint, ReportSink sink, LeakCounts* counts) {
    // Collected first (into malloc'd memory, so the pool does not change
    // under the walk), then written in allocation order: the newest blocks,
    // usually the interesting ones, come last, next to the summary.
    struct Collected {
        uint32_t from, to;
        BlockInfo* blocks;
        size_t count, capacity;
    } c{fromCheckpoint, toCheckpoint, nullptr, 0, 0};
    if (!LockPool(id)) return 0;
    c.capacity = PoolCount(id);
    c.blocks = static_cast<BlockInfo*>(std::malloc((c.capacity ? c.capacity : 1) * sizeof(BlockInfo)));
    if (c.blocks) {
        WalkPool(
            id,
            [](const BlockInfo& b, void* context) {
                auto& c = *static_cast<Collected*>(context);
                if (b.checkpoint >= c.from && b.checkpoint <= c.to && c.count < c.capacity) c.blocks[c.count++] = b;
            },
            &c);
    }
    UnlockPool(id);
    if (!c.blocks) {
        WriteLine(sink, "Leak report of pool %d: out of memory\n", id);
        return 0;
    }
    std::sort(c.blocks, c.blocks + c.count,
              [](const BlockInfo& a, const BlockInfo& b) { return a.allocNumber < b.allocNumber; });

    if (id == kDefaultPool) {
        WriteLine(sink, "Leak report of the default pool:\n");
    } else {
        WriteLine(sink, "Leak report of pool %d \"%s\":\n", id, PoolName(id));
    }
    Dl_info self{};
    const void* program = dladdr(reinterpret_cast<void*>(&DescribeCaller), &self) ? self.dli_fbase : nullptr;
    LeakCounts found;
    size_t bytes = 0, systemBytes = 0;
    const auto list = [&](const BlockInfo& b) {
        char where[256];
        if (b.file) {
            std::snprintf(where, sizeof where, "%s(%u)", b.file, b.line);
        } else {
            DescribeCaller(b.caller, where, sizeof where);
        }
        WriteLine(sink, "  leak: %s: %zu bytes at %p, alloc #%u, thread %u, pass %u\n", where, b.size, b.address,
                  b.allocNumber, b.threadId, b.checkpoint);
    };
    for (size_t i = 0; i < c.count; ++i) {
        const BlockInfo& b = c.blocks[i];
        bytes += b.size;
        switch (WhoAllocated(b, program)) {
        case Allocator::Own:
            found.own += 1;
            list(b);
            break;
        case Allocator::Runtime: found.runtime += 1; break;
        case Allocator::System:
            found.system += 1;
            systemBytes += b.size;
            break;
        }
    }
    if (found.runtime) {
        WriteLine(sink, "  allocated through the C/C++ runtime (the program's containers or a library's):\n");
        for (size_t i = 0; i < c.count; ++i)
            if (WhoAllocated(c.blocks[i], program) == Allocator::Runtime)
                list(c.blocks[i]);
    }
    if (found.system)
        WriteLine(sink, "  (%zu blocks, %zu bytes, allocated by system libraries, not listed)\n", found.system,
                  systemBytes);
    // The system libraries' blocks are theirs to keep until the process
    // ends: the line says how many of the total they are.
    if (found.system)
        WriteLine(sink, "%zu blocks (%zu bytes) still allocated, %zu of them (%zu bytes) by system libraries\n",
                  c.count, bytes, found.system, systemBytes);
    else
        WriteLine(sink, "%zu blocks (%zu bytes) still allocated\n", c.count, bytes);
    if (counts)
        *counts = found;
    size_t reported = c.count;
    std::free(c.blocks);
    return reported;
}

EntryHandler SetEntryHandler(EntryHandler handler) { return entryHandler.exchange(handler); }

void DescribeCall(const CallInfo& call, char* text, size_t size) {
    if (size == 0) return;
    std::snprintf(text, size, "%s %zu bytes %p pool %d at %s(%u)", call.operation, call.size, call.block, call.pool,
                  call.file ? call.file : "?", call.line);
}

} // namespace plat::heap
