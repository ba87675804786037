/*
 * Each outgoing transmission is written once as a metapacket, put in the history under
 * transmissionCounter and sent to all, so a later resend can repeat the same bytes. On the way in,
 * Receive drains the network through ParseMetapacket, which widens the 16-bit numbers, checks them
 * and queues the packets, and then hands out one packet per call. A cycle is set up first with
 * SetMessageToAll and the quit or observer flags, and SendCycle then sends it and clears them.
 * Sending also raises sentCycles, which limits how far ahead a peer's numbers may lie.
 */
#include "net/PacketIO.h"

#include <algorithm>
#include <string>

#include "foundation/Assert.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "net/Metapacket.h"
#include "net/NetworkIO.h"

// --- PlayerPacket -----------------------------------------------------------------

PlayerPacket::PlayerPacket(int cycle, int player) : player(player), cycle(cycle) {
    ASSERT(cycle >= 0);
    ASSERT(player >= 0 && player < 16);
}

PlayerPacket::PlayerPacket(int cycle, int player, const uint8_t* buffer, int count)
    : player(player), cycle(cycle) {
    ASSERT(cycle >= 0);
    ASSERT(player >= 0 && player < 16);
    ASSERT(count > 0);
    ASSERT(buffer != NULL);
    data.assign(buffer, buffer + count);
}

// An empty packet takes the short constructor because the buffer one asserts a count above zero.
// The distributed flag is not carried over, so a clone starts out as undistributed.
std::unique_ptr<PlayerPacket> PlayerPacket::Clone() const {
    if (data.empty())
        return std::make_unique<PlayerPacket>(cycle, player);
    return std::make_unique<PlayerPacket>(cycle, player, data.data(), int(data.size()));
}

// --- SinglePacketIOPeerToPeer ---------------------------------------------------------

SinglePacketIOPeerToPeer::SinglePacketIOPeerToPeer(NetworkIO& network, int universeCount)
    : network(network), universeCount(universeCount) {}

// Returns the number the packet will travel under: SendCycle uses the counter as it stands and
// moves it on only after sending. The slot must be empty, so there is one call per SendCycle.
int SinglePacketIOPeerToPeer::SetMessageToAll(const PlayerPacket& packet) {
    ASSERT(messageToAll == nullptr);
    messageToAll = packet.Clone();
    return transmissionCounter;
}

// The slot stays taken until SendCycle or Reset clears it, so a second message for the same player
// before then trips the assertion.
int SinglePacketIOPeerToPeer::SetPlayerMessage(const PlayerPacket& packet, int playerNum) {
    ASSERT(playerNum >= 0 && playerNum < MaxPlayers);
    ASSERT(playerMessages[playerNum] == nullptr);
    ASSERT(playerNum != network.LocalPlayerNum());
    playerMessages[playerNum] = packet.Clone();
    return transmissionCounter;
}

void SinglePacketIOPeerToPeer::SubmitQuit() {
    ASSERT(submitQuitMessage == false);
    submitQuitMessage = true;
}

void SinglePacketIOPeerToPeer::SubmitObserver() {
    ASSERT(submitObserverMessage == false);
    submitObserverMessage = true;
}

// Only the first section carries the transmission number, since one number covers the whole
// metapacket. Cycle and transmission numbers go out as their low 16 bits, so cycle 65537 is
// written as 1 and the receiver's extender restores the rest.
std::vector<uint8_t> SinglePacketIOPeerToPeer::WriteMetapacket(int nullCycleCount, const PlayerPacket& packet) {
    ASSERT(nullCycleCount >= 0);
    const int local = network.LocalPlayerNum();
    ASSERT(local < 16);
    // A packet larger than a length field can say does not fit a metapacket.
    ASSERT(packet.Size() <= metapacket::MAX_LENGTH);
    metapacket::Writer writer(local);
    writer.Data(packet.GetData(), std::min(packet.Size(), metapacket::MAX_LENGTH), true,
                uint16_t(transmissionCounter & 0xFFFF), true, uint16_t(packet.CycleNum() & 0xFFFF));
    // The empty cycles follow the packet's own: cycle 40 with nullCycleCount 2 gives sections for
    // 40, 41 and 42.
    for (int k = 1; k <= nullCycleCount; ++k)
        writer.Data(nullptr, 0, false, 0, true, uint16_t((packet.CycleNum() + k) & 0xFFFF));
    if (submitQuitMessage)
        writer.Extended(metapacket::QUIT);
    if (submitObserverMessage)
        writer.Extended(metapacket::OBSERVER);
    return writer.Finish();
}

