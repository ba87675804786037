#include "foundation/AsyncLoader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/AsyncRead.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"

namespace fs = std::filesystem;

AsyncIO* AsyncIO::instance = nullptr;

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trace lines have a fixed length, and names from the data files may be long:
// the line is cut to fit (the name comes last), and goes whole to the debug trace.
void LoaderTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LoaderTrace(const char* format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    Trace(TRACE_SYSTEM, "%.*s", TraceLog::MAX_TRACE_LENGTH, line);
    DebugTrace("%s\n", line);
}

// Data files are found ignoring case.
std::string DataPath(const std::string& directory, const std::string& name) {
    return plat::ResolvePath(directory.empty() || directory == "." ? name : plat::JoinPath(directory, name));
}

} // namespace

LoaderSetup LoaderSetup::FromSettings() {
    LoaderSetup setup;
    setup.objectData = TheApplicationSettings().GetObjectData();
    setup.patchFiles = TheApplicationSettings().GetPatchFiles();
    return setup;
}

AsyncIO::AsyncIO(const LoaderSetup& loaderSetup) : setup(loaderSetup) {
    const ThreadLibrary& threads = TheThreadLibrary();
    requesting_threads[0] = {threads.GetThreadID(THREAD_APP), std::make_unique<plat::Event>()};
    requesting_threads[1] = {threads.GetThreadID(THREAD_SIM), std::make_unique<plat::Event>()};
    instance = this;
    try {
        ReadMasterMap();
        OpenStreams();
    } catch (const ResourceMapError& e) {
        // Not cut to the release-fatal line length: the path and the fault must both show.
        instance = nullptr;
        FATAL_ERROR(e.what());
    }
    // Registered before it runs, so that its id is known to the library from its first line.
    hdLoaderThread = std::make_unique<plat::Thread>([this] { LoaderThreadProc(); }, plat::Thread::Start::Suspended);
    TheThreadLibrary().RegisterLoaderThread(hdLoaderThread.get());
    hdLoaderThread->Resume();
}

AsyncIO::~AsyncIO() {
    loader_exit = true;
    ASSERT(exit_event.Set());
    // The thread is joined: nothing it uses is freed while it runs.
    hdLoaderThread->Join();
    TheThreadLibrary().UnregisterLoaderThread();
    instance = nullptr;
}

void AsyncIO::ReadMasterMap() {
    masterMapPath = DataPath(DataPath(setup.gameDirectory, setup.objectData), MASTER_MAP_NAME);
    ResourceMap map = LoadResourceMap(masterMapPath);
    stream_names[HD_THREAD] = std::move(map.hdStreams);
    stream_names[CD_THREAD] = std::move(map.cdStreams);
    resource_record[HD_THREAD] = std::move(map.records);
    for (int type = 0; type < int(resource_record[HD_THREAD].size()); ++type)
        BuildNameMap(type);
    ApplyPatchFiles();
}

void AsyncIO::BuildNameMap(int type) {
    const ResourceRecord& record = resource_record[HD_THREAD][type];
    // A later entry with the same name replaces an earlier one.
    for (uint32_t i = 0; i < record.Count(); ++i)
        resource_names[type][Lower(record[i].patch_file_name)] = int(i);
}

void AsyncIO::ApplyPatchFiles() {
    // A missing or empty patch directory means no patches. The directory is
    // listed in name order so that what is applied does not depend on the file system.
    const fs::path directory = DataPath(setup.gameDirectory, setup.patchFiles);
    std::error_code ec;
    std::map<std::string, fs::path> entries; // lower-case name -> path
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            entries[Lower(it->path().filename().string())] = it->path();

    for (const auto& [name, path] : entries) {
        const int type = GetResourceTypeFromFileName(name);
        if (type == UNKNOWN_RES)
            continue;
        const int index = FindIndex(type, name.c_str());
        if (index == -1)
            continue;
        if (type == TEXTURE_RES) {
            auto map = entries.find(name.substr(0, name.size() - 4) + ".map");
            if (map == entries.end()) {
                LoaderTrace("LDR: loose texture without a .map ignored: %s", path.c_str());
                continue;
            }
            if (!ApplyLooseTextureMap(index, resource_record[HD_THREAD][type], map->second.string()))
                continue;
        } else {
            resource_record[HD_THREAD][type][index].patch = true;
        }
        loose_files[name] = path.string();
    }
}

