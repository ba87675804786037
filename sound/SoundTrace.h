#pragma once
// Trace lines of the sound code, which name files and devices whose names
// can run long: the line is cut to what the trace holds, and a cut line goes
// to the dump file whole, so the name is never lost.
void TraceAudio(const char* format, ...) __attribute__((format(printf, 1, 2)));
