#pragma once
// Qev_Gavot: the transport over the maker's online game service. The service
// lives in two outside libraries loaded by name at run time (the validation
// library and the service library); the service calls this transport back
// (one object per process, reached through m_pThis) with game messages,
// special chat and players joining and leaving, and the transport turns
// them into messages on its queue.
#include <cstdint>
#include <vector>

#include "ensemMgr/Message.h"
#include "ensemMgr/MessageQueue.h"
#include "ensemMgr/MultiPlayer.h"
#include "ensemMgr/OnlineService.h"
#include "platform/sys/SharedLibrary.h"

class Qev_Gavot : public Qev_MultiPlayer {
public:
    Qev_Gavot();
    ~Qev_Gavot() override;

    BOOL Init() override;
    void Reset() override;
    void SendMsg(CMessage* pMessage) override;
    void SendMsgToPlayer(CMessage* pMessage, DPID toPlayerId) override;
    BOOL ReceiveMsg(CMessage** pMessage, BOOL peekOnly) override;
    void SendGuaranteedMsg(CMessage* pMessage) override;
    void SendGuaranteedMsgToPlayer(CMessage* pMessage, DPID toPlayerId) override;
    SessionPlayer* GetLocalPlayer() override { return m_pLocalPlayer; }
    BOOL PlayerIsHost() override;
    int RemotePlayerCount() override;
    SessionPlayer* GetRemotePlayer(int i) override;
    const char* GetPlayerName(DPID id) override;
    // The service gives no latency of its own.
    int GetLatency() override { return -1; }
    BOOL LeaveGame() override;
    BOOL SetGameNoJoin() override;
    void SetGameState(int state, int value) override;

    // Validates the installation and connects; `iReason` says why not:
    // 0 something missing or refused by validation, 1 validation asked to
    // restart, 2 the service refused.
    virtual BOOL Connect(int* iReason);
    // Polled after Connect: TRUE once settled, with `bConnected` set when in.
    virtual BOOL CheckConnectStatus(BOOL* bConnected);
    virtual BOOL GetHostIPAddress(uint32_t* pIPAddress);
    virtual BOOL ResolveEntryPoints();

    size_t QueuedCount();

private:
    static void OnGameMessage(const void* bytes, int sender, int length);
    static void OnSpecialChat(const char* text, GavotName name, int value);
    static void OnPlayerJoined();
    static void OnPlayerLeft(int player);
    // The service dropped this program's player: the session is lost.
    static void OnLocalPlayerDisconnected(int player);
    static Qev_Gavot* m_pThis;

    void BuildPlayerList();
    void Queue(CMessage* pMessage);
    void Send(CMessage* pMessage, int toPlayer, bool guaranteed);
    void InvalidVersion();

    BOOL m_bInited = FALSE;
    uint8_t m_connectBlock[16] = {};
    uint32_t m_connectValue1 = 0;
    uint32_t m_connectValue2 = 0;
    ensem::MessageQueue m_messageQueue;
    std::vector<SessionPlayer*> m_remotePlayerArray;
    SessionPlayer* m_pLocalPlayer = nullptr;

    plat::SharedLibrary m_validateLib;
    plat::SharedLibrary m_gavotLib;
    PFN_VeskValidate lpfnVeskValidate = nullptr;
    PFN_InitializeDLL lpfnInitializeDLL = nullptr;
    PFN_Void lpfnCloseDLL = nullptr, lpfnTellMeGameConnected = nullptr, lpfnRecvUDPMessage = nullptr;
    PFN_Hide lpfnHideGatheringPlace = nullptr, lpfnHideGameChat = nullptr;
    PFN_ShowGatheringPlace lpfnShowGatheringPlace = nullptr;
    PFN_Void lpfnShowGameChat = nullptr, lpfnGetMyPlayerNumber = nullptr, lpfnFreeGameMessageBuffer = nullptr;
    PFN_TellMeMessage lpfnTellMeGameMessReceived = nullptr;
    PFN_TellMeSpecialChat lpfnTellMeSpecialChatReceived = nullptr;
    PFN_TellMeUDP lpfnTellMeUDPReceived = nullptr;
    PFN_GetNumberOfPlayers lpfnGetNumberOfPlayers = nullptr;
    PFN_GetPlayerXName lpfnGetPlayerXName = nullptr;
    PFN_TellMeLeft lpfnTellMePlayerLeftGame = nullptr;
    PFN_TellMeJoined lpfnTellMePlayerJoined = nullptr;
    PFN_Void lpfnGetNewPlayersIndex = nullptr;
    PFN_ActivateNewPlayerX lpfnActivateNewPlayerX = nullptr;
    PFN_TellMeDisconnected lpfnTellMeUserDisconnected = nullptr;
    PFN_Void lpfnCheckGameConnectStatus = nullptr, lpfnGameClose = nullptr;
    PFN_Send lpfnSendTCPMessage = nullptr, lpfnSendUDPMessage = nullptr;
    PFN_SendPoint lpfnSendTCPPointMessage = nullptr, lpfnSendUDPPointMessage = nullptr;
    PFN_SetGameState lpfnSetGameState = nullptr;
    PFN_GetUDPPlayerData lpfnGetUDPPlayerData = nullptr;
};
