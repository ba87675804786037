#pragma once
// Messages between threads. Each receiving thread owns a ThreadQueue; other
// threads (and the receiver itself) post messages to it, the receiver takes
// them in posting order, handles them and releases them. A message and the
// block it carries are freed by the thread that posted it: released messages
// wait in a list per sender, and the sender frees them inside its next post
// to the same queue. So every message is allocated and freed on one thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "foundation/QevList.h"
#include "foundation/ThreadLibrary.h"
#include "platform/sys/CriticalSection.h"

// An object a message may carry; it is destroyed with the message.
class ThreadMessageAttachment {
public:
    virtual ~ThreadMessageAttachment() = default;
};

class ThreadMessageHeader {
public:
    explicit ThreadMessageHeader(int type) : ThreadMessageHeader(type, 0, 0, 0) {}
    ThreadMessageHeader(int type, intptr_t param1, int param2, int param3);

    int type;        // numbered by the receiving queue's owner
    intptr_t param1; // by convention a block owned by the message, or 0
    int param2;      // by convention the block's size in bytes
    int param3;      // the block's element count: more than 1 for an array
    ThreadMessageAttachment* attachedObject = nullptr;
    uint32_t time;           // plat::TimeGetTime() when the message was built
    uint32_t senderThreadId; // plat::CurrentThreadId() of the posting thread
};

// Copies `count` records into a block that a message owns: post it as param1
// with count * sizeof(T) as param2 and count as param3. The block is freed
// as raw memory, so the records must not need destructors.
template <class T>
intptr_t NewMessageBlock(const T* records, int count = 1) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    T* block = count > 1 ? new T[count] : new T;
    for (int i = 0; i < count; ++i) block[i] = records[i];
    return reinterpret_cast<intptr_t>(block);
}

class ThreadQueue {
public:
    // Distinct posting threads a queue serves over its life.
    static constexpr int MAXSRCTHREADS = 3;
    static constexpr int BLOCK_SIZE = 10;

    explicit ThreadQueue(ThreadName receiver);
    // Frees every message still held, pending or released.
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Any thread. Frees the caller's released messages, then appends a new
    // message; the block param1 points to passes to the message.
    void PostEvent(int type, intptr_t param1 = 0, int param2 = 0, int param3 = 0);
    // Without the lock: a stale answer only delays a message to the next poll.
    bool HasEvents() const { return pendingCount.load(std::memory_order_acquire) > 0; }
    // Receiver only: the oldest pending message.
    ThreadMessageHeader* GetEvent();
    // Receiver only, after handling msg: hands it back for its sender to free.
    void ReleaseEvent(ThreadMessageHeader* msg);
    // Frees the released messages of one sender.
    void DeleteUsedEvents(uint32_t threadID);
    // Frees every message, pending or released, and forgets the senders:
    // the queue is as new. Only while nobody takes from it.
    void DiscardAll();

private:
    using MessageList = QevList<ThreadMessageHeader*, ThreadMessageHeader*>;
    struct ReleasedEventList {
        explicit ReleasedEventList(uint32_t id) : threadId(id) {}
        uint32_t threadId;
        MessageList list{BLOCK_SIZE};
    };

    static void FreeAll(MessageList& list);

    ThreadName receiver;
    MessageList pendingEvents{BLOCK_SIZE};
    std::atomic<int> pendingCount{0};
    std::unique_ptr<ReleasedEventList> releasedLists[MAXSRCTHREADS];
    int usedEventListCount = 0;
    plat::CriticalSection lock;
};
