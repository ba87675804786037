#include "platform/heap/Heap.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys/Thread.h"

// Everything here is constant-initialised and trivially destroyed: operator
// new runs before any constructor of the program and after its destructors.

namespace plat::heap {
namespace {

// The header in front of every block. 48 bytes keep the block 16-aligned.
struct BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    const char* file; // the source file, or the caller's address (kCallerInFile)
    size_t size;
    uint32_t allocNumber;
    uint32_t threadId;
    uint32_t line;
    uint8_t pool;
    uint8_t shard;
    uint8_t state;
    uint8_t checkpoint;
};
static_assert(sizeof(BlockHeader) == 48, "the header keeps blocks 16-byte aligned");

constexpr uint8_t kLiveMask = 0xFC;
constexpr uint8_t kLive = 0xA0;
constexpr uint8_t kAligned = 0x01;      // the malloc'd address sits just before the header
constexpr uint8_t kCallerInFile = 0x02; // `file` holds a return address
constexpr uint8_t kFreed = 0xDD;

// A spin lock that its holder may take again (walks allocate).
class ShardLock {
public:
    void Lock(uint32_t me) {
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        for (int spins = 0;; ++spins) {
            uint32_t expected = 0;
            if (owner_.load(std::memory_order_relaxed) == 0 &&
                owner_.compare_exchange_weak(expected, me, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            if (spins >= 64) {
                sched_yield(); // a walk holds the pool: do not burn the core
                spins = 0;
            }
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        depth_ = 1;
    }
    void Unlock() {
        if (--depth_ == 0) owner_.store(0, std::memory_order_release);
    }

private:
    std::atomic<uint32_t> owner_{0};
    uint32_t depth_ = 0;
};

constexpr int kShards = 16;

struct alignas(64) Shard {
    ShardLock lock;
    BlockHeader* head = nullptr;
    size_t count = 0;
    size_t bytes = 0;
};

struct Pool {
    std::atomic<bool> inUse{false};
    uint32_t flags = 0;
    char name[64] = {};
    Shard shards[kShards];
};

constinit Pool pools[kMaxPools];

enum : int { kUndecided = 0, kDeciding = 1, kDebug = 2, kPassThrough = 3 };
constinit std::atomic<int> mode{kUndecided};

// The counters that threads write live on cache lines of their own, away
// from the settings every allocation reads.
alignas(64) std::atomic<uint32_t> nextAllocNumber{1};
// How many live threads use each shard; a new thread takes the least used.
alignas(64) std::atomic<uint32_t> shardUsers[kShards] = {};
alignas(64) std::atomic<int> registeredThreads{0};
alignas(64) std::atomic<uint32_t> currentCheckpoint{1};
std::atomic<uint32_t> errorOutput{kOutputStderr};
std::atomic<ReportSink> errorSink{nullptr};
std::atomic<EntryHandler> entryHandler{nullptr};

// Per-thread state, plain thread-local storage (no constructors, no
// destructors: it is used while threads start and end).
struct ThreadState {
    int shard;           // 0 until chosen, then 1 + the shard's index
    int registrations;
    bool inEntryHandler;
    uint32_t nextAlloc;  // the thread's current range of allocation numbers
    uint32_t allocEnd;
};
__thread ThreadState self;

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

// --- blocks ------------------------------------------------------------------

Pool* PoolAt(PoolId id) {
    if (id < 1 || id > kMaxPools) return nullptr;
    Pool& pool = pools[id - 1];
    if (id != kDefaultPool && !pool.inUse.load(std::memory_order_acquire)) return nullptr;
    return &pool;
}

// Gives the thread's shard back when the thread ends (the thread keeps it
// for whatever it still frees on the way out).
struct ShardRelease {
    int shard = -1;
    ~ShardRelease() {
        if (shard >= 0) shardUsers[shard].fetch_sub(1, std::memory_order_relaxed);
    }
};
thread_local ShardRelease shardRelease;

int MyShard() {
    if (self.shard == 0) {
        int best = 0;
        for (int i = 1; i < kShards; ++i) {
            if (shardUsers[i].load(std::memory_order_relaxed) < shardUsers[best].load(std::memory_order_relaxed))
                best = i;
        }
        shardUsers[best].fetch_add(1, std::memory_order_relaxed);
        self.shard = 1 + best;
        shardRelease.shard = best;
    }
    return self.shard - 1;
}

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

void* Link(BlockHeader* h, size_t size, PoolId pool, const char* file, int line, void* caller, uint8_t flags) {
    Pool& p = pools[pool - 1];
    int s = MyShard();
    uint32_t me = CurrentThreadId();
    h->file = file ? file : static_cast<const char*>(caller);
    h->size = size;
    h->allocNumber = NextAllocNumber();
    h->threadId = me;
    h->line = static_cast<uint32_t>(line);
    h->pool = static_cast<uint8_t>(pool);
    h->shard = static_cast<uint8_t>(s);
    h->state = static_cast<uint8_t>(kLive | flags | (file ? 0 : kCallerInFile));
    uint32_t cp = currentCheckpoint.load(std::memory_order_relaxed);
    h->checkpoint = static_cast<uint8_t>(cp > 255 ? 255 : cp);
    h->prev = nullptr;

    Shard& shard = p.shards[s];
    shard.lock.Lock(me);
    h->next = shard.head;
    if (shard.head) shard.head->prev = h;
    shard.head = h;
    ++shard.count;
    shard.bytes += size;
    shard.lock.Unlock();

    void* block = h + 1;
    Notify("allocate", block, size, pool, file, static_cast<uint32_t>(line));
    return block;
}

// Takes the block out of its shard; the caller holds the shard's lock.
void Unlink(Shard& shard, BlockHeader* h) {
    if (h->prev) {
        h->prev->next = h->next;
    } else {
        shard.head = h->next;
    }
    if (h->next) h->next->prev = h->prev;
    --shard.count;
    shard.bytes -= h->size;
}

void* RawOf(BlockHeader* h) { return (h->state & kAligned) ? reinterpret_cast<void**>(h)[-1] : h; }

void FillInfo(const BlockHeader* h, BlockInfo* info) {
    bool callerInFile = h->state & kCallerInFile;
    info->address = h + 1;
    info->size = h->size;
    info->pool = h->pool;
    info->file = callerInFile ? nullptr : h->file;
    info->caller = callerInFile ? const_cast<char*>(h->file) : nullptr;
    info->line = h->line;
    info->allocNumber = h->allocNumber;
    info->threadId = h->threadId;
    info->checkpoint = h->checkpoint;
}

} // namespace

bool IsPassThrough() { return Mode() == kPassThrough; }

void* Allocate(size_t size, PoolId pool, const char* file, int line, void* caller) {
    if (Mode() == kPassThrough) return std::malloc(size ? size : 1);
    if (!PoolAt(pool) || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    void* raw = std::malloc(sizeof(BlockHeader) + size);
    if (!raw) return nullptr;
    return Link(static_cast<BlockHeader*>(raw), size, pool, file, line, caller, 0);
}

void* AllocateAligned(size_t size, size_t alignment, PoolId pool, const char* file, int line, void* caller) {
    if (alignment <= alignof(std::max_align_t)) return Allocate(size, pool, file, line, caller);
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    if (Mode() == kPassThrough) {
        size_t rounded = (size + alignment - 1) / alignment * alignment;
        return std::aligned_alloc(alignment, rounded ? rounded : alignment);
    }
    size_t extra = sizeof(BlockHeader) + sizeof(void*) + alignment;
    if (!PoolAt(pool) || size > SIZE_MAX - extra) return nullptr;
    void* raw = std::malloc(size + extra);
    if (!raw) return nullptr;
    uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + sizeof(BlockHeader);
    uintptr_t block = (first + alignment - 1) & ~(alignment - 1);
    auto* h = reinterpret_cast<BlockHeader*>(block) - 1;
    reinterpret_cast<void**>(h)[-1] = raw;
    return Link(h, size, pool, file, line, caller, kAligned);
}

void Free(void* block) {
    if (!block) return;
    if (Mode() == kPassThrough) {
        std::free(block);
        return;
    }
    auto* h = static_cast<BlockHeader*>(block) - 1;
    if ((h->state & kLiveMask) != kLive || h->pool < 1 || h->pool > kMaxPools || h->shard >= kShards) {
        WriteLine(nullptr, "heap: %p is not a live block (freed twice, or not from this heap); left alone\n", block);
        return;
    }
    Notify("free", block, h->size, h->pool, (h->state & kCallerInFile) ? nullptr : h->file, h->line);
    Shard& shard = pools[h->pool - 1].shards[h->shard];
    shard.lock.Lock(CurrentThreadId());
    Unlink(shard, h);
    shard.lock.Unlock();
    void* raw = RawOf(h);
    h->state = kFreed;
    std::free(raw);
}

bool GetBlockInfo(const void* block, BlockInfo* info) {
    if (!block || Mode() == kPassThrough) return false;
    auto* h = static_cast<const BlockHeader*>(block) - 1;
    if ((h->state & kLiveMask) != kLive) return false;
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

bool LockPool(PoolId id) {
    Pool* p = PoolAt(id);
    if (!p) return false;
    uint32_t me = CurrentThreadId();
    for (Shard& s : p->shards) s.lock.Lock(me);
    return true;
}

bool UnlockPool(PoolId id) {
    Pool* p = PoolAt(id);
    if (!p) return false;
    for (int i = kShards - 1; i >= 0; --i) p->shards[i].lock.Unlock();
    return true;
}

bool FreePool(PoolId id) {
    if (id == kDefaultPool || !LockPool(id)) return false;
    Pool& p = *PoolAt(id);
    for (Shard& s : p.shards) {
        while (BlockHeader* h = s.head) {
            Unlink(s, h);
            void* raw = RawOf(h);
            h->state = kFreed;
            std::free(raw);
        }
    }
    UnlockPool(id);
    p.inUse.store(false, std::memory_order_release);
    return true;
}

size_t PoolCount(PoolId id) {
    Pool* p = PoolAt(id);
    if (!p) return 0;
    size_t n = 0;
    uint32_t me = CurrentThreadId();
    for (Shard& s : p->shards) {
        s.lock.Lock(me);
        n += s.count;
        s.lock.Unlock();
    }
    return n;
}

size_t PoolBytes(PoolId id) {
    Pool* p = PoolAt(id);
    if (!p) return 0;
    size_t n = 0;
    uint32_t me = CurrentThreadId();
    for (Shard& s : p->shards) {
        s.lock.Lock(me);
        n += s.bytes;
        s.lock.Unlock();
    }
    return n;
}

void WalkPool(PoolId id, BlockVisitor visitor, void* context) {
    if (!LockPool(id)) return;
    for (Shard& s : PoolAt(id)->shards) {
        // The next block is read after the visit: the visitor may have
        // freed it (or allocated in front of us, which we do not visit).
        for (BlockHeader* h = s.head; h; h = h->next) {
            BlockInfo info;
            FillInfo(h, &info);
            visitor(info, context);
        }
    }
    UnlockPool(id);
}

void SetCheckpoint(uint32_t checkpoint) { currentCheckpoint.store(checkpoint, std::memory_order_relaxed); }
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
Allocator WhoAllocated(const BlockInfo& b, const void* program) {
    if (b.file || !b.caller)
        return Allocator::Own;
    Dl_info call{};
    if (!dladdr(b.caller, &call) || !call.dli_fname || call.dli_fbase == program)
        return Allocator::Own;
    const char* slash = std::strrchr(call.dli_fname, '/');
    const char* module = slash ? slash + 1 : call.dli_fname;
    if (std::strncmp(module, "libEnsemMgr", 11) == 0)
        return Allocator::Own;
    for (const char* runtime : {"libstdc++", "libc.", "libc-", "libgcc_s", "libm.", "ld-linux"})
        if (std::strncmp(module, runtime, std::strlen(runtime)) == 0)
            return Allocator::Runtime;
    return Allocator::System;
}

} // namespace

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
