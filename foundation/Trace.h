#pragma once
// The program's trace: filtered short lines kept in a ring for the debug
// overlay and optionally copied to dump.log; Dump writes to dump.log directly.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/sys/CriticalSection.h"

class ApplicationSettings;

enum TraceCategory : unsigned {
    TRACE_SYSTEM = 1u << 0,
    TRACE_AI = 1u << 1,
    TRACE_SIM = 1u << 2,
    TRACE_RENDERER = 1u << 3,
    TRACE_APP = 1u << 4,
    TRACE_VIEWER = 1u << 5,
    TRACE_LAYOUT = 1u << 6,
    TRACE_USER = 1u << 7,
    TRACE_AUDIO = 1u << 8,
    TRACE_MISSION = 1u << 9,
    TRACE_ALWAYS = 0xFFFFFFFFu, // never filtered
};

void Trace(unsigned mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TraceIf(unsigned mask, bool condition, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Dump(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The m-th newest line of the ring (0 is the newest). Takes no lock: the
// trace display calls it between LockTrace() and UnlockTrace().
void GetTraceMessage(int m, const char** text, int* length, int* thread);
int GetNumTraceMsgs();
int GetTotalTraceMsgs();
void LockTrace();
void UnlockTrace();
unsigned GetTraceFilterMask();
void ParseTraceFilter();
// The category bit of a filter word (ignoring case), 0 for other words.
unsigned TraceCategoryBit(const char* word);
// The assertion reporters flush the dump file first thing; closing it is for
// good: later dump lines of the run are dropped.
void FlushDumpFile();
void CloseDumpFile();
// The dump file the run opened (it may be closed by now), or "" when none.
const char* DumpFilePath();

// The framework's debug channel (start-up, shutdown, threads, settings): not
// filtered, not in the ring. Goes to stderr when MERIDANE_DEBUG_TRACE is set,
// and its most recent text is kept for tests to read.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string RecentDebugTrace();
bool DebugTraceEchoesToStderr();

// The ring, the filter and the dump file behind the functions above. The
// program has one (TheTraceLog); tests build their own over their own table.
class TraceLog {
public:
    static constexpr int MAX_TRACE_MSGS = 256;
    static constexpr int MAX_TRACE_LENGTH = 100;

    // Reads its settings from `settings`, or from TheApplicationSettings() when null.
    explicit TraceLog(const ApplicationSettings* settings = nullptr);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    void Trace(unsigned mask, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void TraceV(unsigned mask, const char* format, va_list ap);
    void Dump(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void DumpV(const char* format, va_list ap);

    void GetTraceMessage(int m, const char** text, int* length, int* thread) const;
    int GetNumTraceMsgs() const { return numTraceMsgs; }
    int GetTotalTraceMsgs() const { return traceMsgTotal; }
    void LockTrace();
    void UnlockTrace();

    unsigned GetTraceFilterMask();
    void ParseTraceFilter();

    void FlushDumpFile();
    void CloseDumpFile();
    const char* DumpFilePath() const { return dumpPath; }

private:
    struct TraceMsg {
        char text[MAX_TRACE_LENGTH + 1];
        int length;
        int thread;
    };

    const ApplicationSettings& Settings() const;
    bool Passes(unsigned mask);
    void Record(const char* text, int count);
    void DumpText(const char* text);
    void OpenDumpFile();

    const ApplicationSettings* settings;

    TraceMsg traceMsgs[MAX_TRACE_MSGS] = {};
    int curTraceMsg = 0;
    int numTraceMsgs = 0;
    int traceMsgTotal = 0;
    // Parsed without a lock: racing threads parse the same setting to the same mask.
    std::atomic<unsigned> filterMask{0};
    std::atomic<bool> filterParsed{false};
    plat::CriticalSection traceCritSection;

    std::FILE* dumpFile = nullptr;
    // A plain array: the log outlives the heap's leak report, which must not count it.
    char dumpPath[1024] = {};
    bool dumpFailed = false;
    bool dumpClosed = false;
    plat::CriticalSection dumpCritSection;
};

// The program's trace log; it lives for the whole run, static destructors included.
TraceLog& TheTraceLog();