// The history gets the exact bytes sent, filed under the number written inside them, so transNum
// must be the one the metapacket was built with.
void SinglePacketIOPeerToPeer::StoreAndSend(const std::vector<uint8_t>& bytes, int transNum) {
    history.Store(bytes.data(), int(bytes.size()), transNum);
    network.SendToAll(bytes.data(), int(bytes.size()), MessengerType);
}

// Needs a packet from SetMessageToAll, even an empty one, and sends it with nullCycleCount empty
// cycles after it under a single transmission number.
void SinglePacketIOPeerToPeer::SendCycle(int nullCycleCount) {
    ASSERT(messageToAll != nullptr);
    ASSERT(nullCycleCount >= 0);
    ASSERT(askingResend.empty());
    StoreAndSend(WriteMetapacket(nullCycleCount, *messageToAll), transmissionCounter);
    // One past the last cycle covered: packet cycle 40 with two empty cycles gives 43. The maximum
    // keeps the value from ever moving back.
    sentCycles = std::max(sentCycles, messageToAll->CycleNum() + nullCycleCount + 1);
    submitQuitMessage = submitObserverMessage = false;
    messageToAll.reset();
    for (auto& p : playerMessages)
        p.reset();
    askingResend.clear();
    // Moves on last, because the metapacket and its history entry must both bear the old value.
    transmissionCounter += 1;
}

// Keeps the list free of duplicates and of requests to the local player, and stops it at 99
// entries. The player number is used later as an array index, hence the range check.
bool SinglePacketIOPeerToPeer::AskResend(int transNum, int playerNum) {
    ASSERT(playerNum >= 0 && playerNum < MaxPlayers);
    if (int(askingResend.size()) >= 99 || playerNum == network.LocalPlayerNum())
        return false;
    for (const auto& a : askingResend)
        if (a.first == transNum && a.second == playerNum)
            return false;
    DebugTrace("-> Askingr transNum: %d  playerNum: %d listSize: %d\n", transNum, playerNum,
               int(askingResend.size()));
    askingResend.emplace_back(transNum, playerNum);
    return true;
}

// The tracker decides what is due, and AskResend filters its answer. All requests go into one
// metapacket: asking player 3 for 12 and 13 and player 5 for 12 makes three entries, sent once to
// player 3 and once to player 5. Each receiver skips the entries that name another player.
void SinglePacketIOPeerToPeer::SendResendRequests(int gameCycle, int delay) {
    ASSERT(askingResend.empty());
    for (const ReceivedTracker::Request& r :
         tracker.BuildResendRequests(gameCycle, delay, RealTime().GetTime(), network.Participants()))
        AskResend(r.transNum, r.player);
    if (askingResend.empty())
        return;
    std::vector<metapacket::ResendEntry> entries;
    for (const auto& a : askingResend)
        entries.push_back({a.second, uint16_t(a.first & 0xFFFF)});
    metapacket::Writer writer(network.LocalPlayerNum());
    writer.ResendRequest(entries);
    const std::vector<uint8_t> bytes = writer.Finish();
    // Each player asked gets the whole list once.
    bool sent[MaxPlayers] = {};
    for (const auto& a : askingResend) {
        if (sent[a.second])
            continue;
        sent[a.second] = true;
        network.SendTo(bytes.data(), int(bytes.size()), a.second, MessengerType);
        TheNetworkStats().CountResendRequest();
    }
    askingResend.clear();
}

// Announces empty cycles from beginCycle on under one transmission number: beginCycle 50 with
// count 3 covers 50, 51 and 52 and raises sentCycles to at least 53. No packet may be waiting in
// messageToAll, since that would belong to a cycle of its own. A pending quit or observer notice
// is not written here and waits for the next SendCycle.
int SinglePacketIOPeerToPeer::SendFastForward(int beginCycle, int count) {
    ASSERT(beginCycle >= 0);
    ASSERT(count > 0 && count < 128);
    ASSERT(messageToAll == nullptr);
    Trace(0, "Sending fast forward for %d cycles, on game cycle %d, transNum: %d\n", count, beginCycle,
          transmissionCounter);
    metapacket::Writer writer(network.LocalPlayerNum());
    writer.Data(nullptr, 0, true, uint16_t(transmissionCounter & 0xFFFF), true, uint16_t(beginCycle & 0xFFFF));
    for (int k = 1; k < count; ++k)
        writer.Data(nullptr, 0, false, 0, true, uint16_t((beginCycle + k) & 0xFFFF));
    StoreAndSend(writer.Finish(), transmissionCounter);
    sentCycles = std::max(sentCycles, beginCycle + count);
    // The caller gets the number just used, and the counter then points at the next free one.
    return transmissionCounter++;
}

