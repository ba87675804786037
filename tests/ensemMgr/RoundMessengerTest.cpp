// The round messenger between transports of this process: rounds complete,
// every player reads the same sub-messages in the same order, lost and
// damaged messages are fetched again after the threshold, and messages whose
// layout does not hold are dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ensemMgr/EnsemMgr.h"
#include "ensemMgr/MultiPlayer.h"
#include "ensemMgr/RoundMessenger.h"
#include "platform/sys/Clock.h"
#include "tests/ensemMgr/SessionTestSupport.h"

namespace {

// Declared ahead because a transport keeps a reference to its hub, while the hub owns the
// transports. Deliver walks the hub's ends, so its body has to wait until Hub is complete.
struct Hub;

// One player's transport: whatever it sends lands at once in the queues of
// the others (through the hub's filter, which may drop or damage it).
class LoopTransport : public Qev_MultiPlayer {
public:
    LoopTransport(Hub& hub, DPID id) : hub_(hub) { local_.Init(id, "p", TRUE); }
    BOOL Init() override { return TRUE; }
    void Reset() override {}
    void SendMsg(CMessage* m) override { Deliver(m, 0, false); }
    void SendMsgToPlayer(CMessage* m, DPID to) override { Deliver(m, to, false); }
    void SendGuaranteedMsg(CMessage* m) override { Deliver(m, 0, true); }
    void SendGuaranteedMsgToPlayer(CMessage* m, DPID to) override { Deliver(m, to, true); }
    // Ownership passes to the caller, who must delete the message. An empty queue gives FALSE and
    // leaves *out as it was. A peek takes the message off the queue as well.
    BOOL ReceiveMsg(CMessage** out, BOOL peekOnly) override {
        if (queue.empty())
            return FALSE;
        *out = queue.front().release();
        queue.pop_front();
        (void)peekOnly;
        return TRUE;
    }
    SessionPlayer* GetLocalPlayer() override { return &local_; }
    // The host is fixed as the player with id 5, whatever ids the hub was built with.
    BOOL PlayerIsHost() override { return local_.DpId() == 5; }
    int RemotePlayerCount() override { return int(remotes.size()); }
    SessionPlayer* GetRemotePlayer(int i) override { return &remotes[size_t(i)]; }
    const char* GetPlayerName(DPID) override { return "p"; }
    int GetLatency() override { return 0; }
    BOOL LeaveGame() override { return TRUE; }
    BOOL SetGameNoJoin() override { return TRUE; }
    void SetGameState(int, int) override {}

    void Deliver(CMessage* m, DPID to, bool guaranteed);
    // Puts bytes straight into this player's queue, past the hub's filter and without counting as
    // a send. Tests use it to forge messages from any sender. CMessage::Create wants at least four
    // bytes, so callers pass no fewer.
    void Push(DPID from, std::vector<uint8_t> bytes) {
        auto msg = std::make_unique<CMessage>();
        msg->Create(from, bytes.data(), int(bytes.size()));
        queue.push_back(std::move(msg));
    }

    std::deque<std::unique_ptr<CMessage>> queue;
    std::vector<SessionPlayer> remotes;
    // Counts guaranteed sends by this player, not deliveries: one broadcast to two others adds 1.
    int guaranteedSends = 0;

private:
    Hub& hub_;
    SessionPlayer local_;
};

struct Hub {
    std::vector<std::unique_ptr<LoopTransport>> ends;
    // Called for each delivery; false drops it. May change the bytes.
    std::function<bool(DPID from, DPID to, std::vector<uint8_t>& bytes)> filter;

