// The font descriptor reader: any text either reads as a descriptor whose
// characters all lie inside its texture, or is refused with a message;
// nothing else may happen (an assertion here is a fault).
// fuzz-sources: render/draw/FontDescriptor.cpp
// fuzz-seeds: build/game/fonts/*.fd
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "render/draw/FontDescriptor.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"

// The reader's only neighbours: a failed check traps, traces go nowhere.
void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void Trace(unsigned, const char*, ...) {}
void DebugTrace(const char*, ...) {}
ApplicationSettings& TheApplicationSettings() { __builtin_trap(); }
const char* ApplicationSettings::GetString(ApplicationSettingId) const { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz-font-" + std::to_string(getpid()) + ".fd";
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    std::string error;
    std::unique_ptr<FontDescriptor> desc(FontDescriptor::Read(path, &error));
    if (!desc == error.empty())
        __builtin_trap();
    if (desc)
        for (int ch = desc->GetFirstChar(); ch <= desc->GetLastChar(); ++ch) {
            const CharInfo* c = desc->GetCharRect(static_cast<signed char>(ch));
            if (c->u0 < 0 || c->v0 < 0 || c->u1 > 1 || c->v1 > 1)
                __builtin_trap();
        }
    return 0;
}
