#include "foundation/AsyncLoader.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "foundation/Assert.h"
#include "foundation/AsyncRead.h"
#include "foundation/Trace.h"

namespace fs = std::filesystem;

AsyncIO* AsyncIO::instance = nullptr;

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    return directory.empty() || directory == "." ? name : directory + "/" + name;
}

} // namespace

bool LoaderEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    signalled_.notify_one();
    return true;
}

void LoaderEvent::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    signalled_.wait(lock, [this] { return set_; });
    set_ = false;
}

AsyncIO::AsyncIO(const LoaderSetup& loaderSetup) : setup(loaderSetup) {
    requesting_threads[0] = {setup.appThread, std::make_unique<LoaderEvent>()};
    requesting_threads[1] = {setup.simThread, std::make_unique<LoaderEvent>()};
    instance = this;
    try {
        ReadMasterMap();
        OpenStreams();
    } catch (const ResourceMapError& e) {
        // Not cut to the release-fatal line length: the path and the fault must both show.
        instance = nullptr;
        FATAL_ERROR(e.what());
    }
    hdLoaderThread = std::thread([this] { LoaderThreadProc(); });
}

AsyncIO::~AsyncIO() {
    {
        std::lock_guard<std::mutex> lock(wake_mutex);
        loader_exit = true;
    }
    wake.notify_one();
    if (hdLoaderThread.joinable())
        hdLoaderThread.join();
    instance = nullptr;
}

void AsyncIO::ReadMasterMap() {
    masterMapPath = JoinPath(JoinPath(setup.gameDirectory, setup.objectData), MASTER_MAP_NAME);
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
    const fs::path directory = JoinPath(setup.gameDirectory, setup.patchFiles);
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
                Trace(TRACE_SYSTEM, "LDR: loose texture %.32s has no .map; ignored", path.c_str());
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
        Trace(TRACE_SYSTEM, "LDR: loose texture ignored: %.32s", e.what());
        return false;
    }
    // A texture occupies n consecutive entries; the one found by name is the last.
    const uint32_t n = (textures[index].flags & TEXTURE_FLAG_TWELVE_LEVELS) ? 12 : 4;
    if (uint32_t(index) + 1 < n) {
        Trace(TRACE_SYSTEM, "LDR: loose texture %.32s ignored: entry %d is not the last of %u levels",
              mapPath.c_str(), index, n);
        return false;
    }
    if (map.records.size() <= TEXTURE_RES || map.records[TEXTURE_RES].Count() < n) {
        Trace(TRACE_SYSTEM, "LDR: loose texture %.32s ignored: its block needs %u entries", mapPath.c_str(),
              n);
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
        const std::string path = JoinPath(setup.gameDirectory, name);
        auto stream = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
        if (!stream->good() || !stream->is_open())
            throw ResourceMapError(masterMapPath + ": cannot open the resource stream " + path);
        stream->seekg(0, std::ios::end);
        lengths.push_back(uint64_t(stream->tellg()));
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

std::thread::id AsyncIO::GetLoaderHDThreadID() { return instance ? instance->hdLoaderThread.get_id() : std::thread::id(); }

RequestingThread* AsyncIO::GetRequestingThread(std::thread::id id) {
    for (RequestingThread& slot : requesting_threads)
        if (slot.lock_event && slot.thread_id == id)
            return &slot;
    // Only the application and simulation threads may request reads.
    ASSERT(0);
}

LoaderEvent* AsyncIO::GetLockEvent(std::thread::id id) {
    for (RequestingThread& slot : requesting_threads)
        if (slot.lock_event && slot.thread_id == id)
            return slot.lock_event.get();
    return nullptr;
}

void AsyncIO::Trigger() {
    {
        std::lock_guard<std::mutex> lock(wake_mutex);
        trigger_pending = true;
    }
    wake.notify_one();
}

void AsyncIO::QueueRead(AsyncRead* read) {
    RequestingThread* requester = GetRequestingThread(std::this_thread::get_id());
    const ResourceHeader& header = GetResourceHeader(HD_THREAD, read->type, read->index);
    {
        std::lock_guard<plat::CriticalSection> lock(list_lock);
        read->requesting_thread = requester;
        ASSERT(read->requesting_thread);
        if (!header.valid) {
            // No reader serves such an entry: the request ends at once, failed.
            Trace(TRACE_SYSTEM, "LDR: resource %d of type %d (%.32s) is not valid; read failed", read->index,
                  read->type, header.patch_file_name.c_str());
            read->failed = true;
            read->is_done = true;
            read->requested_read = false;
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
    if (listed)
        Trigger();
    else // already completed: the waiter still gets its one signal
        ASSERT(read->requesting_thread->lock_event->SetEvent());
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
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(wake_mutex);
            wake.wait(lock, [this] { return trigger_pending || loader_exit; });
            trigger_pending = false;
            if (loader_exit)
                break;
        }
        for (;;) {
            if (loader_exit) {
                DebugTrace("LDR: Closing Streams! \n");
                return;
            }
            // Checked before every request, so that a request expedited
            // while the loader drains its list is read at the higher priority.
            if (expedite_pending.exchange(false))
                priority = ASYNCIO_HIGH_PRIORITY;
            AsyncRead* read;
            {
                std::lock_guard<plat::CriticalSection> lock(list_lock);
                if (list.empty())
                    break;
                read = being_read = list.front();
                if (!read->blocking)
                    priority = ASYNCIO_REG_PRIORITY;
            }
            const ResourceHeader& header = GetResourceHeader(HD_THREAD, read->type, read->index);
            ReadResource(header, read);
        }
        priority = ASYNCIO_REG_PRIORITY;
    }
}

void AsyncIO::ReadResource(const ResourceHeader& header, AsyncRead* read) {
    std::ifstream loose;
    std::istream* is;
    uint32_t start;
    if (header.patch) {
        auto known = loose_files.find(Lower(header.patch_file_name));
        const std::string path = known != loose_files.end()
                                     ? known->second
                                     : JoinPath(JoinPath(setup.gameDirectory, setup.patchFiles), header.patch_file_name);
        loose.open(path, std::ios::in | std::ios::binary);
        if (!loose.good()) {
            Trace(TRACE_SYSTEM, "LDR: cannot open the loose file %.32s", path.c_str());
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
        Trace(TRACE_SYSTEM, "LDR: reading resource %d of type %d (%.32s) failed", read->index, read->type,
              header.patch_file_name.c_str());
    // A short read must not leave the shared stream unusable for the next request.
    is->clear();
    Complete(read, ok);
}

void AsyncIO::Complete(AsyncRead* read, bool ok) {
    bool wasBlocking;
    {
        std::lock_guard<plat::CriticalSection> lock(list_lock);
        auto position = std::find(list.begin(), list.end(), read);
        if (position != list.end())
            list.erase(position);
        being_read = nullptr;
        read->failed = !ok;
        read->requested_read = false;
        read->is_done = true;
        wasBlocking = read->blocking.exchange(false);
    }
    // A blocking request's owner waits for this signal, so the request is still alive here.
    if (wasBlocking)
        ASSERT(read->requesting_thread->lock_event->SetEvent());
}