    // The first loop only stores the reference to this hub, so passing it during construction is
    // fine. The remotes are filled in here, before a messenger is attached, because
    // GetRemotePlayer hands out pointers into a vector that would move if it grew later.
    explicit Hub(const std::vector<DPID>& ids) {
        for (DPID id : ids)
            ends.push_back(std::make_unique<LoopTransport>(*this, id));
        for (auto& e : ends)
            for (DPID id : ids)
                if (id != e->GetLocalPlayer()->DpId()) {
                    SessionPlayer p;
                    p.Init(id, "p", TRUE);
                    e->remotes.push_back(p);
                }
    }
};

// Delivery happens inside the send call, so when SendRound returns its messages are already queued
// at the receivers. The message must be filled, since an empty one has no buffer and a length of
// -1.
void LoopTransport::Deliver(CMessage* m, DPID to, bool guaranteed) {
    guaranteedSends += guaranteed ? 1 : 0;
    const DPID from = local_.DpId();
    for (auto& e : hub_.ends) {
        const DPID id = e->GetLocalPlayer()->DpId();
        // A target of 0 means everyone but the sender. With players 1, 2 and 3, a send from 2 to 0
        // reaches 1 and 3, and a send from 2 to 3 reaches 3 alone.
        if (id == from || (to != 0 && to != id))
            continue;
        // Each receiver gets its own copy, so a filter that damages the bytes for one player
        // leaves the others' copies and the sender's message intact.
        std::vector<uint8_t> bytes(m->GetBuffer(), m->GetBuffer() + m->GetLength());
        if (hub_.filter && !hub_.filter(from, id, bytes))
            continue;
        e->Push(from, std::move(bytes));
    }
}

struct Received {
    DPID sender;
    std::string bytes;
    bool operator==(const Received&) const = default;
};

// Drains the round and keeps the order in which the messenger hands out its sub-messages. The
// bytes are copied at once, so the result does not depend on how long the messenger keeps its
// buffer.
std::vector<Received> ReadRound(RoundMessenger& rm) {
    std::vector<Received> out;
    const void* buf = nullptr;
    int size = 0;
    DPID sender = 0;
    while (rm.GetNextSubMessage(&buf, &size, &sender))
        out.push_back({sender, std::string(static_cast<const char*>(buf), size_t(size))});
    return out;
}

class RoundMessengerTest : public ::testing::Test {
protected:
    // Replaces the hub but adds to rms, so a test that calls it twice must clear rms first; the
    // old messengers would otherwise point at transports that are gone. Messenger i belongs to
    // ids[i].
    void Make(const std::vector<DPID>& ids, int threshold = 100) {
        hub = std::make_unique<Hub>(ids);
        for (auto& e : hub->ends) {
            rms.push_back(std::make_unique<RoundMessenger>());
            ASSERT_TRUE(rms.back()->Init(e.get(), threshold));
        }
    }
    // Polls every messenger until all are ready or `steps` polls pass,
    // moving the clock by `stepMs` each time.
    bool AllReady(int steps = 1, uint32_t stepMs = 0) {
        std::vector<bool> ready(rms.size(), false);
        for (int s = 0; s < steps; ++s) {
            bool all = true;
            // Every player keeps polling: a ready one still serves requests.
            for (size_t i = 0; i < rms.size(); ++i) {
                // ProcessIncoming stands on the left so that it runs even for a player already
                // marked ready. With the operands swapped, a ready player would stop answering
                // resend requests and the others could wait in vain.
                ready[i] = rms[i]->ProcessIncoming() || ready[i];
                all = all && ready[i];
            }
            if (all)
                return true;
            // The clock moves only after a pass in which somebody was not ready, so the first pass
            // runs at the current time. With the default single step, the round must be complete
            // from what is already queued.
            clock->Advance(stepMs);
        }
        return false;
    }

    // Time stands still unless a test advances it, which makes the resend threshold exact.
    plat::ScopedManualClock clock{1000};
    sessiontest::Recorder recorder;
    std::unique_ptr<Hub> hub;
    // Declared after the hub so that the messengers are destroyed before the transports they point
    // to.
    std::vector<std::unique_ptr<RoundMessenger>> rms;
};

std::string Bytes(size_t n, char c) { return std::string(n, c); }

// The values rule out simpler checksums: a plain byte sum would give 0x26 and 0xFE here, and an
// exclusive or 0x60 and 0. A null pointer is accepted with length 0 and gives 0.
TEST(RoundChecksum, KnownValues) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    const uint8_t ff[] = {0xFF, 0xFF};
    EXPECT_EQ(ensem::RoundChecksum(abc, 3), 0x67);
    EXPECT_EQ(ensem::RoundChecksum(ff, 2), 0xFF);
    EXPECT_EQ(ensem::RoundChecksum(nullptr, 0), 0);
}

