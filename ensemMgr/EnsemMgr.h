#pragma once
// The exported C interface of the multiplayer session library.

#define ENSEM_EXPORT extern "C" __attribute__((visibility("default")))

// Id of the library's receive thread; 0 while it has none.
ENSEM_EXPORT int GetEnsemThreadID();
