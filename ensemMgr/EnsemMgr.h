#pragma once
// The exported C interface of the multiplayer session library. The program
// uses these functions for the traffic of a running game and the transport
// object (GetEnsemObject) for everything else: connections, sessions and
// players. Order of use: SetDPlayGuid, InitEnsemMgr, then through the
// transport choose a connection and create or join a session; during the
// game the sends and ReceiveMsg; at the end LeaveGame or Reset, then
// ShutdownEnsemMgr.
#include "ensemMgr/EnsemTypes.h"
#include "ensemMgr/Message.h"
#include "ensemMgr/MultiPlayer.h"

// Service types of InitEnsemMgr.
enum EnsemServiceType { ENSEM_DIRECTPLAY = 0, ENSEM_ONLINE_SERVICE = 1 };

// Deletes the current transport, then makes one of `type` and initialises it.
ENSEM_EXPORT BOOL InitEnsemMgr(int type);
// Deletes the current transport (which resets it).
ENSEM_EXPORT void ShutdownEnsemMgr();
// The current transport (owned by the library).
ENSEM_EXPORT Qev_MultiPlayer* GetEnsemObject();
// The kernel id of the receive thread; 0 while none runs.
ENSEM_EXPORT DWORD GetEnsemThreadID();
// The application id under which the library creates and finds sessions.
ENSEM_EXPORT void SetDPlayGuid(const GUID* guid);
// The version of the application's own messages (0 until set): sessions of
// another version are listed as such and refuse to be joined. Read at each
// scan, host and join.
ENSEM_EXPORT void SetDPlayVersion(DWORD version);

ENSEM_EXPORT void SendMsg(CMessage* pMessage);
ENSEM_EXPORT void SendMsgToPlayer(CMessage* pMessage, DPID toPlayerId);
ENSEM_EXPORT void SendGuaranteedMsg(CMessage* pMessage);
ENSEM_EXPORT void SendGuaranteedMsgToPlayer(CMessage* pMessage, DPID toPlayerId);
// The oldest queued message; it becomes the caller's unless peekOnly.
ENSEM_EXPORT BOOL ReceiveMsg(CMessage** pMessage, BOOL peekOnly);
ENSEM_EXPORT DPID LocalPlayerId();
ENSEM_EXPORT BOOL PlayerIsHost();
ENSEM_EXPORT BOOL SetGameNoJoin();

// Availability of the connection types; only the LAN one is carried out.
ENSEM_EXPORT BOOL IsDPlayIPXAvailable();
ENSEM_EXPORT BOOL IsDPlayTCPAvailable();
ENSEM_EXPORT BOOL IsDPlayModemAvailable();
ENSEM_EXPORT BOOL IsDPlaySerialAvailable();
// Whether the online service's two libraries can be loaded.
ENSEM_EXPORT BOOL IsGavotInstalled();
