/*
 * Runs a loader thread against small packed game directories and checks how it finds resources,
 * serves queued reads and replaces archive entries by loose files. A test fills the pack, brings
 * up the loader and then requests reads, which the loader thread carries out. Where timing
 * matters, the loader is held inside a read, through a during callback or a Gate, until the state
 * under test is reached. Each request is marked as being destroyed, or destroyed, before its scope
 * ends, and the bytes read are compared with the seeded pattern they were made from.
 */
#include "tests/foundation/LoaderFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/Trace.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tools/sampledata/SampleData.h"

using sampledata::PatternBytes;
using sampledata::WriteFile;

namespace {

// The two streams share one table per type, so boom.wav in stream 0 is index 0 and BOOM.wav in
// stream 1 is index 1. Names match without regard to case, which makes these two equal.
TEST_F(LoaderTest, FindsResourcesByTypeIndexAndName) {
    pack.Add(0, TEXTURE_RES, "foo.bmp", PatternBytes(10, 1));
    pack.Add(0, AUDIO_RES, "boom.wav", PatternBytes(20, 2));
    pack.Add(1, AUDIO_RES, "BOOM.wav", PatternBytes(30, 3));
    Start();
    EXPECT_EQ(0, loader->FindIndex(TEXTURE_RES, "Foo.BMP"));
    EXPECT_EQ(1, loader->FindIndex(AUDIO_RES, "boom.wav")); // the later of two equal names
    EXPECT_EQ(-1, loader->FindIndex(AUDIO_RES, "none.wav"));
    EXPECT_EQ(-1, loader->FindIndex(MODEL_RES, "foo.bmp")); // an empty table
    EXPECT_EQ(-1, loader->FindIndex(99, "foo.bmp"));
    EXPECT_EQ(30u, loader->GetSize(AUDIO_RES, 1));
    EXPECT_EQ(2u, loader->GetResourceCount(HD_THREAD, AUDIO_RES));
    EXPECT_EQ(0u, loader->GetResourceCount(CD_THREAD, AUDIO_RES));
    EXPECT_EQ(1u, loader->GetResourceHeader(HD_THREAD, AUDIO_RES, 1).resource_file_index);
    EXPECT_EQ(loader.get(), AsyncIO::TheAsyncIO());
    EXPECT_NE(0u, AsyncIO::GetLoaderHDThreadID());
    EXPECT_EQ(AsyncIO::GetLoaderHDThreadID(), TheThreadLibrary().GetThreadID(THREAD_LDR));
    EXPECT_EQ(0u, AsyncIO::GetLoaderCDThreadID());
    EXPECT_ASSERTION(loader->GetSize(AUDIO_RES, 2), "0 <= index && unsigned(index) < resource_record[HD_THREAD][type].Count()");
    // Destroying the loader also clears the instance pointer and the library's entry for its
    // thread, so neither refers to a loader that has gone.
    loader.reset();
    EXPECT_EQ(nullptr, AsyncIO::TheAsyncIO());
    EXPECT_EQ(0u, TheThreadLibrary().GetThreadID(THREAD_LDR));
}

// The requests alternate between two streams, yet they are read in the order they were queued.
// They are polled with IsDone and not waited on, since a wait would expedite a request and change
// that order.
TEST_F(LoaderTest, RequestsAreQueuedWaitedOnAndPolled) {
    for (int i = 0; i < 6; ++i)
        pack.Add(i % 2, AUDIO_RES, "r" + std::to_string(i) + ".wav", PatternBytes(1000 + i, i));
    Start();
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::unique_ptr<ByteRead>> reads;
    for (int i = 0; i < 6; ++i) {
        reads.push_back(std::make_unique<ByteRead>(AUDIO_RES, i));
        reads.back()->order = &order;
        reads.back()->orderLock = &orderLock;
        reads.back()->Request();
        // The loader may finish a small read before we look again.
        EXPECT_TRUE(reads.back()->IsReadRequested() || reads.back()->IsDone());
    }
    for (auto& read : reads) {
        while (!read->IsDone())
            std::this_thread::yield();
        EXPECT_FALSE(read->IsReadRequested());
        EXPECT_FALSE(read->HasFailed());
        EXPECT_EQ(PatternBytes(1000 + read->index, read->index), read->bytes);
        read->SetDestroying();
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), order);
    // A request that is done waits no more; one never requested is an error.
    reads[0]->WaitUntilDone();
    ByteRead idle(AUDIO_RES, 0);
    EXPECT_ASSERTION(idle.WaitUntilDone(), "requesting_thread");
    idle.SetDestroying();
}

