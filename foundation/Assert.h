#pragma once
// Assertions and fatal errors. A failed check never returns to its caller:
// it is reported and the program goes down in order from the recovery point
// of the render loop. Conditions are evaluated in every build (many of them
// contain the operation they check).

enum class AssertKind {
    Assertion,    // a condition check, with or without a message
    Fatal,        // an unconditional fatal error with a fixed message
    ReleaseFatal, // a formatted run-time error that is not a programming error
};

struct AssertInfo {
    AssertKind kind;
    const char* file;      // source file as the compiler gives it; "" for release-fatal errors
    int line;              // 0 for release-fatal errors
    const char* condition; // null when there is none
    const char* message;   // null when there is none
};

// The reporter. `condition` is the failed expression's text (null for fatal
// errors), `message` an optional fixed text; `isAssert` tells a condition
// check from a fatal error.
[[noreturn]] void Assert(const char* file, int line, const char* condition, const char* message,
                         bool isAssert);

// printf-style fatal error for run-time conditions that are not programming errors.
[[noreturn]] void ReleaseFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the reporter (tests install one that throws). A handler must not
// return; if it does, the default reporter runs. Returns the previous handler
// (null means the default).
using AssertHandler = void (*)(const AssertInfo& info);
AssertHandler SetAssertHandler(AssertHandler handler);

#define ASSERT(cond) ((cond) ? (void)0 : Assert(__FILE__, __LINE__, #cond, nullptr, true))
#define ASSERT_MSG(cond, msg) ((cond) ? (void)0 : Assert(__FILE__, __LINE__, #cond, (msg), true))
#define FATAL_ERROR(msg) Assert(__FILE__, __LINE__, nullptr, (msg), false)
