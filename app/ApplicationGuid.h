#pragma once
// The program's application id for multiplayer sessions: the same in every
// copy of the program, so that they find each other's sessions.
#include "ensemMgr/EnsemMgr.h"

inline constexpr GUID MERIDANE_APPLICATION_GUID = {
    0x6d657269, 0x6461, 0x6e65, {0x9a, 0x41, 0x53, 0x68, 0x65, 0x6c, 0x6c, 0x01}};

// The version of the records programs of one game send each other (the
// lobby's messages, the metapackets, the action records and their reasons).
// Raise it whenever one of their layouts or meanings changes: a program of
// another version finds the game listed as such and is refused, where it
// would misread the others' records. Programs from before it was carried
// count as 0.
inline constexpr DWORD MERIDANE_RECORDS_VERSION = 1;
