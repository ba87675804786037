/*
 * Formats trace lines, keeps the latest in a ring for display and, when the settings ask for it,
 * copies them to a dump file. A line passes the category filter, is formatted, enters the ring
 * under one lock and then reaches the file under another. The filter is parsed when first needed
 * and the file is opened by the first dump. The free functions forward to one shared TraceLog,
 * except the debug channel, which bypasses filter, ring and file and keeps its own recent text.
 */
#include "foundation/Trace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/ThreadLibrary.h"
#include "platform/sys/Files.h"

namespace {

// A word's position is its bit number: "sim" is at index 2 and gives 4. Reordering the words would
// change what each mask bit selects.
const char* const kCategoryWords[] = {"system", "ai",     "sim",  "renderer", "app",
                                      "viewer", "layout", "user", "audio",    "mission"};

// Critical sections cannot fail here, but the checks keep their texts.
void LockOrAssert(plat::CriticalSection& section, const char* text) {
    if (!section.Lock())
        Assert(__FILE__, __LINE__, text, nullptr, true);
}

void UnlockOrAssert(plat::CriticalSection& section, const char* text) {
    if (!section.Unlock())
        Assert(__FILE__, __LINE__, text, nullptr, true);
}

constexpr const char* kTraceLock = "MeridaneApp::traceCritSection.Lock()";
constexpr const char* kTraceUnlock = "MeridaneApp::traceCritSection.Unlock()";
constexpr const char* kDumpLock = "MeridaneApp::dumpCritSection.Lock()";
constexpr const char* kDumpUnlock = "MeridaneApp::dumpCritSection.Unlock()";

// The debug channel's recent text, for tests. A fixed ring: it lives until
// the very end of the run, so it must not hold heap blocks (the heap's leak
// report would name them).
class DebugCapture {
public:
    static constexpr size_t kKeep = 16 * 1024;

    // total_ counts every character ever written and its remainder picks the slot, so new text
    // overwrites the oldest once the ring is full.
    void Append(const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (; *text; ++text)
            ring_[total_++ % kKeep] = *text;
    }
    std::string Recent() {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t kept = std::min(total_, kKeep);
        std::string text;
        // After 20,000 characters kept is 16,384, so the copy runs from character 3,616 to 19,999,
        // oldest first.
        text.reserve(kept);
        for (size_t i = total_ - kept; i < total_; ++i)
            text += ring_[i % kKeep];
        return text;
    }

private:
    std::mutex mutex_;
    char ring_[kKeep];
    size_t total_ = 0;
};

DebugCapture& TheDebugCapture() {
    // Never destroyed: threads and static destructors write to it until the end.
    alignas(DebugCapture) static unsigned char storage[sizeof(DebugCapture)];
    static DebugCapture* capture = new (storage) DebugCapture;
    return *capture;
}

bool DebugToStderr() {
    // Read once, at the first call; the variable's presence is enough, whatever its value.
    static const bool on = std::getenv("MERIDANE_DEBUG_TRACE") != nullptr;
    return on;
}

} // namespace

// Case is ignored. An unknown word gives 0, so it adds nothing to a filter.
unsigned TraceCategoryBit(const char* word) {
    for (unsigned bit = 0; bit < std::size(kCategoryWords); ++bit)
        if (strcasecmp(word, kCategoryWords[bit]) == 0)
            return 1u << bit;
    return 0;
}

TraceLog::TraceLog(const ApplicationSettings* settings) : settings(settings) {}

TraceLog::~TraceLog() { CloseDumpFile(); }

// Looked up at each use, so a log built without settings doesn't touch the global ones until it
// needs them.
const ApplicationSettings& TraceLog::Settings() const { return settings ? *settings : TheApplicationSettings(); }

// TRACE_ALWAYS is tested first so that such a line doesn't trigger parsing of the filter;
// ParseTraceFilter relies on this.
bool TraceLog::Passes(unsigned mask) { return mask == TRACE_ALWAYS || (mask & GetTraceFilterMask()) != 0; }

void TraceLog::Trace(unsigned mask, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    TraceV(mask, format, ap);
    va_end(ap);
}

