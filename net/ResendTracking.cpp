/*
 * Recovers lost datagrams with windows that slide over transmission numbers. The sending side
 * keeps copies in SentHistory and looks them up when a peer asks again; the receiving side notes
 * arrivals in ReceivedTracker, whose BuildResendRequests then picks the due numbers to ask for.
 * Vsizenum stands apart and turns the 16 bits on the wire into the full numbers such windows are
 * indexed by. In both windows the slot is the number minus the window's first number, so contents
 * and first number must move together.
 */
#include "net/ResendTracking.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Trace.h"

// --- Vsizenum ---------------------------------------------------------------

void Vsizenum::SetFull(int num) {
    ASSERT(num >= 0);
    // The block is kept in place, as a multiple of 0x1000 and not shifted down: 0x12345 gives high
    // bits 0x10000 and block 0x2000.
    fullNumHiBits = num & 0x7FFF0000;
    lastNybble = num & 0xF000;
}

// Suppose the high bits are 0x10000 and the block is 0xF000. Partial 0x0012 wraps forward, gives
// 0x20012 and moves the state on; a late 0xFFF0 then gives 0x1FFF0 and leaves the state alone. On
// failure neither `full` nor the state changes.
bool Vsizenum::ConvertToFull(int partial, int* full) {
    const int n = partial & 0xF000;
    const int v = partial & 0xFFFF;
    if (n == lastNybble) {
        *full = fullNumHiBits | v;
    } else if (lastNybble != 0xF000 && n == lastNybble + 0x1000) {
        // Only a step ahead moves the block. A late number from the block behind must not pull it
        // back, or the next new one could seem two blocks away.
        lastNybble = n;
        *full = fullNumHiBits | v;
    } else if (lastNybble != 0 && n == lastNybble - 0x1000) {
        *full = fullNumHiBits | v;
    } else if (lastNybble == 0xF000 && n == 0 && fullNumHiBits < MaxHiBits) {
        lastNybble = 0;
        fullNumHiBits += 0x10000;
        *full = fullNumHiBits | v;
    } else if (lastNybble == 0 && n == 0xF000 && fullNumHiBits > 0) {
        *full = (fullNumHiBits - 0x10000) | v;
    } else {
        // Two blocks away, or a wrap past the largest number an int holds.
        DebugTrace("ConvertToFull failed! partial 0x%04x, last block 0x%04x\n", unsigned(v), unsigned(lastNybble));
        return false;
    }
    return true;
}

// --- SentHistory --------------------------------------------------------------

void SentHistory::Store(const uint8_t* buffer, int count, int transNum) {
    ASSERT(buffer != NULL);
    ASSERT(count > 0);
    ASSERT(transNum >= transmitNumOffset);
    if (transNum >= transmitNumOffset + MaxHistory) {
        // The slide is just far enough to put the new number in the last slot. From offset 0,
        // number 100 slides by 1 and keeps 99 entries; number 250 slides by 151 and keeps none.
        const int offset = transNum - (transmitNumOffset + MaxHistory) + 1;
        ASSERT(offset > 0);
        const int kept = std::max(MaxHistory - offset, 0);
        for (int i = 0; i < kept; ++i) {
            database[i] = std::move(database[i + offset]);
            stored[i] = stored[i + offset];
        }
        for (int i = kept; i < MaxHistory; ++i) {
            database[i].clear();
            stored[i] = false;
        }
        transmitNumOffset += offset;
    }
    const int i = transNum - transmitNumOffset;
    // A number may be stored once: a second copy would replace bytes that may already have been
    // sent under it.
    ASSERT(!stored[i]);
    database[i].assign(buffer, buffer + count);
    stored[i] = true;
}

const std::vector<uint8_t>* SentHistory::Find(int transNum, bool* rangeError) const {
    const int i = transNum - transmitNumOffset;
    *rangeError = i < 0 || i >= MaxHistory;
    if (*rangeError || !stored[i])
        return nullptr;
    // This points at the slot itself, so a later Store may slide another transmission's bytes into
    // it. Use it before storing again.
    return &database[i];
}

void SentHistory::Reset() {
    for (int i = 0; i < MaxHistory; ++i) {
        database[i].clear();
        stored[i] = false;
    }
    transmitNumOffset = 0;
}

// --- ReceivedTracker ----------------------------------------------------------

void ReceivedTracker::Reset() {
    for (int p = 0; p < MaxPlayers; ++p) {
        first[p] = 0;
        for (int r = 0; r < MaxArraySize; ++r)
            array[r][p] = Entry();
        lastReceiveTime[p] = 0;
        // Numbers start at 0, so -1 is what marks a player not heard from yet. BuildResendRequests
        // relies on it to keep its silence rule off such players.
        lastTransNum[p] = -1;
    }
}

int ReceivedTracker::StateOf(int transNum, int player) const {
    if (player < 0 || player >= MaxPlayers)
        return NOTHING;
    const int r = transNum - first[player];
    if (r < 0 || r >= MaxArraySize)
        return NOTHING;
    return array[r][player].state;
}

