/*
 * Keeps watch over the program's heap: it creates two extra pools, writes snapshots of the default
 * pool's blocks to files and reports what is still allocated at exit. The constructor sets up the
 * pools, log files and optional archive, partly in file-scope state, and the destructor finishes
 * the archive, reports and frees the pools in that order. Snapshots follow one pattern: lock the
 * pool, walk it with a callback and a context struct, unlock. Full snapshots go through BLOCKINFO
 * records into a MemoryArchive, thread samples through fixed 72-byte records.
 */
#include "foundation/MemoryManager.h"

#include <cstdio>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Profile.h"
#include "platform/sys/Thread.h"

using plat::heap::BlockInfo;
using plat::heap::kDefaultPool;
using plat::heap::PoolId;

namespace {

const char* const kSettingsFile = "./memmgr.ini";
constexpr size_t kArchiveBuffer = 4096;
constexpr size_t kSampleFileField = 52;

// The heap's operations under the names the assertion texts use.
bool dbgMemRegisterTask(const char* file, int line) { return plat::heap::RegisterThread(file, line); }
bool dbgMemUnregisterTask() { return plat::heap::UnregisterThread(); }
bool dbgMemSetDefaultErrorOutput(uint32_t flags, plat::heap::ReportSink sink) {
    return plat::heap::SetDefaultErrorOutput(flags, sink);
}
size_t MemPoolCount(PoolId pool) { return plat::heap::PoolCount(pool); }
bool MemPoolFree(PoolId pool) { return plat::heap::FreePool(pool); }
bool dbgMemPoolSetName(PoolId pool, const char* name) { return plat::heap::SetPoolName(pool, name); }

void EntryFunc(const plat::heap::CallInfo& call) {
    char text[128];
    plat::heap::DescribeCall(call, text, sizeof text);
    DebugTrace("%s\n", text);
}

bool dbgMemSetEntryHandler(plat::heap::EntryHandler handler) {
    plat::heap::SetEntryHandler(handler);
    return true;
}

// Static state: one set per program.
MemoryManager* instance = nullptr;
PoolId gsPool = plat::heap::kNoPool;
PoolId rtPool = plat::heap::kNoPool;
FILE* gsFile = nullptr;
FILE* rtFile = nullptr;
FILE* memLogFile = nullptr;
const char* const kMemLogName = "memlog.txt";
unsigned gsSample = 0;
unsigned rtSample = 0;

// The thread library as it is now; null before it exists and after the
// singleton manager has deleted it (the exit snapshot runs after that).
const ThreadLibrary* LiveThreadLibrary() { return ThreadLibrary::Existing(); }

const char* BlockThreadName(uint32_t id) {
    const ThreadLibrary* library = LiveThreadLibrary();
    if (!library) return "None";
    if (id == library->GetThreadID(THREAD_APP)) return "Renderer";
    if (id == library->GetThreadID(THREAD_SIM)) return "Sim";
    if (id == library->GetThreadID(THREAD_USR)) return "User";
    if (id == library->GetThreadID(THREAD_LDR)) return "Loader";
    return "None";
}

// Answers 0 without a thread library; callers treat 0 as a thread that matches no block.
uint32_t SlotThreadId(ThreadName name) {
    const ThreadLibrary* library = LiveThreadLibrary();
    return library ? library->GetThreadID(name) : 0;
}

// The block's source file as text: the file the allocation named, or,
// for a plain `new`, where it was called from.
std::string BlockFile(const BlockInfo& block) {
    if (block.file) return block.file;
    char where[160];
    plat::heap::DescribeCaller(block.caller, where, sizeof where);
    return where;
}

// Lays the bytes out low first by shifting, whatever the host's byte order: 0x12345678 becomes 78
// 56 34 12.
void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One 72-byte record of "gs.dat" or "rt.dat".
void WriteSample(FILE* file, const BlockInfo& block, unsigned sample) {
    uint8_t record[72] = {};
    std::string name = BlockFile(block);
    // At most 51 characters are copied, so the zeroed record keeps a terminating zero before the
    // line number at offset 52. Five 4-byte fields follow: 52 + 5 * 4 = 72.
    std::memcpy(record, name.data(), std::min(name.size(), kSampleFileField - 1));
    PutU32(record + 52, block.line);
    PutU32(record + 56, plat::TimeGetTime());
    PutU32(record + 60, block.allocNumber);
    PutU32(record + 64, sample);
    PutU32(record + 68, static_cast<uint32_t>(block.size));
    std::fwrite(record, sizeof record, 1, file);
}

// The blocks of one thread into a sample file.
void SaveSamples(FILE* file, unsigned& sample, uint32_t threadId) {
    struct Context {
        FILE* file;
        unsigned sample;
        uint32_t threadId;
    } ctx{file, sample, threadId};
    plat::heap::LockPool(kDefaultPool);
    plat::heap::WalkPool(
        kDefaultPool,
        [](const BlockInfo& block, void* c) {
            auto& ctx = *static_cast<Context*>(c);
            // Thread 0 stands for no thread library, and without this test blocks whose own id is
            // 0 would be taken for the thread's.
            if (ctx.threadId != 0 && block.threadId == ctx.threadId) WriteSample(ctx.file, block, ctx.sample);
        },
        &ctx);
    // Counted up even when no block matched; the records written above carry the number from
    // before, copied into ctx.
    ++sample;
    plat::heap::UnlockPool(kDefaultPool);
}

} // namespace

