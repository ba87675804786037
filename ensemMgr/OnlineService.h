#pragma once
// Where the online service's two outside libraries are found. They are
// loaded by name at run time (never linked), so that the library and the
// game run where the service is not installed and offer only LAN play.
#include <cstdint>
#include <string>

#include "platform/sys/SharedLibrary.h"

namespace ensem {

// The validation library and the service library.
constexpr const char* kValidationLibrary = "libVeskValid.so";
constexpr const char* kServiceLibrary = "libGaldrinet.so";

// The directory of the running program, with its trailing slash; empty when
// it cannot be read.
std::string ProgramDirectory();

// Loads `name` from beside the program, else from the loader's search path.
bool OpenServiceLibrary(plat::SharedLibrary& library, const char* name);

} // namespace ensem

// The entries of the service library, with the C calling convention. Name
// buffers are passed with their size: the outside library never fills one
// past it.
extern "C" {
struct GavotName {
    char text[32];
};
using GavotMessageFn = void (*)(const void* bytes, int sender, int length);
using GavotSpecialChatFn = void (*)(const char* text, GavotName name, int value);
using GavotJoinedFn = void (*)();
using GavotLeftFn = void (*)(int player);

using PFN_VeskValidate = int (*)(const char* server, void* block, uint32_t* value1, uint32_t* value2,
                                 const char* programDir, const char* restartLine, void* window);
using PFN_InitializeDLL = int (*)(void* block, uint32_t value1, uint32_t value2);
using PFN_Void = int (*)();
using PFN_GetNumberOfPlayers = int (*)(char* highest, int size);
using PFN_GetPlayerXName = int (*)(char* name, int size, int16_t player);
using PFN_ActivateNewPlayerX = int (*)(int player);
using PFN_TellMeMessage = int (*)(int on, GavotMessageFn fn, int, int);
using PFN_TellMeUDP = int (*)(int on, GavotMessageFn fn, int, int, int);
using PFN_TellMeSpecialChat = int (*)(int on, GavotSpecialChatFn fn, int, int);
using PFN_TellMeJoined = int (*)(int on, GavotJoinedFn fn, int, int);
using PFN_TellMeLeft = int (*)(int on, GavotLeftFn fn, int, int);
// The service drops the local player: the callback gets its number.
using PFN_TellMeDisconnected = int (*)(int on, GavotLeftFn fn, int, int);
using PFN_Send = int (*)(const void* bytes, int length);
using PFN_SendPoint = int (*)(int player, const void* bytes, int length);
using PFN_SetGameState = void (*)(int state, int value);
using PFN_GetUDPPlayerData = int (*)(int player, void* record40);
using PFN_ShowGatheringPlace = void (*)(int);
using PFN_Hide = void (*)();
}

namespace ensem {
// Tests: a directory searched before the others (empty: none).
void SetServiceLibraryDirectory(const std::string& dir);
} // namespace ensem
