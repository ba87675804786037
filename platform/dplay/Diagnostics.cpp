/*
 * Formats trace lines and passes them, and message boxes, to an installed hook or else to the
 * platform. The hooks are atomic, so they can be changed while another thread traces.
 */
#include "platform/dplay/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/sys/Log.h"
#include "platform/sys/MessageBox.h"

namespace dplay {
namespace {
std::atomic<TraceHook> traceHook{nullptr};
std::atomic<BoxHook> boxHook{nullptr};
} // namespace

void Trace(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters and still terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Loaded once, so the hook tested is the one called.
    if (TraceHook hook = traceHook.load())
        hook(line);
    else
        plat::Log("%s", line);
}

void Box(const char* title, const char* text) {
    if (BoxHook hook = boxHook.load())
        hook(title, text);
    else
        plat::MessageBox(title, text);
}

TraceHook SetTraceHook(TraceHook hook) { return traceHook.exchange(hook); }
BoxHook SetBoxHook(BoxHook hook) { return boxHook.exchange(hook); }

} // namespace dplay