// The stored bytes go only to the player who asked and keep their old transmission number, so they
// fill the gap at that player. Nothing is sent when the history no longer covers the number or
// holds no bytes for it.
bool SinglePacketIOPeerToPeer::ResendStoredData(int transNum, int toPlayerNum) {
    ASSERT(toPlayerNum >= 0 && toPlayerNum < MaxPlayers);
    bool rangeError = false;
    const std::vector<uint8_t>* bytes = history.Find(transNum, &rangeError);
    if (!bytes) {
        DebugTrace(rangeError ? "** ResendStoredData failed: range error. transNum: %d  start offset: %d\n"
                              : "** ResendStoredData failed: data null. transNum: %d  start offset: %d\n",
                   transNum, history.Offset());
        return false;
    }
    network.SendTo(bytes->data(), int(bytes->size()), toPlayerNum, MessengerType);
    DebugTrace("-> Message %d resent\n", transNum);
    TheNetworkStats().CountResend();
    return true;
}

// Must be called once for every refusal, even when no line gets written, because the count is kept
// here ahead of the rate limit.
bool SinglePacketIOPeerToPeer::Refuse() {
    refused += 1;
    uint32_t held = 0;
    if (!refusalTraces.Allow(RealTime().GetTime(), &held))
        return false;
    if (held > 0)
        Trace(TRACE_SYSTEM, "%u more refused metapackets not shown\n", held);
    return true;
}

// Works in two phases: all sections are first read into local lists, and members change only after
// the last check has passed. An early return therefore leaves the extenders, tracker, store and
// resend list as they were, and only the refusal counters move.
bool SinglePacketIOPeerToPeer::ParseMetapacket(const uint8_t* data, size_t size, int sender,
                                               std::vector<std::pair<int, int>>* resends) {
    std::vector<metapacket::Section> sections;
    std::string error;
    if (sender < 0 || sender >= MaxPlayers || !metapacket::Parse(data, size, sender, &sections, &error)) {
        if (Refuse())
            Trace(TRACE_SYSTEM, "metapacket of %zu bytes from player %d dropped: %s\n", size, sender, error.c_str());
        malformed += 1;
        return false;
    }
    const int local = network.LocalPlayerNum();
    // The numbers are widened against copies of the sender's extenders: they
    // move on, and the transmission counts as received, only when the whole
    // metapacket is kept. Numbers further ahead of this program than an
    // honest peer can be are refused, so that no run of metapackets walks an
    // extender away from the game.
    Vsizenum transWidener = transExtender[sender];
    Vsizenum cycleWidener = cycleExtender[sender];
    // One limit serves both kinds of number, as a transmission covers at least one cycle. With
    // sentCycles at 200 the reach is 1224: 1224 is accepted and 1225 refused.
    const int reach = sentCycles + MaxLead;
    std::vector<Stored> parsed;
    std::vector<std::pair<int, int>> asked;
    // These live outside the loop, so a section without a transmission or cycle number of its own
    // takes over the last one read.
    int transNum = 0;
    bool transmissionSeen = false;
    int cycle = -1;
    bool quit = false, observer = false;
    for (const metapacket::Section& s : sections) {
        if (s.hasTransmission) {
            if (!transWidener.ConvertToFull(s.transmission, &transNum) || transNum > reach) {
                if (Refuse())
                    Trace(TRACE_SYSTEM, "metapacket from player %d dropped: transmission number out of reach\n",
                          sender);
                malformed += 1;
                return false;
            }
            transmissionSeen = true;
        }
        if (s.hasCycle && (!cycleWidener.ConvertToFull(s.cycle, &cycle) || cycle > reach)) {
            if (Refuse())
                Trace(TRACE_SYSTEM, "metapacket from player %d dropped: cycle out of reach\n", sender);
            malformed += 1;
            return false;
        }
        switch (s.command) {
        case metapacket::DATA:
        case metapacket::OPTIONAL_DATA: {
            std::unique_ptr<PlayerPacket> packet =
                s.length > 0 ? std::make_unique<PlayerPacket>(cycle, sender, s.payload, s.length)
                             : std::make_unique<PlayerPacket>(cycle, sender);
            parsed.push_back({std::move(packet), transNum, s.command == metapacket::OPTIONAL_DATA});
            break;
        }
        case metapacket::RESEND_REQUEST:
            for (const metapacket::ResendEntry& e : metapacket::ReadResendEntries(s)) {
                // Numbers of our own transmissions: widened against the history.
                const int base = history.Offset() + SentHistory::MaxHistory - 1;
                // Takes the newest number not above base that has these low 16 bits. With base
                // 65541, a received 3 becomes 65539, while 65520 first becomes 131056, lies above
                // base and drops back to 65520.
                int full = (base & ~0xFFFF) | e.transmission;
                if (full > base)
                    full -= 0x10000;
                // Widened below zero, the number is of one not sent yet.
                if (full < 0)
                    DebugTrace("Other requested Trans: %u (not sent yet)  player: %d\n", unsigned(e.transmission),
                               e.player);
                else
                    DebugTrace("Other requested Trans: %d  player: %d\n", full, e.player);
                if (e.player != local) {
                    DebugTrace("<- received resend request (%d) from player number (%d) count=%d\n", full, sender,
                               s.length);
                    continue;
                }
                if (full < 0)
                    continue;
                const std::pair<int, int> pair(full, sender);
                // Repeated requests within one metapacket count once, and anything beyond
                // MaxResendSize is dropped without refusing the metapacket.
                if (std::find(asked.begin(), asked.end(), pair) == asked.end() && int(asked.size()) < MaxResendSize)
                    asked.push_back(pair);
            }
            break;
        case metapacket::EXTENDED:
            quit |= s.subCommand == metapacket::QUIT;
            observer |= s.subCommand == metapacket::OBSERVER;
            break;
        }
    }
    // One sender may fill only its share of the store, so that a flood of
    // one player's metapackets leaves room for the others'. What is refused
    // here is not recorded and so is asked for again when it is due.
    int held = 0;
    // Counted afresh each time, so packets already handed out by Receive free their share. With
    // 250 held, a metapacket of 6 packets still fits and one of 7 is refused as a whole.
    for (const Stored& p : received)
        held += p.packet->GetPlayer() == sender ? 1 : 0;
    if (int(received.size() + parsed.size()) > MaxReceivedPackets ||
        held + int(parsed.size()) > MaxReceivedPerSender) {
        if (Refuse())
            Trace(TRACE_SYSTEM, "received store full: metapacket from player %d dropped\n", sender);
        return false;
    }
    // From here on nothing can fail. The extenders move to the last numbers read and become the
    // base for this sender's next metapacket.
    transExtender[sender] = transWidener;
    cycleExtender[sender] = cycleWidener;
    if (transmissionSeen)
        tracker.Record(transNum, sender, RealTime().GetTime());
    for (Stored& p : parsed)
        received.push_back(std::move(p));
    // The list is shared by all metapackets of one Receive call, so a request repeated across
    // several of them is still answered once.
    for (const auto& a : asked)
        if (std::find(resends->begin(), resends->end(), a) == resends->end())
            resends->push_back(a);
    if (quit)
        network.PlayerQuit(sender);
    if (observer)
        network.PlayerBecomesObserver(sender);
    return true;
}

