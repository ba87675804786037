/*
 * Local and received packets meet in one ring of rows, where Store files them by cycle and player
 * and scrolls the window forward when a newer cycle needs room. In each cycle the local packet is
 * submitted first, and SetFastForward then sends it and moves localGameCycle on. ReceivePackets
 * files what has arrived and then asks for what is missing. While fastForwardCount is above zero
 * the cycles have already been announced as empty, so submissions are swallowed and SetFastForward
 * only counts down. Readers get pointers into the window, which last until their row is scrolled
 * away or reset.
 */
#include "net/PacketMessenger.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "net/NetworkIO.h"

// The network is held by reference here and in the packet I/O, so it must outlive this object.
PacketMessengerMultiPlayer::PacketMessengerMultiPlayer(NetworkIO& network, int universeCount, int cycleDelay)
    : network(network), cycleDelay(cycleDelay),
      packetIO(std::make_unique<SinglePacketIOPeerToPeer>(network, universeCount)) {}

// The packet is filed locally under the number it will be sent with, so readers find it beside the
// peers' packets. During a fast forward the cycle is already announced as empty, so data submitted
// now would be lost, hence the assertion.
void PacketMessengerMultiPlayer::SubmitPacket(const PlayerPacket& packet) {
    if (fastForwardCount > 0) {
        ASSERT(packet.Size() == 0);
        return;
    }
    const int transNum = packetIO->SetMessageToAll(packet);
    Store(packet, transNum, false);
}

// The player argument is the recipient; the packet is filed under its own player. SubmitPacket
// must come first for the cycle, because Store drops an optional packet whose regular one is
// absent.
void PacketMessengerMultiPlayer::SubmitOptionalPacket(const PlayerPacket& packet, int player) {
    if (fastForwardCount > 0) {
        ASSERT(packet.Size() == 0);
        return;
    }
    const int transNum = packetIO->SetPlayerMessage(packet, player);
    Store(packet, transNum, true);
}

void PacketMessengerMultiPlayer::SubmitQuit() {
    ASSERT(fastForwardCount == 0);
    packetIO->SubmitQuit();
}

void PacketMessengerMultiPlayer::SubmitObserver() {
    ASSERT(fastForwardCount == 0);
    packetIO->SubmitObserver();
}

// Ends the local cycle and must run once per cycle. A call with 3 sends this cycle plus three
// empty ones; the next three calls must pass 0 and send nothing, and the fourth sends again.
void PacketMessengerMultiPlayer::SetFastForward(int setFastForward) {
    ASSERT(setFastForward >= 0);
    if (fastForwardCount > 0) {
        ASSERT(setFastForward == 0);
        fastForwardCount -= 1;
    } else {
        packetIO->SendCycle(setFastForward);
        network.IncrementFastForwardCount();
        if (setFastForward > 0)
            fastForwardCount = setFastForward;
    }
    localGameCycle += 1;
}

// Returns true when anything arrived, even if all of it was rejected or dropped by Store.
bool PacketMessengerMultiPlayer::ReceivePackets() {
    const int oldest = localGameCycle - cycleDelay;
    bool any = false;
    std::unique_ptr<PlayerPacket> packet;
    int transNum = 0;
    bool optional = false;
    while (packetIO->Receive(&packet, &transNum, &optional)) {
        any = true;
        const int cycle = packet->CycleNum();
        const int player = packet->GetPlayer();
        // A late packet is only traced here and is still filed below. InWindow has to be tested
        // first, because a row outside the window belongs to another cycle.
        if (cycle < oldest && InWindow(cycle) && !At(cycle, player).packet)
            DebugTrace("** Packet %d received late by %d cycles\n", transNum, oldest - cycle);
        bool store = true;
        if (resetPeriod) {
            int newest = 0;
            // Searches from the newest cycle down for the last transmission held of this player;
            // with none held, newest stays 0 and the packet passes.
            for (int c = firstGameCycleNum + MaxMessages - 1; c >= firstGameCycleNum; --c)
                if (At(c, player).packet) {
                    newest = At(c, player).transNum;
                    break;
                }
            // Leaves some room for packets out of order: with newest at 10, transmission 6 is
            // stored and 5 is rejected.
            store = newest < transNum + 5;
            if (!store)
                DebugTrace("Rejected packet transNum: %d due to reset of messenger\n", transNum);
            // The unsigned difference also works when the clock wraps. With resetEnd at 5000, time
            // 4999 gives a huge value and the period goes on, while 5000 gives 0 and ends it. This
            // is checked only when a packet arrives, and that packet has already been judged by
            // the reset rule.
            if (RealTime().GetTime() - resetEnd < 0x80000000u)
                resetPeriod = false;
        }
        if (store)
            Store(*packet, transNum, optional);
    }
    // During cycle L the exchange waits for the packets of cycle L - delay - 1
    // (filed for the cycle after them): that transmission is the due one.
    packetIO->SendResendRequests(localGameCycle - 1, cycleDelay);
    return any;
}