// Read 0 holds the loader while 1, 2 and 3 queue behind it. Waiting on 3 sets its blocking flag
// and moves it to the front, which lets read 0 finish, so the order is 0, 3, 1, 2. The priority is
// sampled inside the reads: high for the expedited one, regular again for the next.
TEST_F(LoaderTest, ExpediteMovesARequestToTheFrontAndRaisesThePriority) {
    for (int i = 0; i < 4; ++i)
        pack.Add(0, AUDIO_RES, "r" + std::to_string(i) + ".wav", PatternBytes(100, i));
    Start();
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::unique_ptr<ByteRead>> reads;
    for (int i = 0; i < 4; ++i) {
        reads.push_back(std::make_unique<ByteRead>(AUDIO_RES, i));
        reads.back()->order = &order;
        reads.back()->orderLock = &orderLock;
    }
    // The first read holds the loader until the last one is expedited.
    ByteRead* last = reads[3].get();
    std::atomic<bool> entered{false};
    reads[0]->during = [&](ByteRead&) {
        entered = true;
        while (!last->blocking)
            std::this_thread::yield();
    };
    std::atomic<int> priorityDuringLast{-1};
    std::atomic<int> priorityDuringSecond{-1};
    last->during = [&](ByteRead&) { priorityDuringLast = AsyncIO::TheAsyncIO()->GetLoaderPriority(); };
    reads[1]->during = [&](ByteRead&) { priorityDuringSecond = AsyncIO::TheAsyncIO()->GetLoaderPriority(); };
    for (auto& read : reads)
        read->Request();
    // The loader must have taken read 0 before the last one is expedited. Otherwise 3 would go
    // ahead of it, have its blocking flag cleared on completion, and leave read 0 spinning for a
    // flag that is never set again.
    while (!entered)
        std::this_thread::yield();
    last->WaitUntilDone();
    EXPECT_TRUE(last->IsDone());
    EXPECT_FALSE(last->blocking);
    for (auto& read : reads) {
        while (!read->IsDone()) // polled: waiting would expedite them too
            std::this_thread::yield();
        read->SetDestroying();
    }
    EXPECT_EQ((std::vector<int>{0, 3, 1, 2}), order);
    EXPECT_EQ(ASYNCIO_HIGH_PRIORITY, priorityDuringLast);
    EXPECT_EQ(ASYNCIO_REG_PRIORITY, priorityDuringSecond);
}

// The request has left the queue, so expediting cannot move it and must arrange for a signal on
// completion instead. The callback lets the loader go only once blocking is set, so the expedite
// surely comes before the completion. One read shows that the request was not queued a second
// time.
TEST_F(LoaderTest, ExpeditingTheRequestBeingReadSignalsWhenItCompletes) {
    pack.Add(0, AUDIO_RES, "a.wav", PatternBytes(100, 1));
    Start();
    ByteRead read(AUDIO_RES, 0);
    // The loader is inside this read when the owner expedites it.
    std::atomic<bool> entered{false};
    read.during = [&](ByteRead& self) {
        entered = true;
        while (!self.blocking)
            std::this_thread::yield();
    };
    read.Request();
    while (!entered)
        std::this_thread::yield();
    read.WaitUntilDone();
    EXPECT_TRUE(read.IsDone());
    EXPECT_EQ(1, read.reads);
    read.SetDestroying();
}

