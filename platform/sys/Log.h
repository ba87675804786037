#pragma once
// The platform layer's own diagnostic lines. The program routes them into its
// debug trace with SetLogSink; until then they go to stderr.

namespace plat {

using LogSink = void (*)(const char* line);

// Installs the sink (null restores stderr). Returns the previous one.
LogSink SetLogSink(LogSink sink);

// One formatted line (a trailing line feed is added when missing).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace plat
