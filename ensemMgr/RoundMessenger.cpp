/*
 * Exchanges game actions in numbered rounds, so that a round is read only once every listed
 * player's messages for it are there. QueueSubMessage collects bytes, SendRound packs and sends
 * them and stores a copy of the local player's messages, and ProcessIncoming sorts arrivals and
 * asks again for what is late. Then GetNextSubMessage hands out the round until it answers FALSE,
 * which discards it. The calls must keep that order: after SendRound the round being read is the
 * current number minus one, and sending again before it is drained would shift that number.
 */
#include "ensemMgr/RoundMessenger.h"

#include <algorithm>
#include <cstring>

#include "ensemMgr/Check.h"
#include "ensemMgr/MultiPlayer.h"
#include "platform/dplay/Diagnostics.h"
#include "platform/sys/Clock.h"

namespace {

// The payload starts right after the checksum at byte 16, yet the message is 20 bytes longer than
// the payload. The last three bytes are therefore zero padding.
constexpr int kPayloadOffset = 17;

// Reads byte by byte because the address need not be aligned: sub-message sizes inside a payload
// start at offset 17.
int32_t ReadI32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void WriteI32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

// The bytes of one game-action message (numbers filled in later).
std::vector<uint8_t> GameActionBytes(int32_t round, uint8_t num, uint8_t total, const std::vector<uint8_t>& payload) {
    // Bytes 10 and 11 and the three after the payload stay zero from this fill.
    std::vector<uint8_t> b(payload.size() + kGameActionHeaderSize, 0);
    WriteI32(&b[0], GAMEACTION_MSG);
    WriteI32(&b[4], round);
    b[8] = num;
    b[9] = total;
    WriteI32(&b[12], int32_t(payload.size()));
    b[16] = ensem::RoundChecksum(payload.data(), payload.size());
    if (!payload.empty())
        std::memcpy(&b[kPayloadOffset], payload.data(), payload.size());
    return b;
}

// Stored order: round (signed), sender (unsigned), message number.
bool OrdersBefore(int32_t r1, DPID s1, uint8_t n1, int32_t r2, DPID s2, uint8_t n2) {
    // The array's sort by round lets RoundComplete and DiscardRound stop early. Ordering by sender
    // and number next makes the reading order independent of the order of arrival.
    if (r1 != r2)
        return r1 < r2;
    if (s1 != s2)
        return s1 < s2;
    return n1 < n2;
}

RoundMessenger* pRoundMessenger = nullptr;

} // namespace