void TraceLog::TraceV(unsigned mask, const char* format, va_list ap) {
    if (!Passes(mask))
        return;
    va_list again;
    // The first vsnprintf uses up ap, so formatting a long line a second time needs its own copy.
    va_copy(again, ap);
    char line[MAX_TRACE_LENGTH + 1];
    int count = std::vsnprintf(line, sizeof line, format, ap);
    if (count < 0) {
        va_end(again);
        return;
    }
    // Lines carry names that players and peers choose, so a long one is cut
    // to the overlay's width (keeping its line end) rather than ending the
    // program; the dump file, which has no such width, keeps it whole.
    std::string whole;
    if (count > MAX_TRACE_LENGTH) {
        // One extra character gives vsnprintf room for its terminator; the second resize drops it
        // again so that back() is the last real character.
        whole.resize(size_t(count) + 1);
        std::vsnprintf(whole.data(), whole.size(), format, again);
        whole.resize(size_t(count));
        if (whole.back() == '\n')
            line[MAX_TRACE_LENGTH - 1] = '\n';
        count = MAX_TRACE_LENGTH;
    }
    va_end(again);
    Record(line, count);
    // The ring's lock is already released here, so slow file writing doesn't hold up other
    // threads' trace lines.
    if (Settings().GetTraceDump())
        DumpText(whole.empty() ? line : whole.c_str());
}

void TraceLog::Record(const char* text, int count) {
    ThreadName thread = ThreadLibrary::CurrentThreadName();
    LockOrAssert(traceCritSection, kTraceLock);
    // Advanced before writing, so curTraceMsg names the newest line.
    curTraceMsg = (curTraceMsg + 1) % MAX_TRACE_MSGS;
    TraceMsg& msg = traceMsgs[curTraceMsg];
    // The extra byte copies the terminator; count must therefore be at most MAX_TRACE_LENGTH.
    std::memcpy(msg.text, text, size_t(count) + 1);
    // The length leaves out the line end: "ok\n" has count 3 and length 2.
    msg.length = std::strchr(text, '\n') ? count - 1 : count;
    msg.thread = thread;
    if (numTraceMsgs < MAX_TRACE_MSGS)
        ++numTraceMsgs;
    ++traceMsgTotal;
    UnlockOrAssert(traceCritSection, kTraceUnlock);
}

// m counts back from the newest line, which is 0. The text pointer leads into the ring itself and
// no lock is taken here, so callers should hold LockTrace until they have finished with the text.
void TraceLog::GetTraceMessage(int m, const char** text, int* length, int* thread) const {
    ASSERT(0 <= m);
    if (!(m < numTraceMsgs))
        Assert(__FILE__, __LINE__, "m < MeridaneApp::numTraceMsgs", nullptr, true);
    // With curTraceMsg at 1, m = 1 reads slot 0, while m = 2 gives -1 and wraps to the last slot.
    int index = curTraceMsg - m;
    if (index < 0)
        index += MAX_TRACE_MSGS;
    const TraceMsg& msg = traceMsgs[index];
    *text = msg.text;
    *length = msg.length;
    *thread = msg.thread;
}

void TraceLog::LockTrace() { LockOrAssert(traceCritSection, kTraceLock); }

void TraceLog::UnlockTrace() { UnlockOrAssert(traceCritSection, kTraceUnlock); }

unsigned TraceLog::GetTraceFilterMask() {
    // The flag is set after the mask is stored, so a thread that sees it set also sees the parsed
    // mask. Two threads arriving together may both parse, which only repeats the work.
    if (!filterParsed.load()) {
        ParseTraceFilter();
        filterParsed = true;
    }
    return filterMask.load();
}

void TraceLog::ParseTraceFilter() {
    char words[256];
    std::snprintf(words, sizeof words, "%s", Settings().GetTraceFilter());
    // Mask -1: the filter's own line is never filtered and cannot recurse.
    // The text comes from the settings file, so it is cut to fit the line.
    Trace(TRACE_ALWAYS, "TRACE FILTER: %.86s", words);
    unsigned mask = 0;
    char* rest = nullptr;
    // strtok_r writes terminators into words, so the filter had to be traced before this loop.
    // "sim audio" yields 4 | 256 = 260.
    for (char* word = strtok_r(words, " ", &rest); word; word = strtok_r(nullptr, " ", &rest))
        mask |= TraceCategoryBit(word);
    filterMask = mask;
}

void TraceLog::Dump(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    DumpV(format, ap);
    va_end(ap);
}

void TraceLog::DumpV(const char* format, va_list ap) {
    LockOrAssert(dumpCritSection, kDumpLock);
    // Opening happens under the dump lock, so two threads can't both open the file. With no file
    // the text is dropped.
    OpenDumpFile();
    bool open = dumpFile != nullptr;
    int nBuf = open ? std::vfprintf(dumpFile, format, ap) : -1;
    UnlockOrAssert(dumpCritSection, kDumpUnlock);
    if (open)
        ASSERT(nBuf);
}

