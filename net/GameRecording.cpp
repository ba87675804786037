/*
 * Names numbered recording files, finds an unused number by probing them in ascending order, and
 * rebuilds recorded actions by type.
 */
#include "net/GameRecording.h"

#include <cstdio>

#include "foundation/ApplicationSettings.h"
#include "platform/sys/Files.h"
#include "sim/Action.h"
#include "world/ObjectDatabase.h"

std::string GameRecording::FilePath(int n) {
    // Number 7 gives record07.vcr; snprintf would cut an overlong name rather than overrun the
    // array.
    char name[32];
    std::snprintf(name, sizeof name, "record%02d.vcr", n);
    return plat::JoinPath(TheApplicationSettings().GetVCRFiles(), name);
}

int GameRecording::FirstFreeNumber() {
    for (int n = 0; n < MAX_FILES; ++n)
        if (!plat::FindFileNoCase(FilePath(n)))
            return n;
    return MAX_FILES - 1;
}

SendableAction* GameRecording::ReadAction(int type, DataBuffer* buffer) {
    if (GetActionKind(type) != ActionKind::Sendable)
        return nullptr;
    return ObjectDatabase::TryCreateSendableAction(type, buffer);
}
