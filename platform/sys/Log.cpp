/*
 * Formats diagnostic lines and passes them to the installed sink, or packs them into a fixed
 * buffer until one is installed. One mutex covers both paths and is held while the sink runs, so a
 * sink must not call Log or SetLogSink.
 */
#include "platform/sys/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

// Fixed storage: lines may come during static initialisation, before the
// heap is ready for the program.
constexpr size_t kWaitingBytes = 4096;

struct LogState {
    std::mutex mutex;
    LogSink sink = nullptr;
    char waiting[kWaitingBytes];
    size_t waitingLength = 0;
};

LogState& State() {
    static LogState state;
    return state;
}

} // namespace

LogSink SetLogSink(LogSink sink) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const LogSink previous = s.sink;
    s.sink = sink;
    if (sink && s.waitingLength > 0) {
        // Line by line, as they were logged.
        for (char* line = s.waiting; line < s.waiting + s.waitingLength;) {
            char* end = static_cast<char*>(std::memchr(line, '\0', size_t(s.waiting + s.waitingLength - line)));
            sink(line);
            line = end + 1;
        }
        s.waitingLength = 0;
    }
    return previous;
}

void Log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // The size leaves room for an added line feed: at most 1022 characters, then '\n' and '\0',
    // fill the 1024 bytes. Longer text is cut.
    std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    size_t n = std::strlen(line);
    if (n == 0 || line[n - 1] != '\n') {
        line[n] = '\n';
        line[++n] = '\0';
    }
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sink) {
        s.sink(line);
    } else if (s.waitingLength + n + 1 <= kWaitingBytes) {
        std::memcpy(s.waiting + s.waitingLength, line, n + 1);
        s.waitingLength += n + 1;
    }
}

} // namespace plat