namespace ensem {

// Adds each byte's index before the XOR, so that order counts: 1, 2, 3 gives 1 ^ 3 ^ 5 = 7, while
// 2, 1, 3 gives 2 ^ 2 ^ 5 = 5. The sums wrap at 256, and an empty payload gives 0.
uint8_t RoundChecksum(const uint8_t* bytes, size_t n) {
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum ^= uint8_t(bytes[i] + i);
    return sum;
}

// Walks a chain of 4-byte sizes, each followed by its bytes. With byteSize 38, size 10 at offset 0
// leads to size 20 at 14, which ends at exactly 38. An empty payload is valid and gives no parts.
// The parts point into the payload, and out is written only on success.
bool SplitSubMessages(const uint8_t* payload, int32_t byteSize,
                      std::vector<std::pair<const uint8_t*, int32_t>>* out) {
    std::vector<std::pair<const uint8_t*, int32_t>> parts;
    int32_t offset = 0;
    while (offset < byteSize) {
        if (byteSize - offset < 4)
            return false;
        const int32_t size = ReadI32(payload + offset);
        offset += 4;
        // Compares with the bytes left instead of adding size to offset, which a huge stated size
        // could overflow.
        if (size <= 0 || size > byteSize - offset)
            return false;
        parts.emplace_back(payload + offset, size);
        offset += size;
    }
    if (out)
        *out = std::move(parts);
    return true;
}

// Accepts a message only if length, type, stated size, numbers, checksum and sub-messages all
// agree. On success the header's payload points into the given bytes, so it is valid only as long
// as they are; on failure out is untouched.
bool ReadGameAction(const uint8_t* bytes, size_t size, GameActionHeader* out, const char** why) {
    const char* dummy = nullptr;
    // Binds to the caller's pointer or to the dummy, so the refusals below can assign without
    // testing for null.
    const char*& reason = why ? *why : dummy;
    if (size < size_t(kGameActionHeaderSize) || size > size_t(kMaxGameActionMsgSize)) {
        reason = "game action message of a wrong length";
        return false;
    }
    if (ReadI32(bytes) != GAMEACTION_MSG) {
        reason = "not a game action message";
        return false;
    }
    GameActionHeader h;
    h.round = ReadI32(bytes + 4);
    h.msgNum = bytes[8];
    h.totalMsgs = bytes[9];
    h.byteSize = ReadI32(bytes + 12);
    h.checksum = bytes[16];
    h.payload = bytes + kPayloadOffset;
    // This must precede the checksum, which reads byteSize bytes. A stated size of 38 requires a
    // message of exactly 58.
    if (h.byteSize < 0 || h.byteSize > kGameActionPayloadSize || size_t(h.byteSize) + kGameActionHeaderSize != size) {
        reason = "game action message whose stated size disagrees with its length";
        return false;
    }
    // Messages count from 1, so number 0 is refused along with any number above the total.
    if (h.round < 0 || h.totalMsgs == 0 || h.totalMsgs > kMaxMsgsPerRound || h.msgNum == 0 || h.msgNum > h.totalMsgs) {
        reason = "game action message with numbers out of range";
        return false;
    }
    if (RoundChecksum(h.payload, size_t(h.byteSize)) != h.checksum) {
        reason = "game action message with a bad checksum";
        return false;
    }
    if (!SplitSubMessages(h.payload, h.byteSize, nullptr)) {
        reason = "game action message whose sub-messages overrun it";
        return false;
    }
    if (out)
        *out = h;
    return true;
}

// Number 0 is refused here, as messages count from 1. Whether the round is still held is decided
// by ProcessIncoming.
bool ReadResendRequest(const uint8_t* bytes, size_t size, int32_t* round, uint8_t* msgNum, const char** why) {
    const char* dummy = nullptr;
    const char*& reason = why ? *why : dummy;
    if (size != size_t(kResendRequestSize) || ReadI32(bytes) != RESENDREQUEST_MSG) {
        reason = "resend request of a wrong length";
        return false;
    }
    const int32_t r = ReadI32(bytes + 4);
    if (r < 0 || bytes[8] == 0) {
        reason = "resend request with numbers out of range";
        return false;
    }
    if (round)
        *round = r;
    if (msgNum)
        *msgNum = bytes[8];
    return true;
}

} // namespace ensem

// Frees every message still held, sent or received. The transport is only borrowed and stays
// alive.
RoundMessenger::~RoundMessenger() {
    for (CMessage* m : m_outMsgArray)
        delete m;
    for (CMessage* m : m_sentLastRound)
        delete m;
    for (CMessage* m : m_sentRoundBefore)
        delete m;
    for (CMessage* m : m_otherMsgs)
        delete m;
    for (Stored& s : m_inActionMsgArray)
        delete s.msg;
    m_pSMP = nullptr;
}

// A null transport is accepted and means playing alone. The threshold is compared with millisecond
// clock readings and must lie between 1 and 5000.
BOOL RoundMessenger::Init(Qev_MultiPlayer* pSMP, int iMsgResendThreshold) {
    ENSEM_CHECK(m_pSMP == 0);
    ENSEM_CHECK(m_iMsgResendThreshold == 0);
    ENSEM_CHECK_OR(iMsgResendThreshold > 0 && iMsgResendThreshold <= 5000, FALSE);
    m_pSMP = pSMP;
    m_iMsgResendThreshold = iMsgResendThreshold;
    return TRUE;
}

