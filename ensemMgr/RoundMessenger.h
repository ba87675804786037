#pragma once
// RoundMessenger: a lock-step exchange over a bound transport, offered to any
// program through GetRoundMessenger (the game has its own). Each round every
// player queues small sub-messages and sends them packed into game-action
// messages; once a player holds every player's messages of the round it
// hands out all the round's sub-messages in an order that is the same on
// every machine (sender id ascending, then message number, then queue
// order). Missing messages are asked for again after a threshold and served
// from the last two rounds the sender sent.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "ensemMgr/EnsemTypes.h"
#include "ensemMgr/Message.h"
#include "platform/sys/RateLimit.h"

class Qev_MultiPlayer;

constexpr int kMaxNonGuaranteedMsgSize = 450;
constexpr int kGameActionPayloadSize = 436;
constexpr int kMaxSubMessageSize = kGameActionPayloadSize - 4;
// The 17-byte header, the payload and three zero bytes: at most 456.
constexpr int kMaxGameActionMsgSize = kGameActionPayloadSize + kGameActionHeaderSize;
constexpr int kMaxMsgsPerRound = 254;
// A resend request for every message of the round.
constexpr uint8_t kResendWholeRound = 255;
// How many rounds beyond the one being read a received message may be: a
// player runs at most one round ahead of the others.
constexpr int kMaxRoundsAhead = 2;

namespace ensem {

// A game-action message read from its bytes: the header fields and where its
// payload lies.
struct GameActionHeader {
    int32_t round = 0;
    uint8_t msgNum = 0;
    uint8_t totalMsgs = 0;
    int32_t byteSize = 0;
    uint8_t checksum = 0;
    const uint8_t* payload = nullptr;
};

// The 8-bit damage check over a payload: xor of (byte[i] + i) mod 256.
uint8_t RoundChecksum(const uint8_t* bytes, size_t n);

// Reads a game-action message. False with `why` when it cannot be used: too
// short or long, a stated size that disagrees with its length, numbers out
// of range, a bad checksum, or sub-message sizes that overrun the payload.
bool ReadGameAction(const uint8_t* bytes, size_t size, GameActionHeader* out, const char** why);

// Splits a payload that ReadGameAction accepted into its sub-messages.
// False (and nothing given) when a size overruns the payload.
bool SplitSubMessages(const uint8_t* payload, int32_t byteSize,
                      std::vector<std::pair<const uint8_t*, int32_t>>* out);

// Reads a resend request: its round and wanted number (1..254 or 255).
bool ReadResendRequest(const uint8_t* bytes, size_t size, int32_t* round, uint8_t* msgNum, const char** why);

} // namespace ensem

class RoundMessenger {
public:
    struct Stats {
        uint32_t guaranteedSends = 0, guaranteedBytes = 0;
        uint32_t plainSends = 0, plainBytes = 0;
        uint32_t received = 0, receivedBytes = 0;
        uint32_t badChecksumDrops = 0;
        // Ours: messages dropped because their layout did not hold.
        uint32_t malformedDrops = 0;
        // Messages of rounds further ahead than any player can be.
        uint32_t aheadDrops = 0;
    };

    RoundMessenger() = default;
    virtual ~RoundMessenger();
    RoundMessenger(const RoundMessenger&) = delete;
    RoundMessenger& operator=(const RoundMessenger&) = delete;

    virtual BOOL Init(Qev_MultiPlayer* pSMP, int iMsgResendThreshold);
    virtual void QueueSubMessage(const void* pBuf, int iBufSize);
    virtual void SendRound();
    virtual BOOL ProcessIncoming();
    virtual BOOL GetNextSubMessage(const void** ppBuf, int* iBufSize, DPID* playerId);
    virtual BOOL GetNextOtherMessage(CMessage** pMessage);
    virtual int32_t GetRoundNumber() const { return m_lCurrentRoundNumber; }
    virtual BOOL IsHost();
    virtual DPID GetLocalId();
    virtual void GetStats(int* iSubMsgCount, int* iTotalByteCount) const;

    const Stats& Statistics() const { return m_stats; }
    // Game-action messages stored for the round being read and later ones.
    size_t StoredActionCount() const { return m_inActionMsgArray.size(); }

private:
    struct SubMessage {
        std::vector<uint8_t> bytes;
        DPID sender = 0;
    };
    // One stored game-action message with its header read once.
    struct Stored {
        CMessage* msg = nullptr;
        ensem::GameActionHeader head;
    };

    void Pack();
    void StoreAction(CMessage* pMessage);
    bool RoundComplete(int32_t lRound);
    void RequestResend(DPID player, int32_t lRound, uint8_t total, const std::vector<bool>& have);
    void ServeResend(int32_t lRound, uint8_t msgNum, DPID requester);
    void MoveSubMessages(int32_t lRound);
    void DiscardRound(int32_t lRound);
    void Send(CMessage* pMessage, DPID toPlayer);

    Stats m_stats;
    Qev_MultiPlayer* m_pSMP = nullptr;
    int m_iMsgResendThreshold = 0;
    std::vector<SubMessage> m_outSubMsgArray;
    std::vector<CMessage*> m_outMsgArray;
    std::vector<CMessage*> m_sentLastRound;
    std::vector<CMessage*> m_sentRoundBefore;
    int32_t m_lCurrentRoundNumber = 0;
    BOOL m_bNextRoundReady = FALSE;
    std::deque<CMessage*> m_otherMsgs;
    std::vector<Stored> m_inActionMsgArray;
    std::vector<SubMessage> m_inSubMsgArray;
    // Each messenger keeps its own read position and time of last progress,
    // so that several in one process do not disturb one another.
    size_t m_iInSubMsgArrayIndex = 0;
    bool m_bProgressSet = false;
    uint32_t m_lastProgressMs = 0;
    // Trace lines of messages dropped for their round: a few a period.
    plat::RateLimit m_dropTraces{8, 10000};
};

// The library's one round messenger: made on first use (and initialised with
// the transport and threshold when bInit); later calls give it unchanged.
ENSEM_EXPORT RoundMessenger* GetRoundMessenger(BOOL bInit, Qev_MultiPlayer* pSMP, int resendThresholdMs);
ENSEM_EXPORT void DestroyRoundMessenger();