// Every waiting message is parsed before a packet is handed out, so callers loop until false to
// empty the store. Packets leave in the order they were parsed, and on false the outputs are left
// untouched.
bool SinglePacketIOPeerToPeer::Receive(std::unique_ptr<PlayerPacket>* packet, int* transNum, bool* optional) {
    ASSERT(packet != NULL);
    ASSERT(transNum != NULL);
    ASSERT(optional != NULL);
    std::vector<uint8_t> message;
    int from = -1;
    std::vector<std::pair<int, int>> resends;
    while (network.GetData(&message, &from, MessengerType))
        ParseMetapacket(message.data(), message.size(), from, &resends);
    // Answered after the network is drained, when the merged list holds each transmission and
    // player pair once.
    for (const auto& r : resends)
        ResendStoredData(r.first, r.second);
    if (received.empty())
        return false;
    *packet = std::move(received.front().packet);
    *transNum = received.front().transNum;
    *optional = received.front().optional;
    received.erase(received.begin());
    return true;
}

// Numbering starts again at zero, so the extenders, tracker and history must go back together with
// the counters: old extenders would widen the new small numbers against the old game. The
// malformed and refused counts run on.
void SinglePacketIOPeerToPeer::Reset() {
    transmissionCounter = 0;
    sentCycles = 0;
    messageToAll.reset();
    for (auto& p : playerMessages)
        p.reset();
    for (int i = 0; i < MaxPlayers; ++i) {
        transExtender[i].SetFull(0);
        cycleExtender[i].SetFull(0);
    }
    askingResend.clear();
    received.clear();
    tracker.Reset();
    history.Reset();
    submitQuitMessage = submitObserverMessage = false;
}