// Copies the bytes, so the caller's buffer is free on return. They wait here until the next
// SendRound.
void RoundMessenger::QueueSubMessage(const void* pBuf, int iBufSize) {
    ENSEM_CHECK_OR(pBuf, );
    ENSEM_CHECK_OR(iBufSize > 0, );
    ENSEM_CHECK_OR(iBufSize <= kMaxSubMessageSize, );
    SubMessage sub;
    sub.bytes.assign(static_cast<const uint8_t*>(pBuf), static_cast<const uint8_t*>(pBuf) + iBufSize);
    m_outSubMsgArray.push_back(std::move(sub));
}

DPID RoundMessenger::GetLocalId() {
    // Without a transport the player is 1, because 0 has other uses: Send takes it as no
    // particular recipient, and GetNextSubMessage reports it at the end of a round.
    if (!m_pSMP)
        return 1;
    // The bound transport's local player: with several transports in one
    // process only the bound one names this messenger's player.
    SessionPlayer* p = m_pSMP->GetLocalPlayer();
    ENSEM_CHECK_OR(p, 0);
    return p->DpId();
}

BOOL RoundMessenger::IsHost() { return m_pSMP ? m_pSMP->PlayerIsHost() : TRUE; }

// Counts what waits for the next SendRound, without the 4-byte size words that Pack adds.
void RoundMessenger::GetStats(int* iSubMsgCount, int* iTotalByteCount) const {
    ENSEM_CHECK_OR(iSubMsgCount != 0, );
    ENSEM_CHECK_OR(iTotalByteCount != 0, );
    *iSubMsgCount = int(m_outSubMsgArray.size());
    int bytes = 0;
    for (const SubMessage& s : m_outSubMsgArray)
        bytes += int(s.bytes.size());
    *iTotalByteCount = bytes;
}

// Fills payloads in queue order and opens a new one when the next sub-message does not fit, so
// none is split across messages. Sub-messages of 10 and 20 bytes sharing a payload take 14 + 24 =
// 38 bytes.
void RoundMessenger::Pack() {
    ENSEM_CHECK(m_outSubMsgArray.size() > 0);
    ENSEM_CHECK(m_outMsgArray.size() == 0);
    std::vector<std::vector<uint8_t>> payloads(1);
    for (const SubMessage& sub : m_outSubMsgArray) {
        // The extra 4 is the size word written in front of each sub-message.
        if (payloads.back().size() + sub.bytes.size() + 4 > size_t(kGameActionPayloadSize))
            payloads.emplace_back();
        std::vector<uint8_t>& p = payloads.back();
        const size_t at = p.size();
        p.resize(at + 4 + sub.bytes.size());
        WriteI32(&p[at], int32_t(sub.bytes.size()));
        std::memcpy(&p[at + 4], sub.bytes.data(), sub.bytes.size());
    }
    m_outSubMsgArray.clear();
    ENSEM_CHECK(payloads.size() < 255);
    const DPID local = GetLocalId();
    const uint8_t total = uint8_t(std::min<size_t>(payloads.size(), kMaxMsgsPerRound));
    for (size_t i = 0; i < total; ++i) {
        const std::vector<uint8_t> b = GameActionBytes(m_lCurrentRoundNumber, uint8_t(i + 1), total, payloads[i]);
        CMessage* m = new CMessage;
        m->Create(local, b.data(), int(b.size()));
        m_outMsgArray.push_back(m);
    }
}