TEST_F(LoaderTest, ExpeditingACompletedRequestLeavesOneSignal) {
    pack.Add(0, AUDIO_RES, "a.wav", PatternBytes(100, 1));
    Start();
    ByteRead read(AUDIO_RES, 0);
    read.Request();
    while (!read.is_done)
        std::this_thread::yield();
    loader->ExpediteRead(&read);
    // The event belongs to the calling thread, and a successful Wait(0) uses the signal up, so the
    // second finds none. A signal left over would let this thread's next wait return before its
    // read was done.
    EXPECT_TRUE(loader->GetLockEvent(plat::CurrentThreadId())->Wait(0)); // signalled once
    EXPECT_FALSE(loader->GetLockEvent(plat::CurrentThreadId())->Wait(0));
    read.SetDestroying();
}

// WaitEntered makes sure that the loader has taken the first request before either cancel, so the
// first is in progress and refuses, while the second is still queued and can be withdrawn.
TEST_F(LoaderTest, CancelWithdrawsAQueuedRequestButNotOneBeingRead) {
    pack.Add(0, AUDIO_RES, "a.wav", PatternBytes(100, 1));
    pack.Add(0, AUDIO_RES, "b.wav", PatternBytes(100, 2));
    Start();
    Gate gate;
    ByteRead first(AUDIO_RES, 0);
    ByteRead second(AUDIO_RES, 1);
    gate.Hold(first);
    first.Request();
    second.Request();
    gate.WaitEntered();
    EXPECT_FALSE(loader->CancelRead(&first));
    EXPECT_TRUE(loader->CancelRead(&second));
    EXPECT_FALSE(second.IsReadRequested());
    // Waiting for a withdrawn request is an error, not a wait without end.
    EXPECT_ASSERTION(second.WaitUntilDone(), "read->is_done");
    gate.open = true;
    first.WaitUntilDone();
    // The withdrawn request is never read; a fresh request of it is.
    EXPECT_EQ(0, second.reads);
    second.Request();
    second.WaitUntilDone();
    EXPECT_EQ(1, second.reads);
    first.SetDestroying();
    second.SetDestroying();
}

// The objects come from new and no delete follows Destroy, so what is checked afterwards,
// firstFinished and order, lives in the test's own locals and not in the requests.
TEST_F(LoaderTest, DestroyWithdrawsAQueuedRequestAndWaitsForOneBeingRead) {
    pack.Add(0, AUDIO_RES, "a.wav", PatternBytes(100, 1));
    pack.Add(0, AUDIO_RES, "b.wav", PatternBytes(100, 2));
    Start();
    std::mutex orderLock;
    std::vector<int> order;
    auto* first = new ByteRead(AUDIO_RES, 0);
    auto* second = new ByteRead(AUDIO_RES, 1);
    second->order = first->order = &order;
    second->orderLock = first->orderLock = &orderLock;
    std::atomic<bool> firstFinished{false};
    // The loader stays inside the first read until its owner waits for it.
    std::atomic<bool> entered{false};
    first->during = [&](ByteRead& self) {
        entered = true;
        while (!self.blocking)
            std::this_thread::yield();
        firstFinished = true;
    };
    first->Request();
    second->Request();
    while (!entered)
        std::this_thread::yield();
    // The second must go first: the loader is still held inside the first, so the second is surely
    // queued. Destroying the first lets the loader go on, and it could then take the second.
    second->Destroy(); // queued: withdrawn at once
    first->Destroy();  // being read: waited for
    EXPECT_TRUE(firstFinished);
    // Nothing is left for the loader: a further request is served alone.
    ByteRead probe(AUDIO_RES, 0);
    // The probe is not given the order list, so {0} below means that the second was never read,
    // even though the loader has since gone on to a later request.
    probe.Request();
    probe.WaitUntilDone();
    probe.SetDestroying();
    std::lock_guard<std::mutex> lock(orderLock);
    EXPECT_EQ((std::vector<int>{0}), order);
}

