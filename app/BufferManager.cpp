/*
 * Passes frame packets round a circle between two threads. The simulation gets a free packet,
 * fills it and commits it to the read queue; the render loop takes the oldest, reads it and
 * releases it to the pool, from where it is filled again. A packet in a thread's hands is in
 * neither list but still counts in totalPackets, which is how the flush notices a missing one. The
 * manager's own lock guards the lists and their counters; restMutex guards only the commit count
 * that a resting render loop waits on.
 */
#include "app/BufferManager.h"

#include <chrono>

#include "app/MeridaneApp.h"
#include "app/ScreenManager.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"

namespace {

// Between two looks at the packet the render loop still holds.
constexpr uint32_t kReturnPollMs = 100;

// The manager is its own lock; every list and counter change happens under it.
class Locked {
public:
    explicit Locked(BufferManager& manager) : manager(manager) { ASSERT_AS(manager.Lock(), "critSection.Lock()"); }
    // A failed assertion may leave by an exception, which a destructor that is noexcept by default
    // would turn into program termination.
    ~Locked() noexcept(false) { ASSERT_AS(manager.Unlock(), "critSection.Unlock()"); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    BufferManager& manager;
};

} // namespace

BufferManager::~BufferManager() {
    // Packets left when the program ends without a flush (tests, a failed start).
    while (!readPacketList.IsEmpty())
        DeletePacket(readPacketList.RemoveHead());
    while (!writePacketList.IsEmpty())
        DeletePacket(writePacketList.RemoveHead());
}

void BufferManager::DeletePacket(GameSimPacket* packet) { delete packet; }

// Callers hold the lock; without it a list and its counter could be seen between their two
// changes.
void BufferManager::CheckCounts() {
    const int readCount = readPacketList.GetCount();
    const int writeCount = writePacketList.GetCount();
    ASSERT(readCount == readPacketCount);
    ASSERT(writeCount == writePacketCount);
}

GameSimPacket* BufferManager::GetWritePacket() {
    GameSimPacket* packet;
    int waiting;
    {
        Locked lock(*this);
        if (!writePacketList.IsEmpty()) {
            packet = writePacketList.RemoveHead();
            writePacketCount -= 1;
        } else if (readPacketCount >= MAX_READ_PACKETS) {
            // The render loop is far behind: its oldest frame is never shown.
            ASSERT(readPacketCount > 0);
            GameSimPacket* p = readPacketList.RemoveHead();
            ASSERT(p);
            readPacketCount -= 1;
            p->data->ResetWrite();
            packet = p;
        } else {
            packet = new GameSimPacket;
            totalPackets += 1;
        }
        if (trimCoolDown > 0)
            trimCoolDown -= 1;
        // Counted after this call's own packet is out: a pool of 5 drops to 4 and then gives one
        // up.
        if (writePacketCount >= TRIM_POOL_SIZE && trimCoolDown == 0) {
            DeletePacket(writePacketList.RemoveHead());
            writePacketCount -= 1;
            totalPackets -= 1;
            // The next 20 calls count this down to 0, so the 20th is the first that may trim
            // again.
            trimCoolDown = TRIM_COOL_DOWN;
        }
        waiting = readPacketCount;
    }
    ScreenManager::SetTabInt(0, 15, "rBuffers", waiting);
    if (totalPackets > maxPackets)
        maxPackets = totalPackets;
    return packet;
}

void BufferManager::CommitWritePacket(GameSimPacket* packet) {
    packet->time = plat::TimeGetTime();
    {
        Locked lock(*this);
        readPacketList.AddTail(packet);
        readPacketCount += 1;
    }
    // Taken only after the manager's lock is released: WaitForPacket takes the two in the opposite
    // order, and holding both here could deadlock.
    std::lock_guard<std::mutex> lock(restMutex);
    commits += 1;
    packetCommitted.notify_all();
}

bool BufferManager::WaitForPacket(uint32_t ms) {
    std::unique_lock<std::mutex> lock(restMutex);
    // restMutex is held from here until the wait begins, so a commit after the count below cannot
    // slip past: it raises commits only once the wait has let the mutex go.
    const uint64_t seen = commits;
    if (ReadableCount() > 0)
        return true;
    return packetCommitted.wait_for(lock, std::chrono::milliseconds(ms), [&] { return commits != seen; });
}

int BufferManager::ReadableCount() {
    Locked lock(*this);
    CheckCounts();
    return readPacketCount;
}

int BufferManager::WritableCount() {
    Locked lock(*this);
    CheckCounts();
    return writePacketCount;
}

GameSimPacket* BufferManager::TakeReadPacket() {
    Locked lock(*this);
    // Checked first, so that a refused packet stays queued.
    ASSERT(packetInUse == 0);
    GameSimPacket* p = readPacketList.RemoveHead();
    ASSERT(p);
    readPacketCount -= 1;
    packetInUse = p;
    return p;
}

void BufferManager::ReleaseReadPacket(GameSimPacket* packet) {
    Locked lock(*this);
    ASSERT(packet == packetInUse);
    // Flush may see this null without the lock, but it then waits for the lock, and by that time
    // the packet is in the pool and counted.
    packetInUse = nullptr;
    writePacketList.AddTail(packet);
    writePacketCount += 1;
}

void BufferManager::Flush() {
    // After an assertion the render loop may never return its packet.
    while (packetInUse != nullptr && !MeridaneApp::IsShuttingDownAfterAssert()) {
        DebugTrace("BufferManager: waiting for RT to return last packet...\n");
        plat::SleepMs(kReturnPollMs);
    }
    int writeDeleted = 0;
    int readDeleted = 0;
    {
        Locked lock(*this);
        CheckCounts();
        while (!writePacketList.IsEmpty()) {
            GameSimPacket* p = writePacketList.RemoveHead();
            ASSERT(p);
            DeletePacket(p);
            writePacketCount -= 1;
            writeDeleted += 1;
        }
        ASSERT(writePacketList.IsEmpty());
        while (!readPacketList.IsEmpty()) {
            GameSimPacket* p = readPacketList.RemoveHead();
            ASSERT(p);
            DeletePacket(p);
            readPacketCount -= 1;
            readDeleted += 1;
        }
        ASSERT(readPacketList.IsEmpty());
    }
    // What is left is what went missing; a later run counts afresh from there.
    const int total = totalPackets;
    // After a complete flush this is 0; one packet still held elsewhere leaves 1.
    totalPackets -= writeDeleted + readDeleted;
    if (MeridaneApp::IsShuttingDownAfterAssert()) {
        DebugTrace("BufferManager: aborting--skipping buffer tracking...\n");
        return;
    }
    if (totalPackets != 0)
        FATAL_ERROR("BufferManager failed to track all packets\n");
    DebugTrace("RenderBufferPackets destroyed: (write=%d, read=%d, total=%d)\n", writeDeleted, readDeleted, total);
    DebugTrace("BufferManager: peak packets = %d\n", maxPackets);
}
