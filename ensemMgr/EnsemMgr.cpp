#include "ensemMgr/EnsemMgr.h"

#include <cstring>

#include "ensemMgr/Check.h"
#include "ensemMgr/DirectPlay.h"
#include "platform/dplay/Diagnostics.h"
#include "platform/sys/SharedLibrary.h"

uint32_t EnsemReceiveThreadId();

namespace {
// The one current transport; the library owns it.
Qev_MultiPlayer* pSMP = nullptr;

BOOL Probe(const dplay::Guid& provider) {
    if (dplay::ProviderAvailable(provider))
        return TRUE;
    Qev_DirectPlay::DisplayDPError(dplay::Error::Unavailable, __FILE__, __LINE__, true);
    return FALSE;
}
} // namespace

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
        // The online service's transport is not part of this library yet.
        dplay::Box("EnsemMgr", "Unable to initialize Gavot");
        return FALSE;
    default:
        ENSEM_FAIL("Unexpected multi player service type on initialization!");
        return FALSE;
    }
}

void ShutdownEnsemMgr() {
    delete pSMP;
    pSMP = nullptr;
}

Qev_MultiPlayer* GetEnsemObject() {
    ENSEM_CHECK(pSMP != 0);
    return pSMP;
}

DWORD GetEnsemThreadID() { return EnsemReceiveThreadId(); }

void SetDPlayGuid(const GUID* guid) {
    if (guid)
        std::memcpy(&Qev_DirectPlay::m_appGUID, guid, sizeof(GUID));
}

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

BOOL IsGavotInstalled() {
    plat::SharedLibrary valid;
    if (!valid.Open("libVeskValid.so"))
        return FALSE;
    valid.Close();
    plat::SharedLibrary service;
    if (!service.Open("libGaldrinet.so"))
        return FALSE;
    using CloseFn = int (*)();
    CloseFn closeDll = service.Function<CloseFn>("CloseDLL");
    if (!closeDll) {
        dplay::Trace("Unexpected condition - CloseDLL() not found in Galdrinet.dll\n");
        return FALSE;
    }
    ENSEM_CHECK(closeDll() == 0);
    return TRUE;
}