// --- the archive -------------------------------------------------------------

MemoryArchive::MemoryArchive(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    buffer_.reserve(kArchiveBuffer);
}

MemoryArchive::MemoryArchive(std::vector<uint8_t> bytes) : loading_(true), buffer_(std::move(bytes)) {}

MemoryArchive::~MemoryArchive() { Close(); }

// Does nothing the second time, so the destructor can follow an explicit Close. The flush has to
// come before fclose, or up to 4095 buffered bytes would be lost.
void MemoryArchive::Close() {
    if (!file_) return;
    Flush();
    std::fclose(file_);
    file_ = nullptr;
}

void MemoryArchive::Flush() {
    if (file_ && !buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
}

// The size is tested after appending, so the buffer can pass 4096 for a moment: 4000 bytes held
// plus 200 new ones are flushed as 4200. Without an open file the data is dropped.
void MemoryArchive::WriteBytes(const void* data, size_t size) {
    if (!file_) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    if (buffer_.size() >= kArchiveBuffer) Flush();
}

void MemoryArchive::WriteU8(uint8_t v) { WriteBytes(&v, 1); }

void MemoryArchive::WriteU32(uint32_t v) {
    uint8_t bytes[4];
    PutU32(bytes, v);
    WriteBytes(bytes, 4);
}

// The length goes first in the shortest of three forms: below 255 in one byte, below 65534 as 0xFF
// and two bytes, else as three 0xFF and four bytes. A string of 300 characters starts FF 2C 01. A
// single byte 0xFF and a two-byte 0xFFFF are markers, so the shorter forms never use them as
// lengths.
void MemoryArchive::WriteString(const std::string& s) {
    if (s.size() < 0xFF) {
        WriteU8(static_cast<uint8_t>(s.size()));
    } else if (s.size() < 0xFFFE) {
        WriteU8(0xFF);
        uint8_t n[2] = {static_cast<uint8_t>(s.size()), static_cast<uint8_t>(s.size() >> 8)};
        WriteBytes(n, 2);
    } else {
        uint8_t n[3] = {0xFF, 0xFF, 0xFF};
        WriteBytes(n, 3);
        WriteU32(static_cast<uint32_t>(s.size()));
    }
    WriteBytes(s.data(), s.size());
}

bool MemoryArchive::ReadU8(uint8_t* v) {
    if (!loading_ || readPos_ + 1 > buffer_.size()) return false;
    *v = buffer_[readPos_++];
    return true;
}

// A failed read leaves both the cursor and v as they were, and the bounds test comes first so that
// readPos_ never passes the end of the buffer.
bool MemoryArchive::ReadU32(uint32_t* v) {
    if (!loading_ || readPos_ + 4 > buffer_.size()) return false;
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) r |= uint32_t(buffer_[readPos_ + i]) << (8 * i);
    readPos_ += 4;
    *v = r;
    return true;
}