TEST_F(RoundMessengerTest, ThreePlayersReadTheSameRoundsInTheSameOrder) {
    // The ids are out of order on purpose. The reading order must follow the ids (5, 7, 9) and not
    // the order of creation, or the players would not see the same sequence.
    Make({9, 5, 7});
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < rms.size(); ++i) {
            const DPID id = rms[i]->GetLocalId();
            // Player 9 queues nothing in round 2: its empty message completes the round.
            if (id == 9 && round == 2)
                continue;
            for (int k = 0; k < 3; ++k) {
                const std::string s = std::to_string(id) + ":" + std::to_string(round) + ":" + std::to_string(k);
                rms[i]->QueueSubMessage(s.data(), int(s.size()));
            }
        }
        for (auto& rm : rms)
            rm->SendRound();
        ASSERT_TRUE(AllReady()) << "round " << round;
        std::vector<Received> first = ReadRound(*rms[0]);
        // Three players with three sub-messages each make 9. In round 2 player 9 is silent, so 6
        // remain and the last one comes from player 7.
        ASSERT_EQ(first.size(), round == 2 ? 6u : 9u);
        EXPECT_EQ(first.front().sender, 5u);
        EXPECT_EQ(first.front().bytes, "5:" + std::to_string(round) + ":0");
        EXPECT_EQ(first.back().bytes, round == 2 ? "7:2:2" : "9:" + std::to_string(round) + ":2");
        for (size_t i = 1; i < rms.size(); ++i)
            EXPECT_EQ(ReadRound(*rms[i]), first) << "player " << i;
        for (auto& rm : rms)
            EXPECT_EQ(rm->GetRoundNumber(), round + 1);
    }
    EXPECT_TRUE(recorder.Checks().empty());
}

TEST_F(RoundMessengerTest, PackingFollowsThePayloadLimit) {
    struct Case {
        std::vector<size_t> sizes;
        std::vector<int> lengths; // of the messages sent
        int guaranteed;
    };
    // A sub-message costs 4 bytes for its size and a message 20 for its header. So 200 and 200
    // make 20 + 408 = 428, and the 100 goes into a second message of 20 + 104 = 124. 432 fills a
    // message alone, 20 + 436 = 456, and that case is sent guaranteed. With nothing queued, a bare
    // header of 20 still goes out.
    const Case cases[] = {
        {{}, {20}, 0},
        {{200, 200, 100}, {428, 124}, 0},
        {{432}, {456}, 1},
        {{432, 1}, {456, 25}, 1},
    };
    for (const Case& c : cases) {
        // With two ends each send has one receiver, so the filter sees each message once and can
        // stand in for a list of what was sent.
        Hub h({1, 2});
        std::vector<int> lengths;
        h.filter = [&](DPID, DPID, std::vector<uint8_t>& b) {
            lengths.push_back(int(b.size()));
            return true;
        };
        RoundMessenger a, b;
        a.Init(h.ends[0].get(), 100);
        b.Init(h.ends[1].get(), 100);
        for (size_t n : c.sizes) {
            const std::string s = Bytes(n, 'x');
            a.QueueSubMessage(s.data(), int(s.size()));
        }
        a.SendRound();
        b.SendRound();
        EXPECT_EQ(lengths.size(), c.lengths.size() + 1);
        lengths.pop_back(); // b's empty message
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(h.ends[0]->guaranteedSends, c.guaranteed);
        ASSERT_TRUE(b.ProcessIncoming());
        std::vector<Received> got = ReadRound(b);
        ASSERT_EQ(got.size(), c.sizes.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], (Received{1, Bytes(c.sizes[i], 'x')}));
    }
}

TEST_F(RoundMessengerTest, OversizedSubMessageIsRefused) {
    RoundMessenger rm;
    // One byte over the 432 that still fits a message. The refusal records a failed check and
    // leaves the queue empty.
    const std::string s = Bytes(433, 'x');
    rm.QueueSubMessage(s.data(), int(s.size()));
    // Both start at -1 so that a count of 0 proves GetStats wrote it.
    int count = -1, bytes = -1;
    rm.GetStats(&count, &bytes);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(recorder.Checks().size(), 1u);
}

