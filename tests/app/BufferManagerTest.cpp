// The frame-packet queue between the simulation and the render loop.
#include <gtest/gtest.h>

#include <thread>

#include "app/BufferManager.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// A packet as the simulation fills it: one observer chunk carrying `frame`.
void Fill(GameSimPacket* packet, int frame) {
    // The frame number is the chunk's whole content, so a reader can tell from it which commit
    // filled the packet.
    packet->data->BeginWriteChunk(CHUNK_OBSERVER);
    packet->data->Write(frame, sizeof frame);
    packet->data->EndWriteChunk();
}

// The frames a packet carries, in order.
std::vector<int> Frames(GameSimPacket* packet) {
    std::vector<int> frames;
    RiffDataBuffer& data = *packet->data;
    // Walking through every observer chunk, not just the first, exposes old content in a reused
    // packet: a leftover frame 1 ahead of frame 11 would give {1, 11} instead of {11}.
    for (bool found = data.FindFirstChunk(CHUNK_OBSERVER); found; found = data.FindNextChunk(CHUNK_OBSERVER)) {
        data.BeginReadChunk(CHUNK_OBSERVER);
        int frame = 0;
        data.Read(frame);
        frames.push_back(frame);
        data.EndReadChunk();
    }
    return frames;
}

// The clock is declared before the manager, so it is in place when the manager is built and
// outlives it.
struct BufferManagerTest : testing::Test {
    plat::ScopedManualClock clock{1000};
    BufferManager buffers;

    // One simulation step: the caller holds the packet between GetWritePacket and
    // CommitWritePacket, and has to fill it there, before it becomes readable.
    void Cycle(int frame) {
        GameSimPacket* packet = buffers.GetWritePacket();
        Fill(packet, frame);
        buffers.CommitWritePacket(packet);
    }
    // One render step without drawing: the oldest readable packet is taken and given straight
    // back, which makes it writable again.
    void Show() { buffers.ReleaseReadPacket(buffers.TakeReadPacket()); }
};

TEST_F(BufferManagerTest, PacketsComeOutInOrderStampedWithTheirCommitTime) {
    Cycle(1);
    clock->Advance(62);
    Cycle(2);
    ASSERT_EQ(2, buffers.ReadableCount());
    GameSimPacket* first = buffers.TakeReadPacket();
    EXPECT_EQ(1000u, first->time);
    EXPECT_EQ(std::vector<int>{1}, Frames(first));
    buffers.ReleaseReadPacket(first);
    GameSimPacket* second = buffers.TakeReadPacket();
    EXPECT_EQ(1062u, second->time);
    EXPECT_EQ(std::vector<int>{2}, Frames(second));
    buffers.ReleaseReadPacket(second);
    // Frame 2 needed a second packet because frame 1 was still waiting to be read; now both are
    // back for writing.
    EXPECT_EQ(2, buffers.WritableCount());
}

TEST_F(BufferManagerTest, WithTenWaitingTheOldestIsTakenBackAndCarriesOnlyTheNewFrame) {
    for (int frame = 1; frame <= 10; ++frame)
        Cycle(frame);
    EXPECT_EQ(10, buffers.TotalPackets());
    // With ten waiting no packet is added: frames 11 to 14 take over the packets of frames 1 to 4,
    // so 5 to 14 remain to be read.
    for (int frame = 11; frame <= 14; ++frame)
        Cycle(frame);
    EXPECT_EQ(10, buffers.ReadableCount());
    EXPECT_EQ(10, buffers.TotalPackets());
    for (int frame = 5; frame <= 14; ++frame) {
        GameSimPacket* packet = buffers.TakeReadPacket();
        EXPECT_EQ(std::vector<int>{frame}, Frames(packet));
        buffers.ReleaseReadPacket(packet);
    }
}

