#pragma once
// Readable names for failed display and 3D-device results, written to the
// debug channel before the failure is reported. The name texts are the ones
// the renderer's developers know the failures by.
#include <string>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "platform/video/Result.h"

void TraceD3DError(plat::Result result);
void TraceDDError(plat::Result result);

// What the tracers write: the debug-channel line, and for TraceDDError the
// dump-file line (empty when the result writes none).
std::string D3DErrorText(plat::Result result);
std::string DDErrorText(plat::Result result);
std::string DDErrorDumpText(plat::Result result);

// A display call that must succeed: a failure is traced by name, then reported.
#define DD_VERIFY(call, text)                                                  \
    do {                                                                       \
        const plat::Result ddResult_ = (call);                                 \
        if (plat::Failed(ddResult_)) {                                         \
            TraceDDError(ddResult_);                                           \
            Assert(__FILE__, __LINE__, (text), nullptr, true);                 \
        }                                                                      \
    } while (0)

// A display call whose surfaces may have been lost (the display was taken
// away): a lost surface is traced and answers false, the caller drops the
// work and the focus handling restores the surfaces; any other failure is
// traced and reported.
bool DDSucceeded(plat::Result result, const char* text, const char* file, int line);
#define DD_SUCCEEDED(call, text) DDSucceeded((call), (text), __FILE__, __LINE__)