void PacketMessengerMultiPlayer::ClearRow(int cycle) {
    for (Entry& e : array[cycle % MaxMessages])
        e = Entry();
}

// A jump longer than the window clears each row once: with s at 250, 100 rows are cleared and the
// first cycle still moves on by 250. At most one undistributed packet is traced per call.
void PacketMessengerMultiPlayer::ScrollBy(int s) {
    ASSERT(s > 0);
    bool traced = false;
    for (int c = firstGameCycleNum; c < firstGameCycleNum + std::min(s, MaxMessages); ++c) {
        for (int p = 0; p < MaxPlayers && !traced; ++p)
            if (At(c, p).inGame && At(c, p).packet && !At(c, p).packet->GetFlag()) {
                DebugTrace("Scrolling away data that was not distributed, player: %d, cycle: %d\n", p, c);
                traced = true;
            }
        ClearRow(c);
    }
    firstGameCycleNum += s;
}

// Files a clone, so the caller keeps its packet. A packet that is too old, too new, repeated or
// from a player outside the game is dropped with a trace and no result, so callers must not assume
// it was kept.
void PacketMessengerMultiPlayer::Store(const PlayerPacket& packet, int transNum, bool optional) {
    ASSERT(transNum >= 0);
    const int cycle = packet.CycleNum();
    const int from = packet.GetPlayer();
    if (cycle < firstGameCycleNum) {
        DebugTrace("!! Got message too old to store!\n");
        return;
    }
    if (cycle >= firstGameCycleNum + MaxMessages) {
        // Scrolls just far enough to make the cycle the last row: with the first cycle at 0, cycle
        // 100 gives s = 1 and a window of 1 to 100.
        const int s = cycle - firstGameCycleNum - (MaxMessages - 1);
        // The window may not start beyond the local cycle, or a packet far ahead would push out
        // rows the game still needs.
        if (firstGameCycleNum + s > localGameCycle) {
            DebugTrace("!! Got message too new to store!\n");
            return;
        }
        ScrollBy(s);
    }
    ASSERT(InWindow(cycle));
    Entry* row = array[cycle % MaxMessages];
    bool rowUsed = false;
    for (int p = 0; p < MaxPlayers; ++p)
        rowUsed |= row[p].inGame;
    // The first packet filed for a cycle fixes who is expected in it. IsCycleComplete relies on
    // these marks, so a player who leaves later is still expected in rows already marked.
    if (!rowUsed) {
        for (int p : network.Participants())
            row[p].inGame = true;
        row[network.LocalPlayerNum()].inGame = true;
    }
    Entry& e = row[from];
    // A participant who was not there when the row was marked is added by its own packet.
    if (!e.inGame) {
        if (!network.IsParticipant(from)) {
            DebugTrace("Player %d not marked as in game!\n", from);
            return;
        }
        DebugTrace("Observer is inserting message\n");
        e.inGame = true;
    }
    if (optional) {
        // The regular packet of the cycle comes first; a peer's packets that
        // break that order, or come twice, are dropped.
        if (!e.packet) {
            DebugTrace("!! optional packet before its packet: player %d cycle %d dropped\n", from, cycle);
            return;
        }
        if (e.optPacket) {
            DebugTrace("!! optional packet already received\n");
            return;
        }
        e.optPacket = packet.Clone();
    } else {
        if (e.packet) {
            DebugTrace("!! packet %d, cycle %d already received\n", transNum, cycle);
            return;
        }
        e.packet = packet.Clone();
    }
    // Reached only for a packet new to the window, so repeats do not refresh the times.
    e.transNum = transNum;
    e.receiveTime = RealTime().GetTime();
    newPacketTime[from] = e.receiveTime;
    newPacketSeen[from] = true;
}

// The seen flag is needed because 0 is also a possible clock value.
bool PacketMessengerMultiPlayer::NewPacketTime(int player, uint32_t* time) const {
    ASSERT(time != NULL);
    if (player < 0 || player >= MaxPlayers || !newPacketSeen[player])
        return false;
    *time = newPacketTime[player];
    return true;
}

// A cycle outside the window leaves the output untouched; one inside it without a packet sets it
// to null. Both return false.
bool PacketMessengerMultiPlayer::Access(PlayerPacket** packet, int player, int cycle) {
    ASSERT(packet != NULL);
    ASSERT(player >= 0 && player < MaxPlayers);
    ASSERT(cycle >= 0);
    if (!InWindow(cycle))
        return false;
    *packet = At(cycle, player).packet.get();
    return *packet != nullptr;
}

bool PacketMessengerMultiPlayer::AccessOptional(PlayerPacket** packet, int player, int cycle) {
    ASSERT(packet != NULL);
    ASSERT(player >= 0 && player < MaxPlayers);
    ASSERT(cycle >= 0);
    if (!InWindow(cycle))
        return false;
    *packet = At(cycle, player).optPacket.get();
    return *packet != nullptr;
}

