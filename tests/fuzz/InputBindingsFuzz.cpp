// The binding-file reader: any text loads, lines it cannot use are reported
// and skipped; no assertion, crash or overrun. What loads writes back and
// reads again to the same bindings.
// fuzz-sources: foundation/input/AppUserInputBindings.cpp foundation/input/InputCodes.cpp platform/sys/Files.cpp
// fuzz-seeds: gamedata/*.cfg gamedata/Default.config
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/input/AppUserInputBindings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"

// The program's trace and reporter, reduced to what the reader needs: a
// report of any kind is a finding.
void Trace(unsigned, const char*, ...) {}
void DebugTrace(const char*, ...) {}
void Assert(const char* file, int line, const char* condition, const char*, bool) {
    std::fprintf(stderr, "assertion %s at %s:%d\n", condition ? condition : "", file, line);
    std::abort();
}
void ReleaseFatal(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::abort();
}

namespace {
std::string Scratch(const char* name) { return "/tmp/meridane-fuzz-" + std::to_string(getpid()) + "-" + name; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = Scratch("in.cfg");
    static const std::string output = Scratch("out.cfg");
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    AppUserInputBindings bindings;
    if (!bindings.Load(input))
        return 0;
    bindings.WriteTo(output);
    AppUserInputBindings copy;
    if (!copy.Load(output) || !copy.GetProblems().empty())
        __builtin_trap();
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie)
        for (int b = 0; b < 2; ++b)
            if (bindings.GetBindingDevice(gie, b) != copy.GetBindingDevice(gie, b))
                __builtin_trap();
    return 0;
}