// Without Init the messenger plays alone: its own message is enough to complete the round, and it
// reads that back under id 1.
TEST_F(RoundMessengerTest, WithoutTransportTheLocalPlayerIsOneAndHost) {
    RoundMessenger rm;
    EXPECT_EQ(rm.GetLocalId(), 1u);
    EXPECT_TRUE(rm.IsHost());
    rm.QueueSubMessage("hi", 2);
    rm.SendRound();
    ASSERT_TRUE(rm.ProcessIncoming());
    EXPECT_EQ(ReadRound(rm), (std::vector<Received>{{1, "hi"}}));
}

// A lost or damaged message is requested again once the threshold passes,
// and served from the sender's last two rounds.
TEST_F(RoundMessengerTest, LostAndDamagedMessagesAreFetchedAgain) {
    enum Fault { Drop, FlipBit, DropRequest };
    for (Fault fault : {Drop, FlipBit, DropRequest}) {
        // The messengers go before Make replaces the hub they are attached to. Fresh ones also
        // start their statistics at zero, which the count of checksum drops relies on.
        rms.clear();
        Make({1, 2, 3}, 100);
        int spoiled = 0;
        hub->filter = [&](DPID from, DPID to, std::vector<uint8_t>& b) {
            const bool action = b.size() >= 20 && b[0] == GAMEACTION_MSG;
            // Spoils only the first action message from 2 to 3. The counter then lets the resent
            // one through; without it the round could not complete.
            if (from == 2 && to == 3 && action && spoiled == 0) {
                ++spoiled;
                if (fault == FlipBit) {
                    // Byte 17 is the first one the checksum covers, the low byte of the
                    // sub-message's size, so 4 becomes 20. The checksum in byte 16 stays as it was
                    // and no longer matches.
                    b[17] ^= 0x10;
                    return true;
                }
                return false;
            }
            if (fault == DropRequest && b[0] == RESENDREQUEST_MSG && spoiled == 1) {
                ++spoiled; // the first request is lost too: asked again next period
                return false;
            }
            return true;
        };
        for (auto& rm : rms)
            rm->QueueSubMessage("data", 4);
        for (auto& rm : rms)
            rm->SendRound();
        // The clock has not moved since the send, so player 3 still lacks player 2's message and
        // the first pass must fail.
        EXPECT_FALSE(AllReady(1, 0));
        // The tenth pass runs 540 after the first, more than five thresholds of 100. That leaves
        // time for a second request when the first is lost too.
        ASSERT_TRUE(AllReady(10, 60)) << fault;
        const std::vector<Received> want = {{1, "data"}, {2, "data"}, {3, "data"}};
        for (auto& rm : rms)
            EXPECT_EQ(ReadRound(*rm), want);
        EXPECT_EQ(rms[2]->Statistics().badChecksumDrops, fault == FlipBit ? 1u : 0u);
        if (fault == FlipBit) {
            // The 8 is the payload: 4 bytes of size and the 4 of "data".
            EXPECT_EQ(recorder.CountTraces("Invalid checksum found, msg byte count = 8"), 1u);
        }
        // The recorder outlives the loop pass, so old traces would be counted again in the next
        // one.
        recorder.Clear();
    }
}

