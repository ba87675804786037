/*
 * Sends a failed check to the installed hook, or to the trace output when there is none, and
 * returns to the caller.
 */
#include "ensemMgr/Check.h"

#include <atomic>

#include "platform/dplay/Diagnostics.h"

namespace ensem {
namespace {
std::atomic<CheckHook> hook{nullptr};
}

CheckHook SetCheckHook(CheckHook h) { return hook.exchange(h); }

void ReportCheck(const char* condition, const char* file, int line) {
    // Loaded once, so a hook removed meanwhile cannot turn the call into a null one.
    if (CheckHook h = hook.load()) {
        h(condition, file, line);
        return;
    }
    dplay::Trace("EnsemMgr: check failed: %s (%s, line %d)\n", condition, file, line);
}

} // namespace ensem