TEST_F(BufferManagerTest, APoolOfFourGivesBackOnePacketAndThenAtMostOnePerTwentyCalls) {
    // Nothing is shown in between, so each of the eight frames needs a packet of its own.
    for (int frame = 0; frame < 8; ++frame)
        Cycle(frame);
    for (int i = 0; i < 8; ++i)
        Show();
    ASSERT_EQ(8, buffers.WritableCount());
    // This call takes one packet (7 left in the pool), then trims one.
    GameSimPacket* held = buffers.GetWritePacket();
    EXPECT_EQ(6, buffers.WritableCount());
    EXPECT_EQ(7, buffers.TotalPackets());
    buffers.CommitWritePacket(held);
    Show();
    // Every call from here takes one and gives it back: the pool stays at 7
    // until the cool-down has run out after 20 calls.
    for (int i = 1; i < 20; ++i) {
        buffers.CommitWritePacket(buffers.GetWritePacket());
        Show();
        ASSERT_EQ(7, buffers.WritableCount()) << "call " << i;
    }
    // The twentieth call takes one of the 7 and trims another, leaving 5; the one taken then comes
    // back, which makes 6.
    buffers.CommitWritePacket(buffers.GetWritePacket());
    Show();
    EXPECT_EQ(6, buffers.WritableCount());
    EXPECT_EQ(6, buffers.TotalPackets());
}

TEST_F(BufferManagerTest, TheRenderLoopHoldsOnePacketAndReturnsThatOne) {
    Cycle(1);
    Cycle(2);
    GameSimPacket* packet = buffers.TakeReadPacket();
    EXPECT_ASSERTION(buffers.TakeReadPacket(), "packetInUse == 0");
    GameSimPacket other;
    EXPECT_ASSERTION(buffers.ReleaseReadPacket(&other), "packet == packetInUse");
    // The real packet is still the one in use after both refused calls, so this return is
    // accepted.
    buffers.ReleaseReadPacket(packet);
}

TEST_F(BufferManagerTest, FlushAccountsForEveryPacket) {
    for (int frame = 0; frame < 6; ++frame)
        Cycle(frame);
    // Two of the six packets become writable and four stay readable, which are the counts Flush
    // reports.
    Show();
    Show();
    buffers.Flush();
    EXPECT_NE(std::string::npos,
              RecentDebugTrace().find("RenderBufferPackets destroyed: (write=2, read=4, total=6)\n"));
    EXPECT_NE(std::string::npos, RecentDebugTrace().find("BufferManager: peak packets = 6\n"));
    EXPECT_EQ(0, buffers.ReadableCount());
    EXPECT_EQ(0, buffers.WritableCount());
}

TEST_F(BufferManagerTest, APacketNobodyGaveBackIsAFatalError) {
    Cycle(1);
    GameSimPacket* lost = buffers.GetWritePacket(); // held, never committed
    EXPECT_FATAL(buffers.Flush(), "BufferManager failed to track all packets");
    // Flush could not reach this packet, so the test still has to free it.
    delete lost;
}

TEST_F(BufferManagerTest, FlushWaitsForThePacketTheRenderLoopHolds) {
    Cycle(1);
    Cycle(2);
    GameSimPacket* held = buffers.TakeReadPacket();
    // Flush needs its own thread: it blocks until the held packet is back, and called here it
    // would never let the release below run.
    std::thread simulation([&] { buffers.Flush(); });
    // Releasing before this message appears could let Flush finish without having waited, and the
    // test would prove nothing.
    while (RecentDebugTrace().find("BufferManager: waiting for RT to return last packet...") == std::string::npos)
        std::this_thread::yield();
    buffers.ReleaseReadPacket(held);
    simulation.join();
    EXPECT_NE(std::string::npos,
              RecentDebugTrace().find("RenderBufferPackets destroyed: (write=1, read=1, total=2)\n"));
}

// The render loop's rest ends as soon as the simulation commits a packet.
TEST_F(BufferManagerTest, ARestEndsWhenAPacketIsCommitted) {
    EXPECT_FALSE(buffers.WaitForPacket(0));
    std::thread simulation([&] { Cycle(1); });
    // The answer is true whether the commit comes before or during the wait; the long limit only
    // leaves room for a slow thread.
    EXPECT_TRUE(buffers.WaitForPacket(60'000));
    simulation.join();
    EXPECT_TRUE(buffers.WaitForPacket(60'000)); // one waits already: no rest at all
    Show();
    EXPECT_FALSE(buffers.WaitForPacket(1));
}

} // namespace
