/*
 * Formats a printf-style line for the audio trace; one that is too long is cut three characters
 * short of the limit, to fit the dots, and also dumped.
 */
#include "sound/SoundTrace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/Trace.h"

void TraceAudio(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const std::string line(text);
    constexpr size_t MAX = TraceLog::MAX_TRACE_LENGTH;
    if (line.size() <= MAX) {
        Trace(TRACE_AUDIO, "%s", line.c_str());
        return;
    }
    Trace(TRACE_AUDIO, "%s...", line.substr(0, MAX - 3).c_str());
    Dump("%s\n", line.c_str());
}
