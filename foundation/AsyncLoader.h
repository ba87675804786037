#pragma once
// The loader: owns the table of every game resource (from the master map and
// the loose files of the patch directory) and reads resources for read
// requests on a thread of its own.
#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FpStream.h"
#include "foundation/ResourceMap.h"
#include "foundation/ResourceTypes.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

class AsyncRead;

// A thread that may queue requests (the application and the simulation
// thread), with the auto-reset event the loader signals when a read it waits
// for is complete.
struct RequestingThread {
    uint32_t thread_id = 0;
    std::unique_ptr<plat::Event> lock_event;
};

// Where the loader finds its files.
struct LoaderSetup {
    // The ObjectData and PatchFiles settings, in the working directory.
    static LoaderSetup FromSettings();

    std::string gameDirectory = ".";  // stream names and the two directories are relative to it
    std::string objectData = "data";  // holds the master map
    std::string patchFiles = "patch"; // loose files that override archive entries
};

enum { HD_THREAD = 0, CD_THREAD = 1 };
enum { ASYNCIO_REG_PRIORITY = 0, ASYNCIO_HIGH_PRIORITY = 1 };
inline constexpr int MAX_REQUESTING_THREADS = 5;

class AsyncIO {
public:
    // Reads the master map and applies the loose files, opens the archive
    // streams and starts the loader thread. A bad map, a missing stream or a
    // resource beyond its stream's end ends start-up with a fatal error
    // naming the file and what is wrong.
    // The requesting threads are the application and simulation threads of
    // the thread library, as registered now.
    explicit AsyncIO(const LoaderSetup& setup = LoaderSetup::FromSettings());
    // Stops the loader thread (before its next request) and joins it.
    // Requests still listed are left alone and never completed.
    virtual ~AsyncIO();
    AsyncIO(const AsyncIO&) = delete;
    AsyncIO& operator=(const AsyncIO&) = delete;

    static AsyncIO* TheAsyncIO() { return instance; }

    int FindIndex(int type, const char* name) const;
    unsigned GetSize(int type, int index) const;
    unsigned GetResourceCount(int reader, int type) const;
    ResourceHeader& GetResourceHeader(int reader, int type, int index);
    unsigned GetResourceTypeCount() const { return unsigned(resource_record[HD_THREAD].size()); }
    const std::vector<std::string>& GetStreamNames(int reader) const { return stream_names[reader]; }

    // Only the owner's thread calls these, through AsyncRead.
    void QueueRead(AsyncRead* read);
    void ExpediteRead(AsyncRead* read);
    // Withdraws a queued request: false when the loader is reading it now.
    bool CancelRead(AsyncRead* read);

    static uint32_t GetLoaderHDThreadID();
    static uint32_t GetLoaderCDThreadID() { return 0; }
    RequestingThread* GetRequestingThread(uint32_t id);
    plat::Event* GetLockEvent(uint32_t id);

    // The loader is being destroyed: it stops before its next request.
    bool IsExiting() const { return loader_exit; }
    // The loader thread's current priority (advisory on this platform).
    int GetLoaderPriority() const { return priority; }

private:
    void ReadMasterMap();
    void BuildNameMap(int type);
    void ApplyPatchFiles();
    bool ApplyLooseTextureMap(int index, ResourceRecord& textures, const std::string& mapPath);
    void OpenStreams();
    void LoaderThreadProc();
    void ReadResource(const ResourceHeader& header, AsyncRead* read);
    void Complete(AsyncRead* read, bool ok);
    void Trigger();
    void SetLoaderPriority(int newPriority);

    static AsyncIO* instance;

    LoaderSetup setup;
    std::string masterMapPath;
    std::vector<ResourceRecord> resource_record[2];
    std::vector<std::string> stream_names[2];
    std::vector<std::unique_ptr<ifpstream>> resource_streams; // open from start to end
    std::map<std::string, int> resource_names[RESOURCE_TYPE_COUNT]; // lower-case name -> index
    std::map<std::string, std::string> loose_files;                  // lower-case name -> path

    RequestingThread requesting_threads[MAX_REQUESTING_THREADS];

    // The request list and what guards it.
    plat::CriticalSection list_lock;
    std::deque<AsyncRead*> list;
    AsyncRead* being_read = nullptr;

    // The loader thread's events: a request was queued or moved; stop.
    plat::Event trigger_event;
    plat::Event exit_event;
    std::atomic<bool> loader_exit{false};
    std::atomic<bool> expedite_pending{false};
    std::atomic<int> priority{ASYNCIO_REG_PRIORITY};
    std::unique_ptr<plat::Thread> hdLoaderThread;
};
