/*
 * Drives AsyncMemFile, and the BufferedAsyncRead behind it, against a running loader and compares
 * what arrives with generated byte patterns. Tests put their entries into the pack, and loose
 * files into the patch directory, before the loader starts. A resource that fits the buffer is
 * fetched whole, while a larger one streams through a ring that is refilled as it drains. Where
 * timing matters, a ByteRead keeps the loader busy: its callback spins on a condition, so later
 * fills stay queued until the test brings that condition about.
 */
#include "tests/foundation/LoaderFixture.h"

#include <string>

#include "foundation/AsyncMemFile.h"
#include "foundation/BufferedAsyncRead.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tools/sampledata/SampleData.h"

using sampledata::PatternBytes;

namespace {

// The caller must keep from + n within bytes, since the iterators are used as computed.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t n) {
    return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + n);
}

// Reads `n` bytes through the file; returns what was delivered.
std::vector<uint8_t> ReadSome(AsyncMemFile& file, unsigned n) {
    std::vector<uint8_t> out(n);
    // The vector first has room for all n bytes, then shrinks to the count Read returned. A short
    // result therefore shows up as a smaller vector, and the end of the data as an empty one.
    out.resize(file.Read(out.data(), n));
    return out;
}

class BufferedReadTest : public LoaderTest {
protected:
    // The sample directory's resources, as the sample-data tool writes them.
    void StartSamples() {
        // The samples go in before Start. A test that needs further entries adds them before
        // calling this.
        sampledata::AddLoaderSamples(pack, PatchDir());
        Start();
    }
};

TEST_F(BufferedReadTest, A200000ByteResourceStreamsThroughA49152ByteRingUnchanged) {
    StartSamples();
    const std::vector<uint8_t> expected = PatternBytes(200000, 1);
    AsyncMemFile file("pattern.avi", 0, 1);
    EXPECT_EQ(49152u, file.GetReader()->GetBufSize());
    EXPECT_FALSE(file.GetReader()->WholeFile());
    EXPECT_EQ(200000u, file.GetLength());
    // Reads of every kind: small, across a refill, a whole ring's worth.
    const unsigned sizes[] = {1, 3000, 7, 20000, 40000, 49152, 100, 30000, 65, 4096};
    std::vector<uint8_t> got;
    // One pass over the sizes asks for 146,421 bytes, so the list is used again. With full reads,
    // four more bring the total to 169,429, and the next request for 40,000 can return only the
    // last 30,571.
    for (size_t i = 0; got.size() < expected.size(); ++i) {
        std::vector<uint8_t> part = ReadSome(file, sizes[i % std::size(sizes)]);
        ASSERT_FALSE(part.empty()) << "stopped at " << got.size();
        got.insert(got.end(), part.begin(), part.end());
        EXPECT_EQ(got.size(), file.GetPosition());
    }
    EXPECT_EQ(expected, got);
    EXPECT_TRUE(ReadSome(file, 10).empty());
    // The 49,152-byte read equals the ring size, and that alone must not switch the reader to
    // whole-file mode.
    EXPECT_FALSE(file.GetReader()->WholeFile());
}

