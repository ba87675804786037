/*
 * Holds the one current transport and forwards the flat session calls to it. InitEnsemMgr picks
 * the class behind pSMP, and after that the send, receive and player functions go through its
 * virtual methods, so a caller need not know which transport runs. With no transport they stop at
 * their check and give back FALSE, 0 or nothing. The rest works without a transport: the
 * application id and version are static members of Qev_DirectPlay, and the availability queries
 * and the library search stand alone.
 */
#include "ensemMgr/EnsemMgr.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "ensemMgr/Check.h"
#include "ensemMgr/DirectPlay.h"
#include "ensemMgr/Gavot.h"
#include "ensemMgr/OnlineService.h"
#include "platform/dplay/Diagnostics.h"
#include "platform/sys/SharedLibrary.h"

uint32_t EnsemReceiveThreadId();

namespace {
// The one current transport; the library owns it.
Qev_MultiPlayer* pSMP = nullptr;

// A missing provider is also reported through DisplayDPError, so the IsDPlay queries below are not
// silent when they answer FALSE.
BOOL Probe(const dplay::Guid& provider) {
    if (dplay::ProviderAvailable(provider))
        return TRUE;
    Qev_DirectPlay::DisplayDPError(dplay::Error::Unavailable, __FILE__, __LINE__, true);
    return FALSE;
}
} // namespace

// The old transport goes before the new one is made, so its destructor has finished with libraries
// and callbacks by then. When Init fails the new object stays in pSMP until the next InitEnsemMgr
// or ShutdownEnsemMgr; callers must go by the return value, not by GetEnsemObject being non-null.
// An unknown type leaves pSMP null.
BOOL InitEnsemMgr(int type) {
    delete pSMP;
    pSMP = nullptr;
    switch (type) {
    case ENSEM_DIRECTPLAY:
        pSMP = new Qev_DirectPlay;
        ENSEM_CHECK(pSMP);
        if (!pSMP->Init()) {
            dplay::Box("EnsemMgr", "Unable to initialize Direct Play");
            return FALSE;
        }
        return TRUE;
    case ENSEM_ONLINE_SERVICE:
        pSMP = new Qev_Gavot;
        ENSEM_CHECK(pSMP);
        if (!pSMP->Init()) {
            dplay::Box("EnsemMgr", "Unable to initialize Gavot");
            return FALSE;
        }
        return TRUE;
    default:
        ENSEM_FAIL("Unexpected multi player service type on initialization!");
        return FALSE;
    }
}

// May be called twice or without a transport, since deleting a null pointer does nothing.
void ShutdownEnsemMgr() {
    delete pSMP;
    pSMP = nullptr;
}

Qev_MultiPlayer* GetEnsemObject() {
    ENSEM_CHECK(pSMP != 0);
    return pSMP;
}

DWORD GetEnsemThreadID() { return EnsemReceiveThreadId(); }

// A null guid keeps the id set before. The target is static, so this works before InitEnsemMgr has
// made an object.
void SetDPlayGuid(const GUID* guid) {
    if (guid)
        std::memcpy(&Qev_DirectPlay::m_appGUID, guid, sizeof(GUID));
}

void SetDPlayVersion(DWORD version) { Qev_DirectPlay::m_appVersion = version; }

void SendMsg(CMessage* pMessage) {
    ENSEM_CHECK_OR(pSMP, );
    pSMP->SendMsg(pMessage);
}

void SendMsgToPlayer(CMessage* pMessage, DPID toPlayerId) {
    ENSEM_CHECK_OR(pSMP, );
    pSMP->SendMsgToPlayer(pMessage, toPlayerId);
}

void SendGuaranteedMsg(CMessage* pMessage) {
    ENSEM_CHECK_OR(pSMP, );
    pSMP->SendGuaranteedMsg(pMessage);
}

