#pragma once
// The platform layer's own diagnostic lines. The program routes them into its
// debug trace with SetLogSink. Lines logged while no sink is installed wait
// (the first 4 KB of them) and go to the next sink installed; a program that
// installs none, such as a tool or a test listing, prints none.

namespace plat {

using LogSink = void (*)(const char* line);

// Installs the sink and hands it the lines that waited (null: lines wait
// again). Returns the previous one.
LogSink SetLogSink(LogSink sink);

// One formatted line (a trailing line feed is added when missing).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace plat
