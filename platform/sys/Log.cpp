#include "platform/sys/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace plat {
namespace {

std::atomic<LogSink> currentSink{nullptr};

} // namespace

LogSink SetLogSink(LogSink sink) { return currentSink.exchange(sink); }

void Log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    size_t n = std::strlen(line);
    if (n == 0 || line[n - 1] != '\n') {
        line[n] = '\n';
        line[n + 1] = '\0';
    }
    if (LogSink sink = currentSink.load()) {
        sink(line);
    } else {
        std::fputs(line, stderr);
    }
}

} // namespace plat