bool AsyncIO::ApplyLooseTextureMap(int index, ResourceRecord& textures, const std::string& mapPath) {
    ResourceMap map;
    try {
        map = LoadResourceMap(mapPath, false);
    } catch (const ResourceMapError& e) {
        LoaderTrace("LDR: loose texture ignored: %s", e.what());
        return false;
    }
    // A texture occupies n consecutive entries; the one found by name is the last.
    const uint32_t n = (textures[index].flags & TEXTURE_FLAG_TWELVE_LEVELS) ? 12 : 4;
    if (uint32_t(index) + 1 < n) {
        LoaderTrace("LDR: loose texture ignored (entry %d cannot be the last of %u levels): %s", index, n,
                    mapPath.c_str());
        return false;
    }
    if (map.records.size() <= TEXTURE_RES || map.records[TEXTURE_RES].Count() < n) {
        LoaderTrace("LDR: loose texture ignored (its .map needs a texture block of %u entries): %s", n,
                    mapPath.c_str());
        return false;
    }
    const ResourceRecord& loose = map.records[TEXTURE_RES];
    for (uint32_t j = 0; j < n; ++j) {
        ResourceHeader& entry = textures[index - j];
        entry.size = loose[n - 1 - j].size;
        entry.flags = loose[n - 1 - j].flags;
        entry.patch = true;
    }
    return true;
}

void AsyncIO::OpenStreams() {
    // Every archive stream is opened once and stays open; a valid entry must
    // lie inside its stream.
    std::vector<uint64_t> lengths;
    for (const std::string& name : stream_names[HD_THREAD]) {
        const std::string path = DataPath(setup.gameDirectory, name);
        auto stream = std::make_unique<ifpstream>(path.c_str(), std::ios::in | std::ios::binary);
        if (!stream->good() || !stream->is_open())
            throw ResourceMapError(masterMapPath + ": cannot open the resource stream " + path);
        stream->seekg(0, std::ios::end);
        const std::streamoff length = stream->tellg();
        if (length < 0)
            throw ResourceMapError(masterMapPath + ": cannot read the resource stream " + path);
        lengths.push_back(uint64_t(length));
        resource_streams.push_back(std::move(stream));
    }
    for (const ResourceRecord& record : resource_record[HD_THREAD]) {
        for (uint32_t i = 0; i < record.Count(); ++i) {
            const ResourceHeader& h = record[i];
            if (h.valid && !h.patch && uint64_t(h.offset) + h.size > lengths[h.resource_file_index])
                throw ResourceMapError(masterMapPath + ": resource " + std::to_string(i) + " of type " +
                                       std::to_string(record.type) + " (" + h.patch_file_name +
                                       ") ends beyond its stream " + stream_names[HD_THREAD][h.resource_file_index]);
        }
    }
}

int AsyncIO::FindIndex(int type, const char* name) const {
    if (type < 0 || type >= int(resource_record[HD_THREAD].size()) || !name)
        return -1;
    auto it = resource_names[type].find(Lower(name));
    return it == resource_names[type].end() ? -1 : it->second;
}

unsigned AsyncIO::GetSize(int type, int index) const {
    ASSERT(0 <= type && type < int(resource_record[HD_THREAD].size()));
    ASSERT(0 <= index && unsigned(index) < resource_record[HD_THREAD][type].Count());
    return resource_record[HD_THREAD][type][index].size;
}

unsigned AsyncIO::GetResourceCount(int reader, int type) const {
    ASSERT(reader == HD_THREAD || reader == CD_THREAD);
    if (type < 0 || type >= int(resource_record[reader].size()))
        return 0;
    return resource_record[reader][type].Count();
}

ResourceHeader& AsyncIO::GetResourceHeader(int reader, int type, int index) {
    ASSERT(reader == HD_THREAD || reader == CD_THREAD);
    ASSERT(0 <= type && type < int(resource_record[reader].size()));
    ASSERT(0 <= index && unsigned(index) < resource_record[reader][type].Count());
    return resource_record[reader][type][index];
}

uint32_t AsyncIO::GetLoaderHDThreadID() { return instance ? instance->hdLoaderThread->Id() : 0; }

RequestingThread* AsyncIO::GetRequestingThread(uint32_t id) {
    for (RequestingThread& slot : requesting_threads)
        if (slot.lock_event && slot.thread_id != 0 && slot.thread_id == id)
            return &slot;
    // Only the application and simulation threads may request reads.
    ASSERT(0);
}

plat::Event* AsyncIO::GetLockEvent(uint32_t id) {
    for (RequestingThread& slot : requesting_threads)
        if (slot.lock_event && slot.thread_id == id)
            return slot.lock_event.get();
    return nullptr;
}

void AsyncIO::Trigger() { ASSERT(trigger_event.Set()); }

