#include "foundation/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
bool DebugToStderr() {
    static const bool on = std::getenv("MERIDANE_DEBUG_TRACE") != nullptr;
    return on;
}
} // namespace

void Trace(unsigned, const char*, ...) {}
void TraceIf(unsigned, bool, const char*, ...) {}
void Dump(const char*, ...) {}

void DebugTrace(const char* format, ...) {
    if (!DebugToStderr())
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}
