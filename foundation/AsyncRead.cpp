#include "foundation/AsyncRead.h"

#include <exception>

#include "foundation/Assert.h"
#include "foundation/AsyncLoader.h"

AsyncRead::AsyncRead(int type_, int index_) : type(type_), index(index_) {}

void AsyncRead::PrepareRead(unsigned) {}

AsyncRead::~AsyncRead() noexcept(false) {
    // While an assertion unwinds the owner's stack, a request it made on the
    // stack is withdrawn rather than reported a second time.
    if (std::uncaught_exceptions() > 0) {
        if (AsyncIO::TheAsyncIO() && !AsyncIO::TheAsyncIO()->CancelRead(this))
            WaitUntilDone();
        return;
    }
    ASSERT(destroying);
    ASSERT(requested_read == false);
    requesting_thread = nullptr;
}

void AsyncRead::Request() {
    if (requested_read)
        return;
    AsyncIO* loader = AsyncIO::TheAsyncIO();
    is_done = false;
    failed = false;
    requested_read = true;
    try {
        PrepareRead(loader->GetSize(type, index));
        loader->QueueRead(this);
    } catch (...) {
        requested_read = false;
        throw;
    }
}

bool AsyncRead::IsDone() {
    if (is_done)
        requested_read = false;
    return is_done;
}

void AsyncRead::WaitUntilDone() {
    if (is_done)
        return;
    // Not `requested_read`: the loader may complete the request (and clear it)
    // right after the look above. Whether the request is still the loader's is
    // decided under its lock, by ExpediteRead.
    ASSERT(requesting_thread);
    AsyncIO::TheAsyncIO()->ExpediteRead(this);
    ASSERT(requesting_thread->lock_event->Wait());
    ASSERT(is_done);
}

void AsyncRead::Destroy() {
    // A queued request is withdrawn; one the loader is reading is waited for.
    // Asked under the loader's lock even when the request looks finished: the
    // loader may still be completing it.
    if (AsyncIO::TheAsyncIO() && !AsyncIO::TheAsyncIO()->CancelRead(this))
        WaitUntilDone();
    requested_read = false;
    destroying = true;
    delete this;
}

void AsyncRead::SetDestroying() { destroying = true; }

void AsyncRead::SetIndex(int newIndex) {
    ASSERT(!requested_read);
    index = newIndex;
}
