#pragma once
// The debugging heap. Every `new` and `delete` of the program goes through
// it (unless the sanitizers own the allocator): each block carries a small
// header with its size, pool, source file and line (or the caller's
// address), allocation number, allocating thread and checkpoint, so that a
// pool can be counted, walked and reported on, and leaks named at exit.
//
// Cost: a 48-byte header, and in the common case no lock: each thread keeps
// its live blocks, its counts and its free small blocks in a cache of its
// own (allocation numbers come from per-thread ranges). Walks and counts
// take in every thread's cache; a walk stops the other threads' heap calls
// for its duration.
//
// The settings file "memmgr.ini" of the working directory can make the heap a
// plain pass-through to malloc: Passthrough=1 in section [Options]. The
// choice is made once, at the first allocation, and holds for the process.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plat::heap {

// Major in bits 12-15, minor in bits 8-11, update in bits 0-7.
constexpr uint32_t kVersion = (1u << 12) | (0u << 8) | 0u;

// Pools are known by small numbers; 0 is no pool, like a null handle.
using PoolId = int;
constexpr PoolId kNoPool = 0;
constexpr PoolId kDefaultPool = 1;
constexpr int kMaxPools = 16; // ids 1 .. kMaxPools

// True when blocks go straight to malloc (no header, nothing counted).
bool IsPassThrough();

namespace detail {
// Set once the pass-through mode is chosen: the global operator new and
// delete test it before anything else. It has a cache line to itself, so
// that no counter another thread writes slows the test down, and stays
// inside the program (hidden), so that the test is one instruction.
struct alignas(64) PassThroughFlag {
    std::atomic<bool> on{false};
};
extern PassThroughFlag passingThrough __attribute__((visibility("hidden")));
} // namespace detail
// True when global operator new and delete come here (false in builds with
// the sanitizers, which must own the allocator).
bool ReplacesGlobalNew();

// Allocation entry points. `file` is kept by pointer (a string literal);
// with no file, `caller` (a return address) identifies the allocation.
// Size 0 gives a unique block. Null when memory is exhausted.
void* Allocate(size_t size, PoolId pool, const char* file, int line, void* caller = nullptr);
void* AllocateAligned(size_t size, size_t alignment, PoolId pool, const char* file, int line,
                      void* caller = nullptr);
// Allocate(size, kDefaultPool, nullptr, 0, caller), the global operator
// new's common case, in fewer steps; where that gives null, what
// `orElse(size, caller)` gives (operator new's wait for memory, which then
// costs it no call of its own on the common road).
using AllocationFailed = void* (*)(size_t size, void* caller);
void* AllocateForCaller(size_t size, void* caller, AllocationFailed orElse);
// Frees a block of this heap (null is ignored). A pointer that is not a live
// block (freed twice, or never allocated here) is reported to the error
// output and left alone.
void Free(void* block) noexcept;

// What the heap knows about a live block.
struct BlockInfo {
    const void* address;
    size_t size;
    PoolId pool;
    const char* file; // null when unknown: then `caller` may say where
    void* caller;
    uint32_t line;
    uint32_t allocNumber; // unique; increasing on each thread (threads take numbers in small ranges)
    uint32_t threadId;    // plat::CurrentThreadId of the allocating thread
    uint32_t checkpoint;  // the checkpoint current at allocation (the "pass")
};
bool GetBlockInfo(const void* block, BlockInfo* info);

// Thread registration: a thread says it uses the heap. Counted per thread;
// false from Unregister when the thread is not registered.
bool RegisterThread(const char* file, int line);
bool UnregisterThread();
bool IsThreadRegistered();
int RegisteredThreadCount();

// Pools. The default pool always exists. A created pool is empty until
// blocks are allocated into it by id. CreatePool gives kNoPool when all are
// taken.
PoolId CreatePool(uint32_t flags);
bool SetPoolName(PoolId pool, const char* name);
const char* PoolName(PoolId pool); // "" when unnamed or invalid
// Frees every block left in the pool and the pool itself. False for the
// default pool or an invalid id.
bool FreePool(PoolId pool);
size_t PoolCount(PoolId pool); // live blocks
size_t PoolBytes(PoolId pool); // sum of their sizes