void AsyncIO::QueueRead(AsyncRead* read) {
    RequestingThread* requester = GetRequestingThread(plat::CurrentThreadId());
    const ResourceHeader& header = GetResourceHeader(HD_THREAD, read->type, read->index);
    {
        std::lock_guard<plat::CriticalSection> lock(list_lock);
        read->requesting_thread = requester;
        ASSERT(read->requesting_thread);
        if (!header.valid) {
            // No reader serves such an entry: the request ends at once, failed.
            LoaderTrace("LDR: resource %d of type %d is not valid, read failed: %s", read->index, read->type,
                        header.patch_file_name.c_str());
            read->failed = true;
            read->requested_read = false;
            read->is_done = true;
            return;
        }
        list.push_back(read);
    }
    Trigger();
}

void AsyncIO::ExpediteRead(AsyncRead* read) {
    bool listed;
    {
        std::lock_guard<plat::CriticalSection> lock(list_lock);
        auto position = std::find(list.begin(), list.end(), read);
        listed = position != list.end();
        if (listed) {
            // Also when the loader is reading it now: it is signalled when that read completes.
            read->blocking = true;
            expedite_pending = true;
            list.erase(position);
            list.push_front(read);
        }
    }
    if (listed) {
        Trigger();
    } else {
        // Neither queued nor done: withdrawn, so no signal would ever come.
        ASSERT(read->is_done);
        // Already completed: the waiter still gets its one signal.
        ASSERT(read->requesting_thread->lock_event->Set());
    }
}

bool AsyncIO::CancelRead(AsyncRead* read) {
    std::lock_guard<plat::CriticalSection> lock(list_lock);
    if (read == being_read)
        return false;
    auto position = std::find(list.begin(), list.end(), read);
    if (position != list.end())
        list.erase(position);
    read->requested_read = false;
    read->blocking = false;
    return true;
}

void AsyncIO::LoaderThreadProc() {
    DebugTrace("LDR: going active\n");
    // Exit is waited for first, so that a trigger cannot hide it.
    for (;;) {
        if (plat::WaitAny(exit_event, trigger_event) == 0)
            break;
        for (;;) {
            if (loader_exit) {
                DebugTrace("LDR: Closing Streams! \n");
                return;
            }
            // Checked before every request, so that a request expedited
            // while the loader drains its list is read at the higher priority.
            if (expedite_pending.exchange(false))
                SetLoaderPriority(ASYNCIO_HIGH_PRIORITY);
            AsyncRead* read;
            {
                std::lock_guard<plat::CriticalSection> lock(list_lock);
                if (list.empty())
                    break;
                read = being_read = list.front();
                if (!read->blocking)
                    SetLoaderPriority(ASYNCIO_REG_PRIORITY);
            }
            const ResourceHeader& header = GetResourceHeader(HD_THREAD, read->type, read->index);
            ReadResource(header, read);
        }
        SetLoaderPriority(ASYNCIO_REG_PRIORITY);
    }
}

void AsyncIO::SetLoaderPriority(int newPriority) {
    if (priority.exchange(newPriority) != newPriority)
        hdLoaderThread->SetPriority(newPriority == ASYNCIO_HIGH_PRIORITY ? plat::ThreadPriority::AboveNormal
                                                                         : plat::ThreadPriority::Normal);
}

void AsyncIO::ReadResource(const ResourceHeader& header, AsyncRead* read) {
    ifpstream loose;
    std::istream* is;
    uint32_t start;
    if (header.patch) {
        auto known = loose_files.find(Lower(header.patch_file_name));
        const std::string path = known != loose_files.end()
                                     ? known->second
                                     : DataPath(DataPath(setup.gameDirectory, setup.patchFiles), header.patch_file_name);
        loose.open(path, std::ios::in | std::ios::binary);
        if (!loose.good()) {
            LoaderTrace("LDR: cannot open the loose file %s", path.c_str());
            Complete(read, false);
            return;
        }
        is = &loose;
        start = header.patch_file_offset;
    } else {
        is = resource_streams[header.resource_file_index].get();
        start = header.offset;
    }
    is->clear();
    if (read->reader_seeks)
        read->stream_offset = start;
    else
        is->seekg(start, std::ios::beg);
    const bool ok = read->Read(*is, header.size);
    if (!ok)
        LoaderTrace("LDR: reading resource %d of type %d failed: %s", read->index, read->type,
                    header.patch_file_name.c_str());
    // A short read must not leave the shared stream unusable for the next request.
    is->clear();
    Complete(read, ok);
}

void AsyncIO::Complete(AsyncRead* read, bool ok) {
    RequestingThread* requester = nullptr;
    {
        std::lock_guard<plat::CriticalSection> lock(list_lock);
        auto position = std::find(list.begin(), list.end(), read);
        if (position != list.end())
            list.erase(position);
        being_read = nullptr;
        if (read->blocking.exchange(false))
            requester = read->requesting_thread;
        read->failed = !ok;
        read->requested_read = false;
        // The last touch of the request: an owner that sees it done may end it.
        read->is_done = true;
    }
    if (requester)
        ASSERT(requester->lock_event->Set());
}
