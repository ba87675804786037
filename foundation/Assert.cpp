#include "foundation/Assert.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<AssertHandler> g_handler{nullptr};

[[noreturn]] void DefaultReport(const AssertInfo& info) {
    std::fprintf(stderr, "**** ASSERT at %s (line %d) [%s][%s] ****\n", info.file, info.line,
                 info.condition ? info.condition : "", info.message ? info.message : "");
    std::fflush(stderr);
    std::_Exit(-1);
}

[[noreturn]] void Report(const AssertInfo& info) {
    if (AssertHandler h = g_handler.load())
        h(info);
    DefaultReport(info);
}

} // namespace

AssertHandler SetAssertHandler(AssertHandler handler) { return g_handler.exchange(handler); }

void Assert(const char* file, int line, const char* condition, const char* message, bool isAssert) {
    Report({isAssert ? AssertKind::Assertion : AssertKind::Fatal, file, line, condition, message});
}

void ReleaseFatal(const char* format, ...) {
    char buf[100];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    for (char* p = buf; *p; ++p)
        if (*p == '\n') { *p = 0; break; }
    Report({AssertKind::ReleaseFatal, "", 0, nullptr, buf});
}
