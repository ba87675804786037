/*
 * Turns a reported assertion into a thrown exception that owns copies of its texts.
 */
#include "tests/fakes/AssertionCatcher.h"

// A null file, condition or message becomes an empty string, since std::string must not be built
// from null.
AssertionFailed::AssertionFailed(const AssertInfo& info)
    : kind(info.kind), file(info.file ? info.file : ""), line(info.line),
      condition(info.condition ? info.condition : ""), message(info.message ? info.message : "") {
    what_ = file + ":" + std::to_string(line) + ": [" + condition + "][" + message + "]";
}

namespace {
[[noreturn]] void ThrowAssertion(const AssertInfo& info) { throw AssertionFailed(info); }
} // namespace

void InstallThrowingAssertHandler() {
    SetAssertHandler([](const AssertInfo& info) { ThrowAssertion(info); });
}