void ReceivedTracker::Record(int transNum, int playerNum, uint32_t now) {
    ASSERT(transNum >= 0);
    ASSERT(playerNum >= 0 && playerNum < MaxPlayers);
    if (lastTransNum[playerNum] != -1 && lastTransNum[playerNum] >= transNum)
        DebugTrace("***  Out of order: last %d now: %d\n", lastTransNum[playerNum], transNum);
    // This is the latest arrival, not the highest: a late number lowers it, and one too old for
    // the window still sets it.
    lastTransNum[playerNum] = transNum;
    const int firstOfPlayer = first[playerNum];
    if (transNum < firstOfPlayer) {
        DebugTrace("<- Received message too old to record, ignored\n");
        return;
    }
    // A number far ahead moves only its sender's window: the others' due
    // transmissions stay where they can still be asked for.
    if (transNum >= firstOfPlayer + MaxArraySize - 1)
        Scroll(playerNum, transNum - (firstOfPlayer + MaxArraySize - 1) + 1, false);
    // The scroll above starts one row early to keep the last row empty. With the window at 0,
    // number 199 scrolls it by 1 and lands in row 198.
    const int r = transNum - first[playerNum];
    ASSERT(r >= 0 && r < MaxArraySize);
    array[r][playerNum].state = RECEIVED;
    array[r][playerNum].time = now;
    lastReceiveTime[playerNum] = now;
}

void ReceivedTracker::Scroll(int player, int offset, bool participant) {
    ASSERT(offset > 0);
    ASSERT(player >= 0 && player < MaxPlayers);
    const int leaving = std::min(offset, MaxArraySize);
    for (int r = 0; r < leaving && participant; ++r)
        if (array[r][player].state != RECEIVED) {
            DebugTrace("Scrolling away unreceived data!\n");
            break;
        }
    const int kept = std::max(MaxArraySize - offset, 0);
    // Copying upward from row 0 is sound because each source row lies above its target and has not
    // been overwritten yet.
    for (int r = 0; r < kept; ++r)
        array[r][player] = array[r + offset][player];
    for (int r = kept; r < MaxArraySize; ++r)
        array[r][player] = Entry();
    first[player] += offset;
}

std::vector<ReceivedTracker::Request> ReceivedTracker::BuildResendRequests(int gameCycle, int delay, uint32_t now,
                                                                          const std::vector<int>& participants) {
    std::vector<Request> requests;
    for (int p : participants) {
        if (p < 0 || p >= MaxPlayers)
            continue;
        // Record leaves the last row empty, but a request made below can mark it REQUESTED. Moving
        // on by one row restores what the assert expects.
        if (array[MaxArraySize - 1][p].state != NOTHING)
            Scroll(p, 1, true);
        ASSERT(array[MaxArraySize - 1][p].state == NOTHING);
        // The row of the due number: at cycle 50 with delay 3 and the window at 0, transmission 47
        // is due in row 47.
        int lastIndex = gameCycle - first[p] - delay;
        if (lastIndex >= MaxArraySize) {
            // This puts the due number in row 198, again leaving the last row empty. A lastIndex
            // of 250 scrolls by 52, and the index is then taken anew from the moved window.
            Scroll(p, lastIndex - (MaxArraySize - 2), true);
            lastIndex = gameCycle - first[p] - delay;
        }
        ASSERT(lastIndex < MaxArraySize);
        // A window ahead of the due number (its sender's numbers ran ahead)
        // asks that sender for nothing until the game catches up.
        if (lastIndex < 0)
            continue;
        Entry& e = array[lastIndex][p];
        bool ask = false;
        if (e.state == NOTHING) {
            // Transmission 0 is asked for as soon as it is due, without waiting for a later one to
            // show that it was lost.
            if (gameCycle - delay == 0) {
                ask = true;
            } else {
                for (int r = lastIndex + 1; r < MaxArraySize && !ask; ++r)
                    ask = array[r][p].state == RECEIVED;
            }
            // Nothing at all from the sender for a while: the due one and
            // every later one may have been lost, and while the sender waits
            // for us in turn no later one comes to tell of it. Asking for one
            // not sent yet costs the sender a look into its history.
            if (!ask && lastTransNum[p] >= 0 && now - lastReceiveTime[p] > REPEAT_MS)
                ask = true;
        } else if (e.state == REQUESTED) {
            ask = e.time + REPEAT_MS < now;
        }
        // The entry changes only when its request really goes out, so one turned away by the limit
        // stays eligible on the next call.
        if (ask && int(requests.size()) < MaxRequests) {
            e.state = REQUESTED;
            e.time = now;
            requests.push_back({first[p] + lastIndex, p});
            DebugTrace("I'm Reqesting: %d  player: %d\n", first[p] + lastIndex, p);
        }
    }
    return requests;
}
