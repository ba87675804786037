#pragma once
// Frame packets: once per cycle the simulation writes what the display needs
// into a packet and hands it over; the render loop takes the packets in order,
// reads them and gives them back. The buffer manager is the locked queue
// between the two threads: committed packets wait in a FIFO, free ones in a
// pool. It never blocks the simulation: when the render loop falls far behind,
// the oldest unread frame is taken back and reused.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/QevList.h"
#include "foundation/RiffDataBuffer.h"
#include "platform/sys/CriticalSection.h"

struct GameSimPacket {
    GameSimPacket() : time(0), data(new RiffDataBuffer) {}
    ~GameSimPacket() { delete data; }
    GameSimPacket(const GameSimPacket&) = delete;
    GameSimPacket& operator=(const GameSimPacket&) = delete;

    uint32_t time;        // plat::TimeGetTime() at commit; 0 before
    RiffDataBuffer* data; // the frame's chunks (foundation/FramePacketChunks.h)
    // The player's input events the simulation had taken when it made the
    // frame, how many and the last of them: a frame drawn from it shows what
    // they did.
    uint32_t inputsTaken = 0;
    int lastInputGie = 0;
    bool lastInputPressed = false;
};

class BufferManager : public plat::CriticalSection {
public:
    static constexpr int MAX_READ_PACKETS = 10; // frames that may wait
    static constexpr int TRIM_POOL_SIZE = 4;    // a pool this large gives one packet back...
    static constexpr int TRIM_COOL_DOWN = 20;   // ...at most once in this many allocations

    BufferManager() = default;
    ~BufferManager();
    BufferManager(const BufferManager&) = delete;
    BufferManager& operator=(const BufferManager&) = delete;

    // Simulation thread.
    GameSimPacket* GetWritePacket();
    void CommitWritePacket(GameSimPacket* packet);
    // Simulation thread, when it ends: frees every packet and checks that
    // none went missing.
    void Flush();

    // Render thread.
    GameSimPacket* TakeReadPacket();
    void ReleaseReadPacket(GameSimPacket* packet);

    int ReadableCount();
    // Render thread: rests until a packet is committed or `ms` milliseconds
    // of real time have passed (whatever clock the program reads), true when
    // a packet waits. Real time, so that a rest never outlasts a frame period
    // under a test's clock.
    bool WaitForPacket(uint32_t ms);
    int WritableCount();
    int TotalPackets() const { return totalPackets; }
    int PeakPackets() const { return maxPackets; }

    static void DeletePacket(GameSimPacket* packet);

private:
    void CheckCounts();

    int totalPackets = 0;
    int maxPackets = 0;
    QevList<GameSimPacket*, GameSimPacket*> readPacketList{10};
    int readPacketCount = 0;
    QevList<GameSimPacket*, GameSimPacket*> writePacketList{10};
    int writePacketCount = 0;
    std::atomic<GameSimPacket*> packetInUse{nullptr}; // Flush polls it without the lock
    int trimCoolDown = 0;
    std::mutex restMutex;
    std::condition_variable packetCommitted;
    uint64_t commits = 0;
};