// Size alone picks the kind of send, and player 0 selects the call without a recipient. The
// message stays with the messenger: SendRound duplicates it afterwards and keeps it for resends.
void RoundMessenger::Send(CMessage* pMessage, DPID toPlayer) {
    const int len = pMessage->GetLength();
    if (len <= kMaxNonGuaranteedMsgSize) {
        if (toPlayer)
            m_pSMP->SendMsgToPlayer(pMessage, toPlayer);
        else
            m_pSMP->SendMsg(pMessage);
        ++m_stats.plainSends;
        m_stats.plainBytes += uint32_t(len);
    } else {
        dplay::Trace("This is a big message of %d bytes, so we're going to send it guaranteed\n", len);
        if (toPlayer)
            m_pSMP->SendGuaranteedMsgToPlayer(pMessage, toPlayer);
        else
            m_pSMP->SendGuaranteedMsg(pMessage);
        ++m_stats.guaranteedSends;
        m_stats.guaranteedBytes += uint32_t(len);
    }
}

// Closes the current round: sends its messages, stores copies as if they had been received, and
// advances the number.
void RoundMessenger::SendRound() {
    ENSEM_CHECK(m_outMsgArray.size() == 0);
    if (!m_outSubMsgArray.empty())
        Pack();
    if (m_outMsgArray.empty()) {
        // Every player sends at least one message a round, so that the
        // others can tell that the round is complete.
        const std::vector<uint8_t> b = GameActionBytes(m_lCurrentRoundNumber, 1, 1, {});
        CMessage* m = new CMessage;
        m->Create(GetLocalId(), b.data(), int(b.size()));
        m_outMsgArray.push_back(m);
    }
    for (CMessage* m : m_outMsgArray) {
        if (m_pSMP)
            Send(m, 0);
        // The local player's messages take the same path as remote ones, so RoundComplete and the
        // reading order treat them alike. StoreAction owns the duplicate.
        StoreAction(m->Duplicate());
    }
    ++m_lCurrentRoundNumber;
    // Two sent rounds are kept for resend requests. The older one is freed first, since the move
    // then overwrites its pointers.
    for (CMessage* m : m_sentRoundBefore)
        delete m;
    m_sentRoundBefore = std::move(m_sentLastRound);
    m_sentLastRound = std::move(m_outMsgArray);
    // A moved-from vector has no guaranteed content, and the next SendRound expects this one
    // empty.
    m_outMsgArray.clear();
}

// Takes ownership: the message is either inserted in sorted position or deleted. Storing it keeps
// its buffer alive, which the parsed header's payload pointer needs.
void RoundMessenger::StoreAction(CMessage* pMessage) {
    ENSEM_CHECK_OR(pMessage, );
    Stored s;
    s.msg = pMessage;
    const char* why = nullptr;
    if (!ensem::ReadGameAction(pMessage->GetBuffer(), size_t(pMessage->GetLength()), &s.head, &why)) {
        // A damaged payload is fetched again through a resend request; any
        // other fault in the layout is dropped the same way.
        if (pMessage->GetLength() >= kGameActionHeaderSize &&
            std::strcmp(why, "game action message with a bad checksum") == 0) {
            dplay::Trace("AddToActionMsgArray() - Invalid checksum found, msg byte count = %d",
                         ReadI32(pMessage->GetBuffer() + 12));
            ++m_stats.badChecksumDrops;
        } else {
            dplay::Trace("RoundMessenger: dropped a %s\n", why);
            ++m_stats.malformedDrops;
        }
        delete pMessage;
        return;
    }
    const DPID sender = pMessage->FromPlayerId();
    size_t at = 0;
    // One pass looks for duplicates and for the insertion point. A duplicate has the same sort
    // key, so it is met before the loop can stop.
    for (; at < m_inActionMsgArray.size(); ++at) {
        const Stored& o = m_inActionMsgArray[at];
        const DPID os = o.msg->FromPlayerId();
        if (o.head.round == s.head.round && os == sender) {
            if (o.head.totalMsgs != s.head.totalMsgs) {
                // A sender states one total per round; a message that
                // disagrees cannot be placed in the round.
                dplay::Trace("RoundMessenger: dropped a game action message with a disagreeing total\n");
                ++m_stats.malformedDrops;
                delete pMessage;
                return;
            }
            if (o.head.msgNum == s.head.msgNum) {
                delete pMessage; // a resent message that had arrived after all
                return;
            }
        }
        if (OrdersBefore(s.head.round, sender, s.head.msgNum, o.head.round, os, o.head.msgNum))
            break;
    }
    // A later message of the same sender and round may still disagree.
    for (size_t j = at; j < m_inActionMsgArray.size(); ++j) {
        const Stored& o = m_inActionMsgArray[j];
        if (o.head.round != s.head.round)
            break;
        if (o.msg->FromPlayerId() == sender && o.head.totalMsgs != s.head.totalMsgs) {
            dplay::Trace("RoundMessenger: dropped a game action message with a disagreeing total\n");
            ++m_stats.malformedDrops;
            delete pMessage;
            return;
        }
    }
    m_inActionMsgArray.insert(m_inActionMsgArray.begin() + ptrdiff_t(at), s);
}

