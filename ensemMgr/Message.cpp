/*
 * Builds, holds and classifies the messages that pass between players. The chat and signal
 * builders lay out their bytes in a local buffer and hand them to Create, which copies them to the
 * heap; CreateSystemMessage makes its own copy and is the one place that raises the system flag.
 * The type tests combine that flag with the first word, because the two numberings overlap.
 * CheckPeerMessage works on raw bytes instead of a CMessage and demands the sizes and terminators
 * that the builders here produce.
 */
#include "ensemMgr/Message.h"

#include <cstring>
#include <vector>

#include "ensemMgr/Check.h"

namespace {
// Shifts rather than copies memory, so the bytes are little-endian on any host: 0x0102 is written
// as 02 01 00 00.
void PutWord(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// Looks at n bytes and no further, so it can test a text field whose terminator may be absent,
// where strlen would run on.
bool HasZero(const uint8_t* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }
} // namespace

// A null buffer with length -1 marks an unfilled message. Create and CreateSystemMessage demand
// exactly this pair, which is what limits a message to one filling.
CMessage::CMessage() : m_pMessageBuf(nullptr), m_iMessageLen(-1), m_fromPlayerId(0), m_bSystemMessage(FALSE) {}

CMessage::~CMessage() { delete[] m_pMessageBuf; }

bool CMessage::Filled() const { return m_pMessageBuf != nullptr && m_iMessageLen > 0; }

// An unfilled message gives 0xFFFFFFFF, which equals none of the listed kinds or codes, so a type
// test cannot match it by accident.
uint32_t CMessage::FirstWord() const {
    if (!Filled() || m_iMessageLen < 4)
        return 0xFFFFFFFFu;
    const unsigned char* p = m_pMessageBuf;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Zero is the answer for an unfilled message, and also the sender stored for system messages and
// special chat.
DWORD CMessage::FromPlayerId() const {
    ENSEM_CHECK_OR(m_pMessageBuf != 0, 0);
    ENSEM_CHECK_OR(m_iMessageLen > 0, 0);
    ENSEM_CHECK(!IsSystemMessage());
    return m_fromPlayerId;
}

// All checks come before the first write, so a refused call changes nothing. The caller keeps pBuf
// and may reuse it on return.
BOOL CMessage::Create(DPID fromPlayerId, const void* pBuf, int iBufLen) {
    ENSEM_CHECK_OR(m_pMessageBuf == 0, FALSE);
    ENSEM_CHECK_OR(m_iMessageLen == -1, FALSE);
    ENSEM_CHECK_OR(pBuf, FALSE);
    ENSEM_CHECK_OR(iBufLen > 0, FALSE);
    // Every reader takes the type word first: a message too short to hold
    // it would be read past its end.
    ENSEM_CHECK_OR(iBufLen >= 4, FALSE);
    m_fromPlayerId = fromPlayerId;
    m_pMessageBuf = new unsigned char[size_t(iBufLen)];
    std::memcpy(m_pMessageBuf, pBuf, size_t(iBufLen));
    m_iMessageLen = iBufLen;
    m_bSystemMessage = FALSE;
    return TRUE;
}

// Follows the steps of Create, but stores sender 0 and sets the flag that makes the first word a
// notification code.
BOOL CMessage::CreateSystemMessage(const void* pBuf, int iBufLen) {
    ENSEM_CHECK_OR(m_pMessageBuf == 0, FALSE);
    ENSEM_CHECK_OR(m_iMessageLen == -1, FALSE);
    ENSEM_CHECK_OR(pBuf, FALSE);
    ENSEM_CHECK_OR(iBufLen >= 4, FALSE);
    m_fromPlayerId = 0;
    m_pMessageBuf = new unsigned char[size_t(iBufLen)];
    std::memcpy(m_pMessageBuf, pBuf, size_t(iBufLen));
    m_iMessageLen = iBufLen;
    m_bSystemMessage = TRUE;
    return TRUE;
}

// Layout: type at 0, value at 4, name at 8 (25 bytes), text at 33 (1000 bytes), ending at 1033 of
// 1036. With the terminators, a name holds at most 24 characters and a text 999.
BOOL CMessage::CreateSpecialChatMsg(const char* strChat, const char* strName, int value) {
    ENSEM_CHECK_OR(strChat, FALSE);
    ENSEM_CHECK_OR(strlen(strChat), FALSE);
    ENSEM_CHECK_OR(strName, FALSE);
    ENSEM_CHECK_OR(strlen(strName), FALSE);
    // The fields keep their terminating zero, so readers may treat them as
    // C strings.
    ENSEM_CHECK_OR(strlen(strChat) < size_t(kSpecialChatTextSize), FALSE);
    ENSEM_CHECK_OR(strlen(strName) < size_t(kSpecialChatNameSize), FALSE);
    // The zero fill matters: the copies below leave out the terminators, so the untouched bytes
    // after each string end it.
    std::vector<unsigned char> msg(kSpecialChatMsgSize, 0);
    PutWord(&msg[0], SPECIALCHAT_MSG);
    PutWord(&msg[4], uint32_t(value));
    std::memcpy(&msg[kSpecialChatNameOffset], strName, strlen(strName));
    std::memcpy(&msg[kSpecialChatTextOffset], strChat, strlen(strChat));
    return Create(0, msg.data(), int(msg.size()));
}

// The full 84 bytes go out however short the text is, because CheckPeerMessage accepts a chat
// message only at that size. The text may have up to 79 characters.
BOOL CMessage::CreateChatMsg(DPID fromPlayerId, const char* strChat) {
    ENSEM_CHECK_OR(strChat, FALSE);
    ENSEM_CHECK_OR(strlen(strChat), FALSE);
    ENSEM_CHECK_OR(strlen(strChat) < size_t(kChatTextSize), FALSE);
    unsigned char msg[kChatMsgSize] = {};
    PutWord(msg, CHAT_MSG);
    std::memcpy(msg + 4, strChat, strlen(strChat));
    return Create(fromPlayerId, msg, kChatMsgSize);
}

// A signal is its type word alone; the sender travels beside the bytes, not in them.
BOOL CMessage::CreateType(DPID fromPlayerId, int32_t type) {
    unsigned char msg[4];
    PutWord(msg, uint32_t(type));
    return Create(fromPlayerId, msg, 4);
}

BOOL CMessage::CreateReadyMsg(DPID fromPlayerId) { return CreateType(fromPlayerId, READY_MSG); }
BOOL CMessage::CreateNotReadyMsg(DPID fromPlayerId) { return CreateType(fromPlayerId, NOTREADY_MSG); }
BOOL CMessage::CreateStartMsg(DPID fromPlayerId) { return CreateType(fromPlayerId, START_MSG); }
BOOL CMessage::CreateKickMsg(DPID fromPlayerId) { return CreateType(fromPlayerId, KICK_MSG); }

int CMessage::GetLength() const {
    ENSEM_CHECK_OR(m_pMessageBuf != 0, -1);
    ENSEM_CHECK_OR(m_iMessageLen > 0, -1);
    return m_iMessageLen;
}

// The message still owns these bytes: the pointer dies with it and must not be freed by the
// caller.
unsigned char* CMessage::GetBuffer() const {
    ENSEM_CHECK_OR(m_pMessageBuf != 0, nullptr);
    ENSEM_CHECK_OR(m_iMessageLen > 0, nullptr);
    return m_pMessageBuf;
}

BOOL CMessage::IsSystemMessage() const {
    ENSEM_CHECK_OR(m_pMessageBuf != 0, FALSE);
    ENSEM_CHECK_OR(m_iMessageLen > 0, FALSE);
    return m_bSystemMessage;
}

DWORD CMessage::GetSystemType() const {
    ENSEM_CHECK_OR(IsSystemMessage(), 0);
    return FirstWord();
}

// The flag test is essential here: first word 3 is a new player in a system message but KICK_MSG
// otherwise, and 5 is likewise both a departure and NOTREADY_MSG.
BOOL CMessage::IsPlayerAddedMsg() const { return Filled() && m_bSystemMessage && FirstWord() == DPSYS_CREATEPLAYERORGROUP; }
BOOL CMessage::IsPlayerDeletedMsg() const { return Filled() && m_bSystemMessage && FirstWord() == DPSYS_DESTROYPLAYERORGROUP; }
BOOL CMessage::IsSessionLostMsg() const { return Filled() && m_bSystemMessage && FirstWord() == DPSYS_SESSIONLOST; }
BOOL CMessage::IsHostMsg() const { return Filled() && m_bSystemMessage && FirstWord() == DPSYS_HOST; }

BOOL CMessage::IsNonSystemMessage() const { return !IsSystemMessage(); }

// An unfilled message also ends at -1, since FirstWord's 0xFFFFFFFF becomes that as an int.
int CMessage::GetNonSystemType() const {
    ENSEM_CHECK_OR(IsNonSystemMessage(), -1);
    return int(FirstWord());
}

// Each use defines one member function. Unlike the system tests above, which quietly answer FALSE,
// these report an unfilled message through the checks.
#define ENSEM_TYPE_TEST(name, type)                                    \
    BOOL CMessage::name() const {                                      \
        ENSEM_CHECK_OR(m_pMessageBuf != 0, FALSE);                     \
        ENSEM_CHECK_OR(m_iMessageLen > 0, FALSE);                      \
        return !m_bSystemMessage && FirstWord() == uint32_t(type);     \
    }
ENSEM_TYPE_TEST(IsChatMessage, CHAT_MSG)
ENSEM_TYPE_TEST(IsReadyMessage, READY_MSG)
ENSEM_TYPE_TEST(IsNotReadyMessage, NOTREADY_MSG)
ENSEM_TYPE_TEST(IsKickMessage, KICK_MSG)
ENSEM_TYPE_TEST(IsStartMessage, START_MSG)
#undef ENSEM_TYPE_TEST

CMessage* CMessage::Duplicate() const {
    // The result has its own buffer, so either object can be deleted first; the caller owns it. An
    // unfilled source gives an unfilled result.
    CMessage* pMessage = new CMessage;
    ENSEM_CHECK(pMessage);
    if (Filled())
        pMessage->Create(m_fromPlayerId, m_pMessageBuf, m_iMessageLen);
    return pMessage;
}

void CMessage::AssertValid() const {
    ENSEM_CHECK(m_pMessageBuf != 0);
    ENSEM_CHECK(m_iMessageLen > 0);
}

namespace ensem {

bool CheckPeerMessage(const uint8_t* p, size_t n, const char** why) {
    auto refuse = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!p || n < 4)
        return refuse("shorter than its type word");
    const uint32_t type = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    switch (type) {
    case CHAT_MSG:
        // The size must be settled before the terminator search, which reads all 80 text bytes
        // after the type word.
        if (n != size_t(kChatMsgSize))
            return refuse("a chat message of the wrong size");
        if (!HasZero(p + 4, kChatTextSize))
            return refuse("chat text without its terminator");
        break;
    case READY_MSG:
    case START_MSG:
    case KICK_MSG:
    case NOTREADY_MSG:
        if (n != 4)
            return refuse("a signal message of the wrong size");
        break;
    case GAMEACTION_MSG:
        // Only the header's presence is settled here; ReadGameAction checks the numbers, the
        // checksum and the sub-messages.
        if (n < size_t(kGameActionHeaderSize))
            return refuse("a game-action message shorter than its header");
        break;
    case RESENDREQUEST_MSG:
        if (n != size_t(kResendRequestSize))
            return refuse("a resend request of the wrong size");
        break;
    case SPECIALCHAT_MSG:
        if (n != size_t(kSpecialChatMsgSize))
            return refuse("a special chat message of the wrong size");
        if (!HasZero(p + kSpecialChatNameOffset, kSpecialChatNameSize) ||
            !HasZero(p + kSpecialChatTextOffset, kSpecialChatTextSize))
            return refuse("special chat text without its terminator");
        break;
    default:
        break;
    }
    if (why)
        *why = nullptr;
    return true;
}

} // namespace ensem
