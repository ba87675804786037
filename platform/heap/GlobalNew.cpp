// The program's global operator new and delete, through the debugging heap.
// With the sanitizers the replacement stays out of their way: they must see
// every allocation themselves, so only the file-and-line form is defined,
// as a plain forward.
#include <cstdlib>
#include <new>

#include "platform/heap/Heap.h"

namespace plat::heap {
#ifdef MERIDANE_SANITIZED
bool ReplacesGlobalNew() { return false; }
#else
bool ReplacesGlobalNew() { return true; }
#endif
} // namespace plat::heap

#ifdef MERIDANE_SANITIZED

void* operator new(std::size_t size, const char*, int) { return ::operator new(size); }
void* operator new[](std::size_t size, const char*, int) { return ::operator new[](size); }
void operator delete(void* block, const char*, int) noexcept { ::operator delete(block); }
void operator delete[](void* block, const char*, int) noexcept { ::operator delete[](block); }

#else

// The pass-through mode calls malloc and free through the global offset
// table, without the extra jump of the procedure linkage table: that wins
// back part of what the extra call through operator new costs.
#ifndef __clang__
extern "C" void* malloc(std::size_t) noexcept __attribute__((noplt));
extern "C" void free(void*) noexcept __attribute__((noplt));
#endif

namespace {

using plat::heap::kDefaultPool;

constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

bool PassingThrough() { return plat::heap::detail::passingThrough.on.load(std::memory_order_relaxed); }

// The standard's loop: call the new-handler until memory comes or there is none.
__attribute__((noinline)) void* WaitForMemory(std::size_t size, std::size_t alignment, const char* file, int line,
                                              void* caller) {
    for (;;) {
        void* block = alignment <= kPlain ? plat::heap::Allocate(size, kDefaultPool, file, line, caller)
                                          : plat::heap::AllocateAligned(size, alignment, kDefaultPool, file, line, caller);
        if (block) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

inline void* AllocateOrThrow(std::size_t size, std::size_t alignment, const char* file, int line, void* caller) {
    void* block = alignment <= kPlain ? plat::heap::Allocate(size, kDefaultPool, file, line, caller)
                                      : plat::heap::AllocateAligned(size, alignment, kDefaultPool, file, line, caller);
    return block ? block : WaitForMemory(size, alignment, file, line, caller);
}

void* AllocateOrNull(std::size_t size, std::size_t alignment, void* caller) noexcept {
    try {
        return AllocateOrThrow(size, alignment, nullptr, 0, caller);
    } catch (...) {
        return nullptr;
    }
}

// When the heap has said no.
void* NewAfterAll(std::size_t size, void* caller) { return WaitForMemory(size, kPlain, nullptr, 0, caller); }

// When malloc has said no (or, unlike glibc's, given nothing for 0 bytes):
// the long road asks again, for at least one byte. The pass-through mode
// records no caller.
__attribute__((noinline, cold)) void* MallocAfterAll(std::size_t size) {
    return WaitForMemory(size, kPlain, nullptr, 0, nullptr);
}

} // namespace

#define CALLER __builtin_return_address(0)

// The common cases, in as few steps as the heap allows: in the pass-through
// mode straight to malloc and free (the caller's address matters only to
// the heap). The pass-through road is laid out straight (no branch
// taken): against malloc's own few nanoseconds every taken jump shows,
// while the heap's road is long enough not to mind one.
__attribute__((always_inline)) inline void* NewBlock(std::size_t size, void* caller) {
    if (__builtin_expect(!PassingThrough(), 0)) return plat::heap::AllocateForCaller(size, caller, NewAfterAll);
    if (void* block = std::malloc(size)) return block;
    return MallocAfterAll(size);
}

__attribute__((always_inline)) inline void DeleteBlock(void* block) {
    if (__builtin_expect(!PassingThrough(), 0)) return plat::heap::Free(block);
    std::free(block);
}

void* operator new(std::size_t size) { return NewBlock(size, CALLER); }
void* operator new[](std::size_t size) { return NewBlock(size, CALLER); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kPlain, CALLER); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kPlain, CALLER); }
void* operator new(std::size_t size, std::align_val_t a) {
    return AllocateOrThrow(size, static_cast<std::size_t>(a), nullptr, 0, CALLER);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return AllocateOrThrow(size, static_cast<std::size_t>(a), nullptr, 0, CALLER);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(a), CALLER);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(a), CALLER);
}
void* operator new(std::size_t size, const char* file, int line) {
    return AllocateOrThrow(size, kPlain, file, line, nullptr);
}
void* operator new[](std::size_t size, const char* file, int line) {
    return AllocateOrThrow(size, kPlain, file, line, nullptr);
}

void operator delete(void* block) noexcept { DeleteBlock(block); }
void operator delete[](void* block) noexcept { DeleteBlock(block); }
void operator delete(void* block, std::size_t) noexcept { DeleteBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { DeleteBlock(block); }
void operator delete(void* block, std::align_val_t) noexcept { plat::heap::Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { plat::heap::Free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { plat::heap::Free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { plat::heap::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { plat::heap::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { plat::heap::Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { plat::heap::Free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { plat::heap::Free(block); }
void operator delete(void* block, const char*, int) noexcept { plat::heap::Free(block); }
void operator delete[](void* block, const char*, int) noexcept { plat::heap::Free(block); }

#endif
