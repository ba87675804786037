/*
 * Fills and guards the records that describe service providers, sessions and players. Each Init
 * tests its arguments before storing anything, so a refused call leaves the record as it was.
 * Flags beside the name and GUID tell a value that was given from one that was not, and several
 * getters answer null on that basis. RemotePlayerRecords is the one function here that takes the
 * transport's lock.
 */
#include "ensemMgr/MultiPlayer.h"

#include <cstring>

#include "ensemMgr/Check.h"

// The GUID may be null, and GetGUID then answers null on a new record; the name and the connection
// data are required.
BOOL ServiceProvider::Init(const char* strName, const GUID* pGUID, BOOL bAvailable, const void* pConnection,
                           DWORD dwSize) {
    ENSEM_CHECK_OR(strName, FALSE);
    ENSEM_CHECK_OR(strlen(strName), FALSE);
    ENSEM_CHECK(bAvailable == TRUE || bAvailable == FALSE);
    ENSEM_CHECK_OR(pConnection != 0, FALSE);
    ENSEM_CHECK_OR(dwSize > 0, FALSE);
    m_strName = strName;
    m_bHasName = true;
    if (pGUID) {
        m_GUID = *pGUID;
        m_bHasGUID = true;
    }
    m_bAvailable = bAvailable;
    const uint8_t* bytes = static_cast<const uint8_t*>(pConnection);
    // The connection is kept as opaque bytes, copied so that the caller's block can go. A pointer
    // from GetConnection holds until the next Init or the record's end.
    m_connection.assign(bytes, bytes + dwSize);
    return TRUE;
}

const char* ServiceProvider::GetName() const {
    ENSEM_CHECK_OR(m_bHasName, nullptr);
    return m_strName.c_str();
}

const void* ServiceProvider::GetConnection() const {
    ENSEM_CHECK_OR(!m_connection.empty(), nullptr);
    return m_connection.data();
}

DWORD ServiceProvider::ConnectionSize() const {
    ENSEM_CHECK(m_connection.size() > 0);
    return DWORD(m_connection.size());
}

// A session needs room for 2 to 16 players, while the current count may be 0 to 16. The two are
// not compared with each other.
BOOL Session::Init(const GUID* pGUID, const char* strName, int iMaxPlayers, int iCurrentPlayers,
                   BOOL bAvailableToJoin, BOOL bPasswordRequired) {
    ENSEM_CHECK_OR(strName, FALSE);
    ENSEM_CHECK_OR(strlen(strName), FALSE);
    ENSEM_CHECK_OR(iMaxPlayers > 1 && iMaxPlayers <= 16, FALSE);
    ENSEM_CHECK_OR(iCurrentPlayers >= 0 && iCurrentPlayers <= 16, FALSE);
    ENSEM_CHECK(bAvailableToJoin == TRUE || bAvailableToJoin == FALSE);
    ENSEM_CHECK(bPasswordRequired == TRUE || bPasswordRequired == FALSE);
    if (pGUID) {
        m_GUID = *pGUID;
        m_bHasGUID = true;
    }
    m_strName = strName;
    m_bHasName = true;
    m_iMaxPlayers = iMaxPlayers;
    m_iCurrentPlayers = iCurrentPlayers;
    m_bAvailableToJoin = bAvailableToJoin;
    m_bPasswordRequired = bPasswordRequired;
    return TRUE;
}

const GUID* Session::GetGUID() const {
    ENSEM_CHECK_OR(m_bHasGUID, nullptr);
    return &m_GUID;
}

// A null or empty name is refused and the old one stays. Pointers obtained earlier from GetName
// must not be used after a change.
void Session::SetName(const char* strNewName) {
    ENSEM_CHECK_OR(strNewName != 0, );
    ENSEM_CHECK_OR(strlen(strNewName), );
    ENSEM_CHECK(m_bHasName);
    m_strName = strNewName;
    m_bHasName = true;
}

int Session::GetMaxPlayers() const {
    ENSEM_CHECK(m_iMaxPlayers > 1 && m_iMaxPlayers <= 16);
    return m_iMaxPlayers;
}

void Session::SetMaxPlayers(int iMaxPlayers) {
    ENSEM_CHECK_OR(iMaxPlayers >= 0 && iMaxPlayers <= 16, );
    m_iMaxPlayers = iMaxPlayers;
}

int Session::GetCurrentPlayers() const {
    ENSEM_CHECK(m_iCurrentPlayers >= 0 && m_iCurrentPlayers <= 16);
    return m_iCurrentPlayers;
}

// A count outside 0 to 16 is ignored, keeping the previous one.
void Session::SetCurrentPlayers(int iCurrentPlayers) {
    ENSEM_CHECK_OR(iCurrentPlayers >= 0 && iCurrentPlayers <= 16, );
    m_iCurrentPlayers = iCurrentPlayers;
}

void Session::SetAvailableToJoin(BOOL bAvailable) {
    ENSEM_CHECK_OR(bAvailable == TRUE || bAvailable == FALSE, );
    m_bAvailableToJoin = bAvailable;
}

void Session::SetPasswordRequired(BOOL bRequired) {
    ENSEM_CHECK_OR(bRequired == TRUE || bRequired == FALSE, );
    m_bPasswordRequired = bRequired;
}

// The id is stored unchecked; only the name can make this fail.
BOOL SessionPlayer::Init(DPID dpId, const char* strName, BOOL fIsReady) {
    ENSEM_CHECK_OR(strName, FALSE);
    ENSEM_CHECK_OR(strlen(strName), FALSE);
    m_dpId = dpId;
    m_strName = strName;
    m_bHasName = true;
    m_fIsReady = fIsReady;
    return TRUE;
}

const char* SessionPlayer::GetName() const {
    ENSEM_CHECK_OR(m_bHasName, nullptr);
    return m_strName.c_str();
}

BOOL SessionPlayer::IsReady() const {
    ENSEM_CHECK(m_fIsReady == TRUE || m_fIsReady == FALSE);
    return m_fIsReady == TRUE;
}

void SessionPlayer::SetReady(BOOL fIsReady) {
    ENSEM_CHECK_OR(fIsReady == TRUE || fIsReady == FALSE, );
    m_fIsReady = fIsReady;
}

// Count and lookups happen under one hold of the lock, so the indices cannot shift between them.
// The overrides called here may take the lock again, as it is re-entrant. A null record is
// skipped, so the result can be shorter than the count.
std::vector<SessionPlayer> Qev_MultiPlayer::RemotePlayerRecords() {
    std::lock_guard<plat::CriticalSection> lock(m_critSection);
    std::vector<SessionPlayer> copies;
    const int n = RemotePlayerCount();
    for (int i = 0; i < n; ++i)
        if (SessionPlayer* p = GetRemotePlayer(i))
            copies.push_back(*p);
    return copies;
}