// Undoes WriteString: a first byte of 0xFF asks for two more, and 0xFFFF in those for four. On
// failure s is untouched, but the cursor stays past the length bytes already read.
bool MemoryArchive::ReadString(std::string* s) {
    uint8_t b;
    if (!ReadU8(&b)) return false;
    uint32_t length = b;
    if (b == 0xFF) {
        uint8_t lo, hi;
        if (!ReadU8(&lo) || !ReadU8(&hi)) return false;
        length = lo | (uint32_t(hi) << 8);
        if (length == 0xFFFF && !ReadU32(&length)) return false;
    }
    if (length > buffer_.size() - readPos_) return false;
    s->assign(reinterpret_cast<const char*>(buffer_.data() + readPos_), length);
    readPos_ += length;
    return true;
}

// One method for both directions keeps the field order the same; a field added to one branch must
// go into the other at the same place. Loading stops at the first field that fails, leaving the
// earlier ones already replaced. A record with thread "Sim" and file "a.cpp" takes 4 + 6 + 4 * 4 +
// 1 = 27 bytes.
bool BLOCKINFO::Serialize(MemoryArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(thread);
        ar.WriteString(file);
        ar.WriteU32(line);
        ar.WriteU32(alloc);
        ar.WriteU32(time);
        ar.WriteU32(size);
        ar.WriteU8(end);
        return true;
    }
    return ar.ReadString(&thread) && ar.ReadString(&file) && ar.ReadU32(&line) && ar.ReadU32(&alloc) &&
           ar.ReadU32(&time) && ar.ReadU32(&size) && ar.ReadU8(&end);
}

// --- the manager -------------------------------------------------------------

MemoryManager::MemoryManager() {
    // The thread registers before the first pool is made. The work sits in the ASSERT argument,
    // here and below, so it relies on the macro evaluating it in every build.
    ASSERT(dbgMemRegisterTask( __FILE__, __LINE__ ));
    uint32_t v = plat::heap::kVersion;
    DebugTrace("**** SmartHeap version: %d.%d%d ****\n", (v >> 12) & 0xF, (v >> 8) & 0xF, v & 0xFF);
    ASSERT(dbgMemSetDefaultErrorOutput( 0x0002u, 0 ));

    gsPool = plat::heap::CreatePool(0x8000);
    ASSERT(gsPool);
    ASSERT(dbgMemPoolSetName( gsPool, "GS Default Pool" ));
    rtPool = plat::heap::CreatePool(0x8000);
    ASSERT(rtPool);
    ASSERT(dbgMemPoolSetName( rtPool, "RT Default Pool" ));

    // Opened for writing from scratch, so each run replaces the last one's files. A file that
    // cannot be opened stays null, and the methods that use it return at once.
    gsFile = std::fopen("gs.dat", "wb");
    rtFile = std::fopen("rt.dat", "wb");
    memLogFile = std::fopen(kMemLogName, "w");

    saveMemory = plat::ProfileReadInt("Options", "Savememory", 0, kSettingsFile) != 0;
    if (saveMemory) {
        std::string name = plat::ProfileReadString("Options", "Savememoryfile", "memoryadsfasd.log", kSettingsFile);
        name = name.substr(0, 49);
        pAr = std::make_unique<MemoryArchive>(name);
        if (!pAr->IsOpen()) {
            // The settings file is outside input: a name that cannot be
            // created turns snapshots off instead of ending the program.
            DebugTrace("MemoryManager: cannot create the memory save file %s; memory saves are off\n", name.c_str());
            pAr.reset();
            saveMemory = false;
        } else {
            delay = static_cast<uint32_t>(plat::ProfileReadInt("Options", "Delay", 10000, kSettingsFile));
            maxSaves = static_cast<uint32_t>(plat::ProfileReadInt("Options", "Maxsaves", 0, kSettingsFile));
            ignoreSaves = static_cast<uint32_t>(plat::ProfileReadInt("Options", "Ignoresaves", 5, kSettingsFile));
            DebugTrace("********** Initializing Memory pool save to file %s with a %d ms delay and %d saves "
                       "************\n",
                       name.c_str(), delay, maxSaves);
        }
    }
    // Set last: until here SaveMemory finds no instance and does nothing.
    instance = this;
}

