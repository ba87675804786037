#pragma once
// CMessage: the one message object that crosses the library's boundary both
// ways. A sender fills one with bytes (its own, or one of the library's
// message kinds) and hands it to a send; every received message, game
// traffic and the session's notifications alike, arrives as one. A message
// is filled exactly once and owns its copy of the bytes.
//
// Every filled message starts with a 32-bit little-endian type word: for a
// system message the session's notification code, for any other the
// message type. So a message is at least 4 bytes long; shorter ones are
// refused, as is text that would lack its terminating zero.
#include <cstddef>
#include <cstdint>

#include "ensemMgr/EnsemTypes.h"

// The library's own message kinds (first word of a non-system message).
enum EnsemMessageType : int32_t {
    CHAT_MSG = 1,
    READY_MSG = 2,
    START_MSG = 3,
    KICK_MSG = 4,
    NOTREADY_MSG = 5,
    GAMEACTION_MSG = 6,
    RESENDREQUEST_MSG = 7,
    SPECIALCHAT_MSG = 8,
};

// Notification codes of system messages (first word).
enum EnsemSystemCode : uint32_t {
    DPSYS_CREATEPLAYERORGROUP = 0x3,
    DPSYS_DESTROYPLAYERORGROUP = 0x5,
    DPSYS_SESSIONLOST = 0x31,
    DPSYS_HOST = 0x101,
    DPSYS_SETSESSIONDESC = 0x104,
};

constexpr int kChatTextSize = 80;
constexpr int kChatMsgSize = 84;
constexpr int kSpecialChatNameSize = 25;
constexpr int kSpecialChatTextSize = 1000;
constexpr int kSpecialChatNameOffset = 8;
constexpr int kSpecialChatTextOffset = 33;
constexpr int kSpecialChatMsgSize = 1036;
constexpr int kGameActionHeaderSize = 20;
constexpr int kResendRequestSize = 12;

class Qev_DirectPlay;

class CMessage {
public:
    CMessage();
    virtual ~CMessage();
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    virtual DWORD FromPlayerId() const;
    virtual BOOL Create(DPID fromPlayerId, const void* pBuf, int iBufLen);
    virtual BOOL CreateSpecialChatMsg(const char* strChat, const char* strName, int value);
    virtual BOOL CreateChatMsg(DPID fromPlayerId, const char* strChat);
    virtual BOOL CreateReadyMsg(DPID fromPlayerId);
    virtual BOOL CreateNotReadyMsg(DPID fromPlayerId);
    virtual BOOL CreateStartMsg(DPID fromPlayerId);
    virtual BOOL CreateKickMsg(DPID fromPlayerId);
    virtual int GetLength() const;
    virtual unsigned char* GetBuffer() const;
    virtual BOOL IsSystemMessage() const;
    virtual DWORD GetSystemType() const;
    virtual BOOL IsPlayerAddedMsg() const;
    virtual BOOL IsPlayerDeletedMsg() const;
    virtual BOOL IsSessionLostMsg() const;
    virtual BOOL IsHostMsg() const;
    virtual BOOL IsNonSystemMessage() const;
    virtual int GetNonSystemType() const;
    virtual BOOL IsChatMessage() const;
    virtual BOOL IsReadyMessage() const;
    virtual BOOL IsNotReadyMessage() const;
    virtual BOOL IsKickMessage() const;
    virtual BOOL IsStartMessage() const;
    virtual CMessage* Duplicate() const;
    virtual void AssertValid() const;

    // Only the session library makes system messages.
    BOOL CreateSystemMessage(const void* pBuf, int iBufLen);

private:
    bool Filled() const;
    uint32_t FirstWord() const;
    BOOL CreateType(DPID fromPlayerId, int32_t type);

    unsigned char* m_pMessageBuf;
    int32_t m_iMessageLen;
    DWORD m_fromPlayerId;
    BOOL m_bSystemMessage;
};

namespace ensem {
// Checks a peer's message against the layout its first word names (the
// library's kinds 1-8; other words are the program's own and pass if at
// least the type word is there). False with `why` set when it must be dropped.
bool CheckPeerMessage(const uint8_t* bytes, size_t size, const char** why);
} // namespace ensem
