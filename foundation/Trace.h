#pragma once
// The program's trace: filtered short lines kept in a ring for the debug
// overlay and optionally copied to dump.log; Dump writes to dump.log directly.

enum TraceCategory : unsigned {
    TRACE_SYSTEM = 1u << 0,
    TRACE_AI = 1u << 1,
    TRACE_SIM = 1u << 2,
    TRACE_RENDERER = 1u << 3,
    TRACE_APP = 1u << 4,
    TRACE_VIEWER = 1u << 5,
    TRACE_LAYOUT = 1u << 6,
    TRACE_USER = 1u << 7,
    TRACE_AUDIO = 1u << 8,
    TRACE_MISSION = 1u << 9,
    TRACE_ALWAYS = 0xFFFFFFFFu, // never filtered
};

void Trace(unsigned mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TraceIf(unsigned mask, bool condition, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Dump(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The framework's debug channel (start-up, shutdown, threads, settings): not
// filtered, not in the ring.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