MemoryManager::~MemoryManager() noexcept(false) {
    if (pAr) {
        // The final snapshot may add to blocksWritten, so the closing record and the total are
        // written after it. Forcing lifts only the limit on the number of saves; the delay still
        // applies.
        Save(true);
        BLOCKINFO endRecord(true);
        endRecord.Serialize(*pAr);
        pAr->WriteU32(blocksWritten);
        pAr->Close();
        pAr.reset();
    }
    DebugTrace("Wrote %d mem blocks", blocksWritten);

    // Nulled as well as closed, so a later SaveGSMemory, SaveRTMemory or WritePoolInfo returns at
    // its null test.
    for (FILE** file : {&memLogFile, &rtFile, &gsFile}) {
        if (*file) std::fclose(*file);
        *file = nullptr;
    }

    DebugTrace("*******************************************\n");
    DebugTrace("** %4d blocks still allocated (default) **\n", int(MemPoolCount(kDefaultPool)));
    DebugTrace("** %4d blocks still allocated (gs)      **\n", int(MemPoolCount(gsPool)));
    DebugTrace("** %4d blocks still allocated (rt)      **\n", int(MemPoolCount(rtPool)));
    DebugTrace("*******************************************\n");
    ReportLeaksAtExit();
    if (instance == this) instance = nullptr;

    // Both pools must be empty by now: a block left in one fails the count assertion, after the
    // trace above has shown how many there are. The thread unregisters last, once no more pool
    // calls follow.
    ASSERT(gsPool);
    ASSERT(MemPoolCount( gsPool ) == 0);
    ASSERT(MemPoolFree( gsPool ));
    gsPool = plat::heap::kNoPool;
    ASSERT(rtPool);
    ASSERT(MemPoolCount( rtPool ) == 0);
    ASSERT(MemPoolFree( rtPool ));
    rtPool = plat::heap::kNoPool;
    ASSERT(dbgMemUnregisterTask());
}

namespace {
// File scope because the heap passes its sink only the line, with no context pointer; valid just
// while ReportLeaksAtExit runs the report.
std::FILE* leakReportFile = nullptr;
void WriteToLeakReportFile(const char* line) { std::fputs(line, leakReportFile); }
void IgnoreLine(const char*) {}
} // namespace

// The report is for whoever looks into the dump file; the terminal hears of
// it only when the program's own code left blocks behind. Without a dump
// file the report goes where the heap's errors go, when there is anything
// of the program's own to report.
void MemoryManager::ReportLeaksAtExit() {
    // Nothing here may allocate: the report would count it.
    const char* path = DumpFilePath();
    // Appends, so whatever the dump file already holds is kept; an empty path means that there is
    // none.
    leakReportFile = *path ? std::fopen(path, "a") : nullptr;
    plat::heap::LeakCounts counts;
    if (leakReportFile) {
        plat::heap::ReportLeaks(kDefaultPool, 1, 1, &WriteToLeakReportFile, &counts);
        std::fclose(leakReportFile);
        leakReportFile = nullptr;
        if (counts.own > 0)
            std::fprintf(stderr, "%zu blocks that the program allocated were never freed: see the leak report in %s\n",
                         counts.own, path);
        return;
    }
    // A first pass with a sink that drops the lines only fetches the counts; the second prints the
    // report, and runs only when counts.own is above zero.
    plat::heap::ReportLeaks(kDefaultPool, 1, 1, &IgnoreLine, &counts);
    if (counts.own > 0)
        plat::heap::ReportLeaks(kDefaultPool, 1, 1);
}

