#pragma once
// Qev_DirectPlay: the transport of service type 0, over our session layer
// (platform/dplay) in the place of DirectPlay. It lists the connection
// types, opens the LAN one, scans, creates and joins sessions, keeps the
// local and remote player records and the attached session's record, sends,
// and runs the receive thread that moves every message for the local player
// into its first-in, first-out queue as CMessages.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ensemMgr/Message.h"
#include "ensemMgr/MessageQueue.h"
#include "ensemMgr/MultiPlayer.h"
#include "platform/dplay/Session.h"

namespace plat {
class Event;
class Thread;
} // namespace plat

// A COM-port address: five 32-bit values from the serial tables.
struct EnsemComPortAddress {
    DWORD port;
    DWORD baudRate;
    DWORD stopBits;
    DWORD parity;
    DWORD flowControl;
};
static_assert(sizeof(EnsemComPortAddress) == 20);

enum SerialSettingKind { SERIAL_COMPORT = 0, SERIAL_BAUDRATE = 1, SERIAL_STOPBITS = 2, SERIAL_PARITY = 3, SERIAL_FLOWCONTROL = 4 };

class Qev_DirectPlay : public Qev_MultiPlayer {
public:
    Qev_DirectPlay();
    ~Qev_DirectPlay() override;

    BOOL Init() override;
    void Reset() override;
    void SendMsg(CMessage* pMessage) override;
    void SendMsgToPlayer(CMessage* pMessage, DPID toPlayerId) override;
    BOOL ReceiveMsg(CMessage** pMessage, BOOL peekOnly) override;
    void SendGuaranteedMsg(CMessage* pMessage) override;
    void SendGuaranteedMsgToPlayer(CMessage* pMessage, DPID toPlayerId) override;
    SessionPlayer* GetLocalPlayer() override;
    BOOL PlayerIsHost() override;
    int RemotePlayerCount() override;
    SessionPlayer* GetRemotePlayer(int i) override;
    const char* GetPlayerName(DPID id) override;
    int GetLatency() override;
    BOOL LeaveGame() override;
    BOOL SetGameNoJoin() override;
    // Host only: the session takes newcomers again (after SetGameNoJoin).
    virtual BOOL SetGameJoinable();
    // Host only: ends the session for another player; every member hears
    // that it is gone.
    virtual BOOL DropRemotePlayer(DPID id);
    // Whether the attached session was lost (the host went without a
    // successor, or dropped this machine's player).
    virtual BOOL SessionIsLost();
    void SetGameState(int state, int value) override;

    virtual int ServiceProviderCount();
    virtual ServiceProvider* GetServiceProvider(int i);
    virtual BOOL InitServiceProvider(ServiceProvider* pProvider);
    virtual BOOL InitServiceProviderByName(const char* strName);
    virtual BOOL InitializeConnection(const void* pConnection);
    virtual BOOL IsConnectionEstablished();
    virtual BOOL ResetConnection();
    virtual BOOL GetSerialSetting(int iIndex, int iKind, char* strDataString, DWORD* dwDataValue);
    virtual int ComPortsCount();
    virtual int BaudRateCount();
    virtual int StopBitsCount();
    virtual int ParityCount();
    virtual int FlowControlCount();
    virtual BOOL LoadModemStrings();
    virtual int ModemStringCount();
    virtual const char* GetModemString(int i);
    virtual BOOL CreateModemConnection(void** ppConnection, const char* strModem, const char* strPhone);
    virtual BOOL CreateTCPIPConnection(void** ppConnection, const char* strAddress);
    virtual BOOL CreateSerialConnection(void** ppConnection, const EnsemComPortAddress* pAddress);
    virtual void FreeConnection(void* pConnection);
    virtual int SessionCount();
    virtual BOOL ScanSessions(BOOL* pbUserCancelled);
    virtual Session* GetSession(int i);
    virtual BOOL CreateNewSession(const char* strSessionName, int iMaxPlayers, const char* strLocalPlayerName,
                                  BOOL bAutoReady, const char* strPassword);
    virtual BOOL JoinPrivateSession(const GUID* pSessionGUID, const char* strPassword,
                                    const char* strLocalPlayerName, BOOL bAutoReady);
    virtual BOOL JoinSession(const GUID* pSessionGUID, const char* strLocalPlayerName, BOOL bAutoReady);
    virtual void DetachSession();
    virtual Session* GetAttachedSession();
    virtual Session* FindSession(const GUID* pSessionGUID);
    virtual BOOL ScanSessionsEx(DWORD* pResult);
    virtual BOOL CreateNewSessionEx(DWORD* pResult, const char* strSessionName, int iMaxPlayers,
                                    const char* strLocalPlayerName, BOOL bAutoReady, const char* strPassword);
    virtual BOOL AllRemotePlayersReady();
    virtual BOOL SetPlayerReady(DPID id, BOOL bReady);
    virtual BOOL RefreshPlayers();