TEST_F(BufferedReadTest, RefillsAreAskedForEarlyAndWaitedForLate) {
    // Added ahead of the samples so that the holding read below can address it as entry 0 of
    // AUDIO_RES.
    pack.Add(0, AUDIO_RES, "hold.wav", PatternBytes(100, 9));
    StartSamples();
    const std::vector<uint8_t> expected = PatternBytes(200000, 1);
    AsyncMemFile file("pattern.avi", 0, 1);
    BufferedAsyncRead* reader = file.GetReader();
    EXPECT_EQ(Slice(expected, 0, 1000), ReadSome(file, 1000));
    EXPECT_FALSE(reader->IsReadRequested()); // 48,152 fetched bytes left: more than 95 %

    // From here the loader is held in another read until the owner waits.
    ByteRead hold(AUDIO_RES, 0);
    // Atomic because the loader sets it from inside the callback while this thread polls it.
    std::atomic<bool> entered{false};
    hold.during = [&](ByteRead&) {
        entered = true;
        while (!reader->blocking)
            std::this_thread::yield();
    };
    hold.Request();
    // The refill must not be requested before the loader is known to be occupied, or it could be
    // served at once and the counts below would prove nothing.
    while (!entered)
        std::this_thread::yield();
    EXPECT_EQ(Slice(expected, 1000, 2000), ReadSome(file, 2000));
    // 95 % of 49,152 is 46,694, so dropping from 48,152 to 46,152 crosses the early mark. The read
    // itself is served from fetched bytes and does not wait.
    EXPECT_TRUE(reader->IsReadRequested()); // 46,152 left: the background refill is queued
    EXPECT_EQ(Slice(expected, 3000, 24000), ReadSome(file, 24000));
    // 45 % of the ring is 22,118.4, so these 34 bytes bring the remainder just under the late
    // mark. The holding read is still unfinished, which shows that nothing has waited yet.
    EXPECT_EQ(Slice(expected, 27000, 34), ReadSome(file, 34)); // 22,118 left: at most 45 %
    EXPECT_EQ(0, hold.reads);
    // This read waits for the refill, which lets the loader go on.
    EXPECT_EQ(Slice(expected, 27034, 30000), ReadSome(file, 30000));
    EXPECT_EQ(1, hold.reads);
    // The callback refers to locals of this test, so the read has to finish before they go out of
    // scope.
    hold.WaitUntilDone();
    hold.SetDestroying();
}

TEST_F(BufferedReadTest, ASmallResourceIsReadWholeInOneFill) {
    StartSamples();
    AsyncMemFile file("short.avi", 0, 1);
    EXPECT_TRUE(file.GetReader()->WholeFile());
    // The buffer takes the resource's own size, as 40,000 is below the 49,152 bytes a ring would
    // have.
    EXPECT_EQ(40000u, file.GetReader()->GetBufSize());
    std::vector<uint8_t> got = ReadSome(file, 15000);
    std::vector<uint8_t> rest = ReadSome(file, 50000);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(PatternBytes(40000, 2), got);
    EXPECT_TRUE(ReadSome(file, 1).empty());
}

TEST_F(BufferedReadTest, AReadLargerThanTheRingSwitchesToWholeFileMode) {
    StartSamples();
    const std::vector<uint8_t> expected = PatternBytes(200000, 1);
    AsyncMemFile file(AVI_RES, 0, 0, 1);
    EXPECT_EQ(Slice(expected, 0, 1000), ReadSome(file, 1000));
    // 60,000 bytes can never fit in the ring at once. The switch must keep the position, so the
    // data goes on at byte 1000 without a gap or a repeat.
    EXPECT_EQ(Slice(expected, 1000, 60000), ReadSome(file, 60000));
    EXPECT_TRUE(file.GetReader()->WholeFile());
    EXPECT_EQ(61000u, file.GetPosition());
    EXPECT_EQ(Slice(expected, 61000, 139000), ReadSome(file, 200000));
}

TEST_F(BufferedReadTest, SeeksInsideAndOutsideTheFetchedBytes) {
    StartSamples();
    const std::vector<uint8_t> expected = PatternBytes(200000, 1);
    AsyncMemFile file("pattern.avi", 0, 1);
    EXPECT_EQ(Slice(expected, 0, 100), ReadSome(file, 100));
    EXPECT_EQ(5100u, file.Seek(5000, AsyncMemFile::current)); // inside: no read
    EXPECT_EQ(Slice(expected, 5100, 100), ReadSome(file, 100));
    EXPECT_EQ(150000u, file.Seek(150000, AsyncMemFile::begin)); // outside: restarts
    EXPECT_EQ(Slice(expected, 150000, 3000), ReadSome(file, 3000));
    EXPECT_EQ(199990u, file.Seek(-10, AsyncMemFile::end));
    // Only 10 of the 100 bytes asked for exist after 199,990.
    EXPECT_EQ(Slice(expected, 199990, 10), ReadSome(file, 100));
    EXPECT_EQ(200000u, file.Seek(500, AsyncMemFile::end)); // kept at the end
    EXPECT_TRUE(ReadSome(file, 100).empty());
    // A target before the start is kept at 0, just as one past the end is kept at the length.
    EXPECT_EQ(0u, file.Seek(-7, AsyncMemFile::begin));
    EXPECT_EQ(Slice(expected, 0, 50), ReadSome(file, 50));
    EXPECT_ASSERTION(file.Seek(0, 7), "false");

    AsyncMemFile whole("short.avi", 0, 1);
    EXPECT_EQ(30000u, whole.Seek(30000, AsyncMemFile::begin));
    EXPECT_EQ(Slice(PatternBytes(40000, 2), 30000, 10000), ReadSome(whole, 20000));
}