// Empties the transport's queue, then reports whether the round last sent can be read. The check
// refuses a call made before the first SendRound.
BOOL RoundMessenger::ProcessIncoming() {
    const int32_t lRoundToProcess = m_lCurrentRoundNumber - 1;
    ENSEM_CHECK_OR(lRoundToProcess >= 0, FALSE);
    CMessage* pMessage = nullptr;
    while (m_pSMP && m_pSMP->ReceiveMsg(&pMessage, FALSE) && pMessage) {
        ++m_stats.received;
        m_stats.receivedBytes += uint32_t(pMessage->GetLength());
        const int len = pMessage->GetLength();
        const uint8_t* b = pMessage->GetBuffer();
        // System messages get -1, because their codes share the number range of the message kinds;
        // they end up among the other messages.
        const int32_t type = (len >= 4 && !pMessage->IsSystemMessage()) ? ReadI32(b) : -1;
        if (type == GAMEACTION_MSG) {
            // The 64-bit type keeps the sum with kMaxRoundsAhead from overflowing. A message too
            // short to hold a round number counts as round 0 and reaches StoreAction, which drops
            // it as malformed.
            const int64_t round = len >= 8 ? ReadI32(b + 4) : 0;
            // Rounds before the one being read are finished, so a late resend for them has no
            // further use.
            if (len >= 8 && round < lRoundToProcess) {
                delete pMessage;
            } else if (round > int64_t(lRoundToProcess) + kMaxRoundsAhead) {
                // No player gets further ahead than that: it sends a round
                // only once it holds everyone's previous one, ours included.
                // What lies beyond would only pile up.
                ++m_stats.aheadDrops;
                uint32_t held = 0;
                if (m_dropTraces.Allow(plat::TimeGetTime(), &held))
                    dplay::Trace("RoundMessenger: dropped a game action message of round %d while reading round %d "
                                 "(%u more not shown)\n",
                                 int(round), int(lRoundToProcess), held);
                delete pMessage;
            } else {
                StoreAction(pMessage);
            }
        } else if (type == RESENDREQUEST_MSG) {
            int32_t round = 0;
            uint8_t num = 0;
            const char* why = nullptr;
            if (!ensem::ReadResendRequest(b, size_t(len), &round, &num, &why)) {
                dplay::Trace("RoundMessenger: dropped a %s\n", why);
                // Only the two kept rounds can be served: with current number 5, these are 4 and
                // 3.
                ++m_stats.malformedDrops;
            } else if (m_lCurrentRoundNumber - round == 1 || m_lCurrentRoundNumber - round == 2) {
                ServeResend(round, num, pMessage->FromPlayerId());
            }
            delete pMessage;
        } else {
            m_otherMsgs.push_back(pMessage);
        }
        // Clears the pointer, which by now is deleted or stored elsewhere, so the loop's null test
        // cannot see an old value.
        pMessage = nullptr;
    }
    if (!m_inSubMsgArray.empty())
        return m_bNextRoundReady = TRUE; // moved already and still being read
    m_bNextRoundReady = FALSE;
    if (RoundComplete(lRoundToProcess)) {
        MoveSubMessages(lRoundToProcess);
        m_bNextRoundReady = TRUE;
    }
    return m_bNextRoundReady;
}