// The failure is settled by the time Request returns, so it can be checked at once without a wait,
// and reads staying 0 shows that no read was tried.
TEST_F(LoaderTest, ARequestForAnInvalidEntryFailsWhenQueued) {
    pack.AddInvalid(AUDIO_RES, "gone.wav");
    Start();
    ByteRead read(AUDIO_RES, 0);
    read.Request();
    EXPECT_TRUE(read.IsDone());
    EXPECT_TRUE(read.HasFailed());
    EXPECT_FALSE(read.IsReadRequested());
    read.WaitUntilDone(); // does not block
    EXPECT_EQ(0, read.reads);
    read.SetDestroying();
}

// In a child process: the simulation thread it registers stays out of the
// thread library of the other tests.
using LoaderDeathTest = LoaderTest;

TEST_F(LoaderDeathTest, OnlyTheApplicationAndSimulationThreadsRequestReads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // earlier tests may have left threads behind
    pack.Add(0, AUDIO_RES, "a.wav", PatternBytes(100, 1));
    EXPECT_EXIT(
        {
            std::string simResult;
            plat::Thread sim(
                [&] {
                    ByteRead read(AUDIO_RES, 0);
                    read.Request();
                    read.WaitUntilDone();
                    simResult = read.bytes == PatternBytes(100, 1) ? "read" : "wrong bytes";
                    read.SetDestroying();
                },
                plat::Thread::Start::Suspended);
            TheThreadLibrary().RegisterSimThread(&sim);
            Start();
            sim.Resume();
            sim.Join();

            std::string otherResult;
            plat::Thread other([&] {
                ByteRead read(AUDIO_RES, 0);
                // Caught on the thread that raised it and carried out as text. The condition "0"
                // is that of an assertion that fails whenever it is reached, here because the
                // thread is neither of the two allowed.
                try {
                    read.Request();
                } catch (const AssertionFailed& e) {
                    otherResult = e.condition;
                }
                read.SetDestroying();
            });
            other.Join();
            loader.reset();
            std::fprintf(stderr, "sim: %s, other: %s\n", simResult.c_str(), otherResult.c_str());
            std::exit(simResult == "read" && otherResult == "0" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "sim: read, other: 0");
}

// The first read spins until IsExiting, so the destruction surely begins with that read in
// progress and two more queued. The loader finishes the one it is in and takes up neither of the
// others.
TEST_F(LoaderTest, DestroyingTheLoaderStopsItBeforeTheNextRequest) {
    for (int i = 0; i < 3; ++i)
        pack.Add(0, AUDIO_RES, "r" + std::to_string(i) + ".wav", PatternBytes(100, i));
    Start();
    std::vector<std::unique_ptr<ByteRead>> reads;
    for (int i = 0; i < 3; ++i)
        reads.push_back(std::make_unique<ByteRead>(AUDIO_RES, i));
    // The first read ends only once the loader is being destroyed.
    std::atomic<bool> entered{false};
    reads[0]->during = [&](ByteRead&) {
        entered = true;
        while (!AsyncIO::TheAsyncIO()->IsExiting())
            std::this_thread::yield();
    };
    for (auto& read : reads)
        read->Request();
    while (!entered)
        std::this_thread::yield();
    loader.reset();
    EXPECT_TRUE(reads[0]->IsDone());
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(0, reads[i]->reads);
        EXPECT_TRUE(reads[i]->IsReadRequested()); // left alone, never completed
        // Cleared by hand, as the loader that would have done it is gone.
        reads[i]->requested_read = false;
    }
    for (auto& read : reads)
        read->SetDestroying();
}

// Boom.WAV replaces boom.wav because names are matched without regard to case. The rest of the
// directory must be passed over: names that the table does not have, and a directory called like a
// resource.
TEST_F(LoaderTest, ALooseFileReplacesTheArchiveCopy) {
    pack.Add(0, AUDIO_RES, "boom.wav", PatternBytes(500, 1));
    pack.Add(0, AUDIO_RES, "hiss.wav", PatternBytes(500, 2));
    // The loose file holds the resource at the entry's patch_file_offset (0).
    WriteFile(PatchDir() / "Boom.WAV", PatternBytes(500, 9));
    WriteFile(PatchDir() / "notes.txt", std::string("not a resource"));
    WriteFile(PatchDir() / "other.wav", PatternBytes(10, 1)); // not in the table
    std::filesystem::create_directories(PatchDir() / "hiss.wav");   // a directory
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    Start();
    EXPECT_EQ(workingDirectory, std::filesystem::current_path()); // listed without changing into it
    EXPECT_TRUE(loader->GetResourceHeader(HD_THREAD, AUDIO_RES, 0).patch);
    EXPECT_FALSE(loader->GetResourceHeader(HD_THREAD, AUDIO_RES, 1).patch);
    ByteRead read(AUDIO_RES, 0);
    read.Request();
    read.WaitUntilDone();
    EXPECT_EQ(PatternBytes(500, 9), read.bytes);
    read.SetDestroying();
}

TEST_F(LoaderTest, AMissingOrEmptyPatchDirectoryMeansNoPatches) {
    pack.Add(0, AUDIO_RES, "boom.wav", PatternBytes(500, 1));
    Start(); // no patch directory
    EXPECT_FALSE(loader->GetResourceHeader(HD_THREAD, AUDIO_RES, 0).patch);
    loader.reset();
    std::filesystem::create_directories(PatchDir());
    Start();
    EXPECT_FALSE(loader->GetResourceHeader(HD_THREAD, AUDIO_RES, 0).patch);
}

// The entry is marked as patched at Start, and from then on only the loose file is tried: neither
// the short file, 100 bytes for 500, nor the deleted one falls back to the archive copy. The
// second request fails before the read is entered, so reads stays 1.
TEST_F(LoaderTest, ALooseFileThatCannotBeReadFailsTheRequest) {
    pack.Add(0, AUDIO_RES, "boom.wav", PatternBytes(500, 1));
    WriteFile(PatchDir() / "boom.wav", PatternBytes(100, 9)); // shorter than the entry
    Start();
    ByteRead read(AUDIO_RES, 0);
    read.Request();
    read.WaitUntilDone();
    EXPECT_TRUE(read.HasFailed());
    std::filesystem::remove(PatchDir() / "boom.wav");
    read.Request();
    read.WaitUntilDone();
    EXPECT_TRUE(read.HasFailed());
    EXPECT_EQ(1, read.reads);
    read.SetDestroying();
}

// Level i has size >> i bytes: 1024, 512, 256 and 128 for four levels, or 4096 down to 2 for
// twelve. The seed rises with the level, so each level has one of its own.
std::vector<std::vector<uint8_t>> Levels(size_t n, size_t size, uint32_t seed) {
    std::vector<std::vector<uint8_t>> levels;
    for (size_t i = 0; i < n; ++i)
        levels.push_back(PatternBytes(size >> i, seed + uint32_t(i)));
    return levels;
}

TEST_F(LoaderTest, ALooseTextureTakesSizesAndFlagsFromItsMap) {
    pack.Add(0, TEXTURE_RES, "first.bmp", PatternBytes(64, 1));
    // AddTexture returns the index of the last level. With one entry before them the four levels
    // take 1 to 4 and four is 4, so level k is at four - 3 + k; the twelve levels follow at 5 to
    // 16.
    const int four = pack.AddTexture(0, "four.bmp", Levels(4, 1024, 10));
    const int twelve = pack.AddTexture(1, "twelve.bmp", Levels(12, 4096, 20), TEXTURE_FLAG_TWELVE_LEVELS);
    std::vector<std::vector<uint8_t>> loose4 = Levels(4, 1024, 30);
    // Changed from the packed 1024 bytes, so a header that kept the archive's size would be
    // caught.
    loose4[0].resize(1000);
    sampledata::WriteLooseTexture(PatchDir(), pack, "four.bmp", loose4, TEXTURE_FLAG_UNCOMPRESSED);
    std::vector<std::vector<uint8_t>> loose12 = Levels(12, 4096, 40);
    // An empty level is allowed: its header is patched like the others and gets size 0.
    loose12[11].clear();
    sampledata::WriteLooseTexture(PatchDir(), pack, "twelve.bmp", loose12,
                                  TEXTURE_FLAG_TWELVE_LEVELS | TEXTURE_FLAG_UNCOMPRESSED);
    Start();
    EXPECT_EQ(four, loader->FindIndex(TEXTURE_RES, "four.bmp"));
    EXPECT_FALSE(loader->GetResourceHeader(HD_THREAD, TEXTURE_RES, 0).patch);
    for (int level = 0; level < 4; ++level) {
        const ResourceHeader& h = loader->GetResourceHeader(HD_THREAD, TEXTURE_RES, four - 3 + level);
        EXPECT_TRUE(h.patch);
        EXPECT_EQ(loose4[level].size(), h.size);
        EXPECT_EQ(TEXTURE_FLAG_UNCOMPRESSED, h.flags);
    }
    for (int level = 0; level < 12; ++level) {
        const ResourceHeader& h = loader->GetResourceHeader(HD_THREAD, TEXTURE_RES, twelve - 11 + level);
        EXPECT_TRUE(h.patch);
        EXPECT_EQ(loose12[level].size(), h.size);
    }
    // A level reads from the loose file at its offset.
    ByteRead read(TEXTURE_RES, four - 2);
    read.Request();
    read.WaitUntilDone();
    EXPECT_EQ(loose4[1], read.bytes);
    read.SetDestroying();
}

TEST_F(LoaderTest, ABadLooseTextureIsIgnored) {
    // Each texture has a loose copy whose .map does not fit it. The first
    // cannot be the last of twelve levels.
    const int early = pack.Add(0, TEXTURE_RES, "early.bmp", PatternBytes(64, 5), TEXTURE_FLAG_TWELVE_LEVELS);
    pack.AddTexture(0, "nomap.bmp", Levels(4, 256, 1));
    pack.AddTexture(0, "garbled.bmp", Levels(4, 256, 2));
    pack.AddTexture(0, "oneblock.bmp", Levels(4, 256, 3));
    pack.AddTexture(0, "fewentries.bmp", Levels(4, 256, 4));
    for (const char* name : {"nomap", "garbled", "oneblock", "fewentries", "early"})
        WriteFile(PatchDir() / (std::string(name) + ".bmp"), PatternBytes(2000, 6));
    WriteFile(PatchDir() / "garbled.map", std::string("Number_Of_Resource_Streams= zero"));
    WriteFile(PatchDir() / "oneblock.map",
              std::string("Number_Of_Resource_Streams= 0 Number_Of_Resource_Streams= 0 "
                          "NumberOfResourceTypes= 1 type= 0 count= 0"));
    ResourceMap few;
    few.records.resize(2);
    few.records[1].type = 1;
    few.records[1].headers.resize(3);
    for (ResourceHeader& h : few.records[1].headers)
        h.patch_file_name = "level.bmp";
    WriteFile(PatchDir() / "fewentries.map", FormatResourceMap(few));
    // Filled up to twelve entries so that the block is long enough; what remains wrong is the
    // entry's place, as index 0 leaves no room for the 11 levels before it.
    few.records[1].headers.resize(12, few.records[1].headers[0]);
    WriteFile(PatchDir() / "early.map", FormatResourceMap(few));
    Start();
    const ResourceRecord untouched = pack.Map().records[TEXTURE_RES];
    ASSERT_EQ(untouched.Count(), loader->GetResourceCount(HD_THREAD, TEXTURE_RES));
    for (uint32_t i = 0; i < untouched.Count(); ++i)
        EXPECT_EQ(untouched[i], loader->GetResourceHeader(HD_THREAD, TEXTURE_RES, int(i))) << i;
    EXPECT_EQ(0, early);
    // Each is reported with its reason, the file named last.
    const std::string trace = RecentDebugTrace();
    for (const char* line : {"LDR: loose texture without a .map ignored: ",
                             "LDR: loose texture ignored (entry 0 cannot be the last of 12 levels): ",
                             "LDR: loose texture ignored (its .map needs a texture block of 4 entries): ",
                             "garbled.map line 1: bad value \"zero\" after Number_Of_Resource_Streams="})
        EXPECT_NE(std::string::npos, trace.find(line)) << line;
}

TEST_F(LoaderTest, ABadGameDirectoryEndsStartUpNamingTheFile) {
    pack.Add(0, AUDIO_RES, "a.wav", PatternBytes(100, 1));
    // Written without the fixture's Start, so that the loader's constructor runs inside
    // startError, where its failure can be caught.
    pack.Write(dir.Path());
    LoaderSetup setup;
    setup.gameDirectory = dir.Path().string();
    const std::string mapPath = (dir.Path() / "data/meridanemaster.map").string();
    // Returns the message of the fatal error, or an empty string when the loader starts; that
    // loader is local and is gone before the next attempt.
    auto startError = [&] {
        try {
            AsyncIO loader(setup);
        } catch (const AssertionFailed& e) {
            EXPECT_EQ(AssertKind::Fatal, e.kind);
            return e.message;
        }
        return std::string();
    };
    // The undamaged directory must start, so the errors that follow come from the damage.
    EXPECT_EQ("", startError());

    std::filesystem::resize_file(dir.Path() / "data/s0.rsc", 50);
    EXPECT_EQ(mapPath + ": resource 0 of type 3 (a.wav) ends beyond its stream data/s0.rsc", startError());

    std::filesystem::remove(dir.Path() / "data/s0.rsc");
    EXPECT_EQ(mapPath + ": cannot open the resource stream " + (dir.Path() / "data/s0.rsc").string(), startError());

    // The stream is still missing here, yet the error names the map, so the map is parsed before
    // its streams are opened.
    WriteFile(mapPath, std::string("Number_Of_Resource_Streams= 1\n") + std::string(200, 'x'));
    EXPECT_EQ(mapPath + " line 2: a token longer than 127 characters", startError());

    std::filesystem::remove(mapPath);
    EXPECT_EQ(mapPath + ": cannot open the file", startError());
    EXPECT_EQ(nullptr, AsyncIO::TheAsyncIO());
}

} // namespace

namespace {

TEST_F(LoaderTest, ARequestMadeWithIndexZeroTakesItsIndexBeforeItIsRequested) {
    pack.Add(0, TEXTURE_RES, "a.bmp", PatternBytes(10, 1));
    pack.Add(0, TEXTURE_RES, "b.bmp", PatternBytes(20, 2));
    Start();
    ByteRead read(TEXTURE_RES, 0);
    // b.bmp is index 1, so the 20 bytes checked below cannot come from entry 0, which has 10.
    read.SetIndex(loader->FindIndex(TEXTURE_RES, "b.bmp"));
    // Held in the loader: a read it had finished would take a new index.
    Gate gate;
    gate.Hold(read);
    read.Request();
    gate.WaitEntered();
    EXPECT_ASSERTION(read.SetIndex(0), "!requested_read");
    gate.open = true;
    read.WaitUntilDone();
    EXPECT_EQ(PatternBytes(20, 2), read.bytes);
    read.MarkDestroying();
}

} // namespace
