#pragma once
// A read request: names one resource by (type, index), is queued with the
// loader and receives the resource's stream on the loader thread. Its owner
// (the application or the simulation thread) polls it or blocks on it, and
// ends it with Destroy (heap requests) or SetDestroying (requests on the stack,
// once they are done).
#include <atomic>
#include <cstdint>
#include <istream>

struct RequestingThread;

class AsyncRead {
public:
    AsyncRead(int type, int index);
    AsyncRead(const AsyncRead&) = delete;
    AsyncRead& operator=(const AsyncRead&) = delete;

    // On the loader thread: the stream (an ifpstream) stands at the resource
    // (or anywhere, with reader_seeks) and `size` is the resource's size. False means the
    // bytes could not be used; the request then ends as failed.
    virtual bool Read(std::istream& is, unsigned size) = 0;
    // On the owner's thread, with the resource's size, just before queueing.
    virtual void PrepareRead(unsigned size);
    // Asserts that the owner ended the request properly (Destroy or SetDestroying).
    virtual ~AsyncRead() noexcept(false);

    void Request();
    bool IsDone();
    bool IsReadRequested() const { return requested_read; }
    // Moves the request to the front of the loader's list and blocks until it is done.
    void WaitUntilDone();
    // Withdraws a queued request, or waits for one being read, then deletes the object.
    void Destroy();
    // Marks a finished request on the stack as ended, so that its destructor's check passes.
    void SetDestroying();
    void MarkDestroying() { SetDestroying(); }
    // Sets the index of a request made with index 0, before it is requested.
    void SetIndex(int newIndex);
    // The loader could not deliver the resource (invalid entry, missing loose
    // file, or Read returned false). Cleared by the next Request.
    bool HasFailed() const { return failed; }

    int type;
    int index;
    uint32_t stream_offset = 0; // with reader_seeks: where the resource starts in the stream
    std::atomic<bool> requested_read{false};
    std::atomic<bool> is_done{false};
    RequestingThread* requesting_thread = nullptr; // guarded by the loader's list lock
    std::atomic<bool> blocking{false};
    std::atomic<bool> destroying{false};
    bool reader_seeks = false;
    std::atomic<bool> failed{false};
};