MemoryManager* MemoryManager::Instance() { return instance; }
PoolId MemoryManager::GetGSPool() { return gsPool; }
PoolId MemoryManager::GetRTPool() { return rtPool; }

void MemoryManager::RegisterThread() {
    const char* name = LiveThreadLibrary() ? LiveThreadLibrary()->GetThreadName(plat::CurrentThreadId()) : nullptr;
    DebugTrace("MemoryManager::RegisterThread(%s)\n", name ? name : "?");
    ASSERT(dbgMemRegisterTask( __FILE__, __LINE__ ));
}

void MemoryManager::UnregisterThread() {
    const char* name = LiveThreadLibrary() ? LiveThreadLibrary()->GetThreadName(plat::CurrentThreadId()) : nullptr;
    DebugTrace("MemoryManager::UnregisterThread(%s)\n", name ? name : "?");
    ASSERT(dbgMemUnregisterTask());
}

void MemoryManager::SilenceErrorOutput() { ASSERT(dbgMemSetDefaultErrorOutput( 0, 0 )); }

void MemoryManager::SaveMemory(bool force) {
    if (instance) instance->Save(force);
}

// Decides in steps whether a snapshot is due, then writes one record per block of the default
// pool. Skipped saves count in saveCount and restart the delay: counting from 0 with ignoreSaves
// at 5, four due calls write nothing and the fifth writes the first snapshot.
void MemoryManager::Save(bool force) {
    if (!saveMemory) return;
    uint32_t now = plat::TimeGetTime();
    // Unsigned subtraction survives the wrap of the millisecond clock: from 0xFFFFFF00 to 0x100
    // gives 512 ms.
    if (now - lastSaveTime < delay) return;
    if (maxSaves != 0 && !force && saveCount > maxSaves) return;
    saveCount += 1;
    if (saveCount < ignoreSaves) {
        lastSaveTime = now;
        return;
    }
    DebugTrace("Saving memory\n");
    ASSERT(pAr != NULL);
    struct Context {
        MemoryArchive* ar;
        uint32_t now;
        uint32_t written;
    } ctx{pAr.get(), plat::TimeGetTime(), 0};
    plat::heap::LockPool(kDefaultPool);
    plat::heap::WalkPool(
        kDefaultPool,
        [](const BlockInfo& block, void* c) {
            auto& ctx = *static_cast<Context*>(c);
            BLOCKINFO info;
            info.thread = BlockThreadName(block.threadId);
            info.file = BlockFile(block);
            info.line = block.line;
            info.alloc = block.allocNumber;
            info.time = ctx.now;
            info.size = static_cast<uint32_t>(block.size);
            info.Serialize(*ctx.ar);
            ++ctx.written;
        },
        &ctx);
    plat::heap::UnlockPool(kDefaultPool);
    blocksWritten += ctx.written;
    // Read again after the walk, so the delay runs from the end of a snapshot, however long it
    // took.
    lastSaveTime = plat::TimeGetTime();
}

// Samples the simulation thread's blocks in the default pool; gsPool itself is not walked. Each
// call appends its records under the next sample number.
void MemoryManager::SaveGSMemory() {
    if (!gsFile) return;
    Trace(0, "Saving GS memory: sample %d\n", gsSample);
    SaveSamples(gsFile, gsSample, SlotThreadId(THREAD_SIM));
}

void MemoryManager::SaveRTMemory() {
    if (!rtFile) return;
    Trace(0, "Saving RT memory: sample %d\n", rtSample);
    SaveSamples(rtFile, rtSample, SlotThreadId(THREAD_APP));
}

