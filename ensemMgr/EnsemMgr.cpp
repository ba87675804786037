#include "ensemMgr/EnsemMgr.h"

namespace {
// Sessions are not made yet; the id waits for them.
GUID applicationGuid{};
} // namespace

// No transport exists yet, so there is no receive thread.
int GetEnsemThreadID() { return 0; }

void SetDPlayGuid(const GUID* guid) {
    if (guid)
        applicationGuid = *guid;
}
