#pragma once
// The program's front end to the debugging heap: thread registration, two
// named pools that must stay empty, sample dumps ("gs.dat", "rt.dat"), a
// pool listing ("memlog.txt"), a usage report, optional periodic snapshots
// of every block into an archive file, and the leak report at exit.
//
// The program has one instance, a static object built before every other
// static object and destroyed after them all:
//     MemoryManager theMemoryManager __attribute__((init_priority(101)));
// (in the program's main source file only: test programs build their own
// instances in temporary directories). The static operations act on the
// live instance when they need one and do nothing without it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/heap/Heap.h"

// The minimum of the framework's archive format that the snapshot file
// needs: little-endian numbers and the framework's string form (a length
// byte, or 0xFF and a 16-bit length, or 0xFF, 0xFFFF and a 32-bit length,
// then the characters). Storing is buffered in 4096-byte steps.
class MemoryArchive {
public:
    // Storing into a file (created or truncated); IsOpen tells if it worked.
    explicit MemoryArchive(const std::string& path);
    // Loading from bytes.
    explicit MemoryArchive(std::vector<uint8_t> bytes);
    ~MemoryArchive();
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    bool IsOpen() const { return file_ != nullptr || loading_; }
    bool IsStoring() const { return !loading_; }
    void Close();

    void WriteU8(uint8_t v);
    void WriteU32(uint32_t v);
    void WriteString(const std::string& s);

    // Each returns false (and leaves the value alone) when the bytes run out.
    bool ReadU8(uint8_t* v);
    bool ReadU32(uint32_t* v);
    bool ReadString(std::string* s);

private:
    void WriteBytes(const void* data, size_t size);
    void Flush();

    FILE* file_ = nullptr;
    bool loading_ = false;
    std::vector<uint8_t> buffer_;
    size_t readPos_ = 0;
};

// One record of the snapshot archive: one live block at one snapshot.
class BLOCKINFO {
public:
    BLOCKINFO() = default;
    explicit BLOCKINFO(bool isEnd) : end(isEnd ? 0xFF : 0) {}
    BLOCKINFO(const BLOCKINFO&) = default;
    BLOCKINFO& operator=(const BLOCKINFO&) = default;
    virtual ~BLOCKINFO() = default;

    // Stores or loads the fields in order; false when loading ran out of bytes.
    virtual bool Serialize(MemoryArchive& ar);

    std::string thread; // "Renderer", "Sim", "User", "Loader" or "None"
    std::string file;
    uint32_t line = 0;
    uint32_t alloc = 0;
    uint32_t time = 0;
    uint32_t size = 0;
    uint8_t end = 0; // 0xFF in the record that ends the archive
};

class MemoryManager {
public:
    MemoryManager();
    // May fail the pool assertions (a named pool that is not empty).
    ~MemoryManager() noexcept(false);
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // The instance alive now, or null.
    static MemoryManager* Instance();

    static void RegisterThread();
    static void UnregisterThread();
    static void SilenceErrorOutput();

    // The periodic snapshot; force skips the count limit (not the delay).
    static void SaveMemory(bool force);
    static void SaveGSMemory();
    static void SaveRTMemory();

    static void Report();
    static void GetPoolUsage(plat::heap::PoolId pool, unsigned& appBlocks, size_t& appBytes, unsigned& simBlocks,
                             size_t& simBytes, unsigned& otherBlocks, size_t& otherBytes, unsigned& overheadBlocks,
                             size_t& overheadBytes);
    static unsigned GetPoolBytesInUse(plat::heap::PoolId pool);
    static void WritePoolInfo(plat::heap::PoolId pool);

    static void InstallEntryHandler();
    // A heap entry point that must never be reached: reports "no no".
    [[noreturn]] static int WarnAndForward(int value);

    static plat::heap::PoolId GetGSPool();
    static plat::heap::PoolId GetRTPool();

    // The snapshot state, for inspection.
    uint32_t BlocksWritten() const { return blocksWritten; }
    uint32_t SaveCount() const { return saveCount; }
    bool IsSavingMemory() const { return saveMemory; }

private:
    void ReportLeaksAtExit();
    void Save(bool force);

    uint32_t blocksWritten = 0;
    bool saveMemory = false;
    uint32_t delay = 0;
    uint32_t lastSaveTime = 0;
    uint32_t maxSaves = 0;
    uint32_t saveCount = 0;
    uint32_t ignoreSaves = 0;
    std::unique_ptr<MemoryArchive> pAr;
};
