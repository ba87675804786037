#pragma once
// The exported C interface of the multiplayer session library.
#include <cstdint>

#define ENSEM_EXPORT extern "C" __attribute__((visibility("default")))

// A 16-byte globally unique id.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// Id of the library's receive thread; 0 while it has none.
ENSEM_EXPORT int GetEnsemThreadID();

// The application id under which the library creates and finds sessions.
ENSEM_EXPORT void SetDPlayGuid(const GUID* guid);
