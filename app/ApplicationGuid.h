#pragma once
// The program's application id for multiplayer sessions: the same in every
// copy of the program, so that they find each other's sessions.
#include "ensemMgr/EnsemMgr.h"

inline constexpr GUID MERIDANE_APPLICATION_GUID = {
    0x6d657269, 0x6461, 0x6e65, {0x9a, 0x41, 0x53, 0x68, 0x65, 0x6c, 0x6c, 0x01}};
