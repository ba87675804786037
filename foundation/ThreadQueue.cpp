/*
 * Queues messages for one receiving thread and returns each handled message to a list kept for its
 * sender. PostEvent appends to the pending list, GetEvent takes the oldest, and ReleaseEvent parks
 * it until that sender's next post frees it. One lock guards all the lists, and pendingCount
 * mirrors the pending length for HasEvents, which doesn't lock.
 */
#include "foundation/ThreadQueue.h"

#include <mutex>
#include <new>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

namespace {

// Frees a message with its block and attached object. A block of more than
// one element was allocated as an array.
void FreeMessage(ThreadMessageHeader* msg) {
    void* block = reinterpret_cast<void*>(msg->param1);
    // Raw deletes run no destructors, and a zero param1 frees nothing. Any other param1 is treated
    // as a heap block, so a plain number must not be posted there.
    if (msg->param3 > 1) ::operator delete[](block);
    else ::operator delete(block);
    delete msg->attachedObject;
    delete msg;
}

} // namespace

ThreadMessageHeader::ThreadMessageHeader(int type, intptr_t param1, int param2, int param3)
    : type(type),
      param1(param1),
      param2(param2),
      param3(param3),
      time(plat::TimeGetTime()),
      senderThreadId(plat::CurrentThreadId()) {}

ThreadQueue::ThreadQueue(ThreadName receiver) : receiver(receiver) {
    DebugTrace("ThreadQueue instance created for %s\n", TheThreadLibrary().GetThreadNameString(receiver));
}

ThreadQueue::~ThreadQueue() {
    DebugTrace("~ThreadQueue()  (%s input queue)\n", TheThreadLibrary().GetThreadNameString(receiver));
    DiscardAll();
}

// A message taken by GetEvent but not yet released is in neither kind of list, so it is not freed
// here.
void ThreadQueue::DiscardAll() {
    std::lock_guard<plat::CriticalSection> hold(lock);
    for (int i = 0; i < usedEventListCount; ++i) {
        DebugTrace("ThreadQueue: %d still in list %d\n", releasedLists[i]->list.GetCount(), i);
        FreeAll(releasedLists[i]->list);
        releasedLists[i].reset();
    }
    usedEventListCount = 0;
    DebugTrace("===ThreadQueue: %d still in pending list\n", pendingEvents.GetCount());
    FreeAll(pendingEvents);
    pendingCount.store(0, std::memory_order_release);
}

void ThreadQueue::FreeAll(MessageList& list) {
    while (!list.IsEmpty()) FreeMessage(list.RemoveHead());
}

void ThreadQueue::PostEvent(int type, intptr_t param1, int param2, int param3) {
    std::lock_guard<plat::CriticalSection> hold(lock);
    // Takes the lock a second time on this thread, so the lock must be re-entrant.
    DeleteUsedEvents(plat::CurrentThreadId());
    pendingEvents.AddTail(new ThreadMessageHeader(type, param1, param2, param3));
    pendingCount.store(pendingEvents.GetCount(), std::memory_order_release);
}

void ThreadQueue::DeleteUsedEvents(uint32_t threadID) {
    ASSERT(threadID);
    std::lock_guard<plat::CriticalSection> hold(lock);
    // The emptied list keeps its slot for this sender.
    for (int i = 0; i < usedEventListCount; ++i)
        if (releasedLists[i]->threadId == threadID) FreeAll(releasedLists[i]->list);
}

ThreadMessageHeader* ThreadQueue::GetEvent() {
    std::lock_guard<plat::CriticalSection> hold(lock);
    ASSERT(pendingEvents.GetCount());
    ThreadMessageHeader* msg = pendingEvents.RemoveHead();
    pendingCount.store(pendingEvents.GetCount(), std::memory_order_release);
    return msg;
}

// Once the lock is dropped the sender may free msg, so the receiver must not touch it afterwards.
void ThreadQueue::ReleaseEvent(ThreadMessageHeader* msg) {
    std::lock_guard<plat::CriticalSection> hold(lock);
    const uint32_t sender = msg->senderThreadId;
    for (int i = 0; i < usedEventListCount; ++i) {
        if (releasedLists[i]->threadId == sender) {
            releasedLists[i]->list.AddTail(msg);
            return;
        }
    }
    // A fourth distinct sender trips this.
    ASSERT(usedEventListCount < MAXSRCTHREADS);
    releasedLists[usedEventListCount] = std::make_unique<ReleasedEventList>(sender);
    releasedLists[usedEventListCount]->list.AddTail(msg);
    ++usedEventListCount;
}