    // The application id under which sessions are made and found.
    static GUID m_appGUID;
    // The version of the application's own messages: sessions of another
    // version are listed as such and never joined.
    static std::atomic<DWORD> m_appVersion;
    // What the session layer answered the last join (Ok when it joined).
    dplay::Error LastJoinError() const { return m_lastJoinError; }

    // Reports a failed call of the session layer: a trace line, or a box.
    static void DisplayDPError(dplay::Error error, const char* file, int line, bool traceOnly);
    // The name of an error as the library's reports give it.
    static const char* ErrorName(dplay::Error error);

    // How many messages wait in the queue (for tests).
    size_t QueuedCount();
    // The session layer under this transport (for tests), null before Init.
    dplay::Session* Layer() { return m_dp3A.get(); }

private:
    BOOL DoScan(BOOL* pbUserCancelled, DWORD* pResult);
    BOOL DoCreate(DWORD* pResult, const char* strSessionName, int iMaxPlayers, const char* strLocalPlayerName,
                  BOOL bAutoReady, const char* strPassword);
    BOOL DoJoin(const GUID* pSessionGUID, const char* strPassword, const char* strLocalPlayerName,
                BOOL bAutoReady, const char* joinFailed, const char* playerFailed);
    BOOL CreateLocalPlayer(const char* strLocalPlayerName, BOOL bAutoReady);
    void DestroyLocalPlayerAndClose();
    void Send(CMessage* pMessage, DPID to, bool guaranteed);
    void StartReceiveThread();
    void StopReceiveThread();
    void ReceiveThread();
    // Keeps the player and session records up to date; false for a notice
    // that changes nothing and is not passed on.
    bool HandleSystemMessage(CMessage& message, const dplay::Incoming& incoming);
    void DeleteQueue();
    void DeleteScannedSessions();
    void DeleteRemotePlayers();
    bool AppGuidSet() const;
    dplay::Config LayerConfig() const;

    std::vector<uint8_t> m_receiveBuf; // kept for the size the last message needed
    std::unique_ptr<dplay::Session> m_dp3A;
    BOOL m_bInited = FALSE;
    int m_iLatency = -1;
    BOOL m_bIsHost = FALSE;
    ensem::MessageQueue m_messageQueue;
    std::vector<ServiceProvider*> m_serviceProviderArray;
    std::vector<Session*> m_sessionArray;
    std::vector<SessionPlayer*> m_remotePlayerArray;
    // Records of players who left while attached, freed with the others.
    std::vector<SessionPlayer*> m_goneRemotePlayers;
    Session* m_pAttachedSession = nullptr;
    SessionPlayer* m_pLocalPlayer = nullptr;
    std::atomic<bool> m_bStopReceive{false};
    plat::Event* m_pStopReceiveEvent = nullptr;
    plat::Event* m_pDirectPlayEvent = nullptr;
    std::unique_ptr<plat::Thread> m_receiveThread;
    std::vector<std::string> m_modemStringArray;
    BOOL m_bConnectionEstablished = FALSE;
    std::atomic<bool> m_bSessionLost{false};
    dplay::Error m_lastJoinError = dplay::Error::Ok;
};