void MemoryManager::GetPoolUsage(PoolId pool, unsigned& appBlocks, size_t& appBytes, unsigned& simBlocks,
                                 size_t& simBytes, unsigned& otherBlocks, size_t& otherBytes,
                                 unsigned& overheadBlocks, size_t& overheadBytes) {
    struct Context {
        uint32_t app, sim;
        unsigned blocks[3];
        size_t bytes[3];
    } ctx{SlotThreadId(THREAD_APP), SlotThreadId(THREAD_SIM), {}, {}};
    plat::heap::LockPool(pool);
    plat::heap::WalkPool(
        pool,
        [](const BlockInfo& block, void* c) {
            auto& ctx = *static_cast<Context*>(c);
            // A thread id of 0 is never matched, so without a thread library every block counts as
            // other.
            int kind = (ctx.app && block.threadId == ctx.app) ? 0 : (ctx.sim && block.threadId == ctx.sim) ? 1 : 2;
            ctx.blocks[kind] += 1;
            ctx.bytes[kind] += block.size;
        },
        &ctx);
    plat::heap::UnlockPool(pool);
    appBlocks = ctx.blocks[0];
    appBytes = ctx.bytes[0];
    simBlocks = ctx.blocks[1];
    simBytes = ctx.bytes[1];
    otherBlocks = ctx.blocks[2];
    otherBytes = ctx.bytes[2];
    // Every block is a malloc'd block of its own: the heap keeps no free
    // entries of its own to count as overhead.
    overheadBlocks = 0;
    overheadBytes = 0;
}

unsigned MemoryManager::GetPoolBytesInUse(PoolId pool) { return static_cast<unsigned>(plat::heap::PoolBytes(pool)); }

void MemoryManager::Report() {
    unsigned blocks[4];
    size_t bytes[4];
    GetPoolUsage(kDefaultPool, blocks[0], bytes[0], blocks[1], bytes[1], blocks[2], bytes[2], blocks[3], bytes[3]);
    auto mb = [](size_t n) { return double(n) / 1048576.0; };
    DebugTrace("****** MEMORY MANAGER REPORT ******\n");
    DebugTrace("DEFAULT pool\n");
    DebugTrace("  app usage   %6d blocks  %02.3fmb\n", blocks[0], mb(bytes[0]));
    DebugTrace("  sim usage   %6d blocks  %02.3fmb\n", blocks[1], mb(bytes[1]));
    DebugTrace("  misc.       %6d blocks  %02.3fmb\n", blocks[2], mb(bytes[2]));
    DebugTrace("  overhead    %6d blocks  %02.3fmb\n", blocks[3], mb(bytes[3]));
    DebugTrace("  total       %6d blocks  %02.3fmb\n", blocks[0] + blocks[1] + blocks[2] + blocks[3],
               mb(bytes[0] + bytes[1] + bytes[2] + bytes[3]));
    DebugTrace("***********************************\n");
}

void MemoryManager::WritePoolInfo(PoolId pool) {
    if (!memLogFile) return;
    DebugTrace("writing pool info to %s\n", kMemLogName);
    plat::heap::LockPool(pool);
    plat::heap::WalkPool(
        pool,
        [](const BlockInfo& block, void*) {
            std::fprintf(memLogFile, "%s(%d) bytes=%d pass=%d alloc=%d\n", BlockFile(block).c_str(),
                         int(block.line), int(block.size), int(block.checkpoint), int(block.allocNumber));
        },
        nullptr);
    plat::heap::UnlockPool(pool);
    // Flushed at once so that the lines are in the file even if the program ends without closing
    // it.
    std::fflush(memLogFile);
}

void MemoryManager::InstallEntryHandler() { ASSERT(dbgMemSetEntryHandler( EntryFunc )); }

int MemoryManager::WarnAndForward(int) {
    // The heap's further entry point is never meant to be reached; the
    // fatal error does not return, so the value is never passed on.
    FATAL_ERROR("no no");
}
