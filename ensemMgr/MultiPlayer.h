#pragma once
// The library's abstract transport and the records of what a transport found
// or joined: service providers, sessions and session players. The program
// reads the records through the transport; each owns copies of what it was
// given, and a new record is empty.
#include <cstdint>
#include <string>
#include <vector>

#include "ensemMgr/EnsemTypes.h"
#include "platform/sys/CriticalSection.h"

class CMessage;

class ServiceProvider {
public:
    BOOL Init(const char* strName, const GUID* pGUID, BOOL bAvailable, const void* pConnection, DWORD dwSize);
    const char* GetName() const;
    const GUID* GetGUID() const { return m_bHasGUID ? &m_GUID : nullptr; }
    BOOL IsAvailable() const { return m_bAvailable; }
    const void* GetConnection() const;
    DWORD ConnectionSize() const;

private:
    std::string m_strName;
    bool m_bHasName = false;
    GUID m_GUID{};
    bool m_bHasGUID = false;
    BOOL m_bAvailable = FALSE;
    std::vector<uint8_t> m_connection;
};

class Session {
public:
    BOOL Init(const GUID* pGUID, const char* strName, int iMaxPlayers, int iCurrentPlayers, BOOL bAvailableToJoin,
              BOOL bPasswordRequired);
    const GUID* GetGUID() const;
    const char* GetName() const { return m_bHasName ? m_strName.c_str() : nullptr; }
    void SetName(const char* strNewName);
    int GetMaxPlayers() const;
    void SetMaxPlayers(int iMaxPlayers);
    int GetCurrentPlayers() const;
    void SetCurrentPlayers(int iCurrentPlayers);
    BOOL IsAvailableToJoin() const { return m_bAvailableToJoin; }
    void SetAvailableToJoin(BOOL bAvailable);
    BOOL IsPasswordRequired() const { return m_bPasswordRequired; }
    void SetPasswordRequired(BOOL bRequired);
    // Of another version of the application than this program: never joined.
    BOOL IsOtherVersion() const { return m_bOtherVersion; }
    void SetOtherVersion(BOOL bOther) { m_bOtherVersion = bOther; }

private:
    GUID m_GUID{};
    bool m_bHasGUID = false;
    std::string m_strName;
    bool m_bHasName = false;
    int m_iMaxPlayers = 0;
    int m_iCurrentPlayers = 0;
    BOOL m_bAvailableToJoin = FALSE;
    BOOL m_bPasswordRequired = FALSE;
    BOOL m_bOtherVersion = FALSE;
};

class SessionPlayer {
public:
    BOOL Init(DPID dpId, const char* strName, BOOL fIsReady);
    DPID DpId() const { return m_dpId; }
    const char* GetName() const;
    BOOL IsReady() const;
    void SetReady(BOOL fIsReady);

private:
    std::string m_strName;
    bool m_bHasName = false;
    DPID m_dpId = 0;
    BOOL m_fIsReady = FALSE;
};

// The transport interface: what the exported functions forward to. Every
// operation of a transport that touches its lists, players, session or queue
// holds m_critSection (re-entrant for its owner thread) for its whole run.
class Qev_MultiPlayer {
public:
    Qev_MultiPlayer() = default;
    virtual ~Qev_MultiPlayer() = default;
    Qev_MultiPlayer(const Qev_MultiPlayer&) = delete;
    Qev_MultiPlayer& operator=(const Qev_MultiPlayer&) = delete;

    virtual BOOL Init() = 0;
    virtual void Reset() = 0;
    virtual void SendMsg(CMessage* pMessage) = 0;
    virtual void SendMsgToPlayer(CMessage* pMessage, DPID toPlayerId) = 0;
    virtual BOOL ReceiveMsg(CMessage** pMessage, BOOL peekOnly) = 0;
    virtual void SendGuaranteedMsg(CMessage* pMessage) = 0;
    virtual void SendGuaranteedMsgToPlayer(CMessage* pMessage, DPID toPlayerId) = 0;
    virtual SessionPlayer* GetLocalPlayer() = 0;
    virtual BOOL PlayerIsHost() = 0;
    virtual int RemotePlayerCount() = 0;
    // The record stays valid until the session is left, even when the
    // player leaves meanwhile; RemotePlayerRecords gives copies instead.
    virtual SessionPlayer* GetRemotePlayer(int i) = 0;
    // Copies of the remote players' records, taken together under the lock:
    // the receive thread may add or remove players between two calls.
    virtual std::vector<SessionPlayer> RemotePlayerRecords();
    virtual const char* GetPlayerName(DPID id) = 0;
    virtual int GetLatency() = 0;
    virtual BOOL LeaveGame() = 0;
    virtual BOOL SetGameNoJoin() = 0;
    virtual void SetGameState(int state, int value) = 0;

protected:
    plat::CriticalSection m_critSection;
};