// Goes through "%s" because the text is already formatted; a percent sign in it must not be read
// as a conversion.
void TraceLog::DumpText(const char* text) { Dump("%s", text); }

void TraceLog::OpenDumpFile() {
    // A failed open is not tried again, and a closed file stays closed, so late dumps can't reopen
    // it and, in overwrite mode, wipe it.
    if (dumpFile || dumpFailed || dumpClosed)
        return;
    // The dump directory is made when missing, so that a fresh game
    // directory still gets its dump file.
    std::string dir = plat::ResolvePath(Settings().GetDumpFiles());
    // Makes only the last directory of the path; if its parent is missing, the open below fails
    // and sets dumpFailed.
    if (!dir.empty() && !plat::IsDirectory(dir))
        ::mkdir(dir.c_str(), 0777);
    std::string path = plat::ResolvePath(plat::JoinPath(dir, "dump.log"));
    // "w+" empties an existing file, "a+" adds to its end.
    dumpFile = std::fopen(path.c_str(), Settings().GetOverwriteDump() ? "w+" : "a+");
    if (!dumpFile) {
        dumpFailed = true;
        return;
    }
    std::snprintf(dumpPath, sizeof dumpPath, "%s", path.c_str());
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::fprintf(dumpFile, "--------------------------------\n");
    std::fprintf(dumpFile, "Dump File opened on %s at %s\n", date, time);
    std::fprintf(dumpFile, "--------------------------------\n");
}

void TraceLog::FlushDumpFile() {
    LockOrAssert(dumpCritSection, kDumpLock);
    if (dumpFile)
        std::fflush(dumpFile);
    UnlockOrAssert(dumpCritSection, kDumpUnlock);
}

void TraceLog::CloseDumpFile() {
    LockOrAssert(dumpCritSection, kDumpLock);
    if (dumpFile)
        std::fclose(dumpFile);
    dumpFile = nullptr;
    // Set even when no file was ever opened, so dumps after this call write nothing.
    dumpClosed = true;
    UnlockOrAssert(dumpCritSection, kDumpUnlock);
}

TraceLog& TheTraceLog() {
    // Never destroyed: threads and static destructors may trace until the
    // end. The program closes the dump file itself; exit flushes it anyway.
    alignas(TraceLog) static unsigned char storage[sizeof(TraceLog)];
    // Built by placement new in static storage, so no destructor is registered to run at exit;
    // initialisation of the static pointer happens once even if threads race here.
    static TraceLog* log = new (storage) TraceLog;
    return *log;
}

void Trace(unsigned mask, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    TheTraceLog().TraceV(mask, format, ap);
    va_end(ap);
}

// The arguments are evaluated by the caller whatever the condition; only the formatting is saved.
void TraceIf(unsigned mask, bool condition, const char* format, ...) {
    // The filter is consulted first, as for every trace line.
    if (mask != TRACE_ALWAYS && (mask & GetTraceFilterMask()) == 0)
        return;
    if (!condition)
        return;
    va_list ap;
    va_start(ap, format);
    TheTraceLog().TraceV(mask, format, ap);
    va_end(ap);
}

void Dump(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    TheTraceLog().DumpV(format, ap);
    va_end(ap);
}

void GetTraceMessage(int m, const char** text, int* length, int* thread) {
    TheTraceLog().GetTraceMessage(m, text, length, thread);
}
int GetNumTraceMsgs() { return TheTraceLog().GetNumTraceMsgs(); }
int GetTotalTraceMsgs() { return TheTraceLog().GetTotalTraceMsgs(); }
void LockTrace() { TheTraceLog().LockTrace(); }
void UnlockTrace() { TheTraceLog().UnlockTrace(); }
unsigned GetTraceFilterMask() { return TheTraceLog().GetTraceFilterMask(); }
void ParseTraceFilter() { TheTraceLog().ParseTraceFilter(); }
void FlushDumpFile() { TheTraceLog().FlushDumpFile(); }
void CloseDumpFile() { TheTraceLog().CloseDumpFile(); }
const char* DumpFilePath() { return TheTraceLog().DumpFilePath(); }

void DebugTrace(const char* format, ...) {
    // Longer text is cut to 1,023 characters, for both the capture and stderr.
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    TheDebugCapture().Append(text);
    if (DebugToStderr())
        std::fputs(text, stderr);
}

std::string RecentDebugTrace() { return TheDebugCapture().Recent(); }
bool DebugTraceEchoesToStderr() { return DebugToStderr(); }
