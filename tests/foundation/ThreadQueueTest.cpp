#include "foundation/ThreadQueue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Trace.h"
#include "platform/sys/Thread.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// A real thread that runs the tasks it is given, one at a time; Run waits
// until the task has run, so a test orders its threads without sleeping.
class Worker {
public:
    Worker() : thread([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }
    void Run(std::function<void()> task) {
        std::unique_lock<std::mutex> hold(mutex);
        tasks.push_back(std::move(task));
        changed.notify_all();
        changed.wait(hold, [this] { return tasks.empty() && !busy; });
    }
    uint32_t Id() {
        uint32_t id = 0;
        Run([&] { id = plat::CurrentThreadId(); });
        return id;
    }

private:
    void Loop() {
        for (;;) {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [this] { return stopping || !tasks.empty(); });
            if (tasks.empty()) return;
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            busy = true;
            hold.unlock();
            task();
            hold.lock();
            busy = false;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

// Records on which thread each attached object was destroyed.
struct FreedOn {
    std::mutex mutex;
    std::map<int, uint32_t> threadOf; // message tag -> freeing thread
};

class Tracked : public ThreadMessageAttachment {
public:
    Tracked(FreedOn& log, int tag) : log(log), tag(tag) {}
    ~Tracked() override {
        std::lock_guard<std::mutex> hold(log.mutex);
        log.threadOf[tag] = plat::CurrentThreadId();
    }

private:
    FreedOn& log;
    int tag;
};

// Posts a message tagged `tag` carrying 32-byte records: two (an array
// block) for odd tags, one for even tags.
void PostTagged(ThreadQueue& queue, int tag) {
    struct Record {
        char bytes[32];
    };
    const Record records[2] = {{{char(tag)}}, {{char(tag)}}};
    const int count = tag % 2 ? 2 : 1;
    queue.PostEvent(tag, NewMessageBlock(records, count), int(sizeof(Record)) * count, count);
}

TEST(ThreadQueue, MessagesAreFreedOnTheThreadThatPostedThem) {
    FreedOn log;
    Worker a, b, receiver;
    const uint32_t idA = a.Id(), idB = b.Id();
    auto queue = std::make_unique<ThreadQueue>(THREAD_SIM);

    // Posting order across both threads: 1 (a), 2 (b), 3 (a), 4 (b), 5 (a).
    for (int tag = 1; tag <= 5; ++tag) (tag % 2 ? a : b).Run([&, tag] { PostTagged(*queue, tag); });

    std::vector<int> taken;
    receiver.Run([&] {
        while (queue->HasEvents()) {
            ThreadMessageHeader* msg = queue->GetEvent();
            taken.push_back(msg->type);
            EXPECT_EQ(msg->type % 2 ? idA : idB, msg->senderThreadId);
            EXPECT_EQ(msg->type, *reinterpret_cast<const char*>(msg->param1));
            msg->attachedObject = new Tracked(log, msg->type);
            queue->ReleaseEvent(msg);
        }
    });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), taken);
    EXPECT_TRUE(log.threadOf.empty());

    // a's next post frees a's three released messages, on a, and only those.
    a.Run([&] { PostTagged(*queue, 6); });
    EXPECT_EQ((std::map<int, uint32_t>{{1, idA}, {3, idA}, {5, idA}}), log.threadOf);
    b.Run([&] { PostTagged(*queue, 8); });
    EXPECT_EQ(idB, log.threadOf[2]);
    EXPECT_EQ(idB, log.threadOf[4]);

    // Messages released after their sender's last post wait for the queue's end.
    receiver.Run([&] {
        while (queue->HasEvents()) {
            ThreadMessageHeader* msg = queue->GetEvent();
            msg->attachedObject = new Tracked(log, msg->type);
            queue->ReleaseEvent(msg);
        }
    });
    EXPECT_EQ(0u, log.threadOf.count(6));
    receiver.Run([&] { queue.reset(); });
    EXPECT_EQ(receiver.Id(), log.threadOf[6]);
    EXPECT_EQ(receiver.Id(), log.threadOf[8]);
    const std::string trace = RecentDebugTrace();
    const std::string report = "~ThreadQueue()  (Sim input queue)\n"
                               "ThreadQueue: 1 still in list 0\n"
                               "ThreadQueue: 1 still in list 1\n"
                               "===ThreadQueue: 0 still in pending list\n";
    EXPECT_NE(std::string::npos, trace.find("ThreadQueue instance created for Sim\n"));
    EXPECT_NE(std::string::npos, trace.find(report)) << trace;
}

TEST(ThreadQueue, AReceiverMayPostToItself) {
    ThreadQueue queue(THREAD_SIM);
    queue.PostEvent(1);
    ThreadMessageHeader* msg = queue.GetEvent();
    EXPECT_EQ(0, msg->param1);
    queue.ReleaseEvent(msg);
    queue.PostEvent(2); // frees message 1
    EXPECT_TRUE(queue.HasEvents());
    msg = queue.GetEvent();
    EXPECT_EQ(2, msg->type);
    EXPECT_FALSE(queue.HasEvents());
    queue.ReleaseEvent(msg);
}

TEST(ThreadQueue, MisuseIsCaught) {
    ThreadQueue queue(THREAD_APP);
    EXPECT_ASSERTION(queue.GetEvent(), "pendingEvents.GetCount()");
    EXPECT_ASSERTION(queue.DeleteUsedEvents(0), "threadID");

    // A queue keeps a released list for at most three posting threads.
    Worker w[4];
    for (Worker& worker : w) worker.Run([&] { queue.PostEvent(7); });
    for (int i = 0; i < 3; ++i) queue.ReleaseEvent(queue.GetEvent());
    ThreadMessageHeader* fourth = queue.GetEvent();
    EXPECT_ASSERTION(queue.ReleaseEvent(fourth), "usedEventListCount < MAXSRCTHREADS");
    delete fourth;
}

// Discarding frees every message, pending or released, and the senders'
// places: a queue that served three threads serves three more.
TEST(ThreadQueue, DiscardingLeavesTheQueueAsNew) {
    FreedOn log;
    ThreadQueue queue(THREAD_USR);
    auto postAndRelease = [&](int firstTag) {
        Worker w[3];
        for (int i = 0; i < 3; ++i) w[i].Run([&, i] { PostTagged(queue, firstTag + i); });
        for (int i = 0; i < 3; ++i) {
            ThreadMessageHeader* msg = queue.GetEvent();
            msg->attachedObject = new Tracked(log, msg->type);
            queue.ReleaseEvent(msg);
        }
    };
    postAndRelease(1);
    PostTagged(queue, 4); // still pending
    queue.DiscardAll();
    EXPECT_FALSE(queue.HasEvents());
    EXPECT_EQ(3u, log.threadOf.size());
    postAndRelease(11);
    EXPECT_FALSE(queue.HasEvents());
}

} // namespace