// The local player is left out, so this tells whether the peers' packets are all there. A row
// nobody has been marked in gives false, as does one with only the local player. Optional packets
// play no part.
bool PacketMessengerMultiPlayer::IsCycleComplete(int cycle) {
    ASSERT(InWindow(cycle));
    const int local = network.LocalPlayerNum();
    bool someone = false;
    for (int p = 0; p < MaxPlayers; ++p) {
        const Entry& e = At(cycle, p);
        if (p == local || !e.inGame)
            continue;
        someone = true;
        if (!e.packet)
            return false;
    }
    return someone;
}

bool PacketMessengerMultiPlayer::GetPlayerFlag(int player, int cycle) {
    ASSERT(player >= 0 && player < MaxPlayers);
    return InWindow(cycle) && At(cycle, player).inGame;
}

// Returns an absolute cycle number, the newest for which some other player's packet is held, or 0
// when there is none.
int PacketMessengerMultiPlayer::LocalAvailableCycles() {
    const int local = network.LocalPlayerNum();
    for (int r = MaxMessages - 1; r >= 0; --r) {
        const int c = firstGameCycleNum + r;
        for (int p = 0; p < MaxPlayers; ++p)
            if (p != local && At(c, p).inGame && At(c, p).packet)
                return firstGameCycleNum + r;
    }
    return 0;
}

// Returns an offset from the first cycle, not a cycle number: the newest row held of the player
// who is furthest behind. With newest offsets of 7 and 4 the result is 4. Gaps below the newest
// row are not noticed, and 0 means either only the first row or nothing at all.
int PacketMessengerMultiPlayer::AvailableCycles() {
    const std::vector<int> participants = network.Participants();
    if (participants.empty())
        return MaxMessages;
    int lowest = MaxMessages;
    for (int p : participants) {
        int highest = -1;
        for (int r = MaxMessages - 1; r >= 0 && highest < 0; --r)
            if (At(firstGameCycleNum + r, p).inGame && At(firstGameCycleNum + r, p).packet)
                highest = r;
        if (highest < 0)
            return 0;
        lowest = std::min(lowest, highest);
    }
    return lowest;
}

// Announces the whole run at once and files an empty local packet for its cycles. localGameCycle
// stays put, since the SetFastForward calls that follow step through the run one cycle at a time.
void PacketMessengerMultiPlayer::FastForward(int cycleCount) {
    ASSERT(cycleCount > 0);
    ASSERT(fastForwardCount == 0);
    fastForwardCount = cycleCount;
    const int transNum = packetIO->SendFastForward(localGameCycle, cycleCount);
    for (int k = 0; k < cycleCount; ++k)
        Store(PlayerPacket(localGameCycle + k, network.LocalPlayerNum()), transNum, false);
}

// The packet I/O restarts its numbering at zero too, so both sides of the exchange begin again
// together. Emptying the entries frees the packets, which ends any pointer handed out earlier.
void PacketMessengerMultiPlayer::Reset() {
    firstGameCycleNum = 0;
    localGameCycle = 0;
    fastForwardCount = 0;
    packetIO->Reset();
    resetPeriod = true;
    resetEnd = RealTime().GetTime() + RESET_PERIOD_MS;
    for (auto& row : array)
        for (Entry& e : row)
            e = Entry();
    for (bool& seen : newPacketSeen)
        seen = false;
}

// False means the cycle has scrolled away and nothing is known of it any more. A cycle beyond the
// window returns true with a result of false, as its packet has not been filed.
bool PacketMessengerMultiPlayer::GetPacketState(int player, int cycle, bool* result) {
    ASSERT(result != NULL);
    ASSERT(player >= 0 && player < MaxPlayers);
    ASSERT(cycle >= 0);
    if (cycle < firstGameCycleNum)
        return false;
    *result = InWindow(cycle) && At(cycle, player).packet != nullptr;
    return true;
}

// Hands out one packet per call and marks it, so repeated calls walk the finished cycles from the
// oldest, by player slot, with the regular packet before the optional one. The current cycle is
// left out. The packet stays owned by the window.
bool PacketMessengerMultiPlayer::GetUndistributedPacket(PlayerPacket** packet) {
    ASSERT(packet != NULL);
    for (int c = firstGameCycleNum; c < localGameCycle && c < firstGameCycleNum + MaxMessages; ++c)
        for (int p = 0; p < MaxPlayers; ++p) {
            Entry& e = At(c, p);
            if (!e.inGame)
                continue;
            if (e.packet && !e.packet->GetFlag()) {
                e.packet->SetFlag();
                *packet = e.packet.get();
                return true;
            }
            if (e.optPacket && !e.optDistributed) {
                e.optDistributed = true;
                *packet = e.optPacket.get();
                return true;
            }
        }
    return false;
}
