#pragma once
// Where the session layer and the session library say what happened: trace
// lines (the library's debug output) and message boxes. Both default to the
// platform's log and message box; tests install hooks that record them.
#include <string>

namespace dplay {

using TraceHook = void (*)(const char* line);
using BoxHook = void (*)(const char* title, const char* text);

// One formatted trace line, passed on as it is (no line feed is added).
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A box with the given caption and text (headless: written, answered at once).
void Box(const char* title, const char* text);

// Install hooks (null restores the default); each returns the previous one.
TraceHook SetTraceHook(TraceHook hook);
BoxHook SetBoxHook(BoxHook hook);

} // namespace dplay