void SendGuaranteedMsgToPlayer(CMessage* pMessage, DPID toPlayerId) {
    ENSEM_CHECK_OR(pSMP, );
    pSMP->SendGuaranteedMsgToPlayer(pMessage, toPlayerId);
}

BOOL ReceiveMsg(CMessage** pMessage, BOOL peekOnly) {
    ENSEM_CHECK_OR(pSMP, FALSE);
    return pSMP->ReceiveMsg(pMessage, peekOnly);
}

// Gives 0 without a transport and also while the transport has no local player yet, which for
// Qev_Gavot is until CheckConnectStatus reports the connection.
DPID LocalPlayerId() {
    ENSEM_CHECK_OR(pSMP, 0);
    SessionPlayer* pPlayer = pSMP->GetLocalPlayer();
    ENSEM_CHECK_OR(pPlayer, 0);
    return pPlayer->DpId();
}

BOOL PlayerIsHost() {
    ENSEM_CHECK_OR(pSMP, FALSE);
    return pSMP->PlayerIsHost();
}

BOOL SetGameNoJoin() {
    ENSEM_CHECK_OR(pSMP, FALSE);
    return pSMP->SetGameNoJoin();
}

BOOL IsDPlayIPXAvailable() { return Probe(dplay::kLanProvider); }
BOOL IsDPlayTCPAvailable() { return Probe(dplay::kTcpIpProvider); }
BOOL IsDPlayModemAvailable() { return Probe(dplay::kModemProvider); }
BOOL IsDPlaySerialAvailable() { return Probe(dplay::kSerialProvider); }

// Only tries the loading and the CloseDLL entry point; Qev_Gavot::Init looks for the others. No
// transport is needed or touched.
BOOL IsGavotInstalled() {
    plat::SharedLibrary valid;
    if (!ensem::OpenServiceLibrary(valid, ensem::kValidationLibrary)) {
        dplay::Trace("Online service not available: %s cannot be loaded (%s)\n", ensem::kValidationLibrary,
                     valid.Error().c_str());
        return FALSE;
    }
    valid.Close();
    plat::SharedLibrary service;
    if (!ensem::OpenServiceLibrary(service, ensem::kServiceLibrary)) {
        dplay::Trace("Online service not available: %s cannot be loaded (%s)\n", ensem::kServiceLibrary,
                     service.Error().c_str());
        return FALSE;
    }
    using CloseFn = int (*)();
    CloseFn closeDll = service.Function<CloseFn>("CloseDLL");
    if (!closeDll) {
        dplay::Trace("Unexpected condition - CloseDLL() not found in Galdrinet.dll\n");
        return FALSE;
    }
    // The call itself stands inside the check, so the macro has to evaluate its argument in every
    // build or CloseDLL would not run.
    ENSEM_CHECK(closeDll() == 0);
    return TRUE;
}

namespace ensem {

// Follows the link to the running executable and keeps the part up to and including the last
// slash: "/opt/game/run" has it at index 9 and gives "/opt/game/". The result is empty when the
// link cannot be read.
std::string ProgramDirectory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    // readlink writes no terminator; the byte held back from its size leaves room for this one.
    path[n] = 0;
    std::string dir(path);
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

namespace {
// Empty means that no directory is set and OpenServiceLibrary skips that step.
std::string serviceLibraryDirectory;
}

void SetServiceLibraryDirectory(const std::string& dir) { serviceLibraryDirectory = dir; }

// The first place that opens wins, so a set directory overrides a copy beside the program. It gets
// a slash added here, while ProgramDirectory already ends in one.
bool OpenServiceLibrary(plat::SharedLibrary& library, const char* name) {
    if (!serviceLibraryDirectory.empty() && library.Open(serviceLibraryDirectory + "/" + name))
        return true;
    // Beside the program first, then wherever the dynamic loader looks.
    const std::string dir = ProgramDirectory();
    if (!dir.empty() && library.Open(dir + name))
        return true;
    return library.Open(name);
}

} // namespace ensem
