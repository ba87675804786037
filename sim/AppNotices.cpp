#include "sim/AppNotices.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/InputReceivers.h"

void AppNotices::Post(int type, const void* bytes, size_t byteCount, int size, int count) {
    if (!InputReceivers::HasAppPoster())
        return;
    // The queue frees a block of more than one element as an array.
    void* block = count > 1 ? ::operator new[](byteCount) : ::operator new(byteCount);
    std::memcpy(block, bytes, byteCount);
    InputReceivers::PostToApp(type, reinterpret_cast<intptr_t>(block), size, count);
}