// Tallies the round's distinct messages for each player the transport lists now, plus the local
// one, and compares them with the stated totals. Players no longer listed are not waited for. When
// the wait is overdue, it also sends the resend requests.
bool RoundMessenger::RoundComplete(int32_t lRound) {
    const uint32_t now = plat::TimeGetTime();
    if (!m_bProgressSet) {
        m_bProgressSet = true;
        m_lastProgressMs = now;
    }
    struct Check {
        DPID id = 0;
        uint8_t total = 0;
        uint8_t actual = 0;
        std::vector<bool> have = std::vector<bool>(256, false);
    };
    std::vector<Check> checks;
    if (m_pSMP) {
        const int n = m_pSMP->RemotePlayerCount();
        for (int i = 0; i < n; ++i) {
            SessionPlayer* p = m_pSMP->GetRemotePlayer(i);
            if (p) {
                checks.emplace_back();
                checks.back().id = p->DpId();
            }
        }
    }
    // The local player goes last, and the loop below recognises it by that position. Its messages
    // were stored by SendRound, so a gap there is a fault and not something to request.
    checks.emplace_back();
    checks.back().id = GetLocalId();
    for (const Stored& s : m_inActionMsgArray) {
        if (s.head.round > lRound)
            break;
        if (s.head.round != lRound)
            continue;
        for (Check& c : checks) {
            if (c.id == s.msg->FromPlayerId() && !c.have[s.head.msgNum]) {
                c.total = s.head.totalMsgs;
                ++c.actual;
                c.have[s.head.msgNum] = true;
            }
        }
    }
    bool complete = true;
    bool requested = false;
    // Unsigned subtraction stays right when the clock wraps. With a threshold of 200 and progress
    // at 1000, requests go out from 1201 on.
    const bool overdue = m_pSMP && now - m_lastProgressMs > uint32_t(m_iMsgResendThreshold);
    for (size_t i = 0; i < checks.size(); ++i) {
        const Check& c = checks[i];
        if (c.actual > 0 && c.actual == c.total)
            continue;
        complete = false;
        if (i + 1 == checks.size())
            ENSEM_FAIL("checkArray[i].m_ucTotalMsgs == checkArray[i].m_ucActualMsgs");
        else if (overdue) {
            RequestResend(c.id, lRound, c.total, c.have);
            requested = true;
        }
    }
    // Restarting the clock after a request spaces the repeats by another full threshold instead of
    // sending them at every call.
    if (complete || requested)
        m_lastProgressMs = now;
    return complete;
}

// Without any message from the player the total is unknown, so the whole round is requested.
// Otherwise each gap gets its own request: total 3 with 1 and 3 present asks for 2 alone.
void RoundMessenger::RequestResend(DPID player, int32_t lRound, uint8_t total, const std::vector<bool>& have) {
    auto request = [&](uint8_t num) {
        uint8_t b[kResendRequestSize] = {};
        WriteI32(b, RESENDREQUEST_MSG);
        WriteI32(b + 4, lRound);
        b[8] = num;
        CMessage msg;
        msg.Create(GetLocalId(), b, kResendRequestSize);
        m_pSMP->SendMsgToPlayer(&msg, player);
    };
    if (total == 0) {
        request(kResendWholeRound);
        return;
    }
    for (int i = 1; i <= total; ++i)
        if (!have[size_t(i)])
            request(uint8_t(i));
}

void RoundMessenger::ServeResend(int32_t lRound, uint8_t msgNum, DPID requester) {
    const std::vector<CMessage*>& sent = m_lCurrentRoundNumber - lRound == 1 ? m_sentLastRound : m_sentRoundBefore;
    for (CMessage* m : sent) {
        // Byte 8 holds the message number, as GameActionBytes wrote it.
        const uint8_t num = m->GetBuffer()[8];
        if (msgNum == kResendWholeRound || num == msgNum)
            Send(m, requester);
    }
}

