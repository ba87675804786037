#pragma once
// The plain types of the session library's interface: 32-bit truth values,
// player ids and the 16-byte application and session ids.
#include <cstdint>

#define ENSEM_EXPORT extern "C" __attribute__((visibility("default")))

using BOOL = int32_t;
using DWORD = uint32_t;
// A session player's id: never 0 for a player; 0 addresses every player and
// is the sender of the session's own notifications.
using DPID = uint32_t;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// A 16-byte globally unique id, compared as raw bytes.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