TEST_F(BufferedReadTest, FillsStopAtTheResourcesEnd) {
    // The resource is followed by other bytes in its stream; a ring that does
    // not divide it must never hand those out.
    pack.Add(0, AVI_RES, "first.avi", PatternBytes(100000, 5));
    pack.Add(0, AVI_RES, "next.avi", PatternBytes(5000, 6));
    Start();
    AsyncMemFile file("first.avi", 30000, 0);
    EXPECT_EQ(30000u, file.GetReader()->GetBufSize());
    std::vector<uint8_t> got;
    // The ring fills as 30,000 three times and then 10,000. A last fill of full size would run on
    // into next.avi, and the comparison would see its bytes.
    for (std::vector<uint8_t> part; !(part = ReadSome(file, 7000)).empty();)
        got.insert(got.end(), part.begin(), part.end());
    EXPECT_EQ(PatternBytes(100000, 5), got);
}

TEST_F(BufferedReadTest, AShortLooseFileDeliversWhatItHasAndSaysSo) {
    // The pack entry gives the length, 100,000, but the bytes come from the loose file, which ends
    // at 60,000. The loop should see 25,000, 25,000, 10,000 and then nothing.
    pack.Add(0, AVI_RES, "cut.avi", PatternBytes(100000, 7));
    sampledata::WriteFile(PatchDir() / "cut.avi", PatternBytes(60000, 8));
    Start();
    AsyncMemFile file("cut.avi", 30000, 0);
    std::vector<uint8_t> got;
    for (std::vector<uint8_t> part; !(part = ReadSome(file, 25000)).empty();) {
        EXPECT_LE(part.size(), 25000u);
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(PatternBytes(60000, 8), got);
}

TEST_F(BufferedReadTest, ASeekInAShortWholeFileReadsOnlyWhatWasDelivered) {
    pack.Add(0, AVI_RES, "cut.avi", PatternBytes(40000, 7));
    sampledata::WriteFile(PatchDir() / "cut.avi", PatternBytes(30000, 8));
    Start();
    AsyncMemFile file("cut.avi", 0, 1);
    EXPECT_TRUE(file.GetReader()->WholeFile());
    EXPECT_EQ(PatternBytes(30000, 8), ReadSome(file, 40000));
    EXPECT_EQ(10000u, file.Seek(10000, AsyncMemFile::begin));
    EXPECT_EQ(Slice(PatternBytes(30000, 8), 10000, 20000), ReadSome(file, 40000));
    // 35,000 lies inside the 40,000-byte length, so the seek is accepted, but it is past the
    // 30,000 delivered bytes. The read must give nothing instead of unfilled buffer memory.
    EXPECT_EQ(35000u, file.Seek(35000, AsyncMemFile::begin));
    EXPECT_TRUE(ReadSome(file, 100).empty());
}

TEST_F(BufferedReadTest, ReadsOfAnInvalidResourceDeliverNothing) {
    pack.Add(0, AVI_RES, "fine.avi", PatternBytes(100, 1));
    pack.AddInvalid(AVI_RES, "gone.avi");
    Start();
    // The size of an invalid entry is 0: such a resource cannot be buffered.
    EXPECT_ASSERTION(AsyncMemFile("gone.avi", 0, 1), "m_nFileSize = AsyncIO::TheAsyncIO()->GetSize(type,index)");
}

TEST_F(BufferedReadTest, DestroyingWhileTheFillIsQueuedWaitsForTheLoader) {
    pack.Add(0, AUDIO_RES, "hold.wav", PatternBytes(100, 1));
    pack.Add(0, AVI_RES, "big.avi", PatternBytes(100000, 2));
    Start();
    // The loader is held in another read until the buffered read's fill is expedited.
    ByteRead hold(AUDIO_RES, 0);
    std::atomic<BufferedAsyncRead*> reader{nullptr};
    std::atomic<bool> entered{false};
    hold.during = [&](ByteRead&) {
        entered = true;
        // The callback starts before the reader exists, so the pointer is tested before blocking
        // is looked at.
        while (!reader || !reader.load()->blocking)
            std::this_thread::yield();
    };
    hold.Request();
    while (!entered)
        std::this_thread::yield();
    reader = new BufferedAsyncRead(AVI_RES, 0, 0, 1);
    EXPECT_TRUE(reader.load()->IsReadRequested());
    // Destroy has to wait for the queued fill, as the loader could otherwise write into a buffer
    // that is gone. That wait sets blocking and releases the loader.
    reader.load()->Destroy();
    hold.WaitUntilDone();
    hold.SetDestroying();
}

TEST_F(BufferedReadTest, AReaderWhoseFillOutlivesTheLoaderEndsWithoutIt) {
    pack.Add(0, AUDIO_RES, "hold.wav", PatternBytes(100, 1));
    pack.Add(0, AVI_RES, "big.avi", PatternBytes(100000, 2));
    Start();
    // The loader is held in another read until it is being destroyed, so the
    // buffered read's first fill is still listed when the loader goes.
    ByteRead hold(AUDIO_RES, 0);
    std::atomic<bool> entered{false};
    hold.during = [&](ByteRead&) {
        entered = true;
        while (!AsyncIO::TheAsyncIO()->IsExiting())
            std::this_thread::yield();
    };
    hold.Request();
    while (!entered)
        std::this_thread::yield();
    auto* reader = new BufferedAsyncRead(AVI_RES, 0, 0, 1);
    // Destroying the loader makes IsExiting true, which lets the running read finish. The queued
    // fill is never served, so Destroy must not wait for it.
    loader.reset();
    EXPECT_TRUE(reader->IsReadRequested());
    reader->Destroy();
    EXPECT_TRUE(hold.IsDone());
    hold.SetDestroying();
}

TEST_F(BufferedReadTest, ConstructorsFindTheResourceByName) {
    StartSamples();
    // Directory parts are dropped with either kind of slash, and letter case does not matter.
    AsyncMemFile byPath("sounds\\Short.AVI", 0, 1);
    EXPECT_EQ(40000u, byPath.GetLength());
    AsyncMemFile byUnixPath("a/b/short.avi", 0, 1);
    EXPECT_EQ(40000u, byUnixPath.GetLength());
    BufferedAsyncRead* byName = new BufferedAsyncRead(AVI_RES, "PATTERN.avi", 0, 0);
    EXPECT_EQ(32768u, byName->GetBufSize());
    byName->Destroy();
    // The extension gives the type and the name then gives the index, so the two bad names stop at
    // different assertions.
    EXPECT_ASSERTION(AsyncMemFile("missing.avi", 0, 1), "index != -1");
    EXPECT_ASSERTION(AsyncMemFile("noextension", 0, 1), "type != UNKNOWN_RES");
}

TEST_F(BufferedReadTest, WritingIsNotAllowedAndCloseEndsTheReader) {
    StartSamples();
    AsyncMemFile file("short.avi", 0, 1);
    const char data[4] = {};
    EXPECT_ASSERTION(file.Write(data, 4), "false");
    // Close gives up the reader, so GetLength has nothing to ask afterwards and asserts.
    file.Close();
    EXPECT_EQ(nullptr, file.GetReader());
    EXPECT_ASSERTION(file.GetLength(), "m_pReader != NULL");
}

} // namespace