// Copies the round's parts out in stored order, so they no longer depend on the messages. The
// split needs no test here, because ReadGameAction already passed the same payload.
void RoundMessenger::MoveSubMessages(int32_t lRound) {
    ENSEM_CHECK(m_inSubMsgArray.size() == 0);
    for (const Stored& s : m_inActionMsgArray) {
        if (s.head.round != lRound)
            continue;
        std::vector<std::pair<const uint8_t*, int32_t>> parts;
        ensem::SplitSubMessages(s.head.payload, s.head.byteSize, &parts);
        for (const auto& [p, n] : parts) {
            SubMessage sub;
            sub.bytes.assign(p, p + n);
            sub.sender = s.msg->FromPlayerId();
            m_inSubMsgArray.push_back(std::move(sub));
        }
    }
    m_iInSubMsgArrayIndex = 0;
}

// The returned bytes belong to the messenger and stay valid until the call that answers FALSE,
// which clears them. A round without sub-messages gives FALSE at once and is discarded just the
// same.
BOOL RoundMessenger::GetNextSubMessage(const void** ppBuf, int* iBufSize, DPID* playerId) {
    ENSEM_CHECK_OR(ppBuf != 0, FALSE);
    ENSEM_CHECK_OR(iBufSize != 0, FALSE);
    ENSEM_CHECK_OR(playerId != 0, FALSE);
    ENSEM_CHECK_OR(m_bNextRoundReady == TRUE, FALSE);
    if (m_iInSubMsgArrayIndex < m_inSubMsgArray.size()) {
        const SubMessage& s = m_inSubMsgArray[m_iInSubMsgArrayIndex++];
        *ppBuf = s.bytes.data();
        *iBufSize = int(s.bytes.size());
        *playerId = s.sender;
        return TRUE;
    }
    *ppBuf = nullptr;
    *iBufSize = 0;
    *playerId = 0;
    m_bNextRoundReady = FALSE;
    m_iInSubMsgArrayIndex = 0;
    DiscardRound(m_lCurrentRoundNumber - 1);
    return FALSE;
}

// The array is sorted by round, so removing from the front is enough, and messages of later rounds
// stay for their turn. Clearing the sub-messages is what lets ProcessIncoming look at a new round.
void RoundMessenger::DiscardRound(int32_t lRound) {
    while (!m_inActionMsgArray.empty() && m_inActionMsgArray.front().head.round <= lRound) {
        delete m_inActionMsgArray.front().msg;
        m_inActionMsgArray.erase(m_inActionMsgArray.begin());
    }
    m_inSubMsgArray.clear();
}

// Hands over the oldest message that is neither a game action nor a resend request; the caller
// must delete it.
BOOL RoundMessenger::GetNextOtherMessage(CMessage** pMessage) {
    ENSEM_CHECK_OR(pMessage, FALSE);
    if (m_otherMsgs.empty()) {
        *pMessage = nullptr;
        return FALSE;
    }
    *pMessage = m_otherMsgs.front();
    m_otherMsgs.pop_front();
    return TRUE;
}

// The first call creates the one shared messenger and decides its setup. Later calls return it and
// ignore their arguments.
RoundMessenger* GetRoundMessenger(BOOL bInit, Qev_MultiPlayer* pSMP, int resendThresholdMs) {
    if (pRoundMessenger)
        return pRoundMessenger;
    pRoundMessenger = new RoundMessenger;
    if (bInit) {
        const BOOL ok = pRoundMessenger->Init(pSMP, resendThresholdMs);
        ENSEM_CHECK(ok);
    }
    return pRoundMessenger;
}

// Clearing the pointer lets the next GetRoundMessenger start afresh; pointers obtained before are
// no longer valid.
void DestroyRoundMessenger() {
    delete pRoundMessenger;
    pRoundMessenger = nullptr;
}