// Locks a pool against allocation and release by other threads (the holder
// may still allocate). Recursive. The pools share one lock: the other
// threads wait whichever pool they use.
bool LockPool(PoolId pool);
bool UnlockPool(PoolId pool);

// Visits every block of the pool with the pool locked. The visitor may
// allocate, and may free blocks other than the one it is visiting.
using BlockVisitor = void (*)(const BlockInfo& block, void* context);
void WalkPool(PoolId pool, BlockVisitor visitor, void* context);

// The checkpoint given to new blocks (1 at start).
void SetCheckpoint(uint32_t checkpoint);
uint32_t Checkpoint();

// Where the heap writes its reports and complaints.
using ReportSink = void (*)(const char* line);
constexpr uint32_t kOutputNone = 0;
constexpr uint32_t kOutputStderr = 0x0002;
constexpr uint32_t kOutputSink = 0x0008;
// Sets the default error output: a set of kOutput* flags (0 silences it)
// and, for kOutputSink, the sink. True on success.
bool SetDefaultErrorOutput(uint32_t flags, ReportSink sink);

// Writes one line per live block of the pool whose checkpoint lies in
// [fromCheckpoint, toCheckpoint], in allocation order, naming its file and
// line (or caller), size, allocation number and thread, then a summary line.
// The lines go to `sink`, or to the error output when it is null. Returns
// the number of blocks reported.
// Who allocated the blocks reported: the program's own code (a known file
// and line, or a call from the program or the session library), the C and
// C++ runtimes (a container's memory: whose container the one recorded call
// cannot tell), or another library of the system.
struct LeakCounts {
    size_t own = 0;
    size_t runtime = 0;
    size_t system = 0;
};
// The own blocks are listed first, then the runtime's under a line that says
// so; the system libraries' are counted only. `counts`, when given, receives
// the three numbers.
size_t ReportLeaks(PoolId pool, uint32_t fromCheckpoint, uint32_t toCheckpoint, ReportSink sink = nullptr,
                   LeakCounts* counts = nullptr);

// A system library that keeps its own strings and containers allocates
// them through the C++ runtime, so they look like the program's in a leak
// report. A call that loads such a library (a graphics driver) is bracketed
// by this scope: what the calling thread allocates within it and still holds
// at the report counts as the system libraries'. A few scopes are kept;
// later ones are not remembered.
class SystemLibraryScope {
public:
    SystemLibraryScope();
    ~SystemLibraryScope();
    SystemLibraryScope(const SystemLibraryScope&) = delete;
    SystemLibraryScope& operator=(const SystemLibraryScope&) = delete;

private:
    uint32_t from_;
};

// One heap call, as an entry handler sees it.
struct CallInfo {
    const char* operation; // "allocate" or "free"
    const void* block;     // the block freed, or allocated (null when it failed)
    size_t size;
    PoolId pool;
    const char* file;
    uint32_t line;
};
// Called on every allocation and release, on the calling thread (never
// re-entered: calls made by the handler itself are not reported to it).
using EntryHandler = void (*)(const CallInfo& call);
EntryHandler SetEntryHandler(EntryHandler handler);
// The call in words, at most `size` - 1 characters.
void DescribeCall(const CallInfo& call, char* text, size_t size);

// Describes the caller address of a block ("symbol+0x12" or the address).
void DescribeCaller(void* caller, char* text, size_t size);

} // namespace plat::heap

// `new` with the source file and line recorded in the block:
//     auto* p = HEAP_NEW Thing(args);
// The block is released with a plain `delete`.
void* operator new(std::size_t size, const char* file, int line);
void* operator new[](std::size_t size, const char* file, int line);
void operator delete(void* block, const char* file, int line) noexcept;
void operator delete[](void* block, const char* file, int line) noexcept;
#define HEAP_NEW new (__FILE__, __LINE__)