// Our messages are trusted no more than anyone's: a stated size that
// disagrees with the length, numbers out of range, or sub-message sizes that
// overrun the payload make the message dropped, never read.
TEST_F(RoundMessengerTest, MalformedMessagesAreDropped) {
    Make({1, 2});
    // A valid message with number 1 of 1 in bytes 8 and 9, the payload size in 12 to 15, the
    // checksum in 16 and the payload from 17. The whole is 20 plus the payload size, 28 here,
    // although the payload itself ends at byte 24. The checksum comes last because it covers the
    // payload.
    auto good = [] {
        std::vector<uint8_t> b(20 + 8, 0);
        b[0] = GAMEACTION_MSG;
        b[8] = 1;
        b[9] = 1;
        b[12] = 8;
        b[17] = 4;
        std::memcpy(&b[21], "abcd", 4);
        b[16] = ensem::RoundChecksum(&b[17], 8);
        return b;
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Where a case changes the payload or the size it covers, it works out the checksum again, so
    // the message falls for its sizes and not for a wrong checksum. In "sub-message overruns" a
    // size of 40 stands in a payload of 8. Setting byte 15 to 0x80 sets the sign bit of the stated
    // size.
    const Case cases[] = {
        {"stated size past the end", [](auto& b) { b[12] = 200; }},
        {"stated size short of the length", [](auto& b) { b[12] = 4; b[16] = ensem::RoundChecksum(&b[17], 4); }},
        {"negative stated size", [](auto& b) { b[15] = 0x80; }},
        {"shorter than the header", [](auto& b) { b.resize(12); }},
        {"message number zero", [](auto& b) { b[8] = 0; }},
        {"number above the total", [](auto& b) { b[8] = 2; }},
        {"sub-message overruns", [](auto& b) { b[17] = 40; b[16] = ensem::RoundChecksum(&b[17], 8); }},
        {"too long", [](auto& b) { b.resize(500); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good();
        c.spoil(b);
        const uint8_t* payload = b.data();
        EXPECT_FALSE(ensem::ReadGameAction(payload, b.size(), nullptr, nullptr)) << c.name;
        hub->ends[1]->Push(1, b);
    }
    // Twelve bytes is the right length for a resend request, and CheckPeerMessage accepts such a
    // one with zeros after its type. The messenger refuses it for the zero in byte 8.
    std::vector<uint8_t> zeroRequest = {RESENDREQUEST_MSG, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    hub->ends[1]->Push(1, zeroRequest);
    EXPECT_TRUE(ensem::ReadGameAction(good().data(), good().size(), nullptr, nullptr));

    rms[1]->SendRound();
    EXPECT_FALSE(rms[1]->ProcessIncoming());
    // One drop for each case and one for the request.
    EXPECT_EQ(rms[1]->Statistics().malformedDrops, std::size(cases) + 1);
    // The real message then completes the round.
    hub->ends[1]->Push(1, good());
    ASSERT_TRUE(rms[1]->ProcessIncoming());
    EXPECT_EQ(ReadRound(*rms[1]), (std::vector<Received>{{1, "abcd"}}));
    EXPECT_TRUE(recorder.Checks().empty());
}

// A game-action message of `round`, number 1 of 1, with one sub-message.
std::vector<uint8_t> ActionOf(int32_t round, const std::string& sub) {
    // Sizes are written as single bytes, so sub must have 1 to 251 bytes: 251 + 4 = 255 is the
    // most byte 12 can hold. For "y" the payload is 5 and the message 25 bytes.
    std::vector<uint8_t> payload(4 + sub.size());
    payload[0] = uint8_t(sub.size());
    std::memcpy(&payload[4], sub.data(), sub.size());
    std::vector<uint8_t> b(20 + payload.size(), 0);
    b[0] = GAMEACTION_MSG;
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8_t(uint32_t(round) >> (8 * i));
    b[8] = 1;
    b[9] = 1;
    b[12] = uint8_t(payload.size());
    std::memcpy(&b[17], payload.data(), payload.size());
    b[16] = ensem::RoundChecksum(&b[17], payload.size());
    return b;
}

TEST_F(RoundMessengerTest, MessagesOfRoundsNoPlayerCanHaveReachedAreNotKept) {
    Make({1, 2});
    rms[1]->SendRound();
    // Player 1 is one round ahead (it holds round 0 and has sent round 1);
    // a flood of later rounds is dropped.
    hub->ends[1]->Push(1, ActionOf(1, "y"));
    // The flood runs from round 3 to 1002, which makes the 1000 drops counted below. Round 2 is
    // not tried here.
    for (int32_t round = 3; round < 1003; ++round)
        hub->ends[1]->Push(1, ActionOf(round, "z"));
    // The message that completes round 0 is queued last, so a single ProcessIncoming has to work
    // through the whole flood to reach it.
    hub->ends[1]->Push(1, ActionOf(0, "x"));
    ASSERT_TRUE(rms[1]->ProcessIncoming());
    EXPECT_EQ(1000u, rms[1]->Statistics().aheadDrops);
    EXPECT_EQ(3u, rms[1]->StoredActionCount()); // round 0 of both, round 1 of player 1
    EXPECT_EQ(ReadRound(*rms[1]), (std::vector<Received>{{1, "x"}}));
    // The round ahead is read when its turn comes.
    rms[1]->SendRound();
    ASSERT_TRUE(rms[1]->ProcessIncoming());
    EXPECT_EQ(ReadRound(*rms[1]), (std::vector<Received>{{1, "y"}}));
    // A thousand drops may leave at most 8 traces, so a flood of messages cannot flood the trace
    // as well.
    EXPECT_LE(recorder.CountTraces("dropped a game action message of round"), 8u);
    EXPECT_TRUE(recorder.Checks().empty());
}

TEST_F(RoundMessengerTest, DuplicatesOldRoundsAndOtherTrafficAreSorted) {
    Make({1, 2});
    for (int round = 0; round < 3; ++round) {
        std::vector<uint8_t> copy;
        // Set anew in each round because it captures that round's copy by reference. It records
        // what player 1 sent, byte for byte, to be queued again.
        hub->filter = [&](DPID from, DPID, std::vector<uint8_t>& b) {
            if (from == 1)
                copy = b;
            return true;
        };
        rms[0]->QueueSubMessage("x", 1);
        rms[0]->SendRound();
        rms[1]->SendRound();
        hub->ends[1]->Push(1, copy); // the same message twice
        // Seven bytes are far short of a full chat message, yet the messenger sorts it by its type
        // and keeps it for GetNextOtherMessage.
        hub->ends[1]->Push(1, {CHAT_MSG, 0, 0, 0, 'h', 'i', 0});
        ASSERT_TRUE(rms[1]->ProcessIncoming());
        EXPECT_EQ(ReadRound(*rms[1]), (std::vector<Received>{{1, "x"}}));
        ASSERT_TRUE(rms[0]->ProcessIncoming());
        ReadRound(*rms[0]);
        // After the round: a copy of it is older than the next and dropped.
        hub->ends[1]->Push(1, copy);
    }
    CMessage* other = nullptr;
    int others = 0;
    // The caller owns what it is given and deletes it. When nothing is left the call sets the
    // pointer to null, so no pointer to a deleted message remains.
    while (rms[1]->GetNextOtherMessage(&other)) {
        EXPECT_TRUE(other->IsChatMessage());
        delete other;
        ++others;
    }
    EXPECT_EQ(others, 3);
    EXPECT_EQ(other, nullptr);
}

TEST_F(RoundMessengerTest, RequestsForRoundsNoLongerKeptAreIgnored) {
    Make({1, 2});
    for (int round = 0; round < 3; ++round) {
        for (auto& rm : rms)
            rm->SendRound();
        ASSERT_TRUE(AllReady());
        for (auto& rm : rms)
            ReadRound(*rm);
    }
    int served = 0;
    // Set after the three rounds, so it counts deliveries from here on. The requests are pushed
    // past the filter and do not count themselves.
    hub->filter = [&](DPID, DPID, std::vector<uint8_t>&) {
        ++served;
        return true;
    };
    for (int32_t round : {0, 1, 2}) {
        std::vector<uint8_t> req = {RESENDREQUEST_MSG, 0, 0, 0, uint8_t(round), 0, 0, 0, 255, 0, 0, 0};
        hub->ends[0]->Push(2, req);
    }
    rms[0]->SendRound();
    // The result is not looked at: player 2 has not sent this round, so it cannot complete. The
    // call is there to answer the queued requests.
    rms[0]->ProcessIncoming();
    // Current round 4: rounds 3 and 2 are kept, round 1 and 0 no longer.
    EXPECT_EQ(served, 1 + 1); // the round's own send, then round 2's message
}

TEST_F(RoundMessengerTest, LibraryKeepsOneMessengerUntilDestroyed) {
    Hub h({1, 2});
    RoundMessenger* first = GetRoundMessenger(TRUE, h.ends[0].get(), 500);
    // While a messenger exists, the transport and the threshold of a later call are ignored: the
    // id stays 1, not 2.
    RoundMessenger* again = GetRoundMessenger(TRUE, h.ends[1].get(), 900);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->GetLocalId(), 1u);
    DestroyRoundMessenger();
    // Destroying twice must do no harm. The next request then builds a new messenger, which
    // without a transport has id 1.
    DestroyRoundMessenger();
    RoundMessenger* fresh = GetRoundMessenger(FALSE, nullptr, 0);
    EXPECT_EQ(fresh->GetLocalId(), 1u);
    DestroyRoundMessenger();
    EXPECT_TRUE(recorder.Checks().empty());
}

} // namespace
